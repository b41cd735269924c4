// Stamps: the stamp list of the edit page and its dialogs, the TrueType font combos and the stamp feature's events.
#include "engine/stamps.h"

#include <cstring>
#include <iterator>

#include "engine/control_dispatch.h"
#include "engine/font_subst.h"
#include "engine/message_boxes.h"
#include "engine/page_tables.h"
#include "engine/page_refresh.h"
#include "engine/setting_change.h"
#include "engine/sub_dialog.h"
#include "engine/watermark_preview.h"
#include "record/access.h"
#include "record/features.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/predicates.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "setup/user_list_ops.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Pages.
constexpr uint16_t kEditPage = 1003, kStampCharPage = 1022, kStampImagePage = 1023, kOverlayPage = 1037;
constexpr uint16_t kMarginPage = 1024, kCopyGuardPage = 4017;
// Controls of the edit page.
constexpr int kWatermarkSwitch = 2088, kStampCombo = 2089, kModifyButton = 2090, kAddTextButton = 2091,
              kAddImageButton = 2092, kAddOverlayButton = 2407, kDeleteStampButton = 2406, kEditDefault = 2093;
// Font combos and default buttons.
constexpr int kStampFontCombo = 2314, kStampCharDefault = 2330, kMarginFontCombo = 2647, kMarginDefault = 2357,
              kCopyGuardFontCombo = 2948, kCopyGuardDefault = 2973;
// The margin boxes of the MARGIN dialog.
constexpr int kMarginBoxes[] = {2352, 2355, 2396, 2605};
// Change-word bits: apply a default button's effects when the opened dialog starts; a string as its title.
constexpr uint32_t kChangeDefaultButton = 0x20000000, kChangeTitle = 0x2000000;
constexpr uint16_t kOpenModal = 4;
// Messages.
constexpr uint16_t kMsgBuiltInStamp = 10041, kMsgDeleteStamp = 10029, kMsgDeleteStampNoOverlay = 10063;
// Compared with the high word of WM_COMMAND's wParam. In the Windows headers 1 is CBN_SELCHANGE,
// 512 is EN_KILLFOCUS and 768 is EN_CHANGE, so the margin boxes react both to losing the focus and
// to a change of text.
constexpr UINT kNotifySelChange = 1, kNotifyEditChange = 512, kNotifyEditUpdate = 768;
constexpr int kFaceChars = 32;  // the face-name settings hold 32 characters
constexpr int kTextBufferChars = 1025;

// One kind of stamp: its add button, the default button its new stamps start from, the control bound to its name,
// its dialog and the title of the dialog when it modifies a stamp.
struct StampKindRow {
  uint32_t kind;
  int addButton;
  int defaultButton;
  int nameControl;
  uint16_t dialog;
  uint16_t modifyTitle;
};
// The three lookups below each search one column, so kinds, add buttons and dialogs must stay
// unique. A new row's name control also belongs in kStampTextControls, or a new stamp of that kind
// would not start with an empty name.
constexpr StampKindRow kStampKinds[] = {
    {kStampText, kAddTextButton, kStampCharDefault, 2310, kStampCharPage, 5005},
    {kStampImage, kAddImageButton, 2347, 2339, kStampImagePage, 5006},
    {kStampOverlay, kAddOverlayButton, 2581, 2584, kOverlayPage, 5007},
};
// Null means the button adds no stamp; AddOrModifyStamp relies on that to tell the modify button
// from the add buttons.
const StampKindRow* KindByButton(int button) {
  for (const auto& row : kStampKinds)
    if (row.addButton == button) return &row;
  return nullptr;
}
const StampKindRow* KindByNumber(uint32_t kind) {
  for (const auto& row : kStampKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}
const StampKindRow* KindByDialog(uint16_t pageId) {
  for (const auto& row : kStampKinds)
    if (row.dialog == pageId) return &row;
  return nullptr;
}
// The name and comment texts a new stamp starts with empty.
constexpr int kStampTextControls[] = {2310, 2339, 2584, 2312, 2341, 2586};
// Controls the compact MARGIN layout folds away.
constexpr int kMarginFolded[] = {3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189,
                                 3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209};
constexpr int kMarginMarker = 3199, kMarginHelp = 9, kMarginMoved = 2505, kMarginMovedAnchor = 2664;
constexpr int kBuildFeatureFullMargin = 6;
constexpr int kFunctionGroupLocks = 2;

HWND Window(UiPage* page, int id) {
  UiControl* c = page ? ControlOf(page, id) : nullptr;
  return c ? c->window : nullptr;
}
// A missing window answers 0, not CB_ERR. Selection therefore gives 0 for a missing combo but -1
// for a combo with nothing selected.
LRESULT Send(HWND w, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return w ? SendMessageW(w, message, wp, lp) : 0; }
int Selection(HWND combo) { return static_cast<int>(Send(combo, CB_GETCURSEL)); }
int ItemCount(HWND combo) { return combo ? static_cast<int>(Send(combo, CB_GETCOUNT)) : 0; }
// Makes each entry's item data equal to its index again; inserting or deleting an entry shifts the
// ones behind it.
void Renumber(HWND combo) {
  const int n = ItemCount(combo);
  for (int i = 0; i < n; ++i) Send(combo, CB_SETITEMDATA, i, i);
}
void Repaint(HWND window) {
  if (window) InvalidateRect(window, nullptr, TRUE);
}
SettingRow* Row(SettingsSession* s, uint32_t id) { return FindSettingById(s, id); }
bool CommandFor(const UiControl* c, UINT message, WPARAM w) {
  return message == WM_COMMAND && LOWORD(w) == c->controlId;
}

// The text a stamp shows in the list: its name by kind, else "read error".
void StampItemText(SettingsSession* s, char16_t* text) {
  // Reads the stamp fields currently in the settings, so the caller has to select the stamp first.
  // The buffer is expected to hold kTextBufferChars characters.
  const StampKindRow* row = KindByNumber(static_cast<uint32_t>(GetSetting(s, Setting::pdmWmKind)));
  text[0] = 0;
  if (!row || !GetControlTextById(s, row->nameControl, text)) std::memcpy(text, u"read error", sizeof u"read error");
}

// Stamp combo init: every stamp is read between a history push and its restoring pop.
int FillStampCombo(SettingsSession* s, UiControl* c) {
  HWND combo = c->window;
  // A filled list is left alone, so a repeated init neither doubles the entries nor moves the
  // selection.
  if (ItemCount(combo) > 0) return 1;
  const int n = GetStampCount(s);
  char16_t text[kTextBufferChars];
  PushSettingsHistory(s);
  for (int i = 0; i < n; ++i) {
    SelectStamp(s, i);
    SetControlValue(s, c, static_cast<uint32_t>(i));
    StampItemText(s, text);
    const LRESULT item = Send(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (item >= 0) Send(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), item);
  }
  PopSettingsHistory(s, 1);
  // Has to come after the pop: during the loop the control's value was the index of the stamp
  // being read, and only the restored settings hold the user's own choice.
  Send(combo, CB_SETCURSEL, GetControlValue(s, c));
  return 1;
}

// Delete: built-in stamps stay; the others go after the user's confirmation, and watermarks are switched off.
int DeleteSelectedStamp(SettingsSession* s, UiPage* page) {
  UiControl* comboRow = ControlOf(page, kStampCombo);
  HWND combo = comboRow ? comboRow->window : nullptr;
  if (!combo) return 1;
  int selection = Selection(combo);
  // A combo with nothing selected gives -1 and ends here as well, so the code below works with a
  // real index.
  if (selection < kBuiltInStamps) {
    ShowWarningById(s, page->window, kMsgBuiltInStamp);
    return 1;
  }
  const UiControl* overlay = ControlOf(page, kAddOverlayButton);
  const bool overlayHidden = overlay && overlay->window && (overlay->state & kStateHiddenMask) == kStateHidden;
  const uint16_t question = overlayHidden ? kMsgDeleteStampNoOverlay : kMsgDeleteStamp;
  if (ShowMessageFlags(s, page->window, question, MB_OKCANCEL, 0) != IDOK) return 1;
  // The combo and the stamp list are parallel, with one index for both, so the entry and the stamp
  // are removed at the same position.
  Send(combo, CB_DELETESTRING, static_cast<WPARAM>(selection));
  DeleteStamp(s, selection);
  Renumber(combo);
  selection = static_cast<int>(GetControlValue(s, comboRow));
  // If the last of 5 entries was deleted and the control's value is still 4, only 4 entries remain
  // and the choice falls back to entry 0. A value still in range selects whatever stamp now stands
  // there.
  if (selection >= ItemCount(combo)) selection = 0;
  SelectStamp(s, selection);
  SetControlValue(s, comboRow, static_cast<uint32_t>(selection));
  Send(combo, CB_SETCURSEL, static_cast<WPARAM>(selection));
  Repaint(combo);
  if (const UiControl* sw = FindUiControlById(s, FindUiPage(s, kEditPage), kWatermarkSwitch)) SetControlValue(s, sw, 0);
  return 1;
}

// Add and modify: the stamp's dialog opens modally; a confirmed one is written to its entry of the list.
int AddOrModifyStamp(SettingsSession* s, UiPage* page, UiControl* c) {
  UiControl* comboRow = ControlOf(page, kStampCombo);
  HWND combo = comboRow ? comboRow->window : nullptr;
  if (!combo) return 1;
  PageEngineState* engine = Engine(s);
  int selection = Selection(combo);
  int count = ItemCount(combo);
  bool confirmed = false;
  char16_t text[kTextBufferChars];
  const bool locks = IsFeatureAvailable(s, kFunctionGroupLocks, 0) != 0;
  if (const StampKindRow* row = KindByButton(c->controlId)) {
    if (row->kind == kStampText && locks) SetSetting(s, Setting::wdmWorkFuncValidDefaultStamp, 0);
    // InitStampDialog reads this word while the dialog starts, so it must be raised before the
    // dialog opens. The low 16 bits carry the button's id: for a text stamp the word is 0x20000000
    // with 2330 in its low half.
    RaiseChangeFlags(s, kChangeDefaultButton | static_cast<uint32_t>(row->defaultButton));
    OpenSubDialog(s, kOpenModal, row->dialog, page->window);
    confirmed = engine && engine->dialogResult;
    if (confirmed) {
      // The kind and name are taken from the settings only after confirmation; a cancelled dialog
      // adds no entry to the list.
      SetSetting(s, Setting::pdmWmKind, row->kind);
      text[0] = 0;
      GetControlTextById(s, row->nameControl, text);
      selection = static_cast<int>(Send(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
      Send(combo, CB_SETCURSEL, static_cast<WPARAM>(selection));
      // Lets the first stamp of an empty list pass the count test before the save below.
      ++count;
    }
  } else if (count > 0) {
    if (locks) SetSetting(s, Setting::wdmWorkFuncValidDefaultStamp, 1);
    // Until a stamp is chosen in the list (watermarks off since the settings were made) the stamp fields hold
    // none: the shown stamp is taken into them first, as choosing it would, and given back unless its dialog is
    // confirmed, so that the button modifies the stamp the list shows.
    const bool taken = !KindByNumber(static_cast<uint32_t>(GetSetting(s, Setting::pdmWmKind))) && selection >= 0;
    if (taken) {
      PushSettingsHistory(s);
      SelectStamp(s, selection);
      SetControlValue(s, comboRow, static_cast<uint32_t>(selection));
    }
    if (const StampKindRow* row = KindByNumber(static_cast<uint32_t>(GetSetting(s, Setting::pdmWmKind)))) {
      // Uses the same low 16 bits as the default button's id above, here for the title's string
      // id. Only one of the two bits is raised for each opening.
      RaiseChangeFlags(s, kChangeTitle | row->modifyTitle);
      OpenSubDialog(s, kOpenModal, row->dialog, page->window);
      confirmed = engine && engine->dialogResult;
      if (confirmed) {
        text[0] = 0;
        GetControlTextById(s, row->nameControl, text);
        // A combo entry's text cannot be changed in place. The new text goes in at the index, say
        // 3, which pushes the old entry to 4, where it is deleted. The new entry has no item data
        // until Renumber runs.
        Send(combo, CB_INSERTSTRING, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(text));
        Send(combo, CB_DELETESTRING, static_cast<WPARAM>(selection + 1));
      }
    } else if (engine) {
      engine->dialogResult = 0;  // an entry of unknown kind opens nothing
    }
    // Must come before SaveStamp: with 0 the confirmed fields stay in force and are then saved,
    // with 1 the fields from before the push come back.
    if (taken) PopSettingsHistory(s, confirmed ? 0 : 1);
  }
  // Reached by both adding and modifying. The control's value, the combo's selection and the saved
  // stamp all use the same index, which keeps the list and the stored stamps in step.
  if (count > 0 && confirmed && selection >= 0) {
    SetControlValue(s, comboRow, static_cast<uint32_t>(selection));
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(selection));
    SaveStamp(s, selection);
    Renumber(combo);
  }
  for (int id : {kModifyButton, kAddTextButton, kAddImageButton, kAddOverlayButton}) Repaint(Window(page, id));
  return 1;
}

// A stamp dialog starting: a new stamp takes its default button's effects and empty names, a modified one its
// title; the dialog's kind becomes the current stamp's.
void InitStampDialog(SettingsSession* s, UiPage* page) {
  // Kept as a copy because the flags are cleared below while the id in the low 16 bits is still
  // needed.
  const uint32_t word = GetChangeFlags(s);
  if (word & kChangeDefaultButton) {
    ClearChangeFlags(s, kChangeDefaultButton);
    if (UiControl* button = ControlOf(page, static_cast<int>(word & 0xFFFF)))
      ApplyChangeEffects(s, page, button->optionNode, button->command);
    // Follows the default button's effects, so that names or comments set by them are emptied too.
    for (int id : kStampTextControls) SetControlTextById(s, id, u"");
    LOGFONTW font{};
    const auto dialogFont = reinterpret_cast<HGDIOBJ>(Send(page->window, WM_GETFONT));
    // A new stamp starts with the face of the dialog's own font, written after the default effects
    // so that it replaces their face. WM_GETFONT gives null when the dialog uses the system font;
    // the font setting then stays as the effects left it.
    if (dialogFont && GetObjectW(dialogFont, sizeof font, &font) == sizeof font) {
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      WriteSettingString(s, Row(s, Setting::wdmWmFontName), reinterpret_cast<const char16_t*>(font.lfFaceName));
    }
  }
  if (word & kChangeTitle) {
    ClearChangeFlags(s, kChangeTitle);
    char16_t title[kTextBufferChars] = {};
    LoadDisplayString(s, word & 0xFFFF, title, kTextBufferChars);
    if (title[0] && page->window) SetWindowTextW(page->window, reinterpret_cast<LPCWSTR>(title));
  }
  // Runs for a start without either flag too. The edit page has no row in the table, so its start
  // leaves the kind unchanged.
  if (const StampKindRow* row = KindByDialog(page->pageId)) SetSetting(s, Setting::pdmWmKind, row->kind);
}

// The font combo of a page: filled on init, stored on a choice.
int FontComboProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, uint32_t settingId) {
  if (message == WM_INITDIALOG) {
    Send(c->window, CB_RESETCONTENT);
    FillFontCombo(s, page, c, settingId);
    UpdateBoundControl(s, page, c);
    return 1;
  }
  if (message == WM_COMMAND) {
    StoreFontChoice(s, page, c, settingId);
    return 1;
  }
  return 0;
}

// The face to select after a default button: the item equal to it, else item 0 (whose face it becomes).
void SelectFace(SettingsSession* s, UiControl* combo, uint32_t settingId, const char16_t* face) {
  HWND w = combo->window;
  LRESULT index = Send(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face));
  char16_t text[kTextBufferChars] = {};
  // The window test is needed because Send answers 0 for a missing window, which would otherwise
  // pass for a match at entry 0.
  if (index == CB_ERR || !w) {
    index = 0;
    if (w && Send(w, CB_GETLBTEXTLEN, 0) < kTextBufferChars) Send(w, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  } else {
    // The combo's search ignores case, so the requested spelling is stored and not the entry's.
    // FillFontCombo compares exactly and would otherwise reject the entry the next time.
    std::u16string_view v(face);
    std::memcpy(text, v.data(), std::min<size_t>(v.size(), kTextBufferChars - 1) * sizeof(char16_t));
  }
  SetControlValue(s, combo, static_cast<uint32_t>(index));
  text[kFaceChars - 1] = 0;  // the setting holds at most 31 characters and its end
  WriteSettingString(s, Row(s, settingId), text);
}

// Moves the lower buttons up to the marker and shortens the dialog. Positions of controls are set
// in client coordinates, while the height is worked out from screen coordinates, so the marker's
// bottom is saved before its rectangle is converted. Without the marker nothing is changed.
void CompactMarginLayout(UiPage* page) {
  HWND dialog = page->window;
  HWND marker = GetDlgItem(dialog, kMarginMarker);
  if (!dialog || !marker) return;
  RECT r{};
  GetWindowRect(marker, &r);
  const LONG markerBottom = r.bottom;
  ScreenRectToClient(dialog, &r);
  // The folded controls are shrunk to one pixel at the marker's corner; they are not hidden or
  // disabled here.
  for (int id : kMarginFolded)
    if (HWND item = GetDlgItem(dialog, id)) MoveWindow(item, r.left, r.top, 1, 1, TRUE);
  RECT ok{};
  HWND okButton = GetDlgItem(dialog, IDOK);
  if (okButton) GetWindowRect(okButton, &ok);
  // Measured before the loop below moves the OK button, because the height calculation needs its
  // original place.
  const LONG okTop = ok.top, okHeight = ok.bottom - ok.top;
  for (int id : {IDOK, IDCANCEL, kMarginHelp, kMarginDefault}) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    RECT b{};
    GetWindowRect(item, &b);
    ScreenRectToClient(dialog, &b);
    MoveWindow(item, b.left, r.top, b.right - b.left, b.bottom - b.top, TRUE);
  }
  HWND moved = GetDlgItem(dialog, kMarginMoved), anchor = GetDlgItem(dialog, kMarginMovedAnchor);
  if (moved && anchor) {
    RECT m{}, a{};
    GetWindowRect(moved, &m);
    GetWindowRect(anchor, &a);
    ScreenRectToClient(dialog, &m);
    ScreenRectToClient(dialog, &a);
    MoveWindow(moved, m.left, a.top, m.right - m.left, m.bottom - m.top, TRUE);
  }
  RECT d{}, p{};
  GetWindowRect(dialog, &d);
  if (HWND parent = GetParent(dialog)) GetWindowRect(parent, &p);
  // With the OK button's top at 500 and the marker's bottom at 300, a dialog 600 high becomes 400
  // high.
  const LONG height = (d.bottom - d.top) - (okTop - markerBottom);
  // The dialog goes to its parent's left edge, one OK button's height below the parent's top.
  // Without a parent the rectangle is zero and the dialog lands near the screen's corner.
  MoveWindow(dialog, p.left, p.top + okHeight, d.right - d.left, height, TRUE);
}

}  // namespace

// Serves two lists: with a text buffer in the context it adds lines to a list box, without one it
// adds faces to a combo. It returns 1 even for a skipped font, because 0 would end the
// enumeration.
int CALLBACK FontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM context) {
  const auto* ctx = reinterpret_cast<const FontEnumContext*>(context);
  if (!font || !ctx || !ctx->control) return 1;
  // Keeps TrueType faces only and leaves out the names with a leading @, which Windows uses for
  // the vertical variants of a font.
  if (!(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  char16_t face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);  // the field need not end inside its width
  if (ctx->text) {  // a line of the font-substitution list: the face and the device font it prints with
    // A substitution table given in the context takes precedence over the one kept in the session.
    const char16_t* device = ctx->substitutes ? ctx->substitutes->Find(face) : FindFontSubst(ctx->session, face);
    FormatFontSubstLine(face, device, ctx->text);
    SendMessageW(ctx->control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ctx->text));
    return 1;
  }
  const LRESULT item = SendMessageW(ctx->control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  if (item >= 0) SendMessageW(ctx->control, CB_SETITEMDATA, static_cast<WPARAM>(item), item);
  return 1;
}

int ScreenRectToClient(HWND window, RECT* rect) {
  if (!rect) return 1;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return 1;
}

// Returns the number of entries, or 0 without a window. The caller empties the combo beforehand
// and updates its visible selection afterwards, since only the control's value is set here.
int FillFontCombo(SettingsSession* s, UiPage*, UiControl* combo, uint32_t settingId) {
  if (!combo || !combo->window) return 0;
  FontEnumContext context{s, combo->window, nullptr};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, FontEnumProc, reinterpret_cast<LPARAM>(&context));
  ReleaseDC(desktop, dc);
  // The callback stored each entry's index at the time it was added; in a sorted combo later faces
  // may have moved it.
  Renumber(combo->window);
  char16_t current[kTextBufferChars] = {};
  if (SettingRow* row = Row(s, settingId)) ReadSettingString(s, row, current);
  const LRESULT index =
      SendMessageW(combo->window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
  char16_t text[kTextBufferChars] = {};
  // The combo's search ignores case; the setting's face must match exactly.
  if (index != CB_ERR && SendMessageW(combo->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < kTextBufferChars &&
      SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) >= 0 &&
      std::u16string_view(text) == std::u16string_view(current)) {
    SetControlValue(s, combo, static_cast<uint32_t>(index));
  } else {
    // Reached when the stored face is not in the list, for example because the font is not
    // installed. SelectFace then writes a replacement into the setting, so merely opening the page
    // can change the stored font.
    char16_t face[kTextBufferChars] = {};
    GetDefaultFontFace(s, face);
    SelectFace(s, combo, settingId, face);
  }
  return ItemCount(combo->window);
}

void StoreFontChoice(SettingsSession* s, UiPage*, UiControl* combo, uint32_t settingId) {
  if (!combo || !combo->window) return;
  const LRESULT selection = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  // CB_ERR, nothing selected, leaves both the control's value and the stored face as they were.
  if (selection < 0) return;
  SetControlValue(s, combo, static_cast<uint32_t>(selection));
  char16_t text[kTextBufferChars] = {};
  if (SendMessageW(combo->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(selection), 0) >= kTextBufferChars) return;
  SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(text));
  text[kFaceChars - 1] = 0;
  WriteSettingString(s, Row(s, settingId), text);
}

// Called after a default button's command has been dispatched, so that the face chosen here is not
// overwritten by the button's effects.
void ReselectFontCombo(SettingsSession* s, UiPage* page, UiControl*, WPARAM, LPARAM, uint32_t settingId,
                       int comboId) {
  UiControl* combo = page ? ControlOf(page, comboId) : nullptr;
  if (!combo) return;
  char16_t face[kTextBufferChars] = {};
  const bool lockedPage = (page->pageId == kMarginPage && settingId == Setting::pdmHFFontName) ||
                          (page->pageId == kCopyGuardPage && settingId == Setting::pdmCopyProtectFontName);
  // With the defaults locked, the header and copy-guard fonts keep the face their setting holds
  // instead of going back to the general default face.
  if (lockedPage && IsFeatureAvailable(s, kFunctionGroupLocks, 0) && IsDefaultLocked(s)) {
    // The setting's own stored face: at most 32 characters of its field.
    SettingRow* row = Row(s, settingId);
    if (row) ReadSettingString(s, row, face);
    face[kFaceChars] = 0;
  } else {
    GetDefaultFontFace(s, face);
  }
  SelectFace(s, combo, settingId, face);
  if (combo->window) SendMessageW(combo->window, CB_SETCURSEL, GetControlValue(s, combo), 0);
}

int StampListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page) return 0;
  // A call without a control is about the page itself. The result stays 0, so the page's start is
  // not reported as handled.
  if (!c) {
    if (message == WM_INITDIALOG) InitStampDialog(s, page);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  switch (c->controlId) {
    case kStampCombo:
      if (message == WM_INITDIALOG) return FillStampCombo(s, c);
      if (message == WM_COMMAND) {
        if (HIWORD(w) != kNotifySelChange) return 0;
        const int selection = Selection(c->window);
        // The stamp's fields are loaded before the command is dispatched, so whatever the dispatch
        // updates already sees the chosen stamp.
        SelectStamp(s, selection);
        SetControlValue(s, c, static_cast<uint32_t>(selection));
        DispatchControlCommand(s, page, c, w, l);
        return 1;
      }
      return 0;
    case kWatermarkSwitch: {
      if (message != WM_COMMAND) return 0;
      const bool checked = Send(c->window, BM_GETCHECK) == BST_CHECKED;
      const uint32_t value = GetControlValue(s, c);
      // A command that leaves the check mark in agreement with the stored value changes nothing
      // and is left to the default handling.
      if (checked == (value != 0)) return 0;
      // Switching watermarks on loads the stamp shown in the list, since the stamp fields may hold
      // none while they are off.
      if (checked) {
        UiControl* combo = ControlOf(page, kStampCombo);
        const int selection = Selection(combo ? combo->window : nullptr);
        SelectStamp(s, selection);
        if (combo) SetControlValue(s, combo, static_cast<uint32_t>(selection));
      }
      DispatchControlCommand(s, page, c, w, l);
      return 1;
    }
    case kStampFontCombo:
      return FontComboProc(s, page, c, message, Setting::wdmWmFontName);
    case kStampCharDefault:
      if (message != WM_COMMAND) return 0;
      DispatchControlCommand(s, page, c, w, l);
      ReselectFontCombo(s, page, c, w, l, Setting::wdmWmFontName, kStampFontCombo);
      return 1;
    case kEditDefault:
      if (message != WM_COMMAND) return 0;
      DispatchControlCommand(s, page, c, w, l);
      // The page's defaults may have changed the stamp id, so the fields of the stamp with that id
      // are loaded after them.
      SelectStamp(s, static_cast<int>(GetSettingCode(s, Setting::pdmWmID)));
      return 1;
    case kDeleteStampButton:
      return CommandFor(c, message, w) ? DeleteSelectedStamp(s, page) : 0;
    case kModifyButton:
    case kAddTextButton:
    case kAddImageButton:
    case kAddOverlayButton:
      return CommandFor(c, message, w) ? AddOrModifyStamp(s, page, c) : 0;
    default:
      return 0;
  }
}

int MarginPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page || !c) return 0;
  for (int id : kMarginBoxes) {
    if (c->controlId != id) continue;
    // Other messages of a margin box, its init among them, return 0 and get the default handling.
    if (message != WM_COMMAND || (HIWORD(w) != kNotifyEditChange && HIWORD(w) != kNotifyEditUpdate)) return 0;
    DispatchControlCommand(s, page, c, w, l);
    // Refreshes the page after the command, when the new margin value has already been dispatched.
    RefreshPage(s, page, 1);
    return 1;
  }
  if (c->controlId == kMarginDefault) {
    if (message != WM_COMMAND) return 0;
    DispatchControlCommand(s, page, c, w, l);
    ReselectFontCombo(s, page, c, w, l, Setting::pdmHFFontName, kMarginFontCombo);
    return 1;
  }
  if (c->controlId == kMarginFontCombo) return FontComboProc(s, page, c, message, Setting::pdmHFFontName);
  return 0;
}

int CopyGuardFontProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page || !c) return 0;
  if (c->controlId == kCopyGuardFontCombo) return FontComboProc(s, page, c, message, Setting::pdmCopyProtectFontName);
  if (c->controlId == kCopyGuardDefault && message == WM_COMMAND) {
    DispatchControlCommand(s, page, c, w, l);
    ReselectFontCombo(s, page, c, w, l, Setting::pdmCopyProtectFontName, kCopyGuardFontCombo);
    return 1;
  }
  return 0;
}

// Returns 1 when a message was handled and 0 for the default handling. The stamp pages also pass
// on calls without a control, which StampListProc needs to start a dialog; the copy-guard page
// drops them.
int WatermarkPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!page) return 0;
  switch (page->pageId) {
    case kEditPage:
    case kStampCharPage:
    case kStampImagePage:
    case kOverlayPage:
      return StampListProc(s, page, c, message, w, l);
    case kCopyGuardPage:
      if (!c || (message == WM_COMMAND && LOWORD(w) != c->controlId)) return 0;
      return CopyGuardFontProc(s, page, c, message, w, l) == 1 ? 1 : 0;
    case kMarginPage:
      if (c) {
        if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
        return MarginPageProc(s, page, c, message, w, l) == 1 ? 1 : 0;
      }
      if (message == WM_INITDIALOG && !IsBuildFeature(kBuildFeatureFullMargin)) CompactMarginLayout(page);
      return 0;
    default:
      return 0;
  }
}

int WatermarkModuleUiEvent(SettingsSession* s, int event, void* parameter, void*) {
  if (event == ModuleEvent::ControlRefresh) {
    auto* p = static_cast<ControlRefreshParameter*>(parameter);
    if (!p || !p->control) return 0;
    const int id = p->control->controlId;
    const UiControl* comboRow = p->page ? FindUiControlById(s, p->page, kStampCombo) : nullptr;
    HWND combo = comboRow ? comboRow->window : nullptr;
    bool disable = false;
    // An empty selection, -1, disables the delete button just as a built-in stamp does. The add
    // buttons are disabled once the list holds kMaxStamps entries. Without a combo window nothing
    // is disabled.
    if (id == kDeleteStampButton) disable = combo && Selection(combo) < kBuiltInStamps;
    else if (KindByButton(id)) disable = combo && ItemCount(combo) >= kMaxStamps;
    else return 0;
    if (disable) {
      // The old disabled bits are cleared first, so that no mixture of two states remains; the
      // other bits of the state are kept.
      p->control->state = static_cast<uint16_t>((p->control->state & ~kStateDisabledMask) | kStateDisabled);
      p->result = 1;
    }
    // The event counts as handled for these buttons even when nothing was disabled; the
    // parameter's result tells whether the state was changed.
    return 1;
  }
  if (event == ModuleEvent::PagePreview) {
    auto* p = static_cast<PagePreviewParameter*>(parameter);
    if (!p) return 1;
    auto* control = const_cast<UiControl*>(p->control);
    DrawWatermarkPreview(s, control, static_cast<int>(p->width), static_cast<int>(p->height), p->dc, p->rect);
    // Drawn after the watermark into the same rectangle, so it lies on top where the two overlap.
    DrawCopyGuardPreview(s, control, static_cast<int>(p->width), static_cast<int>(p->height), p->dc, p->rect);
    return 1;
  }
  return 0;
}

}  // namespace hlcs::ui
