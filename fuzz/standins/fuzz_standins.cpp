// Fuzz target: the job-code and bidirectional stand-ins scripted by the input (through the byte
// scripts, or the input as their script file) and driven through their operation tables with
// buffers of exactly the sizes they report.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bidi_abi.h"
#include "fuzz_root.h"
#include "hlcs/platform_test.h"
#include "jobcode_abi.h"
#include "printer_install.h"
#include "standin_test/script_bytes.h"
#include "win/windows.h"

namespace {

using namespace hlcs::standin::test;

constexpr char16_t kPrinter[] = u"Office";
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// The largest reported size the target takes a buffer of.
constexpr DWORD kMostBytes = 1 << 20;

std::string g_root;
const JobCodeOps* g_jobCode = nullptr;
BidiApiTable g_bidi{};

// Setup - a machine with the sample printer, and both libraries loaded for the whole run.
void Setup() {
  if (!g_root.empty()) return;
  g_root = hlcs::fuzz::MakeRoot("standins");
  const char* source = getenv("HLCS_SOURCE_DIR");
  std::string model = std::string(source ? source : ".") + "/samples/models/TV15C170.dat";
  if (hlcs::install::InstallPrinter("Office", model.c_str(), nullptr, nullptr) != ERROR_SUCCESS) abort();
  HMODULE jc = LoadLibraryW((std::u16string(kDriverDir) + kJobCodeLibraryFile).c_str());
  HMODULE bd = LoadLibraryW((std::u16string(kDriverDir) + kBidiLibraryFile).c_str());
  if (!jc || !bd) abort();
  const void* table = nullptr;
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(jc, kJCGetInterfaceExport));
  auto init = reinterpret_cast<PFN_TalvoInitializeBidiApiV2W>(GetProcAddress(bd, kBidiInitializeExport));
  if (!get || !init || get(kJobCodeInterfaceOps, &table) || !init(&g_bidi)) abort();
  g_jobCode = static_cast<const JobCodeOps*>(table);
}

// A read into a buffer of exactly the reported size, so that any write past it is caught.
template <class Read>
void ReadExactly(DWORD needed, Read read) {
  if (needed == 0 || needed > kMostBytes) return;
  std::vector<BYTE> buffer(needed);
  read(buffer.data(), needed);
}

void DriveJobCode(const std::vector<BYTE>& value) {
  JOBCODE_HANDLE h = 0;
  if (g_jobCode->JobCodeOpen(kPrinter, &h)) return;
  static constexpr DWORD kItems[] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  for (DWORD item : kItems) {
    DWORD kind = item == kJobCodeItemLanguageId ? kJobCodeKindDword : kJobCodeKindText;
    DWORD flags = 0, needed = 0;
    g_jobCode->JobCodeGetItemInfo(h, item, &flags);
    DWORD rc = g_jobCode->JobCodeGetItem(h, item, kind, nullptr, 0, &needed);
    if (rc == 0 || rc == kJobCodeMoreData)
      ReadExactly(needed, [&](BYTE* b, DWORD n) { g_jobCode->JobCodeGetItem(h, item, kind, b, n, &needed); });
  }
  if (!value.empty())
    g_jobCode->JobCodeSetItem(h, kJobCodeItemOwnerName, kJobCodeKindText, value.data(), static_cast<DWORD>(value.size()));
  DWORD attribute = 0, needed = 0;
  g_jobCode->JobCodeSetAccessMode(h, kJobCodeAccessAttributes, 0);
  g_jobCode->JobCodeGetAttribute(h, kJobCodeAttributeItemLocks, 1, kJobCodeKindDword, &attribute, 4, &needed);
  g_jobCode->JobCodeSetAccessMode(h, 0, kJobCodeAccessAttributes);
  g_jobCode->JobCodeClose(h);
}

void DriveBidi() {
  BIDI_PRINTER p = nullptr;
  DWORD ready = 0, needed = 0;
  if (!g_bidi.BidiOpen(kPrinter, &p, &ready)) return;
  WCHAR model[kBidiModelNameChars];
  g_bidi.BidiGetModelName(p, 0, model, kBidiModelNameChars);
  BIDI_RESULT r = nullptr;
  if (g_bidi.BidiRequest(p, &r, kBidiRequestConfiguration | kBidiRequestCustomMedia, nullptr) ||
      GetLastError() == ERROR_SEM_IS_SET) {
    for (DWORD code : {1, 20, 21, 23, 2, 11, 8, 80, 81, 82, 83}) {
      g_bidi.BidiGetAnswer(r, code, nullptr, 0, &needed);
      ReadExactly(needed, [&](BYTE* b, DWORD n) { g_bidi.BidiGetAnswer(r, code, b, n, &needed); });
    }
    if (g_bidi.BidiRequestValues(p, &r, kBidiValueCategory, 1) || GetLastError() == ERROR_SEM_IS_SET) {
      for (DWORD item : {258, 2, 259}) {
        g_bidi.BidiGetValue(r, kBidiValueCategory, item, nullptr, 0, &needed);
        ReadExactly(needed, [&](BYTE* b, DWORD n) { g_bidi.BidiGetValue(r, kBidiValueCategory, item, b, n, &needed); });
      }
    }
  }
  g_bidi.BidiClose(p);
}

bool WriteFileW(const std::u16string& path, const uint8_t* data, size_t size) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  CloseHandle(f);
  return ok;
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
  ScriptBytes in(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      JobCodeScript script = JobCodeScriptFromBytes(in);
      script.refuseLoad = false;  // the library stays loaded for the whole run
      ScriptJobCode(script);
      DriveJobCode(in.Bytes(300));
      break;
    }
    case 1:
      ScriptBidiDevice(kPrinter, BidiDeviceFromBytes(in, u"HLCS"));
      DriveBidi();
      break;
    case 2:  // the input as the job-code library's script file
      ScriptJobCode({});
      if (WriteFileW(u"C:\\ProgramData\\TALVO\\JobCode\\library.ini", data + 1, size - 1)) DriveJobCode({});
      break;
    default:  // the input as the printer's device description
      ScriptBidiDevice(kPrinter, {});
      if (WriteFileW(u"C:\\ProgramData\\TALVO\\Bidi\\Printers\\Office.ini", data + 1, size - 1)) DriveBidi();
      break;
  }
  return 0;
}
