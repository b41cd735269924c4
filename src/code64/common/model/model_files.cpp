// File access of the model compiler over the platform's file and spooler services.
#include "model/model_files.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "model/model_image.h"
#include "storage/printer_info.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/spooler.h"

namespace hlcs::core {

namespace {

// How often a text that changes while it is read is read again, and the pause before each new try.
constexpr int kReadTries = 3;
constexpr DWORD kRetryPauseMs = 5;

// What tells one version of a file from the next: its size and last-write time.
struct FileState {
  uint64_t size = 0;
  uint64_t lastWrite = 0;
  bool operator==(const FileState&) const = default;
};

bool StateOf(HANDLE file, FileState* out) {
  LARGE_INTEGER size{};
  FILETIME time{};
  if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &time)) return false;
  out->size = static_cast<uint64_t>(size.QuadPart);
  out->lastWrite = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  return true;
}

inline uint64_t Rotl(uint64_t v, int bits) { return v << bits | v >> (64 - bits); }

}  // namespace

uint64_t ModelTextChecksum(const void* bytes, size_t size) {
  // Four lanes of multiply-rotate rounds over 8-byte words, then the tail byte by byte and a final mix.
  constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  size_t at = 0;
  for (; at + 32 <= size; at += 32)
    for (int k = 0; k < 4; ++k) lane[k] = Rotl(lane[k] + Load64(p + at + 8 * k) * kPrime2, 31) * kPrime1;
  uint64_t h = size;
  for (int k = 0; k < 4; ++k) h = (h ^ Rotl(lane[k], 7 * k + 1)) * kPrime1;
  for (; at < size; ++at) h = Rotl(h ^ p[at], 11) * kPrime2;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime1;
  return h ^ (h >> 32);
}

bool ReadModelText(const char16_t* path, ModelText* out, size_t reserve) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *out = ModelText{};
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD error = ERROR_SHARING_VIOLATION;  // the file kept changing while it was read
  for (int attempt = 0; attempt < kReadTries && !out->bytes; ++attempt) {
    if (attempt) Sleep(kRetryPauseMs);
    FileState before, after;
    if (!StateOf(file, &before)) {
      error = GetLastError();
      break;
    }
    if (before.size == 0 || before.size > kMaxModelFileBytes) {
      error = before.size ? ERROR_FILE_TOO_LARGE : ERROR_HANDLE_EOF;
      break;
    }
    // A read that does not fill the text's part of the block frees it.
    auto* block = static_cast<uint8_t*>(AllocForWrite(std::max<size_t>(before.size, reserve)));
    if (!block) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      break;
    }
    // A version is whole when the file has the same size and time after the read as before it.
    DWORD read = 0;
    bool whole = SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
                 ReadFile(file, block, static_cast<DWORD>(before.size), &read, nullptr) && read == before.size &&
                 StateOf(file, &after) && after == before;
    if (!whole) {
      FreeMem(block);
      continue;
    }
    out->bytes = block;
    out->size = before.size;
    out->source = {before.size, before.lastWrite, ModelTextChecksum(block, before.size)};
  }
  CloseHandle(file);
  if (!out->bytes) SetLastError(error);
  return out->bytes != nullptr;
}

void FreeModelText(ModelText* text) {
  if (!text) return;
  FreeMem(text->bytes);
  *text = ModelText{};
}

namespace {

// CopyDataFile - a new copy of the driver facts' data file, or none.
char16_t* CopyDataFile(const char16_t* dataFile) {
  if (!dataFile) return nullptr;
  size_t n = 0;
  while (dataFile[n]) ++n;
  auto* result = static_cast<char16_t*>(AllocZero((n + 1) * sizeof(char16_t)));
  if (result) std::memcpy(result, dataFile, n * sizeof(char16_t));
  return result;
}

}  // namespace

char16_t* GetModelDataFilePath(void* printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(GetDriverInfo(printer, 2));
  if (!info) return nullptr;
  char16_t* result = CopyDataFile(info->pDataFile);
  FreeMem(info);
  return result;
}

char16_t* GetSessionModelDataFilePath(const SettingsSession* s) {
  if (const DRIVER_INFO_3W* info = OpenDriverInfo(s)) return CopyDataFile(info->pDataFile);
  return GetModelDataFilePath(s->printer);
}

}  // namespace hlcs::core
