// The merge of an incoming DEVMODE's public fields into the session's record, as its dmFields asks.
#include "devmode/public_merge.h"

#include <cstring>

#include "base/units.h"
#include "devmode/public_devmode.h"
#include "devmode/public_fields.h"
#include "record/access.h"
#include "record/history.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/model_queries.h"
#include "rules/public_acceptance.h"
#include "rules/resolution_cap.h"
#include "rules/resolution_codes.h"
#include "rules/validation.h"
#include "storage/user_lists.h"

namespace hlcs::core {
namespace {

// Copies the fields named by the incoming dmFields into the session's record, then lets the model
// accept the copied values or replaces them. MergePublicFields runs the steps in an order that
// matters: the raw copy comes first, orientation is settled before MergePaper reads it, and print
// quality is settled before dmYResolution is made equal to it. Public fields are written through
// the current record, while custom paper sizes are also carried into the session's free-size
// settings. The dmFields bits of the current record are set or cleared along the way to match the
// outcome.
constexpr uint32_t kDmPaperSides = kDmPaperLength | kDmPaperWidth;

// Without a work block no flag counts as set, so no stored user quality is loaded but the
// resolution cap still applies.
uint32_t MergeFlags(const SettingsSession* s) { return s->work ? s->work->mergeFlags : 0; }
bool Landscape(const SettingsRecord* r) { return PubI16(r, kPubOrientation) == 2; }

// RaiseResolutionProposal - event ResolutionProposal over {current DEVMODE, row, value}; the value the modules leave.
int32_t RaiseResolutionProposal(SettingsSession* s, SettingsRecord* current, SettingRow* row, int32_t value) {
  // The block goes out by address and its value is read back afterwards. If nobody changes it, the
  // caller gets its own value returned.
  RowDefaultParameter block{current, row, static_cast<uint32_t>(value)};
  NotifyModules(s, ModuleEvent::ResolutionProposal, &block);
  return static_cast<int32_t>(block.value);
}

bool ModelTakes(SettingsSession* s, uint32_t id, int32_t value) {
  // A denied value counts as taken here, just like a valid one. Any other answer keeps the
  // resolution search going or raises a proposal.
  const int answer = CheckValueAgainstModel(s, FindSettingById(s, id), id, value);
  return answer == kCheckValid || answer == kCheckDenied;
}

void SwapSidesInLandscape(SettingsRecord* r) {
  // Portrait sizes pass unchanged; in landscape, length 2970 and width 2100 become 2100 and 2970.
  // A second call would turn them back, so a stored size must pass through here once.
  if (!Landscape(r)) return;
  const uint16_t length = LoadU16(r, kPubPaperLength);
  StoreU16(r, kPubPaperLength, LoadU16(r, kPubPaperWidth));
  StoreU16(r, kPubPaperWidth, length);
}

// WriteFreeSizeFromPublic - pdmPaperFreeSizeLength and pdmPaperFreeSizeWidth (1/1200 inch) from the
// public length and width (0.1 mm).
void WriteFreeSizeFromPublic(SettingsSession* s, const SettingsRecord* r) {
  // A length of 2540 (254 mm, 10 inches) becomes 12000. The value is cast to unsigned, so a
  // negative side would turn huge; both callers test for sides of at least 1 beforehand.
  SetSetting(s, Setting::pdmPaperFreeSizeLength,
             ConvertUserToDots(kUnitTenthMm, static_cast<uint32_t>(PubI16(r, kPubPaperLength)), kInch1200));
  SetSetting(s, Setting::pdmPaperFreeSizeWidth,
             ConvertUserToDots(kUnitTenthMm, static_cast<uint32_t>(PubI16(r, kPubPaperWidth)), kInch1200));
}

// TakeModelPaperSize - the public length and width of the current paper code from the model, when known.
void TakeModelPaperSize(SettingsSession* s, SettingsRecord* r) {
  SIZE size{};
  // A paper the model cannot size leaves the public sides as they were. In the result, cy is the
  // length and cx the width.
  if (!GetModelPaperSize(s, &size, Setting::dmPaperSize)) return;
  SetPubI16(r, kPubPaperLength, size.cy);
  SetPubI16(r, kPubPaperWidth, size.cx);
}

// LoadCustomSizeSlot - the length and width of a model custom-size code from its slot (0.1 mm).
void LoadCustomSizeSlot(SettingsSession* s, SettingsRecord* r, uint32_t code) {
  // The order counts: the custom sizes are synced before the code's index is looked up, and the
  // table is read only after the free size has been passed to the slot.
  SyncCustomSizes(s);
  const int index = CustomSizeIndexOfCode(s, code);
  CopyFreeSizeToSlot(s, code, index);
  const CustomSizeEntry* table = GetCustomSizeTable(s);
  // Without a table, or with an index outside it, the record keeps the sides it already has.
  if (!table || index < 0 || index >= kCustomSizeEntries) return;
  SetPubI16(
      r, kPubPaperLength,
      static_cast<int32_t>(ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(table[index].length), kInch1200)));
  SetPubI16(
      r, kPubPaperWidth,
      static_cast<int32_t>(ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(table[index].width), kInch1200)));
}

// MergePaper - paper size, custom size, orientation-dependent size or form name of the incoming DEVMODE.
void MergePaper(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming, uint32_t f) {
  // Where the public paper lies as the page does, custom sizes turn with the orientation.
  const bool pageOriented = CurrentVariant().paperInPageOrientation;
  const int32_t inCode = PubI16(incoming, kPubPaperSize);
  const int32_t inLength = PubI16(incoming, kPubPaperLength);
  const int32_t inWidth = PubI16(incoming, kPubPaperWidth);
  const bool oversize = GetSetting(s, Setting::pdmFuncSelectFreeShortOver) == 1;

  uint32_t w = f;
  // The user-size code has no size of its own, so the request is turned into one for a length and
  // a width. A request with only kDmPaperSize set ends up with both side bits and no paper size
  // bit.
  if (inCode == int{kPaperUserSize}) w = (w & ~kDmPaperSize) | kDmPaperSides;
  // This must follow the line above, because it wins over it: with this function on, the side bits
  // are gone, the custom-size branch cannot be taken, and the paper code alone decides.
  if (oversize) w = (w & ~kDmPaperSides) | kDmPaperSize;

  const bool customCode = IsCustomOrUserPaperCode(static_cast<uint16_t>(inCode)) != 0;
  // Both sides must be asked for and be at least 1. A request with only a length, or with a zero
  // width, is not a custom size.
  const bool sides = (w & kDmPaperSides) == kDmPaperSides && inLength >= 1 && inWidth >= 1;
  // A paper code normally outranks the sides. Only where the paper lies as the page does, and the
  // code is itself a custom or user one, do the sides win although the paper size bit is set.
  if (sides && (!(w & kDmPaperSize) || (pageOriented && customCode))) {
    // A custom size.
    SetPubI16(current, kPubPaperSize, pageOriented && !customCode ? int{kPaperUserSize} : inCode);
    SetPubI16(current, kPubPaperLength, inLength);
    SetPubI16(current, kPubPaperWidth, inWidth);
    SetPubFieldBits(current, kDmPaperSides, true);
    SetPubFieldBits(current, kDmPaperSize, GetSetting(s, Setting::pdmHidden2Func24) != 0);
    if (pageOriented) SwapSidesInLandscape(current);
    uint64_t block[1] = {reinterpret_cast<uintptr_t>(current)};
    // Sent once the sides are stored and turned, but before the free-size settings are written, so
    // a change made to the record through this pointer still reaches those settings.
    NotifyModules(s, ModuleEvent::CustomSizeTaken, block);
    WriteFreeSizeFromPublic(s, current);
    return;
  }

  if (w & kDmPaperSize) {
    const uint32_t code = static_cast<uint16_t>(inCode);
    // Three outcomes for a code: a model custom size takes its sides from its slot, a code the
    // model offers takes them from the model, and any other code falls back to the default.
    if (IsModelCustomSizeCode(s, code)) {
      SetPubI16(current, kPubPaperSize, inCode);
      if (oversize) {
        SetPubFieldBits(current, kDmPaperSides, false);
      } else {
        LoadCustomSizeSlot(s, current, code);
        if (pageOriented) SwapSidesInLandscape(current);
        // The side bits are set only for a slot size. For the other codes they are cleared, so the
        // sides in the record do not count as a request of their own.
        SetPubFieldBits(current, kDmPaperSides, true);
      }
    } else if (IsValueOfferedByModel(s, Setting::dmPaperSize, inCode) == 1) {
      SetPubI16(current, kPubPaperSize, inCode);
      SetPubFieldBits(current, kDmPaperSides, false);
      if (!oversize) TakeModelPaperSize(s, current);
    } else {
      FallBackPublicField(s, current, Setting::dmPaperSize);
      SetPubFieldBits(current, kDmPaperSides, false);
    }
    SetPubFieldBits(current, kDmPaperSize, true);
    return;
  }

  // Only the orientation changes, so the paper held in the current record is kept and its sides
  // are brought in line. The new orientation is already stored by now.
  if (w & kDmOrientation) {
    const uint32_t cf = PubFields(current);
    const int32_t code = PubI16(current, kPubPaperSize);
    const bool modelCustom = IsModelCustomSizeCode(s, static_cast<uint16_t>(code)) != 0;
    if (pageOriented) {
      // The same custom-size test as above, but made on the current record's own bits and sides
      // rather than on the incoming ones.
      const bool heldCustom = (cf & kDmPaperSides) == kDmPaperSides && PubI16(current, kPubPaperLength) >= 1 &&
                              PubI16(current, kPubPaperWidth) >= 1 &&
                              (!(cf & kDmPaperSize) || IsCustomOrUserPaperCode(static_cast<uint16_t>(code)));
      if (heldCustom) {
        SwapSidesInLandscape(current);
        // Follows the swap so that the free-size settings receive the turned sides.
        WriteFreeSizeFromPublic(s, current);
      } else if (cf & kDmPaperSize) {
        if (modelCustom) {
          SwapSidesInLandscape(current);
        } else {
          TakeModelPaperSize(s, current);
        }
      }
    } else if ((cf & kDmPaperSize) && !modelCustom) {
      TakeModelPaperSize(s, current);
    }
    return;
  }

  // The form name counts only when the request led to none of the branches above, each of which
  // returns. The raw copy did not move it, so it is taken from the incoming bytes here.
  if (w & kDmFormName) {
    char16_t name[kFormNameChars];
    std::memcpy(name, incoming->bytes + kPubFormName, sizeof name);
    if (name[0] == 0) {
      StoreFormName(current, nullptr, 0);
      SetPubFieldBits(current, kDmFormName, false);
    } else if (IsFormNameEmpty(current)) {
      // A record that holds no form name does not take the incoming one; it stays empty and its
      // bit is cleared.
      SetPubFieldBits(current, kDmFormName, false);
    } else {
      StoreFormName(current, name, kFormNameChars - 1);
      SetPubFieldBits(current, kDmFormName, true);
    }
  }
}

// MergeBounded - dmScale or dmCopies within the model-information bounds, or the Numeric item's range.
void MergeBounded(SettingsSession* s, SettingsRecord* current, uint32_t id, ModelSlot::Id loSlot, ModelSlot::Id hiSlot,
                  int32_t replacement) {
  int32_t lo = s->modelInfo ? static_cast<int32_t>(s->modelInfo->Int(loSlot)) : 1;
  int32_t hi = s->modelInfo ? static_cast<int32_t>(s->modelInfo->Int(hiSlot)) : 999;
  // A Numeric item's range replaces both bounds; otherwise those from the model information, or 1
  // to 999, stand. With 1 to 999, a request for 1200 copies becomes 1, the replacement, and not
  // 999.
  FieldNumericRange(s, id, &lo, &hi);
  const int32_t v = GetPublicField(current, id);
  if (v < lo || v > hi) SetPublicField(current, id, replacement);
}

// AcceptOr - keeps an accepted value (already copied), else stores the replacement; answers acceptance.
bool AcceptOr(SettingsSession* s, SettingsRecord* current, uint32_t id, int32_t replacement) {
  if (AcceptPublicValue(s, id, GetPublicField(current, id))) return true;
  SetPublicField(current, id, replacement);
  return false;
}
// Unlike AcceptOr, the replacement is not a fixed number but the default FallBackPublicField finds
// for the field.
bool AcceptOrFallBack(SettingsSession* s, SettingsRecord* current, uint32_t id) {
  if (AcceptPublicValue(s, id, GetPublicField(current, id))) return true;
  FallBackPublicField(s, current, id);
  return false;
}

}  // namespace

void MergePublicFields(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming) {
  if (!current || !incoming || !s) return;
  const uint32_t f = PubFields(incoming);

  // The raw copy of the numeric fields the incoming dmFields names (the form name is no numeric field).
  for (const PublicFieldBitRow& field : kPublicFieldBits)
    if (f & field.bit) SetPublicField(current, field.id, GetPublicField(incoming, field.id));

  if (f & kDmDefaultSource) {
    // The answer is ignored on purpose of the rule that follows: the bit is set whether the source
    // was kept or replaced, since the record holds a usable value either way.
    AcceptOrFallBack(s, current, Setting::dmDefaultSource);
    SetPubFieldBits(current, kDmDefaultSource, true);
  }
  // Must come before MergePaper, which swaps sides according to the orientation left here.
  if (f & kDmOrientation) {
    AcceptOrFallBack(s, current, Setting::dmOrientation);
    SetPubFieldBits(current, kDmOrientation, true);
  }
  MergePaper(s, current, incoming, f);

  if (f & kDmScale) MergeBounded(s, current, Setting::dmScale, ModelSlot::ScaleMinimum, ModelSlot::ScaleMaximum, 100);
  // The scale bit is cleared whether or not a scale came in; the value itself stays in the record.
  SetPubFieldBits(current, kDmScale, false);
  if (f & kDmCopies) {
    MergeBounded(s, current, Setting::dmCopies, ModelSlot::CopiesMinimum, ModelSlot::CopiesMaximum, 1);
    SetPubFieldBits(current, kDmCopies, true);
  }
  // A refused media type becomes 1. The dmFields bit is left as it was in both cases.
  if (f & kDmMediaType) AcceptOr(s, current, Setting::dmMediaType, 1);
  if (f & kDmPrintQuality) MergePrintQuality(s, current, incoming);
  // This overrides any incoming dmYResolution that the raw copy stored: with a quality of 600 and
  // an incoming 300, the field ends as 600. It also runs when no print quality was asked for.
  SetPubI16(current, kPubYResolution, PubI16(current, kPubPrintQuality));
  SetPubFieldBits(current, kDmYResolution, true);

  if (f & kDmDuplex) {
    AcceptOrFallBack(s, current, Setting::dmDuplex);
    SetPubFieldBits(current, kDmDuplex, true);
  }
  if (f & kDmColor) {
    AcceptOr(s, current, Setting::dmColor, 1);
    SetPubFieldBits(current, kDmColor, true);
  }
  // The bit is set only for an accepted value. A refused one is stored as 3 and leaves the bit
  // alone.
  if ((f & kDmTTOption) && AcceptOr(s, current, Setting::dmTTOption, 3)) SetPubFieldBits(current, kDmTTOption, true);

  // Collate follows the incoming request, or the sort function, when the model offers sorting.
  SetPubFieldBits(current, kDmCollate, false);
  SetPubI16(current, kPubCollate, 0);
  // Without sorting in the model, collate stays 0 with its bit cleared. With it, an incoming
  // collate counts as on only when it is exactly 1.
  if (HasOption119(s) == 1) {
    SetPubFieldBits(current, kDmCollate, true);
    const bool on =
        (f & kDmCollate) ? PubI16(incoming, kPubCollate) == 1 : GetSetting(s, Setting::pdmFuncSelectSort) != 0;
    SetPubI16(current, kPubCollate, on ? 1 : 0);
  }

  constexpr struct {
    uint32_t bit;
    uint32_t id;
  } kIcm[] = {{kDmICMMethod, Setting::dmICMMethod},
              {kDmICMIntent, Setting::dmICMIntent},
              {kDmDitherType, Setting::dmDitherType}};
  // These fields follow the dmTTOption rule: a refused value becomes 1 and does not set its bit.
  for (const auto& field : kIcm)
    if ((f & field.bit) && AcceptOr(s, current, field.id, 1)) SetPubFieldBits(current, field.bit, true);
}

void MergePrintQuality(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming) {
  if (!current || !incoming || !s) return;

  // The incoming quality: a resolution class falls back, an accepted value is taken, any other is proposed.
  const int32_t q = PubI16(incoming, kPubPrintQuality);
  int32_t proposal = 0;
  // The range -4 to -1 holds the Windows classes from high to draft, which name no dpi. They are
  // replaced by the model default, or by 600 when the model has no print quality item.
  if (q >= -4 && q <= -1) {
    if (GetEffectiveItemNode(s, Setting::dmPrintQuality)) {
      FallBackPublicField(s, current, Setting::dmPrintQuality);
    } else {
      SetPubI16(current, kPubPrintQuality, 600);
    }
  } else if (AcceptPublicValue(s, Setting::dmPrintQuality, q)) {
    SetPubI16(current, kPubPrintQuality, q);
  } else if (SettingRow* row = FindSettingById(s, Setting::pdmDstResolutionW);
             row && (proposal = RaiseResolutionProposal(s, current, row, q)) > 0) {
    SetPubI16(current, kPubPrintQuality, proposal);
  } else if (row && GetEffectiveItemNode(s, Setting::dmPrintQuality)) {
    // No module proposed a resolution (a model without a device-resolution item gives 0): the model default.
    FallBackPublicField(s, current, Setting::dmPrintQuality);
  } else {
    // Reached when there is no pdmDstResolutionW row, or no proposal above 0 and no print quality
    // item to take a default from.
    SetPubI16(current, kPubPrintQuality, 600);
  }

  // The device resolution: a dpi of pdmDstResolutionW, or a resolution code of pdmDstResolutionBoth for a
  // Numeric item.
  const int32_t quality = PubI16(current, kPubPrintQuality);
  // r and sid belong together: r is a dpi while sid is pdmDstResolutionW and a resolution code
  // once sid is pdmDstResolutionBoth.
  int32_t r = quality;
  uint32_t sid = Setting::pdmDstResolutionW;
  if (FieldUiType(s, Setting::pdmDstResolutionW) == kUiNumeric) {
    sid = Setting::pdmDstResolutionBoth;
    r = static_cast<int32_t>(GetSetting(s, Setting::pdmDstResolutionBoth));
    const ResolutionRow* row = FindResolutionEntry(r);
    // Several codes can share one horizontal dpi. With a user macro in use, the code already held
    // is kept if its dpi matches, where a fresh lookup could pick a different one.
    if (!(GetSetting(s, Setting::pdmUseUserMacro) == 1 && row && row->horizontal == quality)) {
      // Steps through the codes of this dpi until the model takes one; 0 ends the search. Then r
      // becomes the plain dpi, which goes through the model check and possible proposal below.
      r = FindResolutionCodeByDpi(quality);
      while (r != 0 && !ModelTakes(s, Setting::pdmDstResolutionBoth, r)) r = FindNextResolutionCodeByDpi(quality, r);
      if (r == 0) r = quality;
    }
  }
  if (SettingRow* row = FindSettingById(s, sid); row && !ModelTakes(s, sid, r)) {
    // A proposal of 0 or less is no resolution: the value found so far stays.
    if (const int32_t p = RaiseResolutionProposal(s, current, row, r); p > 0) r = p;
  }
  if (sid == Setting::pdmDstResolutionW) {
    SetPubI16(current, kPubPrintQuality, r);
  } else if (const ResolutionRow* row = FindResolutionEntry(r)) {
    // A code is turned back into its horizontal dpi, because the public field holds dpi. A value
    // without a table row leaves the quality unchanged.
    SetPubI16(current, kPubPrintQuality, row->horizontal);
  }

  // A stored user quality that the merge is allowed to load decides the resolution.
  const uint32_t flags = MergeFlags(s);
  const uint64_t macro = GetSetting(s, Setting::pdmUserPrintMacro);
  if (GetSetting(s, Setting::pdmUseUserMacro) == 1 && (flags & kMergeDocumentProperties) &&
      (flags & kMergeWorkPrompt) &&
      ((macro >= kMacroStoredQualityFirst && macro <= kMacroStoredQualityLast) || macro == kMacroApplicationQuality)) {
    const int32_t before = PubI16(current, kPubPrintQuality);
    // Loading a stored quality changes the session's settings, so they are pushed first and popped
    // once the resolution has been read. Reading after the pop would give the old value, and the
    // public field is written only after the pop so that the restore cannot undo it.
    PushSettingsHistory(s);
    // The index counts from the first stored quality, so kMacroStoredQualityFirst itself loads
    // index 0.
    LoadUserQualityByIndex(s, static_cast<int>(macro - kMacroStoredQualityFirst));
    const int32_t loaded = static_cast<int16_t>(GetSetting(s, Setting::pdmDstResolutionW));
    PopSettingsHistory(s, 1);
    if (loaded != before) SetPubI16(current, kPubPrintQuality, loaded);
  }

  if (!(flags & kMergeNoStored)) {
    // Applied last, so a nonzero cap replaces whatever the steps above settled on. A cap of 0
    // means there is none.
    if (const uint16_t cap = GetResolutionCap(s, 0)) SetPubI16(current, kPubPrintQuality, cap);
  }
  SetPubFieldBits(current, kDmPrintQuality, true);
}

}  // namespace hlcs::core
