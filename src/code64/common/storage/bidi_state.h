// The bidirectional state kept between sessions: the printer-data flag and the per-printer section of the
// bidirectional-state INI, as session open moves the state from the INI into printer data.
#pragma once

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::core {

// The flags of the settings-file transfer of the bidirectional state: the printer-level items.
constexpr uint32_t kBidiStateFileFlags = 0x100;

// IsIniBidiFlagSet - the printer's section of the bidirectional-state INI has a non-zero "BidiFlag".
int IsIniBidiFlagSet(SettingsSession* s);
// HasIniBidiFlag - that section has a "BidiFlag" key at all (a value of 7 counts as none).
int HasIniBidiFlag(SettingsSession* s);
// HasStoredBidiState - the device's answers are stored for the printer: the INI's "BidiFlag" when the printer is
// not a connection to a server printer and its section has the key, else bit 0 of printer data "BidiFlag".
int HasStoredBidiState(SettingsSession* s);
// RestoreBidiStateFromIni - the printer-level items from that section (a settings file), then pdmBidiFunc from
// its "BidiFunc" (low byte, 0 when missing); the restore's answer.
int RestoreBidiStateFromIni(SettingsSession* s);
// DeleteIniBidiSection - deletes the printer's section of the bidirectional-state INI; 1.
int DeleteIniBidiSection(SettingsSession* s);

// SaveBidiStateToIni - the printer-level items into the printer's section as a settings file, then "BidiFlag" 1,
// "BidiFunc" (pdmBidiFunc) and "BidiExFlag" 1; the save's answer.
int SaveBidiStateToIni(SettingsSession* s);
// The single keys of the printer's section: "1"/"0", the decimal low byte, "1"/"0".
int WriteIniBidiFlag(SettingsSession* s, int flag);
int WriteIniBidiFunc(SettingsSession* s, uint32_t value);
int WriteIniBidiExFlag(SettingsSession* s, int flag);
// HasIniBidiExFlag - the printer's section has a "BidiExFlag" key (read with 7 as the missing value);
// IsIniBidiExFlagSet - that key reads non-zero.
int HasIniBidiExFlag(SettingsSession* s);
int IsIniBidiExFlagSet(SettingsSession* s);

// The server printer's name in the record the settings download passes: UTF-16 from this character on.
constexpr uint32_t kServerBidiNameChar = 65;
// ApplyServerBidiIni - takes over the state a print server keeps for the printer from its downloaded INI (the
// local section is deleted when the server's has no "BidiFlag"); 1.
int ApplyServerBidiIni(const char16_t* iniPath, const void* serverPrinterRecord, SettingsSession* s);

// GetCommServiceConnection - 0: not served by a terminal-server driver or the service is not installed; 1: printer
// data "TascomConnection" is 1; 2 otherwise.
int GetCommServiceConnection(SettingsSession* s);
// IsCommServiceLibraryInstalled - the build's registry switch reads 4 bytes equal to 1 and its library file exists.
int IsCommServiceLibraryInstalled(SettingsSession* s);
// GetCommServiceLibraryPath - the system directory, a backslash and the build's library file (none without one).
char16_t* GetCommServiceLibraryPath(char16_t* buffer, uint32_t capacity, SettingsSession* s);

}  // namespace hlcs::core
