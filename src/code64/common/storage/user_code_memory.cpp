// User-code memory: the per-printer and most recent user codes of the data folder's user-code INI.
#include "storage/user_code_memory.h"

#include "base/ansi_text.h"
#include "base/memory.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/setting_ids.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kCodeChars = 260;
constexpr int kCodeBytes = 8;  // the code settings' text, without its zero

// The heap buffers of one load: the INI path and two codes.
struct Buffers {
  char16_t* path = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  char16_t* code = static_cast<char16_t*>(AllocZero(kCodeChars * sizeof(char16_t)));
  char16_t* recent = static_cast<char16_t*>(AllocZero(kCodeChars * sizeof(char16_t)));
  Buffers() = default;
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() {
    FreeMem(path);
    FreeMem(code);
    FreeMem(recent);
  }
  explicit operator bool() const { return path && code && recent; }
};

// WriteCode - the code in ANSI into a code setting, cut to its 8 bytes after a whole character.
void WriteCode(SettingsSession* s, uint32_t id, const char16_t* code) {
  char ansi[kCodeBytes + 1] = {};
  int used = 0;
  for (const char16_t* c = code; *c; ++c) {
    const int units = (c[0] >= 0xd800 && c[0] < 0xdc00 && c[1] >= 0xdc00 && c[1] < 0xe000) ? 2 : 1;
    char16_t one[3] = {c[0], units == 2 ? c[1] : u'\0', u'\0'};
    char bytes[8] = {};
    const int n = WideToAnsi(one, bytes, sizeof bytes);
    if (n <= 0 || used + n > kCodeBytes) break;
    for (int i = 0; i < n; ++i) ansi[used++] = bytes[i];
    c += units - 1;
  }
  WriteSetting(s, FindSettingById(s, id), reinterpret_cast<uintptr_t>(ansi));
}

}  // namespace

int LoadUserCodeMemory(SettingsSession* s) {
  if (!s || !s->work || !s->record) return 0;
  Buffers b;
  if (!b) return 0;
  const char16_t* section = GetPrinterName(s);
  if (!section || !DataFolderFile(s, b.path, kPathChars, kUserCodeIniFile) || !b.path[0]) return 1;
  int use = 0;
  if (FileExists(b.path)) {
    IniGetString(section, kUserCodeUseKey, u"", b.code, kCodeChars, b.path);
    const bool own = b.code[0] != 0;
    b.code[0] = 0;
    if (own) {
      use = IniGetInt(section, kUserCodeUseKey, 0, b.path);
      IniGetString(section, kUserCodeTextKey, u"", b.code, kCodeChars, b.path);
    } else {
      IniGetString(kUserCodeRecentSection, kUserCodeRecentKey, u"", b.code, kCodeChars, b.path);
      IniWriteString(section, kUserCodeUseKey, u"0", b.path);
      IniWriteString(section, kUserCodeTextKey, b.code, b.path);
    }
  } else {
    IniWriteString(section, kUserCodeUseKey, u"0", b.path);
    IniWriteString(section, kUserCodeTextKey, u"", b.path);
    IniWriteString(kUserCodeRecentSection, kUserCodeRecentKey, u"", b.path);
  }
  const int fix = IniGetInt(section, kUserCodeFixKey, 0, b.path);
  SetSetting(s, Setting::pdmLogCodeUse, static_cast<uint32_t>(use));
  WriteCode(s, Setting::pdmLogCode, b.code);
  WriteCode(s, Setting::pdmDllLogCode, b.code);
  SetPdmUserCodeFIX(s, static_cast<uint8_t>(fix));
  return 1;
}

int LoadUserCodeMemoryUnlessServerCode(SettingsSession* s) {
  if (IsConnectionPrinter(s) && GetSetting(s, Setting::pdmServerLogCode) != 0) return 1;
  return LoadUserCodeMemory(s);
}

int LoadUserCodeMemoryIfEnabled(SettingsSession* s) {
  return IsUserCodeSwitchOn() ? LoadUserCodeMemoryUnlessServerCode(s) : 1;
}

}  // namespace hlcs::core
