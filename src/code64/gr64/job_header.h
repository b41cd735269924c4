// The job header records the library writes itself: the job name, the completion notification and the job's
// settings record.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "stream.h"

namespace hlcs::gr {

// The job-name record's payload is at most 255 bytes: 20 for its start, 3 for its end, 232 for the name.
constexpr uint32_t kJobNamePayloadMax = 255;
constexpr uint32_t kJobNameBytesMax = 232;

// JobNamePayload - "@PJL SET JOBNAME = "", the name (at most 232 bytes; a double quote becomes a single quote,
// a control character a blank, a double-byte character that does not fit whole is dropped), ""\r\n". The
// payload's length; `out` holds 255 bytes.
uint32_t JobNamePayload(const char* name, uint32_t length, char out[kJobNamePayloadMax]);
BOOL WriteJobNameRecord(CommandStream* cs, const char* name, uint32_t length);
// NotificationValue - (S562 + 2 x S563) AND (S530 + 2 x S531): which of job completion and job error are asked
// for and supported.
uint16_t NotificationValue(core::SettingsSession* s);
// WriteNotificationRecord - "@PJL COMMENT NOTIFICATION = "0xNN" \r\n" (37 bytes).
BOOL WriteNotificationRecord(CommandStream* cs, core::SettingsSession* s);
// WriteSettingsRecord - the session's settings record from its first byte: dmSize + dmDriverExtra bytes, at
// least the 1,236 of a DEVMODE with its private part.
BOOL WriteSettingsRecord(CommandStream* cs, core::SettingsSession* s);

}  // namespace hlcs::gr
