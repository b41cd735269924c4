// The kinds' handlers run after the page hooks, the window procedure of the bound controls, and button faces.
#include "engine/control_dispatch.h"

#include <algorithm>
#include <cstring>

#include "base/ansi_text.h"
#include "engine/engine_helpers.h"
#include "engine/job_type.h"
#include "engine/kinds.h"
#include "engine/page_hooks.h"
#include "engine/tooltips.h"
#include "engine/scroll_kinds.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "modules/paper_inch_module.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr UINT kRepeatTimer = 2;
constexpr UINT kRepeatPeriod = 100;  // ms
constexpr int kRepeatDelayTicks = 3;
constexpr uint16_t kPreviewPrinter = 2067, kPreviewExtensions = 3203, kPagePreview = 2039;
constexpr int kTrayChoice = 2007, kOutputChoice = 2066;  // the lists a preview's regions select in

bool IsHidden(const UiControl* c) { return (c->state & kStateHiddenMask) == kStateHidden; }
bool IsDisabled(const UiControl* c) { return (c->state & kStateDisabledMask) == kStateDisabled; }

const StepListAttribute* StepList(const UiControl* c) {
  return c->kind == ControlKind::PushButton
             ? static_cast<const StepListAttribute*>(FindControlAttribute(c, kAttrStepList))
             : nullptr;
}

POINT PointOf(LPARAM l) { return POINT{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))}; }

bool PointInClient(HWND window, LPARAM l) {
  RECT r;
  GetClientRect(window, &r);
  return PtInRect(&r, PointOf(l)) != 0;
}

// The ANSI length of a text in the system code page.
int AnsiLength(const char16_t* text, int chars) {
  if (chars <= 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text), chars, nullptr, 0, nullptr, nullptr);
}

// The edit's text and its selection.
struct EditState {
  char16_t text[1025];
  int length;
  DWORD selStart, selEnd;
};
void ReadEdit(HWND window, EditState* e) {
  e->length = GetWindowTextW(window, reinterpret_cast<LPWSTR>(e->text), 1025);
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&e->selStart), reinterpret_cast<LPARAM>(&e->selEnd));
  if (e->selStart > static_cast<DWORD>(e->length)) e->selStart = e->length;
  if (e->selEnd > static_cast<DWORD>(e->length)) e->selEnd = e->length;
  if (e->selEnd < e->selStart) e->selEnd = e->selStart;
}

// An edit bound to an item with a value record: its character set applies.
bool IsItemEdit(const UiControl* c) { return c->kind == ControlKind::Edit && ItemValueRecord(c->optionNode); }

// An edit bound to a setting as well: the setting's size limits it too.
bool IsLimitedEdit(const UiControl* c) { return IsItemEdit(c) && c->setting; }

// An edit of a String item whose character set is Numeric: it takes digits only.
bool IsNumericEdit(const UiControl* c) {
  return IsItemEdit(c) && ItemUiType(c->optionNode) == kTypeString &&
         (Load16(ItemValueRecord(c->optionNode) + kStringCharsetFlags) & kCharsetNumeric);
}

// The picture click's target: the related control (on any page), the next shown and enabled button of a related
// radio list, or the control itself. Null when the target is hidden or disabled, or none is found.
UiControl* ClickTarget(SettingsSession* s, UiControl* c, UiPage** targetPage) {
  if (!c->relatedControl) return c;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage* page = &s->pages[p];
    if (UiControl* t = ControlOf(page, c->relatedControl)) {
      *targetPage = page;
      return IsHidden(t) || IsDisabled(t) ? nullptr : t;
    }
  }
  // A radio list's key: the button after the one whose id is the list's value, wrapping.
  for (int p = 0; p < kPageCount; ++p) {
    UiPage* page = &s->pages[p];
    int first = -1;
    for (int i = 0; i < page->controlCount; ++i)
      if (page->controls[i].key == c->relatedControl && page->controls[i].kind == ControlKind::RadioButton) {
        first = i;
        break;
      }
    if (first < 0) continue;
    *targetPage = page;
    const uint16_t current = static_cast<uint16_t>(GetControlValue(s, &page->controls[first]));
    int at = -1;
    for (int i = 0; i < page->controlCount; ++i)
      if (page->controls[i].key == c->relatedControl && page->controls[i].controlId == current) at = i;
    for (int step = 1; step <= page->controlCount; ++step) {
      UiControl& t = page->controls[((at < 0 ? first - 1 : at) + step + page->controlCount) % page->controlCount];
      if (t.key == c->relatedControl && t.kind == ControlKind::RadioButton && !IsHidden(&t) && !IsDisabled(&t))
        return &t;
    }
    return nullptr;
  }
  return nullptr;
}

// The auto-repeat of a stepping push button: one step at once, then after three ticks one step every tick while the
// pointer stays on the button (or whatever it does, when the space bar started it), until the next start or stop
// message.
LRESULT RunAutoRepeat(SettingsSession* s, UiPage* page, UiControl* c, HWND window, WPARAM start) {
  PageEngineState* engine = Engine(s);
  ApplyStepList(s, page, c);
  PostPagePaint(page);
  SetTimer(window, kRepeatTimer, kRepeatPeriod, nullptr);
  const bool byKey = start == WM_KEYDOWN;
  bool over = true;
  int delay = kRepeatDelayTicks;
  if (engine) engine->repeatWindow = window;
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop ends too
      break;
    }
    // The stop, or a new start (a held key's own repeat): either ends this repeat, so that repeats never nest.
    if (msg.hwnd == window && msg.message == kMsgAutoRepeat) break;
    if (msg.message == WM_MOUSEMOVE && !byKey) {
      POINT pt;
      GetCursorPos(&pt);
      over = WindowFromPoint(pt) == window;
    } else if (msg.hwnd == window && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
      if (delay > 0) {
        --delay;
      } else if (over) {
        ApplyStepList(s, page, c);
        PostPagePaint(page);
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(window, kRepeatTimer);
  if (engine && engine->repeatWindow == window) engine->repeatWindow = nullptr;
  return 0;
}

// A running auto-repeat ends when its button loses the focus or the capture, not only on the release.
void EndAutoRepeat(SettingsSession* s, HWND window) {
  PageEngineState* engine = Engine(s);
  if (engine && engine->repeatWindow == window) PostMessageW(window, kMsgAutoRepeat, 0, 0);
}

// Up or Down on a unit edit: one step (a user unit for a length) within the item's limits, written at once.
LRESULT StepUnitEdit(SettingsSession* s, UiPage* page, UiControl* c, HWND window, bool up) {
  int32_t minimum = 0, maximum = 0;
  if (!c->setting || !ItemRange(c->optionNode, &minimum, &maximum)) return 0;
  int64_t value = static_cast<int32_t>(ReadSettingCode(s, c->setting));
  int64_t step = 1;
  if (c->flags & kControlUserUnits) {
    step = SetSettingFromUserUnits(s, kNoSetting, 1);
    uint32_t maxDots = 0, minDots = 0;
    if (GetPaperInchLimitsForControl(s, c, &maxDots, &minDots)) {
      maximum = static_cast<int32_t>(maxDots);
      minimum = static_cast<int32_t>(minDots);
    }
  }
  const int64_t limit = up ? maximum : minimum;
  if (value == limit) return 0;
  value += up ? step : -step;
  if (up ? value > limit : value < limit) value = limit;
  PaperInchControlParameter event{c, value, 0, 0};
  NotifyModules(s, ModuleEvent::InchSpinFromDots, &event);
  WriteSettingCode(s, c->setting, static_cast<uint32_t>(value));
  PostMessageW(window, WM_PAINT, 0, 0);
  PostPagePaint(page);
  return 0;
}

// A character typed into an edit of an item with a value record: false when the item's character set refuses it, or
// (for an edit bound to a setting) the setting's size.
bool AcceptEditCharacter(SettingsSession* s, UiControl* c, HWND window, char16_t ch) {
  const uint8_t* record = ItemValueRecord(c->optionNode);
  const bool alphanumeric = record && (Load16(record + kStringCharsetFlags) & kCharsetAscii);
  const bool digit = ch >= u'0' && ch <= u'9';
  const bool letterOrDigit = digit || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
  if (alphanumeric && !letterOrDigit && ch != 8) return false;
  if (IsNumericEdit(c) && !digit && ch >= 0x20) return false;
  // Backspace and the other control characters insert nothing (a paste is checked at WM_PASTE), so they pass
  // without the length check: select-all and undo (Ctrl+A, Ctrl+Z) keep working in a full field, where the check
  // would refuse them (a copy or cut with a selection passes it anyway).
  if (ch == 8 || ch < 0x20 || !c->setting) return true;
  EditState e;
  ReadEdit(window, &e);
  const int kept = AnsiLength(e.text, static_cast<int>(e.selStart)) +
                   AnsiLength(e.text + e.selEnd, e.length - static_cast<int>(e.selEnd));
  return kept + AnsiLength(&ch, 1) <= static_cast<int>(c->setting->Size()) - 1;
}

bool IsPreview(const UiControl* c) { return c->controlId == kPreviewPrinter || c->controlId == kPreviewExtensions; }

// A point of a preview in the region tables' terms: the picture's client area, x counted from the right edge on the
// extensions preview (a negative x).
POINT PreviewPoint(const UiControl* c, HWND window, POINT client) {
  if (c->controlId == kPreviewExtensions) {
    RECT r{};
    GetClientRect(window, &r);
    client.x -= r.right;
  }
  return client;
}

// The choice a preview's regions select in, when the page has it enabled.
UiControl* EnabledChoice(UiPage* page, int controlId) {
  UiControl* choice = ControlOf(page, controlId);
  return choice && choice->window && !IsDisabled(choice) ? choice : nullptr;
}

// The region under a preview's point: a tray region while the tray choice is enabled, else an output region while
// the output choice is; its rectangle in *rect.
const PreviewRegion* HoveredRegion(SettingsSession* s, UiPage* page, POINT at, RECT* rect) {
  const PreviewRegion* hit = nullptr;
  if (EnabledChoice(page, kTrayChoice)) hit = HitTestPreviewRegion(s, rect, at, GetTrayPreviewRegions());
  if (!hit && EnabledChoice(page, kOutputChoice)) hit = HitTestPreviewRegion(s, rect, at, GetOutputPreviewRegions());
  return hit;
}

// The option a preview's region selects, taken as if chosen in its list; the sheet learns of the change.
void SelectPreviewOption(SettingsSession* s, UiPage* page, int choice, uint32_t value) {
  SetControlOption(s, page, choice, value);
  PostPagePaint(page);
  if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// The click on a preview: the tray of the tray region under it, then the output of the output region under it. A
// locked tray leaves only itself to be chosen; a click on another tray does nothing.
LRESULT ClickPreview(SettingsSession* s, UiPage* page, UiControl* c, HWND window, POINT client) {
  const POINT at = PreviewPoint(c, window, client);
  RECT rect{};
  const PreviewRegion* tray =
      EnabledChoice(page, kTrayChoice) ? HitTestPreviewRegion(s, &rect, at, GetTrayPreviewRegions()) : nullptr;
  if (tray) {
    if (IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) && IsTrayLocked(s)) {
      const uint32_t locked = MapValueToCode(s, FindSettingById(s, Setting::dmDefaultSource),
                                             static_cast<uint32_t>(GetSetting(s, Setting::wdmLock001Info)));
      if (tray->value != locked) return 0;
    }
    SelectPreviewOption(s, page, kTrayChoice, tray->value);
  }
  const PreviewRegion* output =
      EnabledChoice(page, kOutputChoice) ? HitTestPreviewRegion(s, &rect, at, GetOutputPreviewRegions()) : nullptr;
  if (output) SelectPreviewOption(s, page, kOutputChoice, output->value);
  return 0;
}

// The click on a picture control: a preview's region, else the next value of its target.
LRESULT ClickPicture(SettingsSession* s, UiPage* page, UiControl* c, HWND window, POINT client) {
  if (IsPreview(c)) return ClickPreview(s, page, c, window, client);
  UiPage* targetPage = page;
  UiControl* target = ClickTarget(s, c, &targetPage);
  if (!target) return 0;
  const ControlKindRow* kind = FindControlKind(target->kind);
  if (!kind || !kind->nextValue) return 0;
  if (kind->nextValue(s, targetPage, target, WM_LBUTTONUP, 0, 0)) {
    if (target->window) SetFocus(target->window);
    PostPagePaint(page);
  }
  return 0;
}

constexpr int kTooltipBelow = 4;  // pixels between a control's bottom and its tooltip
// The press of an engine-drawn slider's arrow that would move its value past its end: the left arrow at the
// minimum, the right one at the maximum (the value mirrored when the slider runs inverted). x in the window.
bool IsArrowAtLimit(SettingsSession* s, UiControl* c, HWND window, int x) {
  INT minimum = 0, maximum = 0;
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
  if (maximum < minimum) maximum = minimum;
  int32_t position = std::clamp(static_cast<int32_t>(ReadSettingCode(s, c->setting)), minimum, maximum);
  if (IsScrollInverted(s, c)) position = std::clamp(maximum - position, minimum, maximum);
  RECT r{};
  GetWindowRect(window, &r);
  const int w = GetScrollArrowWidth();
  return (x < w && position <= minimum) || (x >= r.right - r.left - w && position >= maximum);
}

bool IsBoundSlider(const UiControl* c) {
  return c->kind == ControlKind::InvertedScrollBar && c->setting && !IsHidden(c) && !IsDisabled(c);
}

// BeginControlPaint - the paint pass of a picture or an engine-drawn slider, its DC leaving out the windows above
// the control that cover part of it (one that covers all of it, such as a frame around it, is left in). A hidden
// window draws nothing over the control, so it is not left out: its place would stay unpainted.
HDC BeginControlPaint(HWND window, PAINTSTRUCT* ps) {
  HDC dc = BeginPaint(window, ps);
  RECT own{};
  GetWindowRect(window, &own);
  for (HWND above = GetWindow(window, GW_HWNDPREV); dc && above; above = GetWindow(above, GW_HWNDPREV)) {
    RECT other{}, common{};
    if (!IsWindowVisible(above) || !GetWindowRect(above, &other)) continue;
    const bool coversAll = other.left <= own.left && other.top <= own.top && other.right >= own.right &&
                           other.bottom >= own.bottom;
    if (coversAll || !IntersectRect(&common, &other, &own)) continue;
    ExcludeClipRect(dc, common.left - own.left, common.top - own.top, common.right - own.left,
                    common.bottom - own.top);
  }
  return dc;
}

// Paints a picture or an engine-drawn slider in its paint pass; the painters draw into the kept paint DC.
LRESULT PaintPictureOrSlider(SettingsSession* s, UiPage* page, UiControl* c, HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginControlPaint(window, &ps);
  PageEngineState* engine = Engine(s);
  if (engine) engine->paintDc = dc;
  if (c->kind == ControlKind::Picture) PaintOptionPictures(s, page, c, nullptr, nullptr);
  else if (IsScrollInverted(s, c)) PaintInvertedScrollControl(s, page, c);
  else PaintPlainScrollControl(s, page, c);
  if (engine) engine->paintDc = nullptr;
  EndPaint(window, &ps);
  return 0;
}

// Whether a point of a picture (client coordinates) lies on the hit rectangle of the picture table for one of the
// options the picture offers: not 0, and neither hidden nor denied where the item has rules for the option.
bool OnOfferedOptionPicture(SettingsSession* s, const UiControl* c, POINT client) {
  const uint8_t* item = c->optionNode;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0 || !IsOptionShown(s, item, value) || IsItemOptionDenied(s, item, value)) continue;
    const PictureRow* row = FindPictureRow(value);
    if (!row) continue;
    const RECT hit{row->x, row->y, row->x + row->width, row->y + row->height};
    if (PtInRect(&hit, client)) return true;
  }
  return false;
}

// The hover test of WM_NCHITTEST: the hand cursor over clickable pictures and lists.
LRESULT HoverTest(SettingsSession* s, UiPage* page, UiControl* c, HWND window, LPARAM l, WNDPROC previous) {
  const POINT pt = PointOf(l);
  // A window above this control in the page takes the point.
  HWND dialog = GetParent(window);
  POINT client = pt;
  ScreenToClient(dialog, &client);
  HWND under = ChildWindowFromPointEx(dialog, client, CWP_SKIPINVISIBLE);
  if (under && under != window && under != dialog && !FindControlByWindow(s, page, under))
    return CallWindowProcW(previous, window, WM_NCHITTEST, 0, l);
  bool after = false;
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl& other = page->controls[i];
    if (&other == c) {
      after = true;
      continue;
    }
    if (!after || other.kind == ControlKind::TabControl || !other.window || !IsWindowVisible(other.window)) continue;
    RECT r;
    if (GetWindowRect(other.window, &r) && PtInRect(&r, pt)) return CallWindowProcW(previous, window, WM_NCHITTEST, 0, l);
  }
  PageEngineState* engine = Engine(s);
  bool clickable = !IsHidden(c) && !IsDisabled(c) &&
                   (c->kind == ControlKind::Picture || c->kind == ControlKind::OptionIcon ||
                    (c->kind == ControlKind::OwnerList && c->controlId != 2164) || c->kind == ControlKind::PresetList);
  const PreviewRegion* region = nullptr;
  RECT regionRect{};
  if (clickable && (c->kind == ControlKind::Picture || c->kind == ControlKind::OptionIcon)) {
    if (IsPreview(c)) {
      // A preview is clickable over a region; the region's text (the option it selects) is the tooltip.
      c->tooltipId = 0;
      POINT client = pt;
      ScreenToClient(window, &client);
      region = HoveredRegion(s, page, PreviewPoint(c, window, client), &regionRect);
      clickable = region != nullptr;
      if (region) c->tooltipId = region->value;
    } else {
      // Another picture with a related control is clickable over the pictures of the options it offers; a picture
      // (not an option icon) only while the target of its click takes one.
      POINT client = pt;
      ScreenToClient(window, &client);
      UiPage* targetPage = page;
      clickable = c->relatedControl && c->controlId != kPagePreview && OnOfferedOptionPicture(s, c, client) &&
                  (c->kind == ControlKind::OptionIcon || ClickTarget(s, c, &targetPage));
    }
  }
  if (engine) {
    const HCURSOR now = GetCursor();
    if (clickable && engine->handCursor) {
      if (now != engine->handCursor && now != engine->pressedHandCursor) {
        engine->savedCursor = now;
        SetCursor(engine->handCursor);
      }
    } else if (engine->savedCursor) {
      SetCursor(engine->savedCursor);
      engine->savedCursor = nullptr;
    }
  }
  if (page->window) {
    // The tooltip: a preset icon list's at the hovered cell of its first row, others under the control.
    RECT r;
    GetWindowRect(window, &r);
    POINT at{r.left, r.bottom + kTooltipBelow};
    if (region) {
      // Under the region, as under a control; the extensions preview's regions count from its right edge.
      RECT client{};
      GetClientRect(window, &client);
      const LONG left = c->controlId == kPreviewExtensions ? client.right + regionRect.left : regionRect.left;
      at = POINT{left, regionRect.bottom + kTooltipBelow};
      ClientToScreen(window, &at);
    } else if (c->kind == ControlKind::PresetList) {
      at = pt;
      uint16_t cellWidth = 0, cellHeight = 0;
      if (FindControlImageSize(c->controlId, &cellWidth, &cellHeight) && cellWidth && pt.y >= r.top &&
          pt.y < r.top + cellHeight && pt.x >= r.left)
        at.x = r.left + (pt.x - r.left) / cellWidth * cellWidth + cellWidth / 2;
    }
    ScreenToClient(page->window, &at);
    UpdateTooltip(s, c, page->window, at.x, at.y);
  }
  if (c->kind >= ControlKind::StaticText && c->kind <= ControlKind::GroupBox) return HTCLIENT;
  if (c->kind == ControlKind::InvertedScrollBar && c->setting) {
    RECT r{};
    GetWindowRect(window, &r);
    if (IsArrowAtLimit(s, c, window, pt.x - r.left)) return HTERROR;
  }
  return CallWindowProcW(previous, window, WM_NCHITTEST, 0, l);
}

}  // namespace

SettingsSession* SessionOfDialog(HWND dialog) {
  return dialog ? reinterpret_cast<SettingsSession*>(GetWindowLongPtrW(dialog, DWLP_USER)) : nullptr;
}

UiPage* PageOfWindow(SettingsSession* s, HWND dialog) { return FindPageByWindow(s, dialog); }

void PostPagePaint(const UiPage* page) {
  if (page && page->window) PostMessageW(page->window, WM_PAINT, 0, 0);
}

int InitBoundControl(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c) return 0;
  if (DispatchPageHook(s, page, c, WM_INITDIALOG, 0, 0) == 1) return 0;
  const ControlKindRow* kind = FindControlKind(c->kind);
  if (!kind) return 0;
  if (kind->windowProc && c->window && !c->previousWndProc) {
    c->previousWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(c->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind->windowProc)));
    SetWindowLongPtrW(c->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  }
  return kind->init ? kind->init(s, page, c) : 0;
}

int UpdateBoundControl(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c || DispatchPageHook(s, page, c, WM_PAINT, 0, 0) == 1) return 0;
  const ControlKindRow* kind = FindControlKind(c->kind);
  return kind && kind->update ? kind->update(s, page, c) : 0;
}

int DispatchControlCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  const ControlKindRow* kind = c ? FindControlKind(c->kind) : nullptr;
  return kind && kind->command ? kind->command(s, page, c, w, l) : 0;
}

int HandleControlCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  if (!c) return 0;
  int result = DispatchPageHook(s, page, c, WM_COMMAND, w, l);
  if (!result && c->controlId == LOWORD(w)) result = DispatchControlCommand(s, page, c, w, l);
  if (result) PostPagePaint(page);
  return result;
}

int DispatchControlMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c || (message == WM_LBUTTONDOWN && c->kind == ControlKind::InvertedScrollBar)) return 0;
  const ControlKindRow* kind = FindControlKind(c->kind);
  return kind && kind->message ? kind->message(s, page, c, message, w, l) : 0;
}

int HandleControlMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c || (message == WM_RBUTTONDOWN && c->controlId == 2001) || IsHidden(c)) return 0;
  int result = DispatchPageHook(s, page, c, message, w, l);
  if (!result) result = DispatchControlMessage(s, page, c, message, w, l);
  if (result && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR)
    PostPagePaint(page);
  return result;
}

int SetControlOption(SettingsSession* s, UiPage* page, int controlId, uint32_t value) {
  UiControl* c = ControlOf(page, controlId);
  if (!c || !c->window) return 0;
  const int count = static_cast<int>(SendMessageW(c->window, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(SendMessageW(c->window, CB_GETITEMDATA, i, 0)) != value) continue;
    SendMessageW(c->window, CB_SETCURSEL, i, 0);
    return DispatchControlCommand(s, page, c, MAKEWPARAM(0, CBN_SELCHANGE), 0);
  }
  return count;
}

int SelectNextOption(SettingsSession* s, UiPage*, UiControl* c, UINT, WPARAM, LPARAM) {
  const uint8_t* item = c ? c->optionNode : nullptr;
  if (!item || !c->setting) return 0;
  const uint32_t current = ReadSettingCode(s, c->setting);
  const uint8_t* at = nullptr;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o))
    if (GetNodeOptionValue(item, o) == current) {
      at = o;
      break;
    }
  if (!at) return 0;
  auto takes = [&](const uint8_t* o) {
    const uint16_t v = GetNodeOptionValue(item, o);
    return v != 0 && !IsItemOptionHidden(s, item, v);
  };
  const uint8_t* next = nullptr;
  for (const uint8_t* o = NextOption(at); o && !next; o = NextOption(o))
    if (takes(o)) next = o;
  for (const uint8_t* o = FirstOption(item); o && !next; o = NextOption(o))
    if (takes(o)) next = o;
  if (!next) return 0;
  WriteSettingCode(s, c->setting, GetNodeOptionValue(item, next));
  return 1;
}

LRESULT CALLBACK BoundControlWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* c = reinterpret_cast<UiControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!c) return 0;
  WNDPROC previous = c->previousWndProc;
  auto passOn = [&] { return previous ? CallWindowProcW(previous, window, message, w, l) : DefWindowProcW(window, message, w, l); };
  HWND dialog = GetParent(window);
  SettingsSession* s = SessionOfDialog(dialog);
  UiPage* page = s ? PageOfWindow(s, dialog) : nullptr;
  if (!s || !page) return passOn();
  if (DispatchPageHook(s, page, c, message, w, l) == 1) return 0;

  PageEngineState* engine = Engine(s);
  const StepListAttribute* steps = StepList(c);
  switch (message) {
    case WM_PASTE:
      if (IsLimitedEdit(c)) {
        EditState e;
        ReadEdit(window, &e);
        if (e.selStart == e.selEnd && AnsiLength(e.text, e.length) >= static_cast<int>(c->setting->Size()) - 1) return 0;
      }
      // A Numeric edit takes no paste with anything but digits in what the edit would take of it (up to its limit).
      if (IsNumericEdit(c)) {
        const auto limit = static_cast<size_t>(SendMessageW(window, EM_GETLIMITTEXT, 0, 0));
        if (IsClipboardPasteRefused(window, limit, PasteRule::Digits)) return 0;
      }
      break;
    case kMsgAutoRepeat:
      if (steps && w != 0) return RunAutoRepeat(s, page, c, window, w);
      return 0;
    case WM_RBUTTONDOWN:
      if (w & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, w, l);
      break;
    case WM_RBUTTONDBLCLK:
      // A text answers the hit test for its tooltip and so takes the mouse: the page recognises the hidden
      // gesture on its target, so the double-click goes on to the page at the same point.
      if (c->flags & kControlHiddenGesture) {
        POINT pt = PointOf(l);
        MapWindowPoints(window, dialog, &pt, 1);
        SendMessageW(dialog, message, w, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
      if (message != WM_KEYDOWN && IsBoundSlider(c) && PointInClient(window, l)) {
        // A press or double-click on an arrow at its end does nothing; otherwise the pressed arrow is shown over
        // the slider while the scroll bar tracks it.
        if (IsArrowAtLimit(s, c, window, PointOf(l).x)) return 0;
        HideTooltip(s);
        HWND pressed = ShowScrollButtonPress(s, c, l);
        const LRESULT result = passOn();
        if (pressed) DestroyWindow(pressed);
        return result;
      }
      if (message == WM_LBUTTONDOWN && engine && engine->handCursor && GetCursor() == engine->handCursor)
        SetCursor(engine->pressedHandCursor);
      if (message == WM_KEYDOWN && c->kind == ControlKind::UnitEdit && !(c->flags & kControlNoArrowStep) &&
          (w == VK_UP || w == VK_DOWN))
        return StepUnitEdit(s, page, c, window, w == VK_UP);
      if (steps && (message != WM_KEYDOWN || w == VK_SPACE)) PostMessageW(window, kMsgAutoRepeat, message, 0);
      break;
    case WM_MOUSEMOVE:
      if ((w & MK_LBUTTON) && engine && engine->handCursor && GetCursor() == engine->handCursor)
        SetCursor(engine->pressedHandCursor);
      break;
    case WM_LBUTTONUP:
    case WM_KEYUP: {
      if (message == WM_KEYUP && w != VK_SPACE) break;
      if (steps) PostMessageW(window, kMsgAutoRepeat, 0, 0);
      if (engine && engine->pressedHandCursor && GetCursor() == engine->pressedHandCursor)
        SetCursor(engine->handCursor);
      if (c->kind == ControlKind::CheckList) DispatchControlMessage(s, page, c, message, w, l);
      if (c->kind == ControlKind::InvertedScrollBar && (IsHidden(c) || IsDisabled(c))) return 0;
      const bool picture =
          c->kind == ControlKind::Picture || c->kind == ControlKind::OptionIcon || (engine && engine->savedCursor);
      if (message == WM_LBUTTONUP && picture && PointInClient(window, l))
        return ClickPicture(s, page, c, window, PointOf(l));
      break;
    }
    case WM_CHAR:
      if (c->kind == ControlKind::CheckList) DispatchControlMessage(s, page, c, message, w, l);
      if (c->kind == ControlKind::UnitEdit && !IsNumericKey(s, static_cast<char16_t>(w))) return 0;
      if (IsItemEdit(c) && !AcceptEditCharacter(s, c, window, static_cast<char16_t>(w))) return 0;
      break;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (steps) EndAutoRepeat(s, window);
      if (message == WM_KILLFOCUS && c->kind == ControlKind::UnitEdit)
        DispatchControlMessage(s, page, c, message, w, l);
      if (message == WM_KILLFOCUS && c->kind == ControlKind::InvertedScrollBar) InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_PAINT:
      if (c->kind == ControlKind::InvertedScrollBar || c->kind == ControlKind::Picture)
        return PaintPictureOrSlider(s, page, c, window);
      break;
    case WM_ERASEBKGND:
      if (c->kind == ControlKind::PresetList || c->kind == ControlKind::OwnerList ||
          (c->kind == ControlKind::Picture && (c->controlId == kPagePreview || c->controlId == 0))) {
        RECT r;
        GetClientRect(window, &r);
        HBRUSH brush = IsDisabled(c) && engine             ? engine->faceBrush
                       : c->kind == ControlKind::OwnerList ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                       : engine                            ? engine->whiteBrush
                                                           : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        FillRect(reinterpret_cast<HDC>(w), &r, brush);
        return 1;
      }
      break;
    case WM_SETCURSOR:
      if (engine && engine->handCursor &&
          (GetCursor() == engine->handCursor || GetCursor() == engine->pressedHandCursor))
        return 1;
      break;
    case WM_NCHITTEST:
      return HoverTest(s, page, c, window, l, previous);
    default:
      break;
  }
  return passOn();
}

void FillRectColor(HDC dc, const RECT* rect, COLORREF colour) {
  if (!dc || !rect) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

namespace {

// One ring of a 3-D frame: the left and top lines in one colour, the bottom and right lines in another.
void DrawRing(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  HPEN first = CreatePen(PS_SOLID, 1, topLeft), second = CreatePen(PS_SOLID, 1, bottomRight);
  HGDIOBJ old = SelectObject(dc, first);
  MoveToEx(dc, r.left, r.bottom - 2, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 2, r.top);
  SelectObject(dc, second);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, old);
  DeleteObject(first);
  DeleteObject(second);
}

// A caption centred in the rectangle, broken into lines at words where it is wider; the width of its widest line.
int DrawCentredCaption(HDC dc, const RECT& r, const char16_t* text, int length) {
  constexpr UINT kFormat = DT_CENTER | DT_WORDBREAK;
  RECT lines = r;
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), length, &lines, kFormat | DT_CALCRECT);
  RECT at = r;
  at.top += (r.bottom - r.top - (lines.bottom - lines.top)) / 2;
  at.bottom = at.top + (lines.bottom - lines.top);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), length, &at, kFormat);
  return lines.right - lines.left;
}

// A black triangle pointing left or right, as high as it is wide, centred.
int DrawArrowCaption(HDC dc, const RECT& r, bool left) {
  const int side = std::min<int>(r.right - r.left, r.bottom - r.top) / 3;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const POINT tip{left ? cx - side / 2 : cx + side / 2, cy};
  const POINT points[3] = {tip, {left ? cx + side / 2 : cx - side / 2, cy - side / 2},
                           {left ? cx + side / 2 : cx - side / 2, cy + side / 2}};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldBrush = SelectObject(dc, black);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, points, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  return side;
}

}  // namespace

int DrawButtonFace(SettingsSession* s, UiPage*, UiControl* c, HWND window, HDC dc, const RECT* rect, int style,
                   bool pressed, bool focused) {
  if (!dc || !rect) return 0;
  RECT r = *rect;
  FillRectColor(dc, &r, GetSysColor(COLOR_BTNFACE));
  if (focused) InflateRect(&r, -1, -1);
  if ((style & 0xf) == 2) {
    DrawRing(dc, r, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
             GetSysColor(pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW));
    InflateRect(&r, -1, -1);
    DrawRing(dc, r, GetSysColor(pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE),
             GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
  } else if ((style & 0xf) == 4) {
    // A two-part frame is only inset: its halves' pictures (220-222) lie in no picture library's id range.
    InflateRect(&r, -4, -2);
  }
  int width = 0;
  if (window) {
    PageEngineState* engine = Engine(s);
    const uint16_t captionId = engine ? engine->buttonCaptionId : 0;
    // The caption table's 0xFFFF rows are buttons without a caption; a button the table leaves out (id 0) shows
    // "...". The two ids are never read the other way round.
    char16_t caption[1025] = u"...";
    if (captionId == kEmptyCaption) caption[0] = 0;
    else if (captionId != 0) LoadDisplayString(s, captionId, caption, 1025);
    int length = 0;
    while (caption[length]) ++length;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const bool arrow = length == 1 && (caption[0] == u'<' || caption[0] == u'>');
    if (arrow) {
      width = DrawArrowCaption(dc, r, caption[0] == u'<');
    } else if (length) {
      const bool disabled = c && (c->state & kStateDisabledMask) == kStateDisabled;
      COLORREF oldColour = GetTextColor(dc);
      if (disabled) {
        SetTextColor(dc, RGB(255, 255, 255));
        RECT shifted = r;
        OffsetRect(&shifted, 1, 1);
        DrawCentredCaption(dc, shifted, caption, length);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      }
      width = DrawCentredCaption(dc, r, caption, length);
      SetTextColor(dc, oldColour);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }
  if (focused) {
    RECT f = *rect;
    InflateRect(&f, -2, -2);
    DrawFocusRect(dc, &f);
  }
  return width;
}

}  // namespace hlcs::ui
