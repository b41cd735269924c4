// Test support for the window system: in-memory dialog templates, message logs and a clean thread state per test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {

// Builds a DLGTEMPLATEEX in memory, DWORD-aligned.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const std::u16string& title = u"", const std::u16string& face = u"MS Shell Dlg",
                  WORD points = 8) {
    style_ = style | (face.empty() ? 0 : DS_SETFONT);
    cx_ = cx;
    cy_ = cy;
    title_ = title;
    face_ = face;
    points_ = points;
  }
  // A control of a standard class given by ordinal (0x80 Button ... 0x85 ComboBox) or by name.
  TemplateBuilder& Control(WORD ordinal, DWORD id, DWORD style, short x, short y, short cx, short cy,
                           const std::u16string& text = u"", DWORD exStyle = 0) {
    items_.push_back({ordinal, u"", id, DWORD(style | WS_CHILD | WS_VISIBLE), exStyle, x, y, cx, cy, text});
    return *this;
  }
  TemplateBuilder& Control(const std::u16string& cls, DWORD id, DWORD style, short x, short y, short cx, short cy,
                           const std::u16string& text = u"") {
    items_.push_back({0, cls, id, DWORD(style | WS_CHILD | WS_VISIBLE), 0, x, y, cx, cy, text});
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    auto p16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    auto p32 = [&](uint32_t v) { p16(v & 0xFFFF); p16(v >> 16); };
    auto text = [&](const std::u16string& s) { for (char16_t c : s) p16(c); p16(0); };
    p16(1);
    p16(0xFFFF);
    p32(0);
    p32(0);
    p32(style_);
    p16(uint32_t(items_.size()));
    p16(0); p16(0); p16(uint16_t(cx_)); p16(uint16_t(cy_));
    p16(0);
    p16(0);
    text(title_);
    if (style_ & DS_SETFONT) {
      p16(points_);
      p16(400);
      b.push_back(0);
      b.push_back(1);
      text(face_);
    }
    for (const Item& it : items_) {
      while (b.size() % 4) b.push_back(0);
      p32(0);
      p32(it.exStyle);
      p32(it.style);
      p16(uint16_t(it.x)); p16(uint16_t(it.y)); p16(uint16_t(it.cx)); p16(uint16_t(it.cy));
      p32(it.id);
      if (it.ordinal) { p16(0xFFFF); p16(it.ordinal); }
      else text(it.cls);
      text(it.text);
      p16(0);
    }
    return b;
  }
  // The template in DWORD-aligned storage that lives as long as the builder's last Get.
  const DLGTEMPLATE* Get() {
    std::vector<uint8_t> b = Bytes();
    store_.assign((b.size() + 3) / 4, 0);
    std::memcpy(store_.data(), b.data(), b.size());
    return reinterpret_cast<const DLGTEMPLATE*>(store_.data());
  }

 private:
  struct Item {
    WORD ordinal;
    std::u16string cls;
    DWORD id, style, exStyle;
    short x, y, cx, cy;
    std::u16string text;
  };
  DWORD style_;
  short cx_, cy_;
  std::u16string title_, face_;
  WORD points_;
  std::vector<Item> items_;
  std::vector<uint32_t> store_;
};

inline constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85;

// A record of messages: what a procedure saw, in order.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A window's picture from the test interface: its rectangle (frame included) after its pending paints.
struct Picture {
  SIZE size{};
  std::vector<DWORD> px;
  static Picture Of(HWND h) {
    Picture p;
    UINT n = HlcsGetWindowPixels(h, nullptr, 0, &p.size);
    p.px.resize(n);
    HlcsGetWindowPixels(h, p.px.data(), n, &p.size);
    return p;
  }
  RECT All() const { return RECT{0, 0, size.cx, size.cy}; }
  COLORREF At(int x, int y) const {
    DWORD v = px[size_t(y) * size_t(size.cx) + size_t(x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The pixels of a colour inside (or outside) a rectangle.
  int Count(COLORREF c, const RECT& r, bool inside = true) const {
    int n = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) {
        POINT p{x, y};
        if (At(x, y) == c && (PtInRect(&r, p) != FALSE) == inside) ++n;
      }
    return n;
  }
};

// Each test starts with no agent, no message-box script, a running clock, and ends with every
// window of the thread destroyed.
class UserTest : public SysRootTest {
 protected:
  void SetUp() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
    HlcsReleaseTickCount();
    std::vector<HWND> tops;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) {
      reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
      return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) DestroyWindow(h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Installs a script as this thread's agent; fails the test on a parse error.
  static void Script(const char* text) {
    char error[256];
    ASSERT_TRUE(HlcsSetUserScript(text, error, sizeof error)) << error;
  }
  static std::string AgentError() {
    char buf[512];
    HlcsGetUserAgentError(buf, sizeof buf);
    return buf;
  }
  static std::u16string Text(HWND h) {
    WCHAR buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return buf;
  }
};

}  // namespace hlcs::test
