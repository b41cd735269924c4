// The application's request block and the choices block in the DEVMODE's common header: the job choices an
// application asks for, applied while its DEVMODE is merged, and the choices the printer offers, handed back.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

constexpr uint32_t kApplicationBlockBytes = 32;
constexpr uint32_t kOffChoicesBlock = 317;  // pdmTcomCaps, right after the request block
// The request block's bytes.
enum RequestByte : uint32_t {
  kRequestKind = 0, kRequestValid = 1, kRequestDuplex = 2, kRequestSort = 3, kRequestPunch = 4, kRequestStaple = 5,
  kRequestTray = 6, kRequestResolution = 7, kRequestPrintArea = 8, kRequestScale = 10, kRequestNup = 12,
  kRequestPaper = 13
};
enum RequestKind : uint8_t { kRequestDefaults = 2, kRequestDevice = 3, kRequestDefaultsStoredDevice = 4 };

// ApplyRequestBlock - the request of the block in devmode (the merge's copy of the incoming DEVMODE, 1,236 bytes):
// the choices written into it through the session. 1 done or nothing asked, 0 out of memory or a failed device
// query.
int ApplyRequestBlock(SettingsSession* s, core::SettingsRecord* devmode);
// PublishApplicationCapabilities - the choices block written into the session's record, the request consumed.
int PublishApplicationCapabilities(SettingsSession* s);
// BuildChoicesBlock - the 32 bytes of the choices block for the session's printer.
int BuildChoicesBlock(SettingsSession* s, uint8_t* out);
// SetFieldIfListed - writes the value when the setting may be changed by a request: its bit, else 0.
uint32_t SetFieldIfListed(SettingsSession* s, uint32_t id, uint64_t value);
// ApplyListedAssignments - the assignment rules of every listed setting whose bit is in mask, in list order.
void ApplyListedAssignments(SettingsSession* s, uint32_t mask);
// ListOutputTrayChoices - the output-tray codes offered and not hidden (into buffer when given); -1 without a list.
int ListOutputTrayChoices(SettingsSession* s, uint32_t* buffer);

}  // namespace hlcs::ui
