// The model-description reader: statements cut from the file's bytes and handed to their keyword's handler.
#pragma once

#include <cstddef>
#include <memory>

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
// GetModelTextVersion - the same from model text in memory (the buffer is left as it is when none).
void GetModelTextVersion(const void* bytes, size_t size, char16_t* buffer);

}  // namespace hlcs::core
