// The page engine's tables: control kinds, attribute records, item sizes, and the binding of a session's pages.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "session_state.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// Handlers of a control kind; any may be absent.
using NextValueHandler = int (*)(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
using InitHandler = int (*)(SettingsSession* s, UiPage* page, UiControl* c);
using UpdateHandler = int (*)(SettingsSession* s, UiPage* page, UiControl* c);
using CommandHandler = int (*)(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
using MessageHandler = int (*)(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// The control kinds by name, as UiControl::kind holds them.
namespace ControlKind {
enum Id : uint16_t {
#define KIND(name, kind, ...) name = kind,
#include "engine/tables/kinds.def"
#undef KIND
};
}  // namespace ControlKind
// IsListKind - the list kinds 42 to 49: list boxes and combo boxes, plain or owner-drawn, and the check list.
constexpr bool IsListKind(uint16_t kind) { return kind >= ControlKind::ListBox && kind <= ControlKind::CheckList; }

// A row of the kind table.
struct ControlKindRow {
  uint16_t kind;
  NextValueHandler nextValue;
  InitHandler init;
  UpdateHandler update;
  CommandHandler command;
  MessageHandler message;
  WNDPROC windowProc;
};
constexpr int kControlKindCount = 34;

// Page flags.
constexpr uint16_t kPageDocument = 0x1, kPageDevice = 0x2, kPageModal = 0x4, kPageNested = 0x20;
constexpr uint16_t kPageFileDialogs = 0xff00;

// Control flags.
constexpr uint32_t kControlUserUnits = 0x80000000;       // shown in the user's unit, updated while hidden
constexpr uint32_t kControlRefreshGroups = 0x11f0000;    // re-initialised when the change word has one of them
constexpr uint32_t kControlNoArrowStep = 0x200000;       // a unit edit without Up/Down stepping
constexpr uint32_t kControlSavesPreset = 0x2000000;      // a push button that acts as the extra OK button 11111
constexpr uint32_t kControlNoRefill = 0x4000000;         // a list that is not refilled on a state change
constexpr uint32_t kControlHiddenGesture = 0x20000000;   // target of the hidden gesture; no context help

// Control state bits and marks.
constexpr uint16_t kStateHiddenMask = 0x3, kStateHidden = 0x1, kStateDisabledMask = 0xc, kStateDisabled = 0x4;
constexpr uint32_t kMarkLockIcon = 0x1, kMarkNoRefill = 0x2;

// Attribute records: the first u16 is the type.
enum AttributeType : uint16_t {
  kAttrRefreshGroup = 1,
  kAttrScrollStep = 3,
  kAttrListAppearance = 4,  // on a list
  kAttrSummaryRows = 4,     // on a text box
  kAttrStepList = 5,
  kAttrTabList = 6,
  kAttrWatermark = 8,
  kAttrTwoPartCaption = 9,
};
// The controls whose attribute records a session keeps its own copies of.
constexpr uint16_t kBalancePage = 1038, kBalancePicture = 2249, kWatermarkPage = 1002, kPreviewPicture = 2039;

// Type 1: the six settings whose change redraws the control.
struct RefreshGroupAttribute {
  uint16_t type, reserved[2];
  uint16_t settingIds[6];
};
static_assert(sizeof(RefreshGroupAttribute) == sizeof(PageEngineState::balanceGroup));
// Type 8: the watermark settings the previews draw (model keys in the tables, setting ids once bound).
struct WatermarkAttribute {
  uint16_t type;
  uint16_t settingIds[14];
};
static_assert(sizeof(WatermarkAttribute) == sizeof(PageEngineState::watermarkSettings));
// Type 4: a denied list entry is drawn grey with the picture beside it and shows the information text.
struct ListAppearanceAttribute {
  uint16_t type, reserved0;
  uint16_t deniedSwitch;
  uint16_t reserved1;
  uint16_t pictureId;
};
// Type 5: each press of the button adds the step to each target control's setting.
struct StepListRow {
  uint16_t controlId;
  int16_t step;
};
struct StepListAttribute {
  uint16_t type;
  uint16_t count;
  const StepListRow* rows;
};

// FindControlKind - the first kind row of that number, or none.
const ControlKindRow* FindControlKind(int kind);
// FindControlAttribute - the control's attribute record when its type is the one asked, else none.
const void* FindControlAttribute(const UiControl* c, uint16_t type);
// FindStaticAttribute - the attribute record the tables give a control of a page, or none (binding copies it).
const void* FindStaticAttribute(uint16_t pageId, uint16_t controlId);
// FindSessionAttribute - the attribute record a control of a page uses in the session: the session's own copy
// of a shared record, else the tables' record, or none.
const void* FindSessionAttribute(SettingsSession* s, uint16_t pageId, uint16_t controlId);
// FindControlImageSize - the item size of an owner-drawn control; false when the table has none.
bool FindControlImageSize(uint16_t controlId, uint16_t* width, uint16_t* height);

// BindPageTables - binds the session's page and control rows to its settings and model on first use; with no
// page the first page row is tested. Answers the page's control count when the session was bound already, else
// the answer of the history push.
int16_t BindPageTables(SettingsSession* s, UiPage* page);

// The option walk of a control's item: each option value in model order, up to the first value 0.
// GetNodeOptionValue - the option's value by the item's UI type (1 and 2: its value field; 16: its first u16).
uint16_t GetNodeOptionValue(const uint8_t* item, const uint8_t* option);
// IsOptionShown - an option without its own conditions, or one whose hide condition does not hold.
bool IsOptionShown(SettingsSession* s, const uint8_t* item, uint16_t value);
// NextOption - the option record after this one, or none.
const uint8_t* NextOption(const uint8_t* option);
// FirstOption - the item's first option record of a list item, or none.
const uint8_t* FirstOption(const uint8_t* item);
// ItemUiType - the low byte of the item's type flags (0 without item).
uint16_t ItemUiType(const uint8_t* item);
// ItemRange - the minimum and maximum of a numeric item's range record; false without one.
bool ItemRange(const uint8_t* item, int32_t* minimum, int32_t* maximum);
// ItemValueRecord - the value record of a numeric or string item, or none.
const uint8_t* ItemValueRecord(const uint8_t* item);

// IsOptionDisabled - whether the model hides the item of a key as a whole (0 for key 0 or no item).
int IsOptionDisabled(SettingsSession* s, int key);
// ResetSheetState - forgets the windows and the page engine's state of an earlier sheet of the session.
void ResetSheetState(SettingsSession* s);

// The session's current page (the page a dialog procedure acts for).
UiPage* CurrentPage(SettingsSession* s);
void SetCurrentPage(SettingsSession* s, uint16_t pageId);
// PageAt - the session's page row of an id, or none (writable: the session's own copy).
UiPage* PageAt(SettingsSession* s, int pageId);
// ControlOf - the page's control row with that id, or none.
UiControl* ControlOf(UiPage* page, int controlId);

}  // namespace hlcs::ui
