// Carrying a merged DEVMODE's public fields into the private settings: duplex, media, paper and resolution.
#include "devmode/public_apply.h"

#include "base/units.h"
#include "devmode/public_devmode.h"
#include "devmode/public_fields.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "rules/custom_sizes.h"
#include "rules/model_queries.h"
#include "rules/model_refresh.h"
#include "rules/paper_sync.h"
#include "rules/repair.h"
#include "storage/user_lists.h"

namespace hlcs::core {
namespace {

// Tests against this mask compare with ==, so a DEVMODE carrying only the length or only the width
// does not count as naming a size.
constexpr uint32_t kDmPaperSides = kDmPaperLength | kDmPaperWidth;

bool InList(int list, uint64_t value) { return IsAllowedValueByIndex(list, static_cast<int32_t>(value)) != 0; }

// ApplyDuplex - pdmFuncSelectDuplex and pdmDuplexType from the public duplex and orientation. The binding
// edge follows the sheet: long-edge types for (2, landscape) and (3, portrait), short-edge ones otherwise.
void ApplyDuplex(SettingsSession* s, const SettingsRecord* current) {
  // The values come from the merged record, so the orientation counts even when only the duplex
  // was changed by the caller. With d = 2, portrait gives firstKind false and landscape gives
  // true; with d = 3 it is the reverse.
  const int32_t d = PubI16(current, kPubDuplex);
  const bool landscape = PubI16(current, kPubOrientation) == 2;
  // Any value but 2 or 3 switches duplex off and leaves pdmDuplexType alone; a nonzero
  // wdmCustomFunc0 keeps the switch as it is.
  if (d != 2 && d != 3) {
    if (!GetSetting(s, Setting::wdmCustomFunc0)) SetSetting(s, Setting::pdmFuncSelectDuplex, 0);
    return;
  }
  const bool firstKind = (d == 2 && landscape) || (d == 3 && !landscape);
  // With duplex off until now, the stored type is ignored and the plain type 1 or 3 is set.
  if (!GetSetting(s, Setting::pdmFuncSelectDuplex)) {
    SetSetting(s, Setting::pdmFuncSelectDuplex, 1);
    SetSetting(s, Setting::pdmDuplexType, firstKind ? 1 : 3);
    return;
  }
  // With duplex already on, a type that fits the binding edge is kept. Another is exchanged for
  // its counterpart, the first matching list deciding: if firstKind is false and LongEdgeTo19
  // holds the type, it becomes 19; a type in neither list falls back to 3.
  uint64_t t = GetSetting(s, Setting::pdmDuplexType);
  if (firstKind) {
    if (!InList(ValueList::ShortEdgeDuplexTypes, t))
      t = InList(ValueList::ShortEdgeTo17, t) ? 17 : InList(ValueList::ShortEdgeTo20, t) ? 20 : 1;
  } else if (!InList(ValueList::LongEdgeDuplexTypes, t)) {
    t = InList(ValueList::LongEdgeTo19, t) ? 19 : InList(ValueList::LongEdgeTo22, t) ? 22 : 3;
  }
  SetSetting(s, Setting::pdmDuplexType, t);
}

// FitCustomSizeToPaper - a custom size that matches a standard paper is printed on that paper at 100%.
void FitCustomSizeToPaper(SettingsSession* s, const SettingsRecord* incoming, uint32_t both) {
  const uint32_t f = PubFields(incoming);
  const int32_t inCode = PubI16(incoming, kPubPaperSize);
  // The size needs both sides in both records, while a custom code below needs only the incoming
  // record's paper-size bit.
  const bool userSize = (both & kDmPaperSides) == kDmPaperSides && PubI16(incoming, kPubPaperLength) > 0 &&
                        PubI16(incoming, kPubPaperWidth) > 0 && inCode == int{kPaperUserSize};
  const bool customCode = (f & kDmPaperSize) && IsCustomSizeCode(static_cast<uint16_t>(inCode));
  // An output paper already chosen, or N-up, takes precedence over the fit.
  if (!(userSize || customCode) || GetSetting(s, Setting::pdmOutPaperSize) != kPaperSameAsSource ||
      GetSetting(s, Setting::pdmFuncSelectNup))
    return;
  // This reads the duplex settings ApplyDuplex may just have changed, so it has to run after it.
  if (GetSetting(s, Setting::pdmFuncSelectDuplex)) {
    const uint64_t type = GetSetting(s, Setting::pdmDuplexType);
    if (type < 1 || type > 3) return;
  }
  int32_t w = PubI16(incoming, kPubPaperWidth);
  int32_t l = PubI16(incoming, kPubPaperLength);
  if (customCode) {
    const int index = CustomSizeIndexOfCode(s, static_cast<uint16_t>(inCode));
    // The entry must be loaded before the two free-size settings are read. They are converted from
    // dots to tenths of a millimetre, the unit of the public width and length used otherwise.
    LoadCustomSize(s, index);
    w = static_cast<int32_t>(
        ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(GetSetting(s, Setting::wdmFreeSizeWidth)), kInch1200));
    l = static_cast<int32_t>(
        ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(GetSetting(s, Setting::wdmFreeSizeLength)), kInch1200));
  }
  const uint32_t paper = MatchPaperBySize(s, w, l, 1);
  // Without a match the output paper and scaling stay as they were.
  if (!paper) return;
  SetSetting(s, Setting::pdmOutPaperSize, paper);
  SetSetting(s, Setting::pdmExtPrintArea, 2);
  SetSetting(s, Setting::pdmFuncSelectScale, 1);
  SetSetting(s, Setting::pdmScaleType, 1);
  SetSetting(s, Setting::pdmScaleH, 100);
  SetSetting(s, Setting::pdmScaleV, 100);
}

// ApplySourcePaperOf - the source paper in dots from a custom size, or from the paper code.
// Answers false when the fields name neither.
bool ApplySourcePaperOf(SettingsSession* s, SettingsRecord* current, uint32_t f, bool customAllowed) {
  // A complete positive size wins over the paper code; a zero or negative side falls through to
  // the code.
  if (customAllowed && (f & kDmPaperSides) == kDmPaperSides && PubI16(current, kPubPaperLength) > 0 &&
      PubI16(current, kPubPaperWidth) > 0) {
    SyncSourcePaperDots(s, current);
    return true;
  }
  if (f & kDmPaperSize) {
    ApplySourcePaper(s, static_cast<uint16_t>(PubI16(current, kPubPaperSize)), Setting::dmPaperSize, current);
    return true;
  }
  return false;
}

}  // namespace

void ApplyPublicToSettings(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming) {
  if (!current || !incoming || !s || !s->record) return;
  // Duplex, media type and the first paper attempt act only on fields that both records carry.
  const uint32_t both = PubFields(incoming) & PubFields(current);
  const uint32_t flags = s->work ? s->work->mergeFlags : 0;

  if (both & kDmDuplex) ApplyDuplex(s, current);
  // Only the low 16 bits are kept: 0x10101 would be stored as 0x101.
  if (both & kDmMediaType) SetSetting(s, Setting::pdmMediaType, LoadU32(current, kPubMediaType) & 0xffff);
  if (GetSetting(s, Setting::pdmFuncSelectWaterMark) &&
      IsAllowedValue(Setting::pdmWmKind, static_cast<int32_t>(GetSettingCode(s, Setting::pdmWmKind))))
    SelectStamp(s, static_cast<int>(GetSettingCode(s, Setting::pdmWmID)));
  ApplyUserQualityFile(s);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  NotifyModules(s, ModuleEvent::SettingsReapplied, nullptr);
  SendModuleCommand(s, ModuleCommand::CmmGetData);

  // This comes before ApplyOutputPaper, which then picks up the paper chosen here.
  if (IsBuildFeature(BuildFeature::FitCustomSizeToPaper) && (flags & kMergeImageForm) &&
      GetSetting(s, Setting::pdmHidden2Func15) == 1)
    FitCustomSizeToPaper(s, incoming, both);
  if (!(flags & kMergeNoStored)) SyncResolutionFromPrintQuality(s, current);

  // The source paper: a custom size both DEVMODEs carry, else the paper code, else what the orientation needs.
  const bool bothPaperSize = (PubFields(incoming) & kDmPaperSize) && (PubFields(current) & kDmPaperSize);
  // When both records carry a paper code, it decides even if both also carry the sides. If nothing
  // was applied and orientation is shared, the current record's own fields are tried: incoming 0x1
  // and current 0x3 share only 0x1, so the second call applies the current paper code.
  if (!ApplySourcePaperOf(s, current, both & (kDmPaperSides | kDmPaperSize), !bothPaperSize) &&
      (both & kDmOrientation)) {
    const uint32_t cf = PubFields(current);
    ApplySourcePaperOf(s, current, cf & (kDmPaperSides | kDmPaperSize), !(cf & kDmPaperSize));
  }
  ApplyOutputPaper(s, static_cast<uint16_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize,
                   current);

  SetPublicStateBytes(s);
  SettingRow* other = FindSettingById(s, Setting::pdmOther);
  const uint8_t* text = GetSettingAddress(s, other);
  // Only an empty text is filled; an existing one is kept.
  if (text && text[0] == 0) SetDriverTypeText(s);
  SetSetting(s, Setting::wdmUIStart, 0);
  // The repair runs last so that it sees the values written by all steps above.
  RepairInvalidSettings(s, current, kRepairMerge);
}

}  // namespace hlcs::core
