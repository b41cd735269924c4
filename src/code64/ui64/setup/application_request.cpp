// The application's request block in the DEVMODE's common header: the job choices an application asks for, applied
// to the merge's copy of its DEVMODE through the session.
#include "application_block.h"

#include <cstring>
#include <iterator>

#include "base/memory.h"
#include "devmode/record_build.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/paper_sync.h"
#include "application_codes.h"
#include "device_options.h"
#include "storage/option_discovery.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The settings a request may change, bit 1 << position.
constexpr uint32_t kApplicationKeys[] = {
    Setting::pdmGatherDesk,      Setting::pdmDstResolutionW,  Setting::pdmOutPaperSize,    Setting::pdmOutputTrayID,
    Setting::pdmFuncSelectScale, Setting::pdmFuncSelectNup,   Setting::pdmFuncSelectDuplex, Setting::pdmFuncSelectSort,
    Setting::pdmFuncSelectPunch, Setting::pdmFuncSelectStaple, Setting::pdmScaleType,      Setting::pdmScaleH,
    Setting::pdmNUPPOSTKind,     Setting::pdmNUPType,         Setting::pdmDuplexType,      Setting::pdmSortType,
    Setting::pdmPunchType,       Setting::pdmStapleType,      Setting::pdmExtPrintArea};
static_assert(std::size(kApplicationKeys) == 19);

constexpr uint64_t kUnlisted = ~uint64_t(0);  // all bits of the field set
constexpr uint32_t kScaleTypeManual = 1;

uint64_t Lookup(RequestChoice choice, uint32_t code) {
  for (const AppCode& c : kAppCodes)
    if (c.choice == choice && c.code == code) return static_cast<uint64_t>(static_cast<int64_t>(c.value));
  return kUnlisted;
}

// The output tray of a request code: the table, 5-13 as code + 10, 14 and 15 the first installed option's trays.
uint64_t TrayOf(SettingsSession* s, uint32_t code) {
  constexpr uint32_t kFirstNumbered = 5, kLastNumbered = 13, kNumberedOffset = 10, kOptionB = 14, kOptionA = 15;
  if (code >= kFirstNumbered && code <= kLastNumbered) return code + kNumberedOffset;
  if (code == kOptionB || code == kOptionA) {
    const DeviceOptionCode* option = FindFirstInstalledOption(s);
    if (!option || option->settingId < 0) return kUnlisted;
    return static_cast<uint64_t>(static_cast<int64_t>(code == kOptionB ? option->codeB : option->codeA));
  }
  return Lookup(RequestChoice::Tray, code);
}

// A switched choice: 1 off; other codes on, with the type.
uint32_t ApplySwitched(SettingsSession* s, uint8_t code, uint32_t switchId, uint32_t typeId, uint64_t type) {
  if (code == 0) return 0;
  if (code == 1) return SetFieldIfListed(s, switchId, 0);
  return SetFieldIfListed(s, switchId, 1) | SetFieldIfListed(s, typeId, type);
}

// Bytes 2 to 13 of a request into the session's settings; the listed settings' bits.
uint32_t ApplyChoices(SettingsSession* s, const uint8_t* r) {
  uint32_t mask = SetFieldIfListed(s, Setting::pdmGatherDesk, 0);
  const auto numbered = [](uint8_t code) -> uint64_t { return code >= 2 && code <= 4 ? code - 1u : kUnlisted; };
  mask |= ApplySwitched(s, r[kRequestDuplex], Setting::pdmFuncSelectDuplex, Setting::pdmDuplexType,
                        numbered(r[kRequestDuplex]));
  mask |= ApplySwitched(s, r[kRequestSort], Setting::pdmFuncSelectSort, Setting::pdmSortType,
                        Lookup(RequestChoice::Sort, r[kRequestSort]));
  SetSetting(s, Setting::dmCollate, GetSetting(s, Setting::pdmFuncSelectSort) ? 1 : 0);
  mask |= ApplySwitched(s, r[kRequestPunch], Setting::pdmFuncSelectPunch, Setting::pdmPunchType,
                        numbered(r[kRequestPunch]));
  mask |= ApplySwitched(s, r[kRequestStaple], Setting::pdmFuncSelectStaple, Setting::pdmStapleType,
                        Lookup(RequestChoice::Staple, r[kRequestStaple]));
  if (r[kRequestTray]) mask |= SetFieldIfListed(s, Setting::pdmOutputTrayID, TrayOf(s, r[kRequestTray]));
  if (r[kRequestResolution])
    mask |= SetFieldIfListed(s, Setting::pdmDstResolutionW, Lookup(RequestChoice::Resolution, r[kRequestResolution]));
  if (r[kRequestPrintArea])
    mask |= SetFieldIfListed(s, Setting::pdmExtPrintArea, Lookup(RequestChoice::PrintArea, r[kRequestPrintArea]));
  const uint32_t scale = r[kRequestScale] | uint32_t(r[kRequestScale + 1]) << 8;
  if (scale) {
    const uint64_t table = Lookup(RequestChoice::Scale, scale);
    mask |= SetFieldIfListed(s, Setting::pdmFuncSelectScale, 1) |
            SetFieldIfListed(s, Setting::pdmScaleType, kScaleTypeManual) |
            SetFieldIfListed(s, Setting::pdmScaleH, table == kUnlisted ? scale : table);
  }
  const uint8_t nup = r[kRequestNup];
  if (nup == 1) {
    mask |= SetFieldIfListed(s, Setting::pdmFuncSelectNup, 0);
  } else if (nup >= 2) {
    struct Nup {
      uint64_t kind, type;
    } const rules[] = {{1, 0}, {1, 2}, {2, 33}, {2, 34}, {2, 37}, {2, 38}};  // codes 2-7; code 2's type follows
    Nup n{kUnlisted, kUnlisted};
    if (nup <= 7) n = rules[nup - 2];
    if (nup == 2) n.type = GetSetting(s, Setting::dmOrientation) == DMORIENT_PORTRAIT ? 1 : 3;
    mask |= SetFieldIfListed(s, Setting::pdmFuncSelectNup, 1) | SetFieldIfListed(s, Setting::pdmNUPPOSTKind, n.kind) |
            SetFieldIfListed(s, Setting::pdmNUPType, n.type);
  }
  if (r[kRequestPaper]) mask |= SetFieldIfListed(s, Setting::pdmOutPaperSize, Lookup(RequestChoice::Paper, r[kRequestPaper]));
  return mask;
}

void CopyRecordInto(const SettingsSession* s, SettingsRecord* devmode) {
  std::memcpy(devmode->bytes, s->record->bytes, kDevmodeSize);
}

}  // namespace

uint32_t SetFieldIfListed(SettingsSession* s, uint32_t id, uint64_t value) {
  for (size_t i = 0; i < std::size(kApplicationKeys); ++i)
    if (kApplicationKeys[i] == id) {
      SetSetting(s, id, value);
      return 1u << i;
    }
  return 0;
}

void ApplyListedAssignments(SettingsSession* s, uint32_t mask) {
  for (size_t i = 0; i < std::size(kApplicationKeys); ++i)
    if (mask & (1u << i)) {
      ModelItemRef item = GetEffectiveItemNode(s, kApplicationKeys[i]);
      if (item) ApplyItemAssignments(s, item);
    }
}

int ApplyRequestBlock(SettingsSession* s, SettingsRecord* devmode) {
  if (!s || !s->work || !s->record || !devmode) return 1;
  uint8_t request[kApplicationBlockBytes];
  std::memcpy(request, devmode->bytes + kOffApplicationBlock, sizeof request);
  if (request[kRequestValid] != 1) return 1;
  s->work->mergeFlags |= kMergeApplication;
  switch (request[kRequestKind]) {
    case kRequestDefaults:
      BuildDefaultSettings(s);
      CopyRecordInto(s, devmode);
      return 1;
    case kRequestDevice:
      if (!AutoConfigureDeviceNow(s)) return 0;
      CopyRecordInto(s, devmode);
      return 1;
    case kRequestDefaultsStoredDevice:
      BuildDefaultSettings(s);
      LoadStoredSettings(s, s->printer, 2);
      CopyRecordInto(s, devmode);
      if (!AutoConfigureDeviceNow(s)) return 0;
      CopyRecordInto(s, devmode);
      return 1;
    default:
      break;
  }
  auto* kept = static_cast<uint8_t*>(AllocZero(kDevmodeSize));
  if (!kept) return 0;
  std::memcpy(kept, s->record->bytes, kDevmodeSize);
  std::memcpy(s->record->bytes, devmode->bytes, kDevmodeSize);
  ApplyListedAssignments(s, ApplyChoices(s, request));
  SyncResolutionFromDeviceSetting(s, s->record);
  SyncDuplexFromSettings(s, s->record);
  CopyRecordInto(s, devmode);
  std::memcpy(s->record->bytes, kept, kDevmodeSize);
  FreeMem(kept);
  return 1;
}

}  // namespace hlcs::ui
