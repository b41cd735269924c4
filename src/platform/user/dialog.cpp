// Dialogs: creation from RT_DIALOG templates, the dialog window procedure, modal dialog boxes and EndDialog.
#include "user/dialog.h"

#include <algorithm>
#include <map>
#include <utility>

#include "user/controls/control.h"
#include "user/modal.h"

namespace hlcs::user {
namespace {

// The base units of dialogs without a font (the system font), when no font can be measured.
constexpr int kSystemUnitX = 8, kSystemUnitY = 16;
// The base units a font of an unknown face scales from when the machine has no fonts.
constexpr int kReferencePoints = 8, kReferenceX = 6, kReferenceY = 13;
constexpr int kScreenDpi = 96, kPointsPerInch = 72;

// The font of a template, made once per face, size, weight, slant and character set.
HFONT TemplateFont(const DialogTemplate& t) {
  static std::map<std::u16string, HFONT>* fonts = new std::map<std::u16string, HFONT>;
  std::u16string key = Lower(t.face) + u"|" + char16_t(t.pointSize) + char16_t(t.weight) + char16_t(t.italic) + char16_t(t.charset);
  Guard g(S().mu);
  auto it = fonts->find(key);
  if (it != fonts->end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(t.pointSize, kScreenDpi, kPointsPerInch);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic ? 1 : 0;
  lf.lfCharSet = t.charset;
  size_t n = std::min<size_t>(t.face.size(), LF_FACESIZE - 1);
  std::copy(t.face.begin(), t.face.begin() + long(n), lf.lfFaceName);
  HFONT f = CreateFontIndirectW(&lf);
  (*fonts)[key] = f;
  return f;
}

// The average width of the letters and the line height of a font: Windows' base units.
bool MeasureUnits(HFONT font, int& x, int& y) {
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  MeasureDc m(font);
  int width = m.Width(kLetters), height = m.Height();
  if (width <= 0 || height <= 0) return false;
  x = (width / 26 + 1) / 2;
  y = height;
  return true;
}

// Messages whose dialog-procedure answer is the window procedure's answer.
bool AnswersDirectly(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
         msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

// Where the dialog manager puts the focus: the saved control, else the first tab stop.
void RestoreFocus(HWND dlg) {
  auto d = DataOf<DialogData>(dlg);
  HWND target = d && IsWindow(d->savedFocus) && IsChild(dlg, d->savedFocus) ? d->savedFocus : GetNextDlgTabItem(dlg, nullptr, FALSE);
  if (target && IsWindowEnabled(target) && IsWindowVisible(target)) SetFocus(target);
}

// The focus to a control as the dialog manager gives it, at the dialog's opening and by WM_NEXTDLGCTL (Tab): an
// edit's whole text is selected, so that typing replaces it.
void FocusAndSelect(HWND target) {
  SetFocus(target);
  if (Send(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) Send(target, EM_SETSEL, 0, -1);
}

// The default push button's style follows DM_SETDEFID.
void MarkDefaultButton(HWND dlg, UINT oldId, UINT newId) {
  if (HWND old = GetDlgItem(dlg, int(oldId)); old && oldId != newId) {
    if (Send(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) Send(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (HWND now = GetDlgItem(dlg, int(newId))) {
    if (Send(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) Send(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

std::u16string ClassOf(const SzOrOrd& f, bool& ok) {
  ok = true;
  if (f.isOrdinal) {
    if (const char16_t* n = OrdinalClassName(f.ordinal)) return n;
    ok = false;
    return u"";
  }
  return f.text;
}

}  // namespace

void DialogBaseUnits(const DialogTemplate& t, int& x, int& y) {
  if (!t.hasFont) {
    SystemBaseUnits(x, y);
    return;
  }
  if (MeasureUnits(TemplateFont(t), x, y)) return;
  int pts = t.pointSize ? t.pointSize : kReferencePoints;
  x = std::max(1, (pts * kReferenceX + kReferencePoints / 2) / kReferencePoints);
  y = std::max(1, (pts * kReferenceY + kReferencePoints / 2) / kReferencePoints);
}

void SystemBaseUnits(int& x, int& y) {
  if (MeasureUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), x, y)) return;
  x = kSystemUnitX;
  y = kSystemUnitY;
}

bool FindDialogResource(HINSTANCE instance, LPCWSTR name, const uint8_t*& data, size_t& size) {
  HRSRC r = FindResourceW(instance, name, RT_DIALOG);
  if (!r) return false;
  data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, r)));
  size = SizeofResource(instance, r);
  if (!data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal) {
  EnsureSystemClasses();
  int ux, uy;
  DialogBaseUnits(t, ux, uy);
  auto px = [&](int v) { return MulDiv(v, ux, 4); };
  auto py = [&](int v) { return MulDiv(v, uy, 8); };

  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  if (style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  RECT rc{0, 0, px(t.cx), py(t.cy)};
  AdjustWindowRectEx(&rc, style, t.menu.Present(), exStyle);
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  int x = px(t.x), y = py(t.y);
  if (!(style & WS_CHILD)) {
    if (style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else if (parent && !(style & DS_ABSALIGN)) {
      POINT o = ClientOrigin(parent);
      x += o.x;
      y += o.y;
    }
  }
  bool classOk = true;
  std::u16string cls = t.cls.Present() ? ClassOf(t.cls, classOk) : u"#32770";
  if (!classOk) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  HWND dlg = CreateWindowExW(exStyle, cls.c_str(), t.title.c_str(), style, x, y, width, height, parent, nullptr, instance,
                             reinterpret_cast<LPVOID>(param));
  if (!dlg) return nullptr;
  auto data = std::make_shared<DialogData>();
  data->font = t.hasFont ? TemplateFont(t) : nullptr;
  data->unitX = ux;
  data->unitY = uy;
  data->modal = modal;
  SetData(dlg, data);
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (data->font) Send(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), FALSE);

  // The controls, in template order: that order is the z-order and the tab order.
  for (const DialogItem& it : t.items) {
    bool ok;
    std::u16string itemClass = ClassOf(it.cls, ok);
    std::u16string title;
    if (it.title.isOrdinal) title = {char16_t(0xFFFF), char16_t(it.title.ordinal)};
    else title = it.title.text;
    HWND c = ok ? CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), title.c_str(),
                                  it.style | WS_CHILD, px(it.x), py(it.y), px(it.cx), py(it.cy), dlg,
                                  reinterpret_cast<HMENU>(ULONG_PTR(it.id & 0xFFFF)), instance,
                                  it.creationData.empty() ? nullptr : const_cast<uint8_t*>(it.creationData.data()))
                : nullptr;
    if (!c) {
      if (style & DS_NOFAILCREATE) continue;
      DWORD err = GetLastError();
      DestroyWindow(dlg);
      SetLastError(err ? err : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (data->font) Send(c, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), FALSE);
    if (!data->defId && (Send(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) data->defId = it.id & 0xFFFF;
  }

  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  if (Send(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(first) && IsWindow(dlg)) {
    FocusAndSelect(first);
    data->openingFocus = first;
  }
  if (!IsWindow(dlg)) return nullptr;
  if ((t.style & WS_VISIBLE) && !data->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

INT_PTR RunDialogBox(HWND dlg) {
  auto d = DataOf<DialogData>(dlg);
  if (!d) return -1;
  if (!d->ended) {
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner && IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      d->owner = owner;
      d->ownerDisabled = true;
    }
    ShowWindow(dlg, SW_SHOWNORMAL);
    ModalFrame f;
    f.window = dlg;
    f.ended = [&] { return d->ended || !IsWindow(dlg); };
    f.preTranslate = [&](MSG& m) { return IsDialogMessageW(dlg, &m) != FALSE; };
    f.idle = [&] {
      // The dialog is ready for the user once its loop first goes idle, the work it posted while opening done (a
      // page fills in its boxes so): the control the dialog manager focused at opening, if it has the focus still,
      // has its text selected again, as that work may have replaced the text.
      if (HWND opened = std::exchange(d->openingFocus, nullptr); opened && GetFocus() == opened) FocusAndSelect(opened);
      if (owner && !(GetWindowLongPtrW(dlg, GWL_STYLE) & DS_NOIDLEMSG))
        Send(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, reinterpret_cast<LPARAM>(dlg));
    };
    f.cancel = [&](int attempt) {
      if (attempt == 0)
        Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
      else
        EndDialog(dlg, IDCANCEL);
    };
    RunModal(f);
  }
  if (d->ownerDisabled && IsWindow(d->owner)) {
    EnableWindow(d->owner, TRUE);
    d->ownerDisabled = false;
  }
  INT_PTR result = d->result;
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

LRESULT CALLBACK DialogClassProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(dlg, msg, wParam, lParam);
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
  INT_PTR answer = proc ? proc(dlg, msg, wParam, lParam) : FALSE;
  if (!IsWindow(dlg)) return answer;
  if (answer) return AnswersDirectly(msg) ? answer : GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
  auto d = DataOf<DialogData>(dlg);
  switch (msg) {
    case WM_ERASEBKGND: {
      // The brush the dialog answers to WM_CTLCOLORDLG (its procedure's, else the face colour).
      auto brush = reinterpret_cast<HBRUSH>(Send(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
      RECT rc;
      GetClientRect(dlg, &rc);
      if (brush) FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return TRUE;
    }
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(dlg, f)) d->savedFocus = f;
      } else {
        RestoreFocus(dlg);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dlg);
      return 0;
    case WM_CLOSE:
      Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
      if (target && IsWindow(target)) FocusAndSelect(target);
      return 0;
    }
    case DM_GETDEFID:
      return d && d->defId ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (d) {
        MarkDefaultButton(dlg, d->defId, UINT(wParam));
        d->defId = UINT(wParam);
      }
      return TRUE;
    case WM_GETFONT:
      return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_SHOWWINDOW:
    case WM_INITDIALOG:
      return 0;
    default:
      break;
  }
  return DefWindowProcW(dlg, msg, wParam, lParam);
}

HLCSAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent,
                                               DLGPROC proc, LPARAM initParam) {
  DialogTemplate t;
  // The caller vouches for the template's extent: the reader stops at its structural end.
  if (!ParseDialogTemplate(reinterpret_cast<const uint8_t*>(dlgTemplate), size_t(1) << 30, t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDialogFromTemplate(instance, t, parent, proc, initParam, false);
}

HLCSAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam) {
  const uint8_t* data;
  size_t size;
  if (!FindDialogResource(instance, templateName, data, size)) return nullptr;
  DialogTemplate t;
  if (!ParseDialogTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return CreateDialogFromTemplate(instance, t, parent, proc, initParam, false);
}

HLCSAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent,
                                               DLGPROC proc, LPARAM initParam) {
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  DialogTemplate t;
  if (!ParseDialogTemplate(reinterpret_cast<const uint8_t*>(dlgTemplate), size_t(1) << 30, t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND dlg = CreateDialogFromTemplate(instance, t, parent, proc, initParam, true);
  return dlg ? RunDialogBox(dlg) : -1;
}

HLCSAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam) {
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const uint8_t* data;
  size_t size;
  if (!FindDialogResource(instance, templateName, data, size)) return -1;
  DialogTemplate t;
  if (!ParseDialogTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  HWND dlg = CreateDialogFromTemplate(instance, t, parent, proc, initParam, true);
  return dlg ? RunDialogBox(dlg) : -1;
}

// EndDialog - ends the modal loop of the dialog with the result (the loop destroys the dialog);
// a modeless dialog is hidden. The owner is enabled again at once.
HLCSAPI BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  auto d = DataOf<DialogData>(dlg);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended = true;
  d->result = result;
  if (d->ownerDisabled && IsWindow(d->owner)) {
    EnableWindow(d->owner, TRUE);
    d->ownerDisabled = false;
  }
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}
