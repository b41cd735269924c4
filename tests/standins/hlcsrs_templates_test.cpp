// The resource library's templates, sheet strings, cursors and pictures, in every language module; hlcsui's sheet icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sheet_walk.h"
#include "sysroot_fixture.h"
#include "hlcs/user_test.h"
#include "win/windows.h"

namespace {

using hlcs::test::SheetWalk;
using hlcs::test::SourceDir;
using hlcs::test::W;
using hlcs::test::WalkStep;
using hlcs::test::WindowText;

struct Record {
  int id;
  int kind;
};
struct Page {
  int id;
  unsigned flags;
  std::u16string caption;
  std::vector<Record> records;
};

// The pages and their controls from the core's tables, the captions from the resource library's layout.
std::vector<Page> ReadRecords() {
  const std::string tables = SourceDir() + "/src/code64/common/record/tables/";
  std::map<int, std::u16string> captions;
  std::ifstream in(SourceDir() + "/src/standins/hlcsrs/layout/captions.def");
  std::regex caption(R"re(CAPTION\((\d+), "([^"]*)"\))re");
  std::regex page(R"re(PAGE\((\d+), \d+, (0x[0-9A-F]+), "\w+", \d+, \d+\))re");
  std::regex record(R"re(CONTROL\((\d+), \d+, "\w+", (\d+), (\d+),)re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, caption)) captions[std::stoi(m[1])] = W(m[2]);
  std::vector<Page> pages;
  std::ifstream pagesIn(tables + "pages.def");
  while (std::getline(pagesIn, line))
    if (std::regex_search(line, m, page))
      pages.push_back({std::stoi(m[1]), unsigned(std::stoul(m[2], nullptr, 16)), captions[std::stoi(m[1])], {}});
  std::ifstream controlsIn(tables + "page_controls.def");
  size_t at = 0;
  while (std::getline(controlsIn, line)) {
    if (!std::regex_search(line, m, record)) continue;
    while (at < pages.size() && pages[at].id != std::stoi(m[1])) ++at;
    if (at == pages.size()) break;
    pages[at].records.push_back({std::stoi(m[2]), std::stoi(m[3])});
  }
  return pages;
}

constexpr int kWaitDialog = 4006;

// The buttons that end a dialog: OK, Cancel, Yes, No, Close and Help.
bool IsEndButton(int id) {
  return id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == IDCLOSE || id == IDHELP;
}

// The class a control of a kind must have, and the type bits its style must carry.
struct KindShape {
  const char16_t* cls;
  DWORD mask;
  DWORD bits;
};
// The device options' tray list is declared with the tree kind but is an owner-drawn report list view.
KindShape ShapeOf(int kind, int id, bool fileDialog) {
  switch (kind) {
    case 1: case 2: return {u"Static", 0, 0};
    case 4: return {u"Button", BS_TYPEMASK, BS_GROUPBOX};
    case 21:
      // OK, Cancel, Yes, No, Close and Help are the window system's push buttons; the others the page engine's
      // (checked by PushButtonsAreDrawnByWhoCaptionsThem).
      if (id == IDOK) return {u"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON};
      if (id == IDCANCEL || id == IDYES || id == IDNO || id == 8 || id == IDHELP) return {u"Button", BS_TYPEMASK, BS_PUSHBUTTON};
      return {u"Button", 0, 0};
    case 22: return {u"Button", BS_TYPEMASK, BS_AUTOCHECKBOX};
    case 41: return {u"Button", BS_TYPEMASK, BS_AUTORADIOBUTTON};
    case 42: return {u"ListBox", LBS_NOTIFY | LBS_OWNERDRAWFIXED, LBS_NOTIFY};
    case 43: return {u"ComboBox", 3 | CBS_OWNERDRAWFIXED, CBS_DROPDOWNLIST};
    case 47: case 49: return {u"ListBox", LBS_OWNERDRAWFIXED | LBS_NOTIFY, LBS_OWNERDRAWFIXED | LBS_NOTIFY};
    case 48: return {u"ComboBox", 3 | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS};
    case 50: return {u"ListBox", LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED, LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED};
    case 61: case 63: return {u"Edit", 0, 0};
    case 23: case 81: return {u"ScrollBar", SBS_VERT, SBS_VERT};
    case 82: case 84: return {u"ScrollBar", SBS_VERT, SBS_HORZ};
    case 105:
      if (id == 2166) return {u"SysListView32", LVS_REPORT | LVS_OWNERDRAWFIXED, LVS_REPORT | LVS_OWNERDRAWFIXED};
      return {u"SysTreeView32", 0, 0};
    default: return {nullptr, 0, 0};
  }
}

std::u16string ClassName(HWND h) {
  WCHAR buf[64] = {};
  GetClassNameW(h, buf, 64);
  return buf;
}

RECT PlaceOf(HWND dlg, HWND c) {
  RECT rc;
  GetWindowRect(c, &rc);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The push buttons the page engine captions from its own table (the others it draws get "...").
std::set<int> CaptionRows() {
  std::set<int> ids;
  std::ifstream in(SourceDir() + "/src/code64/ui64/engine/tables/button_captions.def");
  std::regex row(R"re(^CAPTION\((\d+), )re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, row)) ids.insert(std::stoi(m[1]));
  return ids;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// What a control's text looks like to a user: a text that is an identifier or a placeholder is a fault, as is a
// tab or line break in a control that shows one line.
std::string WordFault(const std::u16string& text) {
  const std::string t = Narrow(text);
  if (t.find_first_of("\t\r\n") != std::string::npos) return "a tab or line break";
  std::smatch m;
  // Letters glued to digits ("Help2", "Tray1", "A4fit"), except a paper size or a single letter ("A4", "R, G").
  if (std::regex_search(t, m, std::regex("[a-z][0-9]|[0-9][a-z]"))) return "an identifier";
  if (std::regex_search(t, m, std::regex(R"re(\b(\w+) \1\b)re"))) return "a doubled word";
  return "";
}

// Every visible control of a window that shows a text shows all of it, measured in its own font as the window
// system draws it: a label's words wrapped in its rectangle, a push button's caption within its edges, a check box's
// or radio button's beside its box, a group box's in its frame. A button the page engine draws without a caption
// row reads "...": it is a small button beside what it sets. Faults are added to faults, each naming the control.
void CheckCaptions(HWND window, const std::string& where, const std::set<int>& captionRows,
                   std::vector<std::string>& faults) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<std::pair<int, RECT>> buttons;  // no button hides part of another
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const DWORD style = DWORD(GetWindowLongPtrW(c, GWL_STYLE));
    if (!(style & WS_VISIBLE)) continue;  // a control the engine hides (the window itself may not be shown yet)
    const std::u16string cls = ClassName(c), text = WindowText(c);
    const int id = GetDlgCtrlID(c);
    const std::string what = where + " control " + std::to_string(id) + " \"" + Narrow(text) + "\"";
    RECT rc, place = PlaceOf(window, c), client;
    GetClientRect(c, &rc);
    GetClientRect(window, &client);
    if (place.left < 0 || place.top < 0 || place.right > client.right || place.bottom > client.bottom)
      faults.push_back(what + ": outside the window");
    const bool button = cls == u"Button", label = cls == u"Static";
    const DWORD type = style & (button ? BS_TYPEMASK : SS_TYPEMASK);
    if (button && type != BS_GROUPBOX) {
      for (const auto& [other, at] : buttons) {
        RECT both;
        if (IntersectRect(&both, &at, &place)) faults.push_back(what + ": over control " + std::to_string(other));
      }
      buttons.push_back({id, place});
    }
    if (button && type == BS_OWNERDRAW) {
      if (!captionRows.count(id) && rc.right > 30) faults.push_back(what + ": a wide button captioned \"...\"");
      continue;
    }
    if (text.empty() || !(button || label)) continue;
    if (label && type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) continue;
    if (std::string why = WordFault(text); !why.empty()) faults.push_back(what + ": " + why);
    std::u16string shown;
    for (char16_t ch : text)
      if (ch != u'&') shown += ch;
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
    int room = rc.right, needed = size.cx;
    if (label && (style & SS_WORDELLIPSIS)) {
      continue;  // shortened to fit with "..." by the window system (a path)
    } else if (label && type != SS_LEFTNOWORDWRAP) {
      RECT calc{0, 0, rc.right, 0};
      DrawTextW(dc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
      needed = calc.right;
      if (calc.bottom > rc.bottom) faults.push_back(what + ": " + std::to_string(calc.bottom) + " pixels of lines, " +
                                                    std::to_string(rc.bottom) + " shown");
    } else if (button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
      room -= type == BS_DEFPUSHBUTTON ? 8 : 6;  // frame, edges and the text's inset
    } else if (button && type == BS_GROUPBOX) {
      room -= 2 * 8 + 2 * 2;  // the frame's indent and the caption's padding
    } else if (button) {
      room -= 13 + 4;  // the box and the gap before the text
    }
    if (needed > room)
      faults.push_back(what + ": " + std::to_string(needed) + " pixels wide, " + std::to_string(room) + " shown");
  }
  DeleteDC(dc);
}

// The preset lists' maintenance and saving buttons have no caption: each shows its picture, drawn in colour.
void CheckPictureButtons(HWND window, const std::string& where, std::vector<std::string>& faults) {
  for (int id : {2002, 2037, 2038, 2079, 2080, 2096, 2097, 2114, 2115, 2714, 2715}) {
    HWND button = GetDlgItem(window, id);
    if (!button || !(GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE)) continue;
    SIZE size{};
    std::vector<DWORD> pixels(HlcsGetWindowPixels(button, nullptr, 0, &size));
    HlcsGetWindowPixels(button, pixels.data(), UINT(pixels.size()), &size);
    const bool coloured = std::any_of(pixels.begin(), pixels.end(), [](DWORD p) {
      const int r = int(p >> 16 & 0xFF), b = int(p & 0xFF);
      return b > r + 60;
    });
    if (!coloured) faults.push_back(where + " button " + std::to_string(id) + ": no picture");
  }
}

// A window's picture shows its background where no control is: the dialog colour just inside its client area.
void CheckBackground(HWND window, const std::string& where, std::vector<std::string>& faults) {
  SIZE size{};
  const UINT count = HlcsGetWindowPixels(window, nullptr, 0, &size);
  std::vector<DWORD> pixels(count);
  HlcsGetWindowPixels(window, pixels.data(), count, &size);
  RECT frame;
  GetWindowRect(window, &frame);
  POINT at{2, 2};
  ClientToScreen(window, &at);
  const int x = at.x - frame.left, y = at.y - frame.top;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const DWORD expected = DWORD(GetRValue(face)) << 16 | DWORD(GetGValue(face)) << 8 | GetBValue(face);
  if (x < 0 || y < 0 || x >= size.cx || y >= size.cy || pixels[size_t(y) * size_t(size.cx) + size_t(x)] != expected)
    faults.push_back(where + ": no background drawn");
}

// A restriction-information icon (a picture without control id the page engine puts left of a control that cannot be
// used) covers no other control of its window, so that what it sits beside stays whole and clickable.
void CheckIcons(HWND window, const std::string& where, std::vector<std::string>& faults) {
  auto shown = [](HWND c) { return (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) != 0; };
  for (HWND icon = GetWindow(window, GW_CHILD); icon; icon = GetWindow(icon, GW_HWNDNEXT)) {
    if (!shown(icon) || GetDlgCtrlID(icon) != 0 || ClassName(icon) != u"Static" ||
        (GetWindowLongPtrW(icon, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
      continue;
    const RECT at = PlaceOf(window, icon);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const bool box = ClassName(c) == u"Button" && (GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
      RECT other = PlaceOf(window, c), both;
      if (c != icon && shown(c) && !box && IntersectRect(&both, &at, &other))
        faults.push_back(where + ": an information icon covers control " + std::to_string(GetDlgCtrlID(c)));
    }
  }
}

// A sheet page's controls, each id once, lie inside it without covering one another; a group box
// encloses at least one of them.
void ExpectLaidOut(HWND dlg, const RECT& client, const Page& p) {
  std::vector<std::pair<int, RECT>> boxes, controls;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT rc = PlaceOf(dlg, c);
    int id = GetDlgCtrlID(c);
    EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= client.right && rc.bottom <= client.bottom)
        << "page " << p.id << " control " << id;
    bool box = ClassName(c) == u"Button" && (GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    (box ? boxes : controls).push_back({id, rc});
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == id; }) +
                  std::count_if(controls.begin(), controls.end(), [&](const auto& b) { return b.first == id; }),
              1)
        << "page " << p.id << " control " << id << " twice";
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &controls[i].second, &controls[j].second))
          << "page " << p.id << ": " << controls[i].first << " and " << controls[j].first;
    }
  for (const auto& [id, box] : boxes) {
    int inside = 0;
    for (const auto& [other, rc] : controls) {
      RECT both;
      if (IntersectRect(&both, &box, &rc)) {
        EXPECT_TRUE(EqualRect(&both, &rc)) << "page " << p.id << ": " << other << " crosses group box " << id;
        ++inside;
      }
    }
    EXPECT_GT(inside, 0) << "page " << p.id << " group box " << id;
  }
}

class ResourceTemplates : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hlcs::test::InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                                           hlcs::test::ModuleDir().c_str()));
  }
  void TearDown() override {
    if (owner_) DestroyWindow(owner_);
    if (english_) FreeLibrary(english_);
    SysRootTest::TearDown();
  }
  static HMODULE Load(const std::string& file) {
    return LoadLibraryW(W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + file).c_str());
  }
  // Template - a template of the English module as a window of one owner, both freed when the test ends; null
  // when it cannot be made.
  HWND Template(int page) {
    if (!english_) english_ = Load("HLCSRSus.DLL");
    if (!owner_)
      owner_ = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    return english_ ? CreateDialogParamW(english_, MAKEINTRESOURCEW(page), owner_, nullptr, 0) : nullptr;
  }
  HMODULE english_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(ResourceTemplates, EveryPageHasEveryControlOfItsRecordsWithTheShapeOfItsKind) {
  std::vector<Page> pages = ReadRecords();
  ASSERT_EQ(pages.size(), 79u);
  size_t records = 0;
  for (const Page& p : pages) records += p.records.size();
  ASSERT_EQ(records, 1397u);
  for (const char* code : {"us", "jp"}) {
    HMODULE m = Load(std::string("HLCSRS") + code + ".DLL");
    ASSERT_NE(m, nullptr) << code;
    int sheetPages = 0;
    HWND owner = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    for (const Page& p : pages) {
      HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(p.id), owner, nullptr, 0);
      ASSERT_NE(dlg, nullptr) << code << " page " << p.id << " error " << GetLastError();
      WCHAR caption[128];
      GetWindowTextW(dlg, caption, 128);
      EXPECT_EQ(std::u16string(caption), p.caption) << p.id;
      bool sheet = (p.flags & 0x3) != 0, fileDialog = (p.flags & 0xFF00) != 0;
      sheetPages += sheet;
      DWORD style = DWORD(GetWindowLongPtrW(dlg, GWL_STYLE));
      EXPECT_EQ((style & WS_CHILD) != 0, !fileDialog && !(p.flags == 0x4)) << p.id;
      RECT client;
      GetClientRect(dlg, &client);
      for (const Record& r : p.records) {
        HWND c = GetDlgItem(dlg, r.id);
        // A sheet page has no buttons of the sheet: as a dialog of its own it gets them from the page engine.
        if (sheet && r.kind == 21 && IsEndButton(r.id)) {
          EXPECT_EQ(c, nullptr) << "page " << p.id << " holds the dialog button " << r.id;
          continue;
        }
        ASSERT_NE(c, nullptr) << "page " << p.id << " control " << r.id;
        KindShape shape = ShapeOf(r.kind, r.id, fileDialog);
        ASSERT_NE(shape.cls, nullptr) << r.kind;
        EXPECT_EQ(ClassName(c), shape.cls) << "page " << p.id << " control " << r.id;
        DWORD cs = DWORD(GetWindowLongPtrW(c, GWL_STYLE));
        EXPECT_EQ(cs & shape.mask, shape.bits) << "page " << p.id << " control " << r.id;
      }
      if (sheet) ExpectLaidOut(dlg, client, p);
      // A modal dialog ends with a button of its own (the wait dialog is closed by the driver).
      if (p.flags == 0x4 && p.id != kWaitDialog) {
        EXPECT_TRUE(GetDlgItem(dlg, IDOK) || GetDlgItem(dlg, IDCANCEL) || GetDlgItem(dlg, IDYES) ||
                    GetDlgItem(dlg, IDCLOSE))
            << "page " << p.id << " has no button that ends it";
      }
      // The preview pictures hold every hit region (up to 164 x 110 pixels).
      for (int preview : {2067, 3203}) {
        if (HWND pic = GetDlgItem(dlg, preview)) {
          RECT rc;
          GetClientRect(pic, &rc);
          EXPECT_GE(rc.right, 165) << p.id;
          EXPECT_GE(rc.bottom, 111) << p.id;
        }
      }
      DestroyWindow(dlg);
    }
    EXPECT_EQ(sheetPages, 12);
    DestroyWindow(owner);
    FreeLibrary(m);
  }
}

// Every template's texts, in the dialog font of the template as the window system measures it: each fits its
// control and reads as words.
TEST_F(ResourceTemplates, EveryCaptionOfEveryTemplateFitsItsControlAndReadsAsWords) {
  const std::set<int> captionRows = CaptionRows();
  HMODULE m = Load("HLCSRSus.DLL");
  ASSERT_NE(m, nullptr);
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> faults;
  for (const Page& p : ReadRecords()) {
    HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(p.id), owner, nullptr, 0);
    ASSERT_NE(dlg, nullptr) << p.id;
    EXPECT_EQ(WordFault(p.caption), "") << p.id << " " << Narrow(p.caption);
    CheckCaptions(dlg, "page " + std::to_string(p.id), captionRows, faults);
    DestroyWindow(dlg);
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
  // The summaries and the counts of pages per sheet locked for all, which the engine writes in lines, are boxes of
  // several lines.
  for (const auto& [page, id] : {std::pair{1007, 2148}, {1020, 2248}, {4027, 3086}, {4032, 3164}, {4031, 3150}}) {
    HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(page), owner, nullptr, 0);
    ASSERT_NE(dlg, nullptr) << page;
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, id), GWL_STYLE) & ES_MULTILINE) << page << " " << id;
    DestroyWindow(dlg);
  }
  DestroyWindow(owner);
  FreeLibrary(m);
}

// The sheets and the dialogs opened from them as the driver shows them for the sample printer, with the texts the
// page engine writes: every page of each sheet and every dialog is checked as it first opens.
TEST_F(ResourceTemplates, TheSheetsAndTheirDialogsShowEveryCaptionWhole) {
  constexpr DWORD kPage = HLCS_ACT_PAGE, kClick = HLCS_ACT_CLICK, kOk = HLCS_ACT_OK, kCancel = HLCS_ACT_CANCEL;
  const std::vector<WalkStep> document = {
      {kClick, 2003}, {kCancel},                                    // the preset's nested sheet
      {kClick, 2014}, {kClick, 2570}, {kCancel}, {kClick, 3009}, {kCancel}, {kClick, 2156}, {kCancel},
      {kClick, 2158}, {kClick, 2366}, {kCancel}, {kCancel}, {kClick, 2886}, {kCancel}, {kClick, 2112}, {kOk},
      {kClick, 3204}, {kOk}, {kClick, 2155}, {kCancel}, {kClick, 2160}, {kCancel},
      {kCancel},                                                    // the set-up dialog and its dialogs
      {kClick, 3016}, {kOk},
      {kClick, 3010}, {kCancel}, {kClick, 2033}, {kCancel}, {kClick, 2002}, {kClick, 2705}, {kCancel},
      {kClick, 2142}, {kCancel}, {kCancel},
      {kPage, -1, 1}, {kClick, 2037}, {kClick, 8}, {kClick, 2038}, {kCancel}, {kClick, 3202}, {kCancel},
      {kClick, 2072}, {kCancel},
      {kClick, 2074}, {kCancel}, {kClick, 3017}, {kOk},
      {kPage, -1, 2}, {kClick, 2407}, {kCancel}, {kClick, 2091}, {kCancel}, {kClick, 2092}, {kCancel},
      {kClick, 2104}, {kCancel}, {kClick, 2090}, {kCancel},
      {kPage, -1, 3}, {kPage, -1, 4}, {kClick, 2814}, {kCancel}, {kClick, 2725}, {kCancel}, {kClick, 2869}, {kCancel},
      {kClick, 2727}, {kCancel}, {kClick, 2808}, {kCancel},
      {kPage, -1, 5}, {kClick, 2113}, {kCancel},
      {kPage, -1, 6}, {kClick, 2136}, {kCancel}, {kClick, 2137}, {kOk}, {HLCS_ACT_CHECK, 2405, 1}, {kCancel},
      {kPage, -1, 0}, {HLCS_ACT_SELECT, 2017, 0, u"Input"}, {kCancel}, {kCancel}};
  const std::vector<WalkStep> device = {{kClick, 3206}, {kClick, 3140}, {kClick, 3157}, {kOk}, {kCancel}, {kCancel},
                                    {kClick, 2706}, {kOk}, {kPage, -1, 1}, {kPage, -1, 2}, {kPage, -1, 3},
                                    {kCancel}};
  // A dialog as it opens; a sheet's page each time the user comes to one not yet seen.
  class CaptionWalk : public SheetWalk {
   public:
    std::set<HWND> seen;
    std::vector<std::string> windows, faults;
    std::set<int> captionRows = CaptionRows();

   protected:
    void Look(HWND modal, HWND tab, HWND shown) override {
      if (seen.insert(modal).second) {
        windows.push_back(Narrow(WindowText(modal)));
        CheckBackground(modal, windows.back(), faults);
      }
      if (shown && seen.insert(shown).second) {
        const std::string where = Narrow(WindowText(modal)) + (tab ? " page " + Narrow(WindowText(shown)) : "");
        // A sheet's page holds none of the sheet's buttons.
        for (int id : {IDOK, IDCANCEL, IDHELP})
          if (tab && GetDlgItem(shown, id)) faults.push_back(where + ": holds the dialog button " + std::to_string(id));
        CheckCaptions(shown, where, captionRows, faults);
        CheckPictureButtons(shown, where, faults);
        CheckIcons(shown, where, faults);
        if (tab) CheckCaptions(modal, Narrow(WindowText(modal)), captionRows, faults);  // the sheet's buttons
      }
    }
  };
  std::u16string name = u"Office";
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &access));
  for (const std::vector<WalkStep>* steps : {&document, &device}) {
    CaptionWalk walk;
    EXPECT_EQ(walk.Run(printer, name, *steps, steps == &device), "");
    EXPECT_TRUE(walk.TookEveryStep());
    std::string windows;
    for (const std::string& w : walk.windows) windows += w + "; ";
    EXPECT_GT(walk.windows.size(), steps == &document ? 30u : 4u) << windows;  // each dialog opened
    for (const std::string& f : walk.faults) ADD_FAILURE() << f;
  }
  ClosePrinter(printer);
}

// A string of a module's version resource, in its first language; empty when it has none.
std::u16string VersionString(const std::u16string& file, const char16_t* name) {
  DWORD handle = 0;
  std::vector<uint8_t> block(GetFileVersionInfoSizeW(file.c_str(), &handle));
  WORD* translation = nullptr;
  char16_t* text = nullptr;
  UINT length = 0;
  if (block.empty() || !GetFileVersionInfoW(file.c_str(), 0, DWORD(block.size()), block.data()) ||
      !VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
      length < 4)
    return u"";
  char key[64];
  snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  const std::u16string path = W(key) + name;
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<LPVOID*>(&text), &length) || !text) return u"";
  return text;
}

// Both About dialogs name this driver, its version and its files as the files' version resources give them: the
// first in its lines (its version box shows the driver version, which is the model data's), the second in its text
// box.
TEST_F(ResourceTemplates, TheAboutDialogsNameTheDriverItsVersionAndItsFiles) {
  HWND version = Template(1025), version2 = Template(4027);
  ASSERT_TRUE(version && version2);
  std::u16string lines;
  for (HWND c = GetWindow(version, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) lines += WindowText(c) + u"\n";
  const std::u16string box = WindowText(GetDlgItem(version2, 3086));
  std::ifstream model(SourceDir() + "/samples/models/TV15C170.dat");
  std::string text((std::istreambuf_iterator<char>(model)), std::istreambuf_iterator<char>()), dataVersion;
  std::smatch found;
  if (std::regex_search(text, found, std::regex(R"re(\*FileVersion: ([0-9.]+))re"))) dataVersion = found[1];
  for (const char* file : {"hlcsui.dll", "hlcsgr.dll", "hlcsexc.dll"}) {
    SCOPED_TRACE(file);
    const std::u16string path = W(std::string("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + file);
    const std::u16string product = VersionString(path, u"ProductName"), name = VersionString(path, u"OriginalFilename");
    const std::u16string release = VersionString(path, u"ProductVersion");
    ASSERT_FALSE(product.empty());
    EXPECT_EQ(name, W(file));
    EXPECT_EQ(release, W(dataVersion));
    EXPECT_EQ(WindowText(GetDlgItem(version, 2360)), product);
    EXPECT_NE(lines.find(name + u":"), std::u16string::npos) << Narrow(lines);
    for (const std::u16string& part : {product, u"Version " + release, name + u":"})
      EXPECT_NE(box.find(part), std::u16string::npos) << Narrow(part) << " in " << Narrow(box);
  }
}

TEST_F(ResourceTemplates, EveryModuleHoldsTheSheetStringsCursorsAndPictures) {
  std::vector<UINT> ids;
  {
    std::ifstream in(SourceDir() + "/src/standins/hlcsrs/strings/ui.txt");
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#') ids.push_back(UINT(std::stoul(line)));
  }
  ASSERT_GT(ids.size(), 2000u);
  for (const char* code : {"us", "gm", "jp", "ru"}) {
    HMODULE m = Load(std::string("HLCSRS") + code + ".DLL");
    ASSERT_NE(m, nullptr) << code << " error " << GetLastError();
    for (UINT id : ids) {
      WCHAR buf[8];
      EXPECT_GT(LoadStringW(m, id, buf, 8), 0) << code << " " << id;
    }
    WCHAR text[64];
    LoadStringW(m, 2026, text, 64);
    EXPECT_EQ(std::u16string(text), u"Portrait");  // a radio button's option value
    EXPECT_NE(LoadCursorW(m, MAKEINTRESOURCEW(8000)), nullptr);
    EXPECT_NE(LoadCursorW(m, MAKEINTRESOURCEW(8001)), nullptr);
    HBITMAP printer = LoadBitmapW(m, MAKEINTRESOURCEW(6201));
    ASSERT_NE(printer, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(printer, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 165);
    EXPECT_EQ(bm.bmHeight, 111);
    DeleteObject(printer);
    for (UINT first : {6137u, 6152u})  // the quality page's user quality sets 1-8, and their disabled forms
      for (UINT id = first; id < first + 8; ++id) {
        HBITMAP set = LoadBitmapW(m, MAKEINTRESOURCEW(id));
        EXPECT_NE(set, nullptr) << code << " " << id;
        DeleteObject(set);
      }
    FreeLibrary(m);
  }
}

// The device options' tray list: each column heading fits the quarter of the list its column gets, and the feed
// pictures fit a row of text as the tray list and the set-up page's tray rows draw them. The spool folder dialog
// chooses a folder: it shows no file name box.
TEST_F(ResourceTemplates, TrayRowsAndFolderDialogShowWhatTheyHold) {
  HWND options = Template(1011), setup = Template(1010);
  ASSERT_TRUE(options && setup);
  HMODULE m = english_;
  RECT list{}, row{};
  GetClientRect(GetDlgItem(options, 2166), &list);
  GetClientRect(GetDlgItem(setup, 2410), &row);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(options, WM_GETFONT, 0, 0)));
  for (UINT id : {6001u, 6002u, 6003u, 6004u}) {
    WCHAR text[64] = {};
    const int n = LoadStringW(m, id, text, 64);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, n, &size);
    EXPECT_LE(size.cx + 8, list.right / 4) << id;  // the heading's text and its margins
  }
  for (UINT id : {6193u, 6194u}) {
    HBITMAP picture = LoadBitmapW(m, MAKEINTRESOURCEW(id));
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), int(sizeof bm)) << id;
    EXPECT_LE(bm.bmHeight, row.bottom) << id;
    DeleteObject(picture);
  }
  DeleteDC(dc);
  HWND folder = Template(4015);
  ASSERT_NE(folder, nullptr);
  EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(folder, 1152), GWL_STYLE) & WS_VISIBLE);
}

// The layout page's size labels name the paper and output sizes as the basic page chose them.
TEST_F(ResourceTemplates, TheLayoutPageNamesThePaperAndOutputSizes) {
  constexpr DWORD kRead = 0;  // not an action: the layout page's two labels are read
  const std::vector<WalkStep> steps = {{HLCS_ACT_PAGE, -1, 2},          {kRead},
                                       {HLCS_ACT_PAGE, -1, 1},          {HLCS_ACT_SELECT, 2017, 0, u"A3"},
                                       {HLCS_ACT_SELECT, 2053, 0, u"Letter"}, {HLCS_ACT_PAGE, -1, 2},
                                       {kRead},                         {HLCS_ACT_CANCEL}};
  class LabelWalk : public SheetWalk {
   public:
    std::vector<std::string> read;

   protected:
    void Look(HWND, HWND, HWND shown) override {
      for (; next_ < steps_.size() && steps_[next_].kind == kRead; ++next_)
        read.push_back(Narrow(WindowText(GetDlgItem(shown, 2425))) + " / " +
                       Narrow(WindowText(GetDlgItem(shown, 2428))));
    }
  } walk;
  std::u16string name = u"Office";
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &access));
  EXPECT_EQ(walk.Run(printer, name, steps), "");
  ClosePrinter(printer);
  EXPECT_EQ(walk.read, (std::vector<std::string>{"A4 / Same", "A3 / Letter"}));
}

TEST_F(ResourceTemplates, HlcsuiCarriesItsSheetIcon) {
  HMODULE ui = Load("hlcsui.dll");
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(LoadIconW(ui, MAKEINTRESOURCEW(64082)), nullptr);
  FreeLibrary(ui);
}

}  // namespace
