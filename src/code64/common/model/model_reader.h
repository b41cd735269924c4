// The model-description reader: statements cut from the file's bytes and handed to their keyword's handler.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "model/model_parse.h"

namespace hlcs::core {

struct ModelReader;
ModelReader* OpenModelReader(const char16_t* path);
// OpenModelReaderOnBytes - a reader over bytes held by the caller (tests, fuzzing, the check command).
ModelReader* OpenModelReaderOnBytes(const void* bytes, size_t size);
void CloseModelReader(ModelReader* r);
int ReadModelByte(ModelReader* r, unsigned char* out);
int ReadModelStatement(ModelStatement& st, ModelReader* r);
int DispatchModelStatement(ModelParseContext& ctx, ModelStatement& st);
std::unique_ptr<ModelParseContext> ParseModelFile(const char16_t* path);
std::unique_ptr<ModelParseContext> ParseModelBytes(const void* bytes, size_t size);
// GetModelFileVersion - the first "FileVersion" value, into at most 14 characters and a NUL; always 1.
int GetModelFileVersion(const char16_t* path, char16_t* buffer);
// ReadModelFileVersion - the same from a model file open for reading (a HANDLE) at its start.
void ReadModelFileVersion(void* file, char16_t* buffer);
// GetModelTextVersion - the same from model text in memory (the buffer is left as it is when none); false when the
// text could not be read for it (empty, past the bound, or memory that ran out).
bool GetModelTextVersion(const void* bytes, size_t size, char16_t* buffer);

// What a parse did not take, noted for the check command with its line and why; the driver's parse notes the
// same and goes on as before.
// NotePassedOver - notes one thing passed over (the first kMaxPassedOver are kept, all are counted).
void NotePassedOver(ModelParseContext& ctx, uint32_t line, std::string what);
// CountsOnly - true when a note made now would not be kept: it is then counted here, and need not be written.
bool CountsOnly(ModelParseContext& ctx);
// StatementText - the statement as written up to its colon: '*', keyword and options.
std::string StatementText(const ModelStatement& st);
// CountLineEnds - the line ends among bytes [from, to) of `text`: a CR, an LF and a CR LF end one line each.
uint32_t CountLineEnds(std::string_view text, size_t from, size_t to);
// LineInValue - the file line of byte `offset` of the value of the statement being handled (`value`, as written).
uint32_t LineInValue(ModelParseContext& ctx, std::string_view value, size_t offset);
// WordAt - the bytes of `text` from `at` up to a blank, a line end or its end.
std::string_view WordAt(std::string_view text, size_t at);
// WrittenValue - the value of the statement being handled as the file holds it (the scanners change their copy).
std::string_view WrittenValue(const ModelParseContext& ctx, const ModelStatement& st);
// A piece of a statement that is the statement as a whole (its options), not a place in its value.
constexpr size_t kWholeStatement = SIZE_MAX;
// PieceText - the note on a piece of the statement being handled at byte `offset` of its value as written (or
// kWholeStatement): the statement, the line holding the piece when it is not the statement's first, and why; *line
// receives the piece's line.
std::string PieceText(ModelParseContext& ctx, const ModelStatement& st, size_t offset, const std::string& why,
                      uint32_t* line);
// NotePiece - notes such a piece as passed over.
void NotePiece(ModelParseContext& ctx, const ModelStatement& st, size_t offset, const std::string& why);
// Named - a word of the model for a note; an empty one (or none) is said as such.
std::string Named(const char* word);
// PendingReference - for a reference of the statement being handled to `target` ((uint64_t)kind << 32 | number;
// kind 0-5 a rule table, kCommandStringTarget a CommandString) that the model lacks so far: a new pending note for
// the caller to fill in, noted if the model still lacks the target when the file has been read; nullptr when a
// reference to the same target is already pending (this one is counted with it).
constexpr uint32_t kCommandStringTarget = 6;
PendingRef* PendingReference(ModelParseContext& ctx, uint64_t target);
// ShownLine - the line of `text` that holds byte `offset`, blanks trimmed, quoted, control and non-ASCII bytes
// written as <XX>, cut after about 72 characters; a line that starts far before the offset is shown from there.
std::string ShownLine(std::string_view text, size_t offset);
// PassedOverLines - "lines A to B are passed over", or "the rest of line A is passed over" when B is A.
std::string PassedOverLines(uint32_t first, uint32_t last);

}  // namespace hlcs::core
