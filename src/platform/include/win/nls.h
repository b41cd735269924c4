// Code pages and character conversion between UTF-16 and the machine's ANSI code pages.
#pragma once

#include "win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;
static_assert(sizeof(CPINFO) == 20, "CPINFO layout");

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct tagCHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
} CHARSETINFO, *PCHARSETINFO, *LPCHARSETINFO;
static_assert(sizeof(CHARSETINFO) == 32, "CHARSETINFO layout");

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3
#define TCI_SRCLOCALE 0x1000

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define BALTIC_CHARSET 186

typedef LONG NTSTATUS;
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#define STATUS_BUFFER_OVERFLOW ((NTSTATUS)0x80000005L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#define STATUS_NO_MEMORY ((NTSTATUS)0xC0000017L)

// MultiByteToWideChar - converts text of a code page to UTF-16.
// cbMultiByte -1 converts through the terminator (counted in the result); cchWideChar 0 asks
// for the size. Bytes a code page does not define become its default character (U+30FB for
// the double-byte pages of East Asia, U+FFFD for UTF-8), or fail the call with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS.
HLCSAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR mb, int cbMultiByte, LPWSTR wide,
                                       int cchWideChar);
// WideCharToMultiByte - converts UTF-16 to a code page; characters the page lacks become
// lpDefaultChar (else the page's default, "?") and set *lpUsedDefaultChar.
HLCSAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR mb,
                                       int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
HLCSAPI UINT WINAPI GetACP(void);
HLCSAPI UINT WINAPI GetOEMCP(void);
HLCSAPI BOOL WINAPI IsValidCodePage(UINT codePage);
HLCSAPI BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
HLCSAPI BOOL WINAPI IsDBCSLeadByte(BYTE b);
HLCSAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE b);
// TranslateCharsetInfo - charset, code page and font signature of one another; lpSrc carries
// the code page or charset value itself (cast to a pointer) for TCI_SRCCODEPAGE and TCI_SRCCHARSET.
HLCSAPI BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO cs, DWORD flags);
// The kernel's ANSI conversions (the machine's ANSI code page), byte counts on both sides.
HLCSAPI NTSTATUS WINAPI RtlMultiByteToUnicodeN(WCHAR* unicode, ULONG maxBytesInUnicode, ULONG* bytesInUnicode,
                                               const CHAR* mb, ULONG bytesInMultiByte);
HLCSAPI NTSTATUS WINAPI RtlUnicodeToMultiByteN(CHAR* mb, ULONG maxBytesInMultiByte, ULONG* bytesInMultiByte,
                                               const WCHAR* unicode, ULONG bytesInUnicode);
