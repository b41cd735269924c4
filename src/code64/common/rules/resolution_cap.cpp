// The resolution cap and the page dot limits.
#include "rules/resolution_cap.h"

#include <algorithm>

#include "record/access.h"
#include "record/features.h"
#include "record/paper_codes.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/resolution_codes.h"
#include "storage/printer_info.h"

namespace hlcs::core {
namespace {

// Works out whether the papers are too large in dots for a resolution above 600, answering 600 as
// the cap or 0 for none. ComputeResolutionCap first puts a locked resolution in place, then brings
// the resolution and paper dots up to date, and only then lets Fits compare them with the limits.
// The limit tests read whatever dots the session holds, so they mean something only after that
// refresh. The calculation works on the session's own record and does not put the earlier values
// back.
uint32_t U32(const SettingsSession* s, uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); }

bool BothAtMost(const SettingsSession* s, uint32_t widthId, uint32_t lengthId, uint32_t limit) {
  return U32(s, widthId) <= limit && U32(s, lengthId) <= limit;
}

// Fits - whether the papers fit at the resolution in dmPrintQuality, by the load-share choice.
bool Fits(SettingsSession* s) {
  // 600 and below pass without looking at the paper. The unsigned cast makes a negative quality
  // such as -4 read as 65532, so it goes on to the dot tests.
  if (static_cast<uint16_t>(GetSetting(s, Setting::dmPrintQuality)) <= 600) return true;
  const uint8_t share = static_cast<uint8_t>(GetSetting(s, Setting::pdmLoadShare));
  if (share <= 2) {
    if (IsWin9x())
      return U32(s, Setting::pdmSrcPaperWidthDot) < 30709 && U32(s, Setting::pdmSrcPaperLengthDot) < 30709 &&
             IsOutputPaperWithinWideDotLimit(s);
    // Only one paper is measured here: the source when the output follows it, otherwise the
    // output.
    return GetSetting(s, Setting::pdmOutPaperSize) == kPaperSameAsSource ? IsSourcePaperWithinWideDotLimit(s)
                                                                         : IsOutputPaperWithinWideDotLimit(s);
  }
  return IsOutputPaperWithinDotLimit(s) && IsScaledSourcePaperWithinDotLimit(s);
}

}  // namespace

uint16_t ComputeResolutionCap(SettingsSession* s, int deviceMode, int atMost) {
  // A missing session or record gives 0, the same answer as "no cap".
  if (!s || !s->record) return 0;
  SettingsRecord* dm = s->record;

  // A resolution lock puts the locked resolution in place before the test. A lock code without a row in
  // the table counts as no lock.
  const ResolutionRow* lockRow = nullptr;
  if (IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) && IsResolutionLocked(s))
    lockRow = FindResolutionEntry(static_cast<int16_t>(GetSetting(s, Setting::pdmLockDstResolutionBoth)));
  uint16_t old = 0;
  if (lockRow) {
    const uint32_t id = deviceMode ? 38 : 14;
    // The value from before the lock is kept because the last test needs it after the setting has
    // been overwritten.
    old = static_cast<uint16_t>(GetSetting(s, id));
    SetSetting(s, id, lockRow->horizontal);
  }

  // The resolution words and the paper dots at that resolution.
  if (deviceMode) {
    // Fits reads dmPrintQuality in both modes, so the resolution fields must be brought into line
    // before it runs.
    SyncResolutionFromDeviceSetting(s, dm);
  } else {
    SyncResolutionFromPrintQuality(s, dm);
  }
  // Offset 72 is dmFields in the Windows DEVMODEW layout. When both size flags are set outside
  // device mode, the dots come from the explicit width and length instead of the paper code.
  const uint32_t fields = LoadU32(dm, 72);
  if (!deviceMode && (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) {
    SyncSourcePaperDots(s, dm);
  } else {
    ApplySourcePaper(s, static_cast<uint16_t>(GetSetting(s, Setting::dmPaperSize)), Setting::dmPaperSize, dm);
  }
  ApplyOutputPaper(s, static_cast<uint16_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize, dm);

  uint16_t cap = Fits(s) ? 0 : 600;
  // Under a lock the cap is dropped if the earlier resolution was already 600, or anything up to
  // 600 when atMost is set. With 300 before a lock to 1200 and a paper that is too large, atMost
  // gives 0 and the exact form gives 600.
  if (lockRow && cap == 600 && ((atMost && old <= 600) || (!atMost && old == 600))) cap = 0;
  return cap;
}

uint16_t GetResolutionCap(SettingsSession* s, int deviceMode) { return ComputeResolutionCap(s, deviceMode, 0); }
uint16_t GetResolutionCapAtMost(SettingsSession* s, int deviceMode) {
  return ComputeResolutionCap(s, deviceMode, 1);
}

int IsOutputPaperWithinDotLimit(const SettingsSession* s) {
  return BothAtMost(s, Setting::pdmDstPaperWidthDot, Setting::pdmDstPaperLengthDot, kPageDotLimit);
}
int IsOutputPaperWithinWideDotLimit(const SettingsSession* s) {
  return BothAtMost(s, Setting::pdmDstPaperWidthDot, Setting::pdmDstPaperLengthDot, kWidePageDotLimit);
}
int IsSourcePaperWithinWideDotLimit(const SettingsSession* s) {
  return BothAtMost(s, Setting::pdmSrcPaperWidthDot, Setting::pdmSrcPaperLengthDot, kWidePageDotLimit);
}

int IsScaledSourcePaperWithinDotLimit(const SettingsSession* s) {
  // The products are taken in 64 bits, not 32: a large paper scaled or multiplied up would wrap and pass as small.
  int64_t w = static_cast<int32_t>(U32(s, Setting::pdmSrcPaperWidthDot));
  int64_t h = static_cast<int32_t>(U32(s, Setting::pdmSrcPaperLengthDot));
  if (GetSetting(s, Setting::pdmFuncSelectScale)) {
    const uint64_t type = GetSetting(s, Setting::pdmScaleType);
    // Type 2 leaves the source dots unscaled. Type 1 uses the horizontal percentage for both
    // sides, so 10000 x 14000 at 150 becomes 15000 x 21000.
    if (type != 2) {
      const int16_t sh = static_cast<int16_t>(GetSetting(s, Setting::pdmScaleH));
      const int16_t sv = type == 1 ? sh : static_cast<int16_t>(GetSetting(s, Setting::pdmScaleV));
      w = w * sh / 100;
      h = h * sv / 100;
    }
  } else if (GetSetting(s, Setting::pdmFuncSelectNup) && GetSetting(s, Setting::pdmNUPPOSTKind) == 9) {
    const uint16_t n = static_cast<uint16_t>(GetSetting(s, Setting::pdmNUPType));
    if (n >= 0x8001) {
      // The part above 0x8000 is the enlargement. 0x8001 doubles only the shorter side, turning
      // 5000 x 7000 into 10000 x 7000, and the height when both are equal; 0x8003 triples both
      // sides to 15000 x 21000. This applies only while scaling is off.
      const int k = n - 0x8000;
      if (k == 1) {
        (h <= w ? h : w) *= 2;
      } else {
        w *= k;
        h *= k;
      }
    }
  }
  return w <= kPageDotLimit && h <= kPageDotLimit;
}

}  // namespace hlcs::core
