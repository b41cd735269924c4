// File access of the model compiler: model texts read whole, what identifies them, the printer's model file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// The largest model or cache file the compiler opens.
constexpr size_t kMaxModelFileBytes = 64u << 20;

// ModelSource - what identifies the model text an image was built from.
struct ModelSource {
  uint64_t size = 0;
  uint64_t lastWrite = 0;  // FILETIME
  uint64_t checksum = 0;   // ModelTextChecksum of the bytes
  bool operator==(const ModelSource&) const = default;
};

// ModelText - a model file's bytes in one block of its own, and their source.
struct ModelText {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  ModelSource source;
};

// ReadModelText - reads a whole model file into memory. The bytes are what the file held at one moment:
// when its size or last-write time moves while it is read (another program rewrites it), it is read
// again, and after a few tries the read fails with ERROR_SHARING_VIOLATION. (A file that another
// program is writing in place may be read part written, as any reader sees it; never as bytes of two
// versions.) Fails also for a missing, empty or too large file (the last error says why). The caller
// frees the text with FreeModelText. The block holds at least `reserve` bytes, so that the caller may read
// other bytes into it once done with the text.
bool ReadModelText(const char16_t* path, ModelText* out, size_t reserve = 0);
void FreeModelText(ModelText* text);
// ModelTextChecksum - a 64-bit checksum of model text, as the cache file records it.
uint64_t ModelTextChecksum(const void* bytes, size_t size);
// GetModelDataFilePath - the printer's model file (the driver's data file), a new string the caller
// frees with FreeMem, or nullptr.
char16_t* GetModelDataFilePath(void* printer);
// GetSessionModelDataFilePath - the same for a session: from the facts its open already fetched, while it opens.
char16_t* GetSessionModelDataFilePath(const SettingsSession* s);

}  // namespace hlcs::core
