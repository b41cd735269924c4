// Compiling a model description in memory as the host checks it: without a cache file, with where it stopped.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hlcs::core {
struct ModelParseContext;
}

namespace hlcs::tool {

struct ModelReport;

// ReadModelForCheck - the model file's bytes (at most the compiler's file limit); false with a one-line
// reason: the file cannot be read, is empty or is too large.
bool ReadModelForCheck(const char* file, std::string* bytes, std::string* why);
// WhereModelStopped - why a parse is no usable model: "" for a parse that reads to its end and has
// items, else where it stopped ("the statement of line N is not finished ...", "holds no items ...").
std::string WhereModelStopped(const core::ModelParseContext& ctx);
// PassedOverReason - "" when the parse took every statement, line, piece and symbol of the model, else the first
// thing it passed over by line ("line N: what, why") and how many more there are, from the model's report: a model
// cut short without a word is no usable model.
std::string PassedOverReason(const ModelReport& report);
// ImageFailure - why a model's image could not be built: "its image could not be built", followed by
// " (out of memory)" where memory failed since the thread's count of memory failures (HlcsGetMemoryFailures) was
// `memoryFailures`.
std::string ImageFailure(unsigned long long memoryFailures);
// CompileModelForCheck - reads, parses, packs and relocates a model file in memory; "" when it compiles
// into a usable model, else the one-line reason (with the file's name where the reason is its content). A
// model that lacks an item every job needs, or of which the parse passed over anything, is no usable model.
// findings, when given, receives the report's findings other than notes, one line each ("line N: ...",
// ReportModel).
std::string CompileModelForCheck(const char* file, std::vector<std::string>* findings = nullptr);

}  // namespace hlcs::tool
