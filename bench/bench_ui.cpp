// Costs of the property sheets on the installed sample printer: binding the control keys, DocumentPropertiesW
// without a user interface, opening the document sheet with one scripted change and OK, and one change on a
// sheet that is already open, with and without painting the page after it; and the pictures of the pages: a
// five-layer device preview composed in the off-screen buffer and a colour-adjusted 8-bit preview, per picture;
// parsing a typed chapter list; filling the font-substitution list with the machine's TrueType families, and
// with 16 to 1,024 families that all have a substitute; the options dialog's option list and tray list view
// repainted whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/font_lists.h"
#include "engine/chapters.h"
#include "engine/font_subst.h"
#include "engine/page_tables.h"
#include "engine/stamps.h"
#include "engine/sub_dialog.h"
#include "setup/user_list_ops.h"
#include "hlcs/user_test.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/symbols.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "session_state.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

using namespace hlcs::core;
using namespace hlcs;

namespace {

// A machine with the sample printer installed, for one benchmark.
class SamplePrinter {
 public:
  SamplePrinter() {
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    std::u16string name = u"Bench";
    OpenPrinterW(name.data(), &printer_, nullptr);
    // The configuration library stays loaded, as an application's print dialog keeps it between calls.
    ui_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll");
  }
  ~SamplePrinter() {
    if (ui_) FreeLibrary(ui_);
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer() const { return printer_; }

 private:
  test::TempSysRoot root_;
  HANDLE printer_ = nullptr;
  HMODULE ui_ = nullptr;
};

// Every control row's key resolved to its setting, as binding a session's pages does.
void BM_ResolveAllControlKeys(benchmark::State& state) {
  SamplePrinter p;
  CoreProcessAttach(nullptr, nullptr);
  SettingsSession* s =
      CreateSettingsSession(p.printer(), p.printer(), 0, kFlagNoMutex, kKindConstraint, 0, nullptr, nullptr);
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state) {
    for (const UiControl& c : kControlTable) benchmark::DoNotOptimize(FindSettingByKey(s, c.key));
  }
  DestroySettingsSession(s, 5);
  PurgeSessionCache(1);
  CoreProcessDetach();
}
BENCHMARK(BM_ResolveAllControlKeys)->Unit(benchmark::kMicrosecond);

// DocumentPropertiesW without a user interface: the application's DEVMODE merged into a full one.
void BM_DocumentPropertiesNoUi(benchmark::State& state) {
  SamplePrinter p;
  std::u16string name = u"Bench";
  std::vector<uint64_t> in(1236 / 8 + 1), out(1236 / 8 + 1);
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  if (DocumentPropertiesW(nullptr, p.printer(), name.data(), dmIn, nullptr, DM_OUT_BUFFER) != IDOK)
    return state.SkipWithError("no default DEVMODE");
  for (auto _ : state) {
    benchmark::DoNotOptimize(DocumentPropertiesW(nullptr, p.printer(), name.data(),
                                                 reinterpret_cast<DEVMODEW*>(out.data()), dmIn,
                                                 DM_IN_BUFFER | DM_OUT_BUFFER));
  }
}
BENCHMARK(BM_DocumentPropertiesNoUi)->Unit(benchmark::kMicrosecond);

// The document sheet opened, one scripted change on its first page, and OK.
void BM_DocumentSheetOneChangeOk(benchmark::State& state) {
  SamplePrinter p;
  std::u16string name = u"Bench";
  std::vector<uint64_t> out(1236 / 8 + 1);
  char error[256];
  for (auto _ : state) {
    HlcsSetUserScript("select 2009 #1\nok\n", error, sizeof error);
    if (DocumentPropertiesW(nullptr, p.printer(), name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                            DM_IN_PROMPT | DM_OUT_BUFFER) != IDOK)
      return state.SkipWithError("the sheet did not end with OK");
  }
  HlcsSetUserAgent(nullptr, nullptr);
}
BENCHMARK(BM_DocumentSheetOneChangeOk)->Unit(benchmark::kMicrosecond);

// One change on a sheet that is already open: the media type flips between two entries, each a user's selection.
struct OpenSheetRun {
  benchmark::State* state;
  bool done;
  bool paint;  // the sheet's picture is taken after each change: every pending paint runs
};
BOOL CALLBACK ChangeOnOpenSheet(void* context, HWND modal, HLCS_USER_ACTION* next) {
  auto* run = static_cast<OpenSheetRun*>(context);
  if (run->done) return FALSE;
  run->done = true;
  char error[256];
  int entry = 0;
  for (auto _ : *run->state) {
    HLCS_USER_ACTION select{HLCS_ACT_SELECT, 2009, nullptr, nullptr, entry, 0, 0, 0};
    if (!HlcsPerformUserAction(modal, &select, error, sizeof error)) {
      run->state->SkipWithError(error);
      break;
    }
    entry ^= 1;
    if (run->paint) {
      SIZE size{};
      static std::vector<DWORD> pixels(2048 * 2048);
      benchmark::DoNotOptimize(HlcsGetWindowPixels(modal, pixels.data(), UINT(pixels.size()), &size));
    }
  }
  *next = HLCS_USER_ACTION{HLCS_ACT_CANCEL, -1, nullptr, nullptr, 0, 0, 0, 0};
  return TRUE;
}
void BM_ChangeOnOpenSheet(benchmark::State& state) {
  SamplePrinter p;
  std::u16string name = u"Bench";
  std::vector<uint64_t> out(1236 / 8 + 1);
  OpenSheetRun run{&state, false, state.range(0) != 0};
  HlcsSetUserAgent(ChangeOnOpenSheet, &run);
  DocumentPropertiesW(nullptr, p.printer(), name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                      DM_IN_PROMPT | DM_OUT_BUFFER);
  HlcsSetUserAgent(nullptr, nullptr);
  if (!run.done) state.SkipWithError("the sheet did not open");
}
// Argument 1: the page is painted after each change (its pictures and owner-drawn lists drawn).
BENCHMARK(BM_ChangeOnOpenSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window of that id among the window's descendants, or none.
HWND FindDescendant(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND found = FindDescendant(child, id)) return found;
  }
  return nullptr;
}
// The preset icon list drawn again on the open sheet: each entry loads its preset into the history to draw it.
BOOL CALLBACK DrawPresetIconList(void* context, HWND modal, HLCS_USER_ACTION* next) {
  auto* run = static_cast<OpenSheetRun*>(context);
  if (run->done) return FALSE;
  run->done = true;
  constexpr int kPresetIconList = 2001;
  HWND list = FindDescendant(modal, kPresetIconList);
  if (!list) run->state->SkipWithError("no preset icon list");
  // The sample printer has no presets installed: the list then gets four entries, presets 0 to 3, each
  // loaded (what the printer has of it) to be drawn.
  constexpr int kEntries = 4, kFirstPresetCode = 119;
  for (int i = 0; list && SendMessageW(list, LB_GETCOUNT, 0, 0) < kEntries; ++i) {
    const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Preset"));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(index), kFirstPresetCode + i);
  }
  static std::vector<DWORD> pixels(2048 * 2048);
  SIZE size{};
  for (auto _ : *run->state) {
    if (!list) break;
    InvalidateRect(list, nullptr, TRUE);
    benchmark::DoNotOptimize(HlcsGetWindowPixels(modal, pixels.data(), UINT(pixels.size()), &size));
  }
  *next = HLCS_USER_ACTION{HLCS_ACT_CANCEL, -1, nullptr, nullptr, 0, 0, 0, 0};
  return TRUE;
}
void BM_DrawPresetIconList(benchmark::State& state) {
  SamplePrinter p;
  std::u16string name = u"Bench";
  std::vector<uint64_t> out(1236 / 8 + 1);
  OpenSheetRun run{&state, false, true};
  HlcsSetUserAgent(DrawPresetIconList, &run);
  DocumentPropertiesW(nullptr, p.printer(), name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                      DM_IN_PROMPT | DM_OUT_BUFFER);
  HlcsSetUserAgent(nullptr, nullptr);
  if (!run.done) state.SkipWithError("the sheet did not open");
}
BENCHMARK(BM_DrawPresetIconList)->Unit(benchmark::kMicrosecond);

// A user-interface session of the sample printer drawing its pictures into a memory DC of the screen.
class PictureCanvas {
 public:
  PictureCanvas(HANDLE printer, int width, int height) {
    CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
    s_ = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    if (LibrarySessionState* state = s_ ? hlcs::ui::SessionState(s_) : nullptr) state->engine.paintDc = dc_;
  }
  ~PictureCanvas() {
    if (LibrarySessionState* state = s_ ? hlcs::ui::SessionState(s_) : nullptr) state->engine.paintDc = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    if (s_) DestroySettingsSession(s_, 5);
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
  SettingsSession* session() const { return s_; }

 private:
  SettingsSession* s_ = nullptr;
  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Time per picture drawn.
void CountPictures(benchmark::State& state, int perIteration) {
  state.counters["per_picture"] = benchmark::Counter(double(state.iterations()) * perIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The device preview: the 8-bit body, the 24-bit paper tray, the run-length encoded output tray and finisher and
// a 4-bit mark, composed into the off-screen buffer and shown in one step, as a page repaints it on every change.
void BM_FiveLayerPreview(benchmark::State& state) {
  SamplePrinter p;
  PictureCanvas canvas(p.printer(), 120, 80);
  SettingsSession* s = canvas.session();
  if (!s) return state.SkipWithError("no session");
  const RECT area{0, 0, 120, 80};
  const uint16_t layers[] = {8214, 8215, 8216, 7003};
  HBITMAP body = hlcs::ui::LoadPictureBitmap(s, 8213);
  if (!body) return state.SkipWithError("no pictures");
  DeleteObject(body);
  for (auto _ : state) {
    hlcs::ui::ResetPictureState(s);
    hlcs::ui::DrawPicture(s, nullptr, nullptr, nullptr, &area, hlcs::ui::PictureId(8213), 0, 1);
    for (uint16_t id : layers)
      hlcs::ui::DrawPicture(s, nullptr, nullptr, nullptr, &area, hlcs::ui::PictureId(id), hlcs::ui::kPicCompose, 1);
    hlcs::ui::StretchBitmapToControl(s, nullptr, &area);
  }
  CountPictures(state, 5);
}
BENCHMARK(BM_FiveLayerPreview)->Unit(benchmark::kMicrosecond);

// The colour-adjusted preview: the 8-bit sample's palette adjusted and stretched twice its size into the control.
void BM_ColourAdjustedPreview(benchmark::State& state) {
  SamplePrinter p;
  PictureCanvas canvas(p.printer(), 128, 96);
  SettingsSession* s = canvas.session();
  if (!s) return state.SkipWithError("no session");
  const RECT area{0, 0, 128, 96};
  const uint8_t adjustments[6] = {60, 55, 45, 52, 50, 48};
  HBITMAP sample = hlcs::ui::LoadPictureBitmap(s, 8217);
  if (!sample) return state.SkipWithError("no pictures");
  DeleteObject(sample);
  for (auto _ : state) {
    hlcs::ui::SetPictureAdjustments(s, adjustments, 1);
    hlcs::ui::ResetPictureState(s);
    hlcs::ui::DrawPicture(s, nullptr, nullptr, nullptr, &area, hlcs::ui::PictureId(8217), 0, 1);
    hlcs::ui::StretchBitmapToControl(s, nullptr, &area);
  }
  CountPictures(state, 1);
}
BENCHMARK(BM_ColourAdjustedPreview)->Unit(benchmark::kMicrosecond);

// Parsing a typed chapter list of n ranges, each kept as one entry (kind 3) or expanded to its pages (kind 0):
// the time per range stays flat from 64 ranges to the 511 the list holds.
void BM_ParseChapterRanges(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  std::u16string text;
  for (int i = 0; i < n; ++i) {
    const std::string range = std::to_string(i * 20 + 1) + "-" + std::to_string(i * 20 + (kind == 3 ? 19 : 1));
    text += (i ? u"," : u"") + std::u16string(range.begin(), range.end());
  }
  static hlcs::ui::ChapterPageList list;
  for (auto _ : state) {
    if (hlcs::ui::ParseChapterPageList(text.c_str(), kind, hlcs::ui::kChapterListMax, &list) != 0 || list.count != n)
      state.SkipWithError("the list was refused");
    benchmark::DoNotOptimize(list.values[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParseChapterRanges)
    ->ArgsProduct({{64, 128, 256, 511}, {0, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A user-interface session on the sample printer with its font lists, for the font-substitution list.
struct FontSubstSession {
  SamplePrinter p;
  SettingsSession* s = nullptr;
  FontSubstSession() {
    CoreProcessAttach(nullptr, &ui::kCoreVariant);
    s = CreateSettingsSession(p.printer(), p.printer(), 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
    if (s && !LoadFontLists(s, p.printer())) s = nullptr;
  }
  ~FontSubstSession() {
    if (s) DestroySettingsSession(s, 5);
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
};

HWND MakeList() {
  return CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, 0, 0, 400, 300, nullptr,
                         nullptr, nullptr, nullptr);
}

// The TrueType list's init on the machine's installed families, as the TTF page runs it.
void BM_FillFontSubstListInstalled(benchmark::State& state) {
  FontSubstSession f;
  if (!f.s) return state.SkipWithError("no session");
  UiControl list{};
  list.controlId = 2385;
  list.window = MakeList();
  UiPage page{};
  page.pageId = 1009;
  page.controls = &list;
  page.controlCount = 1;
  for (auto _ : state) benchmark::DoNotOptimize(ui::FontSubstPageProc(f.s, &page, &list, WM_INITDIALOG, 0, 0, nullptr));
  state.counters["families"] = double(SendMessageW(list.window, LB_GETCOUNT, 0, 0));
  DestroyWindow(list.window);
}
BENCHMARK(BM_FillFontSubstListInstalled)->Unit(benchmark::kMicrosecond);

// N TrueType families, each with an entry in the substitution table: the table indexed by face, then the list's
// lines built and added through the enumeration callback, as the init does for the families the machine reports.
void BM_FillFontSubstList(benchmark::State& state) {
  FontSubstSession f;
  if (!f.s) return state.SkipWithError("no session");
  const int families = int(state.range(0));
  std::vector<LOGFONTW> fonts(size_t(families), LOGFONTW{});
  // The table's memory is the session's once it is handed over.
  auto* table = static_cast<FontSubstitutionRecord*>(AllocZero(sizeof(FontSubstitutionRecord) * size_t(families)));
  if (!table) return state.SkipWithError("no memory");
  const std::u16string_view device(ui::GetFontSubstName(f.s, 1));
  for (int i = 0; i < families; ++i) {
    const std::string face = "Family " + std::to_string(i);
    for (size_t k = 0; k < face.size(); ++k) fonts[size_t(i)].lfFaceName[k] = table[i].from[k] = char16_t(face[k]);
    device.substr(0, 31).copy(table[i].to, 31);
  }
  ui::SetFontSubstList(f.s, int16_t(families), table);
  HWND list = MakeList();
  char16_t line[ui::kSubstLineChars];
  for (auto _ : state) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const ui::FontSubstIndex index(f.s);
    ui::FontEnumContext context{f.s, list, line, &index};
    for (const LOGFONTW& font : fonts) ui::FontEnumProc(&font, nullptr, TRUETYPE_FONTTYPE, LPARAM(&context));
  }
  state.SetComplexityN(families);
  state.counters["per_family"] =
      benchmark::Counter(families, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  DestroyWindow(list);
}
BENCHMARK(BM_FillFontSubstList)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond)->Complexity();

// The options dialog's two owner-drawn lists repainted whole: the installed-option list and the tray list view,
// each holding the sample model's entries repeated range(0) times (the time grows with the rows drawn).
struct OptionRepaintRun {
  benchmark::State* state;
  bool done;
};
BOOL CALLBACK RepaintOptionLists(void* context, HWND modal, HLCS_USER_ACTION* next) {
  auto* run = static_cast<OptionRepaintRun*>(context);
  if (run->done) return FALSE;
  run->done = true;
  HWND options = FindDescendant(modal, 2164), trays = FindDescendant(modal, 2166);
  const int copies = int(run->state->range(0));
  const int optionCount = options ? int(SendMessageW(options, LB_GETCOUNT, 0, 0)) : 0;
  const int trayCount = trays ? int(SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0)) : 0;
  if (optionCount == 0 || trayCount == 0) run->state->SkipWithError("the options dialog has no entries");
  for (int k = 1; k < copies; ++k) {
    for (int i = 0; i < optionCount; ++i) {
      const LRESULT at = SendMessageW(options, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
      SendMessageW(options, LB_SETITEMDATA, WPARAM(at), SendMessageW(options, LB_GETITEMDATA, WPARAM(i), 0));
    }
    for (int i = 0; i < trayCount; ++i) {
      WCHAR text[64] = {};
      LVITEMW row{};
      row.mask = LVIF_TEXT | LVIF_PARAM;
      row.iItem = i;
      row.pszText = text;
      row.cchTextMax = 64;
      SendMessageW(trays, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
      row.iItem = int(SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0));
      SendMessageW(trays, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    }
  }
  // The dialog and both lists tall enough for every row to be drawn.
  const int rows = copies * std::max(optionCount, trayCount);
  RECT frame{};
  GetWindowRect(modal, &frame);
  SetWindowPos(modal, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + rows * 20,
               SWP_NOMOVE | SWP_NOZORDER);
  for (HWND list : {options, trays}) {
    RECT r{};
    if (!list) continue;
    GetWindowRect(list, &r);
    SetWindowPos(list, nullptr, 0, 0, r.right - r.left, 40 + rows * 20, SWP_NOMOVE | SWP_NOZORDER);
  }
  for (auto _ : *run->state) {
    if (!options || !trays) break;
    for (HWND list : {options, trays}) {
      InvalidateRect(list, nullptr, TRUE);
      UpdateWindow(list);
    }
  }
  run->state->SetComplexityN(copies * (optionCount + trayCount));
  *next = HLCS_USER_ACTION{HLCS_ACT_CANCEL, -1, nullptr, nullptr, 0, 0, 0, 0};
  return TRUE;
}
void BM_RepaintDeviceOptionLists(benchmark::State& state) {
  SamplePrinter p;
  PictureCanvas canvas(p.printer(), 8, 8);
  SettingsSession* s = canvas.session();
  if (!s) return state.SkipWithError("no session");
  OptionRepaintRun run{&state, false};
  // The page opens inside a window, as the device sheet holds it.
  HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
  HlcsSetUserAgent(RepaintOptionLists, &run);
  hlcs::ui::OpenSubDialog(s, 4, 1011, owner);
  HlcsSetUserAgent(nullptr, nullptr);
  DestroyWindow(owner);
  if (!run.done) state.SkipWithError("the options dialog did not open");
}
BENCHMARK(BM_RepaintDeviceOptionLists)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
