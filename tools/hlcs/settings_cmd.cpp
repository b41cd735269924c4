// hlcs settings - opens a settings session for an installed printer, shows its settings by field name and
// merges field=value changes into it through a copy of its DEVMODE, as an application would.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/record_merge.h"
#include "host_root.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::FieldChange;
using hlcs::tool::FindSettingByName;
using hlcs::tool::IsShown;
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
  std::vector<FieldChange> changes;
  std::string why;
  if (code == kExitOk && !ParseFieldChanges(s, pairs, &changes, &why)) code = UsageError(why);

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
