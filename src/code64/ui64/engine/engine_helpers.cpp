// The page engine's helpers that the engine's main road needs now; the others keep their callers' contracts.
#include "engine/engine_helpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <span>

#include "engine/tooltips.h"
#include "engine/control_dispatch.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/block_rows.h"
#include "record/features.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/public_acceptance.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "setup/driver_paths.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kPageLayout = 1003, kPagePresetRefresh = 1011;
constexpr uint32_t kFlagPictureEntries = 0x8000000;
// The owner-drawn lists whose entries are pictures.
constexpr uint16_t kPictureLists[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
constexpr uint16_t kPresetFirstCode = 119;
constexpr uint16_t kStampCombo = 2089;

void SetItemString(SettingsSession* s, UiPage* page, int controlId, uint32_t stringId) {
  char16_t text[1025] = {};
  if (!page->window || !GetDlgItem(page->window, controlId)) return;
  LoadDisplayString(s, stringId, text, 1025);
  SetDlgItemTextW(page->window, controlId, reinterpret_cast<LPCWSTR>(text));
}

struct ControlPair {
  uint16_t pageId, controlId;
};

// Re-initialises every control of the pairs whose page has a window; for the preset lists of the first
// `clampedPairs` pairs a preset past the list's end becomes the first preset.
void RefreshControlPairs(SettingsSession* s, std::span<const ControlPair> pairs, size_t clampedPairs = 0) {
  for (size_t i = 0; i < pairs.size(); ++i) {
    UiPage* page = PageAt(s, pairs[i].pageId);
    UiControl* c = page && page->window ? ControlOf(page, pairs[i].controlId) : nullptr;
    if (!c) continue;
    if (i < clampedPairs && c->setting) {
      const int64_t index = int64_t(GetControlValue(s, c)) - kPresetFirstCode;
      if (index >= GetPresetCount(s)) SetControlValue(s, c, kPresetFirstCode);
    }
    InitBoundControl(s, page, c);
  }
}

}  // namespace

int UiBuiltInHook(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM) {
  if (!s || !page || c || message != WM_INITDIALOG || !page->window) return 0;
  if (page->pageId == kPageLayout) {
    UiControl* stamp = ControlOf(page, 2407);
    if (stamp && IsOptionHidden(s, stamp->optionNode, stamp->controlId) == 1) SetItemString(s, page, 2088, 563);
  } else if (page->pageId == kPagePresetRefresh) {
    const bool fed = GetSettingCode(s, Setting::pdmMachineTypeFeed) != 0;
    SetItemString(s, page, 2173, fed ? 13724 : 13725);
    SetItemString(s, page, 2175, fed ? 13725 : 13724);
  }
  return 0;
}

namespace {

uint16_t SettingIdOfKey(SettingsSession* s, uint16_t key) {
  const SettingRow* row = key ? FindSettingByKey(s, key) : nullptr;
  return row ? static_cast<uint16_t>(row->Id()) : 0;
}

// The session's copies of the shared attribute records: the balance picture's group names controls, each made
// the setting bound to it (or its default); the watermark record holds model keys, each made its setting.
void CopySessionAttributes(SettingsSession* s, PageEngineState& engine) {
  static constexpr uint16_t kBalanceDefaults[6] = {Setting::pdmBrightness,    Setting::pdmContrast,
                                                   Setting::pdmSaturation,    Setting::pdmColorBalanceR,
                                                   Setting::pdmColorBalanceG, Setting::pdmColorBalanceB};
  RefreshGroupAttribute group{};
  if (const void* record = FindStaticAttribute(kBalancePage, kBalancePicture))
    std::memcpy(&group, record, sizeof group);
  UiPage* balance = PageAt(s, kBalancePage);
  for (int i = 0; i < 6; ++i) {
    const UiControl* c = group.settingIds[i] && balance ? ControlOf(balance, group.settingIds[i]) : nullptr;
    const uint16_t bound = c ? SettingIdOfKey(s, c->key) : 0;
    group.settingIds[i] = bound ? bound : kBalanceDefaults[i];
  }
  std::memcpy(engine.balanceGroup, &group, sizeof group);

  WatermarkAttribute watermark{};
  if (const void* record = FindStaticAttribute(kWatermarkPage, kPreviewPicture))
    std::memcpy(&watermark, record, sizeof watermark);
  for (uint16_t& id : watermark.settingIds) id = SettingIdOfKey(s, id);
  watermark.settingIds[1] = Setting::wdmWmFontName;
  std::memcpy(engine.watermarkSettings, &watermark, sizeof watermark);
}

struct FlagRow {
  uint16_t first, last;
  uint32_t bits;
  bool add;
};
constexpr FlagRow kChangeGroupRows[] = {
#define CHANGE_GROUP(first, last, bits) {first, last, bits, false},
#define CHANGE_GROUP_ADD(first, last, bits) {first, last, bits, true},
#define CONTROL_FLAGS(id, bits)
#define CONTROL_FLAGS_ADD(id, bits)
#include "engine/tables/fixup_flags.def"
#undef CONTROL_FLAGS_ADD
#undef CONTROL_FLAGS
#undef CHANGE_GROUP_ADD
#undef CHANGE_GROUP
};
constexpr FlagRow kControlFlagRows[] = {
#define CHANGE_GROUP(first, last, bits)
#define CHANGE_GROUP_ADD(first, last, bits)
#define CONTROL_FLAGS(id, bits) {id, id, bits, false},
#define CONTROL_FLAGS_ADD(id, bits) {id, id, bits, true},
#include "engine/tables/fixup_flags.def"
#undef CONTROL_FLAGS_ADD
#undef CONTROL_FLAGS
#undef CHANGE_GROUP_ADD
#undef CHANGE_GROUP
};

constexpr uint32_t kFlagPageOnly = 0x800000, kFlagHiddenGesture = 0x20000000, kFlagNoRefill = 0x4000000;
constexpr uint16_t kNoRefillLists[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};
constexpr uint16_t kLockPage = 4031;

bool In(std::span<const uint16_t> ids, uint16_t id) {
  for (uint16_t x : ids)
    if (x == id) return true;
  return false;
}

// The change groups a write of each setting raises; every row's word is set afresh.
void SetChangeGroups(SettingsSession* s) {
  for (int i = 0; i < kSettingCount; ++i) s->rows[i].changeGroups = 0;
  for (const FlagRow& r : kChangeGroupRows)
    for (uint32_t id = r.first; id <= r.last; ++id)
      if (SettingRow* row = FindSettingById(s, id)) row->changeGroups = r.add ? row->changeGroups | r.bits : r.bits;
}

// The run-time flag word of a control: its table rows, then the rules by page, kind and setting.
void SetControlFlags(const UiPage& page, UiControl& c, bool propertyKindZero, bool locks) {
  for (const FlagRow& r : kControlFlagRows)
    if (r.first == c.controlId) c.flags = r.add ? c.flags | r.bits : r.bits;
  if (c.controlId == 2667 && page.pageId == 1039) c.flags |= kFlagPageOnly;
  if (propertyKindZero && ((page.pageId == 1025 && c.controlId == 2361) || (page.pageId == 4027 && c.controlId == 3085)))
    c.flags |= kFlagHiddenGesture;
  if (c.kind == ControlKind::OwnerList && In(kPictureLists, c.controlId)) c.flags |= kFlagPictureEntries;
  if (IsListKind(c.kind) && In(kNoRefillLists, c.controlId)) c.flags |= kFlagNoRefill;
  if (locks && page.pageId == kLockPage && c.lockTextId) c.marks |= kMarkLockIcon;
}

// Controls bound to another control's setting: {page, control} takes the key of {source page, source control}.
struct SharedBinding {
  uint16_t pageId, controlId, sourcePage, sourceControl;
};
constexpr SharedBinding kSharedBindings[] = {
#define SHARED_BINDING(page, control, sourcePage, sourceControl) {page, control, sourcePage, sourceControl},
#include "engine/tables/shared_bindings.def"
#undef SHARED_BINDING
};

void ShareBindings(SettingsSession* s) {
  for (const SharedBinding& b : kSharedBindings) {
    UiPage* page = PageAt(s, b.pageId);
    UiPage* sourcePage = PageAt(s, b.sourcePage);
    UiControl* c = page ? ControlOf(page, b.controlId) : nullptr;
    const UiControl* source = sourcePage ? ControlOf(sourcePage, b.sourceControl) : nullptr;
    if (c && source) c->key = source->key;
  }
}

// The preset lists show preset n as value code 119 + n and "no preset" (stored -1) as 118.
constexpr ValueCode kPresetValueList[] = {
    {0xffffffffu, 118}, {0, 119},  {1, 120},  {2, 121},  {3, 122},  {4, 123},  {5, 124},  {6, 125},  {7, 126},
    {8, 127},           {9, 128},  {10, 129}, {11, 130}, {12, 131}, {13, 132}, {14, 133}, {15, 134}, {0, 0}};

constexpr ControlPair kPresetIconList{1007, 2139};
constexpr ControlPair kPresetName{1007, 2145}, kPresetComment{1007, 2146};
// The name edits of the preset-saving pages share the stored bytes of the preset name.
constexpr ControlPair kPresetNameEdits[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {4016, 2924},
                                            {4030, 3113}, {1005, 2391}, {1042, 2733}};
constexpr uint16_t kGroupShared = 0x4, kGroupStored = 0x8;  // static group bits, kept in row flags bits 2-9

// Aliases: the target reads and writes the bytes of the source (type word and block offset).
struct AliasRow {
  uint16_t target, source;
};
constexpr AliasRow kSettingAliases[] = {{954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511},
                                        {1110, 522}, {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347},
                                        {1167, 919}, {1168, 919}};
constexpr ControlPair kFreeSizeAliasTargets[] = {{1017, 2392}, {1017, 2393}, {1017, 2394}, {1017, 2395}};
constexpr ControlPair kFreeSizeAliasSources[] = {{1017, 2220}, {1017, 2221}, {1017, 2224}, {1017, 2225}};

SettingRow* SettingOfControl(SettingsSession* s, ControlPair at) {
  UiPage* page = PageAt(s, at.pageId);
  const UiControl* c = page ? ControlOf(page, at.controlId) : nullptr;
  return c ? FindSettingByKey(s, c->key) : nullptr;
}

void Alias(SettingRow* target, const SettingRow* source) {
  if (!target || !source || target == source) return;
  target->typeWord = source->typeWord;
  target->offset = source->offset;
}

// The preset value list, the preset texts' group bits and shared offset, and the aliases of the session's rows.
void FixUpSettingRows(SettingsSession* s) {
  for (SettingRow* row : {FindSettingById(s, Setting::pdmPresetNo), SettingOfControl(s, kPresetIconList)})
    if (row) row->codes = kPresetValueList;
  for (ControlPair text : {kPresetName, kPresetComment})
    if (SettingRow* row = SettingOfControl(s, text))
      row->flags = static_cast<uint16_t>((row->flags & ~(kGroupStored << 2)) | (kGroupShared << 2));
  if (const SettingRow* name = SettingOfControl(s, kPresetName))
    for (ControlPair edit : kPresetNameEdits)
      // The offset is taken only where the field stays inside its own block.
      if (SettingRow* row = SettingOfControl(s, edit); row && row->Block() == name->Block()) row->offset = name->offset;
  for (size_t i = 0; i < std::size(kFreeSizeAliasTargets); ++i)
    Alias(SettingOfControl(s, kFreeSizeAliasTargets[i]), SettingOfControl(s, kFreeSizeAliasSources[i]));
  for (const AliasRow& a : kSettingAliases) Alias(FindSettingById(s, a.target), FindSettingById(s, a.source));
  DropBlockRows(s);  // an alias takes its source's block
}

}  // namespace

void FixUpUiModel(SettingsSession* s) {
  if (!s || !s->pages) return;
  if (LibrarySessionState* state = SessionState(s)) CopySessionAttributes(s, state->engine);
  if (s->rows) {
    SetChangeGroups(s);
    FixUpSettingRows(s);
  }
  ShareBindings(s);
  const bool propertyKindZero = GetSetting(s, Setting::pdmPropertyType) == 0;
  const bool locks = IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) != 0;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& page = s->pages[p];
    for (int i = 0; i < page.controlCount; ++i) SetControlFlags(page, page.controls[i], propertyKindZero, locks);
  }
}

namespace {
constexpr uint16_t kPageOwnCaptions = 1010, kPaperSizeList = 2168, kMediaList = 2170;
constexpr uint32_t kTraySuffixString = 854, kFirstTrayPaper = 10175, kFirstTrayOrient = 10143, kFirstTrayMedia = 10207;
constexpr int kTrayWithoutOrientation = 29;
constexpr uint16_t kPictureUpright = 6193, kPictureSideways = 6194;

UiControl* FindControlOnAnyPage(SettingsSession* s, uint16_t controlId) {
  for (int p = 0; p < kPageCount; ++p)
    if (UiControl* c = ControlOf(&s->pages[p], controlId)) return c;
  return nullptr;
}

int TextWidth(HDC dc, const char16_t* text) {
  SIZE extent{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), int(std::u16string_view(text).size()), &extent);
  return extent.cx;
}

// The display text of a tray setting's value through the value list of a control's setting, or the tray setting's
// own list (the same codes) when the control's setting has none, so that a value never reads as the text of its
// number; false without the control or the setting.
bool TraySettingText(SettingsSession* s, uint16_t listControl, uint32_t settingId, char16_t* text, int size) {
  const UiControl* list = FindControlOnAnyPage(s, listControl);
  const SettingRow* tray = FindSettingById(s, settingId);
  if (!list || !list->setting || !tray) return false;
  const SettingRow* codes = list->setting->codes ? list->setting : tray;
  LoadDisplayString(s, MapValueToCode(s, codes, uint32_t(ReadSetting(s, tray))), text, size);
  return true;
}

// The orientation picture of a tray: sideways when the tray's orientation bit agrees with a feed type of 1.
uint16_t TrayOrientationPicture(SettingsSession* s, int trayIndex) {
  const bool turned = GetSetting(s, kFirstTrayOrient + uint32_t(trayIndex)) != 0;
  const bool feedOne = GetSetting(s, Setting::pdmMachineTypeFeed) == 1;
  return turned == feedOne ? kPictureSideways : kPictureUpright;
}

int PictureBoxWidth(uint16_t id) {
  const PictureRow* row = FindPictureRow(id);
  return row ? row->width : 0;
}
}  // namespace

// The caption of a paper tray: its name, then (details 0 and 1) the paper loaded and the orientation picture, and
// (detail 0) "/" and the media type; the paper name gives way, cut with an ellipsis.
int PaintStaticCaption(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex, int detail) {
  if (!s || !page || !c || !c->window) return 0;
  if (message == WM_ERASEBKGND) {
    PostMessageW(c->window, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  // While the page itself still waits to be painted, its erase would wipe what is drawn now: the caption paints
  // when its own paint follows the page's.
  if (page->window && GetUpdateRect(page->window, nullptr, FALSE)) {
    InvalidateRect(c->window, nullptr, FALSE);
    return 1;
  }
  PAINTSTRUCT ps{};
  BeginPaint(c->window, &ps);
  HDC dc = GetPaintDC(s, c->window);
  const int saved = SaveDC(dc);
  const bool disabled = (c->state & kStateDisabledMask) == kStateDisabled;
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const auto font = page->window ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->window, WM_GETFONT, 0, 0)) : nullptr;
  if (font) SelectObject(dc, font);
  RECT client{};
  GetClientRect(c->window, &client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  SetBkColor(dc, face);
  HBRUSH brush = CreateSolidBrush(face);
  FillRect(dc, &client, brush);
  DeleteObject(brush);

  char16_t text[1025] = {};
  if (page->pageId == kPageOwnCaptions) {
    GetWindowTextW(c->window, reinterpret_cast<LPWSTR>(text), 1025);
  } else {
    LoadDisplayString(s, GetControlValue(s, c), text, 1025);
    // The separator leads to the tray's paper: a caption without a name or a tray has none.
    if (text[0] && trayIndex >= 0 && (detail == 0 || detail == 1)) {
      char16_t suffix[64] = {};
      LoadDisplayString(s, kTraySuffixString, suffix, 64);
      std::u16string_view have(text), more(suffix);
      const size_t room = 1024 - have.size();
      more.copy(text + have.size(), std::min(room, more.size()));
    }
  }
  constexpr UINT kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  RECT captionRect = client;
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &captionRect, kLine);
  if ((detail == 0 || detail == 1) && trayIndex >= 0) {
    char16_t paper[1025] = {};
    TraySettingText(s, kPaperSizeList, kFirstTrayPaper + uint32_t(trayIndex), paper, 1025);
    // From the right: the media text (detail 0), the orientation picture, then the paper name in what is left.
    RECT rest = client;
    // The paper name starts a blank after the caption.
    const size_t length = std::u16string_view(text).size();
    const int gap = length && text[length - 1] != u' ' ? TextWidth(dc, u" ") : 0;
    rest.left = std::min(client.right, client.left + TextWidth(dc, text) + gap);
    char16_t media[1027] = u"/ ";
    int mediaWidth = 0;
    // A media type without a name draws no "/" either.
    if (detail == 0 && TraySettingText(s, kMediaList, kFirstTrayMedia + uint32_t(trayIndex), media + 2, 1025) &&
        media[2])
      mediaWidth = TextWidth(dc, media);
    else
      media[0] = 0;
    const bool picture = trayIndex != kTrayWithoutOrientation;
    const uint16_t pictureId = picture ? TrayOrientationPicture(s, trayIndex) : 0;
    const int pictureWidth = picture ? std::max(PictureBoxWidth(kPictureUpright), PictureBoxWidth(kPictureSideways)) : 0;
    RECT paperRect = rest;
    paperRect.right = std::max(rest.left, rest.right - pictureWidth - mediaWidth);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(paper), -1, &paperRect, kLine | DT_END_ELLIPSIS);
    int x = std::min(rest.right, paperRect.left + TextWidth(dc, paper));
    x = std::min(x, paperRect.right);
    if (picture) {
      const RECT box{x, client.top, std::min<LONG>(rest.right, x + pictureWidth), client.bottom};
      // Centred in its box: the anchor is the box's middle.
      ComposePicture(s, page, c, dc, box, int(box.right - box.left) / 2, int(box.bottom - box.top) / 2,
                     PictureId(pictureId), kPicCentred, 1);
      x = box.right;
    }
    if (media[0]) {
      RECT mediaRect{x, client.top, rest.right, client.bottom};
      DrawTextW(dc, reinterpret_cast<LPCWSTR>(media), -1, &mediaRect, kLine | DT_END_ELLIPSIS);
    }
  }
  RestoreDC(dc, saved);
  ReleasePaintDC(s, c->window, dc);
  EndPaint(c->window, &ps);
  return 1;
}

int PaintTrayCaptionFull(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex) {
  return PaintStaticCaption(s, page, c, message, trayIndex, 0);
}
int PaintTrayCaptionNoMedia(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex) {
  return PaintStaticCaption(s, page, c, message, trayIndex, 1);
}
int PaintTrayCaptionOnly(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex) {
  return PaintStaticCaption(s, page, c, message, trayIndex, 2);
}

namespace {
struct TrayCaptionEntry {
  uint16_t controlId;
  uint8_t trayIndex;
};
constexpr TrayCaptionEntry kTrayCaptions[] = {
#define TRAY_CAPTION(control, tray) {control, tray},
#include "engine/tables/tray_captions.def"
#undef TRAY_CAPTION
};
static_assert(std::size(kTrayCaptions) == 58);

const TrayCaptionEntry* FindTrayCaption(uint16_t controlId) {
  for (const TrayCaptionEntry& e : kTrayCaptions)
    if (e.controlId == controlId) return &e;
  return nullptr;
}
bool Shown(const UiControl* c) { return (c->state & kStateHiddenMask) != kStateHidden; }
}  // namespace

int PaintFirstEnabledControl(SettingsSession* s, UiPage* page, UiControl* c, UINT message) {
  if (!s || !page) return 0;
  if (!c) {
    if (message != WM_ERASEBKGND) return 0;
    for (const TrayCaptionEntry& e : kTrayCaptions) {
      UiControl* caption = ControlOf(page, e.controlId);
      if (caption && caption->window && Shown(caption))
        return PaintTrayCaptionFull(s, page, caption, WM_PAINT, e.trayIndex);
    }
    return 0;
  }
  const TrayCaptionEntry* e = FindTrayCaption(c->controlId);
  return e && Shown(c) ? PaintTrayCaptionFull(s, page, c, message, e->trayIndex) : 0;
}

void ClearDialogOpenedGuard(SettingsSession* s, UINT message, WPARAM w, LPARAM l) {
  PageEngineState* engine = Engine(s);
  if (!engine) return;
  bool clear = false;
  if (message == WM_NOTIFY && l) {
    const UINT code = reinterpret_cast<const NMHDR*>(l)->code;
    clear = code == PSN_APPLY || code == PSN_RESET;
  } else if (message == WM_COMMAND) {
    switch (LOWORD(w)) {
      case IDOK: case IDCANCEL: case IDYES: case IDNO: case IDCLOSE: clear = true; break;
      default: break;
    }
  }
  if (clear) {
    engine->dialogOpenedGuard = 0;
    engine->dialogOpenedItem = nullptr;
  }
}

void RefreshAllPresetLists(SettingsSession* s) {
  static constexpr ControlPair kPairs[] = {{1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078},
                                           {1003, 2389}, {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924},
                                           {4030, 3112}, {4030, 3113}, {1005, 2109}, {1005, 2391}, {1042, 2713},
                                           {1042, 2733}};
  RefreshControlPairs(s, kPairs, 2);
}
void RefreshLayoutTypeLists(SettingsSession* s) {
  static constexpr ControlPair kPairs[] = {{1003, 2085}, {1003, 2087}};
  RefreshControlPairs(s, kPairs);
}
void RefreshSourceTrayCombos(SettingsSession* s) {
  static constexpr ControlPair kPairs[] = {{1001, 2007}, {1002, 2007}};
  RefreshControlPairs(s, kPairs);
}
void RefreshOutputCombos(SettingsSession* s) {
  static constexpr ControlPair kPairs[] = {{1001, 2011}, {1002, 2066}};
  RefreshControlPairs(s, kPairs);
}
void RefreshPaperSizeCombos(SettingsSession* s) {
  static constexpr ControlPair kPairs[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}};
  RefreshControlPairs(s, kPairs);
}

void RefreshStampCombo(SettingsSession* s) {
  if (!s || GetSelectedWatermark(s) == -1) return;
  UiPage* page = PageAt(s, kPageLayout);
  UiControl* c = page && page->window ? ControlOf(page, kStampCombo) : nullptr;
  if (!c) return;
  SendDlgItemMessageW(page->window, kStampCombo, CB_RESETCONTENT, 0, 0);
  InitBoundControl(s, page, c);
}

void ShowContextHelp(SettingsSession* s, UiPage* page, HWND window, UINT command, uint16_t) {
  if (!page || !window) return;
  UiControl* c = FindControlByWindow(s, page, window);
  if (!c || (c->state & kStateHiddenMask) == kStateHidden) return;
  const char16_t* file = GetHelpFilePath(s);
  // The pairs of control id and help id the help viewer looks the window up in, ended by a zero pair.
  DWORD pairs[4] = {c->controlId, c->helpId, 0, 0};
  const HWND target =
      command == kHelpContextMenu && c->kind == ControlKind::GroupBox && page->window ? page->window : c->window;
  WinHelpW(target, reinterpret_cast<LPCWSTR>(file ? file : u""), command, reinterpret_cast<ULONG_PTR>(pairs));
}

void ShowHelpContext(SettingsSession* s, HWND owner, uint16_t helpId) {
  const char16_t* file = GetHelpFilePath(s);
  WinHelpW(owner, reinterpret_cast<LPCWSTR>(file ? file : u""), HELP_CONTEXT, helpId);
}

const PreviewRegion* HitTestPreviewRegion(SettingsSession* s, RECT* out, POINT pt, const PreviewRegion* table) {
  for (const PreviewRegion* r = table; r && r->value; ++r) {
    if (r->condition && GetSettingCode(s, uint32_t(r->condition)) != 1) continue;
    if (r->condition2 && GetSettingCode(s, uint32_t(r->condition2)) != uint32_t(r->requiredCode)) continue;
    RECT rect{r->left, r->top, r->right, r->bottom};
    for (const RegionShift& shift : r->shifts) {
      if (!shift.setting) break;
      if (GetSettingCode(s, uint32_t(shift.setting)) == 1) OffsetRect(&rect, shift.dx, shift.dy);
    }
    const bool inY = pt.y >= rect.top && pt.y < rect.bottom;
    const bool inX = pt.x < 0 ? pt.x >= rect.right && pt.x < rect.left : pt.x >= rect.left && pt.x < rect.right;
    if (!inX || !inY) continue;
    if (out) *out = rect;
    return r;
  }
  return nullptr;
}

namespace {
constexpr RegionShift kNoShift[2] = {};
constexpr RegionShift kCoverFeederShift[2] = {{10085, -8, 0}, {}};
constexpr PreviewRegion kTrayRegions[] = {
#define REGION(l, t, r, b, condition, condition2, required, value) {138, l, t, r, b, condition, value, condition2, required, {}},
#include "engine/tables/tray_regions.def"
#undef REGION
    {}};
constexpr PreviewRegion MakeOutputRegion(int32_t l, int32_t t, int32_t r, int32_t b, int16_t condition, uint16_t value) {
  const bool shifted = condition == 10082 || condition == 10083;
  return PreviewRegion{138, l, t, r, b, condition, value, 0, 0,
                       {shifted ? kCoverFeederShift[0] : kNoShift[0], kNoShift[1]}};
}
constexpr PreviewRegion kOutputRegions[] = {
#define REGION(l, t, r, b, condition, value) MakeOutputRegion(l, t, r, b, condition, value),
#include "engine/tables/output_regions.def"
#undef REGION
    {}};
}  // namespace

const PreviewRegion* GetTrayPreviewRegions() { return kTrayRegions; }
const PreviewRegion* GetOutputPreviewRegions() { return kOutputRegions; }

void HideTooltip(SettingsSession* s) { UpdateTooltip(s, nullptr, nullptr, 0, 0); }

UiControl* FindControlAtPoint(UiPage* page, POINT screen) {
  if (!page) return nullptr;
  UiControl* found = nullptr;
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl& c = page->controls[i];
    if (!c.window || (c.state & kStateHiddenMask) == kStateHidden) continue;
    RECT r;
    if (GetWindowRect(c.window, &r) && PtInRect(&r, screen)) found = &c;
  }
  return found;
}

}  // namespace hlcs::ui
