// The device tray maps: one map per setting kind made from the device tray table, each with an override list
// that takes its place when its first pair is not empty (none are in this build).
#include "storage/device_maps.h"

#include "record/setting_ids.h"

namespace hlcs::core {

namespace {

// Translates the device's codes for trays, papers, media and options into setting ids and values,
// using constant tables expanded from two definition files. Tray lookups pass through
// LookupTrayMap, which chooses the table, and then LookupCodeMap, which searches it; the other
// kinds go to LookupCodeMap directly. Zero is the common answer for no match, so no table can use
// it as a meaningful value. The functions keep no state and can be called in any order.
constexpr uint32_t kInstalledBase = 10111, kOrientBase = 10143, kPaperBase = 10175, kMediaBase = 10207,
                   kLockBase = 10239;

// A setting id is the base of its kind plus the tray's index: index 3 gives 10114 for installed,
// 10146 for orientation and 10178 for paper. The bases lie 32 apart, so indexes must stay below 32
// or the kinds would overlap.
template <uint32_t Base>
constexpr CodeMapPair kTrayIdMap[] = {
#define DEVICE_TRAY(tray, index, value) {Base + (index), tray},
#include "storage/tables/device_trays.def"
#undef DEVICE_TRAY
    {0, 0}};

constexpr CodeMapPair kTrayValueMap[] = {
#define DEVICE_TRAY(tray, index, value) {value, tray},
#include "storage/tables/device_trays.def"
#undef DEVICE_TRAY
    {0, 0}};

// The override lists of the six maps: empty.
constexpr CodeMapPair kNoOverride[] = {{0, 0}};

uint32_t LookupTrayMap(uint32_t tray, const CodeMapPair* builtIn, const CodeMapPair* override) {
  // An override replaces the whole map and is not merged with it: a tray that it lacks gives 0,
  // even if the built-in map has it.
  const CodeMapPair* map = override[0].value || override[0].code ? override : builtIn;
  return LookupCodeMap(tray, map);
}

// The same definition file is included once per table, and the single macro defined before each
// inclusion picks the entries of one kind.
constexpr CodeMapPair kPaperMap[] = {
#define DEVICE_PAPER(code, value) {value, code},
#include "storage/tables/device_answers.def"
    {0, 0}};
constexpr CodeMapPair kRotatedPaperMap[] = {
#define DEVICE_PAPER_ROTATED(code, value) {value, code},
#include "storage/tables/device_answers.def"
    {0, 0}};
constexpr CodeMapPair kMediaMap[] = {
#define DEVICE_MEDIA(code, value) {value, code},
#include "storage/tables/device_answers.def"
    {0, 0}};
constexpr CodeMapPair kOptionMap[] = {
#define DEVICE_OPTION(code, setting) {Setting::setting, code},
#include "storage/tables/device_answers.def"
    {0, 0}};
// The order of the entries is the priority that PickPreferredTray applies.
constexpr uint32_t kPreferredTrays[] = {
#define PREFERRED_TRAY(tray) tray,
#include "storage/tables/device_answers.def"
};
constexpr uint32_t kPreferredTrayCount = sizeof kPreferredTrays / sizeof kPreferredTrays[0];

// The answers that mean no paper or no medium.
constexpr uint32_t kNoPaper = 2048, kNoPaperEither = 2049, kNoMedia = 2048;

uint32_t PaperOrNone(uint32_t value) { return value == kNoPaper || value == kNoPaperEither ? 0 : value; }

}  // namespace

uint32_t LookupCodeMap(uint32_t code, const CodeMapPair* map) {
  if (!map) return 0;
  // Both members must be zero to end the map, so a pair with just one zero member is still
  // searched.
  for (; map->value || map->code; ++map)
    if (map->code == code) return map->value;
  return 0;
}

uint32_t MapTrayInstalledId(uint32_t tray) { return LookupTrayMap(tray, kTrayIdMap<kInstalledBase>, kNoOverride); }
uint32_t MapTrayOrientId(uint32_t tray) { return LookupTrayMap(tray, kTrayIdMap<kOrientBase>, kNoOverride); }
uint32_t MapTrayPaperId(uint32_t tray) { return LookupTrayMap(tray, kTrayIdMap<kPaperBase>, kNoOverride); }
uint32_t MapTrayMediaId(uint32_t tray) { return LookupTrayMap(tray, kTrayIdMap<kMediaBase>, kNoOverride); }
uint32_t MapTrayLockId(uint32_t tray) { return LookupTrayMap(tray, kTrayIdMap<kLockBase>, kNoOverride); }
uint32_t MapDeviceTrayId(uint32_t tray) { return LookupTrayMap(tray, kTrayValueMap, kNoOverride); }

uint32_t MapDevicePaperSize(uint32_t code, uint32_t* rotated) {
  uint32_t value = LookupCodeMap(code, kPaperMap);
  uint32_t turned = 0;
  // The rotated map is tried only when the plain one has no entry. A plain entry meaning no paper
  // is non-zero at this point, so it ends as 0 with rotated 0, while an unknown code ends as 0
  // with rotated 1.
  if (value == 0) {
    turned = 1;
    value = LookupCodeMap(code, kRotatedPaperMap);
  }
  if (rotated) *rotated = turned;
  return PaperOrNone(value);
}

uint32_t MapDeviceMediaType(uint32_t code) {
  const uint32_t value = LookupCodeMap(code, kMediaMap);
  // No medium and an unknown code both come back as 0, so the caller cannot tell them apart.
  return value == kNoMedia ? 0 : value;
}

uint32_t MapDeviceOptionCode(uint32_t code) { return LookupCodeMap(code, kOptionMap); }

uint32_t PickPreferredTray(const uint32_t* trays, uint32_t count) {
  uint32_t best = 0, bestPlace = kPreferredTrayCount;
  for (uint32_t i = 0; trays && i < count; ++i) {
    if (trays[i] == 0) continue;
    // The best place so far bounds the search, so only a strictly earlier place can replace the
    // choice. If the first tray sits at place 2, the next is compared with places 0 and 1 only;
    // once place 0 is found, nothing further is compared.
    for (uint32_t place = 0; place < bestPlace; ++place)
      if (kPreferredTrays[place] == trays[i]) {
        best = trays[i];
        bestPlace = place;
        break;
      }
  }
  return best;
}

}  // namespace hlcs::core
