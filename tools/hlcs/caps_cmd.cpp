// hlcs caps - what an installed printer answers to capability questions: bins, papers with names and sizes,
// custom-size extents, resolutions and copies, and the selectable values and names of each option-table item.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "host_root.h"
#include "record/exc_tables.h"
#include "rules/capability_queries.h"
#include "rules/option_lists.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using namespace hlcs::core;

namespace {

// Entry widths of the name queries, as the device-capabilities caller passes them.
constexpr int kBinNameWidth = 24, kPaperNameWidth = 64;

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs caps: %s (see hlcs caps --help)\n", message.c_str());
  return kExitUsage;
}

// Name - entry n of a names buffer, ended at its first zero or at the width.
std::string Name(const std::vector<char16_t>& names, int width, int n) {
  const char16_t* entry = names.data() + static_cast<size_t>(n) * static_cast<size_t>(width);
  int length = 0;
  while (length < width && entry[length]) ++length;
  const std::u16string text(entry, static_cast<size_t>(length));
  return Narrow(text.c_str());
}

// Millimetres - a length in tenths of a millimetre as millimetres.
std::string Millimetres(int32_t tenths) {
  char text[32];
  snprintf(text, sizeof text, "%d.%d", tenths / 10, (tenths < 0 ? -tenths : tenths) % 10);
  return text;
}

// ShowBins - the bins with their names; false when a name cannot be had (memory).
bool ShowBins(SettingsSession* s) {
  const int n = EnumBins(s, nullptr);
  if (n <= 0) {
    puts("bins: none");
    return true;
  }
  std::vector<uint16_t> bins(static_cast<size_t>(n));
  std::vector<char16_t> names(static_cast<size_t>(n) * kBinNameWidth);
  const int got = EnumBins(s, bins.data());
  const int named = EnumBinNames(s, names.data(), kBinNameWidth);
  if (named < got) return false;
  printf("bins: %d\n", n);
  for (int i = 0; i < n && i < got; ++i)
    printf("  %u %s\n", bins[static_cast<size_t>(i)], Name(names, kBinNameWidth, i).c_str());
  return true;
}

// ShowPapers - the papers with their names and sizes; false when a name cannot be had (memory).
bool ShowPapers(SettingsSession* s) {
  const int n = EnumPapers(s, nullptr, Setting::dmPaperSize);
  if (n <= 0) {
    puts("papers: none");
    return true;
  }
  std::vector<uint16_t> papers(static_cast<size_t>(n));
  std::vector<char16_t> names(static_cast<size_t>(n) * kPaperNameWidth);
  std::vector<PaperSizeEntry> sizes(static_cast<size_t>(n));
  const int got = EnumPapers(s, papers.data(), Setting::dmPaperSize);
  const int named = EnumPaperNames(s, names.data(), kPaperNameWidth, Setting::dmPaperSize);
  const int sized = EnumPaperSizes(s, sizes.data(), Setting::dmPaperSize);
  if (named < got) return false;
  printf("papers: %d\n", n);
  for (int i = 0; i < n && i < got; ++i) {
    const auto k = static_cast<size_t>(i);
    printf("  %u %s", papers[k], Name(names, kPaperNameWidth, i).c_str());
    if (i < sized) printf(" %s x %s mm", Millimetres(sizes[k].width).c_str(), Millimetres(sizes[k].length).c_str());
    putchar('\n');
  }
  return true;
}

void ShowExtentsAndResolutions(SettingsSession* s) {
  uint16_t smallest[2] = {}, largest[2] = {};
  GetCustomSizeExtent(s, smallest, kExtentSmallest);
  GetCustomSizeExtent(s, largest, kExtentLargest);
  printf("custom sizes: %s x %s mm to %s x %s mm\n", Millimetres(smallest[0]).c_str(),
         Millimetres(smallest[1]).c_str(), Millimetres(largest[0]).c_str(), Millimetres(largest[1]).c_str());

  const int pairs = EnumResolutionsEx(s, nullptr, kResolutionPairs);
  std::vector<int32_t> dpi(static_cast<size_t>(pairs > 0 ? pairs : 0) * 2);
  fputs("resolutions:", stdout);
  for (int i = 0, got = EnumResolutionsEx(s, dpi.data(), kResolutionPairs); i < got && i < pairs; ++i)
    printf(" %dx%d", dpi[2 * static_cast<size_t>(i)], dpi[2 * static_cast<size_t>(i) + 1]);
  const int codes = EnumResolutionCodes(s, nullptr);
  std::vector<int32_t> code(static_cast<size_t>(codes > 0 ? codes : 0));
  fputs("\nresolution codes:", stdout);
  for (int i = 0, got = EnumResolutionCodes(s, code.data()); i < got && i < codes; ++i)
    printf(" %d", code[static_cast<size_t>(i)]);
  printf("\ncopies: %d\nlandscape rotation: %d\n", GetMaxCopies(s), GetModelInt16(s));
}

// ShowOptions - each option-table item with a value list that the queries reach: its selectable values, each
// with its name ("9=A4"). Names past the values, or values past the names, stand alone. False when a list cannot be
// had for memory.
bool ShowOptions(SettingsSession* s) {
  const ExcOptionRow* rows = GetExcOptionTable();
  for (int i = 0; i < GetExcOptionCount(); ++i) {
    const ExcOptionRow& row = rows[i];
    if (!row.values || !row.settingId || !(row.useMask & (kExcUseCommand | kExcUsePrinterOptions))) continue;
    const auto item = static_cast<uint32_t>(row.settingId);
    uint32_t count = 0, size = 0;
    if (ListOptionValues(s, item, 0, nullptr, &count) == kListNoMemory) return false;
    std::vector<int32_t> values(count);
    if (int answer = count ? ListOptionValues(s, item, count, values.data(), &count) : kListDone; answer != kListDone) {
      if (answer == kListNoMemory) return false;
      count = 0;
    }
    if (ListOptionNames(s, item, 0, nullptr, &size) == kListNoMemory) return false;
    std::vector<char> names(size);
    if (int answer = size ? ListOptionNames(s, item, size, names.data(), &size) : kListDone; answer != kListDone) {
      if (answer == kListNoMemory) return false;
      size = 0;
    }
    std::vector<std::string> named;
    for (uint32_t at = 0; at + 1 < size; at += static_cast<uint32_t>(named.back().size()) + 1)
      named.emplace_back(&names[at], strnlen(&names[at], size - at));
    printf("option %s (%u):", row.command, item);
    for (size_t k = 0; k < count || k < named.size(); ++k) {
      if (k < count) printf(" %d%s", values[k], k < named.size() ? "=" : "");
      else putchar(' ');
      if (k < named.size()) fputs(named[k].c_str(), stdout);
    }
    putchar('\n');
  }
  return true;
}

int Run(const char* printerArg) {
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string printerName;
  Wide(printerArg, &printerName);  // checked with the arguments
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", printerArg);
    else fprintf(stderr, "hlcs: cannot open printer '%s': %s\n", printerArg, ErrorText(rc).c_str());
    return kExitFailed;
  }
  CoreProcessAttach(nullptr, nullptr);
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  int code = kExitOk;
  if (!s || !s->record) {
    fprintf(stderr, "hlcs: %s\n", hlcs::tool::SettingsOpenText(printerArg, memoryFailures).c_str());
    code = kExitFailed;
  } else {
    // What is shown is held until every name is had: names that memory kept back fail the command.
    hlcs::tool::HeldOutput output;
    const unsigned long long shownFailures = HlcsGetMemoryFailures();
    bool whole = ShowBins(s) && ShowPapers(s);
    if (whole) ShowExtentsAndResolutions(s);
    whole = whole && ShowOptions(s);
    if (whole) {
      output.Release();
    } else {
      fprintf(stderr, "hlcs caps: the names of printer '%s' cannot be read%s\n", printerArg,
              HlcsGetMemoryFailures() != shownFailures ? ": out of memory" : "");
      code = kExitFailed;
    }
  }
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
  ClosePrinter(printer);
  return code;
}

}  // namespace

// RunCapsCommand - argv[0] is "caps".
int RunCapsCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("caps needs a printer name");
  if (argc > 2) return UsageError(std::string("unexpected argument '") + argv[2] + "'");
  if (argv[1][0] == '-') return UsageError(std::string("unknown option '") + argv[1] + "'");
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[1], false); !problem.empty()) return UsageError(problem);
  return Run(argv[1]);
}
