// PageDlgProc and PropPageDlgProc: hooks first, then the engine's own handling, then the page's controls.
#include "engine/page_dialog.h"

#include <algorithm>

#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/presets.h"
#include "engine/setting_change.h"
#include "engine/sub_dialog.h"
#include "engine/tooltips.h"
#include "record/access.h"
#include "record/features.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "devmode/locked_defaults.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "rules/settings_file_filters.h"
#include "core_variant.h"
#include "setup/control_values.h"
#include "setup/preset_lists.h"
#include "setup/printer_setup.h"
#include "setup/sheet_save.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Runs the settings dialogs, as pages of a property sheet and as modal dialogs, from creation to
// the closing button. PropPageDlgProc prepares a sheet page and passes on to PageDlgProc, which
// finds session and page, lets the hook go first, then handles the message or offers it to the
// controls. A new page stays disabled until the posted kMsgLayOutPage scales and shows it. Modal
// buttons go through EndModalPage, the sheet's apply through ApplySheet, and preset buttons
// through SavePreset, which can post a press of OK. Change flags, the preset number and
// PageEngineState link these steps.
constexpr uint16_t kOptionsPage = 1011, kFreeSizePage = 1017, kFreeSizeInputPage = 1041, kMaintenancePage = 1007,
                   kStampImagePage = 1023, kOverlayPage = 1037, kPresetPage = 1001, kSavePresetPage = 1032;
constexpr uint16_t kPresetList = 2001, kPresetNameEdit = 2145, kMaintenanceList = 2139, kStampFileEdit = 2341,
                   kOverlayFileEdit = 2586;
constexpr uint16_t kMsgNameEmpty = 10031, kMsgNameNotWritable = 10024, kMsgNameOverwrite = 10032,
                   kMsgBadFile = 10043, kTextSaveAndOk = 372, kTextSaveNamed = 373;
// Bits of the session's change flags that carry a decision from one message to a later one.
// PropPageDlgProc trades kChangeSaveButtons and kChangeNamedSave for relabelled buttons and raises
// kChangeApplySavesPreset, which makes ApplySheet ask for a preset save until SavePreset clears
// it.
constexpr uint32_t kChangePresetSaveDialog = 0x10000000, kChangeApplySavesPreset = 0x800000,
                   kChangeCustomSizes = 0x4000000, kChangeSaveButtons = 0x80000000, kChangeNamedSave = 0x40000000;
constexpr uint32_t kRunCommandRate = 1;

// The titles come from the .def list by macro expansion; RestoreClassProcsForHosts looks for
// windows with these titles.
const char16_t* const kHostTitles[] = {
#define HOST_TITLE(title) title,
#include "engine/tables/host_titles.def"
#undef HOST_TITLE
};

// A message box of the sheets: the text of a resource string, captioned by the printer's name.
int ShowPageMessage(SettingsSession* s, HWND owner, uint16_t textId, UINT style) {
  // The text passes through the session's scratch buffer, so anything a caller kept there is lost.
  char16_t* text = s->work->scratch;
  LoadDisplayString(s, textId, text, 1025);
  const char16_t* caption = GetPrinterName(s);
  return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption ? caption : u""),
                     style);
}

// Null for a page without a window, such as one CloseModalPage has finished with, so callers must
// test the result.
HWND SheetOf(const UiPage* page) { return page && page->window ? GetParent(page->window) : nullptr; }

void MarkSheetChanged(const UiPage* page) {
  if (HWND sheet = SheetOf(page)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// The page's own check before apply or a preset save: its key's alerts with nothing stored. True when refused.
bool PageKeyRefuses(SettingsSession* s, UiPage* page) {
  PageEngineState* engine = Engine(s);
  // A bare control with nothing but an option node lets ChangeSetting run on the page's key
  // although no window stands behind it.
  UiControl probe{};
  probe.optionNode = FindItemNodeByKeyword(s, page->key);
  // A refusal shows in two ways: ChangeSetting returns 1, or dialogResult has dropped to 0 during
  // the call. The field is therefore set to 1 first, or an old 0 would read as a refusal, and the
  // caller's value is put back afterwards.
  const int32_t kept = engine->dialogResult;
  engine->dialogResult = 1;
  const bool refused = probe.optionNode && (ChangeSetting(s, page, &probe, 0, 0) == 1 || engine->dialogResult == 0);
  engine->dialogResult = kept;
  return refused;
}

// The preset save of the extra OK buttons (11111 through the save dialog, 22222 under the name of control 2145).
INT_PTR SavePreset(SettingsSession* s, UiPage* page, UiControl* command, WORD id) {
  PageEngineState* engine = Engine(s);
  const WORD original = id;
  // Raised before the page's check, so the check runs with the flag set; a refusal has to take it
  // back.
  if (id == kCmdSavePresetDialog) RaiseChangeFlags(s, kChangePresetSaveDialog);
  if (PageKeyRefuses(s, page)) {
    ClearChangeFlags(s, kChangePresetSaveDialog);
    RefreshPage(s, page, 0);
    return FALSE;
  }
  if (original == kCmdSavePresetNamed) {
    char16_t name[1025] = {};
    GetDlgItemTextW(page->window, kPresetNameEdit, reinterpret_cast<LPWSTR>(name), 1025);
    const int found =
        FindPresetByName(s, name, static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase);
    // Holds the id of a message to show, -1 when the user declined to overwrite (no further
    // message is needed), or 0 to go on with the save.
    int refusal = 0;
    if (!name[0]) {
      refusal = kMsgNameEmpty;
    } else if (found == 0 || (found > 0 && !IsPresetWritableByIndex(s, found))) {
      // Entry 0 is refused as a target by its index alone, and a later entry when
      // IsPresetWritableByIndex rejects it.
      refusal = kMsgNameNotWritable;
    } else if (found > 0 && found != static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase) {
      // The name belongs to a preset other than the current one. Unless the answer is No, that
      // preset's number becomes the current one, so the code below saves into it; a name that
      // matches the current preset needs no question.
      if (ShowPageMessage(s, page->window, kMsgNameOverwrite, MB_ICONWARNING | MB_YESNO) == IDNO) refusal = -1;
      else SetSettingCode(s, Setting::pdmPresetNo, static_cast<uint32_t>(found + kPresetCodeBase));
    }
    if (refusal > 0) ShowPageMessage(s, page->window, static_cast<uint16_t>(refusal), MB_ICONWARNING);
    if (refusal) {
      DispatchPageHook(s, page, command, kMsgChangeRefused, 0, 0);
      return FALSE;
    }
  } else if (original != kCmdSavePresetDialog || !command) {
    if (OpenSubDialog(s, 4, kSavePresetPage, page->window) == IDCANCEL) return FALSE;
  } else if (OpenSubDialog(s, 4, kSavePresetPage, page->window) == IDCANCEL) {
    return FALSE;
  }
  HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Entry 0 is written only when this save has just created it (an empty list): an existing entry 0 is the
  // default preset, whose settings file this save leaves alone.
  bool appended = false;
  if (GetSettingCode(s, Setting::pdmPresetNo) > kPresetModifiedCode) {
    AssignPresetFile(s, static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase);
  } else {
    // No stored preset is current, so a new list entry is made from a fresh file name and the name
    // and comment settings.
    appended = true;
    char16_t file[kPathChars] = {}, name[64] = {}, comment[1025] = {};
    NewUserSettingsFileName(s, file);
    ReadSettingString(s, FindSettingById(s, Setting::wdmPresetName), name);
    ReadSettingString(s, FindSettingById(s, Setting::wdmPresetComment), comment);
    AppendIniListEntry(s, file, name, comment);
    // The count is read after the append, so the number is derived from the list that already
    // holds the new entry.
    SetSettingCode(s, Setting::pdmPresetNo, static_cast<uint32_t>(GetPresetCount(s) + kPresetModifiedCode));
  }
  const int index = static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase;
  if (index >= (appended ? 0 : 1) && index <= kLastPresetIndex) SavePresetByIndex(s, index);
  RefreshAllPresetLists(s);
  SetSettingCode(s, Setting::pdmPresetNo, GetSettingCode(s, Setting::pdmPresetNo));
  // No page control stands behind this command, so the sheet still has to close. The flag must be
  // cleared before OK is pressed, or ApplySheet would ask for the preset save again instead of
  // applying. The press is posted, so it runs after this handler has returned.
  if (!command) {
    ClearChangeFlags(s, kChangeApplySavesPreset);
    PostMessageW(page->window, WM_COMMAND, kCmdPressOk, 0);
  }
  SetCursor(cursor);
  RefreshPage(s, page, 0);
  (void)engine;
  return FALSE;
}

// A modal page ending by OK, Cancel, Yes, No or Close.
struct ModalEnd {
  SettingsSession* s;
  UiPage* page;
  HWND window;
  UiControl* control;  // the button's control (OK's on the options page while discovery is on)
  WORD id;
};

// What a page's own check decides: the dialog ends, or it stays and the dialog procedure answers `answer`.
struct EndCheck {
  bool ends;
  INT_PTR answer;
};
// The answer here is a filler: EndModalPage reads it only when the dialog stays, and otherwise
// returns what CloseModalPage gives.
constexpr EndCheck kEnds{true, FALSE};

// EndFreeSizeInput - OK of the free-size input dialog applies its OK control's effects.
EndCheck EndFreeSizeInput(const ModalEnd& e) {
  UiControl* ok = ControlOf(e.page, IDOK);
  if (e.id == IDOK && ok) ApplyChangeEffects(e.s, e.page, ok->optionNode, ok->command);
  return kEnds;
}

// EndFreeSize - OK of the free-size dialog stores the custom sizes and refreshes what shows them; any other button
// takes the stored sizes back.
EndCheck EndFreeSize(const ModalEnd& e) {
  if (e.id != IDOK) {
    ClearChangeFlags(e.s, kChangeCustomSizes);
    SyncCustomSizes(e.s);
    return kEnds;
  }
  if (UiControl* ok = ControlOf(e.page, IDOK)) ApplyChangeEffects(e.s, e.page, ok->optionNode, ok->command);
  ReloadCustomSizes(e.s);
  RunControlCommand(e.s, kRunCommandRate);
  // The combos are refreshed last, after the custom sizes have been reloaded.
  RefreshPaperSizeCombos(e.s);
  return kEnds;
}

// EndOptions - the device options dialog ends with OK (whatever the button while discovery is on), and the tray
// and output lists take its options.
EndCheck EndOptions(const ModalEnd& e) {
  if (e.id == IDOK || GetSetting(e.s, Setting::pdmBiDirect) == 1) {
    // EndModalPage has already stored 0 if the button was Cancel or No. With discovery on, this
    // turns the result back to 1, so even Cancel counts as OK.
    Engine(e.s)->dialogResult = 1;
    RefreshSourceTrayCombos(e.s);
    RefreshOutputCombos(e.s);
  }
  return kEnds;
}

// SelectForRename - the maintenance list selects the preset, its name ready to be typed over.
void SelectForRename(const ModalEnd& e, int preset) {
  if (HWND edit = GetDlgItem(e.window, kPresetNameEdit)) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  // LB_SETCURSEL sends the parent no selection notification, so the lines below must carry the new
  // selection to the engine themselves.
  SendDlgItemMessageW(e.window, kMaintenanceList, LB_SETCURSEL, static_cast<WPARAM>(preset), 0);
  SelectPreset(e.s, preset);
  if (UiControl* list = ControlOf(e.page, kMaintenanceList)) {
    // The list's value is a preset code, not a list index: index 3 is stored as kPresetCodeBase +
    // 3.
    SetControlValue(e.s, list, static_cast<uint32_t>(preset + kPresetCodeBase));
    ChangeSetting(e.s, e.page, list, 0, 0);
  }
}

// EndMaintenance - Close of the preset maintenance dialog takes the focus first (the dialog stays when it cannot),
// then keeps the dialog open on a preset SelectDuplicatePreset finds, selected for a new name.
EndCheck EndMaintenance(const ModalEnd& e) {
  if (e.id != IDCLOSE) return kEnds;
  HWND close = GetDlgItem(e.window, IDCLOSE);
  // Moving the focus makes the field being edited handle its loss of focus before the dialog may
  // end. If that handling puts the focus elsewhere, the test below sees it and the dialog stays.
  if (close) SetFocus(close);
  if (GetFocus() != close) return {false, TRUE};
  const int duplicate = SelectDuplicatePreset(e.s, e.window, -1);
  if (duplicate < 0) return kEnds;
  SelectForRename(e, duplicate);
  RefreshPage(e.s, e.page, 1);
  // EndModalPage set the result to 1 before this check ran; the dialog stays open, so the result
  // must go back to 0.
  Engine(e.s)->dialogResult = 0;
  return {false, FALSE};
}

// PictureFileUsable - whether the stamp-picture dialog names a bitmap the stamps can read, or the overlay dialog an
// existing file of the overlay extension.
bool PictureFileUsable(const ModalEnd& e) {
  const bool stamp = e.page->pageId == kStampImagePage;
  char16_t file[1025] = {};
  GetControlTextById(e.s, stamp ? kStampFileEdit : kOverlayFileEdit, file);
  if (stamp) {
    // The file is opened just to test it, so its handle is closed at once. Both null and
    // INVALID_HANDLE_VALUE are taken as no handle.
    HANDLE h = INVALID_HANDLE_VALUE;
    const bool good = OpenBitmapFile(file, &h) != 0;
    if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
    return good;
  }
  size_t length = 0;
  while (file[length]) ++length;
  // The last four characters are compared, dot included: for "a.xyz" the length is 5 and the
  // comparison starts at index 1. The length test must come before the subtraction, since a
  // three-character name would point in front of the buffer.
  return FileExists(file) && length >= 4 && MatchFileExtension(e.page, file + length - 4);
}

// EndPictureFile - OK of the stamp-picture and overlay dialogs takes only a file they can use; else a warning, and
// the dialog stays.
EndCheck EndPictureFile(const ModalEnd& e) {
  if (e.id != IDOK || PictureFileUsable(e)) return kEnds;
  ShowPageMessage(e.s, e.window, kMsgBadFile, MB_ICONWARNING);
  Engine(e.s)->dialogResult = 0;
  return {false, FALSE};
}

// NotifyPageEnding - a page without a check of its own: the modules hear that it ends.
EndCheck NotifyPageEnding(const ModalEnd& e) {
  // The event lives on the stack for the duration of the call, so a module must not keep its
  // address. Its field order is what a receiver reads through the bare pointer.
  struct {
    UiPage* page;
    UiControl* control;
    uint64_t id;
  } event{e.page, e.control, e.id};
  NotifyModules(e.s, ModuleEvent::ModalPageEnding, &event);
  return kEnds;
}

// The pages with a check of their own as they end.
using EndCheckHandler = EndCheck (*)(const ModalEnd& e);
// A page listed here runs its check instead of NotifyPageEnding, so adding a row also stops the
// ModalPageEnding event for that page unless the new check sends it.
constexpr struct {
  uint16_t pageId;
  EndCheckHandler check;
} kModalEndChecks[] = {{kFreeSizeInputPage, EndFreeSizeInput}, {kFreeSizePage, EndFreeSize},
                       {kOptionsPage, EndOptions},             {kMaintenancePage, EndMaintenance},
                       {kStampImagePage, EndPictureFile},      {kOverlayPage, EndPictureFile}};

EndCheck CheckModalPage(const ModalEnd& e) {
  for (const auto& row : kModalEndChecks)
    if (row.pageId == e.page->pageId) return row.check(e);
  return NotifyPageEnding(e);
}

// OkWaitsForAlert - OK takes the focus; true while a deferred alert waits, which OK then waits for.
bool OkWaitsForAlert(HWND window, WORD id) {
  if (id != IDOK) return false;
  // Taking the focus makes the edited field finish its input, which may post an alert. The call
  // therefore acts on the dialog and is more than a query.
  if (HWND ok = GetDlgItem(window, IDOK)) SetFocus(ok);
  MSG pending;
  // PM_NOREMOVE leaves the alert in the queue, so PageDlgProc still receives it and shows its
  // message after OK has been held back.
  return PeekMessageW(&pending, window, kMsgDeferredAlert, kMsgDeferredAlert, PM_NOREMOVE) != 0;
}

// CloseModalPage - the page forgets its windows and the dialog ends; a page of the file dialogs ends with its
// file dialog instead.
INT_PTR CloseModalPage(UiPage* page, HWND window, WORD id) {
  // The windows are forgotten before EndDialog, so code that tests them, such as SheetOf, finds
  // null while the dialog is being taken down.
  page->window = nullptr;
  for (int i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
  if (page->flags & kPageFileDialogs) return FALSE;
  EndDialog(window, id);
  return TRUE;
}

// EndModalPage - OK, Cancel, Yes, No and Close of a modal page: the button's own setting change, the page's
// check, then the dialog ends.
INT_PTR EndModalPage(SettingsSession* s, UiPage* page, HWND window, WORD id) {
  UiControl* c = ControlOf(page, id);
  // With discovery on, OK's control stands in for whichever button was pressed, so OK's setting
  // change runs even on Cancel. The id itself is unchanged and is still what EndDialog returns.
  if (page->pageId == kOptionsPage && GetSetting(s, Setting::pdmBiDirect) == 1) c = ControlOf(page, IDOK);
  // Tested before the button's setting change, so nothing is stored by OK while an alert about a
  // field is still to be shown.
  if (OkWaitsForAlert(window, id)) return FALSE;
  if (c && ChangeSetting(s, page, c, 0, 0) != 0) {
    RefreshPage(s, page, 0);
    return FALSE;
  }
  // Set before the page's check because a check may overrule it: EndOptions can raise it to 1,
  // while EndMaintenance and EndPictureFile lower it to 0 when the dialog stays.
  Engine(s)->dialogResult = (id == IDCANCEL || id == IDNO) ? 0 : 1;
  const EndCheck check = CheckModalPage({s, page, window, c, id});
  return check.ends ? CloseModalPage(page, window, id) : check.answer;
}

// The sheet's apply: the page's check, then (on the session's first page) the apply work of the sheet.
INT_PTR ApplySheet(SettingsSession* s, UiPage* page, HWND window) {
  PageEngineState* engine = Engine(s);
  engine->applyInProgress = 1;
  // A dialog procedure answers PSN_APPLY through DWLP_MSGRESULT and returns TRUE to say that the
  // value is set. The lambda also ends applyInProgress, which a refusal must not leave at 1.
  auto answer = [&](LONG_PTR result) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    engine->applyInProgress = 0;
    return TRUE;
  };
  // This apply is refused and the preset save is posted in its place. Once saved, SavePreset
  // clears the flag and posts kCmdPressOk, and the second apply gets past this test. If the user
  // cancels the save, the flag stays up and the sheet stays open.
  if (GetChangeFlags(s) & kChangeApplySavesPreset) {
    HWND sheet = SheetOf(page);
    PostMessageW(window, WM_COMMAND, sheet && GetDlgItem(sheet, kCmdSavePresetNamed) ? kCmdSavePresetNamed
                                                                                      : kCmdSavePresetDialog, 0);
    return answer(PSNRET_INVALID_NOCHANGEPAGE);
  }
  if (PageKeyRefuses(s, page)) {
    // The refusing page need not be the one on view, so the page the sheet currently shows is
    // refreshed, with the refusing page as fallback.
    HWND current = SheetOf(page) ? reinterpret_cast<HWND>(SendMessageW(SheetOf(page), PSM_GETCURRENTPAGEHWND, 0, 0))
                                 : nullptr;
    RefreshPage(s, FindPageByWindow(s, current) ? FindPageByWindow(s, current) : page, 1);
    return answer(PSNRET_INVALID_NOCHANGEPAGE);
  }
  SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
  engine->dialogResult = 1;
  LibrarySessionState* state = SessionState(s);
  const bool sheetPage = (page->flags & (kPageDocument | kPageDevice)) != 0;
  // The sheet sends PSN_APPLY to its pages one after another. Tying the work to firstPageId, set
  // by the first page to be initialised, runs it once per apply; the remaining pages just answer
  // PSNRET_NOERROR.
  if (sheetPage && page->pageId == engine->firstPageId && state) {
    const bool document = state->sheetKind == kSheetDocument;
    const bool locks = IsFeatureAvailable(s, FunctionGroup::AdminLock, 0) != 0;
    // Read once before the apply work, so both decisions below rest on the same value even if that
    // work changes the field.
    const bool limitationConfirmed = engine->limitationConfirmed != 0;
    if (document && locks) SendModuleCommand(s, ModuleCommand::LimitationApply);
    if (!document && locks && !GetSetting(s, Setting::pdmLockInfoLockInfo) && limitationConfirmed &&
        !GetSetting(s, Setting::pdmLock000InfoBitTray))
      SetSetting(s, Setting::pdmLockInfoLockSmallPaperTray, 0);
    if (HWND sheet = SheetOf(page)) SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
    // The setting is 0 just while ApplyDeviceSheet runs; the two writes belong together, and a
    // return between them would leave it at 0.
    SetSetting(s, Setting::wdmUIStart, 0);
    ApplyDeviceSheet(s);
    SetSetting(s, Setting::wdmUIStart, 1);
    // Cleared once the settings are applied, so that later AnySettingChanged tests in OnCommand
    // and WM_PAINT do not count them as pending.
    ClearChangeMarks(s);
    RefreshPage(s, page, 1);
    if (document) NotifyModules(s, ModuleEvent::DocumentSheetApplied, nullptr);
    if (!document && locks) {
      if (!GetSetting(s, Setting::pdmLockInfoLockInfo) && limitationConfirmed) {
        NotifyModules(s, ModuleEvent::LockQualities, nullptr);
        NotifyModules(s, ModuleEvent::LockPresets, nullptr);
      }
      if (IsDefaultLocked(s)) {
        // The record is copied to the defaults before the modules hear of the lock and before
        // WriteLockData runs.
        CopyRecordToDefaults(s);
        NotifyModules(s, ModuleEvent::DefaultsLocked, nullptr);
      } else {
        NotifyModules(s, ModuleEvent::DefaultsUnlocked, nullptr);
      }
      if (!IsConnectionPrinter(s)) WriteLockData(s->printer, s);
    }
  }
  engine->applyInProgress = 0;
  return TRUE;
}

// The control holding the capture, or the one under the point of a mouse message.
UiControl* MouseControl(UiPage* page, HWND window, LPARAM l) {
  // A control that holds the capture gets the message even when the pointer has left it, as in a
  // drag.
  if (HWND capture = GetCapture())
    for (int i = 0; i < page->controlCount; ++i)
      if (page->controls[i].window == capture) return &page->controls[i];
  // The coordinates are signed 16-bit values: a low word of 0xFFF6 means -10, left of the client
  // area, and without the cast would read as 65526.
  POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
  ClientToScreen(window, &pt);
  return FindControlAtPoint(page, pt);
}

// OfferToControls - the message offered to the page's controls in order, until one takes it.
INT_PTR OfferToControls(SettingsSession* s, UiPage* page, HWND window, UINT message, WPARAM w, LPARAM l) {
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl* c = &page->controls[i];
    if (message == WM_MEASUREITEM || message == WM_DRAWITEM) {
      // For these two messages w holds the control's id, so the message goes just to the control
      // it names.
      if (c->controlId != w) continue;
    }
    // WM_MEASUREITEM may arrive while the dialog is still creating its controls, before
    // OnInitDialog has stored their windows, so a missing window does not rule a control out.
    if (message != WM_MEASUREITEM && !c->window) continue;
    if (HandleControlMessage(s, page, c, message, w, l) != 1) continue;
    // For the colour messages Windows takes the dialog procedure's return value itself as the
    // brush. The value the control left in DWLP_MSGRESULT is therefore returned in place of TRUE.
    if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
      return static_cast<INT_PTR>(GetWindowLongPtrW(window, DWLP_MSGRESULT));
    return TRUE;
  }
  return FALSE;
}

INT_PTR OnCommand(SettingsSession* s, UiPage* page, HWND window, WPARAM w, LPARAM l) {
  HideTooltip(s);
  WORD id = LOWORD(w);
  UiControl* command = ControlOf(page, id);
  // A control flagged kControlSavesPreset starts the preset save whatever its own id is. After
  // this, command is non-null only for such a control, and SavePreset uses that to tell it from
  // the sheet's buttons.
  if (command && (command->flags & kControlSavesPreset)) id = kCmdSavePresetDialog;
  else command = nullptr;
  switch (id) {
    case kCmdSavePresetDialog:
    case kCmdSavePresetNamed:
      return SavePreset(s, page, command, LOWORD(w) == id ? id : kCmdSavePresetDialog);
    case kCmdPressOk:
      // Posted, not sent, so the current command is finished before the sheet starts its apply.
      if (HWND sheet = SheetOf(page)) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      return FALSE;
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case IDCLOSE:
      return EndModalPage(s, page, window, id);
    case IDHELP:
      ShowHelpContext(s, window, page->helpId);
      return FALSE;
    default:
      break;
  }
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl* c = &page->controls[i];
    // The first control that takes the command ends the loop; the follow-up work below runs once,
    // for that control.
    if (!c->window || HandleControlCommand(s, page, c, w, l) != 1) continue;
    const int preset = static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase;
    UiControl* list = ControlOf(page, kPresetList);
    if (page->pageId == kPresetPage && list && preset >= 0 && preset <= kLastPresetIndex) {
      // The preset again, with the tray, media, output tray and colour the page shows. It stays the current
      // preset: its number is written back too, so that the refresh below does not take the reload's own writes
      // for a user's change and mark the preset modified (a load from its file also leaves "no preset").
      const uint32_t kept[] = {Setting::dmDefaultSource, Setting::pdmMediaType, Setting::pdmOutputTrayID,
                               Setting::dmColor};
      uint32_t codes[4];
      for (int k = 0; k < 4; ++k) codes[k] = GetSettingCode(s, kept[k]);
      SelectPreset(s, preset);
      for (int k = 0; k < 4; ++k) SetSettingCode(s, kept[k], codes[k]);
      SetSettingCode(s, Setting::pdmPresetNo, static_cast<uint32_t>(preset + kPresetCodeBase));
      ApplyChangeEffects(s, page, list->optionNode, list->command);
    }
    // Apply is enabled only if the command really left a changed setting behind.
    if (AnySettingChanged(s)) MarkSheetChanged(page);
    RefreshPage(s, page, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR OnInitDialog(SettingsSession* s, UiPage* page, HWND window) {
  PageEngineState* engine = Engine(s);
  // The suppressed refresh and the disabled window last until ScaleChildWindows undoes both. It is
  // reached through the message posted at the end, so an early return before that post would leave
  // the page unusable.
  engine->refreshSuppressed = 1;
  EnableWindow(window, FALSE);
  if (IsVistaOrLater())
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  // A title from the dialog template is kept; the printer's name fills in only for an empty one.
  if (GetWindowTextLengthW(window) == 0)
    if (const char16_t* name = GetPrinterName(s)) SetWindowTextW(window, reinterpret_cast<LPCWSTR>(name));
  BindPageTables(s, page);
  // This must come before InitBoundControl: resetting window procedures afterwards would remove
  // one installed there for a control.
  RestoreClassProcsForHosts(s, window);
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl* c = &page->controls[i];
    c->window = GetDlgItem(window, c->controlId);
    c->previousWndProc = nullptr;
    InitBoundControl(s, page, c);
  }
  // Posted so that the layout runs after the dialog's initialisation has returned.
  PostMessageW(window, kMsgLayOutPage, 0, 0);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK PageDlgProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Handled before the session is looked up, because this message can precede WM_INITDIALOG, when
  // DWLP_USER holds no session yet. The hook is called with null session and page for the same
  // reason.
  if (message == WM_MEASUREITEM) {
    if (UiBuiltInHook(nullptr, nullptr, nullptr, message, w, l)) return TRUE;
    uint16_t width = 0, height = 0;
    if (l && FindControlImageSize(static_cast<uint16_t>(LOWORD(w)), &width, &height)) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      // A zero dimension leaves the size Windows proposed.
      if (width) mi->itemWidth = width;
      if (height) mi->itemHeight = height;
      return TRUE;
    }
  }
  SettingsSession* s;
  UiPage* page;
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<SettingsSession*>(l);
    // WM_INITDIALOG is the one message that brings the session in l, so it is stored with the
    // window for the later ones.
    SetWindowLongPtrW(window, DWLP_USER, l);
    // The page is taken from the session's current page, so whoever creates the dialog must set
    // that first, as PropPageDlgProc does with SetCurrentPage.
    page = CurrentPage(s);
    if (page) {
      page->window = window;
      if (PageEngineState* engine = Engine(s); engine && !engine->firstPageId) engine->firstPageId = page->pageId;
      BindPageTables(s, page);
    }
  } else {
    s = SessionOfDialog(window);
    page = FindPageByWindow(s, window);
  }
  PageEngineState* engine = Engine(s);
  if (!s || !engine) return FALSE;
  if (message == WM_COMMAND) engine->lastCommandId = LOWORD(w);
  ClearDialogOpenedGuard(s, message, w, l);
  // The hook runs before the page is tested, so it can be called with a null page. A result of 1
  // ends the handling here.
  if (DispatchPageHook(s, page, nullptr, message, w, l) == 1) {
    RefreshPage(s, page, 0);
    // WM_PAINT must still reach the default handling, which validates the window; answering TRUE
    // without BeginPaint would make Windows send it again and again.
    return message == WM_PAINT ? FALSE : TRUE;
  }
  if (message == WM_INITDIALOG) return page ? OnInitDialog(s, page, window) : TRUE;
  if (!page) return FALSE;

  switch (message) {
    case WM_TIMER:
      if (w == kTooltipTimerId) OnTooltipTimer(s, window);
      return FALSE;
    case WM_COMMAND:
      return OnCommand(s, page, window, w, l);
    case WM_CONTEXTMENU: {
      HideTooltip(s);
      if (reinterpret_cast<HWND>(w) != window) {
        ShowContextHelp(s, page, reinterpret_cast<HWND>(w), kHelpContextMenu, 0);
      } else {
        // WM_CONTEXTMENU gives screen coordinates, so the point is used as it is, unlike the
        // client coordinates of WM_RBUTTONDBLCLK below.
        POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        UiControl* c = FindControlAtPoint(page, pt);
        if (c && !(c->flags & kControlHiddenGesture)) ShowContextHelp(s, page, c->window, kHelpContextMenu, c->helpId);
      }
      return TRUE;
    }
    case WM_PAINT:
      if (page->window) {
        if (AnySettingChanged(s)) {
          RefreshPage(s, page, 0);
        } else {
          RECT update{};
          // The update rectangle must be read before BeginPaint, which validates the window and
          // would leave it empty.
          const bool pending = GetUpdateRect(window, &update, FALSE) && !IsRectEmpty(&update);
          PAINTSTRUCT ps;
          BeginPaint(window, &ps);
          if (pending) RefreshPage(s, page, 0);
          EndPaint(window, &ps);
        }
      }
      return FALSE;
    case WM_ERASEBKGND:
      HideTooltip(s);
      RefreshPage(s, page, 0);
      return FALSE;
    case WM_NOTIFY: {
      HideTooltip(s);
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      if (!header) break;
      // PSN_APPLY returns its own answer from here; the other codes leave the switch and the
      // notification then goes on to the page's controls.
      switch (header->code) {
        case PSN_HELP: ShowHelpContext(s, window, page->helpId); break;
        case PSN_RESET: engine->dialogResult = 0; break;
        case PSN_SETACTIVE:
          SetCurrentPage(s, page->pageId);
          RefreshPage(s, page, 1);
          break;
        case PSN_APPLY: return ApplySheet(s, page, window);
        default: break;
      }
      break;
    }
    case WM_HELP: {
      HideTooltip(s);
      const auto* help = reinterpret_cast<const HELPINFO*>(l);
      ShowContextHelp(s, page, help ? static_cast<HWND>(help->hItemHandle) : nullptr, kHelpWmHelp, 0);
      return TRUE;
    }
    case WM_RBUTTONDBLCLK:
      // Both keys must be down: comparing with the whole mask rejects Ctrl or Shift alone, which a
      // plain non-zero test would accept.
      if ((w & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT)) {
        POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        ClientToScreen(window, &pt);
        UiControl* c = FindControlAtPoint(page, pt);
        if (c && (c->flags & kControlHiddenGesture)) {
          struct {
            UiPage* page;
            UiControl* control;
          } event{page, c};
          NotifyModules(s, ModuleEvent::HiddenGesture, &event);
        }
      }
      return FALSE;
    case kMsgDeferredAlert: {
      UiControl* c = ControlOf(page, static_cast<int>(w));
      // w carries the control's id and l the address of the constraint data, which must therefore
      // stay valid between the post and this point. The focus goes back to the control after the
      // message is closed.
      if (c && l) {
        ShowConstraintMessage(s, reinterpret_cast<const uint8_t*>(l), window);
        if (c->window) SetFocus(c->window);
      }
      return FALSE;
    }
    case kMsgLayOutPage:
      ScaleChildWindows(s, window);
      return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      UiControl* c = MouseControl(page, window, l);
      // The tooltip stays while the mouse is on the control it belongs to or the control handles
      // the message; otherwise, also over bare dialog area, a move hides it.
      if (c && (HandleControlMessage(s, page, c, message, w, l) || engine->tooltipControlId == c->controlId))
        return FALSE;
      if (message == WM_MOUSEMOVE) HideTooltip(s);
      return FALSE;
    }
    case WM_LBUTTONDBLCLK:
      return FALSE;
    default:
      break;
  }
  return OfferToControls(s, page, window, message, w, l);
}

INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_INITDIALOG) return PageDlgProc(window, message, w, l);
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
  auto* s = psp ? reinterpret_cast<SettingsSession*>(psp->lParam) : nullptr;
  // l points to a PROPSHEETPAGEW here, which PageDlgProc would read as a session, so 0 is passed
  // instead.
  if (!s) return PageDlgProc(window, message, w, 0);
  // pszTemplate carries an integer resource id in the pointer, and that id doubles as the page id.
  // PageDlgProc picks the page up from here through CurrentPage.
  SetCurrentPage(s, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(psp->pszTemplate)));

  // The sheet's OK button may become one or two preset-saving buttons.
  const uint32_t change = GetChangeFlags(s);
  HWND sheet = GetParent(window);
  HWND ok = sheet ? GetDlgItem(sheet, IDOK) : nullptr;
  if (ok && (change & (kChangeSaveButtons | kChangeNamedSave))) {
    RECT okRect, cancelRect{};
    GetWindowRect(ok, &okRect);
    // The rectangle is converted from screen to sheet coordinates, which MoveWindow expects for a
    // child window.
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    const int width = okRect.right - okRect.left, height = okRect.bottom - okRect.top;
    // OK grows by a third with its right edge fixed: from 325 to 400 (width 75) it becomes 300 to
    // 400 (width 100). okRect keeps the old position, on which the calculations below rely.
    const int wide = MulDiv(width, 4, 3);
    MoveWindow(ok, okRect.right - wide, okRect.top, wide, height, TRUE);
    char16_t text[kPathChars + 1] = {};
    if ((change & kChangeSaveButtons) && (change & kChangeNamedSave)) {
      HWND cancel = GetDlgItem(sheet, IDCANCEL);
      if (cancel) {
        GetWindowRect(cancel, &cancelRect);
        MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&cancelRect), 2);
      }
      // One button pitch left of the widened OK: its width and the gap the sheet leaves between buttons (a pitch
      // taken from the narrower buttons would put the two wide ones over each other).
      const int gap = cancel ? std::abs(cancelRect.left - okRect.left) - width : 6;
      const int pitch = wide + std::max(gap, 0);
      LoadDisplayString(s, kTextSaveAndOk, text, kPathChars + 1);
      HWND extra = CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE)), reinterpret_cast<LPCWSTR>(u"BUTTON"),
                                   reinterpret_cast<LPCWSTR>(text),
                                   static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~static_cast<DWORD>(BS_DEFPUSHBUTTON),
                                   okRect.right - wide - pitch, okRect.top, wide, height, sheet,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(kCmdSavePresetDialog)), nullptr, nullptr);
      if (extra) {
        // The new button takes over OK's window procedure together with its user data, since a
        // procedure that keeps state in GWLP_USERDATA needs both.
        SetWindowLongPtrW(extra, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
        SetWindowLongPtrW(extra, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
        SendMessageW(extra, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), TRUE);
      }
      // With both flags up, the extra button has taken the save-dialog role. Clearing its flag
      // sends the code below to the second branch, which gives OK the named save.
      ClearChangeFlags(s, kChangeSaveButtons);
    }
    if (GetChangeFlags(s) & kChangeSaveButtons) {
      LoadDisplayString(s, kTextSaveAndOk, text, kPathChars + 1);
      SetWindowTextW(ok, reinterpret_cast<LPCWSTR>(text));
      // The button gives up IDOK, so a page initialised later finds no OK button on the sheet and
      // does not widen it a second time.
      SetWindowLongPtrW(ok, GWLP_ID, kCmdSavePresetDialog);
      ClearChangeFlags(s, kChangeSaveButtons);
    } else if (GetChangeFlags(s) & kChangeNamedSave) {
      LoadDisplayString(s, kTextSaveNamed, text, kPathChars + 1);
      SetWindowTextW(ok, reinterpret_cast<LPCWSTR>(text));
      SetWindowLongPtrW(ok, GWLP_ID, kCmdSavePresetNamed);
      ClearChangeFlags(s, kChangeNamedSave);
    }
    // From now on the sheet's apply leads to a preset save first; ApplySheet tests this flag.
    RaiseChangeFlags(s, kChangeApplySavesPreset);
    RestoreClassProcsForHosts(s, sheet);
  }
  // The children stay hidden until ScaleChildWindows has put them in place, so they are not seen
  // at their unscaled positions.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    ShowWindow(child, SW_HIDE);
  return PageDlgProc(window, message, w, reinterpret_cast<LPARAM>(s));
}

void ScaleChildWindows(SettingsSession* s, HWND window) {
  PageEngineState* engine = Engine(s);
  UiPage* page = FindPageByWindow(s, window);
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right - 3, height = client.bottom - 3;
  // The extent starts at the available size and can only grow, so a page that fits is left alone
  // and never enlarged.
  int right = width, bottom = height;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    right = std::max<int>(right, r.right);
    bottom = std::max<int>(bottom, r.bottom);
  }
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (right != width || bottom != height) {
      RECT r;
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      // Both edges are scaled and the size is their difference, so children that touch still touch
      // after rounding. With width 300 and right 400, a child from 200 to 360 moves to 150 to 270.
      const int x = MulDiv(r.left, width, right), y = MulDiv(r.top, height, bottom);
      MoveWindow(child, x, y, MulDiv(r.right, width, right) - x, MulDiv(r.bottom, height, bottom) - y, FALSE);
    }
    // Windows that belong to no control of the page are shown here; the page's own controls are
    // left to the refresh at the end.
    if (!page || !FindControlByWindow(s, page, child)) ShowWindow(child, SW_SHOW);
  }
  EnableWindow(window, TRUE);
  // Suppression must end before the RefreshPage below, which is the first full refresh of the new
  // page.
  if (engine) engine->refreshSuppressed = 0;
  ClearChangeMarks(s);
  RefreshPage(s, page, 1);
}

void RestoreClassProcsForHosts(SettingsSession*, HWND window) {
  bool present = false;
  for (const char16_t* title : kHostTitles) present |= FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title)) != nullptr;
  // Nothing is touched unless a window with one of the listed titles exists at this moment.
  if (!present || !window) return;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t name[48] = {};
    if (!GetClassNameW(child, reinterpret_cast<LPWSTR>(name), 48)) continue;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // Writing the class's own procedure back drops whatever procedure had been set on this one
    // window. A child whose class cannot be looked up from the process's main module keeps the one
    // it has.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), reinterpret_cast<LPCWSTR>(name), &info) && info.lpfnWndProc)
      SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
  }
}

}  // namespace hlcs::ui
