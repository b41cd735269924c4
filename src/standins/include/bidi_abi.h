// Interface of the bidirectional-communication library: the device's answers about its trays,
// options, memory, versions and custom media, through one table of operations.
#pragma once

#include <cstddef>

#include "win/types.h"

// The library file, loaded from the printer driver's directory (the Windows 9x form by bare name),
// and its one entry point, which fills a BidiApiTable.
inline constexpr char16_t kBidiLibraryFile[] = u"tc4man64.dll";
inline constexpr char16_t kBidiLibraryFile9x[] = u"tcoman32.dll";
inline constexpr char kBidiInitializeExport[] = "TalvoInitializeBidiApiV2W";

// An open printer, and one answer set of a request. Result handles belong to their printer
// handle and end with it; none is released on its own.
typedef HANDLE BIDI_PRINTER;
typedef HANDLE BIDI_RESULT;

// Errors are reported through the thread's last error. After a failed request or value request,
// ERROR_SEM_IS_SET means the request was taken and its result handle is usable; after a failed
// value size probe, ERROR_ACCESS_DENIED still comes with the needed size.

// Request masks of BidiRequest.
inline constexpr DWORD kBidiRequestConfiguration = 0x2011c;  // the whole device configuration
inline constexpr DWORD kBidiRequestVersions = 0x104;         // the version texts only
inline constexpr DWORD kBidiRequestCustomMedia = 1u << 25;   // added when custom media are wanted

// Answer codes of BidiGetAnswer. Entries are 32-bit values unless said otherwise.
enum BidiAnswer : DWORD {
  kBidiAnswerTrays = 1,               // device tray numbers
  kBidiAnswerOptions = 2,             // device option codes
  kBidiAnswerSystemVersion = 8,       // ANSI text; the count is its length
  kBidiAnswerMemory = 11,             // one value, bytes of memory; -1 answers a failed read
  kBidiAnswerTrayPapers = 20,         // device paper code per tray of answer 1
  kBidiAnswerTrayMedia = 21,          // device media code per tray of answer 1
  kBidiAnswerTrayFlags = 23,          // flag word per tray of answer 1 (kBidiTray... bits)
  kBidiAnswerCustomMedia = 80,        // one entry (its number, from 1) per custom medium
  kBidiAnswerCustomMediaTypes = 81,   // device media code per custom medium
  kBidiAnswerCustomMediaNames = 82,   // ANSI names, each ended by a zero byte; the count is the names'
  kBidiAnswerCustomMediaCharSets = 83,  // character set per custom medium's name
};

// Bits of a tray's flag word (answer 23).
inline constexpr DWORD kBidiTrayLocked = 0x1;
inline constexpr DWORD kBidiTrayCoverDefault = 0x4;
inline constexpr DWORD kBidiTrayBypassDefault = 0x8;
inline constexpr DWORD kBidiTrayDivider1 = 0x20;
inline constexpr DWORD kBidiTrayDivider2 = 0x40;
inline constexpr DWORD kBidiTrayDivider3 = 0x80;
inline constexpr DWORD kBidiTrayReverseCoverDefault = 0x200;

// The value category of BidiRequestValues and BidiGetValue, and its items.
inline constexpr WORD kBidiValueCategory = 15;
enum BidiValueItem : DWORD {
  kBidiValueEmulationVersion = 2,     // ANSI text
  kBidiValueMemoryType = 258,         // one 32-bit value
  kBidiValueDeviceInformation = 259,  // ANSI text
};

// Capacity in characters of the model-name buffer the driver passes.
inline constexpr DWORD kBidiModelNameChars = 33;

// Operations, slot by slot. BOOL results are non-zero on success.
//   BidiOpen           the printer by name; *ready non-zero when the device is ready for requests
//   BidiClose          the printer and every result handle of it
//   BidiRequest        asks the device; *result receives the answer set (also when the request
//                      fails with ERROR_SEM_IS_SET); *reserved receives 0
//   BidiRequestValues  replaces *result by the value set of a category (count: 1)
//   BidiGetModelName   the device's model name into buffer (capacity in characters; reserved 0)
//   BidiGetAnswer      answer code's entries into buffer; *needed its size in bytes. With no buffer
//                      it only reports the size and answers 0; otherwise the number of entries
//                      written, 0 when none or on failure (-1 for kBidiAnswerMemory)
//   BidiGetValue       a value of the category; *needed its size in bytes; with no buffer only the
//                      size. An item the device does not report has size 0
typedef BOOL(WINAPI* PFN_BidiOpen)(LPCWSTR printerName, BIDI_PRINTER* printer, LPDWORD ready);
typedef BOOL(WINAPI* PFN_BidiClose)(BIDI_PRINTER printer);
typedef BOOL(WINAPI* PFN_BidiRequest)(BIDI_PRINTER printer, BIDI_RESULT* result, DWORD mask, LPDWORD reserved);
typedef BOOL(WINAPI* PFN_BidiRequestValues)(BIDI_PRINTER printer, BIDI_RESULT* result, WORD category, DWORD count);
typedef BOOL(WINAPI* PFN_BidiGetModelName)(BIDI_PRINTER printer, DWORD reserved, LPWSTR buffer, DWORD capacity);
typedef LONG(WINAPI* PFN_BidiGetAnswer)(BIDI_RESULT result, DWORD code, LPVOID buffer, DWORD bufferSize,
                                        LPDWORD needed);
typedef BOOL(WINAPI* PFN_BidiGetValue)(BIDI_RESULT result, WORD category, DWORD item, LPVOID buffer,
                                       DWORD bufferSize, LPDWORD needed);

// BidiApiTable: a 64-bit header the driver neither sets nor reads, then eight slots.
struct BidiApiTable {
  ULONGLONG header;
  PFN_BidiOpen BidiOpen;                    // 0
  PFN_BidiClose BidiClose;                  // 1
  PFN_BidiRequest BidiRequest;              // 2
  PFN_BidiRequestValues BidiRequestValues;  // 3
  PFN_BidiGetModelName BidiGetModelName;    // 4
  void* reserved5;                          // 5: not used
  PFN_BidiGetAnswer BidiGetAnswer;          // 6
  PFN_BidiGetValue BidiGetValue;            // 7
};
static_assert(sizeof(BidiApiTable) == 72, "BidiApiTable layout");
static_assert(offsetof(BidiApiTable, BidiOpen) == 8, "BidiApiTable slot 0");
static_assert(offsetof(BidiApiTable, BidiGetAnswer) == 56, "BidiApiTable slot 6");
static_assert(offsetof(BidiApiTable, BidiGetValue) == 64, "BidiApiTable slot 7");

// TalvoInitializeBidiApiV2W - fills the caller's table; FALSE (ERROR_INVALID_PARAMETER) for none.
typedef BOOL(WINAPI* PFN_TalvoInitializeBidiApiV2W)(BidiApiTable* table);
