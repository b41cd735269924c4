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
// StatementText - the statement as written up to its colon: '*', keyword and options.
std::string StatementText(const ModelStatement& st);
// LineInValue - the file line of byte `offset` of the value of the statement being handled.
uint32_t LineInValue(const ModelParseContext& ctx, std::string_view value, size_t offset);
// ShownLine - the line of `text` that holds byte `offset`, blanks trimmed, quoted, control and non-ASCII bytes
// written as <XX>, cut after about 72 characters.
std::string ShownLine(std::string_view text, size_t offset);
// PassedOverLines - "lines A to B are passed over", or "the rest of line A is passed over" when B is A.
std::string PassedOverLines(uint32_t first, uint32_t last);

}  // namespace hlcs::core
