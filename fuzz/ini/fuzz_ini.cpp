// Fuzz target: arbitrary bytes as an INI file, read through the profile functions, then one edit.
// The first byte picks the machine's code page (even: 1252, odd: 932); the rest is the file.
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "file/ini_doc.h"
#include "fuzz_root.h"
#include "hlcs/platform_test.h"
#include "win/windows.h"

namespace {

std::string g_root;
std::string g_file;
int g_acp = 0;

void Setup() {
  if (!g_root.empty()) return;
  g_root = hlcs::fuzz::MakeRoot("ini");
  g_file = g_root + "/c/Windows/f.ini";
}

constexpr const char16_t* kFile = u"C:\\Windows\\f.ini";

// Reads every section and key the file lists, with a roomy and a tight buffer.
void ReadAll(DWORD tight) {
  static WCHAR names[4096], keys[4096], value[512], small[8];
  DWORD n = GetPrivateProfileSectionNamesW(names, 4096, kFile);
  if (n >= 4096) abort();
  GetPrivateProfileSectionNamesW(small, tight, kFile);
  int sections = 0;
  for (const WCHAR* s = names; *s && sections < 8; s += lstrlenW(s) + 1, ++sections) {
    GetPrivateProfileSectionW(s, value, 512, kFile);
    GetPrivateProfileSectionW(s, small, tight, kFile);
    DWORD k = GetPrivateProfileStringW(s, nullptr, u"", keys, 4096, kFile);
    if (k >= 4096) abort();
    int count = 0;
    for (const WCHAR* key = keys; *key && count < 8; key += lstrlenW(key) + 1, ++count) {
      DWORD v = GetPrivateProfileStringW(s, key, u"d", value, 512, kFile);
      if (v >= 512 || value[v] != 0) abort();
      GetPrivateProfileStringW(s, key, u"d", small, tight, kFile);
      GetPrivateProfileIntW(s, key, 5, kFile);
    }
  }
}

// The document itself: it gives back the bytes it was made of, and an edit reads back.
void CheckDocument(const std::string& bytes, UINT codePage) {
  namespace ini = hlcs::ini;
  ini::Document doc = ini::Parse(bytes, codePage);
  if (ini::Serialize(doc) != bytes) abort();
  std::u16string value;
  for (const auto& s : ini::SectionNames(doc)) {
    ini::SectionLines(doc, s);
    for (const auto& k : ini::Keys(doc, s))
      if (!ini::GetValue(doc, s, k, value)) abort();
  }
  ini::SetValue(doc, u"fz", u"key", u"val");
  if (!ini::GetValue(doc, u"FZ", u"Key", value) || value != u"val") abort();
  ini::ReplaceSection(doc, u"fz", {u"a=1", u"b=2"});
  if (!ini::GetValue(doc, u"fz", u"b", value) || value != u"2") abort();
  ini::DeleteSection(doc, u"fz");
  if (ini::HasSection(doc, u"fz")) abort();
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  int acp = (data[0] & 1) ? 932 : 1252;
  if (acp != g_acp) {
    HlcsSetMachineValue("acp", acp == 932 ? "932" : "1252");
    g_acp = acp;
  }
  CheckDocument(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), static_cast<UINT>(acp));
  FILE* f = fopen(g_file.c_str(), "wb");
  if (!f) abort();
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  ReadAll(1 + (data[0] >> 1) % 6);

  // An edit then reads back what it wrote; a delete succeeds (a duplicate key may remain).
  if (!WritePrivateProfileStringW(u"fz", u"key", u"val", kFile)) abort();
  WCHAR out[16];
  DWORD n = GetPrivateProfileStringW(u"FZ", u"KEY", u"", out, 16, kFile);
  if (n != 3 || out[0] != u'v' || out[1] != u'a' || out[2] != u'l') abort();
  if (!WritePrivateProfileStringW(u"fz", u"key", nullptr, kFile)) abort();
  GetPrivateProfileStringW(u"fz", u"key", u"gone", out, 16, kFile);
  return 0;
}
