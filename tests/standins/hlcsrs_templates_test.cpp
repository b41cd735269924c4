// The resource library's templates, sheet strings, cursors and pictures, in every language module; hlcsui's sheet icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

using hlcs::test::SourceDir;
using hlcs::test::W;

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
    case 21: return {u"Button", fileDialog ? 0u : DWORD(BS_TYPEMASK), fileDialog ? 0u : DWORD(BS_OWNERDRAW)};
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
  static HMODULE Load(const std::string& file) {
    return LoadLibraryW(W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + file).c_str());
  }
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
        ASSERT_NE(c, nullptr) << "page " << p.id << " control " << r.id;
        KindShape shape = ShapeOf(r.kind, r.id, fileDialog);
        ASSERT_NE(shape.cls, nullptr) << r.kind;
        EXPECT_EQ(ClassName(c), shape.cls) << "page " << p.id << " control " << r.id;
        DWORD cs = DWORD(GetWindowLongPtrW(c, GWL_STYLE));
        EXPECT_EQ(cs & shape.mask, shape.bits) << "page " << p.id << " control " << r.id;
      }
      if (sheet) ExpectLaidOut(dlg, client, p);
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
    FreeLibrary(m);
  }
}

TEST_F(ResourceTemplates, HlcsuiCarriesItsSheetIcon) {
  HMODULE ui = Load("hlcsui.dll");
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(LoadIconW(ui, MAKEINTRESOURCEW(64082)), nullptr);
  FreeLibrary(ui);
}

}  // namespace
