// The choices block in the DEVMODE's common header: the job choices the printer offers, handed back to
// applications when the document sheet closes.
#include "setup/application_block.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/record.h"
#include "rules/capability_queries.h"
#include "rules/option_lists.h"
#include "setup/application_codes.h"
#include "setup/device_options.h"
#include "setup/entry_helpers.h"

namespace hlcs::ui {

using namespace core;

namespace {

struct ChoiceBit {
  uint8_t byte, bit;
  uint32_t id;
  int32_t value;
};
constexpr ChoiceBit kChoiceBits[] = {
#define CHOICE_BIT(byte, bit, setting, value) {byte, bit, Setting::setting, value},
#include "setup/tables/application_choices.def"
#undef CHOICE_BIT
};

constexpr uint32_t kMaxOptionValues = 512;
constexpr uint8_t kChoicesByte3 = 3, kChoicesByte11 = 1, kChoicesByte12 = 63, kChoicesByte17 = 1;
constexpr uint8_t kDuplexOffered = 7;

}  // namespace

int ListOutputTrayChoices(SettingsSession* s, uint32_t* buffer) {
  return EnumOptionValuesCore(s, buffer, Setting::pdmOutputTrayID);
}

int BuildChoicesBlock(SettingsSession* s, uint8_t* out) {
  if (!s || !out) return 0;
  std::memset(out, 0, kApplicationBlockBytes);
  out[1] = HasDuplexUnit(s) ? kDuplexOffered : 0;
  auto* values = static_cast<int32_t*>(AllocZero(kMaxOptionValues * sizeof(int32_t)));
  if (!values) return 0;
  uint32_t listed = 0, count = 0;
  for (const ChoiceBit& b : kChoiceBits) {
    if (b.id == Setting::pdmOutputTrayID) continue;
    if (b.id != listed) {
      listed = b.id;
      count = 0;
      if (ListOptionValues(s, b.id, kMaxOptionValues, values, &count) != kListDone) count = 0;
    }
    for (uint32_t i = 0; i < count; ++i)
      if (values[i] == b.value) out[b.byte] |= static_cast<uint8_t>(1u << b.bit);
  }
  out[3] = kChoicesByte3;
  out[7] |= 1u << 1;
  auto* trays = reinterpret_cast<uint32_t*>(values);
  const int trayCount = ListOutputTrayChoices(s, nullptr);
  if (trayCount > 0 && static_cast<uint32_t>(trayCount) <= kMaxOptionValues && ListOutputTrayChoices(s, trays) > 0) {
    for (int i = 0; i < trayCount; ++i) {
      bool known = false;
      for (const ChoiceBit& b : kChoiceBits)
        if (b.id == Setting::pdmOutputTrayID && static_cast<uint32_t>(b.value) == trays[i]) {
          out[b.byte] |= static_cast<uint8_t>(1u << b.bit);
          known = true;
        }
      if (known) continue;
      if (IsDeviceOptionCode(static_cast<int32_t>(trays[i]), u' ')) out[8] |= 1u << 5;
      else if (IsDeviceOptionCode(static_cast<int32_t>(trays[i]), u'A')) out[8] |= 1u << 6;
    }
  }
  LONG pairs[2 * kMaxOptionValues] = {};
  const int resolutions = GetResolutionListDefault(s, nullptr);
  if (resolutions > 0 && static_cast<uint32_t>(resolutions) <= kMaxOptionValues) {
    GetResolutionListDefault(s, pairs);
    for (int i = 0; i < resolutions; ++i) {
      if (pairs[2 * i] != pairs[2 * i + 1]) continue;
      for (const AppCode& c : kAppCodes)  // bit code - 1 for the dpi of request code code
        if (c.choice == RequestChoice::Resolution && c.value == pairs[2 * i]) out[10] |= static_cast<uint8_t>(1u << (c.code - 1));
    }
  }
  out[11] = kChoicesByte11;
  out[12] = kChoicesByte12;
  out[17] = kChoicesByte17;
  FreeMem(values);
  return 1;
}

int PublishApplicationCapabilities(SettingsSession* s) {
  if (!s || !s->record) return 0;
  uint8_t choices[kApplicationBlockBytes];
  if (!BuildChoicesBlock(s, choices)) return 0;
  std::memcpy(s->record->bytes + kOffChoicesBlock, choices, sizeof choices);
  std::memset(s->record->bytes + kOffApplicationBlock, 0, kApplicationBlockBytes);
  return 1;
}

}  // namespace hlcs::ui
