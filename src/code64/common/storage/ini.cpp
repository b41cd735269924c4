// The core's INI access: sanitised section names, reads with defaults and flushed writes; locale defaults.
#include "storage/ini.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/platform_services.h"
#include "storage/setting_fields.h"
#include "win/locale.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kSectionChars = 261;

// SectionCopy - a heap copy of a section name with "[" and "]" as ","; a missing name stays missing.
class SectionCopy {
 public:
  explicit SectionCopy(const char16_t* section) : given_(section != nullptr) {
    if (!section) return;
    text_ = static_cast<char16_t*>(AllocZero(kSectionChars * sizeof(char16_t)));
    if (text_ && !SanitiseIniSection(section, text_, kSectionChars)) {
      FreeMem(text_);
      text_ = nullptr;
    }
  }
  ~SectionCopy() { FreeMem(text_); }
  SectionCopy(const SectionCopy&) = delete;
  SectionCopy& operator=(const SectionCopy&) = delete;
  bool ok() const { return !given_ || text_; }
  const char16_t* get() const { return text_; }

 private:
  bool given_;
  char16_t* text_ = nullptr;
};

}  // namespace

bool SanitiseIniSection(const char16_t* section, char16_t* out, uint32_t size) {
  if (!section || !out || size == 0) return false;
  uint32_t n = 0;
  for (; section[n]; ++n) {
    if (n + 1 >= size) {
      out[0] = 0;
      return false;  // a cut name would name another section
    }
    out[n] = (section[n] == u'[' || section[n] == u']') ? u',' : section[n];
  }
  out[n] = 0;
  return true;
}


int IniGetInt(const char16_t* section, const char16_t* key, int defaultValue, const char16_t* file) {
  SectionCopy name(section);
  if (!name.ok()) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntW(name.get(), key, defaultValue, file));
}

uint32_t IniGetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* buffer,
                      uint32_t size, const char16_t* file) {
  if (!buffer || size == 0) return 0;
  SectionCopy name(section);
  if (!name.ok()) {
    std::memset(buffer, 0, size * sizeof(char16_t));
    uint32_t n = 0;
    while (defaultValue && defaultValue[n] && n + 1 < size) {
      buffer[n] = defaultValue[n];
      ++n;
    }
    return n;
  }
  return GetPrivateProfileStringW(name.get(), key, defaultValue, buffer, size, file);
}

int IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file) {
  SectionCopy name(section);
  if (!name.ok()) return 0;
  IniSnapshot::Changed();
  BOOL ok = WritePrivateProfileStringW(name.get(), key, value, file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);  // flush the INI cache to disk
  return ok ? 1 : 0;
}


int GetLocaleCountryCode(const SettingsSession*) {
  WCHAR text[7] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 7) <= 0) return 0;
  switch (text[0]) {
    case u'1': return 1;
    case u'2': return 2;
    case u'5': return 5;
    default: return 0;
  }
}

void ApplyLocaleDefaults(SettingsSession* s) {
  if (!s || !s->work) return;
  SessionWorkArea* w = s->work;
  int code = GetLocaleCountryCode(s);
  bool letter = code == 1 || code == 2 || code == 5;
  w->localeCountry = static_cast<uint16_t>(letter ? code : 0);
  w->defaultUnit = letter ? 1 : 0;
  w->defaultPaper = letter ? 1 : 9;
  SetSetting(s, Setting::pdmLocaleID, w->localeCountry);
}

const char16_t* GetModelNameFromIni(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  char16_t* name = s->work->modelName;
  IniGetString(u"Models", GetDriverName(s), u"", name, 33, GetModelIniPath(s));
  return name[0] ? name : nullptr;
}

}  // namespace hlcs::core
