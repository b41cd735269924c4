// Fuzz target: arbitrary bytes as a settings file whose [condition] section is evaluated, and as
// a UTF-16 file name for the file-name and language parsers.
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "fuzz_root.h"
#include "hlcs/platform_test.h"
#include "rules/settings_file_filters.h"
#include "storage/expand.h"
#include "storage/language.h"
#include "win/windows.h"

namespace {

std::string g_root;
std::string g_file;

void Setup() {
  if (!g_root.empty()) return;
  g_root = hlcs::fuzz::MakeRoot("conditions");
  g_file = g_root + "/c/Windows/f.rst";
}

// Symbols answer by their first byte: unknown, hidden or not.
int Truth(void*, const char* symbol) { return (static_cast<unsigned char>(symbol[0]) % 3) - 1; }

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  FILE* f = fopen(g_file.c_str(), "wb");
  if (!f) abort();
  fwrite("[condition]\r\n", 1, 13, f);
  fwrite(data, 1, size, f);
  fclose(f);
  int r = hlcs::core::EvalConditionOptionsWith(nullptr, u"C:\\Windows\\f.rst", &Truth, nullptr);
  if (r != 0 && r != 1) abort();

  // The same bytes as an ANSI expression, token by token.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  char symbol[260];
  for (const char* p = text.c_str(); *p;) {
    int negated = 0;
    char op = 0;
    int n = hlcs::core::ReadConditionToken(p, symbol, sizeof symbol, &negated, &op);
    if (n == 0) break;
    size_t step = static_cast<size_t>(n < 0 ? -n : n);
    if (step > strlen(p) || strlen(symbol) >= sizeof symbol) abort();
    p += step;
  }

  // And as a UTF-16 file name.
  std::u16string name(size / 2, u'\0');
  if (size >= 2) memcpy(name.data(), data, (size / 2) * 2);
  name = name.c_str();
  int length = 0;
  const char16_t* ext = hlcs::core::FindExtension(name.c_str(), &length);
  if (ext < name.c_str() || ext + length > name.c_str() + name.size()) abort();
  hlcs::core::FindFileStem(name.c_str(), &length);
  hlcs::core::HasShortExtension(name.c_str());
  int index = hlcs::core::GetLanguageIdOfFileName(nullptr, name.c_str());
  if (!hlcs::core::IsKnownLanguageIndex(index)) abort();
  char16_t out[260];
  hlcs::core::ReplaceExtension(out, name.c_str(), u"rsq");
  return 0;
}
