// Fuzz target: GetFileVersionInfo on arbitrary module files, VerQueryValueW on arbitrary blocks.
#include <stdlib.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "win/windows.h"

namespace {

std::string g_file;  // host path of C:\fuzz.dll

void SetUpRoot() {
  char tmpl[] = "/tmp/hlcs-fuzz-version-XXXXXX";
  const char* root = mkdtemp(tmpl);
  if (!root) abort();
  HlcsSetSysRoot(root);
  HlcsInitSysRoot();
  g_file = std::string(root) + "/c/fuzz.dll";
  static std::string s_root = root;
  atexit([] { std::filesystem::remove_all(s_root); });
}

void Query(const void* block) {
  static const char16_t* kPaths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\FileVersion",
                                     u"\\StringFileInfo", u"\\\\x\\"};
  for (const char16_t* path : kPaths) {
    LPVOID value = nullptr;
    UINT length = 0;
    VerQueryValueW(block, path, &value, &length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) SetUpRoot();
  if (size < 4) return 0;
  if (std::memcmp(data, "\x7f" "ELF", 4) != 0) {
    // A version block: its first word (its length) is kept within the buffer, as a block
    // from GetFileVersionInfoW always is.
    std::vector<uint8_t> block(data, data + size);
    if (block.size() < 2) return 0;
    uint16_t len = uint16_t(block[0] | block[1] << 8);
    if (len > block.size()) len = uint16_t(block.size());
    block[0] = uint8_t(len);
    block[1] = uint8_t(len >> 8);
    Query(block.data());
    return 0;
  }
  FILE* f = fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  DWORD n = GetFileVersionInfoSizeW(u"C:\\fuzz.dll", nullptr);
  if (n) {
    std::vector<uint8_t> block(n);
    if (GetFileVersionInfoW(u"C:\\fuzz.dll", 0, n, block.data())) Query(block.data());
  }
  return 0;
}
