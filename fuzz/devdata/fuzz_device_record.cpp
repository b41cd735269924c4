// Fuzz target: a device's reply and device ID applied to a device record as a monitor hands them in, with
// the query they answer and the groups it requires, then everything the monitor shows from the record.
//
// Input: byte 0 selects (bit 0 the query rides in the reply, bit 1 an emulation reply, bit 2 a device
// ID follows, bits 3-7 the kind and language); bytes 1-4 the groups asked and required; byte 5 where the
// rest splits into the PJL reply and the device ID.
#include <cstdint>
#include <cstring>

#include "pjl_query.h"
#include "record_cleanup.h"
#include "record_views.h"
#include "reply_apply.h"

namespace {
constexpr size_t kHeader = 6;
constexpr uint32_t kHlcsEmulation = 15;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseLibraryResources();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumdat;
  if (size < kHeader) return 0;
  const uint8_t select = data[0];
  uint32_t groups;
  memcpy(&groups, data + 1, 4);
  const size_t rest = size - kHeader;
  const size_t split = (select & 4) ? rest * data[5] / 255 : rest;
  const uint8_t* reply = data + kHeader;
  const uint8_t* id = reply + split;
  const bool emulation = select & 2;

  PrnInfoEx rec{};
  rec.version = kMinRecordVersion;
  const uint32_t code = kHlcsEmulation;
  CentroData* root = AddDataItem(nullptr, emulation ? kItemEmulReply : kItemReply, emulation ? &code : nullptr,
                                 emulation ? 4 : 0);
  if (!root) return 0;
  if (select & 1) {
    if (CentroData* query = AddDataItem(nullptr, kItemQuery, nullptr, 0)) {
      if (emulation) BuildEmulUniqQuery(&rec, kHlcsEmulation, query);
      else BuildPjlQuery(&rec, groups, query);
      LinkDataItem(root, query);
    }
  }
  // The reply items exactly as received: no terminator after them.
  if (split) AddDataItem(root, kItemPjlText, reply, uint32_t(split));
  if (select & 4) AddDataItem(root, kItemDeviceId, id, uint32_t(rest - split));
  ApplyCentroData(root, groups, &rec);
  FreeDataTree(root);

  SelectLanguageOf(select >> 3);
  ShowRecord(KindOf(select >> 3), &rec, groups);
  FreeRecordLists(&rec);
  return 0;
}
