// hlcs settings - opens a settings session for an installed printer, shows its settings by field name,
// merges field=value changes or an application's request block into it through a copy of its DEVMODE, shows the
// choices block, and saves, restores or deletes a whole-settings file (settings_save.cpp, settings_restore.cpp).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/install_presets.h"
#include "devmode/record_merge.h"
#include "hlcs/host.h"
#include "host_root.h"
#include "job_prediction.h"
#include "job_settings.h"
#include "record/access.h"
#include "rules/resource_library.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "settings_file_ops.h"
#include "setup/application_block.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "user_defaults.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::FieldChange;
using hlcs::tool::FindSettingByName;
using hlcs::tool::IsShown;
using hlcs::tool::SettingValueText;
using hlcs::tool::ShowSetting;
using hlcs::tool::ParseFieldChanges;
using hlcs::tool::RecordWithChanges;
using hlcs::tool::SettingsUsageError;
using hlcs::tool::SettingsOutOfMemory;
using hlcs::tool::DisplayStringsReady;
using namespace hlcs::core;

namespace hlcs::tool {

bool ReadMachineFile(const std::u16string& path, std::string* out) {
  out->clear();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr) != FALSE) && n) out->append(chunk, n);
  CloseHandle(h);
  return ok;
}

bool WriteMachineFile(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok;
}

bool ReplaceMachineFile(const std::u16string& path, const std::string& bytes, const char16_t* asideSuffix) {
  const std::u16string aside = path + asideSuffix;
  if (WriteMachineFile(aside, bytes) && MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD rc = GetLastError();
  DeleteFileW(aside.c_str());
  SetLastError(rc);
  return false;
}

bool PutBackMachineFile(const std::u16string& path, bool there, const std::string& bytes) {
  if (!there) return DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
  return ReplaceMachineFile(path, bytes, u".undo");
}

std::vector<std::string> JournalLines(const std::string& text, const char* magic, bool* whole) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  *whole = lines.size() >= 3 && lines.front() == magic && lines.back() == "end";
  return lines;
}

MachineTempFolder::~MachineTempFolder() {
  if (kept_) return;
  for (const std::u16string& folder : made_) RemoveDirectoryW(folder.c_str());
}

const std::u16string& MachineTempFolder::Path() {
  if (asked_) return path_;
  asked_ = true;
  // Where the folder is, as the TEMP variable names it, looked at before the system is asked for it (and makes it):
  // the folders of that path that are missing then, innermost first.
  WCHAR named[MAX_PATH] = {};
  const DWORD chars = GetEnvironmentVariableW(u"TEMP", named, MAX_PATH);
  std::vector<std::u16string> missing;
  for (std::u16string folder = chars && chars < MAX_PATH ? named : u"";
       !folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;) {
    missing.push_back(folder);
    const size_t cut = folder.rfind(u'\\');
    folder.resize(cut == std::u16string::npos || cut < 3 ? 0 : cut);  // up to the drive's root, which is there
  }
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // Those folders are the ones the system made only when it names the same folder.
  if (length && length < MAX_PATH && chars && std::u16string(named) + u"\\" == folder) made_ = std::move(missing);
  if (length && length < MAX_PATH && (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS))
    path_ = folder;
  return path_;
}

int SettingsUsageError(const std::string& message) {
  fprintf(stderr, "hlcs settings: %s (see hlcs settings --help)\n", message.c_str());
  return kExitUsage;
}

int SettingsOutOfMemory() {
  fputs("hlcs: out of memory\n", stderr);
  return kExitFailed;
}

std::string DisplayStringsProblem(const core::SettingsSession* s) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  HlcsClearLastLoadFailure();
  if (LoadResourceDll(s) || HlcsGetMemoryFailures() == memoryFailures) return {};
  WCHAR library[MAX_PATH] = {};
  const bool named = HlcsGetLastLoadFailure(library, MAX_PATH) == ERROR_NOT_ENOUGH_MEMORY && library[0];
  return (named ? "cannot load " + Narrow(library) + ": " : std::string()) + ErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

bool DisplayStringsReady(const core::SettingsSession* s, const char* printerArg) {
  const std::string problem = DisplayStringsProblem(s);
  if (problem.empty()) return true;
  fprintf(stderr, "hlcs: the display strings of printer '%s' cannot be read: %s\n", printerArg, problem.c_str());
  return false;
}

}  // namespace hlcs::tool

namespace {

// The flags of a document-properties conversion.
constexpr uint32_t kConversionMergeFlags = kMergeConversion | kMergeDevmode;

// DevmodeWithChanges - the session's DEVMODE with the changes written into it, as an application hands it in.
int DevmodeWithChanges(SettingsSession* s, const std::vector<FieldChange>& changes, std::vector<uint8_t>* devmode) {
  SettingsRecord* copy = RecordWithChanges(s, changes);
  if (!copy) {
    return SettingsOutOfMemory();
  }
  devmode->assign(copy->bytes, copy->bytes + kDevmodeSize);
  FreeMem(copy);
  return kExitOk;
}

// What a whole-settings file does to the session: save it, or restore it.
enum class FileAction { None, Save, Restore, Presets, Delete, Request, Choices };

// Request - a copy of the session's DEVMODE carrying the request block (64 hexadecimal digits) merged back in.
int Request(SettingsSession* s, const char* hex) {
  uint8_t block[hlcs::ui::kApplicationBlockBytes] = {};
  const size_t length = strlen(hex);
  if (length != 2 * sizeof block) return SettingsUsageError("--request needs 64 hexadecimal digits");
  for (size_t i = 0; i < sizeof block; ++i) {
    unsigned value = 0;
    if (sscanf(hex + 2 * i, "%2x", &value) != 1 || !isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      return SettingsUsageError("--request needs 64 hexadecimal digits");
    block[i] = static_cast<uint8_t>(value);
  }
  SettingsRecord* copy = AllocRecord();
  if (!copy) {
    return SettingsOutOfMemory();
  }
  std::memcpy(copy->bytes, s->record->bytes, kDevmodeSize);
  std::memcpy(copy->bytes + kOffApplicationBlock, block, sizeof block);
  const int merged = MergeSettings(s, copy->bytes, kDevmodeSize, kConversionMergeFlags);
  FreeMem(copy);
  if (!merged) {
    fputs("hlcs: the merge failed (out of memory, or the device could not be asked)\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// Choices - the choices block the printer hands back to applications, as 32 hexadecimal bytes.
int Choices(SettingsSession* s) {
  uint8_t block[hlcs::ui::kApplicationBlockBytes];
  if (!hlcs::ui::BuildChoicesBlock(s, block)) {
    return SettingsOutOfMemory();
  }
  for (uint8_t b : block) printf("%02x", b);
  printf("\n");
  return kExitOk;
}

// ListPresets - the installer presets imported as the application interface imports them, then the preset
// list one entry a line: file, name and comment, separated by tabs.
int ListPresets(SettingsSession* s) {
  const int imported = ImportInstallPresets(s, 0);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  const int count = ini && section ? IniGetInt(section, u"Count", 0, ini) : 0;
  for (int i = 0; i < count && i < kPresetListMostEntries; ++i) {
    std::string line;
    for (const char16_t* suffix : {u"", u"Name", u"Comment"}) {
      char16_t key[48], text[1025] = {};
      hlcs_snwprintf(key, 48, u"PresetList%d%s", i, suffix);
      IniGetString(section, key, u"", text, 1025, ini);
      line += (suffix[0] ? "\t" : "") + Narrow(text);
    }
    printf("%s\n", line.c_str());
  }
  if (!imported) {
    fputs("hlcs: the installer presets were not imported (no default-presets file, or a faulty one)\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// What the command shows of a session's settings: those named (ids), or every one, or the DEVMODE's fields only;
// with defaults only those that differ from them; with jobFields the job fields a job takes otherwise noted (the
// session is no job's).
struct ShowFilter {
  std::vector<uint32_t> ids;
  bool devmodeOnly = false;
  const SettingsRecord* defaults = nullptr;
  bool jobFields = false;
};

// ShowSettings - the settings the filter asks for, one "field=value" line each.
void ShowSettings(SettingsSession* s, const ShowFilter& filter) {
  // What the job-code library remembers, read once when a job field is shown; what the locks in force make of the
  // settings they hold.
  SettingsRecord* remembered = nullptr;
  bool read = false;
  std::optional<hlcs::tool::LockedJobSettings> locked;
  if (filter.jobFields) locked.emplace(s);
  auto show = [&](const SettingRow* row) {
    if (filter.defaults) {
      SettingsRecord* current = s->record;
      s->record = const_cast<SettingsRecord*>(filter.defaults);
      const std::string byDefault = SettingValueText(s, row);
      s->record = current;
      if (SettingValueText(s, row) == byDefault) return;
    }
    if (filter.jobFields && !read && hlcs::tool::JobCredentialsDecide(row->Id())) {
      remembered = hlcs::tool::WithRememberedJobFields(s);
      read = true;
    }
    std::string note = hlcs::tool::JobTakesNote(s, remembered, row);
    if (note.empty() && locked) note = locked->Note(row);
    if (note.empty()) note = hlcs::tool::PrintMethodNote(s, remembered, row);
    ShowSetting(s, row, note);
  };
  if (!filter.ids.empty()) {
    for (uint32_t id : filter.ids)
      if (const SettingRow* row = FindSettingById(s, id)) show(row);
    FreeMem(remembered);
    return;
  }
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow* row = &s->rows[i];
    const bool devmode = row->Block() == RecordBlock::Devmode;
    if (!GetSettingName(s, row->Id()) || !IsShown(row) || (filter.devmodeOnly && !devmode)) continue;
    show(row);
  }
  FreeMem(remembered);
}

// ShowJob - the settings a job printed on the DEVMODE starts with (the DEVMODE's fields, or those named), and on
// standard error each change the job does not keep as given.
int ShowJob(HANDLE printer, const char* printerArg, const std::vector<uint8_t>& devmode,
            const std::vector<std::string>& pairs, ShowFilter filter) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  hlcs::tool::JobSettings job(printer, devmode.data(), devmode.size());
  if (!job.session()) {
    fprintf(stderr, "hlcs: %s\n", hlcs::tool::SettingsOpenText(printerArg, memoryFailures).c_str());
    return kExitFailed;
  }
  if (!DisplayStringsReady(job.session(), printerArg)) return kExitFailed;
  filter.devmodeOnly = true;
  ShowSettings(job.session(), filter);
  hlcs::tool::ShowRepairs(job.session(), pairs);
  return kExitOk;
}

int Run(const char* printerArg, const std::vector<std::string>& names, const std::vector<std::string>& pairs,
        FileAction action, const char* file, bool nonDefault) {
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string printerName;
  Wide(printerArg, &printerName);  // checked with the arguments
  HANDLE printer = nullptr;
  // A restore keeps the printer-wide settings only for a user who may administer the printer.
  bool administer = false;
  const bool opened = action == FileAction::Restore
                          ? hlcs::tool::OpenPrinterAsUser(printerName, &printer, &administer)
                          : OpenPrinterW(printerName.data(), &printer, nullptr) != FALSE;
  if (!opened) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", printerArg);
    else fprintf(stderr, "hlcs: cannot open printer '%s': %s\n", printerArg, ErrorText(rc).c_str());
    return kExitFailed;
  }
  // Requests and choices are the user-interface library's.
  const bool ui = action == FileAction::Request || action == FileAction::Choices;
  CoreProcessAttach(nullptr, ui ? &hlcs::ui::kCoreVariant : nullptr);
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, ui ? kKindUserInterface : kKindApplication, 0,
                                             nullptr, nullptr);
  int code = kExitOk;
  if (!s || !s->record) {
    fprintf(stderr, "hlcs: %s\n", hlcs::tool::SettingsOpenText(printerArg, memoryFailures).c_str());
    code = kExitFailed;
  } else if ((action == FileAction::None || action == FileAction::Save) && !hlcs::tool::MergeUserDefaults(s, printer)) {
    // An application's settings start from the user's default ones, and a save holds what they show.
    fputs("hlcs: the merge ran out of memory\n", stderr);
    code = kExitFailed;
  }

  // The printer's own settings, as the session opened them, are its defaults.
  SettingsRecord* defaults = code == kExitOk && nonDefault ? AllocRecord() : nullptr;
  if (defaults) *defaults = *s->record;
  else if (code == kExitOk && nonDefault) code = SettingsOutOfMemory();
  ShowFilter filter;
  filter.defaults = defaults;
  for (const std::string& n : names) {
    if (code != kExitOk) break;
    std::u16string wide;
    Wide(n, &wide);
    SettingRow* row = FindSettingByName(s, wide);
    if (!row || !IsShown(row)) code = SettingsUsageError("no setting named '" + n + "'");
    else filter.ids.push_back(row->Id());
  }
  std::vector<FieldChange> changes;
  std::string why;
  if (code == kExitOk && !ParseFieldChanges(s, pairs, &changes, &why)) code = SettingsUsageError(why);

  // Changes make the DEVMODE a job would be printed on; the job's settings are shown once this session is gone.
  std::vector<uint8_t> devmode;
  if (code == kExitOk && action == FileAction::Save) code = hlcs::tool::SaveWholeSettings(s, file);
  else if (code == kExitOk && action == FileAction::Restore)
    code = hlcs::tool::RestoreWholeSettings(s, printer, file, administer, printerArg);
  else if (code == kExitOk && action == FileAction::Presets) code = ListPresets(s);
  else if (code == kExitOk && action == FileAction::Delete) code = hlcs::tool::DeleteWholeSettings(s, file);
  else if (code == kExitOk && action == FileAction::Request) code = Request(s, file);
  else if (code == kExitOk && action == FileAction::Choices) code = Choices(s);
  else if (code == kExitOk && !changes.empty()) code = DevmodeWithChanges(s, changes, &devmode);
  if (code == kExitOk && (action == FileAction::None || action == FileAction::Request) && devmode.empty()) {
    filter.devmodeOnly = action == FileAction::Request;  // after a merge the resulting DEVMODE's fields
    filter.jobFields = true;
    if (DisplayStringsReady(s, printerArg)) ShowSettings(s, filter);
    else code = kExitFailed;
  }
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
  if (code == kExitOk && !devmode.empty()) code = ShowJob(printer, printerArg, devmode, pairs, filter);
  FreeMem(defaults);
  ClosePrinter(printer);
  return code;
}

}  // namespace

// RunSettingsCommand - argv[0] is "settings".
int RunSettingsCommand(int argc, char** argv) {
  if (argc < 2) return SettingsUsageError("settings needs a printer name");
  if (argv[1][0] == '-') return SettingsUsageError(std::string("unknown option '") + argv[1] + "'");
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[1], false); !problem.empty()) return SettingsUsageError(problem);
  for (int i = 1; i < argc; ++i)
    if (!hlcs::tool::IsUtf8(argv[i])) return SettingsUsageError("an argument is not valid UTF-8");
  if (argc >= 3 && (strcmp(argv[2], "--save") == 0 || strcmp(argv[2], "--restore") == 0)) {
    if (argc != 4) return SettingsUsageError(std::string(argv[2]) + " needs one file and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 's' ? FileAction::Save : FileAction::Restore, argv[3], false);
  }
  if (argc >= 3 && (strcmp(argv[2], "--delete") == 0 || strcmp(argv[2], "--request") == 0)) {
    if (argc != 4) return SettingsUsageError(std::string(argv[2]) + " needs one argument and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 'd' ? FileAction::Delete : FileAction::Request, argv[3], false);
  }
  if (argc >= 3 && strcmp(argv[2], "--choices") == 0) {
    if (argc != 3) return SettingsUsageError("--choices takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Choices, nullptr, false);
  }
  if (argc >= 3 && strcmp(argv[2], "--presets") == 0) {
    if (argc != 3) return SettingsUsageError("--presets takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Presets, nullptr, false);
  }
  std::vector<std::string> names, pairs;
  bool nonDefault = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--non-default") {
      nonDefault = true;
      continue;
    }
    if (a.empty() || a[0] == '=') return SettingsUsageError("'" + a + "' names no setting");
    if (a[0] == '-') return SettingsUsageError("unknown option '" + a + "'");
    (a.find('=') == std::string::npos ? names : pairs).push_back(a);
  }
  return Run(argv[1], names, pairs, FileAction::None, nullptr, nonDefault);
}
