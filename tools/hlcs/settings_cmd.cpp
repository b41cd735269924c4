// hlcs settings - opens a settings session for an installed printer, shows its settings by field name and
// merges field=value changes into it through a copy of its DEVMODE, as an application would.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/public_fields.h"
#include "devmode/record_merge.h"
#include "host_root.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_text.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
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

bool IsShown(const SettingRow* row) { return hlcs::tool::IsShownSetting(row); }
void Show(const SettingsSession* s, const SettingRow* row) { hlcs::tool::ShowSetting(s, row); }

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

int Run(const char* printerArg, const std::vector<std::string>& names, const std::vector<std::string>& pairs) {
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

  if (code == kExitOk && !changes.empty()) code = Apply(s, changes);
  if (code == kExitOk) {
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
  std::vector<std::string> names, pairs;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.empty() || a[0] == '=') return UsageError("'" + a + "' names no setting");
    (a.find('=') == std::string::npos ? names : pairs).push_back(a);
  }
  return Run(argv[1], names, pairs);
}
