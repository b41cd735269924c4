// hlcs printer connect|disconnect|rename|show - a user's connections to print-server printers, renaming, and the
// set-up state the driver keeps for a printer (folders, install stamps, marks, printer data, list counts).
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host_root.h"
#include "setup/driver_paths.h"
#include "storage/files.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Quoted;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

// Each command checks its arguments before it opens the emulated machine's root, then acts on the
// printer through the spooler's Windows calls and returns an exit code. Connect, disconnect and
// rename change the spooler and print nothing on success. Show writes a report to standard output,
// line by line, from the driver's answers, its INI files and the printer data, all asked through
// one printer handle. A failed part of that report does not stop the parts after it. Errors go
// through the two small helpers, which put the command's name to the shared reporting functions.
constexpr char kCommand[] = "printer";

int UsageError(const std::string& message) { return hlcs::tool::UsageFailed(kCommand, message); }

// The verb phrase completes "cannot ...", as in "cannot disconnect from" and the quoted name. An
// unknown printer gets the same short line whatever was tried, without the system's error text.
int Failed(const char* what, const char* name, DWORD rc) {
  if (rc == ERROR_INVALID_PRINTER_NAME) return hlcs::tool::Failed(kCommand, "no printer named " + Quoted(name));
  return hlcs::tool::Failed(kCommand, std::string("cannot ") + what + " " + Quoted(name) + ": " + ErrorText(rc));
}

std::u16string IniText(const char16_t* section, const char16_t* key, const char16_t* ini) {
  char16_t text[hlcs::core::kPathChars + 1] = {};
  // The default is a lone control character, so that a key that is absent can be told from one
  // that is present but empty. Callers must compare the result with the same character before they
  // print it.
  hlcs::core::IniGetString(section, key, u"\x1F", text, std::size(text), ini);
  return text;
}

// The keys of a printer's section that tell its set-up state.
constexpr const char16_t* kStateKeys[] = {u"BatchInstallDone", u"DrvInstVersion", u"DrvInstTime",   u"DrvFirstInstTime",
                                          u"DrvInstType",      u"RstVersion",     u"PackInstallDone", u"Count",
                                          u"QualityCount"};
// The printer-data values the driver keeps about its set-up.
constexpr const char16_t* kDataValues[] = {u"HLCSPrinterName", u"DriverName",       u"BatchInstallDone",
                                           u"BidiFlag",        u"BidiExFlag",       u"BidiFunc",
                                           u"AdminChange",     u"HelpFileName",     u"SPLUserModePrinterDriver",
                                           u"DriverIniFileName", u"LogFileName"};

// The path is printed even when the file is missing, so the report still tells where the settings
// were looked for. Keys the section lacks are left out, while a key with an empty value shows as
// "key=".
void ShowIni(const char* label, const char16_t* ini, const char16_t* section) {
  const bool present = hlcs::core::FileExists(ini) != 0;
  printf("%s: %s%s\n", label, Narrow(ini).c_str(), present ? "" : " (missing)");
  if (!present) return;
  for (const char16_t* key : kStateKeys) {
    std::u16string value = IniText(section, key, ini);
    if (value != u"\x1F") printf("  %s=%s\n", Narrow(key).c_str(), Narrow(value.c_str()).c_str());
  }
  // This value is read from a section of fixed name, not from the printer's own.
  std::u16string info = IniText(u"PrinterInformation", u"TALVOINFO", ini);
  if (info != u"\x1F") printf("  [PrinterInformation] TALVOINFO=%s\n", Narrow(info.c_str()).c_str());
}

void ShowDataValue(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  std::vector<uint8_t> bytes(1024);
  // A value that is absent, or larger than the 1024 bytes offered, gives another code and is left
  // out of the report.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, bytes.data(), static_cast<DWORD>(bytes.size()),
                      &needed) != ERROR_SUCCESS)
    return;
  bytes.resize(needed);
  if (type == REG_SZ) {
    // The size comes in bytes, so 10 bytes make 5 UTF-16 units. Passing c_str() on ends the text
    // at its first null, which keeps a stored terminator out of the output.
    std::u16string text(needed / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    printf("  %s=%s\n", Narrow(name).c_str(), Narrow(text.c_str()).c_str());
  } else {
    uint32_t value = 0;
    // At most four bytes are copied over a zeroed number, so a shorter value leaves the rest 0 and
    // a longer one shows its first four. An 8-byte value prints that number followed by "(8
    // bytes)".
    std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof value));
    printf("  %s=%u (%u bytes)\n", Narrow(name).c_str(), value, static_cast<unsigned>(needed));
  }
}

}  // namespace

int PrinterConnect(int argc, char** argv, bool connect) {
  std::u16string name;
  if (int rc = hlcs::tool::OnePrinterName(kCommand, connect ? "connect" : "disconnect", argc, argv, &name); rc != kExitOk)
    return rc;
  // Two backslashes and at least one more character are asked for here. The rest of the name is
  // judged by the connection call, whose error is reported.
  if (name.size() < 3 || name[0] != u'\\' || name[1] != u'\\')
    return UsageError("a connection is named \\\\SERVER\\PRINTER");
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  if (!(connect ? AddPrinterConnectionW(name.data()) : DeletePrinterConnectionW(name.data())))
    return Failed(connect ? "connect to" : "disconnect from", argv[0], GetLastError());
  return kExitOk;
}

int PrinterRename(int argc, char** argv) {
  if (argc != 2) return UsageError("rename needs the old and the new printer name");
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[0], false); !problem.empty()) return UsageError(problem);
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[1], true); !problem.empty()) return UsageError(problem);
  std::u16string from, to;
  Wide(argv[0], &from);
  Wide(argv[1], &to);
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(from.data(), &h, &all)) return Failed("rename", argv[0], GetLastError());
  // The whole level 2 record is read first because SetPrinterW takes a whole record: only the name
  // is replaced, and the other fields go back as they were read.
  std::vector<uint64_t> info = hlcs::tool::PrinterInfo(h, 2);
  BOOL ok = !info.empty();
  if (ok) {
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    // The record only points at the new name, so the string must outlive the SetPrinterW call.
    pi->pPrinterName = to.data();
    ok = SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(pi), 0);
  }
  // The error is taken before ClosePrinter, which may set another.
  DWORD rc = GetLastError();
  ClosePrinter(h);
  if (!ok) {
    if (rc == ERROR_PRINTER_ALREADY_EXISTS)
      return hlcs::tool::Failed(kCommand, "a printer named " + Quoted(argv[1]) + " already exists");
    return Failed("rename", argv[0], rc);
  }
  return kExitOk;
}

int PrinterShow(int argc, char** argv) {
  std::u16string name;
  if (int rc = hlcs::tool::OnePrinterName(kCommand, "show", argc, argv, &name); rc != kExitOk) return rc;
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &use)) return Failed("show", argv[0], GetLastError());
  // The document properties as an application asks for them: the driver's first-use check runs for this user.
  hlcs::tool::DriverCall properties("DocumentPropertiesW", argv[0]);
  // Without an output buffer and with mode 0, the call answers the bytes the DEVMODE needs, the
  // driver's private part included.
  const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
  // Eight-byte elements keep the DEVMODE aligned, and the extra one covers the remainder: 220
  // bytes give 28 elements, or 224 bytes. A size of 0 or less skips the second call and becomes
  // the answer itself, which is never IDOK.
  std::vector<uint64_t> devmode(size > 0 ? static_cast<size_t>(size) / 8 + 1 : 1);
  const LONG answer =
      size > 0 ? DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                     DM_OUT_BUFFER)
               : size;
  printf("document properties: %s\n", answer == IDOK ? "ok" : "failed");
  if (answer != IDOK)
    hlcs::tool::Failed(kCommand, "the document properties of printer " + Quoted(argv[0]) + " did not open: " +
                                     properties.Cause(GetLastError()));
  using hlcs::core::kPathChars;
  char16_t folder[kPathChars] = {}, shared[kPathChars] = {}, user[kPathChars] = {};
  char16_t section[hlcs::core::kPrinterNameChars] = {};
  if (hlcs::core::GetDataFolderOrSystemDirOfPrinter(folder, kPathChars, h))
    printf("data folder: %s\n", Narrow(folder).c_str());
  // The name found here is the section that both INI listings below read their keys from.
  hlcs::ui::GetConnectionPrinterNameOf(h, section, std::size(section));
  printf("section: %s\n", Narrow(section).c_str());
  if (hlcs::ui::GetPrinterSettingsIniPath(shared, 0, 0, h, nullptr)) ShowIni("settings", shared, section);
  // The two lookups differ only in their third argument. When both lead to the same path, the file
  // is listed once.
  if (hlcs::ui::GetPrinterSettingsIniPath(user, 0, 1, h, nullptr) && std::u16string(user) != shared)
    ShowIni("user settings", user, section);
  char16_t system[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  // GetSystemDirectoryW returns 0 on failure and the length needed when the buffer is too small,
  // so the path is used only when the result lies between the two.
  if (n > 0 && n < kPathChars) {
    const std::u16string database = std::u16string(system) + u"\\taldb.ini";
    printf("model database: %s\n", hlcs::core::FileExists(database.c_str()) ? "present" : "missing");
  }
  // The expand programs of the model INI leave their log in the folder they ran in: the system or driver directory.
  char16_t driverDir[kPathChars] = {};
  DWORD driverDirSize = 0;
  // This call takes its buffer size in bytes, where GetSystemDirectoryW above takes characters.
  const bool haveDriverDir = GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(driverDir),
                                                        sizeof driverDir, &driverDirSize) != FALSE;
  auto expandMark = [](const char16_t* folder) {
    return hlcs::core::FileExists((std::u16string(folder) + u"\\hlcsexp.log").c_str()) ? "present" : "missing";
  };
  printf("expand mark: system %s, driver %s\n", n > 0 && n < kPathChars ? expandMark(system) : "missing",
         haveDriverDir ? expandMark(driverDir) : "missing");
  printf("printer data:\n");
  for (const char16_t* value : kDataValues) ShowDataValue(h, value);
  ClosePrinter(h);
  // The exit code follows the document properties alone; missing files or values only show in the
  // report.
  return answer == IDOK ? kExitOk : kExitFailed;
}
