// The core's INI access: sanitised section names, reads with defaults and flushed writes, the snapshot a walk over
// many settings reads through; locale defaults.
#include "storage/ini.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/platform_services.h"
#include "win/locale.h"

namespace hlcs::core {

namespace {


// SectionCopy - a heap copy of a section name with "[" and "]" as ","; a missing name stays missing.
class SectionCopy {
 public:
  explicit SectionCopy(const char16_t* section) : given_(section != nullptr) {
    if (!section) return;
    text_ = static_cast<char16_t*>(AllocZero(kPrinterNameChars * sizeof(char16_t)));
    if (text_ && !SanitiseIniSection(section, text_, kPrinterNameChars)) {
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

bool IsDriveLetterPath(const char16_t* path) { return path && path[0] && path[1] == u':'; }

namespace {

// In the static TLS block: the modules that link the core are loaded and unloaded at run time, and a dynamic TLS
// block left behind by an unloaded module makes the leak checker fault at exit.
__attribute__((tls_model("initial-exec"))) thread_local const IniSnapshot* t_iniSnapshot = nullptr;

// The largest section listing taken whole: a larger section is read key by key.
constexpr size_t kMaxSectionListChars = 1u << 20;

// Profile key names match as the profile functions match them: letters of the Latin-1 range without regard to case.
std::u16string FoldProfileName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
  return out;
}

// A section's listing and its entries by folded key. Walks share one parse of a listing while its text is the same.
struct ParsedSection {
  std::u16string list;  // the section's "key=value" entries, each ended by a zero
  std::unordered_map<std::u16string, std::u16string_view> values;  // folded key: the first entry's value
};

std::shared_ptr<const ParsedSection> ParseSection(std::u16string_view text) {
  auto parsed = std::make_shared<ParsedSection>();
  parsed->list.assign(text);
  std::u16string_view rest(parsed->list);
  while (!rest.empty()) {
    const size_t end = rest.find(u'\0');
    const std::u16string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
    if (entry.empty()) continue;
    const size_t eq = entry.find(u'=');
    std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view() : entry.substr(eq + 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    parsed->values.emplace(FoldProfileName(entry.substr(0, eq)), value);
  }
  return parsed;
}

// Whether two listings are the same text: compared as bytes, a whole listing at a time.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Whether a kept name is the same as a terminated text, in one walk over both.
bool SameAsText(const std::u16string& kept, const char16_t* text) {
  for (size_t i = 0; i < kept.size(); ++i)
    if (text[i] != kept[i] || text[i] == 0) return false;
  return text[kept.size()] == 0;
}

// The last parse of each file's sections, keyed by path and section name. Every walk still lists the section; a
// listing that differs from the kept one in any character is parsed anew, so a kept parse never answers for
// other text.
class ParsedSections {
 public:
  std::shared_ptr<const ParsedSection> Get(const std::u16string& key, std::u16string_view text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = kept_.find(key);
      if (it != kept_.end() && SameText(it->second->list, text)) return it->second;
    }
    std::shared_ptr<const ParsedSection> parsed = ParseSection(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kKeptSections && !kept_.count(key)) kept_.clear();
    kept_[key] = parsed;
    return parsed;
  }

 private:
  static constexpr size_t kKeptSections = 32;
  std::mutex mutex_;
  std::unordered_map<std::u16string, std::shared_ptr<const ParsedSection>> kept_;
};

ParsedSections& KeptParses() {
  static ParsedSections kept;
  return kept;
}

}  // namespace

struct IniSnapshot::Impl {
  struct Section {
    std::u16string name;  // as asked for
    bool listed = false;  // false: read key by key
    std::shared_ptr<const ParsedSection> parsed;
  };
  std::u16string path;
  std::vector<std::unique_ptr<Section>> sections;
  bool stale = false;

  const Section* Load(const char16_t* name) {
    for (const auto& section : sections)
      if (SameAsText(section->name, name)) return section.get();
    auto section = std::make_unique<Section>();
    section->name = name;
    char16_t sane[kPrinterNameChars];
    if (SanitiseIniSection(name, sane, kPrinterNameChars)) {
      size_t size = 4096;
      auto list = std::make_unique_for_overwrite<char16_t[]>(size);
      for (;;) {
        const DWORD n = GetPrivateProfileSectionW(sane, list.get(), static_cast<DWORD>(size), path.c_str());
        // A listing that does not fit comes back cut at two characters short of the buffer.
        if (n + 2 != size) {
          std::u16string key = path;
          key.push_back(0);
          key += sane;
          section->parsed = KeptParses().Get(key, std::u16string_view(list.get(), n));
          section->listed = true;
          break;
        }
        if (size >= kMaxSectionListChars) break;
        size *= 4;
        list = std::make_unique_for_overwrite<char16_t[]>(size);
      }
    }
    sections.push_back(std::move(section));
    return sections.back().get();
  }
};

IniSnapshot::IniSnapshot(const char16_t* iniPath) : impl_(nullptr), outer_(t_iniSnapshot) {
  if (!IsDriveLetterPath(iniPath)) return;
  impl_ = new (std::nothrow) Impl;
  if (!impl_) return;
  impl_->path = iniPath;
  t_iniSnapshot = this;
}

IniSnapshot::~IniSnapshot() {
  if (!impl_) return;
  t_iniSnapshot = outer_;
  delete impl_;
}

const IniSnapshot* IniSnapshot::Current() { return t_iniSnapshot; }

void IniSnapshot::Changed() {
  for (const IniSnapshot* s = t_iniSnapshot; s; s = s->outer_) s->impl_->stale = true;
}

bool IniSnapshot::Get(const char16_t* iniPath, const char16_t* section, const char16_t* key,
                      const char16_t* defaultValue, char16_t* buffer, uint32_t capacity) const {
  if (!impl_ || impl_->stale || !iniPath || !section || !key || !buffer || capacity == 0 ||
      !SameAsText(impl_->path, iniPath))
    return false;
  const Impl::Section* listed = impl_->Load(section);
  if (!listed->listed) return false;
  std::u16string_view value;
  const auto& values = listed->parsed->values;
  auto it = values.find(FoldProfileName(key));
  if (it != values.end()) {
    value = it->second;
  } else {
    if (defaultValue) value = defaultValue;
    while (!value.empty() && value.back() == u' ') value.remove_suffix(1);
  }
  const size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
  if (n) std::memcpy(buffer, value.data(), n * sizeof(char16_t));
  buffer[n] = 0;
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
