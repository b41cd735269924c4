// hlcs settings - opens a settings session for an installed printer, shows its settings by field name,
// merges field=value changes into it through a copy of its DEVMODE, and saves or restores a whole-settings
// file, as an application would.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/install_presets.h"
#include "devmode/public_fields.h"
#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "host_root.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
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
using namespace hlcs::core;

namespace {

// The flags of a document-properties conversion.
constexpr uint32_t kConversionMergeFlags = kMergeConversion | kMergeDevmode;

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs settings: %s (see hlcs --help)\n", message.c_str());
  return kExitUsage;
}

// FindSettingByName - the session's row whose field name matches exactly, or none.
SettingRow* FindSettingByName(const SettingsSession* s, const std::u16string& name) {
  for (int i = 0; i < kSettingCount; ++i) {
    const char16_t* field = GetSettingName(s, s->rows[i].Id());
    if (field && name == field) return &s->rows[i];
  }
  return nullptr;
}

// The list-pointer settings hold addresses of this process, not values.
bool IsShown(const SettingRow* row) { return ListSlotIndex(row->Id()) < 0; }

std::string ValueText(const SettingsSession* s, const SettingRow* row) {
  unsigned type = row->Type();
  if (IsAddressType(type)) {
    char16_t text[1025] = {};
    ReadSettingString(s, row, text);
    return Narrow(text);
  }
  uint64_t v = ReadSetting(s, row);
  if (type == kTypeI8 || type == kTypeI16) return std::to_string(static_cast<int32_t>(v));
  return std::to_string(static_cast<uint32_t>(v));
}

void Show(const SettingsSession* s, const SettingRow* row) {
  printf("%s=%s\n", Narrow(GetSettingName(s, row->Id())).c_str(), ValueText(s, row).c_str());
}

struct Change {
  SettingRow* row;
  std::string value;
};

// ParseNumber - a decimal or 0x-hexadecimal integer that fits 32 bits, signed or not.
bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 0);
  if (errno || *end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Apply - the changes written into a copy of the record, merged back as an incoming DEVMODE.
int Apply(SettingsSession* s, const std::vector<Change>& changes) {
  SettingsRecord* copy = AllocRecord();
  if (!copy) {
    fputs("hlcs: out of memory\n", stderr);
    return kExitFailed;
  }
  *copy = *s->record;
  SettingsRecord* current = s->record;
  s->record = copy;
  uint32_t fields = static_cast<uint32_t>(GetSetting(s, Setting::dmFields));
  for (const Change& c : changes) {
    if (IsAddressType(c.row->Type())) {
      std::u16string text;
      Wide(c.value, &text);  // checked with the arguments
      WriteSettingString(s, c.row, text.c_str());
    } else {
      uint32_t v = 0;
      ParseNumber(c.value, &v);
      WriteSetting(s, c.row, v);
    }
    fields |= PublicFieldBit(c.row->Id());
  }
  SetSetting(s, Setting::dmFields, fields);
  s->record = current;
  int merged = MergeSettings(s, copy->bytes, kDevmodeSize, kConversionMergeFlags);
  FreeMem(copy);
  if (!merged) {
    fputs("hlcs: the merge ran out of memory\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// What a whole-settings file does to the session: save it, or restore it.
enum class FileAction { None, Save, Restore, Presets };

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

// SaveFile - the session's whole settings into a settings file at a host path.
int SaveFile(SettingsSession* s, HANDLE printer, const char* file) {
  RootFile temp;
  std::string bytes;
  if (!temp.ok() || !SaveSettingsFile(s, printer, temp.path(), 0) || !temp.Read(&bytes)) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s'\n", file);
    return kExitFailed;
  }
  FILE* out = fopen(file, "wb");
  bool written = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && fclose(out) != 0) written = false;
  if (!written) {
    fprintf(stderr, "hlcs: cannot write '%s': %s\n", file, strerror(errno));
    return kExitFailed;
  }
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
    const std::string old = ValueText(s, row);
    s->record = current;
    if (ValueText(s, row) != old) Show(s, row);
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
  CoreProcessAttach(nullptr, nullptr);
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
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
  std::vector<Change> changes;
  for (const std::string& p : pairs) {
    if (code != kExitOk) break;
    size_t eq = p.find('=');
    std::string field = p.substr(0, eq), value = p.substr(eq + 1);
    std::u16string wide;
    Wide(field, &wide);
    SettingRow* row = FindSettingByName(s, wide);
    uint32_t number = 0;
    if (!row || !IsShown(row)) code = UsageError("no setting named '" + field + "'");
    else if (row->Block() != 1) code = UsageError("'" + field + "' is not a field of the DEVMODE");
    else if (!IsAddressType(row->Type()) && !ParseNumber(value, &number))
      code = UsageError("'" + value + "' is not a number for '" + field + "'");
    changes.push_back({row, value});
  }

  if (code == kExitOk && action == FileAction::Save) code = SaveFile(s, printer, file);
  else if (code == kExitOk && action == FileAction::Restore) code = RestoreFile(s, printer, file);
  else if (code == kExitOk && action == FileAction::Presets) code = ListPresets(s);
  else if (code == kExitOk && !changes.empty()) code = Apply(s, changes);
  if (code == kExitOk && action == FileAction::None) {
    if (!shown.empty()) {
      for (const SettingRow* row : shown) Show(s, row);
    } else {
      // After a merge the resulting DEVMODE's fields; otherwise every setting.
      for (int i = 0; i < kSettingCount; ++i) {
        const SettingRow* row = &s->rows[i];
        if (!GetSettingName(s, row->Id()) || !IsShown(row)) continue;
        if (!changes.empty() && row->Block() != 1) continue;
        Show(s, row);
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
