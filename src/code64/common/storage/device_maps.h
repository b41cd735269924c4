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

}  // namespace hlcs::core
