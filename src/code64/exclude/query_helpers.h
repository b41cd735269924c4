// Questions the capability and status items ask of a session: availability and nodes, supported ids, snapshots,
// quality data, colour variants, and the small settings steps the status items share.
#pragma once

#include <cstdint>

#include "item_api.h"
#include "rules/model_lookup.h"

namespace hlcs::exc {

using core::ModelItemRef;

// Availability and nodes.
int IsApiSettingAvailable(SettingsSession* s, uint32_t id, uint32_t option, int flags);
// KeylessSettingOffer - for a setting no model key names: 1 when the interface offers it all the same (its switch,
// if it has one, has a model node that is not denied), else 0; -1 for a setting with a model key or no row.
int KeylessSettingOffer(SettingsSession* s, uint32_t id);
// IsSettingNodeUndenied - the setting has a model node whose deny condition does not hold.
bool IsSettingNodeUndenied(SettingsSession* s, uint32_t id);
ModelItemRef FindSettingNodeForApi(SettingsSession* s, uint32_t id);
uint16_t FindOptionKeyOfValue(SettingsSession* s, uint32_t id, int64_t value);
ModelItemRef BindSettingNode(SettingsSession* s, uint32_t id);

// Session tests.
int IsTerminalServerSession(SettingsSession* s);
int IsTerminalServerNonAdmin(SettingsSession* s);
int IsUserMacroInUse(SettingsSession* s);
int NoteMarginForLayoutItem(SettingsSession* s, uint32_t item);

// Supported ids: BuildSupportedItemBitmaps fills both process-wide bitmaps for the rows of a version.
void BuildSupportedItemBitmaps(int version);
int IsApiItemSupported(int kind, uint32_t id);

// Snapshots of the current record (zero-filled global memory; none when it cannot be had).
void* SnapshotSettings(SettingsSession* s);
void RestoreSettingsSnapshot(SettingsSession* s, void* snapshot, int copyBack);
void* SnapshotThirdBlock(SettingsSession* s);
void RestoreThirdBlockSnapshot(SettingsSession* s, void* snapshot, int copyBack);

// Quality data: a setting's field inside a copy of the whole record, at the record's block bases.
uint8_t* LocateQualityDataField(SettingsSession* s, const core::SettingRow* row, uint8_t* buffer);
uint64_t GetQualityDataValue(SettingsSession* s, const core::SettingRow* row, uint8_t* buffer);

// Colour variants.
uint32_t GetObjectVariantSetting(SettingsSession* s, uint32_t id, int object);
uint32_t GetAdjustedColorSetting(SettingsSession* s, uint32_t id);

// Status-item support.
int ResetShiftAndCreep(SettingsSession* s);
int ResetShiftIfMarginOff(SettingsSession* s);
int GetResolutionNodeMode(SettingsSession* s);
int WriteActionField(HANDLE printer, SettingsSession* s, core::SettingRow* row, const char16_t* iniPath);
int DoesValueRaiseMessage(SettingsSession* s, uint32_t id, uint32_t stringId, uint64_t trial, int mode);
void SyncPaperOrNotifyModules(SettingsSession* s, int kind);
int RecomputePaperGeometry(SettingsSession* s);
int HasSingleByteChar(const char* text, char c);
int ValidateOutputPath(const char* path, char* fullPath);
int CountCmmProfiles(SettingsSession* s);
int GetCmmProfileName(SettingsSession* s, int index, char16_t* buffer);
void MarkLoadShareTypes(SettingsSession* s);

}  // namespace hlcs::exc
