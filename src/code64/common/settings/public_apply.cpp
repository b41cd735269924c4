// Carrying a merged DEVMODE's public fields into the private settings: duplex, media, paper and resolution.
#include "model/model_queries.h"
#include "settings/custom_sizes.h"
#include "settings/fixed_fields.h"
#include "settings/paper_sync.h"
#include "settings/public_devmode.h"
#include "settings/public_fields.h"
#include "settings/record_build.h"
#include "settings/repair.h"
#include "settings/rule_modules.h"
#include "settings/settings.h"
#include "settings/user_lists.h"
#include "settings/validation.h"

namespace hlcs::core {
namespace {

// Carries into the private settings the public fields that both the incoming and the current
// DEVMODE mark as present. ApplyPublicToSettings drives the steps, and their order matters because
// they pass results through the session's settings: duplex is written first, the custom-size fit
// reads it and may replace the paper in setting 46, and the output paper is then taken from that
// setting. The quality file and the module handlers run in between. The repair pass comes last so
// that it sees the values the other steps settled on.
constexpr uint32_t kDmPaperSides = kDmPaperLength | kDmPaperWidth;

bool InList(int list, uint64_t value) { return IsAllowedValueByIndex(list, static_cast<int32_t>(value)) != 0; }

// ApplyDuplex - pdmFuncSelectDuplex and pdmDuplexType from the public duplex and orientation. The binding
// edge follows the sheet: long-edge types for (2, landscape) and (3, portrait), short-edge ones otherwise.
void ApplyDuplex(const SettingsRecord* current, SettingsSession* s) {
  const int32_t d = PubI16(current, kPubDuplex);
  const bool landscape = PubI16(current, kPubOrientation) == 2;
  if (d != 2 && d != 3) {
    // A duplex value other than 2 or 3 turns setting 58 off, unless setting 1462 is non-zero; then
    // 58 and 94 both stay as they are.
    if (!GetSetting(s, 1462)) SetSetting(s, 58, 0);
    return;
  }
  const bool firstKind = (d == 2 && landscape) || (d == 3 && !landscape);
  // With duplex still off, the old type in 94 is not consulted: on a portrait sheet duplex 3
  // starts as type 1 and duplex 2 as type 3.
  if (!GetSetting(s, 58)) {
    SetSetting(s, 58, 1);
    SetSetting(s, 94, firstKind ? 1 : 3);
    return;
  }
  uint64_t t = GetSetting(s, 94);
  if (firstKind) {
    // A type already in list 0 is kept, so a finer choice survives the merge. Otherwise a type in
    // list 9 becomes 17, one in list 10 becomes 20, and the rest fall back to plain type 1.
    if (!InList(0, t)) t = InList(9, t) ? 17 : InList(10, t) ? 20 : 1;
  } else if (!InList(1, t)) {
    t = InList(11, t) ? 19 : InList(12, t) ? 22 : 3;
  }
  SetSetting(s, 94, t);
}

// FitCustomSizeToPaper - a custom size that matches a standard paper is printed on that paper at 100%.
void FitCustomSizeToPaper(const SettingsRecord* incoming, SettingsSession* s, uint32_t both) {
  const uint32_t f = PubFields(incoming);
  const int32_t inCode = PubI16(incoming, kPubPaperSize);
  const bool userSize = (both & kDmPaperSides) == kDmPaperSides && PubI16(incoming, kPubPaperLength) > 0 &&
                        PubI16(incoming, kPubPaperWidth) > 0 && inCode == 256;
  const bool customCode = (f & kDmPaperSize) && IsCustomSizeCode(static_cast<uint16_t>(inCode));
  if (!(userSize || customCode) || GetSetting(s, 46) != 1024 || GetSetting(s, 56)) return;
  // With duplex on, types outside 1 to 3 end the fit here, before any setting has been changed.
  if (GetSetting(s, 58)) {
    const uint64_t type = GetSetting(s, 94);
    if (type < 1 || type > 3) return;
  }
  int32_t w = PubI16(incoming, kPubPaperWidth);
  int32_t l = PubI16(incoming, kPubPaperLength);
  if (customCode) {
    // A custom code takes its size from the stored entry, not from the DEVMODE's sides, so the
    // entry is loaded before 916 and 917 are read and converted from 1200 dpi dots.
    const int index = CustomSizeIndexOfCode(static_cast<uint16_t>(inCode), s);
    LoadCustomSize(s, index);
    w = static_cast<int32_t>(ConvertDotsToUser(1, static_cast<uint32_t>(GetSetting(s, 916)), 1200));
    l = static_cast<int32_t>(ConvertDotsToUser(1, static_cast<uint32_t>(GetSetting(s, 917)), 1200));
  }
  const uint32_t paper = MatchPaperBySize(s, w, l, 1);
  if (!paper) return;
  SetSetting(s, 46, paper);
  SetSetting(s, 173, 2);
  SetSetting(s, 55, 1);
  SetSetting(s, 87, 1);
  SetSetting(s, 89, 100);
  SetSetting(s, 90, 100);
}

// ApplySourcePaperOf - the source paper in dots from a custom size, or from the paper code.
// Answers false when the fields name neither.
bool ApplySourcePaperOf(SettingsRecord* current, SettingsSession* s, uint32_t f, bool customAllowed) {
  if (customAllowed && (f & kDmPaperSides) == kDmPaperSides && PubI16(current, kPubPaperLength) > 0 &&
      PubI16(current, kPubPaperWidth) > 0) {
    SyncSourcePaperDots(current, s);
    return true;
  }
  if (f & kDmPaperSize) {
    ApplySourcePaper(static_cast<uint16_t>(PubI16(current, kPubPaperSize)), 8, s, current);
    return true;
  }
  return false;
}

}  // namespace

void ApplyPublicToSettings(SettingsRecord* current, const SettingsRecord* incoming, SettingsSession* s) {
  if (!current || !incoming || !s || !s->record) return;
  const uint32_t both = PubFields(incoming) & PubFields(current);
  // Without a work block the flags count as 0, which skips the custom-size fit but still lets the
  // resolution sync run.
  const uint32_t flags = s->work ? s->work->mergeFlags : 0;

  if (both & kDmDuplex) ApplyDuplex(current, s);
  if (both & kDmMediaType) SetSetting(s, 54, LoadU32(current, kPubMediaType) & 0xffff);
  if (GetSetting(s, 60) && IsAllowedValue(117, static_cast<int32_t>(GetSettingCode(s, 117))))
    SelectStamp(s, static_cast<int>(GetSettingCode(s, 118)));
  ApplyUserQualityFile(s);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  NotifyModules(s, ModuleEvent::SettingsReapplied, nullptr);
  SendModuleCommand(s, ModuleCommand::CmmGetData);

  if (IsBuildFeature(BuildFeature::FitCustomSizeToPaper) && (flags & kMergeImageForm) && GetSetting(s, 462) == 1)
    FitCustomSizeToPaper(incoming, s, both);
  if (!(flags & kMergeNoStored)) SyncResolutionFromPrintQuality(current, s);

  // The source paper: a custom size both DEVMODEs carry, else the paper code, else what the orientation needs.
  const bool bothPaperSize = (PubFields(incoming) & kDmPaperSize) && (PubFields(current) & kDmPaperSize);
  // Custom sides are tried only when the paper code is not in both DEVMODEs; with all three bits
  // in both, the code wins. If neither source applies but the orientation was merged, the current
  // record's own field bits are tried instead.
  if (!ApplySourcePaperOf(current, s, both & (kDmPaperSides | kDmPaperSize), !bothPaperSize) &&
      (both & kDmOrientation)) {
    const uint32_t cf = PubFields(current);
    ApplySourcePaperOf(current, s, cf & (kDmPaperSides | kDmPaperSize), !(cf & kDmPaperSize));
  }
  ApplyOutputPaper(static_cast<uint16_t>(GetSetting(s, 46)), 46, s, current);

  SetPublicStateBytes(s);
  SettingRow* other = FindSettingById(s, 10274);
  const uint8_t* text = GetSettingAddress(s, other);
  if (text && text[0] == 0) SetDriverTypeText(s);
  SetSetting(s, 989, 0);
  RepairInvalidSettings(current, s, kRepairMerge);
}

}  // namespace hlcs::core
