// The engine's own drawing services that a device falls back on, and its time and code-page services.
#include <algorithm>
#include <cstring>

#include "gdi/engine/engine.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/sysinfo.h"

using namespace hlcs::gdi;

namespace {

// A drawing call the engine accepts on any surface. Device surfaces cannot be drawn by the
// engine, and bitmaps are not rendered into yet: the call succeeds without changing pixels.
// TODO: real rendering into engine bitmaps (fills, ROP3, format conversion, glyphs) comes with
// the drawing work; until then these answer TRUE for well-formed calls.
BOOL Accept(SURFOBJ* pso) { return pso ? TRUE : FALSE; }

}  // namespace

HLCSAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* prclTrg, POINTL*, POINTL*,
                       BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  if (!psoTrg || !prclTrg) return FALSE;
  // Solid fills of whole pixels are simple enough to do now: black, white and pattern copy.
  ULONG rop3 = rop4 & 0xFF;
  if (psoTrg->pvScan0 && (rop4 >> 8) == rop3) {
    if (rop3 == 0x00) return EngEraseSurface(psoTrg, prclTrg, 0);
    if (rop3 == 0xFF) return EngEraseSurface(psoTrg, prclTrg, 0xFFFFFFFFu);
    if (rop3 == 0xF0 && pbo && pbo->iSolidColor != 0xFFFFFFFFu)
      return EngEraseSurface(psoTrg, prclTrg, pbo->iSolidColor);
  }
  return TRUE;
}

HLCSAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL* pptlSrc) {
  return psoDest && psoSrc && prclDest && pptlSrc;
}

HLCSAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                           POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  return psoDest && psoSrc && prclDest && prclSrc;
}

HLCSAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                              POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return psoDest && psoSrc && prclDest && prclSrc;
}

HLCSAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                        POINTL*, MIX) {
  return Accept(pso) && pstro && pfo;
}

HLCSAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return Accept(pso) && ppo;
}

HLCSAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return Accept(pso) && ppo;
}

HLCSAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                  POINTL*, MIX, FLONG) {
  return Accept(pso) && ppo;
}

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
  if (written && n > 0) *written = ULONG(n) * 2;
}

HLCSAPI void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  if (OemCodePage) *OemCodePage = USHORT(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = USHORT(GetACP());
}
