// The change path of the pages: the alert check, the message box, the accept rule, and the change's effects.
#include "engine/setting_change.h"

#include "engine/engine_helpers.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/sub_dialog.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/symbols.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "core_variant.h"
#include "setup/control_values.h"
#include "setup/entry_helpers.h"
#include "setup/preset_lists.h"
#include "storage/identity.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kPresetList = 2001;
constexpr int kStyleInformation = MB_ICONINFORMATION;

// The print methods whose alerts keep the new value whatever the answer.
struct KeptAlert {
  uint32_t printMethodCode;
  uint16_t textId;
};
constexpr KeptAlert kKeptAlerts[] = {{56, 10011}, {56, 10012}, {13360, 12061}};

bool IsKeptAlert(SettingsSession* s, const uint8_t* alert) {
  const MessageRow* row = FindMessageById(s, AlertMessageId(alert));
  if (!row) return false;
  const uint32_t method = GetSettingCode(s, Setting::pdmPrnMethod);
  for (const KeptAlert& k : kKeptAlerts)
    if (k.printMethodCode == method && k.textId == row->stringId) return true;
  return false;
}

// After a change the preset in force may have moved (the alert's actions or the assignments chose another):
// its texts are loaded again and the preset list shows it. True when it moved.
bool ReselectPreset(SettingsSession* s, UiPage* page, uint32_t before) {
  const uint32_t now = GetSettingCode(s, Setting::pdmPresetNo);
  if (now == before) return false;
  const int index = static_cast<int>(now) - kPresetCodeBase;
  SelectPreset(s, index);
  SetSettingCode(s, Setting::pdmPresetNo, now);
  UiControl* list = ControlOf(page, kPresetList);
  if (!list) return true;
  if (list->window) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  RefreshPage(s, page, 1);
  return true;
}

// Opens the page an item's assignments or answer actions named, once for the item; a cancelled dialog refreshes
// the page in full.
void OpenNamedDialog(SettingsSession* s, UiPage* page, const uint8_t* item, uint16_t pageId) {
  PageEngineState* engine = Engine(s);
  if (engine) {
    engine->dialogOpenedGuard = 1;
    engine->dialogOpenedItem = item;
  }
  if (OpenSubDialog(s, 4, pageId, page->window) == IDCANCEL) RefreshPage(s, page, 1);
}

}  // namespace

uint16_t AlertMessageId(const uint8_t* alert) { return alert ? Load16(alert + kAlertMessage) : 0; }
uint16_t AlertStyle(const uint8_t* alert) { return alert ? Load16(alert + kAlertIcon) : 0; }
uint16_t AlertMode(const uint8_t* alert) { return alert ? Load16(alert + kAlertMode) : 0; }

int ChangeSetting(SettingsSession* s, UiPage* page, UiControl* c, uint32_t value, int store) {
  if (!s || !page || !c) return 0;
  HideTooltip(s);
  uint32_t old = 0;
  if (store == 1) {
    old = GetControlValue(s, c);
    SetControlValue(s, c, value);
  }
  const uint8_t* item = c->optionNode;
  if (!item) return 0;
  const uint32_t preset = GetSettingCode(s, Setting::pdmPresetNo);

  // The alert test leaves the descriptors as they were while the sheet's apply runs.
  PageEngineState* engine = Engine(s);
  DescriptorSnapshot* snapshot = engine && engine->applyInProgress ? SnapshotDescriptors(s) : nullptr;
  const uint16_t message = GetTriggeredAlert(s, item);
  if (snapshot) RestoreDescriptors(s, snapshot);
  if (message == 0) {
    ApplyChangeEffects(s, page, item, c->command);
    ReselectPreset(s, page, preset);
    return 0;
  }
  const uint8_t* block = ItemConditionBlock(item);
  const uint8_t* alert = block ? FindTrueConditionEntry(LoadRef(block + kExclusiveAlerts), s) : nullptr;
  if (!alert) return 0;

  // A unit edit decides as if OK was pressed; its box is shown once the typing ended.
  int answer;
  if (c->kind == ControlKind::UnitEdit) {
    PostMessageW(page->window, kMsgDeferredAlert, c->controlId, reinterpret_cast<LPARAM>(alert));
    answer = IDOK;
  } else {
    answer = ShowConstraintMessage(s, alert, page->window);
  }
  if (IsKeptAlert(s, alert)) {
    FocusConflictControl(alert, answer, s);
    return 0;
  }
  const uint16_t mode = AlertMode(alert), style = AlertStyle(alert);
  if ((mode == 1 && answer == IDOK) || (mode == 0 && style == kStyleInformation)) {
    FocusConflictControl(alert, answer, s);
    ReselectPreset(s, page, preset);
    return 0;
  }
  // Refused: the old value back, the answer's actions, and the page's module moves the focus.
  if (store == 1) SetControlValue(s, c, old);
  FocusConflictControl(alert, answer, s);
  NotifyModules(s, ModuleEvent::InchSizeClamp, nullptr);
  // The focus goes to the preset list (or nowhere without one) when the preset was selected again.
  UiControl* focus = ReselectPreset(s, page, preset) ? ControlOf(page, kPresetList) : c;
  DispatchPageHook(s, page, focus, kMsgChangeRefused, message, 0);
  return 1;
}

int ChangeControlSetting(SettingsSession* s, UiPage* page, UiControl* c, uint32_t value) {
  return ChangeSetting(s, page, c, value, 1);
}

int ShowConstraintMessage(SettingsSession* s, const uint8_t* alert, HWND owner) {
  const MessageRow* row = alert ? FindMessageById(s, AlertMessageId(alert)) : nullptr;
  if (!row) return 0;
  // The message table names no caption strings: the box is captioned by the printer's name.
  const char16_t* caption = GetPrinterName(s);
  char16_t* text = s->work->scratch;
  LoadDisplayString(s, row->stringId, text, 1025);
  if (owner) PostMessageW(owner, WM_PAINT, 0, 0);
  return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption ? caption : u""),
                     AlertMode(alert) | AlertStyle(alert));
}

int ApplyChangeEffects(SettingsSession* s, UiPage* page, const uint8_t* item, uint16_t command) {
  if (!s || !item) return 0;
  PageEngineState* engine = Engine(s);
  if (engine && engine->dialogOpenedGuard && engine->dialogOpenedItem == item) return 0;
  struct {
    UiPage* page;
    const uint8_t* item;
  } event{page, item};
  NotifyModules(s, ModuleEvent::InchSlotsApply, &event);
  const uint16_t pageId = ApplyItemAssignments(s, item);
  RunControlCommand(s, command);
  if (pageId && page) {
    OpenNamedDialog(s, page, item, pageId);
    return 1;
  }
  return 0;
}

int ResolveNodeConflict(SettingsSession* s, UiPage* page, const uint8_t* item) {
  if (!s || !item || !GetTriggeredAlert(s, item)) return 0;
  const uint8_t* block = ItemConditionBlock(item);
  const uint8_t* alert = block ? FindTrueConditionEntry(LoadRef(block + kExclusiveAlerts), s) : nullptr;
  if (!alert) return 0;
  const int answer = ShowConstraintMessage(s, alert, page ? page->window : nullptr);
  const uint16_t pageId = static_cast<uint16_t>(FocusConflictControl(alert, answer, s));
  if (pageId && page) OpenNamedDialog(s, page, item, pageId);
  return answer;
}

int AnySettingChanged(const SettingsSession* s) {
  if (!s || !s->rows) return 0;
  for (int i = 0; i < kSettingCount; ++i)
    if (s->rows[i].Mark()) return 1;
  return 0;
}

int ClearChangeMarks(SettingsSession* s) {
  if (!s || !s->rows) return 0;
  for (int i = 0; i < kSettingCount; ++i) s->rows[i].flags &= ~3u;
  return kSettingCount;
}

}  // namespace hlcs::ui
