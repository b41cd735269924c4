// Locale information: user and system locale ids and locale facts.
#pragma once

#include "win/types.h"

#define ERROR_INVALID_FLAGS 1004L

// Locale ids the caller passes for "the default".
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define SORTIDFROMLCID(lcid) ((WORD)((((DWORD)(lcid)) >> 16) & 0xf))

typedef DWORD LCTYPE;

// Locale facts (GetLocaleInfo LCType).
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
// Modifiers.
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000

HLCSAPI LCID WINAPI GetUserDefaultLCID(void);
HLCSAPI LCID WINAPI GetSystemDefaultLCID(void);
HLCSAPI LANGID WINAPI GetUserDefaultLangID(void);
HLCSAPI LANGID WINAPI GetSystemDefaultLangID(void);
HLCSAPI LANGID WINAPI GetUserDefaultUILanguage(void);

// GetLocaleInfoW - a locale fact as text. cchData 0 answers the size needed with the
// terminator; otherwise the characters stored with the terminator, or 0 with
// ERROR_INSUFFICIENT_BUFFER. An unknown locale fails with ERROR_INVALID_PARAMETER,
// an unknown fact with ERROR_INVALID_FLAGS. The user's own locale answers the
// machine's country code for LOCALE_ICOUNTRY unless LOCALE_NOUSEROVERRIDE is given.
HLCSAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);
// GetLocaleInfoA - the same in the locale's ANSI code page (the system's with
// LOCALE_USE_CP_ACP); sizes are in bytes.
HLCSAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int cchData);
