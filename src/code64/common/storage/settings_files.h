// Settings files: a printer's job settings, or one group of them, kept as one INI section that any of the
// three libraries reads and writes.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "record/session.h"
#include "storage/global_mutex.h"
#include "storage/ini_text.h"

namespace hlcs::core {

// Transfer flags. RestoreSettingsFile adds Read, SaveSettingsFile adds Write.
namespace FileFlag {
enum : uint32_t {
  Read = 0x1,
  Write = 0x2,
  Preset = 0x4,            // the preset group
  LanguageRead = 0x8,      // the language section, without the DEVMODE header fields and the notifications
  Quality = 0x10,          // the user-quality group
  Stamp = 0x20,            // the stamp group
  CustomSize = 0x80,       // the current custom size (wdmFreeSizeName ... wdmFreeSizeOrient)
  PrinterItems = 0x100,    // the printer-level and custom-media items of the whole table
  SourceSize = 0x200,      // the source custom size (wdmSrcFreeSizeName ... wdmSrcFreeSizeOrient)
  RsdSection = 0x800,      // section "HLCSRsdSection", preset group
  WorkBlock = 0x1000,      // block 3 only
  LanguageSection = 0x2000,  // language section when reading, printer section when writing; no header check
  Whole = 0x8000,          // still a whole-settings file to the restore and save, without the checks of one
  LanguageName = 0x10000,  // saving: the section is named after the language code
  DriverSection = 0x20000, // restoring: the driver-named section as for a whole-settings file
};
}  // namespace FileFlag

// The session's load result after a transfer.
namespace LoadResult {
enum : uint32_t { Loaded = 0, HeaderRefused = 1, Unreadable = 2, LockRefused = 3 };
}  // namespace LoadResult

// RestoreSettingsFile - reads the groups the flags select from a settings file into the session (the file is
// read once, under the global mutex); 1 loaded, 0 failed. Sets the session's load result (Unreadable when the mutex
// cannot be had, memory included: nothing is read then). A whole-settings restore then brings the session's lists
// and derived settings up to date.
int RestoreSettingsFile(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags);
// IsReadByWholeRestore - whether a whole-settings restore reads the row from the file's section, as its walk of the
// rows chooses them (the printer items it reads besides are not among them).
int IsReadByWholeRestore(SettingsSession* s, SettingRow* row);
// The answers of WholeRestoreLines for a row: one a whole-settings restore does not read from a file, and one whose
// key the section it reads lacks.
constexpr int64_t kRowNotRead = -2, kRowLacking = -1;
// WholeRestoreLines - where a whole-settings restore of a settings file's text finds what it reads, as its reader
// finds it: the section named after the driver where the text has one with a version in it, else after the printer;
// there, with the reader's cursor moving as the restore's does (the header's keys first, then the key of each row of
// its walk in turn), the line each row takes its value from. lines[i] (kSettingCount of them) receives for the
// session's row i the offset in the text of that line's start, kRowLacking, or kRowNotRead. The answer is the offset
// of the section's first line (after its header), or -1 (every row not read) for a text without that section.
int64_t WholeRestoreLines(SettingsSession* s, const IniText& text, int64_t* lines);
// SettingsFileReads - restores of one settings file in a row (a path of fewer than kPathChars characters, copied)
// under one hold of the global mutex for the object's life, the file read once for all of them: no one writes it
// while the mutex is held. After a restore that may have written files (the model's conversion of an older
// section, a rebuilt quality file, a whole restore's finish) the next one reads the file again.
class SettingsFileReads {
 public:
  SettingsFileReads(SettingsSession* s, const char16_t* path);
  ~SettingsFileReads();
  SettingsFileReads(const SettingsFileReads&) = delete;
  SettingsFileReads& operator=(const SettingsFileReads&) = delete;
  // Restore - RestoreSettingsFile of the file.
  int Restore(HANDLE printer, uint32_t flags);

 private:
  SettingsSession* s_;
  GlobalMutexHold hold_;
  char16_t path_[kPathChars] = {};
  bool hasPath_ = false;
  IniText text_;
  bool loaded_ = false;
};
// SaveSettingsFile - writes the groups the flags select as the file's section (one profile call), under the global
// mutex; 1 written, 0 failed (nothing written when the mutex cannot be had).
// The session's settings are as they were afterwards.
int SaveSettingsFile(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags);
// TransferSettingsSection - one section read (flags with Read) or written (Write), without the printer-item keys
// and the steps around them; the caller holds the global mutex.
int TransferSettingsSection(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags);

// CheckSettingsFileHeader - reading: whether the section's header fits this model (same major version when
// sameMajor is 1, the same version when 0), running the model's conversion of an older minor version; writing:
// appends the header keys. 1 accepted, 0 refused.
int CheckSettingsFileHeader(SettingsSession* s, const char16_t* path, uint32_t flags, IniTextSection* text,
                            IniSectionWriter* writer, int sameMajor);
// CheckSettingsFileKeyItems - whether the key settings (tray, media, N-up, print type, duplex, colour and
// resolutions) of a file's section agree with the session's while each is locked; a locked one that is missing
// or differs answers 0 (after a warning naming the file), else 1.
int CheckSettingsFileKeyItems(SettingsSession* s, const char16_t* path, const char16_t* section);
// CheckSettingsFileLocks - CheckSettingsFileKeyItems on the section a whole-settings restore of the file reads:
// the driver's when the file has one with a version in it, else the printer's.
int CheckSettingsFileLocks(SettingsSession* s, const char16_t* path);
// IsSameMajorVersion - a / 100 == b / 100 of the 16-bit values.
int IsSameMajorVersion(uint32_t a, uint32_t b);

// TransferPrinterItemRange - ids first..last under their field names in a section of an INI, one profile call
// each (flags with Write: written, else read; LanguageRead skips 10001-10003). While writing, the font counts and
// lists (10004-10009) read 0 and pdmLockInfoLockInfo tells whether any administrator lock is set; the font
// settings are as before afterwards in both directions. 1 when every key transferred.
int TransferPrinterItemRange(SettingsSession* s, const char16_t* path, uint32_t flags, const char16_t* section,
                             uint32_t first, uint32_t last);
// TransferPrinterItemRanges - the printer items (ids 10001-10434 and 1453-1543) between the session and a section of
// an INI, both ranges as TransferPrinterItemRange moves them; 1 when every key transferred.
int TransferPrinterItemRanges(SettingsSession* s, const char16_t* path, uint32_t flags, const char16_t* section);
// WriteSettingsFileHeader - the header keys of a whole-settings file (RstVersion, RstMachine, RstLanguage,
// RstOSKind) written into a section of the file, its other keys kept; 1 when every key was written.
int WriteSettingsFileHeader(SettingsSession* s, const char16_t* path, const char16_t* section);
// TransferPrinterItemsFileSection - the printer items (ids 10001-10434 and 1453-1543) between the session and a
// section of a file, as TransferPrinterItemRange moves them: written (flags with Write) into "HLCSPrnSection"; read
// from the language section with LanguageRead (where a bundle keeps them), else from "HLCSPrnSection". LanguageRead
// leaves 10001-10003 out. 1 when every key transferred.
int TransferPrinterItemsFileSection(SettingsSession* s, const char16_t* path, uint32_t flags);
// SavePrinterItemsFile - the device-configuration settings into the printer-items file of the data folder
// (with LanguageRead, else into path), section "HLCSPrnSection".
int SavePrinterItemsFile(SettingsSession* s, const char16_t* path, uint32_t flags);

}  // namespace hlcs::core
