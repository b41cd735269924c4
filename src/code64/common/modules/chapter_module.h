// The chapter module: the per-session chapter list, its INI form, merging, tray accounting and the module handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// One chapter: the first page of a section and how its sheet is printed.
#pragma pack(push, 2)
struct ChapterEntry {
  int16_t page;  // 0 marks an empty entry and the end of the list
  int16_t tray;
  uint8_t kind;   // 0 tray copy, 1 break, 2, 3 page range
  uint8_t print;  // 0 off, 1 on, 2 duplex
  char16_t range[16];
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38);
static_assert(offsetof(ChapterEntry, kind) == 4 && offsetof(ChapterEntry, range) == 6);

// The largest list the module keeps, whatever wdmChapterMax says.
constexpr uint32_t kChapterCapacityLimit = 999;

// GetChapterEntry - entry n, allocating the list on first use; none when n is negative, not below
// wdmChapterNum or the capacity, or the list cannot be allocated.
ChapterEntry* GetChapterEntry(SettingsSession* s, int n);
// FormatChapterKey - the key of entry n into buffer (32 characters): part 1 page, 2 tray, 3 kind, 5 range, else print.
void FormatChapterKey(SettingsSession* s, char16_t* buffer, int n, int part);
int ReadChapterInt(SettingsSession* s, int n, int part, const char16_t* file, uint32_t flags);
// ReadChapterText - the text under the key into buffer (16 characters, always terminated within them).
void ReadChapterText(SettingsSession* s, int n, int part, const char16_t* file, char16_t* buffer, uint32_t flags);
void WriteChapterInt(SettingsSession* s, int n, int part, int value, const char16_t* file);
void WriteChapterText(SettingsSession* s, int n, int part, const char16_t* text, const char16_t* file);
// LoadChapterList - reads the list (file none: the settings INI); answers wdmChapterNum.
int LoadChapterList(SettingsSession* s, const char16_t* file, uint32_t flags);
// StoreChapterList - writes the list up to its first empty entry and corrects wdmChapterNum; answers 0.
int StoreChapterList(SettingsSession* s, const char16_t* file);
void LoadChapterLimits(SettingsSession* s);
// ApplyChapterEntries - merges the zero-terminated ascending pages (with optional 16-character range texts)
// into the list with the current kind, tray and print; 0, or 1 with the list unchanged.
int ApplyChapterEntries(SettingsSession* s, const void* uiPage, const int32_t* pages, int count,
                        const char16_t (*texts)[16]);
// MergeChapterEntries - the same merge, answering why a refused one was refused: 10065 more entries than
// wdmChapterMax (or a page an entry cannot hold), 12045 a page or range meeting a range entry, 12046 a range
// from page 1 under a front cover not of type 1, 10066 more trays than wdmChapterTrayMax, 10068 a tray printed
// both ways, 1 no memory; 0 when merged.
constexpr int kMsgChapterNoMemory = 1, kMsgChapterTooManyEntries = 10065, kMsgChapterOverlap = 12045,
              kMsgChapterCoverClash = 12046, kMsgChapterTrays = 10066, kMsgChapterPrintClash = 10068;
int MergeChapterEntries(SettingsSession* s, const void* uiPage, const int32_t* pages, int count,
                        const char16_t (*texts)[16]);
int DeleteSelectedChapter(SettingsSession* s);
int ClearChapterList(SettingsSession* s);
// ChapterListsDiffer - 1 when the first wdmChapterNum entries differ in page, kind, tray or print, or a list is missing.
int ChapterListsDiffer(SettingsSession* s, const ChapterEntry* a, const ChapterEntry* b);
// ChapterListKeep - the session's chapter list as it was, put back by Restore: a settings-file restore of the
// preset group loads the list of the file into the session's own.
class ChapterListKeep {
 public:
  explicit ChapterListKeep(SettingsSession* s);
  ~ChapterListKeep();
  ChapterListKeep(const ChapterListKeep&) = delete;
  ChapterListKeep& operator=(const ChapterListKeep&) = delete;
  // ok - false when the list could not be copied.
  bool ok() const { return !bytes_ || copy_; }
  void Restore();

 private:
  SettingsSession* s_;
  ChapterEntry* copy_ = nullptr;
  size_t bytes_ = 0;
};
// ChapterRangeEnd - the last page of a range text (16 characters): the number after its "-", or the whole text's
// number without one; 0 when there is none.
int ChapterRangeEnd(const char16_t* text);
// A row of the tray-number table: a model tray code and its bit number.
struct TrayBitRow {
  uint32_t code;
  int bit;
};
// FindTrayTableRow - the first row of the tray-number table with that code, or its terminating row (code 0, bit 0).
const TrayBitRow* FindTrayTableRow(uint32_t code);
// MapChapterTrayBit - the bit number of a model tray code (0 for unknown codes; not reduced modulo 32).
int MapChapterTrayBit(uint32_t code);
int GetChapterTrayBit(SettingsSession* s, int tray);
int IsChapterFieldId(SettingsSession* s, uint32_t id);
int IsChapterFieldEnabled(SettingsSession* s, uint32_t id);
int GetChapterTrayFlagBit(uint32_t flags, int kind);
void SetChapterDefaultTray(SettingsSession* s, uint32_t flags, int tray, uint8_t* mask);
void ResetChapterDefaultTrays(SettingsSession* s);
void ValidateChapterEntries(SettingsSession* s);
int InitChapterState(SettingsSession* s);
int InitModuleStates(SettingsSession* s);
void RefreshChapterIfEnabled(SettingsSession* s);
int SaveAllSettings(SettingsSession* s);
void SyncCoverMediaTypes(SettingsSession* s, uint32_t id);
// ReleaseChapterList - frees the list and clears the initialised flag (module set-up and release).
void ReleaseChapterList(SettingsSession* s);
// EnsureChapterList - the session's chapter list with room for wdmChapterMax entries and its terminator,
// allocated or grown (contents kept); none when the heap refuses.
ChapterEntry* EnsureChapterList(SettingsSession* s);

int ChapterModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ChapterModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::core
