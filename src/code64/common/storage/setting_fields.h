// One setting read from or written to its store: the printer's data or an INI file (or an in-memory INI text);
// the lock groups kept as one value each; the item tests of the device-configuration block.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "storage/ini_text.h"

namespace hlcs::core {

// Printer-data reads of the print server's values (the server-settings download); not read otherwise.
constexpr int kFieldModeServer = 16;
// Field-name mode of the stored-settings walks: a row keeps its settings in the INI under its field name.
constexpr int kFieldModeNames = 2;

// IsTextKeptWhenEmpty - 1 for the texts whose empty stored value counts as present (pdmCopyProtectChar and
// wdmAuthenticationUserName): an empty value clears them, only a missing one leaves them as they were.
int IsTextKeptWhenEmpty(uint32_t id);

// ReadFieldFromPrinterData - the row's value from printer data under its value name (1 without one);
// 0 when the value is missing, larger than the field or cannot be read: the setting keeps its value.
// A value shorter than its field fills the start of the field, the rest is zero.
int ReadFieldFromPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row, int mode, const void* serverRecord);
// WriteFieldToPrinterData - the setting's value as its printer-data value (1 without a value name).
int WriteFieldToPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row);

// The characters of a number's stored text that ReadFieldFromIni reads and converts; what stands after them is not
// read.
constexpr uint32_t kNumberValueChars = 15;

// ReadFieldFromIni - the row's value from an INI file or, when given, the in-memory section; 1 when a
// value was stored, and 1 when nothing was attempted (a path without a drive letter, no key). The section
// is the given one, else the row's INI section, else the printer's name; the key the given one, else the
// row's value name. *present (when given) tells whether the key was there (always true for a file read with
// the profile functions).
int ReadFieldFromIni(SettingsSession* s, SettingRow* row, const char16_t* iniPath, IniTextSection* text,
                     const char16_t* section = nullptr, const char16_t* key = nullptr, bool* present = nullptr);
// WriteFieldToIni - the setting's value as its INI key (numbers as decimal text), appended to the writer
// when given, else written with a profile call; 0 when the write fails.
int WriteFieldToIni(SettingsSession* s, SettingRow* row, const char16_t* iniPath, IniSectionWriter* writer,
                    const char16_t* section = nullptr, const char16_t* key = nullptr);
// WriteField - by block and store kind: blocks 0 and 2 of store kind 1 to printer data, store kind 2 to the
// INI (the settings INI when no path is given); anything else 1 without effect.
int WriteField(HANDLE printer, SettingsSession* s, SettingRow* row, const char16_t* iniPath);

// RowForm - lends a row another value name and type code (its block and size kept) for its life.
class RowForm {
 public:
  RowForm(SettingRow* row, const char16_t* valueName, unsigned typeCode);
  ~RowForm();
  RowForm(const RowForm&) = delete;
  RowForm& operator=(const RowForm&) = delete;
  void Restore();

 private:
  SettingRow* row_;
  const char16_t* valueName_;
  uint32_t typeWord_;
  bool lent_;
};

// A run of lock bits kept as one value.
struct LockGroup {
  uint32_t first, last;
  SettingType::Code typeCode;
  const char16_t* valueName;
};
// FindLockGroup - the lock group whose run holds the id, or none.
const LockGroup* FindLockGroup(uint32_t id);
// TransferFieldGroup - reads a lock group at its first row (block Devmode or Work: from the INI, else from
// printer data); a group value that does not exist yet is made from its members' own values and written.
int TransferFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, int block, const LockGroup& group);
// WriteFieldGroup - writes a lock group through WriteField.
int WriteFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, const LockGroup& group);

// The items of the device-configuration block that belong to the printer (not to a document):
// ids 10001-10434 but 10001-10011, 10354 and 10355.
int IsPrinterLevelItem(uint32_t id);
// IsCustomMediaEnabled - function group 5, build feature 12 and the model's custom-media feature.
int IsCustomMediaEnabled(const SettingsSession* s);
// IsCustomMediaItem - ids 1495-1543 while custom media are enabled.
int IsCustomMediaItem(const SettingsSession* s, uint32_t id);

}  // namespace hlcs::core
