// Property sheets: pages made from templates when first shown, the sheet's buttons, PSN_ notifications and PSM_ messages.
#include <algorithm>
#include <cstring>
#include <set>

#include "internal/export_guard.h"
#include "internal/memory_failures.h"
#include "user/dialog.h"
#include "user/modal.h"

namespace hlcs::user {
namespace {

// The sheet's layout in pixels.
constexpr int kMargin = 7, kButtonWidth = 88, kButtonHeight = 26, kButtonGap = 6, kTabHeight = 21, kTabInset = 4;

// A page handle: the sheet's copy of the caller's PROPSHEETPAGEW (dwSize bytes, so that data
// a caller appends travels with it).
struct PageObject {
  // Assigned once, in CreatePropertySheetPageW, and not resized afterwards, so a pointer from
  // Psp() stays good until ReleasePage deletes the object.
  std::vector<uint8_t> bytes;
  PROPSHEETPAGEW* Psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

// The handles that are valid now. Callers hold S().mu while they use the set, which lives on the
// heap and is not destroyed at exit.
std::set<PageObject*>& LivePages() {
  static auto* s = new std::set<PageObject*>;
  return *s;
}

// Turns a caller's handle into a page. The pointer is looked up by value and not dereferenced, so
// a stale or made-up handle gives null.
PageObject* PageOf(HPROPSHEETPAGE h) {
  Guard g(S().mu);
  auto* p = reinterpret_cast<PageObject*>(h);
  return LivePages().count(p) ? p : nullptr;
}

// One tab of a sheet. The sheet owns `page` and frees it through ReleasePage; `hwnd` stays null
// until the page is first selected.
struct SheetPage {
  PageObject* page = nullptr;
  DialogTemplate tpl;
  std::u16string tab;
  HWND hwnd = nullptr;
  // Set when the page's callback refused or its dialog could not be made, so later selections give
  // up at once and the callback is not asked twice.
  bool failed = false;
};

struct SheetData : DialogData {
  DWORD flags = 0;
  std::vector<SheetPage> pages;
  // Index into `pages` of the page on show, -1 before the first one; it has to be adjusted
  // whenever an earlier page is erased.
  int cur = -1;
  // An Apply has succeeded, so a later Cancel still reports 1: settings were already changed.
  bool applied = false;
  // Pages with unapplied edits, by window; the Apply button is enabled while the set has members.
  std::set<HWND> changed;
  // Restart or reboot request gathered from pages; when not zero it replaces 1 as the result of
  // OK.
  INT_PTR restart = 0;
  HWND tab = nullptr;
  PFNPROPSHEETCALLBACK callback = nullptr;
};

// Accepts either a string or a resource id in the pointer's low word: MAKEINTRESOURCE(101) loads
// string 101 from `instance`. Null or a string that cannot be loaded gives an empty text, and a
// loaded one is cut to fit 512 characters.
std::u16string ResourceText(HINSTANCE instance, LPCWSTR text) {
  if (!text) return u"";
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buf[512];
  int n = LoadStringW(instance, LOWORD(reinterpret_cast<ULONG_PTR>(text)), buf, 512);
  return std::u16string(buf, size_t(std::max(n, 0)));
}

// Reads a page's template: false when it cannot be found or read.
bool LoadTemplate(PageObject& p, DialogTemplate& t) {
  PROPSHEETPAGEW* psp = p.Psp();
  // An in-memory template comes without a length, so the parser gets a bound of 1 GiB instead of a
  // real size.
  if (psp->dwFlags & PSP_DLGINDIRECT)
    return psp->pResource && ParseDialogTemplate(reinterpret_cast<const uint8_t*>(psp->pResource), size_t(1) << 30, t);
  const uint8_t* data;
  size_t size;
  return FindDialogResource(psp->hInstance, psp->pszTemplate, data, size) && ParseDialogTemplate(data, size, t);
}

// Converts dialog units to pixels: a horizontal unit is a quarter of the font's base width, a
// vertical one an eighth of its height. With base units 6 and 13, a 212 by 188 template gives 318
// by 306, as MulDiv rounds 305.5 up.
SIZE PagePixels(const DialogTemplate& t) {
  int ux, uy;
  DialogBaseUnits(t, ux, uy);
  return SIZE{MulDiv(t.cx, ux, 4), MulDiv(t.cy, uy, 8)};
}

// Ends the page's life: `p` and any pointer from Psp() dangle afterwards. The PSPCB_RELEASE
// callback comes first because it still reads the structure, and before the lock so that the
// caller's code does not run under S().mu.
void ReleasePage(PageObject* p) {
  if (!p) return;
  PROPSHEETPAGEW* psp = p->Psp();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  Guard g(S().mu);
  LivePages().erase(p);
  delete p;
}

// Sends a page one PSN_ notification and returns its answer. The structure lives on this stack
// frame, so a page must not keep the pointer after it returns.
LRESULT Tell(HWND sheet, HWND page, UINT code, LPARAM lParam = 0) {
  PSHNOTIFY n{{sheet, 0, code}, lParam};
  return Send(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The area inside the tab control where pages go, in the sheet's client coordinates: the control's
// screen rectangle is mapped to the sheet, then TCM_ADJUSTRECT takes off the tabs and borders.
RECT DisplayRect(HWND sheet, const SheetData& d) {
  RECT r;
  GetWindowRect(d.tab, &r);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  Send(d.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Creates a page's dialog the first time it is shown; false when it cannot be created.
bool EnsureCreated(HWND sheet, SheetData& d, SheetPage& sp) {
  if (sp.hwnd) return true;
  if (sp.failed) return false;
  PROPSHEETPAGEW* psp = sp.page->Psp();
  // A page callback that answers 0 to PSPCB_CREATE vetoes its page.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp)) {
    sp.failed = true;
    return false;
  }
  // Changed on a copy, so that sp.tpl keeps the template as read. A page must be a frameless child
  // whatever its template says, and it starts hidden because SelectPage shows it only after
  // PSN_SETACTIVE.
  DialogTemplate t = sp.tpl;
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER | DS_MODALFRAME | WS_VISIBLE |
                         WS_DISABLED)) |
            WS_CHILD | DS_CONTROL | DS_3DLOOK;
  t.exStyle = (t.exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE)) | WS_EX_CONTROLPARENT;
  t.x = t.y = 0;
  // The dialog receives a pointer to the sheet's own copy of the page structure, which is why
  // windows are destroyed before ReleasePage is called.
  sp.hwnd = CreateDialogFromTemplate(psp->hInstance, t, sheet, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp), false);
  if (!sp.hwnd) {
    sp.failed = true;
    return false;
  }
  // The page lies over the tab control's display area, above it in the z-order.
  RECT r = DisplayRect(sheet, d);
  SetWindowPos(sp.hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  return true;
}

// Shows page i: PSN_KILLACTIVE to the page that is left (unless it was asked already), then the
// new page is made and asked with PSN_SETACTIVE (-1: the next page; another id: that page).
bool SelectPage(HWND sheet, SheetData& d, int i, bool askLeaving = true) {
  if (i < 0 || i >= int(d.pages.size())) return false;
  if (i == d.cur) return true;
  if (askLeaving && d.cur >= 0 && d.pages[size_t(d.cur)].hwnd && Tell(sheet, d.pages[size_t(d.cur)].hwnd, PSN_KILLACTIVE))
    return false;
  // One try per page at most, so pages that keep refusing or pointing at each other cannot loop
  // forever.
  for (int tries = 0; tries < int(d.pages.size()); ++tries) {
    SheetPage& sp = d.pages[size_t(i)];
    if (EnsureCreated(sheet, d, sp)) {
      LRESULT answer = Tell(sheet, sp.hwnd, PSN_SETACTIVE);
      if (answer == 0) break;
      if (answer == -1) {
        // Wraps round: with three pages, a refusal by index 2 moves on to index 0.
        i = (i + 1) % int(d.pages.size());
        continue;
      }
      // Pages with PSP_DLGINDIRECT are left out because their pszTemplate shares storage with
      // pResource and holds a pointer, not an id. An id that matches no page leaves the choice on
      // the page that answered.
      auto it = std::find_if(d.pages.begin(), d.pages.end(), [&](const SheetPage& p) {
        return !(p.page->Psp()->dwFlags & PSP_DLGINDIRECT) && LONG_PTR(p.page->Psp()->pszTemplate) == answer;
      });
      if (it == d.pages.end()) break;
      i = int(it - d.pages.begin());
      continue;
    }
    if (d.cur >= 0) return false;  // the page cannot be made: stay where the sheet is
    // Nothing is on show yet, as when the sheet opens, so the next page is tried instead of
    // failing.
    i = (i + 1) % int(d.pages.size());
  }
  SheetPage& sp = d.pages[size_t(i)];
  // The tries may run out on a page whose dialog was not made.
  if (!sp.hwnd) return false;
  HWND old = d.cur >= 0 ? d.pages[size_t(d.cur)].hwnd : nullptr;
  d.cur = i;
  Send(d.tab, TCM_SETCURSEL, WPARAM(i), 0);
  ShowWindow(sp.hwnd, SW_SHOWNA);
  // A refusal can lead back to the page already on show: with index 0 current and index 2 of three
  // answering -1, i becomes 0 again. Hiding `old` would then leave the sheet blank.
  if (old && old != sp.hwnd) ShowWindow(old, SW_HIDE);
  if (HWND help = GetDlgItem(sheet, IDHELP)) EnableWindow(help, (sp.page->Psp()->dwFlags & PSP_HASHELP) != 0);
  // Focus moves only in a visible, active sheet, so a page change in the background does not steal
  // it; for the first page of a modal sheet RunSheet sets it.
  if (IsWindowVisible(sheet) && GetActiveWindow() == sheet)
    if (HWND first = GetNextDlgTabItem(sp.hwnd, nullptr, FALSE)) SetFocus(first);
  return true;
}

// Records the result and hides the sheet but does not destroy it: RunSheet's loop sees `ended`,
// and PSM_GETRESULT can still read the result.
void End(HWND sheet, SheetData& d, INT_PTR result) {
  d.ended = true;
  d.result = result;
  // The owner is enabled before the sheet is hidden; a disabled owner could not take the
  // activation, which would go to some other window.
  if (d.ownerDisabled && IsWindow(d.owner)) {
    EnableWindow(d.owner, TRUE);
    d.ownerDisabled = false;
  }
  ShowWindow(sheet, SW_HIDE);
}

// OK and Apply: PSN_KILLACTIVE to the current page, PSN_APPLY to every page made so far.
bool Apply(HWND sheet, SheetData& d, bool closing) {
  if (d.cur >= 0 && Tell(sheet, d.pages[size_t(d.cur)].hwnd, PSN_KILLACTIVE)) return false;
  for (size_t i = 0; i < d.pages.size(); ++i) {
    if (!d.pages[i].hwnd) continue;
    LRESULT answer = Tell(sheet, d.pages[i].hwnd, PSN_APPLY, closing ? TRUE : FALSE);
    // A page's PSN_APPLY handler may destroy the sheet, and WM_DESTROY empties `pages`, so the
    // loop must stop here.
    if (!IsWindow(sheet)) return false;
    if (answer == PSNRET_INVALID) {
      // Brings up the page that refused, without a second PSN_KILLACTIVE to the one being left.
      // Pages before it have already applied their settings, and this is not undone.
      SelectPage(sheet, d, int(i), false);
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  d.applied = true;
  d.changed.clear();
  if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLYNOW)) EnableWindow(apply, FALSE);
  if (closing) End(sheet, d, d.restart ? d.restart : 1);
  return true;
}

// Cancel: PSN_QUERYCANCEL may keep the sheet open, else PSN_RESET goes to every page made.
void CancelSheet(HWND sheet, SheetData& d, bool force) {
  // `force` skips the question, not the PSN_RESET that follows.
  if (!force && d.cur >= 0 && Tell(sheet, d.pages[size_t(d.cur)].hwnd, PSN_QUERYCANCEL)) return;
  for (SheetPage& sp : d.pages)
    if (sp.hwnd) Tell(sheet, sp.hwnd, PSN_RESET);
  End(sheet, d, d.applied ? 1 : 0);
}

// Finds a page by window or by handle; callers pass null for the one they don't use. The null
// tests matter, since pages not yet made have a null hwnd that a null argument would match.
int IndexOf(const SheetData& d, HWND page, HPROPSHEETPAGE handle) {
  for (size_t i = 0; i < d.pages.size(); ++i)
    if ((page && d.pages[i].hwnd == page) || (handle && reinterpret_cast<HPROPSHEETPAGE>(d.pages[i].page) == handle))
      return int(i);
  return -1;
}

std::u16string TabText(const SheetPage& sp) {
  PROPSHEETPAGEW* psp = sp.page->Psp();
  if (psp->dwFlags & PSP_USETITLE) return ResourceText(psp->hInstance, psp->pszTitle);
  return sp.tpl.title;
}

void AddTab(SheetData& d, int at, const SheetPage& sp) {
  std::u16string text = TabText(sp);
  TCITEMW it{TCIF_TEXT, 0, 0, text.data(), 0, 0, 0};
  Send(d.tab, TCM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&it));
}

// Appends the page, which the sheet then owns. On false the page stays with the caller: BuildSheet
// releases it, while PSM_ADDPAGE leaves it to whoever sent the message.
bool TakePage(SheetData& d, PageObject* p) {
  SheetPage sp;
  sp.page = p;
  if (!LoadTemplate(*p, sp.tpl)) return false;
  d.pages.push_back(std::move(sp));
  return true;
}

void SetTitle(HWND sheet, DWORD style, HINSTANCE instance, LPCWSTR text) {
  std::u16string title = ResourceText(instance, text);
  if (style & PSH_PROPTITLE) title += u" Properties";
  SetWindowTextW(sheet, title.c_str());
}

// A dialog procedure returns a message's value through DWLP_MSGRESULT, with TRUE to say it was
// handled; returning the value itself would lose it.
INT_PTR Answer(HWND sheet, LRESULT value) {
  SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND sheet, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto d = DataOf<SheetData>(sheet);
  if (!d) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: Apply(sheet, *d, true); return TRUE;
        case IDCANCEL: CancelSheet(sheet, *d, false); return TRUE;
        case IDC_PSAPPLYNOW: Apply(sheet, *d, false); return TRUE;
        case IDHELP:
          if (d->cur >= 0) Tell(sheet, d->pages[size_t(d->cur)].hwnd, PSN_HELP);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      if (!nm || nm->hwndFrom != d->tab) return FALSE;
      if (nm->code == TCN_SELCHANGING) {
        // A nonzero answer to TCN_SELCHANGING makes the tab control keep its present tab.
        bool refuse = d->cur >= 0 && Tell(sheet, d->pages[size_t(d->cur)].hwnd, PSN_KILLACTIVE);
        return Answer(sheet, refuse);
      }
      if (nm->code == TCN_SELCHANGE) {
        int want = int(Send(d->tab, TCM_GETCURSEL, 0, 0));
        int was = d->cur;
        // The leaving page already agreed during TCN_SELCHANGING, hence false. If the page cannot
        // be shown, the tab is put back to match; TCM_SETCURSEL sends no notifications, so this
        // does not come round again.
        if (!SelectPage(sheet, *d, want, false)) Send(d->tab, TCM_SETCURSEL, WPARAM(was), 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      CancelSheet(sheet, *d, false);
      return TRUE;
    case PSM_SETCURSEL: {
      // A handle in lParam wins over the index in wParam; an unknown handle gives -1, which
      // SelectPage rejects.
      int i = lParam ? IndexOf(*d, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : int(wParam);
      return Answer(sheet, SelectPage(sheet, *d, i));
    }
    case PSM_ADDPAGE: {
      PageObject* p = PageOf(reinterpret_cast<HPROPSHEETPAGE>(lParam));
      if (!p || !TakePage(*d, p)) return Answer(sheet, FALSE);
      AddTab(*d, int(d->pages.size()) - 1, d->pages.back());
      return Answer(sheet, TRUE);
    }
    case PSM_REMOVEPAGE: {
      int i = lParam ? IndexOf(*d, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : int(wParam);
      if (i < 0 || i >= int(d->pages.size())) return Answer(sheet, 0);
      if (i == d->cur) {
        int next = i + 1 < int(d->pages.size()) ? i + 1 : i - 1;
        // Another page is shown before the current one goes, and the leaving page is not asked
        // because it has no say in its removal.
        if (next >= 0) SelectPage(sheet, *d, next, false);
      }
      // Copied out first, since the erase destroys the entry while its window and page still have
      // to be freed.
      SheetPage gone = d->pages[size_t(i)];
      d->pages.erase(d->pages.begin() + i);
      // Keeps `cur` on the same page. Removing current index 1 of three shows index 2 first, and
      // after the erase that page is index 1.
      if (d->cur > i) --d->cur;
      Send(d->tab, TCM_DELETEITEM, WPARAM(i), 0);
      if (d->cur >= 0) Send(d->tab, TCM_SETCURSEL, WPARAM(d->cur), 0);
      if (gone.hwnd) DestroyWindow(gone.hwnd);
      ReleasePage(gone.page);
      return Answer(sheet, 0);
    }
    case PSM_CHANGED:
      d->changed.insert(reinterpret_cast<HWND>(wParam));
      if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLYNOW)) EnableWindow(apply, TRUE);
      return Answer(sheet, 0);
    case PSM_UNCHANGED:
      d->changed.erase(reinterpret_cast<HWND>(wParam));
      // With two edited pages, one reporting PSM_UNCHANGED leaves Apply enabled for the other.
      if (d->changed.empty())
        if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLYNOW)) EnableWindow(apply, FALSE);
      return Answer(sheet, 0);
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM:
      // ID_PSREBOOTSYSTEM contains the bit of ID_PSRESTARTWINDOWS (3 and 2), so a reboot request
      // wins in whichever order the two arrive.
      d->restart |= msg == PSM_REBOOTSYSTEM ? ID_PSREBOOTSYSTEM : ID_PSRESTARTWINDOWS;
      return Answer(sheet, 0);
    case PSM_CANCELTOCLOSE:
      if (HWND c = GetDlgItem(sheet, IDCANCEL)) EnableWindow(c, FALSE);
      SetDlgItemTextW(sheet, IDOK, u"Close");
      return Answer(sheet, 0);
    case PSM_QUERYSIBLINGS:
      // Asks the pages made so far in tab order and stops at the first nonzero answer.
      for (SheetPage& sp : d->pages)
        if (sp.hwnd)
          if (LRESULT r = Send(sp.hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return Answer(sheet, r);
      return Answer(sheet, 0);
    case PSM_APPLY:
      return Answer(sheet, Apply(sheet, *d, false));
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ value, so PSBTN_APPLYNOW, 4, gives IDC_PSAPPLYNOW. The first three
      // are wizard buttons, which the range test below keeps out.
      static const int ids[] = {0, 0, 0, IDOK, IDC_PSAPPLYNOW, IDCANCEL, IDHELP};
      if (wParam >= PSBTN_OK && wParam <= PSBTN_HELP) {
        HWND b = GetDlgItem(sheet, ids[wParam]);
        // Acts as a click would: a missing or disabled button does nothing.
        if (b && IsWindowEnabled(b)) Send(sheet, WM_COMMAND, MAKEWPARAM(ids[wParam], BN_CLICKED), reinterpret_cast<LPARAM>(b));
      }
      return Answer(sheet, 0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(sheet, reinterpret_cast<LRESULT>(d->cur >= 0 ? d->pages[size_t(d->cur)].hwnd : nullptr));
    case PSM_GETTABCONTROL:
      return Answer(sheet, reinterpret_cast<LRESULT>(d->tab));
    case PSM_ISDIALOGMESSAGE:
      return Answer(sheet, lParam && IsDialogMessageW(sheet, reinterpret_cast<LPMSG>(lParam)));
    case PSM_SETTITLEW:
      // The header's instance is not kept, so a title given as a resource id is looked up in the
      // first page's module.
      SetTitle(sheet, DWORD(wParam), d->pages.empty() ? nullptr : d->pages.front().page->Psp()->hInstance,
               reinterpret_cast<LPCWSTR>(lParam));
      return Answer(sheet, 0);
    case PSM_HWNDTOINDEX:
      return Answer(sheet, IndexOf(*d, reinterpret_cast<HWND>(wParam), nullptr));
    case PSM_INDEXTOHWND:
      // Null also for a valid index whose page has not been shown yet.
      return Answer(sheet, int(wParam) >= 0 && wParam < d->pages.size() ? reinterpret_cast<LRESULT>(d->pages[wParam].hwnd) : 0);
    case PSM_PAGETOINDEX:
      return Answer(sheet, IndexOf(*d, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOPAGE:
      return Answer(sheet, int(wParam) >= 0 && wParam < d->pages.size() ? reinterpret_cast<LRESULT>(d->pages[wParam].page) : 0);
    case PSM_GETRESULT:
      return Answer(sheet, d->ended ? d->result : -1);
    case WM_DESTROY:
      // Each window goes before its page structure, which it may still read while being destroyed.
      // The list is cleared afterwards because its page pointers are then dangling.
      for (SheetPage& sp : d->pages) {
        if (sp.hwnd && IsWindow(sp.hwnd)) DestroyWindow(sp.hwnd);
        ReleasePage(sp.page);
      }
      d->pages.clear();
      return FALSE;
    default:
      return FALSE;
  }
}

// Builds the sheet window with its tab control and buttons and shows the start page; null when
// no page can be shown.
HWND BuildSheet(const PROPSHEETHEADERW& h, std::vector<PageObject*> taken) {
  EnsureSystemClasses();
  auto d = std::make_shared<SheetData>();
  d->flags = h.dwFlags;
  d->callback = (h.dwFlags & PSH_USECALLBACK) ? h.pfnCallback : nullptr;
  // A page whose template cannot be read is released and left out, so the sheet may open with
  // fewer pages than were given.
  for (PageObject* p : taken)
    if (!TakePage(*d, p)) ReleasePage(p);
  if (d->pages.empty()) return nullptr;
  LONG pw = 0, ph = 0;
  for (const SheetPage& sp : d->pages) {
    SIZE s = PagePixels(sp.tpl);
    pw = std::max(pw, s.cx);
    ph = std::max(ph, s.cy);
  }
  // The sheet fits its largest page. A page area of 318 by 306 gives a tab control of 326 by 335
  // and a client area of 340 by 382.
  int tabW = pw + 2 * kTabInset, tabH = ph + kTabHeight + 2 * kTabInset;
  int clientW = tabW + 2 * kMargin, clientH = kMargin + tabH + kMargin + kButtonHeight + kMargin;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | ((h.dwFlags & PSH_NOCONTEXTHELP) ? 0 : WS_EX_CONTEXTHELP);
  RECT rc{0, 0, clientW, clientH};
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  int w = rc.right - rc.left, ht = rc.bottom - rc.top;
  HWND owner = h.hwndParent && IsWindow(h.hwndParent) ? h.hwndParent : nullptr;
  HWND sheet = CreateWindowExW(exStyle, u"#32770", u"", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - ht) / 2, w, ht, owner, nullptr, h.hInstance, nullptr);
  if (!sheet) return nullptr;
  // The data is attached before SheetProc is installed, since SheetProc ignores every message
  // while it finds none.
  SetData(sheet, d);
  SetPropW(sheet, u"HlcsPropertySheet", reinterpret_cast<HANDLE>(1));
  SetWindowLongPtrW(sheet, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(SheetProc));
  SetTitle(sheet, h.dwFlags, h.hInstance, h.pszCaption);
  HICON icon = (h.dwFlags & PSH_USEHICON) ? h.hIcon : (h.dwFlags & PSH_USEICONID) ? LoadIconW(h.hInstance, h.pszIcon) : nullptr;
  if (icon) Send(sheet, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  d->tab = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kMargin,
                           kMargin, tabW, tabH, sheet, reinterpret_cast<HMENU>(ULONG_PTR(IDC_PSTABCONTROL)), nullptr, nullptr);
  for (size_t i = 0; i < d->pages.size(); ++i) AddTab(*d, int(i), d->pages[i]);
  struct ButtonSpec {
    int id;
    const char16_t* text;
    bool present;
  } buttons[] = {{IDOK, u"OK", true},
                 {IDCANCEL, u"Cancel", true},
                 {IDC_PSAPPLYNOW, u"&Apply", !(h.dwFlags & PSH_NOAPPLYNOW)},
                 {IDHELP, u"Help", (h.dwFlags & PSH_HASHELP) != 0}};
  int count = 0;
  for (const ButtonSpec& b : buttons) count += b.present;
  // The row of buttons ends at the right margin. In a client width of 340, three buttons take 264
  // plus two gaps of 6, so x starts at 57 and the last one ends at 333.
  int x = clientW - kMargin - count * kButtonWidth - (count - 1) * kButtonGap, y = kMargin + tabH + kMargin;
  for (const ButtonSpec& b : buttons) {
    if (!b.present) continue;
    HWND btn = CreateWindowExW(0, u"Button", b.text,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y,
                               kButtonWidth, kButtonHeight, sheet, reinterpret_cast<HMENU>(ULONG_PTR(b.id)), nullptr, nullptr);
    // Nothing has been edited yet; PSM_CHANGED enables it.
    if (b.id == IDC_PSAPPLYNOW) EnableWindow(btn, FALSE);
    x += kButtonWidth + kButtonGap;
  }
  d->defId = IDOK;
  int start = 0;
  if ((h.dwFlags & PSH_USEPSTARTPAGE) && h.pStartPage) {
    std::u16string want = ResourceText(h.hInstance, h.pStartPage);
    for (size_t i = 0; i < d->pages.size(); ++i)
      if (TabText(d->pages[i]) == want) start = int(i);
  } else {
    // Too large an index means the last page: 9 with three pages gives 2. The subtraction relies
    // on the empty case having returned above.
    start = int(std::min<size_t>(h.nStartPage, d->pages.size() - 1));
  }
  if (!SelectPage(sheet, *d, start, false)) {
    // WM_DESTROY releases the pages, so nothing is freed here.
    DestroyWindow(sheet);
    return nullptr;
  }
  if (d->callback) d->callback(sheet, PSCB_INITIALIZED, 0);
  return sheet;
}

// Runs a built sheet modally and destroys it at the end.
INT_PTR RunSheet(HWND sheet) {
  auto d = DataOf<SheetData>(sheet);
  HWND owner = GetWindow(sheet, GW_OWNER);
  // An owner that was already disabled is left alone, so the sheet does not enable a window that
  // something else had disabled.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    d->owner = owner;
    d->ownerDisabled = true;
  }
  ShowWindow(sheet, SW_SHOWNORMAL);
  if (d->cur >= 0)
    if (HWND first = GetNextDlgTabItem(d->pages[size_t(d->cur)].hwnd, nullptr, FALSE)) SetFocus(first);
  ModalFrame f;
  f.window = sheet;
  f.propertySheet = true;
  f.ended = [&] { return d->ended || !IsWindow(sheet); };
  f.preTranslate = [&](MSG& m) { return IsDialogMessageW(sheet, &m) != FALSE; };
  f.cancel = [&](int attempt) {
    // The first attempt acts as the Cancel button, which a page may refuse through
    // PSN_QUERYCANCEL; later ones close the sheet regardless.
    if (attempt == 0) Send(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, IDCANCEL)));
    else CancelSheet(sheet, *d, true);
  };
  RunModal(f);
  // Covers a sheet destroyed without End; after End the flag is already false.
  if (d->ownerDisabled && IsWindow(d->owner)) EnableWindow(d->owner, TRUE);
  INT_PTR result = d->result;
  if (IsWindow(sheet)) DestroyWindow(sheet);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// ShowPropertySheet - PropertySheetW's work on a checked header.
INT_PTR ShowPropertySheet(const PROPSHEETHEADERW& header) {
  // The sheet takes the pages: made from the structures here, or handed over as handles.
  std::vector<PageObject*> taken;
  if (header.dwFlags & PSH_PROPSHEETPAGE) {
    auto* at = reinterpret_cast<const uint8_t*>(header.ppsp);
    for (UINT i = 0; i < header.nPages; ++i) {
      auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(psp);
      // A refused structure ends the walk, because its dwSize cannot be relied on to find the next
      // one; a size of 0 would never advance.
      if (!h) break;
      taken.push_back(reinterpret_cast<PageObject*>(h));
      // Steps by the page's own dwSize, not sizeof, since callers may use a shorter structure or
      // append data.
      at += psp->dwSize;
    }
  } else {
    for (UINT i = 0; i < header.nPages; ++i)
      if (PageObject* p = PageOf(header.phpage[i])) taken.push_back(p);
  }
  // Snapshot of the thread's count: any change by the time BuildSheet has failed means memory ran
  // out on the way.
  const uint64_t memoryFailures = ThreadMemoryFailures();
  HWND sheet = BuildSheet(header, taken);
  if (!sheet) {
    // No page could be shown: for memory where it failed on the way, else for pages that cannot be made.
    SetLastError(ThreadMemoryFailures() != memoryFailures ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
    return -1;
  }
  // A modeless sheet returns its window at once; its owner stays enabled and the caller runs the
  // message loop.
  if (header.dwFlags & PSH_MODELESS) {
    ShowWindow(sheet, SW_SHOW);
    return reinterpret_cast<INT_PTR>(sheet);
  }
  return RunSheet(sheet);
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  constexpr DWORD kMaxPageSize = 0x10000;
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > kMaxPageSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new PageObject;
  // At least a full structure, zero-filled, so fields that a shorter caller's version lacks read
  // as 0; a longer one keeps its extra bytes at the same offsets.
  p->bytes.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(p->bytes.data(), page, page->dwSize);
  {
    Guard g(S().mu);
    LivePages().insert(p);
  }
  PROPSHEETPAGEW* psp = p->Psp();
  // Paired with PSPCB_RELEASE in ReleasePage, and also called outside the lock.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_ADDREF, psp);
  return reinterpret_cast<HPROPSHEETPAGE>(p);
}

// For pages that no sheet has taken; a sheet releases its own.
HLCSAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  PageObject* p = PageOf(page);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ReleasePage(p);
  return TRUE;
}

HLCSAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  constexpr UINT kMaxPages = 100;
  // ppsp shares storage with phpage, so the null test covers both ways of passing pages. A header
  // with no pages gets through here and fails later, when BuildSheet finds nothing to show.
  if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages > kMaxPages ||
      (header->nPages && !header->ppsp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return hlcs::Guarded<INT_PTR>(-1, [&] { return ShowPropertySheet(*header); });
}
