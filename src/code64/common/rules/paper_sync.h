// Settings derived from others: paper sizes in dots, resolution words, public duplex and media type.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Custom sizes beyond this (1/1200 inch) do not fit the public 0.1 mm fields.
constexpr uint32_t kOversizeLimit = 154771;

// The DEVMODE argument is the session's current record.
void SyncDuplexFromSettings(SettingsRecord* dm, SettingsSession* s);
void SyncMediaTypeFromSettings(SettingsRecord* dm, SettingsSession* s);
void SyncResolutionFromPrintQuality(SettingsRecord* dm, SettingsSession* s);
void SyncResolutionFromDeviceSetting(SettingsRecord* dm, SettingsSession* s);
void SyncSourcePaperDots(SettingsRecord* dm, SettingsSession* s);
void ApplySourcePaper(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm);
void ApplySourcePaperOriented(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm);
void ApplySourcePaperEx(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm, int oriented);
void ApplyOutputPaper(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm);
void ApplyOutputPaperOriented(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm);
void ApplyOutputPaperEx(uint32_t code, uint32_t settingId, SettingsSession* s, SettingsRecord* dm, int oriented);

int32_t GetPrintQualitySetting(const SettingsSession* s);
int32_t GetDstResolutionW(const SettingsSession* s);
int32_t GetDstResolutionH(const SettingsSession* s);
void WritePrintQuality(int32_t value, SettingsSession* s);
void WriteYResolution(int32_t value, SettingsSession* s);
void WriteDstResolutionW(int32_t value, SettingsSession* s);
void WriteDstResolutionH(int32_t value, SettingsSession* s);
int GetForcedResolution(const SettingsSession* s);  // 0: no resolution is forced

}  // namespace hlcs::core
