// The paper, output paper, rotation, resolution and colour-plane status items: 32-byte records whose widths and
// lengths are in the user's unit (tenths of a millimetre or hundredths of an inch).
#include <utility>

#include "base/units.h"
#include "caps_items.h"
#include "devmode_export.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/user_units.h"
#include "rules/model_queries.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/public_acceptance.h"
#include "rules/resolution_codes.h"
#include "rules/validation.h"
#include "status_item_support.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The Get functions return this size when called with a null record, so a caller can ask how much
// room it needs before it passes a buffer.
constexpr int kRecordBytes = 32;
// Paper code 256 means that the record itself carries the size, and 448 means the same for the
// output paper. Output code 1024 has no size of its own: PaperItemGet answers it with the extent
// of the current paper.
constexpr uint32_t kUserPaper = 256, kOutputUserPaper = 448, kOutputFollowsPaper = 1024;
constexpr uint32_t kShortOverLimit = 32760;  // above this a size does not fit the public 16-bit fields

uint32_t Get(SettingsSession* s, uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); }
// Both ends count, so the range covers ten codes, 384 to 393. Their sizes are read from the
// wdmFreeSize settings and not from the pdmPaperFreeSize ones.
bool ModelCustomCode(uint32_t code) { return code >= 384 && code <= 393; }
int UserUnit(SettingsSession* s) { return IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch; }

uint32_t UserToTenths(SettingsSession* s, uint32_t v) { return UserUnitsToTenths(s, v); }
// The inverse of UserUnitsToTenths. With an inch display the value passes through 1/1200 inch: 254
// tenths of a millimetre is 1200 units and so 100 hundredths of an inch. With a millimetre display
// nothing is converted, so nothing is rounded.
uint32_t TenthsToUser(SettingsSession* s, uint32_t tenths) {
  const int unit = UserUnit(s);
  if (unit == kUnitTenthMm) return tenths;
  return Inch1200ToUser(unit, static_cast<uint32_t>(UserToInch1200(kUnitTenthMm, tenths)));
}
uint32_t SettingInUser(SettingsSession* s, uint32_t id) { return GetSettingInUserUnits(s, id, 0); }
// ToInch1200 - a record's width or length in 1/1200 inch, converted as the settings store it.
uint32_t ToInch1200(SettingsSession* s, uint32_t v) { return SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(v)); }

// IsCustomSizeInRange - both sizes (tenths of a millimetre) within the custom-size capabilities.
bool IsCustomSizeInRange(SettingsSession* s, uint32_t width, uint32_t length) {
  // A zero side is refused outright, whatever minimum the capabilities report.
  if (!width || !length) return false;
  int64_t low[2], high[2];
  // The buffer type has to match the capability: 13 and 14 are read as pairs of 16-bit numbers,
  // 124 and 125 as pairs of 32-bit numbers. The arrays start at zero, so a maximum that is not
  // filled in stays 0 and refuses the size.
  if (GetApiVersion() < 16) {
    int16_t max[2] = {}, min[2] = {};
    CapsAnswer(s, 13, max);
    CapsAnswer(s, 14, min);
    low[0] = min[0], low[1] = min[1], high[0] = max[0], high[1] = max[1];
  } else {
    int32_t max[2] = {}, min[2] = {};
    CapsAnswer(s, 124, max);
    CapsAnswer(s, 125, min);
    low[0] = min[0], low[1] = min[1], high[0] = max[0], high[1] = max[1];
  }
  // The limits are 64-bit, so an unsigned size above 0x7fffffff is still compared as a large
  // positive number. Both bounds are inclusive, and each side is held against its own limit.
  return low[0] <= width && width <= high[0] && low[1] <= length && length <= high[1];
}

// All checks on the record's values come before the first write. Only the geometry test needs the
// new values in place, which is why the custom-size path keeps old values to put back. Returns 1
// when the paper is set and -1 when it is refused.
int32_t PaperSet(SettingsSession* s, uint8_t* r) {
  const uint32_t version = RecU32(r, 0), code = RecU32(r, 4);
  if (!Allowed(s, Setting::dmPaperSize, code)) return -1;
  // The message rules are consulted for the new code only while some administrator lock is set.
  if (IsAnyAdminLockSet(s) && DoesValueRaiseMessage(s, Setting::dmPaperSize, 10205, code, 1)) return -1;
  uint32_t width = UserToTenths(s, RecU32(r, 8)), length = UserToTenths(s, RecU32(r, 12));
  // The size fields count only for code 256. The orientation at byte 16 exists from version 2 on,
  // so a version 1 record must not have it checked or stored.
  if (code == kUserPaper) {
    if (!IsCustomSizeInRange(s, width, length)) return -1;
    if (version > 1 && !Allowed(s, Setting::pdmPaperFreeSizeOrient, RecU32(r, 16))) return -1;
  }
  auto* dm = reinterpret_cast<DEVMODEW*>(s->record->bytes);
  const uint32_t paperBefore = Get(s, Setting::dmPaperSize);
  SetSetting(s, Setting::dmPaperSize, code);
  if (code != kUserPaper) {
    // A named paper is described by its code alone. Leaving the width and length bits set would
    // tell readers of the DEVMODE to use the old custom size.
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE;
    SyncPaperSettings(s, 1);
    return 1;
  }
  // A custom size is kept with the shorter side as width: 2970 by 2100 becomes 2100 by 2970. The
  // caller's record is swapped along with the local values, because the free-size settings are
  // written from the record further down and PaperItemVerify compares the record's own order.
  if (length < width) {
    const uint32_t w = RecU32(r, 8);
    PutU32(r, 8, RecU32(r, 12));
    PutU32(r, 12, w);
    std::swap(width, length);
  }
  // These old values must be read before the writes below, as they are what a refused geometry
  // puts back.
  const short widthBefore = dm->dmPaperWidth, lengthBefore = dm->dmPaperLength;
  const DWORD fieldsBefore = dm->dmFields;
  const uint32_t freeWidth = Get(s, Setting::pdmPaperFreeSizeWidth), freeLength = Get(s, Setting::pdmPaperFreeSizeLength);
  // One side over the limit is enough to take both out of the public fields. A sheet of 2100 by
  // 33000 tenths sets the flag, while 2100 by 32760 does not.
  const uint32_t over = width > kShortOverLimit || length > kShortOverLimit ? 1 : 0;
  SetSetting(s, Setting::pdmFuncSelectFreeShortOver, over);
  if (over) {
    // The public fields are zeroed instead of holding a truncated number. The real size then lives
    // only in the pdmPaperFreeSize settings, where PaperExtent looks when the flag is set.
    dm->dmPaperWidth = dm->dmPaperLength = 0;
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH)) | DM_PAPERSIZE;
  } else {
    dm->dmPaperWidth = static_cast<short>(width & 0xffff);
    dm->dmPaperLength = static_cast<short>(length & 0xffff);
    // With a usable public size the width and length bits replace the paper-size bit, the reverse
    // of the named-paper case.
    dm->dmFields = (dm->dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
  }
  // The settings are filled from the record's own unit and not from the tenths computed above,
  // which avoids rounding a second time. They also keep the full size when the public fields
  // cannot.
  SetSettingFromUserUnits(s, Setting::pdmPaperFreeSizeWidth, static_cast<int32_t>(RecU32(r, 8)));
  SetSettingFromUserUnits(s, Setting::pdmPaperFreeSizeLength, static_cast<int32_t>(RecU32(r, 12)));
  // A result of 1 means that the new size does not fit the other settings. The recomputation works
  // on the session, so the size has to be written first and taken back on refusal.
  if (RecomputePaperGeometry(s) == 1) {
    SetSetting(s, Setting::dmPaperSize, paperBefore);
    dm->dmPaperWidth = widthBefore;
    dm->dmPaperLength = lengthBefore;
    dm->dmFields = fieldsBefore;
    SetSetting(s, Setting::pdmPaperFreeSizeWidth, freeWidth);
    SetSetting(s, Setting::pdmPaperFreeSizeLength, freeLength);
    SetApiLastError(s, ApiError::Combination);
    return -1;
  }
  // Stored only after the geometry is accepted, so the refusal path has no orientation to restore.
  if (version > 1) SetSetting(s, Setting::pdmPaperFreeSizeOrient, RecU32(r, 16));
  SyncPaperSettings(s, 1);
  return 1;
}

// Works like PaperSet for the output side, but its record gains fields one version later: a custom
// size needs version 2 and its orientation version 3.
int32_t OutputPaperSet(SettingsSession* s, uint8_t* r) {
  const uint32_t version = RecU32(r, 0), code = RecU32(r, 4);
  if (!Allowed(s, Setting::pdmOutPaperSize, code)) return -1;
  // Code 1024 names no sheet, so only the general check applies to it. Other codes must also pass
  // the model's own check.
  if (code != kOutputFollowsPaper &&
      CheckValueAgainstModel(s, FindSettingById(s, Setting::pdmOutPaperSize), Setting::pdmOutPaperSize,
                             static_cast<int32_t>(code)) != 1)
    return -1;
  const bool user = code == kOutputUserPaper;
  uint32_t width = 0, length = 0;
  if (user) {
    if (version < 2) return -1;
    // Converted once here, so the model check and the later writes use exactly the same 1/1200
    // inch numbers.
    width = ToInch1200(s, RecU32(r, 8));
    length = ToInch1200(s, RecU32(r, 12));
    // Width and length are both checked before anything is stored, so a bad length cannot leave a
    // new width behind.
    for (auto [id, v] : {std::pair{Setting::pdmPrintFreeSizeWidth, width}, std::pair{Setting::pdmPrintFreeSizeLength, length}})
      if (CheckValueAgainstModel(s, FindSettingById(s, id), id, static_cast<int32_t>(v)) != 1) return -1;
    if (version > 2 && !Allowed(s, Setting::pdmPrintFreeSizeOrient, RecU32(r, 16))) return -1;
  }
  const uint32_t before = Get(s, Setting::pdmOutPaperSize);
  SetSetting(s, Setting::pdmOutPaperSize, code);
  if (user) {
    const uint32_t widthBefore = Get(s, Setting::pdmPrintFreeSizeWidth);
    const uint32_t lengthBefore = Get(s, Setting::pdmPrintFreeSizeLength);
    SetSetting(s, Setting::pdmPrintFreeSizeWidth, width);
    SetSetting(s, Setting::pdmPrintFreeSizeLength, length);
    // As in PaperSet, 1 is a refusal. The output code and both sizes go back to their earlier
    // values before the error is set.
    if (RecomputePaperGeometry(s) == 1) {
      SetSetting(s, Setting::pdmOutPaperSize, before);
      SetSetting(s, Setting::pdmPrintFreeSizeWidth, widthBefore);
      SetSetting(s, Setting::pdmPrintFreeSizeLength, lengthBefore);
      SetApiLastError(s, ApiError::Combination);
      return -1;
    }
    if (version > 2) SetSetting(s, Setting::pdmPrintFreeSizeOrient, RecU32(r, 16));
  }
  SyncPaperSettings(s, 1);
  return 1;
}

// PaperExtent - the width and length of the current paper in the user's unit, as the paper item reports them.
void PaperExtent(SettingsSession* s, uint32_t* width, uint32_t* length) {
  // The public fields are signed shorts but are read as unsigned, so a value with the top bit set
  // does not turn into a huge number when widened.
  auto* dm = reinterpret_cast<const DEVMODEW*>(s->record->bytes);
  *width = TenthsToUser(s, static_cast<uint16_t>(dm->dmPaperWidth));
  *length = TenthsToUser(s, static_cast<uint16_t>(dm->dmPaperLength));
  // With the flag set, PaperSet has left the public fields at zero for a custom paper, so the size
  // must come from the settings. Codes that are neither 256 nor 384 to 393 keep the public values.
  if (!GetSetting(s, Setting::pdmFuncSelectFreeShortOver)) return;
  const uint32_t code = Get(s, Setting::dmPaperSize);
  if (code == kUserPaper) {
    *width = SettingInUser(s, Setting::pdmPaperFreeSizeWidth);
    *length = SettingInUser(s, Setting::pdmPaperFreeSizeLength);
  } else if (ModelCustomCode(code)) {
    *width = SettingInUser(s, Setting::wdmFreeSizeWidth);
    *length = SettingInUser(s, Setting::wdmFreeSizeLength);
  }
}

}  // namespace

// Sizes between the record's unit, tenths of a millimetre (the public fields and the size capabilities) and
// 1/1200 inch (the settings).
uint32_t UserUnitsToTenths(SettingsSession* s, uint32_t v) {
  // An inch value goes through 1/1200 inch: 100 hundredths is 1200 units, which gives 254 tenths
  // of a millimetre.
  const int unit = UserUnit(s);
  if (unit == kUnitTenthMm) return v;
  const uint64_t inch1200 = UserToInch1200(unit, v);
  // The 64-bit step lets an overflow be seen. A hundredth of an inch is 12 units, so values above
  // 357913941 no longer fit 32 bits and give the maximum, where wrapping could yield a small size
  // that passes the range check.
  return inch1200 > 0xffffffffu ? 0xffffffffu : Inch1200ToUser(kUnitTenthMm, static_cast<uint32_t>(inch1200));
}

// Item 7 is the paper, and the other item routed here is the output paper. The version is checked
// first because both setters decide from it which fields exist.
int32_t PaperItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  if (!RecordVersionServed(item, RecU32(record, 0))) return -1;
  return item == 7 ? PaperSet(s, record) : OutputPaperSet(s, record);
}

// Checks that the settings now hold what the record asked for, returning 1 for a match and -1
// otherwise. Fields that the record's version or code does not use are left out of the comparison.
int32_t PaperItemVerify(SettingsSession* s, uint32_t item, uint8_t* r, uint8_t*, int) {
  const uint32_t version = RecU32(r, 0), code = RecU32(r, 4);
  if (item == 7) {
    if (code != Get(s, Setting::dmPaperSize)) return -1;
    if (code != kUserPaper) return 1;
    auto* dm = reinterpret_cast<const DEVMODEW*>(s->record->bytes);
    const uint32_t width = UserToTenths(s, RecU32(r, 8)), length = UserToTenths(s, RecU32(r, 12));
    // An oversized paper has zeros in the public fields, so comparing them would always fail. The
    // free-size settings below are compared in both cases.
    if (!GetSetting(s, Setting::pdmFuncSelectFreeShortOver) &&
        (width != static_cast<uint16_t>(dm->dmPaperWidth) || length != static_cast<uint16_t>(dm->dmPaperLength)))
      return -1;
    if (ToInch1200(s, RecU32(r, 8)) != GetSetting(s, Setting::pdmPaperFreeSizeWidth) ||
        ToInch1200(s, RecU32(r, 12)) != GetSetting(s, Setting::pdmPaperFreeSizeLength))
      return -1;
    // The conditional operator binds last: the result is 1 if the version is below 2 or the
    // orientation matches.
    return version < 2 || RecU32(r, 16) == Get(s, Setting::pdmPaperFreeSizeOrient) ? 1 : -1;
  }
  if (code != Get(s, Setting::pdmOutPaperSize)) return -1;
  if (code != kOutputUserPaper || version < 2) return 1;
  // The stored sizes are converted to the user's unit just as PaperItemGet does, so a record
  // obtained there compares equal while the settings are unchanged.
  if (RecU32(r, 8) != SettingInUser(s, Setting::pdmPrintFreeSizeWidth) ||
      RecU32(r, 12) != SettingInUser(s, Setting::pdmPrintFreeSizeLength))
    return -1;
  return version < 3 || RecU32(r, 16) == Get(s, Setting::pdmPrintFreeSizeOrient) ? 1 : -1;
}

int32_t PaperItemGet(SettingsSession* s, uint32_t item, uint8_t* r, int32_t version) {
  if (GetVersionRefused(s, item, version)) return -1;
  // A version 1 record has no place for an output size, so a custom output paper cannot be
  // expressed in it. The test precedes the null check, so even a size query fails.
  if (item == 8 && version <= 1 && Get(s, Setting::pdmOutPaperSize) == kOutputUserPaper)
    return SetApiLastError(s, ApiError::RecordTooNew), -1;
  if (!r) return kRecordBytes;
  uint32_t width = 0, length = 0;
  if (item == 7) {
    const uint32_t code = Get(s, Setting::dmPaperSize);
    PutU32(r, 4, code);
    PaperExtent(s, &width, &length);
    PutU32(r, 8, width);
    PutU32(r, 12, length);
    // Zero is the answer for papers without an orientation of their own. Version 2 records then
    // get the real value for code 256 and for codes 384 to 393, each from its own setting.
    PutU32(r, 16, 0);
    if (version >= 2 && code == kUserPaper) PutU32(r, 16, Get(s, Setting::pdmPaperFreeSizeOrient));
    else if (version >= 2 && ModelCustomCode(code)) PutU32(r, 16, Get(s, Setting::wdmSrcFreeSizeOrient));
    return kRecordBytes;
  }
  const uint32_t code = Get(s, Setting::pdmOutPaperSize);
  PutU32(r, 4, code);
  PutU32(r, 16, 0);
  // Version 1 ends here, leaving the caller's width and length bytes untouched.
  if (version <= 1) return kRecordBytes;
  // The same extent that item 7 reports. The orientation stays at the zero written above.
  if (code == kOutputFollowsPaper) {
    PaperExtent(s, &width, &length);
  } else if (code == kOutputUserPaper || IsModelCustomSizeCode(s, code)) {
    // The two custom kinds differ only in which settings hold them: pdmPrintFreeSize for code 448,
    // wdmFreeSize for the model's own codes.
    const bool user = code == kOutputUserPaper;
    width = SettingInUser(s, user ? Setting::pdmPrintFreeSizeWidth : Setting::wdmFreeSizeWidth);
    length = SettingInUser(s, user ? Setting::pdmPrintFreeSizeLength : Setting::wdmFreeSizeLength);
    if (version >= 3) PutU32(r, 16, Get(s, user ? Setting::pdmPrintFreeSizeOrient : Setting::wdmFreeSizeOrient));
  } else {
    // A named output paper takes its size from the model, in tenths of a millimetre. If the model
    // does not know it, width and length are reported as 0.
    SIZE size{};
    if (GetModelPaperSize(s, &size, Setting::pdmOutPaperSize)) {
      width = TenthsToUser(s, static_cast<uint32_t>(size.cx));
      length = TenthsToUser(s, static_cast<uint32_t>(size.cy));
    }
  }
  PutU32(r, 8, width);
  PutU32(r, 12, length);
  return kRecordBytes;
}

// Rotation ----------------------------------------------------------------------------------------------------

int32_t RotationSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  const uint32_t version = RecU32(r, 0);
  if (!RecordVersionServed(28, version)) return -1;
  const uint32_t rotation = RecU32(r, 4), mode = RecU32(r, 8);
  // Checks and stores the rotation in one step, so a refused rotation leaves the setting as it
  // was.
  auto rotate = [&] {
    if (!Allowed(s, Setting::pdmExtOutputPaperRotation, rotation)) return false;
    SetSetting(s, Setting::pdmExtOutputPaperRotation, rotation);
    return true;
  };
  // Only mode 2 uses the rotation field. The rotation goes first, so if it is refused the mode is
  // not changed either.
  auto byMode = [&] {
    if (!Allowed(s, Setting::pdmRotationMode, mode)) return false;
    if (mode == 2 && !rotate()) return false;
    SetSetting(s, Setting::pdmRotationMode, mode);
    return true;
  };
  // Each version adds to the record: version 1 has the rotation alone, version 2 the mode, and
  // version 3 the layouts that go with mode 1.
  switch (version) {
    case 1: return rotate() ? 1 : -1;
    case 2: return byMode() ? 1 : -1;
    case 3:
      if (!Allowed(s, Setting::pdmRotationMode, mode)) return -1;
      if (mode == 2) return byMode() ? 1 : -1;
      if (mode == 1) {
        SetSetting(s, Setting::pdmRotationMode, 1);
        for (auto [id, offset] : {std::pair{Setting::pdmNupLayout, 12}, std::pair{Setting::pdmBookLayout, 16}}) {
          // A layout that is not available is passed over, so its field may hold anything without
          // failing the call.
          if (IsApiSettingAvailable(s, id, 0, 3) != 1) continue;
          if (!Allowed(s, id, RecU32(r, offset))) return -1;
          SetSetting(s, id, RecU32(r, offset));
        }
      }
      return 1;
    default: return 1;
  }
}

int32_t RotationVerify(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  const uint32_t version = RecU32(r, 0), mode = RecU32(r, 8);
  auto equal = [&](int offset, uint32_t id) { return RecU32(r, offset) == Get(s, id); };
  switch (version) {
    case 1: return equal(4, Setting::pdmExtOutputPaperRotation) ? 1 : -1;
    case 2:
    case 3:
      // The rotation is compared only in mode 2, the one mode in which RotationSet stores it for
      // these versions.
      if (mode == 2) return equal(4, Setting::pdmExtOutputPaperRotation) && equal(8, Setting::pdmRotationMode) ? 1 : -1;
      if (!equal(8, Setting::pdmRotationMode)) return -1;
      if (version == 2) return 1;
      // Uses the same availability query as RotationSet, so a layout skipped there is not compared
      // here.
      for (auto [id, offset] : {std::pair{Setting::pdmNupLayout, 12}, std::pair{Setting::pdmBookLayout, 16}})
        if (IsApiSettingAvailable(s, id, 0, 3) == 1 && !equal(offset, id)) return -1;
      return 1;
    default: return 1;
  }
}

int32_t RotationGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t version) {
  if (GetVersionRefused(s, 28, version)) return -1;
  if (!r) return kRecordBytes;
  PutU32(r, 4, Get(s, Setting::pdmExtOutputPaperRotation));
  if (version >= 2) PutU32(r, 8, Get(s, Setting::pdmRotationMode));
  // A layout that is not available leaves its field as the caller had it, so the caller should
  // clear the record beforehand.
  if (version >= 3)
    for (auto [id, offset] : {std::pair{Setting::pdmNupLayout, 12}, std::pair{Setting::pdmBookLayout, 16}})
      if (IsApiSettingAvailable(s, id, 0, 1) == 1) PutU32(r, offset, Get(s, id));
  return kRecordBytes;
}

// Resolution --------------------------------------------------------------------------------------------------

int32_t ResolutionSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  // The mode decides what the setting holds. In mode 1 the record's code is stored as it is.
  // Otherwise the code is looked up and only its horizontal resolution is stored, which
  // ResolutionGet turns back into a code.
  const int mode = GetResolutionNodeMode(s);
  const uint32_t value = RecU32(r, 4);
  if (mode == -1) return SetApiLastError(s, ApiError::Internal), -1;
  if (mode == 1) {
    if (!Allowed(s, Setting::pdmDstResolutionBoth, value)) return -1;
    SetSetting(s, Setting::pdmDstResolutionBoth, value);
    ReevaluateResolutionNode(s);
  } else {
    // Only the low 16 bits select the table row, so the upper half of the field has no effect
    // here.
    const ResolutionRow* row = FindResolutionEntry(static_cast<int>(value & 0xffff));
    if (!row) return SetApiLastError(s, ApiError::Internal), -1;
    if (!Allowed(s, Setting::pdmDstResolutionW, static_cast<uint32_t>(row->horizontal))) return -1;
    SetSetting(s, Setting::pdmDstResolutionW, static_cast<uint32_t>(row->horizontal));
  }
  // Runs last for both modes, because it takes over the device setting written just above.
  SyncResolutionFromDeviceSetting(s, s->record);
  return 1;
}

int32_t ResolutionGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t) {
  // Answered before the mode is looked up, so a size query works even when no mode can be found.
  if (!r) return kRecordBytes;
  const int mode = GetResolutionNodeMode(s);
  if (mode == -1) return SetApiLastError(s, ApiError::Internal), -1;
  if (mode == 1) {
    PutU32(r, 4, Get(s, Setting::pdmDstResolutionBoth));
    return kRecordBytes;
  }
  const int dpi = static_cast<int>(GetSetting(s, Setting::pdmDstResolutionW));
  // Only one resolution is stored, so it stands for both axes in the lookup. Code 0 means that no
  // table row matches, and the record is left unfilled.
  const int code = FindResolutionCode(dpi, dpi);
  if (!code) return -1;
  PutU32(r, 4, static_cast<uint32_t>(code));
  return kRecordBytes;
}

// Colour planes -----------------------------------------------------------------------------------------------

namespace {
// The order here is the order of the record's fields: cyan at byte 4, magenta at 8, yellow at 12
// and black at 16. Set, Verify and Get all index by it, so reordering would swap planes for
// callers.
constexpr uint32_t kPlanes[] = {Setting::pdmPlaneUseCMYKCyan, Setting::pdmPlaneUseCMYKMagenta,
                                Setting::pdmPlaneUseCMYKYellow, Setting::pdmPlaneUseCMYKBlack};
}

// Runs in two passes: every plane is checked before the first is stored, so a refusal changes
// nothing.
int32_t PlanesSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = RecU32(r, 4 + 4 * i);
    any |= v != 0;
    if (!Allowed(s, kPlanes[i], v)) return -1;
  }
  // At least one plane has to be nonzero, since a record with all four at zero would leave nothing
  // to print.
  if (!any) return -1;
  for (int i = 0; i < 4; ++i) SetSetting(s, kPlanes[i], RecU32(r, 4 + 4 * i));
  return 1;
}

int32_t PlanesVerify(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  for (int i = 0; i < 4; ++i)
    if (RecU32(r, 4 + 4 * i) != Get(s, kPlanes[i])) return -1;
  return 1;
}

int32_t PlanesGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t) {
  if (!r) return kRecordBytes;
  for (int i = 0; i < 4; ++i) PutU32(r, 4 + 4 * i, Get(s, kPlanes[i]));
  return kRecordBytes;
}

}  // namespace hlcs::exc
