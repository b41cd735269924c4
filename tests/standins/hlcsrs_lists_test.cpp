// The dialogs of the sample printer's sheets as a new user meets them: every list a dialog offers holds the
// machine's choices in words, a control of a feature the machine lacks is shown unavailable, a new stamp starts from
// the stamp defaults, and the settings list names what it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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
using hlcs::test::U8;
using hlcs::test::W;
using hlcs::test::WalkStep;
using hlcs::test::WindowText;

std::u16string ClassName(HWND h) {
  WCHAR buf[64] = {};
  GetClassNameW(h, buf, 64);
  std::u16string name = buf;
  for (auto& c : name) c = char16_t(std::tolower(int(c)));
  return name;
}

// SymbolWords - an option value's symbol read as the resource library's generator reads a symbol nobody worded
// (IDS_CHAPTER_KIND_COPY -> "Kind Copy"): the head and the setting's word dropped, each word capitalised.
std::string SymbolWords(const std::string& symbol) {
  std::vector<std::string> parts;
  std::stringstream in(symbol);
  for (std::string w; std::getline(in, w, '_');)
    if (!w.empty()) parts.push_back(w);
  static const std::set<std::string> heads = {"IDS", "IDC", "KPD", "IDB", "IDI"};
  if (!parts.empty() && heads.count(parts[0])) parts.erase(parts.begin());
  if (parts.size() > 1) parts.erase(parts.begin());
  std::vector<std::string> kept;
  for (const std::string& p : parts)
    if (p != "RADIO" && p != "CHOICE") kept.push_back(p);
  if (kept.empty()) kept = parts;
  std::string out;
  for (std::string p : kept) {
    if (std::none_of(p.begin(), p.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      for (size_t i = 1; i < p.size(); ++i) p[i] = char(std::tolower(static_cast<unsigned char>(p[i])));
    }
    out += (out.empty() ? "" : " ") + p;
  }
  return out;
}

// The words every option symbol of the core's value tables would read as, when they are more than one word.
const std::set<std::string>& SymbolTexts() {
  static const std::set<std::string> texts = [] {
    std::set<std::string> out;
    const std::regex row(R"re(VALUE\(\d+, \d+, \d+, \d, "(\w+)", )re");
    for (const char* table : {"value_names.def", "value_texts.def"}) {
      std::ifstream in(SourceDir() + "/src/code64/common/record/tables/" + table);
      std::smatch m;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, row)) {
          const std::string words = SymbolWords(m[1]);
          if (words.find(' ') != std::string::npos) out.insert(words);
        }
    }
    return out;
  }();
  return texts;
}

// RawText - why a list row does not read as words: a bare number, an identifier ("TRAY1", "1BINSHIFT"), a word in
// capitals, or a symbol's words; empty when it reads as words. Paper sizes ("A4", "5x8") and sizes with their unit
// ("148.2mm") are words.
std::string RawText(const std::u16string& text) {
  const std::string t = U8(text);
  if (std::regex_match(t, std::regex(R"(\s*\d+\s*)"))) return "a bare number";
  static const std::regex word(R"([A-Za-z0-9.]+)");
  for (auto it = std::sregex_iterator(t.begin(), t.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string token = it->str();
    const bool letters = std::regex_search(token, std::regex("[A-Za-z]")),
               digits = std::regex_search(token, std::regex("[0-9]"));
    if (letters && digits && !std::regex_match(token, std::regex(R"([A-C][0-9]{1,2}|[0-9.]+(mm|in)|[0-9]+x[0-9]+)")))
      return "an identifier";
    if (std::regex_match(token, std::regex("[A-Z]{3,}"))) return "a word in capitals";
  }
  if (SymbolTexts().count(t)) return "a symbol's words";
  return "";
}

// Steps of the scripted user; kRead reads the settings list's text instead of acting.
constexpr DWORD kPage = HLCS_ACT_PAGE, kClick = HLCS_ACT_CLICK, kOk = HLCS_ACT_OK, kCancel = HLCS_ACT_CANCEL,
                kCheck = HLCS_ACT_CHECK, kRead = 0xFFFF;

// The chapter lists: their rows are drawn from the chapter list, each row's own text a placeholder.
constexpr int kChapterList = 2800, kCoverMarkChapterList = 2813;

// ListWalk - the scripted user with what it found: the windows it met, the faults of their lists and captions, the
// settings list's text and a new stamp's edits.
class ListWalk : public SheetWalk {
 public:
  HWND sheet = nullptr;          // the sheet the run opened
  std::set<HWND> seen, checked;  // the modal windows met; the windows and pages checked
  std::vector<std::string> windows, faults;
  std::string settingsList;
  std::map<int, std::string> stampFields;  // a new stamp's edits: control id -> text
  HMODULE strings = nullptr;               // the resource library: the texts an owner-drawn list draws

 protected:
  void Look(HWND modal, HWND tab, HWND shown) override;

 private:
  void CheckLists(HWND window, const std::string& where);
};

// CheckLists - every visible list of a window: enabled, it holds rows, each of them words; disabled, it is a
// control of a feature the machine lacks.
void ListWalk::CheckLists(HWND window, const std::string& where) {
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
    const std::u16string cls = ClassName(c);
    const bool combo = cls == u"combobox";
    if (!combo && cls != u"listbox") continue;
    const int id = GetDlgCtrlID(c);
    if (id == kChapterList || id == kCoverMarkChapterList) continue;  // rows drawn from the chapters, placeholders
    const std::string what = where + " list " + std::to_string(id);
    const int count = int(SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    if (count <= 0) faults.push_back(what + ": empty");
    for (int i = 0; i < count; ++i) {
      WCHAR text[256] = {};
      if (SendMessageW(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0) < 255)
        SendMessageW(c, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      if (!text[0]) {  // an owner-drawn row draws the display string of its value
        const LRESULT data = SendMessageW(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, i, 0);
        LoadStringW(strings, UINT(data), text, 256);
      }
      if (const std::string why = RawText(text); !why.empty())
        faults.push_back(what + " row \"" + U8(text) + "\": " + why);
    }
  }
}

// The colour-matching dialog's object radios (first 2633, 2635) choose which objects it edits, not a setting: they
// start with none chosen.
constexpr int kColourMatchingObjects = 2633, kColourMatchingKinds = 2635;

// CheckRadioGroups - every group of radio buttons a window offers (a group starts at WS_GROUP or after another control)
// shows one choice when any of its buttons is enabled.
void CheckRadioGroups(HWND window, const std::string& where, std::vector<std::string>& faults) {
  int first = 0;
  bool offered = false, chosen = false;
  const bool colourMatching = U8(WindowText(window)) == "Colour Matching";
  auto close = [&] {
    const bool objects = colourMatching && (first == kColourMatchingObjects || first == kColourMatchingKinds);
    if (first && offered && !chosen && !objects)
      faults.push_back(where + " radio group " + std::to_string(first) + ": none chosen");
    first = 0;
    offered = chosen = false;
  };
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    const bool radio = ClassName(c) == u"button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    if (!radio || (style & WS_GROUP)) close();
    if (!radio) continue;
    if (!first) first = GetDlgCtrlID(c);
    offered |= IsWindowVisible(c) && IsWindowEnabled(c);
    chosen |= SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  close();
}

// DrawsText - whether a static control shows anything (its pixels are not all of one colour).
bool DrawsText(HWND control) {
  SIZE size{};
  std::vector<DWORD> pixels(HlcsGetWindowPixels(control, nullptr, 0, &size));
  HlcsGetWindowPixels(control, pixels.data(), UINT(pixels.size()), &size);
  return !pixels.empty() && std::any_of(pixels.begin(), pixels.end(), [&](DWORD p) { return p != pixels[0]; });
}

void ListWalk::Look(HWND modal, HWND tab, HWND shown) {
  if (!sheet) sheet = modal;
  if (seen.insert(modal).second) windows.push_back(U8(WindowText(modal)));
  // The pages of the sheet itself are not this test's (the device sheet's options page is); its dialogs and the
  // pages of a nested sheet are.
  if (shown && checked.insert(shown).second && (modal != sheet || GetDlgItem(shown, 2170))) {
    const std::string where = U8(WindowText(modal)) + (tab ? " page " + U8(WindowText(shown)) : "");
    CheckLists(shown, where);
    CheckRadioGroups(shown, where, faults);
    // The cover dialogs' "Other pages from:" names the document's own source.
    if (HWND c = GetDlgItem(shown, 2462); c && IsWindowVisible(c) && !DrawsText(c))
      faults.push_back(where + ": nothing under \"Other pages from:\"");
    for (int edit : {2322, 2325, 2328, 2344})
      if (HWND c = GetDlgItem(shown, edit)) stampFields[edit] = U8(WindowText(c));
  }
  for (; next_ < steps_.size() && steps_[next_].kind == kRead; ++next_)
    settingsList = U8(WindowText(GetDlgItem(modal, 2248)));
}

class SheetLists : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hlcs::test::InstallPrinter("Office", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                                           hlcs::test::ModuleDir().c_str()));
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &access));
    walk_.strings = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSRSus.DLL");
    ASSERT_NE(walk_.strings, nullptr);
  }
  void TearDown() override {
    if (walk_.strings) FreeLibrary(walk_.strings);
    if (printer_) ClosePrinter(printer_);
  }
  // Runs the steps on the document sheet (or the device sheet); the agent's error, empty when every step was taken.
  std::string Run(const std::vector<WalkStep>& steps, bool device = false) {
    walk_.sheet = nullptr;
    return walk_.Run(printer_, name_, steps, device);
  }
  std::u16string name_ = u"Office";
  HANDLE printer_ = nullptr;
  ListWalk walk_;
};

// Each dialog the sheets open on a fresh sample printer: the extensions' quality sheet (its three pages and the
// colour-matching dialog), the custom sizes, the stamp, cover, mark-sheet, chapter, back-cover and reverse-cover
// dialogs, and the device sheet's options page: no enabled list is empty or shows a row that is no words, and every
// radio group offered shows its choice.
TEST_F(SheetLists, EveryListOfTheDialogsHoldsTheMachinesChoicesInWords) {
  const std::vector<WalkStep> document = {
      {kClick, 2014}, {kClick, 2158}, {kCancel}, {kCancel},                      // set-up: custom sizes
      {kPage, -1, 1}, {kClick, 3202}, {kPage, -1, 1}, {kPage, -1, 2}, {kPage, -1, 0},  // the quality sheet
      {kCheck, 2283, 1}, {kCancel}, {kCancel},                                   // its colour matching
      {kPage, -1, 2}, {kClick, 2091}, {kCancel}, {kClick, 2092}, {kCancel},      // the stamps
      {kPage, -1, 4}, {kClick, 2814}, {kCancel}, {kClick, 2808}, {kCancel}, {kClick, 2727}, {kCancel},
      {kClick, 2725}, {kCancel}, {kClick, 2869}, {kCancel},                      // covers, marks and chapters
      {kPage, -1, 6}, {kClick, 2137}, {kRead}, {kOk}, {kCancel}};                // the settings list
  EXPECT_EQ(Run(document), "");
  EXPECT_TRUE(walk_.TookEveryStep());
  const std::vector<WalkStep> device = {{kCancel}};
  EXPECT_EQ(Run(device, true), "");
  EXPECT_TRUE(walk_.TookEveryStep());
  std::string windows;
  for (const std::string& w : walk_.windows) windows += w + "; ";
  EXPECT_GE(walk_.windows.size(), 13u) << windows;
  for (const std::string& f : walk_.faults) ADD_FAILURE() << f;
  // The settings list names the settings it lists, as the sheets show them.
  for (const char* line : {"Smoothing: Auto", "Image quality: Standard", "Text in black: Off", "Dithering: Auto"})
    EXPECT_NE(walk_.settingsList.find(line), std::string::npos) << line << " in\n" << walk_.settingsList;
}

// A new text stamp starts from the stamp defaults (half density, 72 points, 45 degrees), a new image stamp at its
// picture's full size: what the built-in stamps have, and what the dialogs' Restore Defaults sets.
TEST_F(SheetLists, ANewStampStartsFromTheStampDefaults) {
  const std::vector<WalkStep> steps = {{kPage, -1, 2}, {kClick, 2091}, {kCancel}, {kClick, 2092}, {kCancel}, {kCancel}};
  EXPECT_EQ(Run(steps), "");
  EXPECT_EQ(walk_.stampFields, (std::map<int, std::string>{{2322, "50"}, {2325, "72"}, {2328, "45"}, {2344, "100"}}));
}

}  // namespace
