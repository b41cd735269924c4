// The item interface's frame: process-wide versions and bitmaps, session ids, the session's block and printer.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::exc {

using core::SettingsSession;

// Interface versions: the tables cover 0 to 16; a version above 16 reads as 16.
constexpr int kApiVersionMax = 16;
constexpr int kApiVersionInitial = 3;  // the current version of a freshly loaded library
constexpr int kApiVersionLastErrors = 9;  // last errors are kept from this version on
constexpr int kApiVersionWideBitmaps = 6;  // the item bitmaps are 64 bytes from here, 32 below

constexpr uint32_t kHighItemBase = 257;  // the first id of the high range
constexpr uint32_t kStatusIdLimit = 269;
constexpr uint32_t kCapsIdLimit = 282;
constexpr uint32_t kExtraCapsId = 0x30000;
constexpr uint32_t kAllCapsId = 0x80000001;
constexpr uint32_t kFreeAllCapsId = 0x80000002;
constexpr int kBitmapBytes = 64;
constexpr int kItemStateBytes = 64;  // per status id: eight {hidden, denied} pairs of u32
using core::kPrinterNameChars;

// Last-error codes of the item interface.
namespace ApiError {
enum Code : uint32_t {
  None = 0,
  BadFlags = 1,
  NotSupported = 2,
  NotApplicable = 3,
  NoRecord = 5,
  RecordTooNew = 6,
  Refused = 7,
  FontMissing = 8,
  NoOwnWatermark = 9,
  BadFile = 10,
  BadCharacters = 11,
  ReadOnly = 12,
  WriteOnly = 13,
  AdminNeeded = 14,
  Combination = 15,
  Internal = 100,
  MacrosNotInUse = 1000,
  FileNotLoadable = 1001,
  TerminalServerLock = 1002,
};
}  // namespace ApiError

// Item kinds of the supported-item bitmaps.
enum ItemKind : int { kCapsKind = 0, kStatusKind = 1 };
// Ranges of the version tables.
enum ItemRange : int { kLowRange = 0, kHighRange = 1 };

// The record HLCSDrvInit reads: the caller's interface version at byte 4.
struct ApiInitRecord {
  uint32_t reserved;
  int32_t version;
};
static_assert(sizeof(ApiInitRecord) == 8);

// Versions ------------------------------------------------------------------------------------------------------

// ClampApiVersion - a version as the tables read it: above 16 is 16, below 0 is 0.
int ClampApiVersion(int version);
int GetApiVersion();         // the current version every lookup uses
int GetHighestApiVersion();  // the highest version of the printer checked last
void SetApiVersion(int version);
void SetHighestApiVersion(int version);
// GetLastStatusItemId / GetLastCapsItemId - the last id of a range at a version (the current one by default).
uint32_t GetLastStatusItemId(int range, int version = -1);
uint32_t GetLastCapsItemId(int range, int version = -1);
// ItemBitmapBytes - 32 below version 6, else 64.
int ItemBitmapBytes(int version = -1);
// ItemBit - the byte and mask of id n in an item bitmap.
inline int ItemByte(uint32_t id) { return static_cast<int>((id - 1) >> 3); }
inline uint8_t ItemMask(uint32_t id) { return static_cast<uint8_t>(0x80u >> ((id - 1) & 7)); }

// Sessions ------------------------------------------------------------------------------------------------------

// RegisterApiSession - a new id for a session (0 when the table is full); UnregisterApiSession - the session
// of an id, which no longer finds it, or none.
uint32_t RegisterApiSession(SettingsSession* s);
SettingsSession* UnregisterApiSession(uint32_t id);
// FindApiSession - the settings session of a live id, or none (id 0 and disabled ids included).
SettingsSession* FindApiSession(uint32_t id);
// OpenApiSession - a new session for an ANSI printer name; its id, or 0 with everything released.
uint32_t OpenApiSession(const char* name);
// CloseApiSession - frees the session's block and the session; unknown ids do nothing.
void CloseApiSession(uint32_t id);

// SetApiLastError - stores the code from version 9 on, for a session with its block; 1 when stored.
int SetApiLastError(SettingsSession* s, uint32_t code);
// GetApiLastError - the stored code, or -1 below version 9 or without a block.
int32_t GetApiLastError(SettingsSession* s);

// ApiPrinter - the printer reopened by the session's stored name for one call, closed with the object. The
// handle goes into both printer slots of the session while it is open; the slots are put back after.
class ApiPrinter {
 public:
  explicit ApiPrinter(SettingsSession* s, DWORD access = 0);
  ~ApiPrinter();
  ApiPrinter(const ApiPrinter&) = delete;
  ApiPrinter& operator=(const ApiPrinter&) = delete;
  bool ok() const { return handle_ != nullptr; }
  HANDLE handle() const { return handle_; }

 private:
  SettingsSession* s_;
  HANDLE handle_ = nullptr;
  HANDLE before_[2] = {};  // the slots as an outer call left them (a handler may ask another capability)
};

// ToWidePrinterName - an ANSI printer name in UTF-16 (system code page); false for null, empty or a name that
// does not fit `chars` characters with its terminator (never cut).
bool ToWidePrinterName(const char* name, char16_t* out, int chars);

// Model INI of the printer ----------------------------------------------------------------------------------------

// GetApiPrinterIniPath - the model INI's path for an open printer: the driver directory and the model record's
// file name, or that name alone when it carries a drive.
void GetApiPrinterIniPath(HANDLE printer, const SettingsSession* s, char16_t* buffer, uint32_t chars);
// ReadPrinterIniInt - an integer key of the model INI of a printer by ANSI name; -1 when absent or unreadable.
int ReadPrinterIniInt(const char* name, const char16_t* section, const char16_t* key);
// ReadApiVersionKey - HLCSAPIVer of the printer's model INI, -1 when absent.
int ReadApiVersionKey(const char* name);
// CheckApiVersion - the version check of HLCSDrvCheckAPIVer: the highest version for the name; 0 for no name.
int CheckApiVersion(const char* name);
// InitApiVersion - HLCSDrvInit: the current version becomes the lower of the highest and the record's.
int InitApiVersion(int enableSwitch, const ApiInitRecord* record);

}  // namespace hlcs::exc
