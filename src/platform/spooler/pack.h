// Packing spooler answers into a caller's buffer: fixed structures first, then their strings and blocks.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "win/kernel.h"
#include "win/types.h"

namespace hlcs::spl {

// Packer - lays out an answer in two passes with the same code: a measuring pass
// (no buffer) that counts the bytes needed, then a filling pass into the caller's
// buffer. Structures take the front; strings and byte blocks follow, each block
// aligned to 8 bytes so that a DEVMODE inside is aligned as on Windows.
class Packer {
 public:
  // Measuring when base is null.
  Packer(BYTE* base, size_t fixedBytes) : base_(base), used_(fixedBytes) {}

  size_t used() const { return used_; }
  bool filling() const { return base_ != nullptr; }

  // Copies a string with its terminator; returns where it went (null while measuring).
  LPWSTR Str(std::u16string_view s) {
    size_t bytes = (s.size() + 1) * sizeof(WCHAR);
    used_ = (used_ + 1) & ~size_t{1};
    LPWSTR at = base_ ? reinterpret_cast<LPWSTR>(base_ + used_) : nullptr;
    if (at) {
      if (!s.empty()) memcpy(at, s.data(), s.size() * sizeof(WCHAR));
      at[s.size()] = 0;
    }
    used_ += bytes;
    return at;
  }

  // A string list ending in an extra terminator (MULTI_SZ); an empty list is one terminator pair.
  LPWSTR MultiStr(const std::vector<std::u16string>& items) {
    used_ = (used_ + 1) & ~size_t{1};
    LPWSTR first = base_ ? reinterpret_cast<LPWSTR>(base_ + used_) : nullptr;
    if (items.empty()) Str(u"");
    for (const auto& s : items) Str(s);
    Str(u"");
    return first;
  }

  // Copies a byte block aligned to 8 bytes; returns where it went (null while measuring or for no bytes).
  BYTE* Bytes(const void* data, size_t n) {
    if (n == 0) return nullptr;
    used_ = (used_ + 7) & ~size_t{7};
    BYTE* at = base_ ? base_ + used_ : nullptr;
    if (at) memcpy(at, data, n);
    used_ += n;
    return at;
  }

 private:
  BYTE* base_;
  size_t used_;
};

// The largest answer a DWORD size can name.
constexpr size_t kMaxAnswerBytes = 0xFFFFFFFFu;

// PackAnswer - the two-call size pattern over `count` structures of `one` bytes each at the front of the answer:
// packOne(i, at, packer) lays out structure i and the strings and blocks it points to (at is null while
// measuring, else where structure i goes). *needed gets the answer's size; FALSE with ERROR_INSUFFICIENT_BUFFER
// when the buffer is missing or smaller, FALSE with ERROR_NOT_ENOUGH_MEMORY (and *needed untouched) when the
// answer is larger than a DWORD names. An empty answer needs no buffer.
template <class PackOne>
BOOL PackAnswer(size_t count, size_t one, LPBYTE buf, DWORD cb, LPDWORD needed, PackOne&& packOne) {
  if (one != 0 && count > kMaxAnswerBytes / one) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const size_t fixed = count * one;
  Packer measure(nullptr, fixed);
  for (size_t i = 0; i < count; ++i) packOne(i, static_cast<BYTE*>(nullptr), measure);
  if (measure.used() > kMaxAnswerBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *needed = static_cast<DWORD>(measure.used());
  if (cb < measure.used() || (!buf && measure.used() > 0)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!buf) return TRUE;
  memset(buf, 0, fixed);
  Packer fill(buf, fixed);
  for (size_t i = 0; i < count; ++i) packOne(i, buf + i * one, fill);
  return TRUE;
}

}  // namespace hlcs::spl
