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

// IsDriveLetterPath - an INI path that is used at all: non-empty, with ':' as its second character.
bool IsDriveLetterPath(const char16_t* path);

// IsTextKeptWhenEmpty - 1 for the texts whose empty stored value counts as present (pdmCopyProtectChar and
// wdmAuthenticationUserName): an empty value clears them, only a missing one leaves them as they were.
int IsTextKeptWhenEmpty(uint32_t id);

// PrinterDataSnapshot - the printer's driver data read with one call for a walk over many rows: while it lives,
// ReadFieldFromPrinterData on this thread answers the printer's own values from it, as they stood when it was
// taken. Without it (or when the data cannot be listed) each row asks the spooler.
class PrinterDataSnapshot {
 public:
  explicit PrinterDataSnapshot(HANDLE printer);
  ~PrinterDataSnapshot();
  PrinterDataSnapshot(const PrinterDataSnapshot&) = delete;
  PrinterDataSnapshot& operator=(const PrinterDataSnapshot&) = delete;
  // Fetch - GetPrinterDataW's answer for the value: true with the bytes when it fits; false when missing or larger.
  bool Fetch(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size, DWORD* needed) const;
  // Read - GetPrinterDataW's answer with its code: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when missing, ERROR_MORE_DATA
  // when larger than the buffer (type and size given then); the thread's last error is set to the code.
  DWORD Read(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size, DWORD* needed) const;
  static const PrinterDataSnapshot* Current();
  // Changed - a value was written meanwhile: the rest of the walk asks the spooler.
  static void Changed();

 private:
  struct Impl;
  Impl* impl_;
  const PrinterDataSnapshot* outer_;
};

// IniSnapshot - the sections of one INI file read with one profile call each for a walk over many rows: while it
// lives, ReadFieldFromIni on this thread answers reads of that file from them as IniGetString would (the first
// such key of the first such section, names without regard to case, a value in matching quotes without them, a
// missing key's default without its trailing blanks), as the file stood when each section was first read. A write
// through IniWriteString or WriteFieldToIni meanwhile sends the rest of the walk to the file.
class IniSnapshot {
 public:
  explicit IniSnapshot(const char16_t* iniPath);
  ~IniSnapshot();
  IniSnapshot(const IniSnapshot&) = delete;
  IniSnapshot& operator=(const IniSnapshot&) = delete;
  // Get - IniGetString's answer into the buffer; false when the snapshot does not serve this file or section.
  bool Get(const char16_t* iniPath, const char16_t* section, const char16_t* key, const char16_t* defaultValue,
           char16_t* buffer, uint32_t capacity) const;
  static const IniSnapshot* Current();
  // Changed - an INI file was written meanwhile: the rest of the walk reads the file.
  static void Changed();

 private:
  struct Impl;
  Impl* impl_;
  const IniSnapshot* outer_;
};

// ReadFieldFromPrinterData - the row's value from printer data under its value name (1 without one);
// 0 when the value is missing, larger than the field or cannot be read: the setting keeps its value.
// A value shorter than its field fills the start of the field, the rest is zero.
int ReadFieldFromPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row, int mode, const void* serverRecord);
// WriteFieldToPrinterData - the setting's value as its printer-data value (1 without a value name).
int WriteFieldToPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row);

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
