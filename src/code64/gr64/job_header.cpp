// The job header records the library writes itself.
#include "job_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "record/access.h"
#include "record/record.h"
#include "win/nls.h"

namespace hlcs::gr {
namespace {

constexpr char kJobNameStart[] = "@PJL SET JOBNAME = \"";
constexpr char kJobNameEnd[] = "\"\r\n";
static_assert(sizeof kJobNameStart - 1 + kJobNameBytesMax + sizeof kJobNameEnd - 1 == kJobNamePayloadMax);
constexpr uint32_t kNotificationBytes = 37;

}  // namespace

uint32_t JobNamePayload(const char* name, uint32_t length, char out[kJobNamePayloadMax]) {
  uint32_t at = sizeof kJobNameStart - 1;
  std::memcpy(out, kJobNameStart, at);
  const uint32_t limit = at + kJobNameBytesMax;
  for (uint32_t i = 0; name && i < length && at < limit; ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0x80 && IsDBCSLeadByte(b)) {
      // A double-byte character goes whole, or not at all.
      if (i + 1 >= length || at + 2 > limit) break;
      out[at++] = char(b);
      out[at++] = name[++i];
      continue;
    }
    // The name stays one quoted value on one line.
    out[at++] = b == '"' ? '\'' : b < 0x20 || b == 0x7F ? ' ' : char(b);
  }
  std::memcpy(out + at, kJobNameEnd, sizeof kJobNameEnd - 1);
  return at + uint32_t(sizeof kJobNameEnd - 1);
}

BOOL WriteJobNameRecord(CommandStream* cs, const char* name, uint32_t length) {
  char payload[kJobNamePayloadMax];
  return WriteRecord(cs, kRecordJobHeader, payload, JobNamePayload(name, length, payload));
}

uint16_t NotificationValue(core::SettingsSession* s) {
  using core::GetSetting;
  namespace S = core::Setting;
  uint64_t supported = GetSetting(s, S::pdmSupportFunc2SelectJobComplete) + 2 * GetSetting(s, S::pdmSupportFunc2SelectJobErr);
  uint64_t chosen = GetSetting(s, S::pdmFunc2SelectJobComplete) + 2 * GetSetting(s, S::pdmFunc2SelectJobErr);
  return uint16_t(supported & chosen);
}

BOOL WriteNotificationRecord(CommandStream* cs, core::SettingsSession* s) {
  char payload[kNotificationBytes + 1];
  int n = snprintf(payload, sizeof payload, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n", NotificationValue(s) & 0xFF);
  return WriteRecord(cs, kRecordJobHeader, payload, uint32_t(n));
}

BOOL WriteSettingsRecord(CommandStream* cs, core::SettingsSession* s) {
  core::SettingsRecord* record = core::GetSettingsRecord(s);
  if (!record) return FALSE;
  uint32_t extent = core::LoadU16(record, offsetof(DEVMODEW, dmSize)) +
                    uint32_t(core::LoadU16(record, offsetof(DEVMODEW, dmDriverExtra)));
  // The record sent is the DEVMODE and its private part; a larger extent reaches no further than the record.
  uint32_t length = std::min(std::max(extent, core::kDevmodeSize), core::kSettingsRecordSize);
  return WriteRecord(cs, kRecordSettings, record->bytes, length);
}

}  // namespace hlcs::gr
