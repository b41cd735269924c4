// RefreshPage and the control-state decisions it rests on: hidden and disabled bits, restriction icons, focus.
#include "engine/page_refresh.h"

#include <algorithm>
#include <iterator>

#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/scroll_kinds.h"
#include "engine/tooltips.h"
#include "engine/unbound_controls.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "rules/resource_library.h"
#include "setting_change.h"
#include "setup/control_values.h"
#include "setup/preset_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kMaintenancePage = 1007, kOptionsPage = 1011, kSavePresetPage = 1032;
constexpr uint16_t kFreeSizePage = 1017, kFreeSizeInputPage = 1041, kDensityPage = 4024, kLimitationPage = 4031;
constexpr uint16_t kPresetComment = 2146, kAlwaysRefreshed = 2406, kEmfSpoolCheck = 2478, kOptionsCheckList = 2164;
constexpr uint16_t kPresetModified = 118;
constexpr int kIconSize = 20;
constexpr uint16_t kOsKindNt4 = 1, kOsKind2000 = 2, kCallSourceProperty = 1;

// Settings whose change does not make the current preset a modified one.
constexpr uint32_t kNotPresetSettings[] = {Setting::wdmPresetName, Setting::pdmUIModeChange, Setting::pdmLogCode,
                                           Setting::wdmChapterNum};
// Settings that redraw a page's controls whatever they are bound to.
constexpr uint32_t kFreeSizeSettings[] = {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166};
constexpr uint32_t kDensitySettings[] = {604, 605, 606};

bool Marked(SettingsSession* s, uint32_t id) {
  const SettingRow* row = FindSettingById(s, id);
  return row && row->Mark();
}
// Whether one of the settings has a change mark; 0 names none.
template <typename Id, size_t N>
bool AnyMarked(SettingsSession* s, const Id (&ids)[N]) {
  return std::any_of(std::begin(ids), std::end(ids), [&](Id id) { return id && Marked(s, id); });
}
bool AnyMarkedRange(SettingsSession* s, uint32_t first, uint32_t last) {
  for (uint32_t id = first; id <= last; ++id)
    if (Marked(s, id)) return true;
  return false;
}

uint16_t HiddenBits(const UiControl* c) { return c->state & kStateHiddenMask; }
void SetHiddenBits(UiControl* c, bool hidden) {
  c->state = static_cast<uint16_t>((c->state & ~kStateHiddenMask) | (hidden ? kStateHidden : 0));
}
uint16_t DisabledValue(const UiControl* c) { return (c->state & kStateDisabledMask) >> 2; }

// A DIALOG_OPTION page counts for the preset only when a page of the session is its parent.
bool OptionsPageHasParent(SettingsSession* s, const UiPage* page) {
  HWND parent = page->window ? GetParent(page->window) : nullptr;
  for (int p = 0; parent && p < kPageCount; ++p)
    if (s->pages[p].window == parent) return true;
  return false;
}

// MarkPresetModified - a change of a preset's setting makes the preset "modified".
void MarkPresetModified(SettingsSession* s, const UiPage* page) {
  if (page->pageId == kMaintenancePage || page->pageId == kSavePresetPage) return;
  SettingRow* presetRow = FindSettingById(s, Setting::pdmPresetNo);
  const int preset = static_cast<int>(ReadSettingCode(s, presetRow)) - kPresetCodeBase;
  if (preset < 0 || preset > kLastPresetIndex || GetSetting(s, Setting::pdmPresentUIMode) != 0 || !presetRow ||
      presetRow->Mark())
    return;
  if (page->pageId == kOptionsPage && !OptionsPageHasParent(s, page)) return;
  const UiControl* comment = FindUiControlById(s, nullptr, kPresetComment);
  const SettingRow* commentRow = comment ? comment->setting : nullptr;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = s->rows[i];
    if (!row.Mark() || &row == commentRow ||
        std::find(std::begin(kNotPresetSettings), std::end(kNotPresetSettings), row.Id()) !=
            std::end(kNotPresetSettings))
      continue;
    SetSettingCode(s, Setting::pdmPresetNo, kPresetModified);
    RefreshAllPresetLists(s);
    SelectPreset(s, -1);
    return;
  }
}

// NeedsRedrawAnyway - a control whose setting did not change is still redrawn when one of these holds.
bool NeedsRedrawAnyway(SettingsSession* s, const UiPage* page, const UiControl* c) {
  const auto* group = static_cast<const RefreshGroupAttribute*>(FindControlAttribute(c, kAttrRefreshGroup));
  if (group && AnyMarked(s, group->settingIds)) return true;
  // A watermark preview follows the watermark switch and, while it is on, every stamp setting it draws.
  if (const auto* watermark = static_cast<const WatermarkAttribute*>(FindControlAttribute(c, kAttrWatermark)))
    if (Marked(s, Setting::pdmFuncSelectWaterMark) ||
        (GetSetting(s, Setting::pdmFuncSelectWaterMark) && AnyMarked(s, watermark->settingIds)))
      return true;
  if (GetSetting(s, Setting::pdmFuncSelectCopyProtect) &&
      (AnyMarkedRange(s, 512, 520) || AnyMarkedRange(s, 522, 529)))
    return true;
  if ((page->pageId == kFreeSizePage || page->pageId == kFreeSizeInputPage) && AnyMarked(s, kFreeSizeSettings))
    return true;
  if (page->pageId == kDensityPage && AnyMarked(s, kDensitySettings)) return true;
  // A length in the display unit is shown again in a new unit: the unit setting changed, or the unit dialog's OK
  // took a new unit as the one in force (its own refresh has consumed the unit setting's mark by then).
  if ((c->flags & kControlUserUnits) && (Marked(s, Setting::pdmDspUnit) || Marked(s, Setting::wdmDspUnit)))
    return true;
  if (page->pageId == kLimitationPage && IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) &&
      Marked(s, Setting::pdmLock000InfoBitNupKindAll))
    return true;
  if (c->controlId == kAlwaysRefreshed) return true;
  RECT pending;
  return c->window && GetUpdateRect(c->window, &pending, FALSE);
}

// Restriction icons may be shown, except to a user without permission in printer properties of an older kind.
bool IconsAllowed(SettingsSession* s) {
  const uint32_t os = static_cast<uint32_t>(GetSetting(s, Setting::pdmOSKind));
  return !((os == kOsKindNt4 || os == kOsKind2000) && GetSetting(s, Setting::pdmNoPermission) == 1 &&
           GetSetting(s, Setting::pdmCallSrc) == kCallSourceProperty);
}

// The control's icon: a child of the page whose user data is the control and whose id is not the control's.
HWND FindRestrictionIcon(const UiPage* page, const UiControl* c) {
  for (HWND child = GetWindow(page->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (reinterpret_cast<const UiControl*>(GetWindowLongPtrW(child, GWLP_USERDATA)) == c && child != c->window &&
        GetDlgCtrlID(child) != c->controlId)
      return child;
  return nullptr;
}

// AddRestrictionIcon - the control gets its restriction icon left of it, unless it has one.
void AddRestrictionIcon(SettingsSession* s, const UiPage* page, const UiControl* c) {
  if (FindRestrictionIcon(page, c)) return;
  RECT r;
  GetWindowRect(c->window, &r);
  MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&r), 2);
  const int x = std::max<int>(0, r.left - kIconSize);
  const int y = std::max<int>(0, r.bottom - r.top <= kIconSize ? r.bottom - kIconSize : r.top);
  HWND icon = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), nullptr,
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, x, y, kIconSize, kIconSize,
                              page->window, nullptr, LoadResourceDll(s), nullptr);
  if (!icon) return;
  SetWindowPos(icon, c->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  SetInfoIconProcedure(icon);
}

// RemoveRestrictionIcon - the control's restriction icon goes, when it has one.
void RemoveRestrictionIcon(const UiPage* page, const UiControl* c) {
  if (HWND icon = FindRestrictionIcon(page, c)) DestroyWindow(icon);
}

// KeepFocusEnabled - the focus stays on an enabled window, or moves to the next one in z-order.
void KeepFocusEnabled(const UiPage* page, HWND focus) {
  if (!focus || !IsChild(page->window, focus) || IsWindowEnabled(focus)) return;
  HWND w = focus;
  HWND top = GetParent(focus);
  for (int pass = 0; pass < 2; ++pass) {
    for (w = GetWindow(w, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
      if (IsWindowEnabled(w) && IsWindowVisible(w)) {
        SetFocus(w);
        return;
      }
    w = GetWindow(top, GW_CHILD);
    if (w && IsWindowEnabled(w) && IsWindowVisible(w)) {
      SetFocus(w);
      return;
    }
  }
}

// Where the page's first tab control lists a control: under the selected tab, only under others, or nowhere.
enum class TabPlace { Unlisted, Selected, Other };
struct TabView {
  const TabListAttribute* tabs = nullptr;
  int selected = -1;
};

// The tab list of the page's first tab control and its selected tab; no list when that control has none or no
// window.
TabView FirstTabView(const UiPage* page) {
  for (int i = 0; i < page->controlCount; ++i) {
    const UiControl& c = page->controls[i];
    if (c.kind != ControlKind::TabControl) continue;
    const auto* tabs = static_cast<const TabListAttribute*>(FindControlAttribute(&c, kAttrTabList));
    HWND window = c.window ? c.window : page->window ? GetDlgItem(page->window, c.controlId) : nullptr;
    if (!tabs || !window) return {};
    return {tabs, static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0))};
  }
  return {};
}

TabPlace PlaceOnTabs(const TabView& view, uint16_t controlId) {
  if (!view.tabs) return TabPlace::Unlisted;
  TabPlace place = TabPlace::Unlisted;
  for (int t = 0; t < view.tabs->tabCount; ++t) {
    const TabRow& row = view.tabs->tabs[t];
    for (int k = 0; k < row.controlCount; ++k) {
      if (row.controlIds[k] != controlId) continue;
      if (t == view.selected) return TabPlace::Selected;
      place = TabPlace::Other;
    }
  }
  return place;
}

}  // namespace

int IsOptionHidden(SettingsSession* s, const uint8_t* item, uint16_t controlId) {
  if (!item) return 0;
  if (controlId == kEmfSpoolCheck) return 1;
  if (IsItemOptionHidden(s, item, 0)) return 1;
  const uint16_t type = ItemUiType(item);
  return (type == kTypePickOne || type == kTypePickMany) && IsItemOptionHidden(s, item, controlId) ? 1 : 0;
}

int ComputeControlState(SettingsSession* s, UiPage* page, UiControl* c) {
  const uint16_t kept = c->state & kStateDisabledMask;
  ControlRefreshParameter event{c, page, 0};
  NotifyModules(s, ModuleEvent::ControlRefresh, &event);
  int result;
  if (!event.result && !c->setting && !c->optionNode && page && ShowsUnavailableUnbound(*page, *c)) {
    result = 1;  // neither a setting nor the model binds it: what it would take goes nowhere
  } else if (event.result || !c->optionNode) {
    result = DisabledValue(c);
  } else {
    result = IsItemOptionDenied(s, c->optionNode, 0);
    const uint16_t type = ItemUiType(c->optionNode);
    if (!result && (type == kTypePickOne || type == kTypePickMany))
      result = IsItemOptionDenied(s, c->optionNode, c->controlId);
  }
  c->state = static_cast<uint16_t>((c->state & ~kStateDisabledMask) | kept);
  return result ? 1 : 0;
}

int HasChangedOperand(SettingsSession* s, const uint8_t* program) {
  for (const uint8_t* cell = program; cell; cell += kConditionCell) {
    const uint16_t op = Load16(cell + kCellOp), arg = Load16(cell + kCellArg);
    if (op == kOpOperator && arg == kOperatorEnd) break;
    if (op == kOpSetting) {
      const SettingRow* row = FindSettingById(s, arg);
      if (row && (row->flags & 3) == 1) return 1;
    }
  }
  return 0;
}

namespace {
// Whether a condition of the item's block (the item's own at `blockField`, or an option's at `entryField`) reads a
// changed setting.
bool BlockReadsChange(SettingsSession* s, const uint8_t* item, uint32_t blockField, uint32_t entryField) {
  const uint8_t* block = ItemConditionBlock(item);
  if (!block) return false;
  if (HasChangedOperand(s, LoadRef(block + blockField))) return true;
  for (const uint8_t* e = LoadRef(block + kExclusiveOptionRules); e; e = LoadRef(e))
    if (HasChangedOperand(s, LoadRef(e + entryField))) return true;
  return false;
}
}  // namespace

int ControlStateChanged(SettingsSession* s, UiPage* page, UiControl* c) {
  if (DisabledValue(c) != ComputeControlState(s, page, c)) return 1;
  return c->optionNode && BlockReadsChange(s, c->optionNode, kExclusiveDeny, kOptionRuleDeny) ? 1 : 0;
}

int ControlVisibilityChanged(SettingsSession* s, UiControl* c) {
  if ((HiddenBits(c) == kStateHidden ? 1 : 0) != IsOptionHidden(s, c->optionNode, c->controlId)) return 1;
  return c->optionNode && BlockReadsChange(s, c->optionNode, kExclusiveHide, kOptionRuleHide) ? 1 : 0;
}

namespace {

// What one refresh of a page carries from control to control.
struct RefreshPass {
  SettingsSession* s;
  UiPage* page;
  const PageEngineState* engine;
  bool full;          // every setting counts as changed
  bool written;       // a setting was written that the preset lists show
  bool iconsAllowed;  // restriction icons may be shown
  TabView tabs;
};

// The state a control's window is brought to.
struct ShownState {
  bool hidden;
  bool disabled;
};

// TakePresetListWrite - whether a setting write counts for the preset lists (it does unless only the copies
// changed); the session's write mark is taken either way.
bool TakePresetListWrite(SettingsSession* s) {
  bool written = false;
  if (s->work->dirty)
    for (int i = 0; i < kSettingCount && !written; ++i)
      written = s->rows[i].Id() != Setting::dmCopies && (s->rows[i].flags & 3) == 1;
  s->work->dirty = 0;
  return written;
}

// MarkEverySettingChanged - a full refresh treats every setting as changed.
void MarkEverySettingChanged(SettingsSession* s) {
  for (int i = 0; i < kSettingCount; ++i) s->rows[i].flags = static_cast<uint16_t>((s->rows[i].flags & ~3u) | 1u);
}

// RenewControl - what the control needs: a new start when one of its refresh groups changed, a refill when it is a
// list whose state or visibility may have changed, else a redraw; false when it needs nothing.
bool RenewControl(const RefreshPass& pass, UiControl* c) {
  SettingsSession* s = pass.s;
  const uint32_t groups = c->flags & kControlRefreshGroups;
  if (groups && (s->work->changeWord & groups)) {
    InitBoundControl(s, pass.page, c);
    ClearChangeFlags(s, groups);
  } else if (ControlStateChanged(s, pass.page, c) || ControlVisibilityChanged(s, c)) {
    if (IsListKind(c->kind) && !(c->flags & kControlNoRefill) && !(c->marks & kMarkNoRefill))
      InitBoundControl(s, pass.page, c);
  } else if (!pass.full && (!c->setting || !c->setting->Mark()) && !NeedsRedrawAnyway(s, pass.page, c)) {
    return false;
  }
  c->marks &= ~kMarkNoRefill;
  return true;
}

// SetStateBits - the control's hidden and disabled bits. A control the tab control lists only under tabs not
// selected is hidden; one listed under the selected tab is shown unless its item hides it, as the tab control shows
// it. A hidden control is disabled too.
ShownState SetStateBits(const RefreshPass& pass, UiControl* c) {
  const TabPlace place = PlaceOnTabs(pass.tabs, c->controlId);
  if (c->optionNode || place == TabPlace::Selected)
    SetHiddenBits(c, c->optionNode && IsOptionHidden(pass.s, c->optionNode, c->controlId));
  if (place == TabPlace::Other) SetHiddenBits(c, true);
  if (pass.page->pageId == kOptionsPage && c->controlId == IDCANCEL && pass.engine->firstUseOptions)
    SetHiddenBits(c, true);
  const bool hidden = HiddenBits(c) == kStateHidden;
  const bool disabled = hidden || ComputeControlState(pass.s, pass.page, c);
  c->state = static_cast<uint16_t>((c->state & ~kStateDisabledMask) | (disabled ? kStateDisabled : 0));
  return {hidden, disabled};
}

// EnableControlWindow - the window takes the new enabled state; a spin's arrows and the owner-drawn lists follow.
void EnableControlWindow(UiControl* c, bool disabled) {
  if (c->controlId != kOptionsCheckList) EnableWindow(c->window, disabled ? FALSE : TRUE);
  if (c->kind == ControlKind::Spin) EnableScrollBar(c->window, SB_CTL, disabled ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
  if (c->kind == ControlKind::PresetList || c->kind == ControlKind::OwnerList) InvalidateRect(c->window, nullptr, TRUE);
}

// IconOnEnabledChange - as the enabled state changes, a greyed control that explains itself or a restricted one
// shows its icon and any other loses it; where icons are not allowed the control's explanations go instead.
void IconOnEnabledChange(const RefreshPass& pass, UiControl* c, bool disabled, bool restricted) {
  if (!pass.iconsAllowed) {
    c->infoTextId = c->lockTextId = c->lockSetting = 0;
  } else if ((disabled && (c->infoTextId || (c->marks & kMarkLockIcon))) || restricted) {
    AddRestrictionIcon(pass.s, pass.page, c);
  } else {
    RemoveRestrictionIcon(pass.page, c);
  }
}

// IconOnSteadyState - while the enabled state holds, a restriction shows the icon and a greyed control that
// explains itself keeps what it has; any other control loses its icon.
void IconOnSteadyState(const RefreshPass& pass, UiControl* c, bool disabled, bool restricted) {
  if (restricted)
    AddRestrictionIcon(pass.s, pass.page, c);
  else if (!disabled || (!c->infoTextId && !(c->marks & kMarkLockIcon)))
    RemoveRestrictionIcon(pass.page, c);
}

// SyncEnabledState - the window's enabled state and the restriction icon.
void SyncEnabledState(const RefreshPass& pass, UiControl* c, ShownState shown) {
  const bool restricted = ControlHasRestrictionIcon(pass.s, c);
  if ((IsWindowEnabled(c->window) != 0) != shown.disabled) {
    IconOnSteadyState(pass, c, shown.disabled, restricted);
    return;
  }
  EnableControlWindow(c, shown.disabled);
  if (!shown.hidden && (c->infoTextId || c->lockTextId)) IconOnEnabledChange(pass, c, shown.disabled, restricted);
}

// ShowAndUpdate - the window's visibility, then its value (also while hidden for user units; never for a greyed
// spin).
void ShowAndUpdate(const RefreshPass& pass, UiControl* c, ShownState shown) {
  if ((IsWindowVisible(c->window) != 0) == shown.hidden) ShowWindow(c->window, shown.hidden ? SW_HIDE : SW_SHOW);
  if ((!shown.hidden || (c->flags & kControlUserUnits)) && (c->kind != ControlKind::Spin || !shown.disabled))
    UpdateBoundControl(pass.s, pass.page, c);
}

// RefreshControl - one control of the page brought in line with its setting and its item's conditions.
void RefreshControl(const RefreshPass& pass, UiControl* c) {
  if (!c->window) c->window = pass.page->window ? GetDlgItem(pass.page->window, c->controlId) : nullptr;
  if (!c->window) return;
  if ((pass.full || pass.written) && c->kind == ControlKind::PresetList && HiddenBits(c) != kStateHidden)
    InvalidateRect(c->window, nullptr, TRUE);
  if (!RenewControl(pass, c)) return;
  const ShownState shown = SetStateBits(pass, c);
  SyncEnabledState(pass, c, shown);
  ShowAndUpdate(pass, c, shown);
}

// InvalidateIcons - the restriction icons redraw with their controls.
void InvalidateIcons(const UiPage* page) {
  for (HWND child = GetWindow(page->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto* owner = reinterpret_cast<const UiControl*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (owner >= page->controls && owner < page->controls + page->controlCount && owner->window != child)
      InvalidateRect(child, nullptr, TRUE);
  }
}

}  // namespace

void RefreshPage(SettingsSession* s, UiPage* page, int full) {
  PageEngineState* engine = Engine(s);
  if (!s || !page || !engine || engine->refreshSuppressed) return;
  HWND focus = GetFocus();
  if (engine->refreshGuard) return;
  engine->refreshGuard = 1;

  MarkPresetModified(s, page);
  const bool written = TakePresetListWrite(s);
  if (Marked(s, Setting::dmOrientation)) RefreshLayoutTypeLists(s);
  if (full) MarkEverySettingChanged(s);
  const RefreshPass pass{s, page, engine, full != 0, written, IconsAllowed(s), FirstTabView(page)};
  for (int i = 0; i < page->controlCount; ++i) RefreshControl(pass, &page->controls[i]);
  ClearChangeMarks(s);

  InvalidateIcons(page);
  KeepFocusEnabled(page, focus);
  engine->refreshGuard = 0;
}

}  // namespace hlcs::ui
