// Test support of the PJL template interpreter: a group's text as the job writes it.
#pragma once

#include <cstdint>
#include <string>

#include "pjl.h"
#include "record/session.h"

namespace hlcs::test {

// JobStartText - the text of the JobStart group, measured and written; "FAIL" when either pass fails or the two
// differ.
inline std::string JobStartText(core::SettingsSession* s) {
  const uint8_t* block = gr::GetCommandGroup(s, gr::kGroupJobStart);
  uint32_t measured = 0;
  if (gr::RunPjlTemplate(s, block, 0, nullptr, &measured) < 0) return "FAIL";
  std::string buf(measured + 4, '\xEE');
  uint32_t written = 0;
  if (gr::RunPjlTemplate(s, block, uint32_t(buf.size()), buf.data(), &written) < 0 || written != measured)
    return "FAIL";
  return buf.substr(0, written);
}

}  // namespace hlcs::test
