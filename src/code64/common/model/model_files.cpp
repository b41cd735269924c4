// File access of the model compiler over the platform's file and spooler services.
#include "model/model_files.h"

#include <cstring>

#include "base/memory.h"
#include "win/file.h"
#include "win/spooler.h"

namespace hlcs::core {

bool MapFileReadOnly(const char16_t* path, const uint8_t** base, size_t* size) {
  if (!path || !base) return false;
  *base = nullptr;
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || low == 0 || low > kMaxModelFileBytes) {
    CloseHandle(file);
    return false;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (mapping) CloseHandle(mapping);
  CloseHandle(file);
  if (!view) return false;
  *base = static_cast<const uint8_t*>(view);
  if (size) *size = low;
  return true;
}

void UnmapFileView(const uint8_t* base) {
  if (base) UnmapViewOfFile(base);
}

char16_t* GetModelDataFilePath(void* printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  auto* buffer = static_cast<BYTE*>(AllocZero(needed));
  if (!buffer) return nullptr;
  char16_t* result = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, buffer, needed, &needed)) {
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer);
    if (info->pDataFile) {
      size_t n = 0;
      while (info->pDataFile[n]) ++n;
      result = static_cast<char16_t*>(AllocZero((n + 1) * sizeof(char16_t)));
      if (result) std::memcpy(result, info->pDataFile, n * sizeof(char16_t));
    }
  }
  FreeMem(buffer);
  return result;
}

}  // namespace hlcs::core
