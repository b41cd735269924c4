// The engine's time and code-page services.
#include <algorithm>
#include <cstring>

#include "gdi/engine/engine.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/sysinfo.h"

using namespace hlcs::gdi;

// Fills in the local time field by field and converts text between UTF-16 and the ANSI code page
// through the Win32 calls. Sizes are in bytes on both sides, so the wide side is halved before a
// conversion and the result doubled after it. A null `written` or code page pointer is skipped; a
// null text buffer ends the call with a count of 0.
HLCSAPI void EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  if (!ptf) return;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  ptf->usYear = st.wYear;
  ptf->usMonth = st.wMonth;
  ptf->usDay = st.wDay;
  ptf->usHour = st.wHour;
  ptf->usMinute = st.wMinute;
  ptf->usSecond = st.wSecond;
  ptf->usMilliseconds = st.wMilliseconds;
  ptf->usWeekday = st.wDayOfWeek;
}

HLCSAPI void EngUnicodeToMultiByteN(LPSTR out, ULONG maxBytes, ULONG* written, PWSTR in, ULONG inBytes) {
  if (written) *written = 0;
  if (!out || !in || maxBytes == 0 || inBytes < 2) return;
  int n = WideCharToMultiByte(CP_ACP, 0, in, int(std::min<ULONG>(inBytes / 2, 0x3FFFFFFF)), out,
                              int(std::min<ULONG>(maxBytes, 0x7FFFFFFF)), nullptr, nullptr);
  if (n <= 0) {
    // The output was too small: convert character by character while it fits.
    ULONG used = 0;
    // WideCharToMultiByte fails rather than truncating, so the prefix is rebuilt here. A character
    // is copied whole or not at all: with maxBytes 3 and two 2-byte characters, used stops at 2.
    for (ULONG i = 0; i < inBytes / 2; ++i) {
      char piece[4];
      int k = WideCharToMultiByte(CP_ACP, 0, in + i, 1, piece, sizeof piece, nullptr, nullptr);
      if (k <= 0 || used + ULONG(k) > maxBytes) break;
      memcpy(out + used, piece, size_t(k));
      used += ULONG(k);
    }
    n = int(used);
  }
  if (written) *written = ULONG(n);
}

HLCSAPI void EngMultiByteToUnicodeN(LPWSTR out, ULONG maxBytes, ULONG* written, CHAR* in, ULONG inBytes) {
  if (written) *written = 0;
  if (!out || !in || maxBytes < 2 || inBytes == 0) return;
  int n = MultiByteToWideChar(CP_ACP, 0, in, int(std::min<ULONG>(inBytes, 0x7FFFFFFF)), out,
                              int(std::min<ULONG>(maxBytes / 2, 0x3FFFFFFF)));
  // A failed conversion leaves the 0 stored on entry.
  if (written && n > 0) *written = ULONG(n) * 2;
}

HLCSAPI void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  if (OemCodePage) *OemCodePage = USHORT(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = USHORT(GetACP());
}
