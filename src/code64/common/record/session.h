// The settings session: per-session descriptor rows, page table, model information, work area and record copies.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "record/descriptor.h"
#include "record/record.h"
#include "record/setting_readers.h"
#include "record/symbols.h"
#include "win/windows.h"

namespace hlcs::core {

struct RuleModuleList;
struct ModuleServices;
struct StorageServices;
struct LibrarySessionState;
struct FontSubstitutionRecord;
struct ChapterEntry;
struct CustomSizeEntry;
struct JobCodeLibrary;

// The session's copy of a descriptor row: the static row plus the per-session fields. Every session holds
// kSettingCount of them: the fields are ordered so that no padding grows the row.
struct SettingRow {
  const SettingDescriptor* desc;
  const char16_t* valueName;  // may be changed for the session
  const ValueCode* codes;     // the value-code list; may be replaced for the session
  uint32_t typeWord;          // may be rewritten for the session by the stored-settings code
  uint32_t changeGroups;      // bits raised into the change word on a write (within 0x11f0000)
  uint16_t offset;            // the field's offset in its block; may be changed for the session (shared fields)
  uint16_t flags;             // bits 0-1 change mark, bits 2-9 the static group bits
  uint8_t storeKind;          // may be changed for the session

  uint32_t Id() const { return desc->id; }
  unsigned Type() const { return (typeWord >> 24) & 0x3f; }
  unsigned Size() const { return typeWord & 0xffff; }
  unsigned Block() const { return typeWord >> 30; }
  unsigned Mark() const { return flags & 3; }
};
static_assert(sizeof(SettingRow) == 40, "every session holds kSettingCount rows: keep them unpadded");

// ModelInfo: the model family's 65 constants (integers, UTF-16 texts and the supported-model list).
struct SupportedModel {
  const char16_t* name;
  uint64_t reserved;
  uint32_t featureMask;
};
struct SupportedModelList {
  int16_t count;
  SupportedModel entries[6];
};
// The slots of the model information by name (record/tables/model_info.def): ModelSlot::MachineId is 36.
namespace ModelSlot {
enum Id : int {
#define MODEL_SLOT(slot, ident, value) ident = slot,
#include "record/tables/model_info.def"
#undef MODEL_SLOT
  Count
};
}  // namespace ModelSlot
struct ModelInfo {
  uintptr_t slot[ModelSlot::Count];
  intptr_t Int(ModelSlot::Id n) const { return static_cast<intptr_t>(slot[n]); }
  const char16_t* Text(ModelSlot::Id n) const { return reinterpret_cast<const char16_t*>(slot[n]); }
};
static_assert(ModelSlot::Count == 65, "the model information has 65 slots");

// A copy of the printer facts the session keeps (from PRINTER_INFO_2W): owned strings and DEVMODE.
struct PrinterInfoCopy {
  char16_t* serverName;
  char16_t* printerName;
  char16_t* shareName;
  char16_t* driverName;
  DWORD attributes;
  uint8_t* devmode;  // at most 1,236 bytes
  uint32_t devmodeBytes;
};
// A copy of the driver facts (from DRIVER_INFO_3W): owned driver path and help file.
struct DriverInfoCopy {
  char16_t* driverPath;
  char16_t* helpFile;
  char16_t* dataFile;
};

// The application interface's block of a session, created and freed by that interface; the core reads and
// writes its last error.
struct ApiSessionBlock {
  uint8_t* itemState;            // the status items' state, 64 bytes an item
  SettingsRecord* qualityCopy;   // a copy of the whole record
  uint32_t lastError;
  uint32_t chapterCount;         // the entries the interface's chapter items added (0 at enable)
};

// The session's work area.
struct ModelItemIndex;  // rules/model_lookup.cpp
struct OpenDriverFacts;  // storage/printer_info.h

struct SessionWorkArea {
  char16_t settingsIniPath[kPathChars];
  SettingsRecord* history[3];  // made on the first use of the history (record/history.h)
  uint32_t docPropsMode;
  uint32_t dirty;
  uint32_t openMode;
  char16_t languageCode[32];
  char16_t driverName[32];
  char16_t modelName[33];
  char16_t scratch[1025];
  char16_t printerName[kPrinterNameChars];
  char16_t printerSection[kPrinterNameChars];
  uint32_t historyChange[3];
  uint32_t changeWord;
  uint32_t loadResult;
  SettingsRecord* saved;
  SettingsRecord* defaults;
  uint32_t useMutex;
  uint32_t adminCheck;
  uint32_t kind;
  RuleModuleList* ruleModules;           // the session's option-rule modules (record/module_list.h)
  const ModuleServices* moduleServices;  // the modules' services, set with the list
  uint32_t modelFeatureMask;
  uint32_t connectionState;  // 0 unknown, 1 connection, 2 local
  uint32_t attributesKnown;
  uint32_t attributes;
  DriverInfoCopy* driverInfo;
  PrinterInfoCopy* printerInfo;
  char16_t rawPrinterName[kPrinterNameChars];
  uint32_t mergeFlags;  // the flags of the last merge (record/merge_flags.h)
  // The font table the library's SetFontSubstList took out of the record (owned); the history gives it back.
  FontSubstitutionRecord* fontSubstList;
  uint32_t fontSubstTaken;
  // The library's own state of the session (CoreVariant::createSessionState), and how it is freed.
  LibrarySessionState* library;
  void (*freeLibrary)(LibrarySessionState* state);
  char16_t modelIniPath[kPathChars];  // filled by the printer-identity rules
  // Printer identity, file locations and locale defaults.
  char16_t resolvedPrinterName[kPrinterNameChars];
  char16_t driverDir[kPathChars];  // also receives the resource-library path
  uint16_t localeCountry;  // 1, 2, 5 or 0
  uint16_t defaultPaper;   // 1 or 9
  uint16_t defaultUnit;    // 1 or 0
  // The condition evaluator's stack (rules/model_conditions.h).
  int32_t* conditionStack;
  uint16_t conditionTop;
  // The chapter module's state (modules/chapter_module.h).
  ChapterEntry* chapterList;   // chapterCapacity + 1 entries, owned
  uint32_t chapterCapacity;    // entries the list holds before its terminator
  uint32_t chapterInitialised;
  uint32_t chapterPrevCount;   // wdmChapterNum before the last delete or clear
  int32_t chapterSelection;    // the entry the application interface selected for deletion
  ApiSessionBlock* apiBlock;   // the application interface's block; none in the other libraries' sessions
  // The companion tools' answers while the session is in use (storage/printer_data.h): 0 not asked yet,
  // 1 not installed, 2 installed; asked again after the session was parked.
  uint8_t companionAnswer[2];
  // The custom-size table (rules/custom_sizes.h): kCustomSizeEntries entries, owned, allocated on first use.
  CustomSizeEntry* customSizes;
  // The graphics library's two custom-output-size save slots: the values its job-start substitution replaced,
  // put back around the settings record sent to the device.
  struct SizeSaveSlot {
    uint32_t applied;
    uint32_t outPaperSize;
    uint32_t funcSelectScale;
    uint32_t scaleType;
  } sizeSlots[2];
  // The services of the layers above storage that the stored settings and settings files call
  // (storage/storage_services.h), set when the session is created.
  const StorageServices* storageServices;
  // The stored-settings reads of small printer-data values go through this buffer, zeroed before each read.
  uint8_t fieldScratch[1044];
  // The preset value cache (storage/user_lists.h): one block of values per "PresetList" + i, owned.
  uint8_t* presetCache[16];
  // The job-code library and its open handle (devmode/job_code.h), owned, allocated on the first open.
  JobCodeLibrary* jobCode;
  // The cached readers' descriptor rows (record/setting_readers.h), empty until each reader's first read.
  const SettingRow* readerRows[Reader::kCount];
  // The lists below that depend on the model image alone are, for an image of the process list, that image's lists,
  // made once for every session of it (model/model_cache.h: SharedImageList) and marked shared here; a session of
  // another image makes and owns its own.
  // The setting ids whose items carry assignments (rules/model_refresh.h), one bit an id below 0x10000, for the
  // model image it was built from; built on the first use.
  uint64_t* assignedIds;
  const void* assignedIdsImage;
  // The indexes of the rows whose ids are marked there, in row order; built with the bits.
  uint16_t* assignedRows;
  int32_t assignedRowCount;
  bool assignedShared;
  // The repair-table rows whose walk step can act for the model image it was built from (rules/repair.h), in table
  // order; built on the first repair walk.
  uint16_t* repairRows;
  int32_t repairRowCount;
  const void* repairRowsImage;
  bool repairRowsShared;
  // While the open builds the record: the printer's facts that open fetched itself, so that the record's stored
  // DEVMODE is taken from them instead of asking the spooler again; none otherwise (not owned).
  const PRINTER_INFO_2W* openPrinterInfo;
  // The first item of each keyword and of each setting id in the model image it was built from
  // (rules/model_lookup.h); built on the first look-up.
  ModelItemIndex* itemIndex;
  const void* itemIndexImage;
  bool itemIndexShared;
  // The indexes of the rows from row blockRowsFirst on that blockRowsFilter passes, grouped by block in row order,
  // group b at blockRowStart[b] .. blockRowStart[b + 1], then all of them in row order as group 4
  // (record/block_rows.h); built on the first listed walk and marked out of date (blockRowsFirst -1) wherever a
  // row's block or store kind may change. While rowsAsTemplate, the template rows' lists, made once a process
  // (blockRowsShared); else the session's own (2 x kSettingCount entries).
  uint16_t* blockRows;
  uint16_t blockRowStart[6];
  int32_t blockRowsFirst;
  bool (*blockRowsFilter)(const SettingRow& row);
  bool blockRowsShared;
  // 1 while the session's rows may still be the template's as far as the lists look (no block or store kind
  // changed since the session was made): the lists are then the template's.
  uint8_t rowsAsTemplate;
  // While the open builds the session: the driver's facts, asked of the spooler at the open's first need and
  // kept until it ends (storage/printer_info.h), for the look-ups that would otherwise each ask again; none
  // otherwise (not owned).
  OpenDriverFacts* openDriverFacts;
};

// The session of one printer handle: the model's tables, the current record, and the work area of everything else
// the core keeps for it.
struct SettingsSession {
  HANDLE printer;
  HANDLE secondHandle;
  intptr_t activePage;
  SettingRow* rows;              // kSettingCount rows, the session's own
  UiPage* pages;                 // kPageCount pages; the template's own unless the library copies them
  const KeyName* keys;           // shared
  const ValueName* valueNames;   // shared
  const ValueName* valueTexts;   // shared
  const MessageRow* messages;    // shared
  ModelInfo* modelInfo;          // the session's own copy
  SettingsRecord* record;        // current record (none in open modes 4 and above)
  const void* modelImage;        // shared with the process cache; never freed here
  SessionWorkArea* work;
  HMODULE resource[2];
  bool pagesCopied;
};

// GetSessionTemplate - the static template whose tables answer model-wide lookups without a session.
const SettingsSession* GetSessionTemplate();

// Open modes: the low byte of the creation flags.
namespace OpenMode {
enum Id : uint32_t {
  Full = 0,           // the printer's stored DEVMODE when it fits, and the stored device settings
  Refresh = 1,        // as Full without the stored device settings, the public part's derived settings refreshed
  NoDriverName = 2,   // as Full without the stored device settings and without the driver-name lookup
  ModelDefaults = 3,  // the model defaults in every block, the stored DEVMODE over the first bytes when valid
  NoModel = 4,        // this mode and above: no model image and no record
};
}  // namespace OpenMode

// Close modes of DestroySettingsSession.
namespace CloseMode {
enum Id : int {
  Park = 0,              // into the session cache
  KeepFontLists = 1,     // freed at once, the current record's font lists left alone (as every other mode)
  ParkCapabilities = 4,  // into the capability-query cache
  Free = 5,              // freed at once
};
}  // namespace CloseMode

// Creation flags and kinds.
constexpr uint32_t kFlagNoMutex = 0x100;
constexpr uint32_t kFlagNoAdminCheck = 0x200;
constexpr uint32_t kFlagLoadDeviceSettings = 0x400;
constexpr uint32_t kFlagReuseAnyFlags = 0x800;
constexpr uint32_t kFlagReuseAnyHandle = 0x1000;
constexpr uint32_t kKindGraphicsEnable = 0x10000;
constexpr uint32_t kKindGraphicsStored = 0x20000000;
constexpr uint32_t kKindNoUserIni = 0x40000;
constexpr uint32_t kKindConstraint = 0x100000;
constexpr uint32_t kKindApplication = 0x200000;
constexpr uint32_t kKindCapabilities = 0x1000000;
constexpr uint32_t kKindDocPropsNoUi = 0x2000000;
constexpr uint32_t kKindUserInterface = 0x80000000;

// SetApiSessionError - stores an error code in the session's application-interface block; 1 when the session
// has the block, else 0.
int SetApiSessionError(SettingsSession* s, uint32_t code);

// FindModelEntryByName - the supported-model entry of a driver name, or none.
const SupportedModel* FindModelEntryByName(const SettingsSession* s, const char16_t* name);

}  // namespace hlcs::core
