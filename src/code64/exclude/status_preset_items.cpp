// The copy-guard pattern, preset and user-macro status items.
#include <cstring>

#include "caps_items.h"
#include "modules/chapter_module.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/model_conditions.h"
#include "shared_services.h"
#include "status_items.h"
#include "status_items_b.h"
#include "status_records_b.h"
#include "storage/user_lists.h"

namespace hlcs::exc {

using namespace core;
using namespace records;
using item::PutU32;
using item::U32;

// Copy guard ----------------------------------------------------------------------------------------------------

namespace {

// The stored settings have no field for this mode. It is made up of the main switch, the guard
// switch and whether the text is empty, and CopyGuardItemGet puts it together again from those.
enum CopyGuardMode : uint32_t { kGuardOff = 0, kGuardOnly = 1, kGuardPattern = 2, kGuardPatternAndGuard = 3 };
// A position value that means text repeated over the page. It is kept in the repeat switch and is
// never written to pdmCopyProtectPosi.
constexpr uint32_t kRepeatedText = 64;
// One record field stands for two switches, outline and white background. Plain is both off, and
// the setter never turns both on.
enum Background : uint32_t { kPlain = 0, kOutline = 3, kWhite = 255 };
constexpr size_t kCopyGuardTextMax = 64;

}  // namespace

// Validates everything the mode uses and only then writes, so a refused record leaves the settings
// as they were. Returns 1 on success and -1 on refusal.
int32_t CopyGuardItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<CopyGuardRecord>(record);
  // Only the main switch is cleared. Text, font and colours stay stored for the next time the
  // pattern is turned on.
  if (r.mode == kGuardOff) {
    SetSetting(s, Setting::pdmFuncSelectCopyProtect, 0);
    return 1;
  }
  if (r.mode == kGuardOnly) {
    SetSetting(s, Setting::pdmFuncSelectCopyProtect, 1);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectCopyGuard, 1);
    // The text must be emptied, because an empty text with the guard on is how Get and Verify
    // recognise this mode. An old text left here would read back as mode 3.
    item::SetTextSetting(s, Setting::pdmCopyProtectChar, "");
    return 1;
  }
  if (r.mode != kGuardPattern && r.mode != kGuardPatternAndGuard) return -1;
  const bool pattern = r.mode == kGuardPattern;
  // These fields belong to mode 2 alone, so mode 3 neither checks nor stores them. A tile of 0
  // means no tile mask and skips the mask check.
  if (pattern && (!Allowed(s, Setting::pdmCopyProtectColor, r.color) || !Allowed(s, Setting::pdmCopyProtectDensity, r.density) ||
                  (r.tile && !Allowed(s, Setting::pdmCopyProtectTileMask, r.tile)) || r.switching > 1))
    return -1;
  const char* text = nullptr;
  const char* font = nullptr;
  if (!item::FieldText(r.text, kCopyGuardTextBytes, &text) || std::strlen(text) > kCopyGuardTextMax) return -1;
  // The font has to be named and also installed. A missing font gets its own error code, so the
  // caller can tell it from a malformed record.
  if (!item::FieldText(r.font, kCopyGuardFontBytes, &font) || !*font) return -1;
  if (!FontFamilyExists(s, font)) {
    SetApiLastError(s, ApiError::FontMissing);
    return -1;
  }
  if (!item::RangeAllows(s, Setting::pdmCopyProtectFontPoint, r.point) ||
      !Allowed(s, Setting::pdmCopyProtectFontStyle, r.style))
    return -1;
  // Repeated text needs a line pitch and a reverse flag of 0 or 1, while text in a fixed place
  // needs a position the model allows. The fields of the other kind are ignored.
  const bool repeated = r.position == kRepeatedText;
  if (!repeated && !Allowed(s, Setting::pdmCopyProtectPosi, r.position)) return -1;
  if (repeated && (!item::RangeAllows(s, Setting::pdmCopyProtectLinePitch, r.pitch) || r.reverse > 1)) return -1;
  // The angle counts for repeated text and for position 0. Elsewhere it is not checked, and 0 is
  // stored in its place.
  const bool angled = repeated || r.position == 0;
  if (angled && !item::RangeAllows(s, Setting::pdmCopyProtectAngle, r.angle)) return -1;
  if (r.background != kPlain && r.background != kOutline && r.background != kWhite) return -1;
  // Both texts must fit their settings: nothing is written before that is known.
  SettingRow* textRow = FindSettingById(s, Setting::pdmCopyProtectChar);
  SettingRow* fontRow = FindSettingById(s, Setting::pdmCopyProtectFontName);
  // The comparison is >= to leave room for the terminating zero: a setting of 64 bytes takes at
  // most 63 characters.
  if (!textRow || !fontRow || std::strlen(text) >= textRow->Size() || std::strlen(font) >= fontRow->Size()) return -1;

  SetSetting(s, Setting::pdmFuncSelectCopyProtect, 1);
  // Modes 2 and 3 differ in this switch, 0 for the pattern alone and 1 for the pattern with the
  // guard.
  SetSetting(s, Setting::pdmCopyProtectFuncSelectCopyGuard, pattern ? 0 : 1);
  item::SetTextSetting(s, Setting::pdmCopyProtectChar, text);
  if (pattern) {
    SetSetting(s, Setting::pdmCopyProtectColor, r.color);
    SetSetting(s, Setting::pdmCopyProtectDensity, r.density);
    // The mask has its own switch, so a tile of 0 turns it off and leaves the last chosen mask
    // number stored.
    SetSetting(s, Setting::pdmCopyProtectFuncSelectMaskPattern, r.tile ? 1 : 0);
    if (r.tile) SetSetting(s, Setting::pdmCopyProtectTileMask, r.tile);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectSwitchPattern, r.switching);
    // White is applied only in mode 2, whereas outline and plain are handled further down for both
    // pattern modes. Each case writes both switches, so that the earlier background does not
    // linger.
    if (r.background == kWhite) {
      SetSetting(s, Setting::pdmCopyProtectFuncSelectWhiteBackground, 1);
      SetSetting(s, Setting::pdmCopyProtectFuncSelectOutline, 0);
    }
  }
  if (repeated) {
    SetSetting(s, Setting::pdmCopyProtectFuncSelectRepeat, 1);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectReverse, r.reverse);
    SetSetting(s, Setting::pdmCopyProtectLinePitch, r.pitch);
  } else {
    // The position is written only for text in a fixed place, so choosing repeated text keeps the
    // last position in the settings.
    SetSetting(s, Setting::pdmCopyProtectPosi, r.position);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectRepeat, 0);
  }
  SetSetting(s, Setting::pdmCopyProtectAngle, angled ? r.angle : 0);
  if (r.background == kOutline) {
    SetSetting(s, Setting::pdmCopyProtectFuncSelectOutline, 1);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectWhiteBackground, 0);
  } else if (r.background == kPlain) {
    SetSetting(s, Setting::pdmCopyProtectFuncSelectOutline, 0);
    SetSetting(s, Setting::pdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  item::SetTextSetting(s, Setting::pdmCopyProtectFontName, font);
  SetSetting(s, Setting::pdmCopyProtectFontPoint, r.point);
  SetSetting(s, Setting::pdmCopyProtectFontStyle, r.style);
  return 1;
}

// Compares the settings with the record under the same conditions as the setter, so fields that
// the setter ignores for a mode or position do not cause a mismatch.
int32_t CopyGuardItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<CopyGuardRecord>(record);
  auto on = [&](uint32_t id) { return GetSetting(s, id) != 0; };
  auto is = [&](uint32_t id, uint32_t v) { return GetSetting(s, id) == v; };
  if (r.mode == kGuardOff) return 1;
  if (!on(Setting::pdmFuncSelectCopyProtect)) return -1;
  // Whether this stored text is empty separates mode 1 from the pattern modes, so it is read
  // before the modes are told apart.
  char stored[kCopyGuardTextBytes];
  item::GetTextSetting(s, Setting::pdmCopyProtectChar, stored, kCopyGuardTextBytes);
  if (r.mode == kGuardOnly) return on(Setting::pdmCopyProtectFuncSelectCopyGuard) && !*stored ? 1 : -1;
  if (r.mode == kGuardPatternAndGuard && !on(Setting::pdmCopyProtectFuncSelectCopyGuard)) return -1;
  if (!*stored) return -1;
  if (r.mode == kGuardPattern) {
    if (!is(Setting::pdmCopyProtectColor, r.color) || !is(Setting::pdmCopyProtectDensity, r.density)) return -1;
    // A tile number must match the stored mask. A tile of 0 instead requires the mask switch to be
    // off, since the old mask number may still be stored.
    if (r.tile ? !is(Setting::pdmCopyProtectTileMask, r.tile) : on(Setting::pdmCopyProtectFuncSelectMaskPattern)) return -1;
    if (!is(Setting::pdmCopyProtectFuncSelectSwitchPattern, r.switching)) return -1;
    if (r.background == kWhite && !on(Setting::pdmCopyProtectFuncSelectWhiteBackground)) return -1;
  }
  if (r.position == kRepeatedText) {
    // Both sides of the reverse test are reduced to true or false before they are compared.
    if (!on(Setting::pdmCopyProtectFuncSelectRepeat) || on(Setting::pdmCopyProtectFuncSelectReverse) != (r.reverse != 0) ||
        !is(Setting::pdmCopyProtectLinePitch, r.pitch))
      return -1;
  } else if (!is(Setting::pdmCopyProtectPosi, r.position)) {
    return -1;
  }
  // Where the angle has no effect the setter stores 0 whatever the record says, so comparing it
  // there would reject a good record.
  if ((r.position == kRepeatedText || r.position == 0) && !is(Setting::pdmCopyProtectAngle, r.angle)) return -1;
  if (r.background == kOutline &&
      (!on(Setting::pdmCopyProtectFuncSelectOutline) || on(Setting::pdmCopyProtectFuncSelectWhiteBackground)))
    return -1;
  if (r.background == kPlain &&
      (on(Setting::pdmCopyProtectFuncSelectOutline) || on(Setting::pdmCopyProtectFuncSelectWhiteBackground)))
    return -1;
  // One byte longer than the fields and zeroed, so a field filled to its last byte still ends in a
  // terminator for the comparisons below.
  char text[kCopyGuardTextBytes + 1] = {}, font[kCopyGuardFontBytes + 1] = {};
  std::memcpy(text, r.text, kCopyGuardTextBytes);
  std::memcpy(font, r.font, kCopyGuardFontBytes);
  if (!item::TextSettingEquals(s, Setting::pdmCopyProtectChar, text) ||
      !item::TextSettingEquals(s, Setting::pdmCopyProtectFontName, font) ||
      !is(Setting::pdmCopyProtectFontPoint, r.point) || !is(Setting::pdmCopyProtectFontStyle, r.style))
    return -1;
  return 1;
}

int32_t CopyGuardItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!item::Gate(s, 84)) return -1;
  if (!record) return static_cast<int32_t>(sizeof(CopyGuardRecord));
  // Starts from the caller's bytes, so any field not assigned below goes back unchanged.
  auto r = item::Read<CopyGuardRecord>(record);
  auto get = [&](uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); };
  item::GetTextSetting(s, Setting::pdmCopyProtectChar, r.text, kCopyGuardTextBytes);
  item::GetTextSetting(s, Setting::pdmCopyProtectFontName, r.font, kCopyGuardFontBytes);
  const bool guard = get(Setting::pdmCopyProtectFuncSelectCopyGuard) != 0;
  // With the main switch on, a text gives mode 3 or 2 depending on the guard switch. Without a
  // text the guard alone gives mode 1, and neither gives mode 0. The text must therefore already
  // be in r.text.
  r.mode = !get(Setting::pdmFuncSelectCopyProtect) ? kGuardOff
           : *r.text                               ? (guard ? kGuardPatternAndGuard : kGuardPattern)
                                                   : (guard ? kGuardOnly : kGuardOff);
  r.color = get(Setting::pdmCopyProtectColor);
  r.density = get(Setting::pdmCopyProtectDensity);
  // Folds the switch and the number back into one field: a mask that is turned off is reported as
  // 0, even if a mask number is still stored.
  r.tile = get(Setting::pdmCopyProtectFuncSelectMaskPattern) ? get(Setting::pdmCopyProtectTileMask) : 0;
  r.switching = get(Setting::pdmCopyProtectFuncSelectSwitchPattern);
  r.position = get(Setting::pdmCopyProtectFuncSelectRepeat) ? kRepeatedText : get(Setting::pdmCopyProtectPosi);
  r.reverse = get(Setting::pdmCopyProtectFuncSelectReverse);
  r.pitch = get(Setting::pdmCopyProtectLinePitch);
  // If both switches should be on, outline wins.
  r.background = get(Setting::pdmCopyProtectFuncSelectOutline)           ? kOutline
                 : get(Setting::pdmCopyProtectFuncSelectWhiteBackground) ? kWhite
                                                                         : kPlain;
  r.point = get(Setting::pdmCopyProtectFontPoint);
  r.style = get(Setting::pdmCopyProtectFontStyle);
  r.angle = get(Setting::pdmCopyProtectAngle);
  std::memcpy(record, &r, sizeof r);
  return static_cast<int32_t>(sizeof r);
}

// Presets -------------------------------------------------------------------------------------------------------

namespace {

constexpr int kPresetLowestApi = 11;
constexpr int kPresetCurrentFromApi = 14;  // a get may ask for the current preset (number 0) from here on
constexpr int kPresetKeyChars = 48;

// PresetText - a preset's name or comment from the settings INI as ANSI into a field of `bytes`, cut between
// characters and terminated; in the comment the two characters backslash n become CR LF.
void PresetText(SettingsSession* s, int n, int part, char* out, int bytes) {
  // Part 1 is the name and part 2 the comment, and n counts from 0. Only the comment has its line
  // breaks expanded.
  char16_t key[kPresetKeyChars];
  char16_t value[1024];
  FormatPresetKey(key, n, part);
  ListValue(s, key, value, 1024);
  if (part == 2) {
    char16_t expanded[2048];
    int o = 0;
    // A step writes at most two units, so o ends at 2047 at the latest and the final zero still
    // fits. Looking at value[i + 1] stays within the text, because value[i] is not the terminator.
    for (int i = 0; value[i] && o < 2046; ++i) {
      // Two characters are replaced by two, so the text does not grow. The extra step over i drops
      // the n, which would otherwise be copied after the line break.
      if (value[i] == u'\\' && value[i + 1] == u'n') {
        expanded[o++] = u'\r';
        expanded[o++] = u'\n';
        ++i;
      } else {
        expanded[o++] = value[i];
      }
    }
    expanded[o] = 0;
    item::FromWideBounded(expanded, out, bytes);
    return;
  }
  item::FromWideBounded(value, out, bytes);
}

}  // namespace

int32_t PresetItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<PresetRecord>(record);
  // The setter serves only version 2 records and API version 11 or later. Number 0, which the
  // getter accepts for the current preset, is refused here by the range test below.
  if (r.version < 2 || GetApiVersion() < kPresetLowestApi) return -1;
  if (r.number < 1 || r.number > GetPresetCount(s)) return -1;
  // Callers count presets from 1 and the settings from 0, so number 3 is stored and loaded as
  // index 2. Saving comes last so that it includes what the preset has loaded.
  SetSetting(s, Setting::pdmPresetNo, static_cast<uint32_t>(r.number - 1));
  LoadPresetByIndex(s, r.number - 1);
  SaveAllSettings(s);
  return 1;
}

int32_t PresetItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // Compares only the selected number, shifted to count from 0. Values changed since the preset
  // was loaded are not noticed.
  return GetSetting(s, Setting::pdmPresetNo) == static_cast<uint64_t>(item::Read<PresetRecord>(record).number - 1) ? 1 : -1;
}

int32_t PresetItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t version) {
  if (!item::Gate(s, 85)) return -1;
  if (!record) return static_cast<int32_t>(sizeof(PresetRecord));
  // Version 2 records are refused below API version 11, but the size query above has already been
  // answered by then.
  if (version >= 2 && GetApiVersion() < kPresetLowestApi) {
    SetApiLastError(s, ApiError::RecordTooNew);
    return -1;
  }
  auto r = item::Read<PresetRecord>(record);
  // The number is an input here: the caller puts in the preset it wants, or 0 for the current one
  // from API version 14 on.
  int number = r.number;
  if (number == 0 && GetApiVersion() < kPresetCurrentFromApi) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  if (number != 0 && (number < 1 || number > GetPresetCount(s))) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  // Index 2 becomes number 3 here, and the calls below subtract 1 again. Only the local copy
  // changes, so the record goes back with the 0 that the caller asked with.
  if (number == 0) number = static_cast<int8_t>(GetSetting(s, Setting::pdmPresetNo)) + 1;
  PresetText(s, number - 1, 1, r.name, kPresetNameBytes);
  PresetText(s, number - 1, 2, r.comment, kPresetCommentBytes);
  std::memcpy(record, &r, sizeof r);
  return static_cast<int32_t>(sizeof r);
}

// User macros -----------------------------------------------------------------------------------------------------

namespace {
constexpr uint32_t kUserQualityBase = 32;      // pdmUserPrintMacro n from here: user quality set n - 32
constexpr uint32_t kOwnQualityMacro = 160;     // the interface's own quality set, user quality entry 128
constexpr int kOwnQualityEntry = 128;
constexpr uint32_t kBalanceFromQuality = 32;   // pdmBalanceMacro: the balance of the selected quality set
}  // namespace

// With the switch off, the record picks standard macros through value and second. With it on,
// third picks a user macro. Items 266 and 268 tell whether the model has print and balance macros,
// and a field without its item is neither checked nor stored.
int32_t UserMacroItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<SwitchRecord>(record);
  const bool print = item::Gate(s, 266), balance = item::Gate(s, 268);
  if (!r.on) {
    // Both macros are checked before the first write, so a refused balance does not leave a new
    // print macro behind.
    if ((print && !Allowed(s, Setting::pdmPrintMacro, r.value)) || (balance && !Allowed(s, Setting::pdmBalanceMacro, r.second)))
      return -1;
    SetSetting(s, Setting::pdmUseUserMacro, 0);
    if (print) SetSetting(s, Setting::pdmPrintMacro, r.value);
    if (balance) {
      // Set only for the duration of the media type assignments, and it has to be cleared again
      // after the loop.
      SetSetting(s, Setting::wdmUIStart, 1);
      // Back to 32, the first user quality set, so the assignments below do not start from an
      // earlier user choice.
      SetSetting(s, Setting::pdmUserPrintMacro, kUserQualityBase);
      // Walks all model items and applies the assignments of each one that belongs to the media
      // type, since there may be more than one.
      for (ModelItemRef node = FirstModelItem(s); node; node = ItemNext(node))
        if (ItemSettingId(node) == Setting::pdmMediaType) ApplyItemAssignments(s, node);
      SetSetting(s, Setting::wdmUIStart, 0);
      // Written after the assignments, so the balance the caller asked for stands even if one of
      // them touches it.
      SetSetting(s, Setting::pdmBalanceMacro, r.second);
      // A balance of 32 takes its values from a quality set, so that set is loaded too. With the
      // user macro still at 32 the index is 0.
      if (r.second == kBalanceFromQuality)
        LoadUserQualityByIndex(s, static_cast<int>(GetSetting(s, Setting::pdmUserPrintMacro) - kUserQualityBase));
    }
    return 1;
  }
  if (!Allowed(s, Setting::pdmUserPrintMacro, r.third)) return -1;
  // Macro 160 is the caller's own set, so the current values are saved to entry 128, which is 160
  // - 32, and nothing is loaded over them.
  if (r.third == kOwnQualityMacro) {
    SaveUserQualityByIndex(s, kOwnQualityEntry);
  } else {
    // The lower bound keeps the index from going negative: macro 35 loads set 3, while 31 would
    // give -1.
    if (!IsSettingNodeEnabled(s, Setting::pdmUserPrintMacro) || r.third < kUserQualityBase) return -1;
    LoadUserQualityByIndex(s, static_cast<int>(r.third - kUserQualityBase));
  }
  // The switch and macro number follow the load, so values loaded from the set cannot replace
  // them.
  SetSetting(s, Setting::pdmUseUserMacro, r.on);
  SetSetting(s, Setting::pdmUserPrintMacro, r.third);
  // A model with balance but no print macro shows the user choice through its balance, which then
  // has to point at the quality set.
  if (!print && balance) SetSetting(s, Setting::pdmBalanceMacro, kBalanceFromQuality);
  return 1;
}

int32_t UserMacroItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<SwitchRecord>(record);
  // With the switch on, the standard macros are not compared, only the switch and the user macro
  // number.
  if (r.on) return GetSetting(s, Setting::pdmUserPrintMacro) == r.third && GetSetting(s, Setting::pdmUseUserMacro) == r.on ? 1 : -1;
  if (item::Gate(s, 266) && GetSetting(s, Setting::pdmPrintMacro) != r.value) return -1;
  if (item::Gate(s, 268) && GetSetting(s, Setting::pdmBalanceMacro) != r.second) return -1;
  // A balance of 32 is accepted without looking at the user macro switch. Other balances need that
  // switch to be off.
  if (r.second == kBalanceFromQuality) return 1;
  return GetSetting(s, Setting::pdmUseUserMacro) == 0 ? 1 : -1;
}

int32_t UserMacroItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  // The size is answered without asking whether the model has either macro.
  if (!record) return 32;
  PutU32(record, offsetof(SwitchRecord, value), static_cast<uint32_t>(GetSetting(s, Setting::pdmPrintMacro)));
  PutU32(record, offsetof(SwitchRecord, second), static_cast<uint32_t>(GetSetting(s, Setting::pdmBalanceMacro)));
  PutU32(record, offsetof(SwitchRecord, third), static_cast<uint32_t>(GetSetting(s, Setting::pdmUserPrintMacro)));
  uint32_t on = static_cast<uint32_t>(GetSetting(s, Setting::pdmUseUserMacro));
  // On a model with balance only, the user macro counts as on just for the caller's own set, 160.
  // With another number the record reports it as off, although the stored switch may be 1.
  if (!item::Gate(s, 266) && item::Gate(s, 268) && GetSetting(s, Setting::pdmUserPrintMacro) != kOwnQualityMacro) on = 0;
  PutU32(record, offsetof(SwitchRecord, on), on);
  return 32;
}

}  // namespace hlcs::exc
