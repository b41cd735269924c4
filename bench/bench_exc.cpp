// Benchmarks of hlcsexc's item interface: one status set of an item (paper source, copies, n-up type) as an
// application calls it (the printer reopened and the stored settings re-read, with the spooler calls a set makes)
// and its in-memory part alone, and one name-list capability, on the sample printer and on a printer of the
// generated model of about 450 options; the aggregate capability block with its capability calls and printer
// opens, and one set of the job type with its fields.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "hlcs/platform_test.h"
#include "caps_items.h"
#include "item_api.h"
#include "exclude/all_caps_fields.h"
#include "model/model_cache.h"
#include "sample_model_fixtures.h"
#include "query_helpers.h"
#include "session/process.h"
#include "status_items.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::exc {
extern const core::CoreVariant kCoreVariant;
}

namespace {

using namespace hlcs;

// The sample's 20 options and 430 generated ones.
constexpr int kLargeBlocks = 430;

// The n-up items the sample lacks: the switch, the kind and the type (two-up and four-up), for the n-up sets.
constexpr char kNupItems[] =
    "*OpenUI *KPD_IDC_EDIT_CHOICE_NUP: Boolean\n"
    "*KPD_IDC_EDIT_CHOICE_NUP True: \"ON\"\n"
    "*KPD_IDC_EDIT_CHOICE_NUP False: \"OFF\"\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_NUP\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_NUP_KIND: PickOne\n"
    "*KPD_IDC_EDIT_CHOICE_NUP_KIND: IDList { IDS_NUP_2IN1 IDS_NUP_4IN1 }\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_NUP_KIND: IDS_NUP_2IN1\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_NUP_KIND\n"
    "*OpenUI *KPD_IDC_EDIT_CHOICE_NUP_TYPE: PickOne\n"
    "*KPD_IDC_EDIT_CHOICE_NUP_TYPE: IDList { IDB_E_LAY_2A_P IDB_E_LAY_2B_P IDB_E_LAY_4A_P IDB_E_LAY_4B_P }\n"
    "*DefaultKPD_IDC_EDIT_CHOICE_NUP_TYPE: IDB_E_LAY_2A_P\n"
    "*CloseUI: *KPD_IDC_EDIT_CHOICE_NUP_TYPE\n";

// WithItems - a model's text with the items inserted before its job texts.
std::string WithItems(std::string model, const char* items) {
  const size_t at = model.find("*CommandGroup: JobStart");
  return at == std::string::npos ? std::string{} : model.insert(at, items);
}

// InstallModel - the sample printer, the generated model of that many option blocks, or (blocks -1) the sample
// with the chapter switch and room for ten chapter entries; with the n-up items for item 14.
constexpr int kChapterModel = -1;
std::string InstallModel(test::TempSysRoot& root, int blocks, uint32_t item = 0) {
  std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
  if (blocks || item == 14) {
    std::string text = blocks == kChapterModel ? test::SampleModelWith(test::kChapterItemModel)
                                               : blocks ? bench::GeneratedModel(blocks) : test::ReadHostFile(model);
    if (item == 14) text = WithItems(text, kNupItems);
    model = root.Host("fixture.dat");
    test::WriteHostFile(model, text);
  }
  if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return {};
  // The driver's data folder, which holds the per-user settings INI, as an installation leaves it.
  std::filesystem::create_directories(root.Host("c/_hlcs"));
  if (blocks == kChapterModel) WritePrivateProfileStringW(u"Bench", u"ChapterMax", u"10", u"C:\\_hlcs\\TV15D170.ini");
  WritePrivateProfileStringW(u"HLCSAPI", u"HLCSAPIVer", u"16",
                             u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15D172.ini");
  return model;
}

struct ExcPrinter {
  test::TempSysRoot root;
  HMODULE module = nullptr;
  uint32_t session = 0;
  uint32_t(WINAPI* Enable)(const char*) = nullptr;
  int32_t(WINAPI* Init)(int32_t, const void*) = nullptr;
  int32_t(WINAPI* GetCaps)(uint32_t, uint32_t, void*) = nullptr;
  int32_t(WINAPI* SetStatus)(uint32_t, uint32_t, void*, uint8_t*, int32_t) = nullptr;

  explicit ExcPrinter(int blocks, uint32_t item = 0) {
    if (InstallModel(root, blocks, item).empty()) return;
    const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    module = LoadLibraryW((dir + u"hlcsexc.dll").c_str());
    if (!module) return;
    Enable = reinterpret_cast<decltype(Enable)>(GetProcAddress(module, "HLCSDrvEnable"));
    Init = reinterpret_cast<decltype(Init)>(GetProcAddress(module, "HLCSDrvInit"));
    GetCaps = reinterpret_cast<decltype(GetCaps)>(GetProcAddress(module, "HLCSDrvGetCaps"));
    SetStatus = reinterpret_cast<decltype(SetStatus)>(GetProcAddress(module, "HLCSDrvSetStatus"));
    session = static_cast<uint32_t>(Enable("Bench"));
    const int32_t record[2] = {0, 16};
    Init(1, record);
  }
  ~ExcPrinter() {
    if (module) FreeLibrary(module);
  }
};

// CountStoreCalls - the store calls per set since the counts were reset: printer opens, printer-data reads and
// writes, INI reads and writes, registry key opens.
void CountStoreCalls(benchmark::State& state) {
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, FALSE);
  const double sets = static_cast<double>(state.iterations());
  state.counters["open"] = calls.printerOpens / sets;
  state.counters["dataRd"] = calls.printerDataReads / sets;
  state.counters["dataWr"] = calls.printerDataWrites / sets;
  state.counters["iniRd"] = calls.profileReads / sets;
  state.counters["iniWr"] = calls.profileWrites / sets;
  state.counters["regOpen"] = calls.registryOpens / sets;
}

// TwoValues - two values of an item to alternate between: copies 1 and 2 (item 9); for the paper source (item 2)
// and the n-up type (item 14, with its switch on), the first two listed values that each set in turn.
template <typename List, typename Set>
bool TwoValues(uint32_t item, List list, Set set, uint32_t values[2]) {
  values[0] = 1, values[1] = 2;
  if (item != 2 && item != 14) return true;
  std::vector<uint32_t> choices(256);
  const int32_t n = list(item == 2 ? 2 : 105, choices.data());
  int found = 0;
  for (int32_t i = 0; i < n && i < 256 && found < 2; ++i)
    if (set(choices[i])) values[found++] = choices[i];
  return found == 2 && set(values[0]) && set(values[1]);
}

// The record's switch word (offset 28): on for the function items.
constexpr int kSwitchWord = 7;

// One whole set as an application makes it, with the spooler's opens, printer-data reads and writes per set.
void BM_SetStatus(benchmark::State& state) {
  const uint32_t item = static_cast<uint32_t>(state.range(0));
  ExcPrinter p(static_cast<int>(state.range(1)), item);
  if (!p.session) return state.SkipWithError("no session");
  uint32_t values[2];
  uint8_t changed[64];
  uint32_t record[8] = {1};
  record[kSwitchWord] = item == 14;
  auto caps = [&](uint32_t id, uint32_t* out) { return p.GetCaps(p.session, id, out); };
  auto set = [&](uint32_t value) {
    record[1] = value;
    return p.SetStatus(p.session, item, record, changed, 0) == 0;
  };
  if (!TwoValues(item, caps, set, values)) return state.SkipWithError("fewer than two values");
  int i = 0;
  HlcsGetStoreCalls(nullptr, TRUE);
  for (auto _ : state) {
    record[1] = values[i++ & 1];
    if (p.SetStatus(p.session, item, record, changed, 0) != 0) return state.SkipWithError("set failed");
  }
  CountStoreCalls(state);
}
BENCHMARK(BM_SetStatus)
    ->Args({2, 0})->Args({9, 0})->Args({14, 0})
    ->Args({2, kLargeBlocks})->Args({9, kLargeBlocks})->Args({14, kLargeBlocks})
    ->Unit(benchmark::kMicrosecond);

// The in-memory part of a set: the module's code linked in, the printer held open, the stored settings not
// re-read; the snapshots, the set, the propagation through the model's rules, verification and the changed items.
struct LinkedSession {
  test::TempSysRoot root;
  uint32_t id = 0;
  exc::SettingsSession* s = nullptr;
  explicit LinkedSession(int blocks, uint32_t item) {
    static const bool attached = core::CoreDllMain(nullptr, DLL_PROCESS_ATTACH, &exc::kCoreVariant);
    // The process keeps compiled models by their path, which every model installed here shares: the model of an
    // earlier benchmark goes.
    core::FreeModelImageCache();
    if (!attached || InstallModel(root, blocks, item).empty() || !exc::CheckApiVersion("Bench")) return;
    exc::BuildSupportedItemBitmaps(exc::GetHighestApiVersion());
    id = exc::OpenApiSession("Bench");
    const exc::ApiInitRecord record{0, 16};
    exc::InitApiVersion(1, &record);
    s = exc::FindApiSession(id);
  }
  ~LinkedSession() { exc::CloseApiSession(id); }
};

void BM_SetStatusInMemory(benchmark::State& state) {
  const uint32_t item = static_cast<uint32_t>(state.range(0));
  LinkedSession linked(static_cast<int>(state.range(1)), item);
  if (!linked.s) return state.SkipWithError("no session");
  uint32_t values[2];
  exc::ApiPrinter printer(linked.s, PRINTER_ALL_ACCESS);
  if (!printer.ok()) return state.SkipWithError("no printer");
  uint8_t changed[64];
  uint32_t record[8] = {1};
  record[kSwitchWord] = item == 14;
  auto caps = [&](uint32_t id, uint32_t* out) { return exc::DispatchGetCaps(linked.s, id, out); };
  auto set = [&](uint32_t value) {
    record[1] = value;
    return exc::SetStatusItemInMemory(linked.s, item, reinterpret_cast<uint8_t*>(record), changed, 0) == 0;
  };
  if (!TwoValues(item, caps, set, values)) return state.SkipWithError("fewer than two values");
  int i = 0;
  HlcsGetStoreCalls(nullptr, TRUE);
  for (auto _ : state) {
    record[1] = values[i++ & 1];
    if (exc::SetStatusItemInMemory(linked.s, item, reinterpret_cast<uint8_t*>(record), changed, 0) != 0)
      return state.SkipWithError("set failed");
  }
  CountStoreCalls(state);
}
BENCHMARK(BM_SetStatusInMemory)
    ->Args({2, 0})->Args({9, 0})->Args({14, 0})
    ->Args({2, kLargeBlocks})->Args({9, kLargeBlocks})->Args({14, kLargeBlocks})
    ->Unit(benchmark::kMicrosecond);

// One set of the chapter item adding a chapter (page 2, plain kind) as an application makes it; the list is
// emptied again outside the timing.
void BM_AddChapter(benchmark::State& state) {
  ExcPrinter p(kChapterModel);
  if (!p.session) return state.SkipWithError("no session");
  uint8_t changed[64];
  const uint32_t add[10] = {2, 1, 1, 0, 0, 2, 1, 0, 0, 0};  // version 2, on, add, -, -, page 2, kind 1
  const uint32_t clear[10] = {2, 0, 3};
  HlcsGetStoreCalls(nullptr, TRUE);
  for (auto _ : state) {
    uint32_t record[10];
    std::memcpy(record, add, sizeof record);
    if (p.SetStatus(p.session, 67, record, changed, 0) != 0) return state.SkipWithError("add failed");
    state.PauseTiming();
    std::memcpy(record, clear, sizeof record);
    p.SetStatus(p.session, 67, record, changed, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddChapter)->Unit(benchmark::kMicrosecond);

// The paper names (capability 11): the count, then the names.
void BM_PaperNames(benchmark::State& state) {
  ExcPrinter p(static_cast<int>(state.range(0)));
  if (!p.session) return state.SkipWithError("no session");
  std::vector<char> names(256 * 64);
  for (auto _ : state) {
    int n = p.GetCaps(p.session, 11, nullptr);
    if (n <= 0 || n > 256 || p.GetCaps(p.session, 11, names.data()) != n) return state.SkipWithError("no names");
  }
}
BENCHMARK(BM_PaperNames)->Arg(0)->Arg(kLargeBlocks)->Unit(benchmark::kMicrosecond);

// The aggregate block's fields, to count the capability calls a gathering makes.
namespace block {
using namespace hlcs::exc::all_caps;

// CapsCalls - the capability calls that gathered a block at version 16: two for the bitmap, one for each scalar
// or pair, one for each list and a second for each list that had entries.
int CapsCalls(const uint8_t* b) {
  auto i32 = [&](int offset) {
    int32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
  };
  uint64_t bitmapAddress;
  std::memcpy(&bitmapAddress, b, 8);
  const auto* bitmap = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(bitmapAddress));
  int calls = 2;
  for (const AllCapsField& f : kFields) {
    if (!(bitmap[(f.item - 1) >> 3] & (0x80 >> ((f.item - 1) & 7)))) continue;
    if ((f.rule == Field304 && !i32(304)) || (f.rule == Field1064 && !i32(1064)) || (f.rule == Field272 && !i32(272)))
      continue;
    calls += 1;
    if (f.kind != Scalar && f.kind != PairI16 && f.kind != PairI32 && i32(f.offset) > 0) calls += 1;
  }
  return calls;
}
}  // namespace block

// The aggregate block (0x80000001) and its release (0x80000002) at version 16 on the sample printer.
void BM_AllCapsBlock(benchmark::State& state) {
  ExcPrinter p(0);
  if (!p.session) return state.SkipWithError("no session");
  int calls = 0;
  HlcsGetStoreCalls(nullptr, TRUE);
  for (auto _ : state) {
    const int32_t answer = p.GetCaps(p.session, 0x80000001u, nullptr);
    if (answer <= 0) return state.SkipWithError("no block");
    auto* b = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
    if (!calls) calls = block::CapsCalls(b);
    if (p.GetCaps(p.session, 0x80000002u, b) != 1) return state.SkipWithError("not released");
  }
  CountStoreCalls(state);
  state.counters["capsCalls"] = calls;
}
BENCHMARK(BM_AllCapsBlock)->Unit(benchmark::kMicrosecond);

// One set of the job type with its fields: a stored job with user id, owner and document name (alternating).
void BM_SetJobType(benchmark::State& state) {
  ExcPrinter p(0);
  if (!p.session) return state.SkipWithError("no session");
  std::vector<uint8_t> record(484, 0);
  const uint32_t head[3] = {3, 3, 0x1 | 0x8 | 0x10};
  std::memcpy(record.data(), head, sizeof head);
  uint8_t changed[64];
  int i = 0;
  HlcsGetStoreCalls(nullptr, TRUE);
  for (auto _ : state) {
    const bool odd = i++ & 1;
    std::memcpy(&record[12], odd ? "User1" : "User2", 6);
    std::memcpy(&record[31], odd ? "Owner" : "Other", 6);
    std::memcpy(&record[48], odd ? "Report" : "Letter", 7);
    if (p.SetStatus(p.session, 10, record.data(), changed, 0) != 0) return state.SkipWithError("set failed");
  }
  CountStoreCalls(state);
}
BENCHMARK(BM_SetJobType)->Unit(benchmark::kMicrosecond);

}  // namespace
