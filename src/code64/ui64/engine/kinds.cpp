// Labels and pictures, push buttons, check boxes, radio buttons and drop-down lists of the pages.
#include "engine/kinds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/control_dispatch.h"
#include "engine/format_text.h"
#include "engine/page_hooks.h"
#include "engine/setting_change.h"
#include "engine/tooltips.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "session_state.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr int kTextChars = 1025;

bool IsDisabled(const UiControl* c) { return (c->state & kStateDisabledMask) == kStateDisabled; }

const TwoPartCaptionAttribute* TwoPartCaption(const UiControl* c) {
  return static_cast<const TwoPartCaptionAttribute*>(FindControlAttribute(c, kAttrTwoPartCaption));
}

// The value a drop-down list compares: the value code, its low 16 bits for the 16-bit types.
uint32_t ComboValue(SettingsSession* s, const UiControl* c) {
  uint32_t v = ReadSettingCode(s, c->setting);
  const unsigned type = c->setting->Type();
  return type == SettingType::I16 || type == SettingType::U16 ? (v & 0xffff) : v;
}

// Selects the first entry whose item data is the value; false when none has it.
bool SelectEntryOfValue(HWND combo, uint32_t value) {
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) != value) continue;
    if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != i) SendMessageW(combo, CB_SETCURSEL, i, 0);
    return true;
  }
  return false;
}

char16_t* TextBuffer(SettingsSession* s) { return s->work->scratch; }

}  // namespace

bool IsDeniedWithInfo(SettingsSession* s, const UiControl* c, uint32_t value) {
  const auto* look = static_cast<const ListAppearanceAttribute*>(FindControlAttribute(c, kAttrListAppearance));
  return look && look->deniedSwitch && c->infoTextId && IsItemOptionDenied(s, c->optionNode, value);
}

uint16_t DeniedEntryPicture(SettingsSession* s, const UiControl* c, uint32_t value) {
  const auto* look = static_cast<const ListAppearanceAttribute*>(FindControlAttribute(c, kAttrListAppearance));
  if (!look || !look->deniedSwitch || !look->pictureId) return 0;
  return IsItemOptionDenied(s, c->optionNode, value) ? look->pictureId : 0;
}

void DrawEntryPicture(SettingsSession* s, HDC dc, const RECT& item, uint16_t pictureId) {
  LibrarySessionState* state = SessionState(s);
  if (!state || !pictureId) return;
  const RECT square{item.left, item.top, item.left + (item.bottom - item.top), item.bottom};
  state->engine.paintDc = dc;
  DrawPicture(s, nullptr, nullptr, nullptr, &square, PictureId(pictureId), kPicCompose, 1);
  state->engine.paintDc = nullptr;
}

void ShowDeniedInformation(SettingsSession* s, const UiControl* c) {
  char16_t* text = TextBuffer(s);
  LoadDisplayString(s, c->infoTextId, text, kTextChars, 1);
  MessageBoxW(c->window, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(u"Information"), MB_ICONINFORMATION);
}

int UpdateValueLabel(SettingsSession* s, UiPage*, UiControl* c) {
  const uint8_t* item = c->optionNode;
  if (!item || !c->window) return 0;
  char16_t* format = TextBuffer(s);
  char16_t result[kTextChars];
  bool any = false;
  const int32_t code = static_cast<int32_t>(ReadSettingCode(s, c->setting));
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (!IsOptionShown(s, item, value)) continue;
    if (!LoadDisplayString(s, value, format, kTextChars) || !format[0]) continue;
    const FormatArg args[] = {FormatArg::Num(code)};
    FormatTextInto(result, kTextChars, format, args);
    any = true;
  }
  if (any) SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(result));
  return 0;
}

namespace {
struct PagePicture {
  uint16_t id;
  uint8_t landscape;
};
constexpr PagePicture kPagePictures[] = {
#define PAGE_PICTURE(id, landscape) {id, landscape},
#include "engine/tables/page_pictures.def"
#undef PAGE_PICTURE
};
constexpr int kPortraitWidth = 50, kPortraitHeight = 69, kLandscapeWidth = 68, kLandscapeHeight = 50;
constexpr uint64_t kNoBrightnessAnswer = 0xffff;

const PagePicture* FindPagePicture(uint16_t id) {
  for (const PagePicture& p : kPagePictures)
    if (p.id == id) return &p;
  return nullptr;
}
}  // namespace

void PaintOptionPictures(SettingsSession* s, UiPage* page, UiControl* c, HDC dc, const RECT* rect) {
  LibrarySessionState* state = SessionState(s);
  const uint8_t* item = c ? c->optionNode : nullptr;
  if (!state || !item || !FirstOption(item)) return;
  PageEngineState& engine = state->engine;
  // The background stays the caller's (a preset entry's white or highlight) unless the watermark asks for white.
  const COLORREF face = GetPictureBackground(s);
  const bool singleType = ItemUiType(item) == kTypePickOne;
  const bool single = singleType && !c->relatedControl;
  const uint32_t current = single && c->setting ? ReadSettingCode(s, c->setting) : 0;
  uint32_t flags = 0;
  uint8_t adjust[6] = {50, 50, 50, 50, 50, 50};
  if (const auto* group = static_cast<const RefreshGroupAttribute*>(FindControlAttribute(c, kAttrRefreshGroup))) {
    for (int i = 0; i < 6; ++i) adjust[i] = static_cast<uint8_t>(GetSettingCode(s, group->settingIds[i]) + 50);
    flags |= kPicScaled;
  }
  SetPictureAdjustments(s, adjust, 0);
  if (dc) engine.paintDc = dc;
  else if (FindControlAttribute(c, kAttrWatermark)) SetPictureBackground(s, RGB(255, 255, 255));
  ResetPictureState(s);
  bool previewSent = false;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (current && value != current) continue;
    // A module may give the picture a brightness of its own, drawn adjusted once.
    SamplePictureParameter brightness{c, value, kNoBrightnessAnswer};
    NotifyModules(s, ModuleEvent::SamplePicture, &brightness);
    if (brightness.value != kNoBrightnessAnswer) {
      const uint8_t once[6] = {uint8_t(brightness.value + 50), 50, 50, 50, 50, 50};
      SetPictureAdjustments(s, once, 1);
      flags |= kPicScaled;
    }
    if (!IsOptionShown(s, item, value)) continue;
    if (dc) DrawPicture(s, page, c, nullptr, rect, PictureId(value), flags, 1);
    else DrawPicture(s, page, c, c->window, nullptr, PictureId(value), flags, 0);
    // The first page picture gets the preview the feature modules draw into it (the watermark on the page).
    if (const PagePicture* pagePicture = previewSent ? nullptr : FindPagePicture(value)) {
      previewSent = true;
      RECT area{};
      if (dc && rect) area = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
      else if (c->window) GetClientRect(c->window, &area);
      PagePreviewParameter preview{c,
                                   pagePicture->landscape ? kLandscapeWidth : kPortraitWidth,
                                   pagePicture->landscape ? kLandscapeHeight : kPortraitHeight,
                                   dc,
                                   &area,
                                   PictureRowIndex(value)};
      NotifyModules(s, ModuleEvent::PagePreview, &preview);
    }
    // A single-choice item shows one picture: the current one, or with a related control the first one shown.
    if (singleType) break;
    flags = kPicCompose;
  }
  // Inside the control's paint pass the composed picture goes to the DC being painted, which leaves out the windows
  // lying over the control.
  RECT client{};
  const bool painting = !dc && engine.paintDc && c->window && GetClientRect(c->window, &client);
  StretchBitmapToControl(s, dc || painting ? nullptr : c->window, painting ? &client : rect);
  engine.paintDc = nullptr;
  const uint8_t neutral[6] = {50, 50, 50, 50, 50, 50};
  SetPictureAdjustments(s, neutral, 0);
  SetPictureBackground(s, face);
}

int DrawOptionIcon(SettingsSession* s, UiPage*, UiControl* c) {
  const uint8_t* item = c ? c->optionNode : nullptr;
  if (!item || !c->window) return 0;
  const bool single = ItemUiType(item) == 1 && !c->relatedControl;
  const uint32_t current = single && c->setting ? ReadSettingCode(s, c->setting) : 0;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if ((current && value != current) || !IsOptionShown(s, item, value)) continue;
    DrawIconInWindow(s, c->window, value);
    if (single) break;
  }
  return 0;
}

int UpdatePictureControl(SettingsSession*, UiPage*, UiControl* c) {
  if (c->window) InvalidateRect(c->window, nullptr, FALSE);
  return 0;
}

int InitPushButton(SettingsSession* s, UiPage*, UiControl* c) {
  const uint16_t caption = SetButtonCaptionId(s, c);
  if (caption != 0 && c->window) {
    char16_t* text = TextBuffer(s);
    LoadDisplayString(s, caption, text, kTextChars);
    SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(text));
  }
  ClearButtonCaptionId(s);
  return 1;
}

int InitTwoPartButton(SettingsSession* s, UiPage*, UiControl* c) {
  const TwoPartCaptionAttribute* captions = TwoPartCaption(c);
  if (!captions || !c->window) return 1;
  char16_t* text = TextBuffer(s);
  LoadDisplayString(s, captions->firstLine, text, kTextChars);
  std::u16string both = text;
  LoadDisplayString(s, captions->secondLine, text, kTextChars);
  (both += u' ') += text;
  SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(both.c_str()));
  return 1;
}

int OnButtonCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM, LPARAM) {
  if (c->optionNode && ResolveNodeConflict(s, page, c->optionNode) == 0)
    ApplyChangeEffects(s, page, c->optionNode, c->command);
  return 1;
}

namespace {

// The option pictures of a push button, each picture's id an option value, composed at (x, y) of the item.
void DrawButtonPictures(SettingsSession* s, UiPage* page, UiControl* c, HDC dc, const RECT& r, int x, int y,
                        uint32_t flags) {
  const uint8_t* item = c->optionNode;
  if (!item) return;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (!IsOptionShown(s, item, value)) continue;
    ComposePicture(s, page, c, dc, r, x, y, PictureId(value), flags, 1);
  }
}

// The two caption lines in the rectangle: the second 7 pixels below the first line's text, the separator 4 pixels
// above the second line in the DC's pen.
void DrawCaptionLines(HDC dc, RECT r, const char16_t* first, const char16_t* second, bool separator) {
  r.top += DrawTextW(dc, reinterpret_cast<LPCWSTR>(first), -1, &r, DT_WORDBREAK) + 7;
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(second), -1, &r, DT_WORDBREAK);
  if (!separator) return;
  MoveToEx(dc, r.left, r.top - 4, nullptr);
  LineTo(dc, r.right, r.top - 4);
}

// A two-part button: the face without a caption, then its two lines in the button's font, right of the square
// at its left; a disabled button's lines are embossed (white one pixel down and right, grey over them).
void DrawTwoPartButton(SettingsSession* s, UiPage* page, UiControl* c, const DRAWITEMSTRUCT* di, bool pressed,
                       bool focus, const TwoPartCaptionAttribute& captions) {
  HDC dc = di->hDC;
  const RECT& item = di->rcItem;
  DrawButtonFace(s, page, c, nullptr, dc, &item, 2, pressed, focus);
  char16_t first[kTextChars], second[kTextChars];
  LoadDisplayString(s, captions.firstLine, first, kTextChars);
  LoadDisplayString(s, captions.secondLine, second, kTextChars);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c->window, WM_GETFONT, 0, 0)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const RECT text{item.left + (item.bottom - item.top), item.top + 8, item.right - 8, item.bottom - 8};
  if (!IsDisabled(c)) {
    DrawCaptionLines(dc, text, first, second, captions.separator != 0);
  } else {
    const COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
    RECT shifted = text;
    OffsetRect(&shifted, 1, 1);
    DrawCaptionLines(dc, shifted, first, second, false);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    HPEN grey = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(dc, grey);
    DrawCaptionLines(dc, text, first, second, captions.separator != 0);
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    SetTextColor(dc, oldColour);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

}  // namespace

int DrawPushButton(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  if (message == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    RECT r{};
    if (c->window) GetClientRect(c->window, &r);
    mi->itemWidth = static_cast<UINT>(r.right - r.left);
    mi->itemHeight = static_cast<UINT>(r.bottom - r.top);
    return 1;
  }
  if (message != WM_DRAWITEM) return 0;
  const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  if (!(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 1;
  const bool pressed = (di->itemState & ODS_SELECTED) != 0;
  const bool focus = (di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS);
  const RECT& r = di->rcItem;
  if (const TwoPartCaptionAttribute* captions = TwoPartCaption(c)) {
    // The pictures centred in the square at the button's left.
    DrawTwoPartButton(s, page, c, di, pressed, focus, *captions);
    DrawButtonPictures(s, page, c, di->hDC, r, (r.bottom - r.top) / 2 + r.left, (r.top + r.bottom) / 2,
                       kPicCompose | kPicCentred);
    return 1;
  }
  // The pictures one button height left of the centred caption (centred when the caption is empty). A caption id
  // 0xFFFF is an empty caption, and a button without a caption row shows "...".
  const uint16_t captionId = SetButtonCaptionId(s, c);
  const int captionWidth = DrawButtonFace(s, page, c, c->window, di->hDC, &r, 2, pressed, focus);
  ClearButtonCaptionId(s);
  const int x = captionId != kEmptyCaption ? (r.right - r.left) / 2 + r.top - captionWidth / 2 - r.bottom
                                           : (r.right - r.left) / 2 - (r.bottom - r.top) / 2;
  DrawButtonPictures(s, page, c, di->hDC, r, x, 2, kPicCompose);
  return 1;
}

LRESULT CALLBACK PushButtonWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return GetWindowLongPtrW(window, GWLP_USERDATA) ? BoundControlWndProc(window, message, w, l) : 0;
}

int ApplyStepList(SettingsSession* s, UiPage* page, UiControl* c) {
  const auto* list = static_cast<const StepListAttribute*>(FindControlAttribute(c, kAttrStepList));
  for (int i = 0; list && i < list->count; ++i) {
    UiControl* target = ControlOf(page, list->rows[i].controlId);
    int32_t minimum = 0, maximum = 0;
    if (!target || !target->setting || !ItemRange(target->optionNode, &minimum, &maximum)) continue;
    int64_t v = static_cast<int32_t>(GetControlValue(s, target)) + int64_t(list->rows[i].step);
    if (v > maximum) v = maximum;
    if (v < minimum) v = minimum;
    SetControlValue(s, target, static_cast<uint32_t>(v));
  }
  return 1;
}

int UpdateCheckBox(SettingsSession* s, UiPage* page, UiControl* c) {
  if (page && page->window) CheckDlgButton(page->window, c->controlId, GetControlValue(s, c));
  return 0;
}

int OnCheckBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM) {
  const UINT a = IsDlgButtonChecked(page->window, LOWORD(w));
  const uint32_t b = GetControlValue(s, c);
  if ((a == BST_UNCHECKED && b == 1) || (a == BST_CHECKED && b == 0)) {
    ChangeControlSetting(s, page, c, b ? 0 : 1);
    return 1;
  }
  return 0;
}

int ToggleCheckBox(SettingsSession* s, UiPage* page, UiControl* c, UINT, WPARAM, LPARAM) {
  ChangeControlSetting(s, page, c, GetControlValue(s, c) ? 0 : 1);
  return 1;
}

int UpdateRadioButton(SettingsSession* s, UiPage* page, UiControl* c) {
  if (page && page->window)
    CheckDlgButton(page->window, c->controlId,
                   static_cast<uint16_t>(GetControlValue(s, c)) == c->controlId ? BST_CHECKED : BST_UNCHECKED);
  return 0;
}

int OnRadioCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM) {
  const UINT a = IsDlgButtonChecked(page->window, LOWORD(w));
  const uint16_t b = static_cast<uint16_t>(GetControlValue(s, c));
  if ((a == BST_UNCHECKED && b == c->controlId) || (a == BST_CHECKED && b != c->controlId)) {
    ChangeControlSetting(s, page, c, c->controlId);
    return 1;
  }
  return 0;
}

int StepRadioButton(SettingsSession* s, UiPage* page, UiControl* c, UINT, WPARAM, LPARAM) {
  ChangeControlSetting(s, page, c, c->controlId);
  return 1;
}

int FillComboOptions(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, CB_RESETCONTENT, 0, 0);
  const uint8_t* item = c->optionNode;
  char16_t* text = TextBuffer(s);
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (!IsOptionShown(s, item, value)) continue;
    LoadDisplayString(s, value, text, kTextChars, 1);
    const LRESULT index = SendMessageW(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index != CB_ERR) SendMessageW(c->window, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
  }
  SelectComboValue(s, page, c);
  return 0;
}

int SelectComboValue(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  if (!SelectEntryOfValue(c->window, ComboValue(s, c))) SendMessageW(c->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return 0;
}

int SelectOwnerComboValue(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window || c->setting->Mark() == 0) return 0;
  SelectEntryOfValue(c->window, ComboValue(s, c));
  return 0;
}

int OnComboCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM) {
  if (HIWORD(w) != CBN_SELCHANGE || !page || page->pageId != static_cast<uint16_t>(s->activePage)) return 0;
  const uint32_t old = GetControlValue(s, c);
  const LRESULT i = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return 0;
  const uint32_t v = static_cast<uint32_t>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  if (IsDeniedWithInfo(s, c, v)) {
    ShowDeniedInformation(s, c);
    SelectEntryOfValue(c->window, old);
    return 1;
  }
  if (v == old) {
    ChangeSetting(s, page, c, 0, 0);
  } else {
    ChangeControlSetting(s, page, c, v);
    if (GetControlValue(s, c) != old) {
      struct {
        UiControl* control;
      } event{c};
      NotifyModules(s, ModuleEvent::PageFlags, &event);
    }
  }
  return 1;
}

int DrawOwnerComboItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  if (message != WM_DRAWITEM) return 0;
  const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool disabled = IsDisabled(c), selected = (di->itemState & ODS_SELECTED) != 0;
    const COLORREF oldBack =
        SetBkColor(di->hDC, GetSysColor(disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (selected && !disabled && page && page->window && SendMessageW(c->window, CB_GETDROPPEDSTATE, 0, 0)) {
      // The highlighted entry's tooltip, beside the dropped list.
      RECT combo;
      GetWindowRect(c->window, &combo);
      POINT pt{combo.right, di->rcItem.top + combo.bottom};
      ScreenToClient(page->window, &pt);
      ShowTooltip(s, c, page->window, pt.x, pt.y, static_cast<int>(di->itemID));
    }
    char16_t text[kTextChars] = {};
    if (static_cast<int>(di->itemID) >= 0) {
      const LRESULT len = SendMessageW(c->window, CB_GETLBTEXTLEN, di->itemID, 0);
      if (len >= 0 && len < kTextChars) SendMessageW(c->window, CB_GETLBTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
    }
    int length = 0;
    while (text[length]) ++length;
    const uint32_t value = static_cast<uint32_t>(di->itemData);
    const uint16_t deniedPicture = DeniedEntryPicture(s, c, value);
    const uint16_t picture = deniedPicture ? deniedPicture : GetControlBitmap(c, static_cast<uint16_t>(value));
    SetTextColor(di->hDC, GetSysColor(deniedPicture || disabled ? COLOR_GRAYTEXT
                                      : selected                ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_MENUTEXT));
    SIZE size{};
    GetTextExtentPoint32W(di->hDC, reinterpret_cast<LPCWSTR>(text), length, &size);
    const int height = di->rcItem.bottom - di->rcItem.top;
    ExtTextOutW(di->hDC, di->rcItem.left + (picture ? height : 0), di->rcItem.top + (height - size.cy) / 2,
                ETO_CLIPPED | ETO_OPAQUE, &di->rcItem, reinterpret_cast<LPCWSTR>(text), static_cast<UINT>(length),
                nullptr);
    if (picture) DrawEntryPicture(s, di->hDC, di->rcItem, picture);
    SetTextColor(di->hDC, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(di->hDC, oldBack);
  }
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusRect(di->hDC, &di->rcItem);
  return 1;
}

}  // namespace hlcs::ui
