// The device tray maps: one map per setting kind made from the device tray table, each with an override list
// that takes its place when its first pair is not empty (none are in this build).
#include "storage/device_maps.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kInstalledBase = 10111, kOrientBase = 10143, kPaperBase = 10175, kMediaBase = 10207,
                   kLockBase = 10239;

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
  const CodeMapPair* map = override[0].value || override[0].code ? override : builtIn;
  return LookupCodeMap(tray, map);
}

}  // namespace

uint32_t LookupCodeMap(uint32_t code, const CodeMapPair* map) {
  if (!map) return 0;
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

}  // namespace hlcs::core
