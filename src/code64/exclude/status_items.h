// The status items: rows by interface version, the record-version rules and the get and set transaction.
#pragma once

#include <cstdint>

#include "item_api.h"

namespace hlcs::exc {

constexpr int kRelatedSettings = 8;

// SET and VERIFY answer exactly 1 for success; GET answers the record size for the caller's version or -1.
using StatusSetHandler = int32_t (*)(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
using StatusGetHandler = int32_t (*)(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);

struct StatusItemRow {
  uint32_t id;
  uint32_t supported;
  uint32_t latest;   // the highest record version the item understands
  uint32_t primary;  // the setting the item is mainly about, 0 for none
  StatusSetHandler set;
  StatusSetHandler verify;
  StatusGetHandler get;
  uint16_t related[kRelatedSettings];  // ended by 0 or by the eighth entry
};

// GetStatusItemRow - the row of an id at a version (the current one for -1), or none.
const StatusItemRow* GetStatusItemRow(uint32_t id, int version = -1);

// CheckItemRecordVersion - 2 for a missing record, or a newer one with mode 2; 1 for a newer one; else 0.
int CheckItemRecordVersion(uint32_t item, const uint8_t* record, uint32_t latest, int mode);
// CompareRecordVersion - 0 for version 0 or the latest, 1 for an older one, 2 for a newer one.
int CompareRecordVersion(uint32_t item, uint32_t latest, int32_t version);

// GetStatusItem / SetStatusItem - the exports' workers after the session and support checks.
int32_t GetStatusItem(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);
int32_t SetStatusItem(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
// ReapplyForItem - the model's rules of the settings an item's set brings along (beside its primary setting's)
// applied again, as the propagation after a set does.
void ReapplyForItem(SettingsSession* s, uint32_t item, const uint8_t* record);
// SetStatusItemInMemory - the same transaction on a session whose printer the caller holds open, without the
// reopen and the re-read of the stored settings (the part a benchmark times apart).
int32_t SetStatusItemInMemory(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);

// The handlers of the single-value items and the common VERIFY handlers.
int32_t ValueItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
int32_t ValueItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
int32_t ValueItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);
int32_t VerifyItemAlways(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
int32_t VerifyItemFeatureFlag(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);

// SetIniPath - the settings-INI path the current set on the session found once for its stores; outside a set,
// the path found anew.
const char16_t* SetIniPath(SettingsSession* s);
// StoreJournal - settings written to their stores during a set, written again from the restored record when
// the set rolls back: to the settings INI (as a job action with actionWord), or with printerData to the printer
// data.
void JournalFieldStore(SettingsSession* s, uint32_t id, bool actionWord, bool printerData = false);
// JournalPrinterDataValue - a printer-data value as it stands before the set writes it, put back (or removed when
// it was absent) when the set rolls back.
void JournalPrinterDataValue(SettingsSession* s, const char16_t* name);
// JournalRememberedField - a remembered job field (its bit, its setting) about to be stored: its stored text is
// written back when the set rolls back.
void JournalRememberedField(SettingsSession* s, uint32_t bit, uint32_t id);

// Allowed - the setting allows the value: the core's check answers exactly 1, or, for a setting no model key names
// that the interface offers all the same (KeylessSettingOffer), the value fits its field and a merge would keep it.
bool Allowed(SettingsSession* s, uint32_t id, uint32_t value);
// KeylessValues - for a setting no model key names that the interface offers, with a field of at most one byte:
// the values Allowed takes, ascending, written when values is given; their count. -1 for any other setting.
int KeylessValues(SettingsSession* s, uint32_t id, uint32_t* values);
// KeylessLengthLimits - for a length no model key names that the interface offers, kept in 1/1200 inch: the least
// and greatest 0.1 mm lengths an item takes (Allowed once converted, and read back the same). False for any other
// setting, or when no length is taken.
bool KeylessLengthLimits(SettingsSession* s, uint32_t id, uint32_t* least, uint32_t* greatest);
// CopyAnsiBounded - at most outBytes - 1 bytes of text, never splitting a double-byte character, terminated.
void CopyAnsiBounded(const char* text, char* out, int outBytes);

// TrySettingWithFeature - 1 when the value survives switching the item's function on; the whole settings
// record is put back either way.
int TrySettingWithFeature(SettingsSession* s, uint32_t item, uint32_t switchId, uint32_t id, uint32_t value);

}  // namespace hlcs::exc
