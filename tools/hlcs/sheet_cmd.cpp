// hlcs sheet - opens a printer's document or device property sheet headless, as the spooler does for an
// application or as the printers folder does for the printer's preferences, runs a script of user actions on it,
// and prints the modal windows the script met, the sheet's result, its message boxes and the settings the sheet
// changed.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/user_test.h"
#include "host_root.h"
#include "journaled_stores.h"
#include "base/memory.h"
#include "devmode/record_merge.h"
#include "record/merge_flags.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "storage/global_mutex.h"
#include "user_defaults.h"
#include "win/windows.h"

using hlcs::tool::DriverCall;
using hlcs::tool::ErrorText;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using namespace hlcs::core;

namespace {

constexpr size_t kMaxScriptBytes = 1 << 20;

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs sheet: %s (see hlcs sheet --help)\n", message.c_str());
  return kExitUsage;
}

// Which sheet opens: an application's document sheet, the printers folder's printing preferences (the document
// sheet for the user's default settings) or the printer's device sheet.
enum class SheetKind { Document, Preferences, Device };
const char* SheetName(SheetKind kind) {
  return kind == SheetKind::Device ? "device" : kind == SheetKind::Preferences ? "preferences" : "document";
}

struct Options {
  std::string printer;
  SheetKind kind = SheetKind::Document;
  std::string script;  // a file
  std::string png;     // a file
  std::string devmodeOut;  // a file: the DEVMODE the sheet gives back
  bool followLink = false;  // a devmodeOut that is a symbolic link names the file it points to
};

// A DEVMODE buffer of the size the driver asks for.
using Devmode = std::vector<uint64_t>;
Devmode MakeDevmode(LONG bytes) { return Devmode(static_cast<size_t>(bytes > 0 ? bytes : 0) / 8 + 1, 0); }
DEVMODEW* At(Devmode& d) { return reinterpret_cast<DEVMODEW*>(d.data()); }

// The printer's stored DEVMODE, or its driver's default when it has none.
Devmode StoredDevmode(HANDLE printer, std::u16string& name) {
  if (Devmode d = hlcs::tool::PrinterDevmode(printer, 2); !d.empty()) return d;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  Devmode d = MakeDevmode(size);
  if (size <= 0 || DocumentPropertiesW(nullptr, printer, name.data(), At(d), nullptr, DM_OUT_BUFFER) != IDOK)
    return {};
  return d;
}

// The user's default DEVMODE of the printer, or the printer's stored one when the user has none: what an
// application's DEVMODE starts from.
Devmode UserDevmode(HANDLE printer, std::u16string& name) {
  if (Devmode d = hlcs::tool::PrinterDevmode(printer, 9); !d.empty()) return d;
  return StoredDevmode(printer, name);
}

// DevmodeRows - a settings session of the printer with a record of each DEVMODE (their first kDevmodeSize bytes), to
// go through the settings of the DEVMODE's block that are shown (ForEach) and to write one record's settings into
// another (Copy). Without the session or memory, ok() is false.
class DevmodeRows {
 public:
  DevmodeRows(HANDLE printer, const std::vector<const Devmode*>& devmodes)
      : s_(CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr)) {
    if (!s_ || !s_->record) return;
    own_ = s_->record;
    for (const Devmode* d : devmodes) {
      records_.push_back(AllocRecord());
      if (!records_.back()) return;
      std::memcpy(records_.back()->bytes, d->data(), std::min(d->size() * 8, size_t(kDevmodeSize)));
    }
    ok_ = true;
  }
  ~DevmodeRows() {
    for (SettingsRecord* r : records_) FreeMem(r);
    if (s_) {
      s_->record = own_;
      DestroySettingsSession(s_, CloseMode::Free);
    }
  }
  DevmodeRows(const DevmodeRows&) = delete;
  DevmodeRows& operator=(const DevmodeRows&) = delete;
  bool ok() const { return ok_; }
  SettingsSession* session() const { return s_; }
  SettingsRecord* record(size_t i) const { return records_[i]; }
  // Merge - record i made the session's own settings with the DEVMODE merged in, as `settings` shows the user's default
  // DEVMODE; false when memory runs out.
  bool Merge(size_t i, const Devmode& d) {
    if (!ok_) return false;
    const std::string bytes = hlcs::tool::DevmodeBytes(d);
    *records_[i] = *own_;
    s_->record = records_[i];
    const bool merged = MergeSettings(s_, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()),
                                      kMergeConversion | kMergeDevmode) != 0;
    s_->record = own_;
    return merged;
  }
  // The value of a setting in record i as printed.
  std::string Text(size_t i, const SettingRow* row) {
    s_->record = records_[i];
    return hlcs::tool::SettingValueText(s_, row);
  }
  // Copy - the setting's value of record from written into record to.
  void Copy(size_t from, size_t to, SettingRow* row) {
    s_->record = records_[from];
    if (IsBitType(row->Type())) {
      const uint64_t bit = ReadSetting(s_, row);
      s_->record = records_[to];
      WriteSetting(s_, row, bit);
      return;
    }
    const uint8_t* source = GetSettingAddress(s_, row);
    s_->record = records_[to];
    std::memcpy(GetSettingAddress(s_, row), source, row->Size());
  }
  template <class Visit>
  void ForEach(Visit visit) {
    for (int i = 0; ok_ && i < kSettingCount; ++i) {
      SettingRow* row = &s_->rows[i];
      if (row->Block() == RecordBlock::Devmode && GetSettingName(s_, row->Id()) && hlcs::tool::IsShown(row)) visit(row);
    }
  }

 private:
  SettingsSession* s_;
  SettingsRecord* own_ = nullptr;
  std::vector<SettingsRecord*> records_;
  bool ok_ = false;
};

// SettingValues - the values of the DEVMODE's settings by their rows' places: merged, as `settings` shows them with
// the DEVMODE (merged into the printer's settings as the user's default DEVMODE is), else as the DEVMODE holds them.
// Empty when the session cannot be opened or memory runs out.
std::vector<std::string> SettingValues(HANDLE printer, const Devmode& d, bool merged) {
  std::vector<std::string> out;
  DevmodeRows rows(printer, {&d});
  if (!rows.ok() || (merged && !rows.Merge(0, d))) return out;
  out.resize(kSettingCount);
  rows.ForEach([&](const SettingRow* row) {
    out[static_cast<size_t>(row - rows.session()->rows)] = rows.Text(0, row);
  });
  return out;
}

// Prints the settings whose values (SettingValues) differ with the DEVMODE after from those before, as field=value of
// after: merged for a sheet that stores its DEVMODE, so that a value the DEVMODE holds that the stored settings do not
// is no change. Where either cannot be made, says so naming memory.
void ShowChanges(HANDLE printer, const std::vector<std::string>& before, const Devmode& after, bool merged) {
  DevmodeRows rows(printer, {&after});
  if (before.empty() || !rows.ok() || (merged && !rows.Merge(0, after))) {
    fprintf(stderr, "hlcs: the settings the sheet changed cannot be listed: %s\n",
            ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str());
    return;
  }
  rows.ForEach([&](const SettingRow* row) {
    if (rows.Text(0, row) != before[static_cast<size_t>(row - rows.session()->rows)])
      hlcs::tool::ShowSetting(rows.session(), row);
  });
}

// MergeSheetChanges - the settings the sheet changed (from `from` to `to`) written over those stored now, which
// another command changed since the sheet opened on `opened`: into *merged. False, with the first setting both
// changed to different values named in *both, when the two collide (or the DEVMODEs cannot be compared).
bool MergeSheetChanges(HANDLE printer, const Devmode& opened, const Devmode& now, const Devmode& from,
                       const Devmode& to, std::string* merged, std::string* both) {
  enum { kOpened, kNow, kFrom, kTo };
  const std::string stored = hlcs::tool::DevmodeBytes(now);
  DevmodeRows rows(printer, {&opened, &now, &from, &to});
  if (!rows.ok() || stored.size() != hlcs::tool::DevmodeBytes(to).size() || stored.size() < kDevmodeSize) {
    *both = "the DEVMODE";
    return false;
  }
  rows.ForEach([&](SettingRow* row) {
    if (!both->empty() || row->Id() == Setting::dmFields || rows.Text(kFrom, row) == rows.Text(kTo, row)) return;
    const std::string value = rows.Text(kNow, row);
    if (value != rows.Text(kOpened, row) && value != rows.Text(kTo, row))
      *both = Narrow(GetSettingName(rows.session(), row->Id()));
    else
      rows.Copy(kTo, kNow, row);
  });
  if (!both->empty()) return false;
  // The fields either DEVMODE names.
  SettingsSession* s = rows.session();
  s->record = rows.record(kTo);
  const uint64_t fields = GetSetting(s, Setting::dmFields);
  s->record = rows.record(kNow);
  SetSetting(s, Setting::dmFields, GetSetting(s, Setting::dmFields) | fields);
  *merged = stored;
  merged->replace(0, kDevmodeSize, reinterpret_cast<const char*>(rows.record(kNow)->bytes), kDevmodeSize);
  return true;
}

// StorePreferences - keeps the preferences sheet's DEVMODE as the user's default settings. When another command
// stored them while the sheet was open, only the settings the sheet changed go over what it stored, and a setting
// both changed refuses the store with one line. The check and the store hold the driver's mutex, as a restore does.
bool StorePreferences(HANDLE printer, std::u16string& name, const std::string& printerArg, const Devmode& opened,
                      const Devmode& from, const Devmode& to) {
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) {
    fprintf(stderr, "hlcs: the user's settings of printer '%s' were not saved: %s\n", printerArg.c_str(),
            ErrorText(GetLastError()).c_str());
    return false;
  }
  const Devmode now = UserDevmode(printer, name);
  std::string keep = hlcs::tool::DevmodeBytes(to), both;
  if (hlcs::tool::DevmodeBytes(now) != hlcs::tool::DevmodeBytes(opened) &&
      !MergeSheetChanges(printer, opened, now, from, to, &keep, &both)) {
    fprintf(stderr,
            "hlcs: the user's settings of printer '%s' were changed while the sheet was open (%s): the sheet's were "
            "not stored\n",
            printerArg.c_str(), both.c_str());
    return false;
  }
  if (!hlcs::tool::StoreUserDevmode(printer, keep)) {
    fprintf(stderr, "hlcs: the user's settings of printer '%s' were not saved: %s\n", printerArg.c_str(),
            ErrorText(GetLastError()).c_str());
    return false;
  }
  return true;
}

// The printer's configuration library (DRIVER_INFO_3 pConfigFile), loaded; null when it cannot be.
HMODULE ConfigLibrary(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<uint64_t> info(needed / 8 + 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
    return nullptr;
  const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  return di->pConfigFile ? LoadLibraryW(di->pConfigFile) : nullptr;
}

// CheckDevmodeTarget - whether the DEVMODE can be written into a host file, checked before the sheet opens: a target
// CheckHostOutput accepts, a symbolic link only when followLink asks for the file the link points to, which then
// replaces *file. False after a one-line error.
bool CheckDevmodeTarget(std::string* file, bool followLink) {
  std::string why;
  if (hlcs::tool::CheckHostOutput(file, "--follow-link", followLink, &why)) return true;
  fprintf(stderr, "hlcs: %s\n", why.c_str());
  return false;
}

// SheetShown - whether a property sheet ran its loop among the modal windows met: a sheet call that answers without
// one never opened its sheet, whatever it answered.
bool SheetShown() {
  HLCS_MODAL_WINDOW w{};
  for (UINT i = 0; HlcsGetModalWindow(i, &w); ++i)
    if (w.propertySheet) return true;
  return false;
}

// NotShownCause - why a sheet call showed no sheet: memory where it failed during the call (counted from
// memoryFailures on; a library whose load it failed is named), else the error the call left.
std::string NotShownCause(const DriverCall& call, DWORD error, unsigned long long memoryFailures) {
  return call.Cause(HlcsGetMemoryFailures() != memoryFailures ? ERROR_NOT_ENOUGH_MEMORY : error);
}

// Each modal window the sheet met, in the order it opened: the windows a script's actions went to.
void ShowModalWindows() {
  HLCS_MODAL_WINDOW w{};
  for (UINT i = 0; HlcsGetModalWindow(i, &w); ++i) printf("window: %s\n", Narrow(w.caption ? w.caption : u"").c_str());
}

// ScriptLineLeft - the line of the script file whose step the sheet closed before, 0 when every step was taken (the
// picture --png asks for is the run script's first step, before the file's).
int ScriptLineLeft(const Options& o) {
  const int line = HlcsGetUserScriptLineLeft();
  const int pictureLines = o.png.empty() ? 0 : 1;
  return line > pictureLines ? line - pictureLines : 0;
}

void ShowMessageBoxes() {
  for (UINT i = 0; i < HlcsGetMessageBoxCallCount(); ++i) {
    HLCS_MESSAGEBOX_CALL call{};
    if (!HlcsGetMessageBoxCall(i, &call)) break;
    printf("message: %s | %s -> %d\n", Narrow(call.caption ? call.caption : u"").c_str(),
           Narrow(call.text ? call.text : u"").c_str(), call.answer);
  }
}

int Run(Options o) {
  std::string script;
  if (!o.script.empty()) {
    std::string why;
    if (!hlcs::tool::ReadHostFile(o.script.c_str(), kMaxScriptBytes, &script, &why)) {
      fprintf(stderr, "hlcs: %s\n", why.c_str());
      return kExitFailed;
    }
  }
  // The picture is taken of the sheet as it opens.
  if (!o.png.empty()) script = "png \"" + o.png + "\"\n" + script;
  if (!hlcs::tool::DrawingLibrariesOpen("sheet")) return kExitFailed;
  if (!o.devmodeOut.empty() && !CheckDevmodeTarget(&o.devmodeOut, o.followLink)) return kExitFailed;
  // The picture is written as the sheet opens: a pipe or a device there would hold the sheet, or take the picture.
  if (std::string why; !o.png.empty() && !hlcs::tool::CheckHostTarget(o.png, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string name;
  Wide(o.printer, &name);
  HANDLE printer = nullptr;
  // The printer is opened with every right the user has, as the printers folder opens it: document settings and
  // the user's preferences are every user's to change and need only the right to use the printer; the device
  // sheet changes the printer itself.
  bool administer = false;
  bool haveHandle = hlcs::tool::OpenPrinterAsUser(name, &printer, &administer);
  if (haveHandle && !administer && o.kind == SheetKind::Device) {
    ClosePrinter(printer);
    SetLastError(ERROR_ACCESS_DENIED);
    haveHandle = false;
  }
  if (!haveHandle) {
    const DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", o.printer.c_str());
    else fprintf(stderr, "hlcs: cannot open printer '%s': %s\n", o.printer.c_str(), ErrorText(rc).c_str());
    return kExitFailed;
  }
  char error[512] = {};
  HlcsClearMessageBoxCalls();
  HlcsClearModalWindows();
  if (!script.empty() && !HlcsSetUserScript(script.c_str(), error, sizeof error)) {
    fprintf(stderr, "hlcs: %s: %s\n", o.script.c_str(), error);
    ClosePrinter(printer);
    return kExitFailed;
  }
  CoreProcessAttach(nullptr, nullptr);
  // What the command writes into the printer's settings (its printer data, settings INIs and job-code files) is noted,
  // so that a command that fails, on any way out, keeps none of it: neither the printer-wide settings a sheet's OK
  // stored, nor the marks of a first-use set-up whose sheet then failed, nor a password the sheet's job-code library
  // remembered.
  hlcs::tool::JournaledStores journal("the sheet", o.printer);

  const bool preferences = o.kind == SheetKind::Preferences;
  DriverCall settings("DocumentPropertiesW", o.printer);
  Devmode before = o.kind == SheetKind::Device ? StoredDevmode(printer, name) : UserDevmode(printer, name), after;
  Devmode changedFrom = before;
  const char* result = "Cancel";
  bool opened = !before.empty(), kept = false;
  // The preferences and device sheets store their DEVMODE: their changes are those of the settings as `settings`
  // shows them before the sheet stored anything and after.
  const bool stores = o.kind != SheetKind::Document;
  const std::vector<std::string> shownBefore =
      opened && stores ? SettingValues(printer, before, true) : std::vector<std::string>();
  std::string cause = opened ? "" : settings.Cause(GetLastError());
  if (opened && o.kind == SheetKind::Device) {
    DriverCall sheet("DrvDevicePropertySheets", o.printer);
    // As the printers folder shows it: the configuration library's device sheet function in the common
    // property-sheet host, its header naming the printer (the caption "NAME Properties"); the sheet's result
    // says whether it ended with OK.
    const unsigned long long memoryFailures = HlcsGetMemoryFailures();
    HMODULE library = ConfigLibrary(printer);
    auto sheets = library ? reinterpret_cast<PFN_DrvDevicePropertySheets>(
                                GetProcAddress(library, "DrvDevicePropertySheets"))
                          : nullptr;
    DEVICEPROPERTYHEADER header{sizeof header, 0, printer, name.data()};
    DWORD answer = 0;
    opened = sheets && CommonPropertySheetUIW(nullptr, sheets, reinterpret_cast<LPARAM>(&header), &answer) >= 0;
    if (!(opened = opened && SheetShown())) cause = NotShownCause(sheet, GetLastError(), memoryFailures);
    if (opened && answer != 0) result = "OK";
    if (library) FreeLibrary(library);
    after = StoredDevmode(printer, name);
  } else if (opened) {
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    after = MakeDevmode(size);
    // The printers folder asks for the user's default settings and keeps them as the user's default on OK.
    const DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT | (preferences ? DM_USER_DEFAULT : 0);
    // The sheet's changes are those past the DEVMODE as the driver takes it in without a prompt: the settings the
    // sheet fills in as it opens are none of them.
    Devmode taken = MakeDevmode(size);
    if (DocumentPropertiesW(nullptr, printer, name.data(), At(taken), At(before), mode & ~DM_IN_PROMPT) == IDOK)
      changedFrom = taken;
    DriverCall sheet("DocumentPropertiesW", o.printer);
    const unsigned long long memoryFailures = HlcsGetMemoryFailures();
    const LONG answer = DocumentPropertiesW(nullptr, printer, name.data(), At(after), At(before), mode);
    if (!(opened = answer > 0 && SheetShown())) cause = NotShownCause(sheet, GetLastError(), memoryFailures);
    result = answer == IDOK ? "OK" : "Cancel";
    if (answer != IDOK) after = changedFrom;
    kept = answer == IDOK && preferences;
  }
  int code = kExitOk;
  // A step that could not be taken, or a resource of the driver's that could not be read as it was loaded (what the
  // sheet showed lacked it), fails the sheet.
  char resource[512] = {};
  const bool agentFailed = HlcsGetUserAgentError(error, sizeof error) > 0;
  const bool resourceFailed = !agentFailed && HlcsGetResourceFailure(resource, sizeof resource);
  // Steps of the script that the sheet closed before were never taken: what the sheet gave back is not what the
  // script asked for.
  const int lineLeft = opened && !agentFailed && !resourceFailed ? ScriptLineLeft(o) : 0;
  const bool failed = agentFailed || resourceFailed || lineLeft > 0;
  if (agentFailed || (resourceFailed && opened)) {
    fprintf(stderr, "hlcs: %s\n", agentFailed ? error : resource);
    code = kExitFailed;
  } else if (lineLeft > 0) {
    fprintf(stderr, "hlcs: %s: the sheet closed before line %d\n", o.script.c_str(), lineLeft);
    code = kExitFailed;
  }
  if (resourceFailed && !opened) cause = resource;
  // The DEVMODE file and the user's preferences are both kept or neither: the file is written aside first, the
  // preferences stored, then the file renamed into place (the preferences put back when that fails).
  hlcs::tool::HostFileAside devmodeFile(o.devmodeOut);
  std::string why;
  const bool toFile = opened && !failed && !o.devmodeOut.empty();
  if (toFile && !devmodeFile.Write(hlcs::tool::DevmodeBytes(after), &why)) code = kExitFailed;
  const std::string former = hlcs::tool::DevmodeBytes(hlcs::tool::PrinterDevmode(printer, 9));
  const bool stored =
      kept && !failed && code == kExitOk && StorePreferences(printer, name, o.printer, before, changedFrom, after);
  if (kept && !stored) code = kExitFailed;
  if (toFile && code == kExitOk && !devmodeFile.Commit(&why)) {
    code = kExitFailed;
    if (stored) hlcs::tool::StoreUserDevmode(printer, former);
  }
  if (toFile && code != kExitOk && !why.empty()) fprintf(stderr, "hlcs: %s\n", why.c_str());
  if (!opened) {
    fprintf(stderr, "hlcs: the %s sheet of printer '%s' did not open: %s\n", SheetName(o.kind), o.printer.c_str(),
            cause.c_str());
    code = kExitFailed;
  } else {
    ShowModalWindows();
    // A command that fails keeps nothing the sheet changed, whatever it ended with: an OK says so, and none is listed.
    const bool okNotKept = code != kExitOk && strcmp(result, "OK") == 0;
    printf("result=%s%s\n", result, okNotKept ? " (nothing kept)" : "");
    ShowMessageBoxes();
    hlcs::tool::FailSheetIfAsked("listing");
    if (code == kExitOk)
      ShowChanges(printer, stores ? shownBefore : SettingValues(printer, changedFrom, false), after, stores);
    for (UINT i = 0; i < HlcsGetPngRequestCount(); ++i) {
      char file[1024] = {};
      HWND window = nullptr;
      if (HlcsGetPngRequest(i, file, sizeof file, &window)) printf("png=%s\n", file);
    }
  }
  HlcsSetUserAgent(nullptr, nullptr);
  PurgeSessionCache(1);
  CoreProcessDetach();
  if (code == kExitOk) journal.Keep();
  else journal.Undo();
  ClosePrinter(printer);
  return code;
}

}  // namespace

// RunSheetCommand - argv[0] is "sheet".
int RunSheetCommand(int argc, char** argv) {
  Options o;
  bool kindGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!hlcs::tool::IsUtf8(a)) return UsageError("an argument is not valid UTF-8");
    if (a == "--document" || a == "--preferences" || a == "--device") {
      if (kindGiven) return UsageError("--document, --preferences and --device choose one sheet: give one of them");
      kindGiven = true;
      o.kind = a == "--device"        ? SheetKind::Device
               : a == "--preferences" ? SheetKind::Preferences
                                      : SheetKind::Document;
    } else if (a == "--follow-link") {
      o.followLink = true;
    } else if (a == "--script" || a == "--png" || a == "--devmode-out") {
      // An empty name is no file: it would read nothing, or leave the sheet's outcome unwritten.
      if (i + 1 >= argc || !argv[i + 1][0]) return UsageError(a + " needs a file");
      std::string& file = a == "--script" ? o.script : a == "--png" ? o.png : o.devmodeOut;
      file = argv[++i];
      if (!hlcs::tool::IsUtf8(file)) return UsageError("an argument is not valid UTF-8");
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("unknown option '" + a + "'");
    } else if (o.printer.empty()) {
      o.printer = a;
    } else {
      return UsageError("unexpected argument '" + a + "'");
    }
  }
  if (o.printer.empty()) return UsageError("sheet needs a printer name");
  if (std::string problem = hlcs::tool::PrinterNameProblem(o.printer, false); !problem.empty()) return UsageError(problem);
  if (o.kind == SheetKind::Device && !o.devmodeOut.empty())
    return UsageError("--devmode-out is for the document and preferences sheets");
  if (o.followLink && o.devmodeOut.empty()) return UsageError("--follow-link is for --devmode-out");
  if (o.png.find('"') != std::string::npos) return UsageError("a picture file name cannot hold '\"'");
  return Run(o);
}
