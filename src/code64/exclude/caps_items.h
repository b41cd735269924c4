// The capability items: the row tables by interface version and the dispatch of an id to its handler.
#pragma once

#include <cstdint>

#include "item_api.h"

namespace hlcs::exc {

enum CapsGate : uint8_t { kGateNone, kGateNode, kGateTerminal };

struct CapsItemRow;
using CapsHandler = int32_t (*)(SettingsSession* s, const CapsItemRow& row, void* buffer);

struct CapsItemRow {
  uint32_t id;
  uint32_t supported;  // 0: never answered
  uint32_t primary;    // the setting the gate of kind Node asks about
  CapsGate gate;
  CapsHandler handler;
  uint32_t arg;  // the setting (or number) the handler asks about
};

// GetCapsItemRow - the row of an id at a version (the current one for -1): the low range, the high range, or
// the extra row 0x30000; none otherwise.
const CapsItemRow* GetCapsItemRow(uint32_t id, int version = -1);
// CallCapsHandler - an ordinary capability through its row, gates and last-error rules.
int32_t CallCapsHandler(SettingsSession* s, uint32_t id, void* buffer);
// DispatchGetCaps - the routing of HLCSDrvGetCaps below the global mutex.
int32_t DispatchGetCaps(SettingsSession* s, uint32_t id, void* buffer);
// GetSupportedStatusBitmap - capability 0: the supported status ids, 32 or 64 bytes by version.
int32_t GetSupportedStatusBitmap(void* buffer);
// HeldCapsPrinter - the session's printer opened once for a run of capability calls on this thread (the
// aggregate block): the calls in its lifetime use it instead of opening the printer each.
class HeldCapsPrinter {
 public:
  explicit HeldCapsPrinter(SettingsSession* s);
  ~HeldCapsPrinter();
  HeldCapsPrinter(const HeldCapsPrinter&) = delete;
  HeldCapsPrinter& operator=(const HeldCapsPrinter&) = delete;
  bool ok() const { return printer_.ok(); }

 private:
  ApiPrinter printer_;
  SettingsSession* outer_;
};
// CapsAnswer - a capability's handler called directly, without the dispatcher's gates (0 without a row).
int32_t CapsAnswer(SettingsSession* s, uint32_t id, void* buffer);

}  // namespace hlcs::exc
