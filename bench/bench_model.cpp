// Benchmarks of the model compiler: compiling the sample cold against opening it from its cache file,
// and compile time against the size of a generated model.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

#include "model/model_cache.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "model/model_reloc.h"
#include "sysroot_fixture.h"
#include "win/file.h"

namespace {

using namespace hlcs;
using namespace hlcs::core;

std::string Sample() { return test::ReadHostFile(test::SourceDir() + "/samples/models/TV15C170.dat"); }

// GeneratedModel - the sample's statements followed by `blocks` copies of a block of items and rules
// (variant copies, so that every copy is a distinct item), about 400 bytes each.
std::string GeneratedModel(int blocks) {
  std::string text = Sample();
  for (int i = 1; i <= blocks; ++i) {
    std::string n = std::to_string(i);
    text += "*OpenUI *KPD_IDC_PRESET_CHOICE_MEDIATYPE " + n + ": PickOne\n";
    text += "*OptionCommand: {\"@PJL SET MEDIATYPE" + n + " = \" \"<0D0A>\"}\n";
    text += "*DefaultKPD_IDC_PRESET_CHOICE_MEDIATYPE: IDS_MEDIATYPE_THICK\n*CloseUI\n";
    text += "*Judge " + n + "0=Gen" + n + ": ((KPD_IDC_PRESET_CHOICE_MEDIATYPE == IDS_MEDIATYPE_THICK) || "
            "(KPD_IDC_EDIT_CHOICE_DUPLEX == 1))\n";
    text += "*Action " + n + "0: { KPD_IDC_EDIT_CHOICE_DUPLEX 0 KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_NORMAL }\n";
    text += "*Transact " + n + "0: { Gen" + n + " Action" + n + "0 }\n";
    text += "*CommandString " + n + "00: \"@PJL COMMENT GENERATED " + n + "<0D0A>\"\n";
  }
  return text;
}

void BM_CompileSample(benchmark::State& state) {
  std::string text = Sample();
  for (auto _ : state) {
    uint8_t* image = CompileModelBytes(text.data(), text.size());
    benchmark::DoNotOptimize(image);
    FreeModelImage(image);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CompileSample);

// Compiling cold: the model file read through the platform, parsed, packed and relocated.
void BM_CompileSampleFromFile(benchmark::State& state) {
  test::TempSysRoot root;
  std::filesystem::create_directories(root.Host("c/drv"));
  test::WriteHostFile(root.Host("c/drv/TV15C170.dat"), Sample());
  for (auto _ : state) {
    uint8_t* image = CompileModelFile(nullptr, u"C:\\drv\\TV15C170.dat", false);
    if (!image) state.SkipWithError("compile failed");
    FreeModelImage(image);
  }
}
BENCHMARK(BM_CompileSampleFromFile);

// The first open of a model that has no cache file yet, as a process pays it: the compile from the file
// followed by writing the cache file beside it.
void BM_FirstOpenSampleWritingCache(benchmark::State& state) {
  test::TempSysRoot root;
  std::filesystem::create_directories(root.Host("c/drv"));
  test::WriteHostFile(root.Host("c/drv/TV15C170.dat"), Sample());
  for (auto _ : state) {
    uint8_t* image = CompileModelFile(nullptr, u"C:\\drv\\TV15C170.dat", true);
    if (!image) state.SkipWithError("compile failed");
    FreeModelImage(image);
  }
}
BENCHMARK(BM_FirstOpenSampleWritingCache);

// Opening from the cache file as a process does: the time test, the read into one block, the text's
// version and the relocation.
void BM_OpenSampleFromCache(benchmark::State& state) {
  test::TempSysRoot root;
  std::string text = Sample();
  std::filesystem::create_directories(root.Host("c/drv"));
  test::WriteHostFile(root.Host("c/drv/TV15C170.dat"), text);
  const char16_t* path = u"C:\\drv\\TV15C170.dat";
  FreeModelImage(CompileModelFile(nullptr, path, true));
  for (auto _ : state) {
    size_t size = 0;
    char16_t version[16] = {};
    uint8_t* block = LoadModelCacheFileAndVersion(path, &size, version);
    if (!block || version[0] != u'9' || !RelocateModelImage(block, size)) state.SkipWithError("cache file not loaded");
    FreeModelImage(block);
  }
}
BENCHMARK(BM_OpenSampleFromCache);

// The in-memory part of a cache hit: the size tests, the copy and the checked relocation.
void BM_RelocateSampleCache(benchmark::State& state) {
  std::string text = Sample();
  auto ctx = ParseModelBytes(text.data(), text.size());
  size_t size = 0;
  uint8_t* packed = PackModelImage(*ctx, &size);
  for (auto _ : state) {
    uint8_t* block = LoadModelCacheBytes(packed, size);
    if (!block || !RelocateModelImage(block, size)) state.SkipWithError("cache bytes refused");
    FreeModelImage(block);
  }
  FreeModelImage(packed);
}
BENCHMARK(BM_RelocateSampleCache);

void BM_CompileGenerated(benchmark::State& state) {
  std::string text = GeneratedModel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    uint8_t* image = CompileModelBytes(text.data(), text.size());
    if (!image) state.SkipWithError("compile failed");
    FreeModelImage(image);
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}
// The large model opened from its cache file, beside its compile from the file.
void BM_OpenGeneratedFromCache(benchmark::State& state) {
  test::TempSysRoot root;
  std::filesystem::create_directories(root.Host("c/drv"));
  test::WriteHostFile(root.Host("c/drv/big.dat"), GeneratedModel(static_cast<int>(state.range(0))));
  const char16_t* path = u"C:\\drv\\big.dat";
  FreeModelImage(CompileModelFile(nullptr, path, true));
  for (auto _ : state) {
    size_t size = 0;
    char16_t version[16] = {};
    uint8_t* block = LoadModelCacheFileAndVersion(path, &size, version);
    if (!block || !RelocateModelImage(block, size)) state.SkipWithError("cache file not loaded");
    FreeModelImage(block);
  }
}
BENCHMARK(BM_OpenGeneratedFromCache)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CompileGeneratedFromFile(benchmark::State& state) {
  test::TempSysRoot root;
  std::filesystem::create_directories(root.Host("c/drv"));
  test::WriteHostFile(root.Host("c/drv/big.dat"), GeneratedModel(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    uint8_t* image = CompileModelFile(nullptr, u"C:\\drv\\big.dat", false);
    if (!image) state.SkipWithError("compile failed");
    FreeModelImage(image);
  }
}
BENCHMARK(BM_CompileGeneratedFromFile)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CompileGenerated)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
