// Test support: writing job streams record by record and command by command.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hlcs::test {

// JobBuilder - a job file as bytes: records with their headers, commands in 4-byte units.
class JobBuilder {
 public:
  JobBuilder& Record(uint8_t type, const std::string& payload) {
    bytes.push_back(type);
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});  // undefined bytes
    Put32(bytes, uint32_t(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  // A normal page: header text, empty record, the commands in one or more chunks, trailer text.
  JobBuilder& Page(const std::vector<std::string>& chunks, const std::string& header = "@PJL PAGE \r\n") {
    Record(0xF4, header).Record(0xF0, "");
    for (const auto& c : chunks) Record(0xF5, c);
    return Record(0xF1, "@PJL END PAGE \r\n");
  }
  static void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  }
  static std::string Words(std::initializer_list<uint32_t> words) {
    std::string s;
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) s += char(w >> (8 * i));
    return s;
  }
  static std::string PageStart() { return Words({0x60, 4960, 7016, 600u | (600u << 16)}); }
  static std::string PageEnd() { return Words({0x61}); }
  std::vector<uint8_t> bytes;
};

}  // namespace hlcs::test
