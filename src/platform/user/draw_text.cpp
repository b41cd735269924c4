// DrawTextW: text laid out in a rectangle — lines, word breaks, tabs, alignment, "&" prefixes and ellipses.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "user/draw.h"

namespace hlcs::user {
namespace {

// The most characters one call lays out.
constexpr size_t kMaxText = 1u << 16;
constexpr char16_t kEllipsis[] = u"...";

// One line to draw: its text and which of its characters carry a prefix underline.
struct Line {
  std::u16string text;
  std::vector<size_t> underlined;
};

class Layout {
 public:
  Layout(HDC dc, UINT format, int tabWidth) : dc_(dc), format_(format), tabWidth_(std::max(1, tabWidth)) {}

  // The width of a text in logical units; tabs go to the next stop when the format expands them.
  int Width(std::u16string_view s) const {
    int x = 0;
    size_t from = 0;
    for (;;) {
      size_t tab = (format_ & DT_EXPANDTABS) ? s.find(u'\t', from) : std::u16string_view::npos;
      x += Plain(s.substr(from, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - from));
      if (tab == std::u16string_view::npos) return x;
      x = (x / tabWidth_ + 1) * tabWidth_;
      from = tab + 1;
    }
  }

  // Draws a line at x, y: text runs between tabs at their places.
  void Draw(const std::u16string& s, int x, int y, UINT options, const RECT* clip) const {
    int at = 0;
    size_t from = 0;
    for (;;) {
      size_t tab = (format_ & DT_EXPANDTABS) ? s.find(u'\t', from) : std::u16string::npos;
      size_t n = (tab == std::u16string::npos ? s.size() : tab) - from;
      if (n) ExtTextOutW(dc_, x + at, y, options, clip, s.c_str() + from, UINT(n), nullptr);
      at += Plain(std::u16string_view(s).substr(from, n));
      if (tab == std::u16string::npos) return;
      at = (at / tabWidth_ + 1) * tabWidth_;
      from = tab + 1;
    }
  }

 private:
  int Plain(std::u16string_view s) const {
    if (s.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc_, reinterpret_cast<LPCWSTR>(s.data()), int(s.size()), &size);
    return size.cx;
  }
  HDC dc_;
  UINT format_;
  int tabWidth_;
};

// Removes the prefix marks: "&&" is one "&", "&x" underlines x.
Line StripPrefixes(std::u16string_view in) {
  Line out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;
      if (in[i] != u'&') out.underlined.push_back(out.text.size());
    } else if (in[i] == u'&') {
      continue;
    }
    out.text += in[i];
  }
  return out;
}

// The paragraphs of a text: broken at CR LF, CR or LF (none in a single line, where they are left out).
std::vector<Line> Paragraphs(const Line& all, bool single) {
  std::vector<Line> out(1);
  size_t u = 0;
  for (size_t i = 0; i < all.text.size(); ++i) {
    char16_t c = all.text[i];
    if (c == u'\r' || c == u'\n') {
      if (!single) {
        if (c == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n') ++i;
        out.emplace_back();
      }
      continue;
    }
    while (u < all.underlined.size() && all.underlined[u] < i) ++u;
    if (u < all.underlined.size() && all.underlined[u] == i) out.back().underlined.push_back(out.back().text.size());
    out.back().text += c;
  }
  return out;
}

// A part of a line: characters [from, to) with the underlines that fall there.
Line Slice(const Line& l, size_t from, size_t to) {
  Line out{l.text.substr(from, to - from), {}};
  for (size_t u : l.underlined)
    if (u >= from && u < to) out.underlined.push_back(u - from);
  return out;
}

// Breaks a paragraph into lines no wider than `width` between words; a word wider than a line
// stands alone, or (edit-control layout) is broken between characters.
void WrapInto(const Line& p, int width, bool breakWords, const Layout& lay, std::vector<Line>& out) {
  const std::u16string& t = p.text;
  size_t start = 0;
  if (t.empty()) {
    out.push_back(p);
    return;
  }
  while (start < t.size()) {
    size_t end = start, fit = start;
    while (end < t.size()) {
      size_t wordEnd = end;
      while (wordEnd < t.size() && t[wordEnd] == u' ') ++wordEnd;
      while (wordEnd < t.size() && t[wordEnd] != u' ') ++wordEnd;
      if (lay.Width(std::u16string_view(t).substr(start, wordEnd - start)) > width && fit > start) break;
      end = fit = wordEnd;
      if (lay.Width(std::u16string_view(t).substr(start, wordEnd - start)) > width) break;
    }
    if (fit == start) fit = std::max(end, start + 1);
    if (breakWords && lay.Width(std::u16string_view(t).substr(start, fit - start)) > width) {
      size_t n = start + 1;
      while (n < fit && lay.Width(std::u16string_view(t).substr(start, n + 1 - start)) <= width) ++n;
      fit = n;
    }
    out.push_back(Slice(p, start, fit));
    start = fit;
    while (start < t.size() && t[start] == u' ') ++start;  // the spaces at a break go
  }
}

// Shortens a line that does not fit with an ellipsis: at its end, after a whole word, or in the
// middle of a path (keeping its last part).
void Ellipsize(Line& l, int width, UINT format, const Layout& lay) {
  if (lay.Width(l.text) <= width) return;
  const std::u16string& t = l.text;
  if (format & DT_PATH_ELLIPSIS) {
    size_t slash = t.find_last_of(u"\\/");
    if (slash != std::u16string::npos && slash > 0) {
      std::u16string tail = t.substr(slash);
      for (size_t n = slash; n-- > 0;) {
        std::u16string s = t.substr(0, n) + kEllipsis + tail;
        if (lay.Width(s) <= width) {
          l = Line{s, {}};
          return;
        }
      }
    }
  }
  size_t n = t.size();
  while (n > 0 && lay.Width(t.substr(0, n) + kEllipsis) > width) --n;
  if (format & DT_WORD_ELLIPSIS) {
    size_t space = t.find_last_of(u' ', n);
    if (space != std::u16string::npos && space > 0 && space < n) n = space;
  }
  Line cut = Slice(l, 0, n);
  cut.text += kEllipsis;
  l = cut;
}

// Underlines the prefixed characters of a line drawn at x, y.
void Underline(HDC dc, const Line& l, int x, int y, int ascent, const Layout& lay) {
  if (l.underlined.empty()) return;
  HBRUSH b = CreateSolidBrush(GetTextColor(dc));
  for (size_t u : l.underlined) {
    if (u >= l.text.size()) continue;
    int left = x + lay.Width(std::u16string_view(l.text).substr(0, u));
    int right = x + lay.Width(std::u16string_view(l.text).substr(0, u + 1));
    RECT r{left, y + ascent + 1, right, y + ascent + 2};
    FillRect(dc, &r, b);
  }
  DeleteObject(b);
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!rect || (!text && count != 0)) return 0;
  size_t n = count < 0 ? std::char_traits<char16_t>::length(text) : size_t(count);
  if (n > kMaxText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(hdc, &tm)) return 0;
  int tabs = 8;
  if (format & DT_TABSTOP) {
    tabs = int((format >> 8) & 0xFF);
    format &= ~0xFF00u;
  }
  Layout lay(hdc, format, tabs * tm.tmAveCharWidth);
  std::u16string_view source(text ? text : u"", n);
  const bool single = (format & DT_SINGLELINE) != 0;
  Line all = (format & DT_NOPREFIX) ? Line{std::u16string(source), {}} : StripPrefixes(source);
  if (format & DT_HIDEPREFIX) all.underlined.clear();

  int width = rect->right - rect->left;
  std::vector<Line> lines;
  for (const Line& p : Paragraphs(all, single)) {
    if ((format & DT_WORDBREAK) && !single) WrapInto(p, width, (format & DT_EDITCONTROL) != 0, lay, lines);
    else lines.push_back(p);
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (Line& l : lines) Ellipsize(l, width, format, lay);
  // A shortened line goes back into the caller's buffer, which holds four characters more than the text.
  if ((format & DT_MODIFYSTRING) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && (format & DT_NOPREFIX) && text &&
      lines.size() == 1 && lines[0].text != source && lines[0].text.size() <= n + 3)
    std::memcpy(const_cast<WCHAR*>(text), lines[0].text.c_str(), (lines[0].text.size() + 1) * sizeof(WCHAR));

  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  // An edit control shows no partly visible last line.
  if ((format & DT_EDITCONTROL) && !(format & DT_CALCRECT) && lineHeight > 0) {
    size_t fits = size_t(std::max(1, (rect->bottom - rect->top) / lineHeight));
    if (lines.size() > fits) lines.resize(fits);
  }
  const int total = n == 0 ? 0 : int(lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, lay.Width(l.text));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  if (n == 0) return 0;

  int y = rect->top;
  if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM)) y = rect->bottom - lineHeight;
  SavedDc keep(hdc);
  SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const Line& l : lines) {
    int w = lay.Width(l.text);
    int x = (format & DT_CENTER) ? rect->left + (width - w) / 2 : (format & DT_RIGHT) ? rect->right - w : rect->left;
    if (!(format & DT_PREFIXONLY)) lay.Draw(l.text, x, y, options, rect);
    Underline(hdc, l, x, y, tm.tmAscent, lay);
    y += lineHeight;
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - rect->top;
  return total;
}
