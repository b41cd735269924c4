// The control-kind, attribute and item-size tables, and the binding of a session's page rows on first use.
#include "engine/page_tables.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/edit_kinds.h"
#include "engine/kinds.h"
#include "engine/scroll_kinds.h"
#include "engine/settings_summary.h"
#include "engine/setting_change.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/history.h"
#include "record/value_codes.h"
#include "rules/custom_sizes.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/resource_library.h"
#include "setup/preset_lists.h"
#include "storage/ini.h"
#include "storage/identity.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The header expands the same kinds.def into the ControlKind enum, so a row added or renumbered
// there changes both the names and this table. The name is dropped here and only the number and
// the handlers are kept.
const ControlKindRow kKinds[] = {
#define KIND(name, kind, next, init, update, command, message, proc) {kind, next, init, update, command, message, proc},
#include "engine/tables/kinds.def"
#undef KIND
};
static_assert(sizeof kKinds / sizeof kKinds[0] == kControlKindCount, "the kind table has 34 rows");

// The attribute records the tables give.
constexpr ListAppearanceAttribute kDeniedEntryList{kAttrListAppearance, 0, 1, 0, 7005};
// The engine-drawn sliders step by 1 and 10; two of them draw a track picture.
constexpr ScrollStepAttribute kBrightnessTrack{kAttrScrollStep, 1, 10, 6162};
constexpr ScrollStepAttribute kContrastTrack{kAttrScrollStep, 1, 10, 6163};
constexpr ScrollStepAttribute kSliderSteps{kAttrScrollStep, 1, 10, 0};
// The colour picture of the balance dialog follows the settings of six controls; none is named, so binding gives
// it brightness, contrast, saturation and the three balances.
constexpr RefreshGroupAttribute kBalanceRefreshGroup{kAttrRefreshGroup, {0, 0}, {0, 0, 0, 0, 0, 0}};
// The watermark settings by model key: text, font (always the font-name setting once bound), style, effect,
// colour, density, angle, size, picture file, picture scale, position, tiling, opacity, pages.
constexpr WatermarkAttribute kWatermarkKeys{
    kAttrWatermark, {1012, 65, 1016, 1018, 1020, 1022, 1028, 1025, 1045, 1047, 1003, 1004, 1005, 1006}};
// Each row pairs a target control with a signed step, so one press of the down button takes 1 from
// all three settings, and the up rows mirror it with +1.
constexpr StepListRow kBalanceDownRows[] = {{2273, -1}, {2275, -1}, {2277, -1}};
constexpr StepListRow kBalanceUpRows[] = {{2273, 1}, {2275, 1}, {2277, 1}};
// The count is written by hand beside the row pointer and must stay equal to the length of the row
// array.
constexpr StepListAttribute kBalanceStepDown{kAttrStepList, 3, kBalanceDownRows};
constexpr StepListAttribute kBalanceStepUp{kAttrStepList, 3, kBalanceUpRows};
// The hidden-function check list: one setting id a list entry, no typed record.
constexpr uint16_t kHiddenFunctionIds[96] = {
#define RUN(first) first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7
    RUN(349), RUN(357), RUN(365), RUN(373), RUN(447), RUN(455), RUN(463), RUN(471), RUN(615), RUN(623), RUN(631),
    RUN(639)
#undef RUN
};
// Each RUN gives eight consecutive ids, so the table is three blocks of 32: 349 to 380, 447 to 478
// and 615 to 646. The checks sit on the last entry of each block, for example index 31 is 373 + 7
// = 380, and catch a run that is dropped or misplaced.
static_assert(kHiddenFunctionIds[31] == 380 && kHiddenFunctionIds[63] == 478 && kHiddenFunctionIds[95] == 646);

// The record pointer is untyped because the attribute records differ in layout. What they share is
// a leading u16 type, which FindControlAttribute tests before handing a record out.
struct AttributeRow {
  uint16_t pageId, controlId;
  const void* record;
};
const AttributeRow kAttributes[] = {
#define ATTRIBUTE(page, control, record) {page, control, &record},
#include "engine/tables/attributes.def"
#undef ATTRIBUTE
};

// The key is the control id alone, without a page, so controls with the same id on different pages
// share one size.
struct ImageSizeRow {
  uint16_t controlId, width, height;
};
const ImageSizeRow kImageSizes[] = {
#define IMAGE_SIZE(control, w, h) {control, w, h},
#include "engine/tables/image_sizes.def"
#undef IMAGE_SIZE
};

// The chapter entries of the chapter dialog: wdmChapterMax + 1 of 38 bytes.
constexpr size_t kChapterEntryBytes = 38;

// Reads the preset's name or comment from the settings INI into the ANSI field of the record.
void LoadPresetText(SettingsSession* s, int index, const char16_t* suffix, uint32_t settingId) {
  // The text starts zeroed, so when the INI path or the printer section is missing the field is
  // still rewritten below and ends up empty instead of keeping its earlier content.
  char16_t key[48], text[1025] = {};
  hlcs_snwprintf(reinterpret_cast<LPWSTR>(key), 48, reinterpret_cast<LPCWSTR>(u"PresetList%d%s"), index,
                 reinterpret_cast<LPCWSTR>(suffix));
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (ini && section) IniGetString(section, key, u"", text, 1025, ini);
  SettingRow* row = FindSettingById(s, settingId);
  uint8_t* field = GetSettingAddress(s, row);
  if (!field) return;
  // The whole field is cleared first, so a short text leaves no tail of a longer one that was
  // there before.
  std::memset(field, 0, row->Size());
  WideToAnsi(text, reinterpret_cast<char*>(field), static_cast<int>(row->Size()));
  // The converted text is already in the record at this point; the setting is then written with
  // the field's own address as its value.
  WriteSetting(s, row, reinterpret_cast<uintptr_t>(field));
}

}  // namespace

const ControlKindRow* FindControlKind(int kind) {
  for (const ControlKindRow& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

const void* FindControlAttribute(const UiControl* c, uint16_t type) {
  if (!c || !c->attribute) return nullptr;
  uint16_t first;
  // The record's real type is not known yet, so just its first two bytes are copied out and
  // compared.
  std::memcpy(&first, c->attribute, 2);
  // Type 4 stands for both a list appearance and summary rows, so a match does not tell the two
  // apart. The caller must know from the control whether it is a list or a text box before
  // casting.
  return first == type ? c->attribute : nullptr;
}

const void* FindStaticAttribute(uint16_t pageId, uint16_t controlId) {
  for (const AttributeRow& r : kAttributes)
    if (r.pageId == pageId && r.controlId == controlId) return r.record;
  return nullptr;
}

// The session's own copies are handed out only once fixedUp is set; before that even these
// controls get the shared table record. The preview picture is matched on every page, the other
// controls only on their own page.
const void* FindSessionAttribute(SettingsSession* s, uint16_t pageId, uint16_t controlId) {
  LibrarySessionState* state = SessionState(s);
  if (state && state->engine.fixedUp) {
    if (pageId == kBalancePage && controlId == kBalancePicture) return state->engine.balanceGroup;
    if (controlId == kPreviewPicture || (pageId == 1001 && controlId == 2001) || (pageId == 1007 && controlId == 2139))
      return state->engine.watermarkSettings;
  }
  return FindStaticAttribute(pageId, controlId);
}

// Either output pointer may be null when only one dimension is wanted, and both targets stay
// untouched when the control has no row.
bool FindControlImageSize(uint16_t controlId, uint16_t* width, uint16_t* height) {
  for (const ImageSizeRow& r : kImageSizes) {
    if (r.controlId != controlId) continue;
    if (width) *width = r.width;
    if (height) *height = r.height;
    return true;
  }
  return false;
}

uint16_t ItemUiType(const uint8_t* item) { return item ? (ItemTypeFlags(item) & 0xff) : 0; }

const uint8_t* FirstOption(const uint8_t* item) {
  const uint16_t type = ItemUiType(item);
  return type == kTypePickOne || type == kTypePickMany ? ItemOptions(item) : nullptr;
}

// The same reference in the item leads to the first option for list types and to a single value
// record for numeric and string types. FirstOption and this function split the two by type, so
// that neither is read with the other's layout.
const uint8_t* ItemValueRecord(const uint8_t* item) {
  const uint16_t type = ItemUiType(item);
  return type == kTypeNumeric || type == kTypeString ? ItemOptions(item) : nullptr;
}

// Both outputs are written only on success and must not be null, unlike those of
// FindControlImageSize.
bool ItemRange(const uint8_t* item, int32_t* minimum, int32_t* maximum) {
  if (ItemUiType(item) != kTypeNumeric) return false;
  const uint8_t* range = ItemOptions(item);
  if (!range) return false;
  *minimum = static_cast<int32_t>(Load32(range + kNumericMinimum));
  *maximum = static_cast<int32_t>(Load32(range + kNumericMaximum));
  return true;
}

// The link to the next record is read from the very start of the option record.
const uint8_t* NextOption(const uint8_t* option) { return option ? LoadRef(option) : nullptr; }

// The 0 given for a missing item, a missing option or another type is also the value that ends an
// option walk, so a caller's loop stops on it.
uint16_t GetNodeOptionValue(const uint8_t* item, const uint8_t* option) {
  if (!item || !option) return 0;
  switch (ItemUiType(item)) {
    case kTypePickOne:
    case kTypePickMany: return Load16(option + kOptionValue);
    case kTypeString: return Load16(option + kStringDefaultCode);
    default: return 0;
  }
}

bool IsOptionShown(SettingsSession* s, const uint8_t* item, uint16_t value) {
  if (!FindOptionCondition(ItemConditionBlock(item), value)) return true;
  return !IsItemOptionHidden(s, item, value);
}

// Value 0 asks about the item as a whole rather than one of its options.
int IsOptionDisabled(SettingsSession* s, int key) {
  if (key == 0) return 0;
  const uint8_t* item = FindItemNodeByKeyword(s, static_cast<uint32_t>(key));
  return item && IsItemOptionHidden(s, item, 0) ? 1 : 0;
}

// Handles are only forgotten here, not destroyed. The bound settings, option nodes and attributes,
// fixedUp, the chapter array, the cursors and the brushes are kept, so the next sheet of the
// session finds its pages already bound.
void ResetSheetState(SettingsSession* s) {
  PageEngineState* engine = Engine(s);
  if (!s || !s->pages || !engine) return;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& page = s->pages[p];
    page.window = nullptr;
    page.modalOpen = 0;
    for (int i = 0; i < page.controlCount; ++i) {
      page.controls[i].window = nullptr;
      page.controls[i].previousWndProc = nullptr;
    }
  }
  engine->dialogResult = 0;
  engine->firstPageId = 0;
  engine->refreshGuard = 0;
  engine->refreshSuppressed = 0;
  engine->applyInProgress = 0;
  engine->dialogOpenedGuard = 0;
  engine->dialogOpenedItem = nullptr;
  engine->tooltipWindow = nullptr;
  engine->tooltipControlId = 0;
  engine->tooltipTimer = 0;
  engine->tooltipTarget = nullptr;
  engine->tooltipPage = nullptr;
  engine->paintDc = nullptr;
  engine->repeatWindow = nullptr;
  engine->pendingDialogId = 0;
}

UiPage* PageAt(SettingsSession* s, int pageId) { return const_cast<UiPage*>(FindUiPage(s, pageId)); }

// The id is cut to 16 bits before the comparison, and the first matching row wins.
UiControl* ControlOf(UiPage* page, int controlId) {
  if (!page) return nullptr;
  for (int i = 0; i < page->controlCount; ++i)
    if (page->controls[i].controlId == static_cast<uint16_t>(controlId)) return &page->controls[i];
  return nullptr;
}

UiPage* CurrentPage(SettingsSession* s) { return s ? PageAt(s, static_cast<int>(s->activePage)) : nullptr; }
void SetCurrentPage(SettingsSession* s, uint16_t pageId) {
  if (s) s->activePage = pageId;
}

// The start mark and the chapter array are looked at on every call, while everything after the
// bound test runs once per session. The result is 0 without a session, pages or engine state, the
// tested page's control count when bound already, and 1 after a first binding.
int16_t BindPageTables(SettingsSession* s, UiPage* page) {
  PageEngineState* engine = Engine(s);
  if (!s || !s->pages || !engine) return 0;

  // The sheets are starting: wdmUIStart on, without a change mark.
  SettingRow* uiStart = FindSettingById(s, Setting::wdmUIStart);
  if (uiStart && ReadSettingCode(s, uiStart) == 0) {
    WriteSettingCode(s, uiStart, 1);
    // The two low flag bits are cleared right here because a call on a bound session returns
    // before ClearChangeMarks is reached.
    uiStart->flags &= ~3u;
  }
  if (!engine->chapterArray) {
    // Entries run from 0 to the maximum, so a maximum of 9 gives 10 entries and 380 bytes. The
    // size is fixed at this first allocation.
    const size_t entries = static_cast<size_t>(GetSetting(s, Setting::wdmChapterMax)) + 1;
    engine->chapterArray = static_cast<uint8_t*>(AllocZero(entries * kChapterEntryBytes));
    InitModuleStates(s);
  }

  // Bound already: the tested page has a bound option node, or the session bound its pages before (a page whose
  // keys have no model items binds no node, and must not bind the session again).
  UiPage* tested = page ? page : &s->pages[0];
  for (int i = 0; i < tested->controlCount; ++i)
    if (tested->controls[i].optionNode) return tested->controlCount;
  if (engine->fixedUp) return tested->controlCount;

  FixUpUiModel(s);
  // This must be set before the loop below, since FindSessionAttribute looks at it to choose the
  // session's copies over the table records.
  engine->fixedUp = true;

  // Every control of every page: its setting, its option node, its attribute.
  const bool model = s->modelImage != nullptr;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& pg = s->pages[p];
    for (int i = 0; i < pg.controlCount; ++i) {
      UiControl& c = pg.controls[i];
      c.setting = FindSettingByKey(s, c.key);
      // Without a model image no control gets an option node, and fixedUp alone then shows that
      // the session is bound.
      c.optionNode = model ? FindItemNodeByKeyword(s, c.key) : nullptr;
      c.attribute = FindSessionAttribute(s, pg.pageId, c.controlId);
      if (c.aliasId == 0) c.aliasId = c.controlId;
    }
    // A spin takes the option node of the edit it steps.
    for (int i = 0; model && i < pg.controlCount; ++i) {
      // This is a second pass because the edit may stand after its spin in the page, and its
      // option node must be set before it can be copied.
      UiControl& c = pg.controls[i];
      if (c.kind != ControlKind::Spin || !c.relatedControl) continue;
      if (UiControl* related = ControlOf(&pg, c.relatedControl)) c.optionNode = related->optionNode;
    }
  }
  RaiseChangeFlags(s, 0);
  SyncCustomSizes(s);

  // Cursors and brushes of the pages.
  if (HMODULE library = LoadResourceDll(s)) {
    engine->handCursor = LoadCursorW(library, MAKEINTRESOURCEW(8000));
    engine->pressedHandCursor = LoadCursorW(library, MAKEINTRESOURCEW(8001));
  }
  engine->savedCursor = nullptr;
  engine->faceColour = GetSysColor(COLOR_BTNFACE);
  if (!engine->faceBrush) engine->faceBrush = CreateSolidBrush(engine->faceColour);
  if (!engine->whiteBrush) engine->whiteBrush = CreateSolidBrush(RGB(255, 255, 255));

  // The current preset's name and comment.
  const int preset = static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase;
  // The setting's code less the base is a zero-based preset index; a code outside that range loads
  // no texts.
  if (preset >= 0 && preset <= kLastPresetIndex) {
    LoadPresetText(s, preset, u"Name", Setting::wdmPresetName);
    LoadPresetText(s, preset, u"Comment", Setting::wdmPresetComment);
  }
  // The watermark: the selected stamp again, or none.
  const uint32_t stamp = static_cast<uint32_t>(GetSetting(s, Setting::pdmWmID));
  const uint32_t stampKind = static_cast<uint32_t>(GetSetting(s, Setting::pdmWmKind));
  // Both values are compared unsigned, so a negative stamp number such as -1 becomes 4294967295,
  // fails the count test and switches the watermark off.
  if (GetSetting(s, Setting::pdmFuncSelectWaterMark) && stamp < static_cast<uint32_t>(GetStampCount(s)) &&
      stampKind >= 1 && stampKind <= 3) {
    SelectStamp(s, static_cast<int>(stamp));
    SetSetting(s, Setting::pdmWmID, stamp);
  } else {
    SetSetting(s, Setting::pdmFuncSelectWaterMark, 0);
    SetSetting(s, Setting::pdmWmID, 0);
  }
  // The stored macro number is likewise turned into an index by taking off the number of the first
  // stored quality.
  if (GetSetting(s, Setting::pdmUseUserMacro) == 1)
    LoadUserQualityByIndex(s, static_cast<int>(GetSetting(s, Setting::pdmUserPrintMacro)) - kMacroStoredQualityFirst);

  // These steps come last so that the values loaded during binding do not count as changes, and
  // the history entry is pushed from the finished, unmarked state.
  s->work->dirty = 0;
  ClearChangeMarks(s);
  PushSettingsHistory(s);
  return 1;
}

}  // namespace hlcs::ui
