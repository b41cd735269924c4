// EDIT: single- and multi-line text with selection, limit, password character, clipboard and undo.
#include <algorithm>
#include <cstring>

#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

// The limit before EM_LIMITTEXT, and the limits EM_LIMITTEXT(0) sets.
constexpr size_t kDefaultLimit = 32767, kMaxSingle = 0x7FFFFFFE, kMaxMulti = 0xFFFFFFFF;

struct EditState : ControlState {
  std::u16string text;
  size_t anchor = 0;  // selection: from anchor to caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  WCHAR password = 0;
  bool modified = false;
  std::u16string undo;
  bool canUndo = false;
  DWORD margins = 0;
  bool focused = false;
  int scroll = 0;     // pixels of a single line scrolled out on the left
  size_t topLine = 0; // the first line shown of a multi-line edit
  size_t From() const { return std::min(anchor, caret); }
  size_t To() const { return std::max(anchor, caret); }
};

bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }

// The text changed: painted again, EN_UPDATE and EN_CHANGE to the parent.
void TextChanged(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// Replaces the selection. A change by the user keeps the text limit (what does not fit is cut,
// EN_MAXTEXT tells the parent); EN_UPDATE and EN_CHANGE follow every change.
void Replace(HWND hwnd, EditState& s, std::u16string insert, bool user) {
  size_t from = s.From(), to = s.To();
  if (user) {
    size_t kept = s.text.size() - (to - from);
    size_t room = s.limit > kept ? s.limit - kept : 0;
    if (insert.size() > room) {
      insert.resize(room);
      Notify(hwnd, EN_MAXTEXT);
      if (insert.empty() && from == to) return;
    }
  }
  if (from == to && insert.empty()) return;
  s.undo = s.text;
  s.canUndo = true;
  s.text.replace(from, to - from, insert);
  s.anchor = s.caret = from + insert.size();
  s.modified = true;
  TextChanged(hwnd);
}

std::u16string ClipboardText(HWND hwnd) {
  std::u16string out;
  if (!OpenClipboard(hwnd)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    auto* p = static_cast<const WCHAR*>(GlobalLock(h));
    size_t max = GlobalSize(h) / 2;
    for (size_t i = 0; p && i < max && p[i]; ++i) out.push_back(p[i]);
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void CopySelection(HWND hwnd, const EditState& s) {
  if (s.password || s.From() == s.To() || !OpenClipboard(hwnd)) return;
  std::u16string sel = s.text.substr(s.From(), s.To() - s.From());
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (sel.size() + 1) * 2);
  if (h) {
    auto* p = static_cast<WCHAR*>(GlobalLock(h));
    std::memcpy(p, sel.c_str(), (sel.size() + 1) * 2);
    GlobalUnlock(h);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, h);
  }
  CloseClipboard();
}

void Paste(HWND hwnd, EditState& s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  std::u16string text = ClipboardText(hwnd);
  if (!Multi(hwnd)) {
    size_t cut = text.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) text.resize(cut);
  }
  Replace(hwnd, s, text, true);
}

// The start of each line (multi-line: lines end with CR LF).
std::vector<size_t> LineStarts(const EditState& s) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i + 1 < s.text.size(); ++i)
    if (s.text[i] == u'\r' && s.text[i + 1] == u'\n') starts.push_back(i + 2);
  return starts;
}

size_t LineOf(const EditState& s, size_t pos) {
  auto starts = LineStarts(s);
  return size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

size_t LineLength(const EditState& s, size_t line) {
  auto starts = LineStarts(s);
  if (line >= starts.size()) return 0;
  size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : s.text.size();
  return end - starts[line];
}

void Char(HWND hwnd, EditState& s, WCHAR ch) {
  DWORD style = StyleOf(hwnd);
  switch (ch) {
    case 0x01:  // Ctrl+A
      s.anchor = 0;
      s.caret = s.text.size();
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    case 0x03:  // Ctrl+C
      CopySelection(hwnd, s);
      return;
    case 0x16:  // Ctrl+V: through WM_PASTE, where a subclass may refuse the paste
      Send(hwnd, WM_PASTE, 0, 0);
      return;
    case 0x18:  // Ctrl+X
      if (!(style & ES_READONLY)) {
        CopySelection(hwnd, s);
        Replace(hwnd, s, u"", true);
      }
      return;
    case 0x1A:  // Ctrl+Z
      Send(hwnd, EM_UNDO, 0, 0);
      return;
    default:
      break;
  }
  if (style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (ch == 8) {
    if (s.From() == s.To() && s.caret > 0) {
      s.anchor = s.caret - 1;
      if (s.anchor > 0 && s.text[s.anchor] == u'\n' && s.text[s.anchor - 1] == u'\r') --s.anchor;
    }
    Replace(hwnd, s, u"", true);
    return;
  }
  if (ch == u'\r') {
    if (Multi(hwnd)) Replace(hwnd, s, u"\r\n", true);
    return;
  }
  if (ch == u'\t' && Multi(hwnd)) {
    Replace(hwnd, s, u"\t", true);
    return;
  }
  if (ch < 0x20) return;
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0);
    return;
  }
  if ((style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = WCHAR(ch - 32);
  if ((style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = WCHAR(ch + 32);
  Replace(hwnd, s, std::u16string(1, ch), true);
}

void Key(HWND hwnd, EditState& s, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  size_t to = s.caret;
  switch (vk) {
    case VK_LEFT: to = s.caret ? s.caret - 1 : 0; break;
    case VK_RIGHT: to = std::min(s.caret + 1, s.text.size()); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = s.text.size(); break;
    case VK_INSERT:  // Shift+Insert pastes, as Ctrl+V does
      if (shift) Send(hwnd, WM_PASTE, 0, 0);
      return;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) return;
      if (s.From() == s.To() && s.caret < s.text.size()) s.caret = s.caret + 1;
      Replace(hwnd, s, u"", true);
      return;
    default:
      return;
  }
  s.caret = to;
  if (!shift) s.anchor = to;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// --- the text as shown: lines, positions, painting ---

constexpr int kMargin = 1;

// A shown line: characters [start, start + len) of the text.
struct ShownLine {
  size_t start, len;
};

// What the edit shows: the text, or as many password characters.
std::u16string Shown(const EditState& s) { return s.password ? std::u16string(s.text.size(), s.password) : s.text; }

int LeftMargin(const EditState& s) { return kMargin + LOWORD(s.margins); }
int RightMargin(const EditState& s) { return kMargin + HIWORD(s.margins); }

// The lines of the edit: one for a single-line edit; the CR LF lines of a multi-line one, broken
// between words to the width unless it scrolls sideways.
std::vector<ShownLine> ShownLines(HWND hwnd, const EditState& s, const MeasureDc& m, const std::u16string& shown) {
  if (!Multi(hwnd)) return {ShownLine{0, shown.size()}};
  std::vector<ShownLine> out;
  const bool wrap = !(StyleOf(hwnd) & ES_AUTOHSCROLL);
  const int width = ClientRectOf(hwnd).right - LeftMargin(s) - RightMargin(s);
  auto starts = LineStarts(s);
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t from = starts[i], end = i + 1 < starts.size() ? starts[i + 1] - 2 : shown.size();
    while (wrap && from < end && m.Width(std::u16string_view(shown).substr(from, end - from)) > width) {
      size_t cut = from + 1;
      while (cut < end && m.Width(std::u16string_view(shown).substr(from, cut + 1 - from)) <= width) ++cut;
      size_t space = shown.find_last_of(u' ', cut);
      if (space != std::u16string::npos && space >= from && space + 1 < end && space + 1 > from) cut = space + 1;
      out.push_back(ShownLine{from, cut - from});
      from = cut;
    }
    out.push_back(ShownLine{from, end - from});
  }
  return out;
}

size_t LineOfPos(const std::vector<ShownLine>& lines, size_t pos) {
  size_t i = 0;
  while (i + 1 < lines.size() && lines[i + 1].start <= pos) ++i;
  return i;
}

// The x of a line's first character, by the edit's alignment.
int LineX(HWND hwnd, const EditState& s, int width) {
  RECT rc = ClientRectOf(hwnd);
  DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
  int room = rc.right - LeftMargin(s) - RightMargin(s);
  if (align == ES_CENTER) return LeftMargin(s) + (room - width) / 2;
  if (align == ES_RIGHT) return rc.right - RightMargin(s) - width;
  return LeftMargin(s) - (Multi(hwnd) ? 0 : s.scroll);
}

// Keeps the caret in view: the line scrolls sideways, the lines up or down.
void ShowCaret(HWND hwnd, EditState& s, const MeasureDc& m, const std::vector<ShownLine>& lines, const std::u16string& shown) {
  RECT rc = ClientRectOf(hwnd);
  if (!Multi(hwnd)) {
    int room = std::max(1, int(rc.right) - LeftMargin(s) - RightMargin(s));
    int at = m.Width(std::u16string_view(shown).substr(0, s.caret));
    if (at - s.scroll > room) s.scroll = at - room;
    if (at < s.scroll) s.scroll = at;
    s.scroll = std::max(0, std::min(s.scroll, std::max(0, m.Width(shown) - room)));
    return;
  }
  size_t rows = size_t(std::max(1, int(rc.bottom) / std::max(1, m.Height())));
  size_t line = LineOfPos(lines, s.caret);
  if (line < s.topLine) s.topLine = line;
  if (line >= s.topLine + rows) s.topLine = line + 1 - rows;
}

// The character position nearest a client point.
size_t PosAt(HWND hwnd, EditState& s, POINT pt) {
  MeasureDc m(ControlFont(hwnd));
  std::u16string shown = Shown(s);
  auto lines = ShownLines(hwnd, s, m, shown);
  int h = std::max(1, m.Height());
  size_t line = Multi(hwnd) ? std::min(lines.size() - 1, s.topLine + size_t(std::max<LONG>(0, pt.y) / h)) : 0;
  const ShownLine& l = lines[line];
  std::u16string_view text = std::u16string_view(shown).substr(l.start, l.len);
  int x = LineX(hwnd, s, m.Width(text));
  for (size_t i = 0; i < text.size(); ++i) {
    int a = m.Width(text.substr(0, i)), b = m.Width(text.substr(0, i + 1));
    if (pt.x < x + (a + b) / 2) return l.start + i;
  }
  return l.start + l.len;
}

void Paint(HWND hwnd, EditState& s) {
  bool plain = IsWindowEnabled(hwnd) && !(StyleOf(hwnd) & ES_READONLY);
  PaintControl(hwnd, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    MeasureDc m(ControlFont(hwnd));
    std::u16string shown = Shown(s);
    auto lines = ShownLines(hwnd, s, m, shown);
    ShowCaret(hwnd, s, m, lines, shown);
    const int h = std::max(1, m.Height());
    const bool showSel = s.From() != s.To() && (s.focused || (StyleOf(hwnd) & ES_NOHIDESEL));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (size_t i = Multi(hwnd) ? s.topLine : 0; i < lines.size(); ++i) {
      int y = int(i - (Multi(hwnd) ? s.topLine : 0)) * h;
      if (y >= rc.bottom) break;
      const ShownLine& l = lines[i];
      std::u16string_view text = std::u16string_view(shown).substr(l.start, l.len);
      int x = LineX(hwnd, s, m.Width(text));
      RECT clip{0, y, rc.right, y + h};
      ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(text.data()), UINT(text.size()), nullptr);
      if (!showSel) continue;
      size_t from = std::clamp(s.From(), l.start, l.start + l.len), to = std::clamp(s.To(), l.start, l.start + l.len);
      if (from >= to) continue;
      // The selection again, highlighted.
      int sx = x + m.Width(text.substr(0, from - l.start));
      RECT sel{sx, y, x + m.Width(text.substr(0, to - l.start)), y + h};
      IntersectRect(&sel, &sel, &clip);
      SavedDc keep(dc);
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      ExtTextOutW(dc, sx, y, ETO_CLIPPED | ETO_OPAQUE, &sel, reinterpret_cast<LPCWSTR>(text.data()) + (from - l.start),
                  UINT(to - from), nullptr);
    }
  });
}

// --- the messages, one handler each ---

// A multi-line edit wants every key but Escape, Tab and (without ES_WANTRETURN) Enter.
LRESULT OnGetDlgCode(HWND hwnd, LPARAM lParam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!Multi(hwnd)) return code;
  auto* m = reinterpret_cast<const MSG*>(lParam);
  if (m && m->message == WM_KEYDOWN) {
    bool passes = m->wParam == VK_ESCAPE || m->wParam == VK_TAB ||
                  (m->wParam == VK_RETURN && !(StyleOf(hwnd) & ES_WANTRETURN));
    if (passes) return code;
  }
  return code | DLGC_WANTALLKEYS;
}

// The window text as the edit's first text; ES_PASSWORD shows '*'.
LRESULT OnNcCreate(HWND hwnd, EditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) s.text = cs->lpszName;
  if (StyleOf(hwnd) & ES_PASSWORD) s.password = u'*';
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A text set by the program: not modified, nothing to undo.
LRESULT OnSetText(HWND hwnd, EditState& s, LPARAM lParam) {
  s.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
  s.anchor = s.caret = 0;
  s.modified = false;
  s.canUndo = false;
  TextChanged(hwnd);
  return TRUE;
}

LRESULT OnChar(HWND hwnd, EditState& s, WPARAM wParam) {
  Char(hwnd, s, WCHAR(wParam));
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, EditState& s, WPARAM wParam) {
  Key(hwnd, s, wParam);
  return 0;
}

LRESULT OnPaste(HWND hwnd, EditState& s) {
  Paste(hwnd, s);
  return 0;
}

LRESULT OnCopy(HWND hwnd, const EditState& s) {
  CopySelection(hwnd, s);
  return 0;
}

// WM_CUT and WM_CLEAR: the selection goes (to the clipboard first for WM_CUT), unless the edit is read-only.
LRESULT OnCutOrClear(HWND hwnd, EditState& s, UINT msg) {
  if (StyleOf(hwnd) & ES_READONLY) return 0;
  if (msg == WM_CUT) CopySelection(hwnd, s);
  Replace(hwnd, s, u"", true);
  return 0;
}

// The text before the last change comes back (and the undone text can be brought back the same way).
LRESULT OnUndo(HWND hwnd, EditState& s) {
  if (!s.canUndo) return FALSE;
  std::swap(s.text, s.undo);
  s.anchor = s.caret = s.text.size();
  TextChanged(hwnd);
  return TRUE;
}

LRESULT OnEmptyUndoBuffer(EditState& s) {
  s.canUndo = false;
  return 0;
}

// The selection into the callers' DWORDs, and in the answer's two words when both fit.
LRESULT OnGetSel(const EditState& s, WPARAM wParam, LPARAM lParam) {
  DWORD from = DWORD(s.From()), to = DWORD(s.To());
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
  return (from > 0xFFFF || to > 0xFFFF) ? -1 : MAKELRESULT(from, to);
}

// The selection from wParam to lParam (-1: to the end), clipped to the text; a start of -1 removes it.
LRESULT OnSetSel(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
  LONG_PTR a = LONG_PTR(WPARAM(wParam) == WPARAM(-1) ? -1 : LONG_PTR(LONG(wParam)));
  LONG_PTR b = LONG(lParam);
  if (a == -1) {
    s.anchor = s.caret;
  } else {
    size_t n = s.text.size();
    s.anchor = std::min<size_t>(size_t(std::max<LONG_PTR>(a, 0)), n);
    s.caret = b < 0 ? n : std::min<size_t>(size_t(b), n);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// The selection replaced as the user's typing would; undoable only when wParam says so.
LRESULT OnReplaceSel(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
  Replace(hwnd, s, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", true);
  if (!wParam) s.canUndo = false;
  return 0;
}

// The text limit; 0 sets the largest.
LRESULT OnLimitText(HWND hwnd, EditState& s, WPARAM wParam) {
  s.limit = wParam ? size_t(wParam) : (Multi(hwnd) ? kMaxMulti : kMaxSingle);
  return 0;
}

// A style bit set or cleared.
void SetStyleBit(HWND hwnd, DWORD bit, bool on) {
  DWORD style = StyleOf(hwnd);
  SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(LONG(on ? (style | bit) : (style & ~bit))));
}

// The character shown for each one of the text (0: the text itself).
LRESULT OnSetPasswordChar(HWND hwnd, EditState& s, WPARAM wParam) {
  s.password = WCHAR(wParam);
  SetStyleBit(hwnd, ES_PASSWORD, wParam != 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetReadOnly(HWND hwnd, WPARAM wParam) {
  SetStyleBit(hwnd, ES_READONLY, wParam != 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetModify(EditState& s, WPARAM wParam) {
  s.modified = wParam != 0;
  return 0;
}

// The character of wParam (within the text), or the caret's for -1.
size_t CharOrCaret(const EditState& s, WPARAM wParam) {
  return LONG_PTR(wParam) == -1 ? s.caret : std::min(size_t(wParam), s.text.size());
}

// The first character of line wParam (-1: the caret's line); -1 past the last line.
LRESULT OnLineIndex(const EditState& s, WPARAM wParam) {
  auto starts = LineStarts(s);
  size_t line = LONG_PTR(wParam) == -1 ? LineOf(s, s.caret) : size_t(wParam);
  return line < starts.size() ? LRESULT(starts[line]) : -1;
}

// A line copied into the caller's buffer, whose first word gives its size in characters; no terminating zero.
LRESULT OnGetLine(HWND hwnd, const EditState& s, WPARAM wParam, LPARAM lParam) {
  auto* buf = reinterpret_cast<WCHAR*>(lParam);
  if (!buf) return 0;
  WORD max;
  std::memcpy(&max, buf, sizeof max);
  auto starts = LineStarts(s);
  size_t line = Multi(hwnd) ? size_t(wParam) : 0;
  if (line >= starts.size()) return 0;
  size_t n = std::min<size_t>(LineLength(s, line), max);
  std::memcpy(buf, s.text.data() + starts[line], n * 2);
  return LRESULT(n);
}

LRESULT OnSetMargins(EditState& s, LPARAM lParam) {
  s.margins = DWORD(lParam);
  return 0;
}

LRESULT OnGetRect(HWND hwnd, LPARAM lParam) {
  if (lParam) *reinterpret_cast<RECT*>(lParam) = ClientRectOf(hwnd);
  return 0;
}

// The word around the caret selected: the characters up to a space or a line end either side.
void SelectWord(EditState& s) {
  auto word = [&](size_t i) { return i < s.text.size() && s.text[i] != u' ' && s.text[i] != u'\r' && s.text[i] != u'\n'; };
  while (s.anchor > 0 && word(s.anchor - 1)) --s.anchor;
  while (word(s.caret)) ++s.caret;
}

// The caret goes to the character under the pointer; a double click selects the word there.
LRESULT OnButtonDown(HWND hwnd, EditState& s, UINT msg, LPARAM lParam) {
  SetFocus(hwnd);
  size_t at = PosAt(hwnd, s, PointOf(lParam));
  s.anchor = s.caret = at;
  if (msg == WM_LBUTTONDBLCLK) SelectWord(s);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS: the selection shows with the focus; EN_SETFOCUS or EN_KILLFOCUS to the parent.
LRESULT OnFocus(HWND hwnd, EditState& s, UINT msg) {
  s.focused = msg == WM_SETFOCUS;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, s.focused ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT OnEnable(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND hwnd, EditState& s) {
  Paint(hwnd, s);
  return 0;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf<EditState>(hwnd);
  if (!state) return 0;
  EditState& s = *state;
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, s, msg, wParam, lParam);
    case WM_GETTEXT: return CopyOut(s.text, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(s.text.size());
    case WM_SETTEXT: return OnSetText(hwnd, s, lParam);
    case WM_CHAR: return OnChar(hwnd, s, wParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, s, wParam);
    case WM_PASTE: return OnPaste(hwnd, s);
    case WM_COPY: return OnCopy(hwnd, s);
    case WM_CUT:
    case WM_CLEAR: return OnCutOrClear(hwnd, s, msg);
    case WM_UNDO:
    case EM_UNDO: return OnUndo(hwnd, s);
    case EM_CANUNDO: return s.canUndo;
    case EM_EMPTYUNDOBUFFER: return OnEmptyUndoBuffer(s);
    case EM_GETSEL: return OnGetSel(s, wParam, lParam);
    case EM_SETSEL: return OnSetSel(hwnd, s, wParam, lParam);
    case EM_REPLACESEL: return OnReplaceSel(hwnd, s, wParam, lParam);
    case EM_LIMITTEXT: return OnLimitText(hwnd, s, wParam);
    case EM_GETLIMITTEXT: return LRESULT(s.limit);
    case EM_SETPASSWORDCHAR: return OnSetPasswordChar(hwnd, s, wParam);
    case EM_GETPASSWORDCHAR: return s.password;
    case EM_SETREADONLY: return OnSetReadOnly(hwnd, wParam);
    case EM_GETMODIFY: return s.modified;
    case EM_SETMODIFY: return OnSetModify(s, wParam);
    case EM_GETLINECOUNT: return Multi(hwnd) ? LRESULT(LineStarts(s).size()) : 1;
    case EM_LINEINDEX: return OnLineIndex(s, wParam);
    case EM_LINEFROMCHAR: return LRESULT(LineOf(s, CharOrCaret(s, wParam)));
    case EM_LINELENGTH: return LRESULT(LineLength(s, LineOf(s, CharOrCaret(s, wParam))));
    case EM_GETLINE: return OnGetLine(hwnd, s, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return Multi(hwnd) ? LRESULT(s.topLine) : 0;
    case EM_SCROLLCARET: return TRUE;
    case EM_SETMARGINS: return OnSetMargins(s, lParam);
    case EM_GETMARGINS: return s.margins;
    case EM_GETRECT: return OnGetRect(hwnd, lParam);
    case WM_GETDLGCODE: return OnGetDlgCode(hwnd, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, s, msg, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocus(hwnd, s, msg);
    case WM_ENABLE: return OnEnable(hwnd);
    case WM_PAINT: return OnPaint(hwnd, s);
    default: return ControlDefault(hwnd, s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
