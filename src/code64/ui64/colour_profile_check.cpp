// The colour-profile file check: the signature bytes of the profile header that the printer's own profiles carry.
#include <cstdint>

#include "core_variant.h"
#include "win/windows.h"

namespace hlcs::ui {

namespace {

// The header fields compared, in this order: the preferred colour-management module, the device class, the
// colour space, the profile-file signature and the device manufacturer.
struct SignatureField {
  uint32_t offset;
  char bytes[4];
};
constexpr SignatureField kSignatures[] = {
    {4, {'H', 'L', 'C', 'S'}}, {12, {'p', 'r', 't', 'r'}}, {20, {'R', 'G', 'B', ' '}},
    {36, {'a', 'c', 's', 'p'}}, {48, {'T', 'L', 'V', 'O'}},
};
constexpr uint32_t kHeaderBytes = 52;

}  // namespace

int CheckColorProfileFile(const char16_t* path) {
  if (!path || !path[0]) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  uint8_t header[kHeaderBytes] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, header, kHeaderBytes, &got, nullptr) && got == kHeaderBytes;
  CloseHandle(file);
  if (!read) return 0;
  for (const SignatureField& field : kSignatures)
    for (uint32_t i = 0; i < 4; ++i)
      if (header[field.offset + i] != static_cast<uint8_t>(field.bytes[i])) return 0;
  return 1;
}

}  // namespace hlcs::ui
