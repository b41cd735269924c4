// The paper-inch size rule module: inch custom sizes of the input dialogs and the length and width control limits.
#include "modules/paper_inch_module.h"

#include <iterator>

#include "base/units.h"
#include "record/access.h"
#include "record/paper_codes.h"
#include "record/user_units.h"
#include "record/symbols.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/model_conditions.h"
#include "rules/node_range.h"
#include "rules/paper_size_limits.h"
#include "rules/predicates.h"

namespace hlcs::core {

namespace {

// Limits for page 1017 come from the wdmFreeSize tray and orientation. Page 1041 uses the paper or
// the print free-size pair, chosen by wdmInputFreeSizeType. GetPaperLimitsOfPage answers 0 for
// every other page.
constexpr intptr_t kFreeSizePage = 1017;
constexpr intptr_t kFreeSizeInputPage = 1041;
// The paper choices whose change brings the paper settings in step (event InchSlotsApply).
constexpr int32_t kPaperSizeChoice = 2017, kPrintSizeChoice = 2023, kBasicPrintSizeChoice = 2053;

// Length and width controls of the two custom-size dialogs (edits and spins).
constexpr int32_t kLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401, 2682, 2683, 2684, 2685, 2686, 2687};
// Index for index the counterpart of kLengthControls, but 2688 belongs to neither list: the last
// length id is 2687 and the first width id is 2689. An id must stay in one list only, because
// IsPaperLengthControl tests lengths first.
constexpr int32_t kWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399, 2689, 2690, 2691, 2692, 2693, 2694};
// Edits that take the inch handling (event InchEditHandled).
constexpr int32_t kInchHandledEdits[] = {2220, 2224, 2392, 2394, 2398, 2400, 2682, 2683, 2684, 2689, 2690, 2691};

// Half-open search: last points one past the final id and is never read.
bool In(const int32_t* first, const int32_t* last, int32_t id) {
  for (; first != last; ++first)
    if (*first == id) return true;
  return false;
}

// Direction - of an input-dialog control: the inch setting it edits, or 0. edits picks the edit or spin ids.
uint32_t InputDirection(const ModuleControlRow* control, bool edits) {
  // Edits and spins sit in adjacent runs of three ids, so the caller has to say which run it
  // means. With edits true, 2683 lies in 2682 to 2684 and gives the length setting; with edits
  // false the length run is 2685 to 2687, so the same id gives 0.
  if (!control) return 0;
  const int32_t id = control->controlId;
  const int32_t length = edits ? 2682 : 2685;
  const int32_t width = edits ? 2689 : 2692;
  if (id >= length && id < length + 3) return Setting::pdmPaperINCHLength;
  if (id >= width && id < width + 3) return Setting::pdmPaperINCHWidth;
  return 0;
}

// IsInchInput - a user paper size shown in inches in the input dialog.
bool IsInchInput(const SettingsSession* s) {
  // All three conditions must hold before the inch settings are read or written by the control,
  // clamp and DEVMODE events. The limits, slots and edit-handled events do not ask this.
  return GetSetting(s, Setting::dmPaperSize) == kPaperUserSize && GetSetting(s, Setting::pdmDspUnit) != 0 &&
         GetSetting(s, Setting::wdmInputFreeSizeType) == 1;
}

// Keeps the low 16 bits and reads them as signed, so a stored 0xFFFF becomes -1 instead of 65535.
int32_t Signed16(const SettingsSession* s, uint32_t id) { return static_cast<int16_t>(GetSetting(s, id)); }

// ToPaperField - a size in tenths of a millimetre, held within the DEVMODE's 16-bit field rather than wrapped.
short ToPaperField(uint32_t tenthMm) { return static_cast<short>(tenthMm > 32767 ? 32767 : tenthMm); }

// NonNegative - a public paper field as a size (a negative value counts as none).
uint32_t NonNegative(short tenthMm) { return tenthMm < 0 ? 0u : static_cast<uint32_t>(tenthMm); }

// ControlEvent - the read, write and 1/1200-inch events of an input control under inch input.
void ControlEvent(SettingsSession* s, int event, PaperInchControlParameter* p) {
  const bool spin = event == ModuleEvent::InchSpinWrite;
  const uint32_t id = InputDirection(p->control, !spin);
  // A control outside the chosen run has no inch setting, and the event then leaves both the
  // settings and p untouched.
  if (!id) return;
  switch (event) {
    case ModuleEvent::InchEditRead:
    case ModuleEvent::InchSpinRead: p->value = static_cast<int64_t>(GetSetting(s, id)); break;
    case ModuleEvent::InchEditWrite:
    case ModuleEvent::InchSpinWrite: SetSetting(s, id, static_cast<uint64_t>(p->value)); break;
    default:  // 41, 55: from 1/1200 inch
      // The dots become the unit on display. 1200 dots are one inch, which is 254 in tenths of a
      // millimetre or 100 in hundredths of an inch.
      SetSetting(s, id,
                 ConvertDotsToUser(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch,
                                   static_cast<uint32_t>(p->value), kInch1200));
      break;
  }
}

// IsControlHidden - whether the property sheets hide a control of a page (none shows without them).
bool IsControlHidden(const SettingsSession* s, const UiPage* page, const UiControl* control) {
  const CoreVariant& v = CurrentVariant();
  // Either of the two low state bits counts as hidden; the higher bits do not matter here.
  return v.controlState && (v.controlState(s, page->pageId, control->controlId) & 3) != 0;
}

// ClampToControl - a display-unit size u of the dots given, held within its control's display range where the
// dots lie within the range of the control's Numeric item.
void ClampToControl(SettingsSession* s, const UiControl* control, uint32_t dots, uint32_t* u) {
  // The range lookup takes a module control row, so a temporary one is built from the control's
  // id.
  const ModuleControlRow row{control->controlId, 0};
  ModelItemRef item = FindItemNodeByKeywordW(s, static_cast<uint16_t>(control->key));
  int32_t umin = 0, umax = 0, imin = 0, imax = 0;
  // Without both ranges there is nothing to hold the size against, and u keeps its converted
  // value.
  if (!GetNodeRangeInUserUnits(s, &row, item, &umin, &umax) || !ItemNumericRange(item, &imin, &imax)) return;
  const auto d = static_cast<int64_t>(dots);
  // Only a conversion that stepped over the edge is pulled back. With a maximum of 14400 dots
  // shown as 1200, 14400 dots converted to 1201 become 1200, while 15000 dots converted to 1250
  // stay 1250 because the dots themselves are beyond the range.
  if (d <= imax && *u > static_cast<uint32_t>(umax)) *u = static_cast<uint32_t>(umax);
  if (d >= imin && *u < static_cast<uint32_t>(umin)) *u = static_cast<uint32_t>(umin);
}

// ApplySlotsForItem - the custom-size page's slots applied, and the paper settings of a changed paper choice.
void ApplySlotsForItem(SettingsSession* s, const InchSlotsParameter* p) {
  const CoreVariant& v = CurrentVariant();
  // Runs before the item test below, so a parameter with a page but no item still applies the
  // slots. A variant without the userInterfaceStateOn callback skips them.
  if (p->page && p->page->pageId == kFreeSizePage && v.userInterfaceStateOn && v.userInterfaceStateOn(s))
    for (int n = 0; n < GetCustomSizeSlotCount(s); ++n) ApplyCustomSizeEntry(s, n);
  if (!p->item) return;
  const int key = ItemKeyword(p->item);
  for (int i = 0; i < kPageCount; ++i) {
    // The first page holding a control for the key decides. The search ends there even if that
    // control is none of the three paper choices.
    const UiControl* control = FindUiControlByKey(s, &s->pages[i], key);
    if (!control) continue;
    if (control->controlId == kPaperSizeChoice) SyncPaperSettings(s, ModuleCommand::PaperFreeSize);
    else if (control->controlId == kPrintSizeChoice || control->controlId == kBasicPrintSizeChoice)
      SyncPaperSettings(s, ModuleCommand::PrintFreeSize);
    return;
  }
}

}  // namespace

const UiControl* FindPaperInchControl(const SettingsSession* s, const UiPage* page, int length) {
  if (!s || !page) return nullptr;
  const int32_t first = length ? 2682 : 2689;
  for (int32_t id = first; id < first + 3; ++id) {
    // Ids are tried in ascending order, so the lowest one that is present and not hidden wins.
    const UiControl* control = FindUiControlById(s, page, id);
    if (control && !IsControlHidden(s, page, control)) return control;
  }
  return nullptr;
}

void ClampPaperInchSize(SettingsSession* s) {
  if (!s || !s->record) return;
  const auto length = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperINCHLength));
  const auto width = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperINCHWidth));
  const auto lengthDots = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperFreeSizeLength));
  const auto widthDots = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperFreeSizeWidth));
  const int unit = IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch;
  uint32_t lengthUser = ConvertDotsToUser(unit, lengthDots, kInch1200);
  uint32_t widthUser = ConvertDotsToUser(unit, widthDots, kInch1200);
  const UiPage* page = FindUiPage(s, kFreeSizeInputPage);
  const UiControl* lengthControl = FindPaperInchControl(s, page, 1);
  const UiControl* widthControl = FindPaperInchControl(s, page, 0);
  // Both controls are needed before anything is written, so length and width are never brought up
  // to date one without the other.
  if (!lengthControl || !widthControl) return;
  ClampToControl(s, lengthControl, lengthDots, &lengthUser);
  ClampToControl(s, widthControl, widthDots, &widthUser);
  // Equal values are not set again.
  if (lengthUser != length) SetSetting(s, Setting::pdmPaperINCHLength, lengthUser);
  if (widthUser != width) SetSetting(s, Setting::pdmPaperINCHWidth, widthUser);
}

int GetPaperInchLimitsForControl(const SettingsSession* s, const ModuleControlRow* control, uint32_t* maximum,
                                 uint32_t* minimum) {
  // Only the page differs from GetPaperLimitsOfPage: the active one is used.
  return s ? GetPaperLimitsOfPage(s, s->activePage, control, maximum, minimum) : 0;
}

int GetPaperLimitsOfPage(const SettingsSession* s, intptr_t pageId, const ModuleControlRow* control,
                         uint32_t* maximum, uint32_t* minimum) {
  if (!s || !control || !maximum || !minimum) return 0;
  uint32_t tray = 0, orient = 0;
  if (pageId == kFreeSizePage) {
    tray = Setting::wdmFreeSizeTray;
    orient = Setting::wdmFreeSizeOrient;
  } else if (pageId == kFreeSizeInputPage) {
    // The input page serves two kinds of size; type 1 is the paper size, any other value the print
    // size.
    const bool paper = GetSetting(s, Setting::wdmInputFreeSizeType) == 1;
    tray = paper ? Setting::pdmPaperFreeSizeTray : Setting::pdmPrintFreeSizeTray;
    orient = paper ? Setting::pdmPaperFreeSizeOrient : Setting::pdmPrintFreeSizeOrient;
  } else {
    return 0;
  }
  const int length = IsPaperLengthControl(control->controlId);
  // The -1 of an unrelated control must stop here, since the last argument below is a length flag
  // and -1 would pass as non-zero.
  if (length < 0) return 0;
  return GetPaperSizeLimits(s, Signed16(s, tray), Signed16(s, orient), maximum, minimum, length);
}

int IsPaperLengthControl(int controlId) {
  if (In(std::begin(kLengthControls), std::end(kLengthControls), controlId)) return 1;
  if (In(std::begin(kWidthControls), std::end(kWidthControls), controlId)) return 0;
  return -1;
}

int PaperInchModuleEvent(SettingsSession* s, int event, void* parameter, void*) {
  // Relies on the numeric order of ModuleEvent: an event numbered between InchEditRead and
  // InchSlotsApply is claimed here, and the two events outside that run are named separately.
  const bool handled = (event >= ModuleEvent::InchEditRead && event <= ModuleEvent::InchSlotsApply) ||
                       event == ModuleEvent::InchEditHandled || event == ModuleEvent::InchSpinFromDots;
  if (!handled) return 0;
  // An event of this module answers 1 even without a session or when its case does nothing; 0 is
  // kept for events that are not its own.
  if (!s) return 1;
  switch (event) {
    case ModuleEvent::InchEditRead:
    case ModuleEvent::InchEditWrite:
    case ModuleEvent::InchSpinRead:
    case ModuleEvent::InchEditFromDots:
    case ModuleEvent::InchSpinWrite:
    case ModuleEvent::InchSpinFromDots:
      if (parameter && IsInchInput(s)) ControlEvent(s, event, static_cast<PaperInchControlParameter*>(parameter));
      break;
    case ModuleEvent::InchSizeClamp:
      if (IsInchInput(s)) ClampPaperInchSize(s);
      break;
    case ModuleEvent::CustomSizeTaken:
    // The two events run in opposite directions. CustomSizeTaken reads the DEVMODE into the inch
    // settings, with a negative field taken as 0; PublicPaperSize writes the settings out. A
    // length of 2794 tenths of a millimetre corresponds to 1100 hundredths of an inch.
    case ModuleEvent::PublicPaperSize: {
      auto* p = static_cast<PaperInchDevmodeParameter*>(parameter);
      if (!p || !p->devmode || !IsInchInput(s)) break;
      if (event == ModuleEvent::CustomSizeTaken) {
        SetSetting(s, Setting::pdmPaperINCHLength, TenthMmToHundredthsInch(NonNegative(p->devmode->dmPaperLength)));
        SetSetting(s, Setting::pdmPaperINCHWidth, TenthMmToHundredthsInch(NonNegative(p->devmode->dmPaperWidth)));
      } else {
        const auto length = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperINCHLength));
        const auto width = static_cast<uint32_t>(GetSetting(s, Setting::pdmPaperINCHWidth));
        // Large sizes stop at the field's top: 13000 hundredths of an inch would be 33020 tenths
        // of a millimetre and is stored as 32767.
        p->devmode->dmPaperLength = ToPaperField(HundredthsInchToTenthMm(length));
        p->devmode->dmPaperWidth = ToPaperField(HundredthsInchToTenthMm(width));
        p->handled = 1;
      }
      break;
    }
    // The maximum goes into value and the minimum into second. Both, and found, stay as the caller
    // set them when the control or active page has no limits.
    case ModuleEvent::InchControlLimits: {
      auto* p = static_cast<PaperInchControlParameter*>(parameter);
      uint32_t maximum = 0, minimum = 0;
      if (p && GetPaperInchLimitsForControl(s, p->control, &maximum, &minimum)) {
        p->value = maximum;
        p->second = minimum;
        p->found = 1;
      }
      break;
    }
    case ModuleEvent::InchSlotsApply:
      if (parameter) ApplySlotsForItem(s, static_cast<const InchSlotsParameter*>(parameter));
      break;
    case ModuleEvent::InchEditHandled: {
      auto* p = static_cast<PaperInchControlParameter*>(parameter);
      // Sets value only on a match, so the sender has to clear it beforehand to tell the answers
      // apart.
      if (p && p->control && In(std::begin(kInchHandledEdits), std::end(kInchHandledEdits), p->control->controlId))
        p->value = 1;
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace hlcs::core
