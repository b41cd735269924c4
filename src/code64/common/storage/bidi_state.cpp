// The bidirectional state between sessions: the INI section of the printer and the printer-data flag.
#include "storage/bidi_state.h"

#include "base/memory.h"
#include "record/fixed_fields.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

constexpr char16_t kBidiIniName[] = u"TV00C171.ini";
constexpr char16_t kBidiFlag[] = u"BidiFlag";
constexpr int kMissingFlag = 7;

// The bidirectional-state INI in the data folder, in a heap buffer of 260 characters (freed on destruction).
class BidiIniPath {
 public:
  explicit BidiIniPath(SettingsSession* s) : path_(static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)))) {
    if (path_) DataFolderFile(s, path_, kPathChars, kBidiIniName);
  }
  ~BidiIniPath() { FreeMem(path_); }
  BidiIniPath(const BidiIniPath&) = delete;
  BidiIniPath& operator=(const BidiIniPath&) = delete;
  const char16_t* get() const { return path_ && path_[0] ? path_ : nullptr; }

 private:
  char16_t* path_;
};

}  // namespace

int HasIniBidiFlag(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniGetInt(GetPrinterName(s), kBidiFlag, kMissingFlag, ini.get()) != kMissingFlag ? 1 : 0;
}

int IsIniBidiFlagSet(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniGetInt(GetPrinterName(s), kBidiFlag, 0, ini.get()) != 0 ? 1 : 0;
}

int RestoreBidiStateFromIni(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get() || !s->record) return 0;
  const int result = RestoreSettingsFile(s, s->printer, ini.get(), kBidiStateFileFlags);
  SetPdmBidiFunc(s, static_cast<uint8_t>(IniGetInt(GetPrinterName(s), u"BidiFunc", 0, ini.get())));
  return result;
}

int RewriteBidiFlag(SettingsSession* s) {
  if (!s) return 0;
  uint32_t flag = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(s->printer, const_cast<LPWSTR>(kBidiFlag), &type, reinterpret_cast<LPBYTE>(&flag), 4,
                      &needed) != ERROR_SUCCESS)
    return 0;
  return SetPrinterDataW(s->printer, const_cast<LPWSTR>(kBidiFlag), REG_BINARY, reinterpret_cast<LPBYTE>(&flag), 4) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int DeleteIniBidiSection(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  IniWriteString(GetPrinterName(s), nullptr, nullptr, ini.get());
  return 1;
}

}  // namespace hlcs::core
