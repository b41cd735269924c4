// The locale table and the facts drawn from it.
#pragma once

#include <string>

#include "win/locale.h"

namespace hlcs {

struct LocaleRow {
  LANGID lcid;
  const char* iso639;
  const char* iso3166;
  const char* langName;
  const char* countryName;
  int country;  // calling code, the LOCALE_ICOUNTRY value
  UINT acp;
  UINT oemcp;
};

// FindLocale - the row of a locale id (the default ids resolved to the user's or the
// system's locale), or null when the locale is unknown.
const LocaleRow* FindLocale(LCID lcid);

// LocaleFact - one fact as text; false with ERROR_INVALID_PARAMETER for an unknown
// locale or ERROR_INVALID_FLAGS for an unknown fact. rowOut receives the locale's row.
bool LocaleFact(LCID lcid, LCTYPE type, std::u16string& value, const LocaleRow** rowOut);

}  // namespace hlcs
