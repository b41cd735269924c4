// Fuzz support: a machine of its own with the sample printer installed, removed when the process ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "hlcs/platform_test.h"
#include "sample_printer.h"
#include "session/process.h"
#include "win/windows.h"

namespace hlcs::fuzz {

inline std::string& Root() {
  static std::string root;
  return root;
}

inline void RemoveRoot() {
  std::error_code ec;
  std::filesystem::remove_all(Root(), ec);
}

// MakeMachine - the machine once per process; with a printer name, the sample printer installed under it
// and opened with all access (the handle, or the process ends).
inline HANDLE MakeMachine(const char16_t* printer) {
  char tmpl[] = "/tmp/hlcs-fuzz-settings-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  Root() = tmpl;
  atexit(RemoveRoot);
  HlcsSetSysRoot(tmpl);
  HlcsInitSysRoot();
  hlcs::core::CoreProcessAttach(nullptr, nullptr);
  if (!printer) return nullptr;
  std::string name;
  for (const char16_t* c = printer; *c; ++c) name += static_cast<char>(*c);
  InstallSamplePrinter(name.c_str());
  std::u16string copy = printer;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(copy.data(), &h, &defaults)) abort();
  return h;
}

// SetCodePage - the machine's system code page (1252 or 932) for what follows.
inline void SetCodePage(int acp) {
  static int current = 0;
  if (acp == current) return;
  HlcsSetMachineValue("acp", acp == 932 ? "932" : "1252");
  current = acp;
}

// WriteMachineFile - bytes as a file at a path relative to the machine's root.
inline void WriteMachineFile(const std::string& relative, const uint8_t* data, size_t size) {
  const std::string path = Root() + "/" + relative;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

}  // namespace hlcs::fuzz
