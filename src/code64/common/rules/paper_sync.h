// Settings derived from others: paper sizes in dots, resolution words, public duplex and media type.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Custom sizes beyond this (1/1200 inch) do not fit the public 0.1 mm fields.
constexpr uint32_t kOversizeLimit = 154771;

// The DEVMODE argument is the session's current record.
void SyncDuplexFromSettings(SettingsSession* s, SettingsRecord* dm);
void SyncMediaTypeFromSettings(SettingsSession* s, SettingsRecord* dm);
void SyncResolutionFromPrintQuality(SettingsSession* s, SettingsRecord* dm);
void SyncResolutionFromDeviceSetting(SettingsSession* s, SettingsRecord* dm);
void SyncSourcePaperDots(SettingsSession* s, SettingsRecord* dm);
void ApplySourcePaper(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm);
void ApplySourcePaperOriented(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm);
void ApplySourcePaperEx(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm, int oriented);
void ApplyOutputPaper(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm);
void ApplyOutputPaperOriented(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm);
void ApplyOutputPaperEx(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm, int oriented);

int32_t GetPrintQualitySetting(const SettingsSession* s);
int32_t GetDstResolutionW(const SettingsSession* s);
int32_t GetDstResolutionH(const SettingsSession* s);
void WritePrintQuality(SettingsSession* s, int32_t value);
void WriteYResolution(SettingsSession* s, int32_t value);
void WriteDstResolutionW(SettingsSession* s, int32_t value);
void WriteDstResolutionH(SettingsSession* s, int32_t value);
int GetForcedResolution(const SettingsSession* s);  // 0: no resolution is forced

}  // namespace hlcs::core
