// File access of the model compiler: read-only views, last-write times, whole-file writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::core {

// The largest model or cache file the compiler opens.
constexpr size_t kMaxModelFileBytes = 64u << 20;

// MapFileReadOnly - maps a whole file read-only; the caller unmaps `*base` with UnmapViewOfFile.
// Fails for a missing, empty or too large file.
bool MapFileReadOnly(const char16_t* path, const uint8_t** base, size_t* size);
void UnmapFileView(const uint8_t* base);
// GetModelDataFilePath - the printer's model file (the driver's data file), a new string the caller
// frees with FreeMem, or nullptr.
char16_t* GetModelDataFilePath(void* printer);

}  // namespace hlcs::core
