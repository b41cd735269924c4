// Resource language: the language table and lookups by index, two-letter code and help file name.
#include "storage/language.h"

#include "base/file_names.h"
#include "record/access.h"
#include "storage/printer_data.h"

namespace hlcs::core {
namespace {

constexpr LanguageEntry kLanguages[] = {
#define LANGUAGE(index, code, primary, sub, cls) {index, primary, sub, cls, code},
#include "storage/tables/languages.def"
#undef LANGUAGE
    {kLanguageEndIndex, 0, 0, 0, nullptr},
};

constexpr const char16_t* kDefaultCode = u"us";

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameCode(const char16_t* a, const char16_t* b) {
  while (*a && Fold(*a) == Fold(*b)) ++a, ++b;
  return Fold(*a) == Fold(*b);
}

const LanguageEntry* RowOfCode(const char16_t* code) {
  if (!code) return nullptr;
  for (const LanguageEntry* r = kLanguages; r->index != kLanguageEndIndex; ++r)
    if (SameCode(r->code, code)) return r;
  return nullptr;
}

// TwoLettersOfFileName - the two characters just before the last "." of the file-name part, into
// out (3 characters); false when the name has no extension or fewer than two characters before it.
bool TwoLettersOfFileName(const char16_t* fileName, char16_t out[3]) {
  if (!fileName) return false;
  const char16_t* part = FindFileNamePart(fileName);
  int extLength = 0;
  const char16_t* ext = FindExtension(fileName, &extLength);
  if (!ext || ext <= part || ext[-1] != u'.') return false;
  const char16_t* dot = ext - 1;
  if (dot - part < 2) return false;
  out[0] = dot[-2];
  out[1] = dot[-1];
  out[2] = 0;
  return true;
}

}  // namespace

const LanguageEntry* GetResourceLanguageTable() { return kLanguages; }

int LanguageIndexOfCode(const char16_t* code) {
  const LanguageEntry* r = RowOfCode(code);
  return r ? r->index : kDefaultLanguageIndex;
}

const char16_t* LanguageCodeOfIndex(int index) {
  for (const LanguageEntry* r = kLanguages; r->index != kLanguageEndIndex; ++r)
    if (r->index == static_cast<uint16_t>(index)) return r->code;
  return kDefaultCode;
}

const char16_t* NormalizeLanguageCode(const char16_t* code) {
  const LanguageEntry* r = RowOfCode(code);
  return r ? r->code : kDefaultCode;
}

int GetLangIdOfLanguage(int index, uint16_t* subId) {
  if (subId) *subId = 0;
  for (const LanguageEntry* r = kLanguages; r->index != kLanguageEndIndex; ++r) {
    if (r->index != (index & 0xff)) continue;
    if (subId && r->subId) *subId = r->subId;
    return r->primaryId & 0xff;
  }
  return 0;
}

int IsKnownLanguageIndex(int index) {
  for (const LanguageEntry* r = kLanguages; r->index != kLanguageEndIndex; ++r)
    if (r->index == static_cast<uint16_t>(index)) return 1;
  return 0;
}

int GetLanguageIdOfFileName(const SettingsSession*, const char16_t* fileName) {
  char16_t code[3];
  return TwoLettersOfFileName(fileName, code) ? LanguageIndexOfCode(code) : kDefaultLanguageIndex;
}

const char16_t* GetLanguageCodeOfFileName(const SettingsSession*, const char16_t* fileName) {
  char16_t code[3];
  return TwoLettersOfFileName(fileName, code) ? NormalizeLanguageCode(code) : kDefaultCode;
}

int GetHelpLanguageId(const SettingsSession* s) {
  if (!s || !s->work) return kDefaultLanguageIndex;
  char16_t* text = s->work->scratch;
  if (!GetHelpFileName(s, text, sizeof(s->work->scratch))) return kDefaultLanguageIndex;
  return GetLanguageIdOfFileName(s, text);
}

const char16_t* GetHelpLanguageCode(const SettingsSession* s) {
  if (!s || !s->work) return kDefaultCode;
  char16_t* text = s->work->scratch;
  if (!GetHelpFileName(s, text, sizeof(s->work->scratch))) return kDefaultCode;
  return GetLanguageCodeOfFileName(s, text);
}

const char16_t* GetLanguageCode(const SettingsSession* s) {
  return LanguageCodeOfIndex(static_cast<int>(GetSetting(s, Setting::pdmLanguageID)));
}

}  // namespace hlcs::core
