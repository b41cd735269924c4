// Locale ids of the user and the system, and the locale facts of the locale table.
#include "win/locale.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "internal/machine.h"
#include "sysinfo/locale_data.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

// Answers locale queries from a table built in from locale_table.def and from the machine facts
// "lcid", "system_lcid" and "country". FindLocale resolves an id to a row, LocaleFact turns one
// column of that row into text, and GetLocaleInfoW copies the text out with its terminator. The
// default-id functions read the machine facts directly and do not check that the table has a row
// for them.
constexpr LocaleRow kLocales[] = {
#define LOCALE_ROW(lcid, lang, ctry, langName, ctryName, country, acp, oemcp) \
  {lcid, lang, ctry, langName, ctryName, country, acp, oemcp},
#include "sysinfo/locale_table.def"
#undef LOCALE_ROW
};

// Each byte becomes one UTF-16 unit, which suits ASCII text; UTF-8 sequences would not be decoded.
// The cast keeps bytes from 0x80 up from being sign-extended.
std::u16string Widen(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<unsigned char>(*s++));
  return out;
}

std::u16string Decimal(long long n) { return Widen(std::to_string(n).c_str()); }

}  // namespace

const LocaleRow* FindLocale(LCID lcid) {
  // Only the default sort order exists: any other sort id or a reserved bit is unknown.
  if (lcid >> 16) return nullptr;
  LANGID lang = LANGIDFROMLCID(lcid);
  // A default id is replaced by the machine's own and then searched for like any other, so it too
  // gives null when the table lacks that locale.
  if (lang == LOCALE_NEUTRAL || lang == LANG_USER_DEFAULT) lang = LANGIDFROMLCID(MachineInt("lcid"));
  else if (lang == LANG_SYSTEM_DEFAULT) lang = LANGIDFROMLCID(MachineInt("system_lcid"));
  for (const auto& row : kLocales)
    if (row.lcid == lang) return &row;
  return nullptr;
}

bool LocaleFact(LCID lcid, LCTYPE type, std::u16string& value, const LocaleRow** rowOut) {
  const LocaleRow* row = FindLocale(lcid);
  if (!row) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Set before the type is examined, so the caller has the row even when the fact turns out to be
  // unknown.
  if (rowOut) *rowOut = row;
  // Compares resolved ids, so naming the user's locale outright counts the same as passing a
  // default id.
  bool userLocale = row->lcid == LANGIDFROMLCID(MachineInt("lcid"));
  // The modifier bits are removed so that the type can match a case; LOCALE_NOUSEROVERRIDE is
  // still read from type for the country.
  switch (type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) {
    case LOCALE_ILANGUAGE: {
      // The id has 16 bits, so four digits and the terminator fit: 0x0409 gives "0409".
      char hex[8];
      snprintf(hex, sizeof hex, "%04x", row->lcid);
      value = Widen(hex);
      return true;
    }
    case LOCALE_ICOUNTRY:
      // The user's own locale carries the country the machine is set to.
      value = userLocale && !(type & LOCALE_NOUSEROVERRIDE) ? Decimal(MachineInt("country")) : Decimal(row->country);
      return true;
    case LOCALE_IDEFAULTCODEPAGE: value = Decimal(row->oemcp); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: value = Decimal(row->acp); return true;
    case LOCALE_SENGLANGUAGE: value = Widen(row->langName); return true;
    case LOCALE_SENGCOUNTRY: value = Widen(row->countryName); return true;
    case LOCALE_SISO639LANGNAME: value = Widen(row->iso639); return true;
    case LOCALE_SISO3166CTRYNAME: value = Widen(row->iso3166); return true;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return false;
  }
}

}  // namespace hlcs

HLCSAPI LCID WINAPI GetUserDefaultLCID(void) { return static_cast<LCID>(hlcs::MachineInt("lcid")); }
HLCSAPI LCID WINAPI GetSystemDefaultLCID(void) { return static_cast<LCID>(hlcs::MachineInt("system_lcid")); }
HLCSAPI LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(GetUserDefaultLCID()); }
HLCSAPI LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(GetSystemDefaultLCID()); }
HLCSAPI LANGID WINAPI GetUserDefaultUILanguage(void) { return LANGIDFROMLCID(GetUserDefaultLCID()); }

HLCSAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) {
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (type & LOCALE_RETURN_NUMBER) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string value;
  // The last error comes from LocaleFact. No row is requested, since wide text needs no code page.
  if (!hlcs::LocaleFact(locale, type, value, nullptr)) return 0;
  int needed = static_cast<int>(value.size() + 1);
  // A size query: "0409" answers 5, terminator included, and data is not touched.
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(data, value.c_str(), needed * sizeof(WCHAR));
  return needed;
}
