// Compiling a model description in memory as the host checks it: without a cache file, with where it stopped.
#include "model_compile.h"

#include "hlcs/host.h"
#include "host_root.h"
#include "model/model_cache.h"
#include "model/model_files.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "model/model_reloc.h"
#include "model_report.h"

namespace hlcs::tool {

// Takes a model file through reading, parsing, reporting, packing and relocating, and turns the
// first stage that objects into a one-line reason; an empty string means the model passed. The
// helpers that judge the parse, the report or the image return their reason without the file's
// name, which CompileModelForCheck puts in front. The report has to be made before packing,
// because packing releases the parse's items.
bool ReadModelForCheck(const char* file, std::string* bytes, std::string* why) {
  if (!ReadHostFile(file, core::kMaxModelFileBytes, bytes, why)) return false;
  if (bytes->empty()) *why = std::string(file) + " is empty";
  return !bytes->empty();
}

std::string WhereModelStopped(const core::ModelParseContext& ctx) {
  // Tested before the item count, so a file whose open statement leaves no items is still reported
  // by its line; zero means no unfinished statement.
  if (ctx.stats.unfinishedLine)
    return "the statement of line " + std::to_string(ctx.stats.unfinishedLine) +
           " is not finished at the end of the file (open quote or brace, or no line end)";
  if (ctx.items.empty()) return "it holds no items (not a usable model description)";
  return {};
}

std::string PassedOverReason(const ModelReport& report) {
  for (const ModelFinding& f : report.findings) {
    if (!f.passedOver) continue;
    std::string why = "line " + std::to_string(f.line) + ": " + f.text;
    // The total includes pieces beyond the listed findings: a count of 3 gives "and 2 more".
    if (report.passedOver > 1)
      why += " (and " + std::to_string(report.passedOver - 1) + " more passed over: hlcs model check names them)";
    return why;
  }
  return {};
}

std::string ImageFailure(unsigned long long memoryFailures) {
  return std::string("its image could not be built") +
         (HlcsGetMemoryFailures() != memoryFailures ? " (out of memory)" : "");
}

std::string CompileModelForCheck(const char* file, std::vector<std::string>* findings) {
  std::string bytes, why;
  if (!ReadModelForCheck(file, &bytes, &why)) return why;
  auto ctx = core::ParseModelBytes(bytes.data(), bytes.size());
  if (!ctx) return std::string(file) + " could not be read (out of memory)";
  const ModelReport report = ReportModel(*ctx);
  // Handed over before any verdict, so the caller also gets them for a model refused below.
  if (findings)
    for (const ModelFinding& f : report.findings)
      if (!f.note) findings->push_back("line " + std::to_string(f.line) + ": " + f.text);
  why = WhereModelStopped(*ctx);
  if (why.empty() && !report.noJob.empty()) {
    why = report.noJob;
    const uint32_t passed = ctx->stats.skipped + ctx->stats.syntaxErrors;
    if (passed) why += " (" + std::to_string(passed) + " statements passed over: hlcs model check names them)";
  }
  // Dropped group entries also count as passed over, so this more specific reason must come before
  // PassedOverReason.
  if (why.empty()) why = report.unknownEntries;
  if (why.empty()) why = PassedOverReason(report);
  if (!why.empty()) return std::string(file) + ": " + why;
  size_t size = 0;
  // Taken just before packing, so earlier memory failures are not blamed on the image.
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  uint8_t* image = core::PackModelImage(*ctx, &size);
  bool ok = image && core::RelocateModelImage(image, size);
  core::FreeModelImage(image);
  return ok ? std::string() : std::string(file) + ": " + ImageFailure(memoryFailures);
}

}  // namespace hlcs::tool
