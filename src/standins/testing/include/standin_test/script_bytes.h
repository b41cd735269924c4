// Scripting the stand-ins from arbitrary bytes, for fuzz targets whose input also decides what the
// outside libraries answer: odd sizes, lying needed sizes and counts, texts without a zero, and
// failures at every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standin_test/bidi.h"
#include "standin_test/jobcode.h"

namespace hlcs::standin::test {

// ScriptBytes - the input read as a stream of small decisions. Past its end every read answers
// 0 or empty, so any input, even an empty one, makes a whole script.
class ScriptBytes {
 public:
  ScriptBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Dword();
  // Below - a number from 0 to n - 1 (0 for n 0).
  uint32_t Below(uint32_t n);
  // Rarely - true one time in n; never for input that has run out (zeros make the usual case).
  bool Rarely(uint32_t n) { return n > 1 && Below(n) == n - 1; }
  // Bytes - up to max bytes, the count read first.
  std::vector<BYTE> Bytes(size_t max);
  // Text - up to max printable ASCII characters.
  std::string Text(size_t max);
  // Error - an error code, mostly 0 (always for input that has run out); otherwise one the
  // callers tell apart, or any.
  DWORD Error();
  // What is left of the input, for the caller's own use.
  const uint8_t* Rest() const { return data_ + at_; }
  size_t RestSize() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// JobCodeScriptFromBytes - a job-code library script: refused versions, failures of every
// operation and item, and per item a stored value or a scripted answer whose needed size may be
// far beyond the bytes, odd, or 0.
JobCodeScript JobCodeScriptFromBytes(ScriptBytes& in);

// BidiDeviceFromBytes - a device whose answers may be short, empty, oversized or of lying counts,
// whose names may lack their zero, and whose calls may fail with any last error. The model name
// is the given one unless the input replaces it.
BidiDevice BidiDeviceFromBytes(ScriptBytes& in, const std::u16string& model);

}  // namespace hlcs::standin::test
