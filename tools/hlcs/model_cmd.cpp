// hlcs model check FILE - compiles a model description without writing a cache file and shows what it holds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "host_root.h"
#include "model/model_cache.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "model/model_reloc.h"
#include "model_compile.h"
#include "model_report.h"
#include "record/symbols.h"
#include "unbound_controls_report.h"

using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;

namespace {

using namespace hlcs::core;

using hlcs::tool::ModelKeySymbol;
using hlcs::tool::ModelValueSymbol;

// The Identity flag is looked at only when the type is none of the listed ones, so an item that
// has both a listed type and the flag shows the listed type.
const char* TypeName(uint16_t flags) {
  switch (UiTypeOf(flags)) {
    case kTypePickOne: return "PickOne";
    case kTypePickMany: return "PickMany";
    case kTypeBoolean: return "Boolean";
    case kTypeNumeric: return "Numeric";
    case kTypeString: return "String";
    case kTypePickPage: return "PickPage";
    case kTypePickSlot: return "PickSlot";
    case kTypeFontTbl: return "FontTbl";
    default: return (flags & kTypeIdentity) ? "Identity" : "other";
  }
}

// PrintItem - one item; its option values are named as values of `valueSetting` (an Identity item's options are
// those of the item it repeats, whose setting names them).
void PrintItem(const ModelItem& item, uint16_t valueSetting) {
  std::printf("  %s", ModelKeySymbol(item.keyword));
  // The variant field has two meanings: for an Identity item it is the keyword of the item it
  // repeats, printed below, and for other items a variant number, shown when it is not 0.
  if (item.variant && !(item.typeFlags & kTypeIdentity)) std::printf(" (variant %u)", item.variant);
  std::printf(": %s", TypeName(item.typeFlags));
  if (item.typeFlags & kTypeIdentity) std::printf(", repeats %s", ModelKeySymbol(item.variant));
  if (item.typeFlags & kTypeUnknownFlag) std::printf(", not offered");
  std::printf(", setting %u", item.settingId);
  if (item.data && IsListType(item.typeFlags)) {
    const auto& options = item.data->options;
    std::printf(", %zu options", options.size());
    // The default is an index into the options, not a value. With three options, 2 names the last
    // one, and 3 is out of range and leaves the default out.
    if (item.def < options.size()) std::printf(", default %s", ModelValueSymbol(valueSetting, options[item.def].value));
    std::printf("\n    options:");
    for (const auto& o : options) std::printf(" %s", ModelValueSymbol(valueSetting, o.value));
  }
  std::printf("\n");
}

// The findings go to stdout as they are gathered, and the verdict comes last. A file that cannot
// be read or parsed ends the check early, with a line on stderr and no report.
int Check(const char* file) {
  std::string bytes, why;
  if (!hlcs::tool::ReadModelForCheck(file, &bytes, &why)) {
    std::fprintf(stderr, "hlcs model check: %s\n", why.c_str());
    return kExitFailed;
  }
  auto ctx = ParseModelBytes(bytes.data(), bytes.size());
  if (!ctx) {
    std::fprintf(stderr, "hlcs model check: %s could not be read (out of memory)\n", file);
    return kExitFailed;
  }
  const ParseStats& st = ctx->stats;
  std::string version;
  // Each UTF-16 unit outside ASCII becomes one question mark, so a character stored as a surrogate
  // pair shows as two.
  for (const char16_t* v = ctx->fileVersion; *v; ++v) version += static_cast<char>(*v < 0x80 ? *v : '?');
  std::printf("%s: file version \"%s\"%s\n", file, version.c_str(),
              version == "9.00" ? "" : " (not 9.00: no cache file would be written)");
  std::printf("items: %zu\n", ctx->items.size());
  size_t options = 0;
  for (const auto& item : ctx->items) {
    // An Identity item whose repeated item is not found falls back to its own setting for naming
    // the values.
    uint16_t valueSetting = item->settingId;
    if (item->typeFlags & kTypeIdentity)
      if (auto repeated = ctx->itemByKey.find(item->variant); repeated != ctx->itemByKey.end())
        valueSetting = repeated->second->settingId;
    PrintItem(*item, valueSetting);
    // Only list items with variant 0 add to the total: an item with 5 options and its variant 1
    // with 4 add 5, not 9. The total can therefore be lower than the sum of the counts printed per
    // item.
    if (item->data && IsListType(item->typeFlags) && item->variant == 0) options += item->data->options.size();
  }
  std::printf("options: %zu\n", options);
  std::printf("rules: %zu Judge, %zu Item, %zu Action, %zu Transact, %zu AlertAction, %zu Alert, %zu Exclusive rows\n",
              ctx->judges.size(), ctx->itemRules.size(), ctx->actions.size(), ctx->transacts.size(),
              ctx->alertActions.size(), ctx->alerts.size(), ctx->exclusiveRows.size());
  int groups = 0;
  // The group table can have empty slots, so the filled ones are counted instead of taking its
  // size.
  for (const auto& g : ctx->commandGroups) groups += g ? 1 : 0;
  std::printf("command strings: %zu, command groups: %d, device fonts: %zu, font cartridges: %zu\n",
              ctx->commandStrings.size(), groups, ctx->deviceFonts.size(), ctx->fontCartridges.size());
  std::printf("statements: %u read, %u not accepted, %u dropped for syntax, %u taken in part; lines outside any "
              "statement: %u\n",
              st.statements, st.skipped, st.syntaxErrors, st.takenInPart, st.linesOutside);
  // Everything that reads the items and rules has to run before the image is packed, as packing
  // releases them from the parse.
  const hlcs::tool::ModelReport report = hlcs::tool::ReportModel(*ctx);
  std::printf("page geometry: %zu paper and resolution pairs offered, %zu without a printable-area row\n",
              report.papersAtResolutions, report.withoutGeometry);
  for (const auto& f : report.findings) std::printf("  line %u: %s%s\n", f.line, f.note ? "note: " : "", f.text.c_str());
  std::printf("sheet controls of a setting without its item: %zu\n", report.unboundControls.size());
  for (const auto& c : report.unboundControls) std::printf("  %s\n", c.c_str());
  const std::vector<std::string> unavailable = hlcs::tool::ListUnboundSheetControls(*ctx);
  std::printf("sheet controls bound to no setting and given no item, shown unavailable: %zu\n", unavailable.size());
  for (const auto& c : unavailable) std::printf("  %s\n", c.c_str());
  // The first reason found is the one reported: where the model stopped, then that no job can
  // print, then unknown entries, then what was passed over. Later ones are looked at only while
  // the text is still empty.
  std::string stopped = hlcs::tool::WhereModelStopped(*ctx);
  if (stopped.empty() && !report.noJob.empty()) stopped = "no job can print: " + report.noJob;
  if (stopped.empty()) stopped = report.unknownEntries;
  if (stopped.empty()) stopped = hlcs::tool::PassedOverReason(report);
  bool failed = !stopped.empty();
  size_t imageSize = 0;
  // The count is taken just before packing, so a higher one afterwards shows that memory failed
  // during the build. With 2 before and 3 after, the image line says out of memory.
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  uint8_t* image = PackModelImage(*ctx, &imageSize);  // releases the parse's items and rules
  // Relocation is tried only on an image that was packed, and a failure of either step counts as
  // not built.
  const bool built = image && RelocateModelImage(image, imageSize);
  if (!built) {
    std::printf("image: could not be built%s\n", HlcsGetMemoryFailures() != memoryFailures ? " (out of memory)" : "");
    // This can fail a model that had no reason to stop; the text stays empty, and the error line
    // below then takes its reason from the image failure.
    failed = true;
  } else {
    std::printf("image: %zu bytes\n", imageSize);
  }
  FreeModelImage(image);
  if (!stopped.empty()) std::printf("stopped: %s\n", stopped.c_str());
  // The reason a model is refused is also the command's one error line.
  if (failed) {
    // Buffered stdout is written out first, so that the error line follows the report when both
    // streams go to the same place.
    std::fflush(stdout);
    hlcs::tool::Failed("model check",
                       std::string(file) + ": " + (stopped.empty() ? hlcs::tool::ImageFailure(memoryFailures) : stopped));
  }
  return failed ? kExitFailed : kExitOk;
}

}  // namespace

// The arguments arrive with the command's name first, so a count of 3 means the name, check and
// FILE. The count is tested before the subcommand is read.
int RunModelCommand(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr, "usage: hlcs model check FILE\n");
    return kExitUsage;
  }
  return Check(argv[2]);
}
