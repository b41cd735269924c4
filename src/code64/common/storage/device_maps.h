// The device's answers in the settings' terms: code maps from the device's tray numbers to setting ids and values.
#pragma once

#include <cstdint>

namespace hlcs::core {

// One pair of a code map: a setting id or value, and the device code it stands for. A map ends with {0, 0}.
struct CodeMapPair {
  uint32_t value;
  uint32_t code;
};

// LookupCodeMap - the value of the first pair whose code matches; 0 when none does.
uint32_t LookupCodeMap(uint32_t code, const CodeMapPair* map);

// The setting id of a device tray's installed flag, orientation, paper, media and lock; 0 for an unknown tray.
uint32_t MapTrayInstalledId(uint32_t tray);
uint32_t MapTrayOrientId(uint32_t tray);
uint32_t MapTrayPaperId(uint32_t tray);
uint32_t MapTrayMediaId(uint32_t tray);
uint32_t MapTrayLockId(uint32_t tray);
// MapDeviceTrayId - the input-tray value of a device tray; 0 for an unknown tray.
uint32_t MapDeviceTrayId(uint32_t tray);

// MapDevicePaperSize - the paper value of a device paper code (0 for none) and whether it is the rotated form
// (a code in neither map gives 0, rotated).
uint32_t MapDevicePaperSize(uint32_t code, uint32_t* rotated);
// MapDeviceMediaType - the media value of a device media code; 0 for none.
uint32_t MapDeviceMediaType(uint32_t code);
// MapDeviceOptionCode - the setting id a device option code switches on; 0 when none.
uint32_t MapDeviceOptionCode(uint32_t code);
// PickPreferredTray - of the device trays listed (0: an empty place), the one earliest in the preferred-tray
// list, the earlier place winning a tie; 0 when none is in that list.
uint32_t PickPreferredTray(const uint32_t* trays, uint32_t count);

}  // namespace hlcs::core
