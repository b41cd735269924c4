// hlcs settings - opens a settings session for an installed printer, shows its settings by field name,
// merges field=value changes or an application's request block into it through a copy of its DEVMODE, shows the
// choices block, and saves (with its bundle, as a sheet does), restores or deletes a whole-settings file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/install_presets.h"
#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "core_variant.h"
#include "host_root.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "setup/application_block.h"
#include "setup/bundles.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/ini_text.h"
#include "storage/settings_files.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::ReadHostFile;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::FieldChange;
using hlcs::tool::FindSettingByName;
using hlcs::tool::IsShown;
using hlcs::tool::SettingValueText;
using hlcs::tool::ShowSetting;
using hlcs::tool::ParseFieldChanges;
using hlcs::tool::RecordWithChanges;
using namespace hlcs::core;

namespace {

// The flags of a document-properties conversion.
constexpr uint32_t kConversionMergeFlags = kMergeConversion | kMergeDevmode;

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs settings: %s (see hlcs --help)\n", message.c_str());
  return kExitUsage;
}


// Apply - the changes written into a copy of the record, merged back as an incoming DEVMODE.
int Apply(SettingsSession* s, const std::vector<FieldChange>& changes) {
  SettingsRecord* copy = RecordWithChanges(s, changes);
  if (!copy) {
    fputs("hlcs: out of memory\n", stderr);
    return kExitFailed;
  }
  int merged = MergeSettings(s, copy->bytes, kDevmodeSize, kConversionMergeFlags);
  FreeMem(copy);
  if (!merged) {
    fputs("hlcs: the merge ran out of memory\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// What a whole-settings file does to the session: save it, or restore it.
enum class FileAction { None, Save, Restore, Presets, Delete, Request, Choices };

// The load result of a restore, as the command says it.
const char* LoadResultText(uint32_t result) {
  switch (result) {
    case LoadResult::Loaded: return "loaded";
    case LoadResult::HeaderRefused: return "refused: it was saved for another model, language or version";
    case LoadResult::Unreadable: return "cannot be read";
    case LoadResult::LockRefused: return "refused: a setting the administrator locked differs";
    default: return "not loaded";
  }
}

// A settings file inside the machine, where the driver reads and writes files; removed with the object.
class RootFile {
 public:
  RootFile() {
    WCHAR folder[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) && (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS))
      ok_ = GetTempFileNameW(folder, u"hst", 0, path_) != 0;
  }
  ~RootFile() {
    if (ok_) DeleteFileW(path_);
  }
  RootFile(const RootFile&) = delete;
  RootFile& operator=(const RootFile&) = delete;
  bool ok() const { return ok_; }
  const char16_t* path() const { return path_; }

  bool Write(const std::string& bytes) {
    HANDLE h = CreateFileW(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool written = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(h);
    return written;
  }
  bool Read(std::string* out) {
    out->clear();
    HANDLE h = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char chunk[65536];
    DWORD n = 0;
    bool ok = true;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr) != FALSE) && n) out->append(chunk, n);
    CloseHandle(h);
    return ok;
  }

 private:
  WCHAR path_[MAX_PATH] = {};
  bool ok_ = false;
};

// The host file's name as a settings file of the machine's temporary folder, where the sheet-style save and
// delete work; empty when the name is not a plain file name.
std::u16string MachineTwin(const char* file) {
  std::string name = file;
  const size_t cut = name.find_last_of('/');
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::u16string wide;
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos ||
      !Wide(name, &wide))
    return {};
  WCHAR folder[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return {};
  CreateDirectoryW(folder, nullptr);
  const std::u16string path = std::u16string(folder) + wide;
  return path.size() < MAX_PATH - 4 ? path : std::u16string();
}

// The list file beside a settings file: its extension replaced by "lst" (host or machine path).
template <class Text>
Text ListFileOf(const Text& path) {
  const size_t slash = path.find_last_of(typename Text::value_type('/')) == Text::npos
                           ? path.find_last_of(typename Text::value_type('\\'))
                           : path.find_last_of(typename Text::value_type('/'));
  const size_t dot = path.find_last_of(typename Text::value_type('.'));
  Text base = dot != Text::npos && (slash == Text::npos || dot > slash) ? path.substr(0, dot) : path;
  for (const char c : {'.', 'l', 's', 't'}) base.push_back(typename Text::value_type(c));
  return base;
}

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

bool WriteHostFile(const std::string& file, const std::string& bytes) {
  FILE* out = fopen(file.c_str(), "wb");
  bool written = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && fclose(out) != 0) written = false;
  if (!written) fprintf(stderr, "hlcs: cannot write '%s': %s\n", file.c_str(), strerror(errno));
  return written;
}

// SaveFile - the session's whole settings into a settings file at a host path, saved as a sheet saves: the bundle
// folder in the data folder and the list file, written beside the file, that names it.
int SaveFile(SettingsSession* s, HANDLE, const char* file) {
  const std::u16string twin = MachineTwin(file);
  std::string bytes, list;
  // The lists a sheet's session has from the printer's set-up: seeded when the printer has none yet.
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* model = hlcs::ui::GetModelIniPathEx(s, nullptr);
  if (ini && model) {
    const std::u16string target(ini), source(model);
    const size_t cut = target.rfind(u'\\');
    if (cut != std::u16string::npos) CreateDirectoryW(target.substr(0, cut).c_str(), nullptr);
    hlcs::ui::SeedUserLists(target.c_str(), source.c_str(), s, nullptr);
  }
  if (twin.empty() || !hlcs::ui::SaveSettingsFileWithBundle(s, twin.c_str()) || !ReadMachineFile(twin, &bytes)) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s'\n", file);
    return kExitFailed;
  }
  const bool bundled = ReadMachineFile(ListFileOf(twin), &list);
  DeleteFileW(twin.c_str());
  DeleteFileW(ListFileOf(twin).c_str());
  if (!WriteHostFile(file, bytes) || (bundled && !WriteHostFile(ListFileOf(std::string(file)), list)))
    return kExitFailed;
  if (!bundled) fputs("hlcs: the settings were saved without their bundle\n", stderr);
  return kExitOk;
}

// DeleteFile - a settings file at a host path deleted as a sheet deletes it: the bundle its list file names (when
// the list is one the driver wrote) and the list file go too.
int DeleteSettingsFile(SettingsSession* s, const char* file) {
  const std::u16string twin = MachineTwin(file);
  if (twin.empty()) return UsageError("--delete needs a file name");
  const std::string hostList = ListFileOf(std::string(file));
  std::string list, why;
  const bool listed = ReadHostFile(hostList.c_str(), kMaxIniTextBytes, &list, &why);
  if (listed && !WriteMachineFile(ListFileOf(twin), list)) return kExitFailed;
  // A bundle that another user or another settings file saved is not the caller's: nothing is deleted.
  if (listed && hlcs::ui::BundleOfSettingsFile(twin.c_str(), s, nullptr) < 0) {
    DeleteFileW(ListFileOf(twin).c_str());
    fprintf(stderr, "hlcs: '%s' names a bundle that is not yours to delete; nothing is deleted\n", hostList.c_str());
    return kExitFailed;
  }
  if (remove(file) != 0) {
    fprintf(stderr, "hlcs: cannot delete '%s': %s\n", file, strerror(errno));
    DeleteFileW(ListFileOf(twin).c_str());
    return kExitFailed;
  }
  if (!listed) return kExitOk;  // no bundle
  const int deleted = hlcs::ui::DeleteBundle(twin.c_str(), s);
  DeleteFileW(ListFileOf(twin).c_str());
  if (deleted <= 0) {
    fprintf(stderr, "hlcs: '%s' names no bundle of this printer; it is kept\n", hostList.c_str());
    return kExitOk;
  }
  remove(hostList.c_str());
  return kExitOk;
}

// Request - a copy of the session's DEVMODE carrying the request block (64 hexadecimal digits) merged back in.
int Request(SettingsSession* s, const char* hex) {
  uint8_t block[hlcs::ui::kApplicationBlockBytes] = {};
  const size_t length = strlen(hex);
  if (length != 2 * sizeof block) return UsageError("--request needs 64 hexadecimal digits");
  for (size_t i = 0; i < sizeof block; ++i) {
    unsigned value = 0;
    if (sscanf(hex + 2 * i, "%2x", &value) != 1 || !isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      return UsageError("--request needs 64 hexadecimal digits");
    block[i] = static_cast<uint8_t>(value);
  }
  SettingsRecord* copy = AllocRecord();
  if (!copy) {
    fputs("hlcs: out of memory\n", stderr);
    return kExitFailed;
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
    fputs("hlcs: out of memory\n", stderr);
    return kExitFailed;
  }
  for (uint8_t b : block) printf("%02x", b);
  printf("\n");
  return kExitOk;
}

// RestoreFile - a settings file at a host path restored as the application interface does, and kept for the
// printer; prints the load result and the settings that changed.
int RestoreFile(SettingsSession* s, HANDLE printer, const char* file) {
  std::string bytes, why;
  if (!ReadHostFile(file, kMaxIniTextBytes, &bytes, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  RootFile temp;
  if (!temp.ok() || !temp.Write(bytes)) {
    fputs("hlcs: cannot place the settings file in the machine\n", stderr);
    return kExitFailed;
  }
  SettingsRecord* before = AllocRecord();
  if (!before) {
    fputs("hlcs: out of memory\n", stderr);
    return kExitFailed;
  }
  *before = *s->record;
  const int loaded = RestoreSettingsFile(s, printer, temp.path(), 0);
  const uint32_t result = GetLoadResult(s);
  if (result != LoadResult::Loaded) {
    FreeMem(before);
    fprintf(stderr, "hlcs: settings file '%s' %s\n", file, LoadResultText(result));
    return kExitFailed;
  }
  SavePrinterDataSettings(s, printer);
  printf("%s%s\n", LoadResultText(result), loaded ? "" : " (settings the file lacks kept their values)");
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow* row = &s->rows[i];
    if (!GetSettingName(s, row->Id()) || !IsShown(row)) continue;
    SettingsRecord* current = s->record;
    s->record = before;
    const std::string old = SettingValueText(s, row);
    s->record = current;
    if (SettingValueText(s, row) != old) ShowSetting(s, row);
  }
  FreeMem(before);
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

int Run(const char* printerArg, const std::vector<std::string>& names, const std::vector<std::string>& pairs,
        FileAction action, const char* file) {
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string printerName;
  Wide(printerArg, &printerName);  // checked with the arguments
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", printerArg);
    else fprintf(stderr, "hlcs: cannot open printer '%s': %s\n", printerArg, ErrorText(rc).c_str());
    return kExitFailed;
  }
  // Requests and choices are the user-interface library's.
  const bool ui = action == FileAction::Request || action == FileAction::Choices;
  CoreProcessAttach(nullptr, ui ? &hlcs::ui::kCoreVariant : nullptr);
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, ui ? kKindUserInterface : kKindApplication, 0,
                                             nullptr, nullptr);
  int code = kExitOk;
  if (!s || !s->record) {
    fprintf(stderr, "hlcs: cannot open the settings of printer '%s'\n", printerArg);
    code = kExitFailed;
  }

  std::vector<SettingRow*> shown;
  for (const std::string& n : names) {
    if (code != kExitOk) break;
    std::u16string wide;
    Wide(n, &wide);
    SettingRow* row = FindSettingByName(s, wide);
    if (!row || !IsShown(row)) code = UsageError("no setting named '" + n + "'");
    shown.push_back(row);
  }
  std::vector<FieldChange> changes;
  std::string why;
  if (code == kExitOk && !ParseFieldChanges(s, pairs, &changes, &why)) code = UsageError(why);

  if (code == kExitOk && action == FileAction::Save) code = SaveFile(s, printer, file);
  else if (code == kExitOk && action == FileAction::Restore) code = RestoreFile(s, printer, file);
  else if (code == kExitOk && action == FileAction::Presets) code = ListPresets(s);
  else if (code == kExitOk && action == FileAction::Delete) code = DeleteSettingsFile(s, file);
  else if (code == kExitOk && action == FileAction::Request) code = Request(s, file);
  else if (code == kExitOk && action == FileAction::Choices) code = Choices(s);
  else if (code == kExitOk && !changes.empty()) code = Apply(s, changes);
  if (code == kExitOk && (action == FileAction::None || action == FileAction::Request)) {
    if (!shown.empty()) {
      for (const SettingRow* row : shown) ShowSetting(s, row);
    } else {
      // After a merge the resulting DEVMODE's fields; otherwise every setting.
      for (int i = 0; i < kSettingCount; ++i) {
        const SettingRow* row = &s->rows[i];
        if (!GetSettingName(s, row->Id()) || !IsShown(row)) continue;
        if ((!changes.empty() || action == FileAction::Request) && row->Block() != 1) continue;
        ShowSetting(s, row);
      }
    }
  }
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
  ClosePrinter(printer);
  return code;
}

}  // namespace

// RunSettingsCommand - argv[0] is "settings".
int RunSettingsCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("settings needs a printer name");
  if (argv[1][0] == '-') return UsageError(std::string("unknown option '") + argv[1] + "'");
  for (int i = 1; i < argc; ++i)
    if (!hlcs::tool::IsUtf8(argv[i])) return UsageError("an argument is not valid UTF-8");
  if (argc >= 3 && (strcmp(argv[2], "--save") == 0 || strcmp(argv[2], "--restore") == 0)) {
    if (argc != 4) return UsageError(std::string(argv[2]) + " needs one file and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 's' ? FileAction::Save : FileAction::Restore, argv[3]);
  }
  if (argc >= 3 && (strcmp(argv[2], "--delete") == 0 || strcmp(argv[2], "--request") == 0)) {
    if (argc != 4) return UsageError(std::string(argv[2]) + " needs one argument and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 'd' ? FileAction::Delete : FileAction::Request, argv[3]);
  }
  if (argc >= 3 && strcmp(argv[2], "--choices") == 0) {
    if (argc != 3) return UsageError("--choices takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Choices, nullptr);
  }
  if (argc >= 3 && strcmp(argv[2], "--presets") == 0) {
    if (argc != 3) return UsageError("--presets takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Presets, nullptr);
  }
  std::vector<std::string> names, pairs;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.empty() || a[0] == '=') return UsageError("'" + a + "' names no setting");
    (a.find('=') == std::string::npos ? names : pairs).push_back(a);
  }
  return Run(argv[1], names, pairs, FileAction::None, nullptr);
}
