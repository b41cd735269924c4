// The chapter module: the per-session chapter list, its INI form, merging, tray accounting and the module handlers.
#include "modules/chapter_module.h"

#include <cassert>
#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/model_refresh.h"
#include "storage/device_maps.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/storage_services.h"

namespace hlcs::core {

namespace {

// Keeps each session's chapter list in its work area and moves it between memory, the INI file and
// the settings. Entries stand in page order and a page of 0 ends the list, while wdmChapterNum
// holds the count and wdmChapterMax the allowed size. Functions that need the list get it through
// EnsureList, which may move it, so entry pointers must not be kept across calls.
// ChapterModuleEvent connects loading, storing and validation to the module events, and
// InitChapterState must have read the limits before entries can be added.
constexpr uint32_t kUseTrayIds[Setting::dmPaperSize] = {
    Setting::wdmChapterUseTray1, Setting::wdmChapterUseTray2, Setting::wdmChapterUseTray3, Setting::wdmChapterUseTray4,
    Setting::wdmChapterUseTray5, Setting::wdmChapterUseTray6, Setting::wdmChapterUseTray7, Setting::wdmChapterUseTray8};
// ChapterModuleCommand indexes this array by the distance from CoverMediaTypeCopy, so the order
// here must follow the order of those commands.
constexpr uint32_t kMediaTypeIds[Setting::dmDriverExtra] = {Setting::pdmCoverMediaType, Setting::pdmBackCoverMediaType,
                                                            Setting::pdmMPInputMediaType, Setting::pdmChapterMediaType,
                                                            Setting::pdmReverseCoverMediaType};
// Enough for the longest key: "wdmChapterPageRange" has 19 characters, and a sign, ten digits and
// the terminator bring it to 31.
constexpr size_t kKeyChars = 32;
// The chapter sheets' default trays (front, back, divider), and the device tray they reset to.
constexpr uint32_t kDefaultTrayIds[] = {Setting::pdmChapterDefTray1, Setting::pdmChapterDefTray2,
                                        Setting::pdmChapterDefTray3};
constexpr uint32_t kFirstDeviceTray = 3;

// The closing row with code 0 stops the search and supplies bit 0 for codes that are not listed.
constexpr TrayBitRow kTrayBits[] = {
#define TRAY_BIT(code, bit) {code, bit},
#include "modules/tables/chapter_tray_bits.def"
#undef TRAY_BIT
    {0, 0},
};

// Capacity - wdmChapterMax, bounded by what the module keeps.
uint32_t Capacity(const SettingsSession* s) {
  // The limit is applied to the full 64-bit value before narrowing, so a huge setting cannot wrap
  // to a small number.
  uint64_t max = GetSetting(s, Setting::wdmChapterMax);
  return max > kChapterCapacityLimit ? kChapterCapacityLimit : static_cast<uint32_t>(max);
}

// EnsureList - the list with room for wdmChapterMax entries and a terminator, growing it (contents kept)
// when wdmChapterMax rose since it was allocated; none when the heap refuses.
ChapterEntry* EnsureList(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  SessionWorkArea* w = s->work;
  uint32_t want = Capacity(s);
  ChapterEntry* list = w->chapterList;
  // A lowered wdmChapterMax keeps the larger block; Entries then limits how much of it is used.
  if (list && want <= w->chapterCapacity) return list;
  auto* grown = static_cast<ChapterEntry*>(AllocZero(sizeof(ChapterEntry) * (static_cast<size_t>(want) + 1)));
  // On failure the old list stays in place and remains owned by the work area.
  if (!grown) return nullptr;
  if (list) {
    // Only the counted entries are copied; the new block is zeroed, so the entry after them
    // already ends the list.
    std::memcpy(grown, list, sizeof(ChapterEntry) * w->chapterCapacity);
    FreeMem(list);
  }
  w->chapterList = grown;
  w->chapterCapacity = want;
  return grown;
}

// Entries - entries of the list that wdmChapterMax allows (never more than it holds).
uint32_t Entries(const SettingsSession* s) {
  uint32_t max = Capacity(s);
  return max < s->work->chapterCapacity ? max : s->work->chapterCapacity;
}

const char16_t* IniFile(SettingsSession* s, const char16_t* file) { return file ? file : GetUserIniPath(s); }

const char16_t* ReadSection(SettingsSession* s, uint32_t flags) {
  return (flags & 8) ? GetLanguageSection(s) : GetPrinterSection(s);
}

// AppendDecimal - writes value in decimal with its terminator (at most 21 characters).
void AppendDecimal(char16_t* out, long long value) {
  // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
  // does not fit the signed type.
  unsigned long long u = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char16_t digits[20];
  size_t d = 0;
  // The body runs at least once, so 0 is written as "0". Digits come out lowest first and are
  // reversed below.
  do digits[d++] = static_cast<char16_t>(u'0' + u % 10), u /= 10;
  while (u);
  size_t len = 0;
  if (value < 0) out[len++] = u'-';
  while (d) out[len++] = digits[--d];
  out[len] = 0;
}

void ClearEntry(ChapterEntry* e) { std::memset(e, 0, sizeof(*e)); }

// ParseNumber - the leading decimal number of a range text of at most 16 characters (0 when there is none).
int ParseNumber(const char16_t* text, size_t chars) {
  size_t i = 0;
  while (i < chars && text[i] == u' ') ++i;
  long value = 0;
  for (; i < chars && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7fffffff / 10) break;
  }
  return static_cast<int>(value);
}

// RangeOf - [lo, hi] of a page and its range text: for kind 3 hi is the number after "-" (the whole text without one).
void RangeOf(int page, int kind, const char16_t* text, int* lo, int* hi) {
  *lo = *hi = page;
  if (kind != 3 || !text) return;
  // At most 16 characters are looked at, so a text that fills its array without a NUL is not read
  // past its end.
  size_t n = 0;
  while (n < 16 && text[n]) ++n;
  // lo always comes from page and only hi from the text: page 3 with "3-7" gives 3 and 7, and page
  // 3 with "5" gives 3 and 5.
  size_t dash = 0;
  while (dash < n && text[dash] != u'-') ++dash;
  *hi = dash < n ? ParseNumber(text + dash + 1, n - dash - 1) : ParseNumber(text, n);
}

// NewRangeFails - for MergeChapterEntries: 12045 when a new page or range meets the range entry the list holds at
// the write position, 12046 when a range starting at page 1 meets a selected cover other than type 1, else 0.
int NewRangeFails(const SettingsSession* s, const ChapterEntry& at, int page, int kind, const char16_t* text) {
  int lo, hi;
  RangeOf(page, kind, text, &lo, &hi);
  if (at.kind == 3) {
    int elo, ehi;
    RangeOf(at.page, 3, at.range, &elo, &ehi);
    // The ranges meet when either new end lies inside the old range or the new range encloses it.
    // Against 5-9, 3-6 fails by its upper end and 3-12 by enclosing it, while 10-12 passes.
    if ((elo <= lo && lo <= ehi) || (elo <= hi && hi <= ehi) || (lo < elo && hi > ehi)) return kMsgChapterOverlap;
  } else if (kind == 3 && lo <= at.page && at.page <= hi) {
    return kMsgChapterOverlap;
  }
  const bool coverClash = kind == 3 && GetSetting(s, Setting::pdmFuncSelectCover) != 0 &&
                          GetSetting(s, Setting::pdmCoverType) != 1 && lo == 1;
  return coverClash ? kMsgChapterCoverClash : 0;
}

// AccountTrays - for MergeChapterEntries once merged: counts the distinct trays of tray entries into the tray
// settings; 10066 for more trays than allowed, 10068 for a "print 2" entry whose tray another entry prints with
// "print 1", else 0.
int AccountTrays(SettingsSession* s, const ChapterEntry* list, uint32_t count) {
  // One bit per tray already counted, so a tray used by several entries takes only one tray
  // setting.
  uint32_t mask = 0;
  uint32_t k = 0;
  uint32_t trayMax = GetSettingCode(s, Setting::wdmChapterTrayMax);
  for (uint32_t i = 0; i < count && list[i].page != 0; ++i) {
    const ChapterEntry& e = list[i];
    if (e.kind == 0) {
      // The remainder keeps the shift below the width of the mask. Trays that map to the same bit
      // count as one tray.
      uint32_t bit = 1u << (static_cast<uint32_t>(GetChapterTrayBit(s, e.tray)) % 32);
      if (!(mask & bit)) {
        mask |= bit;
        ++k;
        // Only eight tray settings exist: a ninth distinct tray fails whatever wdmChapterTrayMax allows.
        if (k > trayMax || k > 8) return kMsgChapterTrays;
        SetSetting(s, Setting::wdmChapterTrayNum, k);
        // k was raised just above, so the first distinct tray goes to index 0, and the check
        // against 8 keeps the index inside the array.
        SetSetting(s, kUseTrayIds[k - 1], static_cast<uint16_t>(e.tray));
      }
    }
    if (e.print == 2)
      for (uint32_t j = 0; j < count && list[j].page != 0; ++j)
        if (list[j].print == 1 && list[j].tray == e.tray) return kMsgChapterPrintClash;
  }
  return 0;
}

// The model's item assignments of one setting.
void RunItemAssignments(SettingsSession* s, uint32_t id) { ApplySettingItemAssignments(s, id); }
// The work block's stored settings in field-name mode, through the services of the layer that keeps them.
int LoadStoredWorkBlock(SettingsSession* s) {
  const StorageServices* services = ServicesOf(s);
  // Without a service the answer is 0. ChapterModuleEvent looks for the same pair 3 and 2 in its
  // stored-settings events before it loads or stores the list.
  return services && services->loadStoredSettingsOfKind ? services->loadStoredSettingsOfKind(s, s->printer, 3, 2) : 0;
}
int SaveStoredWorkBlock(SettingsSession* s) {
  const StorageServices* services = ServicesOf(s);
  return services && services->saveStoredSettings ? services->saveStoredSettings(s, s->printer, 3, 2) : 0;
}

}  // namespace

// n counts from 0 and must lie below both wdmChapterNum and the usable capacity, else the answer
// is nullptr. The pointer holds until the list grows or is released.
ChapterEntry* GetChapterEntry(SettingsSession* s, int n) {
  if (!s || !s->work || n < 0) return nullptr;
  if (static_cast<uint32_t>(n) >= GetSettingCode(s, Setting::wdmChapterNum)) return nullptr;
  ChapterEntry* list = EnsureList(s);
  if (!list || static_cast<uint32_t>(n) >= Entries(s)) return nullptr;
  return list + n;
}

// Keys count from 1: n = 0 with part 5 gives "wdmChapterPageRange1". A part other than 1, 2, 3 or
// 5 gives the print key.
void FormatChapterKey(SettingsSession*, char16_t* buffer, int n, int part) {
  if (!buffer) return;
  const char16_t* prefix = part == 1   ? u"wdmChapterPage"
                           : part == 2 ? u"wdmChapterTray"
                           : part == 3 ? u"wdmChapterKind"
                           : part == 5 ? u"wdmChapterPageRange"
                                       : u"wdmChapterPrint";
  size_t len = 0;
  while (prefix[len]) buffer[len] = prefix[len], ++len;
  // Widening before the addition keeps n + 1 from overflowing an int.
  AppendDecimal(buffer + len, static_cast<long long>(n) + 1);
}

int ReadChapterInt(SettingsSession* s, int n, int part, const char16_t* file, uint32_t flags) {
  if (!s || !s->work) return 0;
  char16_t key[kKeyChars];
  FormatChapterKey(s, key, n, part);
  return IniGetInt(ReadSection(s, flags), key, 0, IniFile(s, file));
}

void ReadChapterText(SettingsSession* s, int n, int part, const char16_t* file, char16_t* buffer, uint32_t flags) {
  if (!buffer) return;
  // Emptied before the session is checked, so the caller gets a valid text on the early return
  // too. The buffer must hold 16 characters.
  buffer[0] = 0;
  if (!s || !s->work) return;
  char16_t key[kKeyChars];
  FormatChapterKey(s, key, n, part);
  IniGetString(ReadSection(s, flags), key, u"", buffer, 16, IniFile(s, file));
  buffer[15] = 0;
}

// Writing always goes to the printer section; only the read functions can be switched to the
// language section by flag 8.
void WriteChapterInt(SettingsSession* s, int n, int part, int value, const char16_t* file) {
  if (!s || !s->work) return;
  char16_t key[kKeyChars];
  FormatChapterKey(s, key, n, part);
  char16_t text[24];
  AppendDecimal(text, value);
  IniWriteString(GetPrinterSection(s), key, text, IniFile(s, file));
}

void WriteChapterText(SettingsSession* s, int n, int part, const char16_t* text, const char16_t* file) {
  if (!s || !s->work) return;
  char16_t key[kKeyChars];
  FormatChapterKey(s, key, n, part);
  // One character more than the copy limit and zero-filled, so the text is always terminated; a
  // null text writes an empty entry.
  char16_t bounded[17] = {};
  for (size_t i = 0; text && i < 16 && text[i]; ++i) bounded[i] = text[i];
  IniWriteString(GetPrinterSection(s), key, bounded, IniFile(s, file));
}

int LoadChapterList(SettingsSession* s, const char16_t* file, uint32_t flags) {
  // This call also allocates the list. It fails when wdmChapterNum is 0, so the count must be set
  // before loading, and with a count of 0 the entries stay as they are.
  if (!GetChapterEntry(s, 0)) return s && s->work ? static_cast<int>(GetSetting(s, Setting::wdmChapterNum)) : 0;
  ChapterEntry* list = s->work->chapterList;
  uint32_t count = GetSettingCode(s, Setting::wdmChapterNum);
  uint32_t entries = Entries(s);
  for (uint32_t i = 0; i < entries; ++i) {
    ChapterEntry& e = list[i];
    ClearEntry(&e);
    // Entries past the count have just been cleared and are not read, so nothing from an earlier,
    // longer list remains behind the loaded ones.
    if (i >= count) continue;
    int n = static_cast<int>(i);
    e.page = static_cast<int16_t>(ReadChapterInt(s, n, 1, file, flags));
    e.kind = static_cast<uint8_t>(ReadChapterInt(s, n, 3, file, flags));
    e.tray = static_cast<int16_t>(ReadChapterInt(s, n, 2, file, flags));
    e.print = static_cast<uint8_t>(ReadChapterInt(s, n, 4, file, flags));
    ReadChapterText(s, n, 5, file, e.range, flags);
  }
  return static_cast<int>(GetSetting(s, Setting::wdmChapterNum));
}

int StoreChapterList(SettingsSession* s, const char16_t* file) {
  for (int i = 0;; ++i) {
    ChapterEntry* e = GetChapterEntry(s, i);
    if (!e) break;
    WriteChapterInt(s, i, 1, e->page, file);
    WriteChapterInt(s, i, 3, e->kind, file);
    WriteChapterInt(s, i, 2, e->tray, file);
    WriteChapterInt(s, i, 4, e->print, file);
    WriteChapterText(s, i, 5, e->range, file);
    // The first page of 0 ends the list even if the count says more: with a count of 5 and a third
    // entry of page 0, three entries are written and wdmChapterNum becomes 2.
    if (e->page == 0) {
      SetSetting(s, Setting::wdmChapterNum, static_cast<uint32_t>(i));
      break;
    }
  }
  return 0;
}

// A missing INI entry reads as 0, which leaves no room for entries. A raised maximum reaches the
// list itself at the next EnsureList.
void LoadChapterLimits(SettingsSession* s) {
  if (!s || !s->work) return;
  const char16_t* ini = GetUserIniPath(s);
  SetSetting(s, Setting::wdmChapterMax, static_cast<uint32_t>(IniGetInt(GetPrinterSection(s), u"ChapterMax", 0, ini)));
  SetSetting(s, Setting::wdmChapterTrayMax,
             static_cast<uint32_t>(IniGetInt(GetPrinterSection(s), u"ChapterTrayMax", 0, ini)));
}

// Reduces the message number to 0 for success and 1 for failure.
int ApplyChapterEntries(SettingsSession* s, const void* uiPage, const int32_t* pages, int count,
                        const char16_t (*texts)[16]) {
  return MergeChapterEntries(s, uiPage, pages, count, texts) != 0 ? 1 : 0;
}

// Merges the zero-terminated pages into the list, both in ascending order, with i on the new
// pages, p on the old entries and j on the write position. Old pages 2 and 5 with new page 3 give
// 2, 3, 5 and a count of 3. New entries take kind, tray and print from the current settings. The
// result is 0 or a message number.
int MergeChapterEntries(SettingsSession* s, const void*, const int32_t* pages, int, const char16_t (*texts)[16]) {
  ChapterEntry* list = EnsureList(s);
  if (!list) return kMsgChapterNoMemory;
  const int kind = static_cast<int>(GetSetting(s, Setting::wdmChapterKind));
  const int16_t tray = static_cast<int16_t>(GetSetting(s, Setting::wdmChapterTray));
  const uint8_t print = static_cast<uint8_t>(GetSetting(s, Setting::wdmChapterPrint));
  const uint32_t max = Entries(s);
  const size_t bytes = sizeof(ChapterEntry) * (static_cast<size_t>(max) + 1);
  auto* old = static_cast<ChapterEntry*>(AllocZero(bytes));
  if (!old) return kMsgChapterNoMemory;
  // The merge reads from this copy while it overwrites the list, and a failure is undone from it.
  std::memcpy(old, list, bytes);
  ClearEntry(&old[max]);  // the copy stays terminated whatever the list held

  int failed = 0;
  uint32_t i = 0, p = 0, j = 0;
  for (;;) {
    // With null pages there is nothing to add, and the old entries are only copied through and
    // their trays counted again.
    const int32_t page = pages ? pages[i] : 0;
    // Tested before the capacity check, so a merge that fills the list exactly still succeeds.
    if (old[p].page == 0 && page == 0) break;
    // An entry holds a 16-bit page: a page it cannot hold fails instead of being cut to another page.
    if (j == max || page < 0 || page > 0x7fff) {
      failed = kMsgChapterTooManyEntries;
      break;
    }
    // Runs on each pass while the page waits for its place. Adding 6-7 to a list of 2 and 5-9
    // passes against 2, then fails against 5-9 on the next round.
    if (page != 0 && texts && (failed = NewRangeFails(s, list[j], page, kind, texts[i])) != 0) break;
    // The page was written on an earlier pass, so a repeat in pages is skipped instead of stored
    // twice.
    if (j > 0 && list[j - 1].page == page) {
      ++i;
    } else if (old[p].page != 0 && (old[p].page < page || page == 0)) {
      list[j++] = old[p++];
    } else {
      // An old entry for the same page is dropped, so the new one replaces it.
      if (old[p].page == page) ++p;
      ChapterEntry& e = list[j++];
      ClearEntry(&e);
      e.page = static_cast<int16_t>(page);
      e.kind = static_cast<uint8_t>(kind);
      // The other kinds keep tray and print at the 0 set by ClearEntry.
      if (kind == 0 || kind == 3) {
        e.tray = tray;
        e.print = print;
      }
      // texts runs parallel to pages. At most 15 characters are copied, so the cleared last one
      // stays as terminator.
      if (kind == 3 && texts) {
        for (size_t c = 0; c < 15 && texts[i][c]; ++c) e.range[c] = texts[i][c];
      }
      ++i;
    }
  }
  if (!failed) {
    assert(j <= max);      // the list holds max + 1 entries, the last one the terminator
    ClearEntry(&list[j]);  // terminate after the merged entries
    failed = AccountTrays(s, list, j);
  }
  // The whole list goes back to its former contents, and wdmChapterNum still matches it because it
  // is set only after success.
  if (failed) {
    std::memcpy(list, old, bytes);
    FreeMem(old);
    return failed;
  }
  FreeMem(old);
  SetSetting(s, Setting::wdmChapterNum, j);
  return 0;
}

// Answers 0 when done and 1 when the work area, the page, its control or memory is missing. With
// pages 2, 5 and 9 and selection 1, the list becomes 2, 9 and the count goes from 3 to 2.
int DeleteSelectedChapter(SettingsSession* s) {
  if (!s || !s->work) return 1;
  const UiPage* page = FindUiPage(s, 1044);
  if (!page || !FindUiControlById(s, page, 2800)) return 1;
  ChapterEntry* list = EnsureList(s);
  const uint32_t max = list ? Entries(s) : 0;
  const size_t bytes = sizeof(ChapterEntry) * (static_cast<size_t>(max) + 1);
  auto* copy = list ? static_cast<ChapterEntry*>(AllocZero(bytes)) : nullptr;
  if (!copy) return 1;
  std::memcpy(copy, list, bytes);
  // Compared as 64-bit signed values, so a negative selection cannot match an index.
  const int64_t selected = s->work->chapterSelection;
  uint32_t j = 0;
  for (uint32_t i = 0; i < max; ++i)
    if (static_cast<int64_t>(i) != selected) list[j++] = copy[i];
  for (; j < max; ++j) ClearEntry(&list[j]);
  if (max > 0) ClearEntry(&list[max - 1]);
  FreeMem(copy);
  for (uint32_t i = 0; i < max; ++i) {
    if (list[i].page == 0) {
      // The old count has to be saved before the next line replaces it.
      s->work->chapterPrevCount = static_cast<uint32_t>(GetSetting(s, Setting::wdmChapterNum));
      SetSetting(s, Setting::wdmChapterNum, i);
      break;
    }
  }
  return 0;
}

int ClearChapterList(SettingsSession* s) {
  if (!s || !s->work) return 0;
  // The count is set to 0 below even if the list could not be allocated, so readers that go by the
  // count see no entries.
  if (ChapterEntry* list = EnsureList(s)) std::memset(list, 0, sizeof(ChapterEntry) * Entries(s));
  s->work->chapterPrevCount = static_cast<uint32_t>(GetSetting(s, Setting::wdmChapterNum));
  SetSetting(s, Setting::wdmChapterNum, 0);
  return 0;
}

// A missing session or list counts as different. Both arrays must hold as many entries as the
// current count, which is cut to the capacity limit.
int ChapterListsDiffer(SettingsSession* s, const ChapterEntry* a, const ChapterEntry* b) {
  if (!s || !s->work || !a || !b) return 1;
  uint32_t count = static_cast<uint32_t>(GetSetting(s, Setting::wdmChapterNum));
  uint32_t max = Capacity(s);
  if (count > max) count = max;
  for (uint32_t i = 0; i < count; ++i)
    if (a[i].page != b[i].page || a[i].kind != b[i].kind || a[i].tray != b[i].tray || a[i].print != b[i].print)
      return 1;
  return 0;
}

// The result is never null: an unknown code ends on the closing row, and MapChapterTrayBit relies
// on that.
const TrayBitRow* FindTrayTableRow(uint32_t code) {
  const TrayBitRow* row = kTrayBits;
  while (row->code && row->code != code) ++row;
  return row;
}

int MapChapterTrayBit(uint32_t code) { return FindTrayTableRow(code)->bit; }

int ChapterRangeEnd(const char16_t* text) {
  int lo, hi;
  // Only the upper end is wanted, so the page passed in does not matter: "3-7" gives 7, "5" gives
  // 5, and a null text gives 0.
  RangeOf(0, 3, text, &lo, &hi);
  return hi;
}

int GetChapterTrayBit(SettingsSession* s, int tray) {
  SettingRow* row = FindSettingById(s, Setting::wdmChapterTray);
  if (!row) return 0;
  // The tray value is turned into its code first, because the bit table is keyed by codes.
  return MapChapterTrayBit(MapValueToCode(s, row, static_cast<uint32_t>(tray)));
}

int IsChapterFieldId(SettingsSession*, uint32_t id) {
  // Relies on the chapter settings having consecutive ids from wdmChapterNum to
  // wdmChapterUseTray8; an id placed between them would count as a chapter field.
  return id >= Setting::wdmChapterNum && id <= Setting::wdmChapterUseTray8 ? 1 : 0;
}

int IsChapterFieldEnabled(SettingsSession*, uint32_t) { return 1; }

int GetChapterTrayFlagBit(uint32_t flags, int kind) {
  switch (kind) {
    // 0xe0 joins the three single bits tested below, so kind 0 asks whether any of them is set.
    case 0: return (flags & 0xe0) ? 1 : 0;
    case 1: return (flags & 0x20) ? 1 : 0;
    case 2: return (flags & 0x40) ? 1 : 0;
    case 3: return (flags & 0x80) ? 1 : 0;
    default: return 0;
  }
}

// Only the lowest of the three flags acts: 0x60 sets pdmChapterDefTray1 and adds 4 to the mask.
// Bits are added to the mask, so it can collect the results of several calls.
void SetChapterDefaultTray(SettingsSession* s, uint32_t flags, int tray, uint8_t* mask) {
  uint32_t id;
  uint8_t bit;
  if (flags & 0x20) id = Setting::pdmChapterDefTray1, bit = 4;
  else if (flags & 0x40) id = Setting::pdmChapterDefTray2, bit = 8;
  else if (flags & 0x80) id = Setting::pdmChapterDefTray3, bit = 16;
  else return;
  SetSetting(s, id, static_cast<uint32_t>(tray));
  if (mask) *mask |= bit;
}

void ResetChapterDefaultTrays(SettingsSession* s) {
  const uint32_t tray = MapDeviceTrayId(kFirstDeviceTray);
  for (uint32_t id : kDefaultTrayIds) SetSetting(s, id, tray);
}

// Passes each entry through the model's item assignments by way of the shared chapter settings:
// the entry's values go in, the assignments may change them, and the results are read back into
// the entry.
void ValidateChapterEntries(SettingsSession* s) {
  if (!s || !s->work || !s->work->chapterList) return;
  ChapterEntry* list = s->work->chapterList;
  const bool withKind = !CurrentVariant().chapterValidationSkipsKind;
  // The loop uses these settings as working space, so their values are kept here and put back at
  // the end.
  const uint64_t savedKind = GetSetting(s, Setting::wdmChapterKind);
  const uint64_t savedTray = GetSetting(s, Setting::wdmChapterTray);
  const uint64_t savedPrint = GetSetting(s, Setting::wdmChapterPrint);
  const uint16_t count = static_cast<uint16_t>(GetSetting(s, Setting::wdmChapterNum));
  const uint32_t max = Entries(s);
  for (uint32_t i = 0; i < max && i < count; ++i) {
    ChapterEntry& e = list[i];
    if (withKind) SetSetting(s, Setting::wdmChapterKind, e.kind);
    // The cast to 16 bits keeps a negative tray from being sign-extended to a wider value.
    SetSetting(s, Setting::wdmChapterTray, static_cast<uint16_t>(e.tray));
    SetSetting(s, Setting::wdmChapterPrint, e.print);
    if (withKind) {
      RunItemAssignments(s, Setting::wdmChapterKind);
      e.kind = static_cast<uint8_t>(GetSetting(s, Setting::wdmChapterKind));
    }
    RunItemAssignments(s, Setting::wdmChapterTray);
    const int16_t tray = static_cast<int16_t>(GetSetting(s, Setting::wdmChapterTray));
    if (tray != e.tray) {
      // The first tray setting that held the old tray follows the change, so the list of used
      // trays keeps matching the entries.
      for (uint32_t id : kUseTrayIds)
        if (static_cast<int16_t>(GetSetting(s, id)) == e.tray) {
          SetSetting(s, id, static_cast<uint16_t>(tray));
          break;
        }
      e.tray = tray;
    }
    RunItemAssignments(s, Setting::wdmChapterPrint);
    e.print = static_cast<uint8_t>(GetSetting(s, Setting::wdmChapterPrint));
  }
  if (withKind) SetSetting(s, Setting::wdmChapterKind, savedKind);
  SetSetting(s, Setting::wdmChapterTray, savedTray);
  SetSetting(s, Setting::wdmChapterPrint, savedPrint);
}

int InitChapterState(SettingsSession* s) {
  if (!s || !s->work) return 0;
  // Loads once per session; ReleaseChapterList clears the flag, so the next call loads again.
  if (s->work->chapterInitialised) return 1;
  int result = LoadStoredWorkBlock(s);
  // Comes after the stored settings, so the limits from the INI replace whatever that load put
  // into the same two settings.
  LoadChapterLimits(s);
  NotifySettingsRefreshed(s);
  s->work->chapterInitialised = 1;
  return result;
}

int InitModuleStates(SettingsSession* s) {
  // Stays 1 if no handler answers; otherwise ChapterModuleEvent stores the result of
  // InitChapterState here.
  uint64_t word = 1;
  NotifyModules(s, ModuleEvent::ChapterStateSetUp, &word);
  return static_cast<int32_t>(static_cast<uint32_t>(word));
}

void RefreshChapterIfEnabled(SettingsSession* s) {
  if (GetSetting(s, Setting::pdmFuncSelectChapter) != 0) InitModuleStates(s);
}

int SaveAllSettings(SettingsSession* s) { return SaveStoredWorkBlock(s); }

void SyncCoverMediaTypes(SettingsSession* s, uint32_t id) {
  const uint64_t value = GetSetting(s, id);
  for (uint32_t target : kMediaTypeIds)
    if (target != id) SetSetting(s, target, value);
}

ChapterEntry* EnsureChapterList(SettingsSession* s) { return EnsureList(s); }

void ReleaseChapterList(SettingsSession* s) {
  if (!s || !s->work) return;
  FreeMem(s->work->chapterList);
  s->work->chapterList = nullptr;
  // With the capacity back at 0 and no list, the next EnsureList starts from a fresh block.
  s->work->chapterCapacity = 0;
  s->work->chapterInitialised = 0;
}

int ChapterModuleCommand(SettingsSession* s, uint16_t command, void*) {
  // Rejects other commands before the subtraction below, which would otherwise index outside
  // kMediaTypeIds.
  if (command < ModuleCommand::CoverMediaTypeCopy || command > ModuleCommand::ReverseCoverMediaTypeCopy) return 0;
  SyncCoverMediaTypes(s, kMediaTypeIds[command - ModuleCommand::CoverMediaTypeCopy]);
  return 1;
}

// parameter is an array of 64-bit slots in which pointers travel as integers. The
// stored-settings-loaded, stored-settings-saved and file-walk events answer 0 even when the list
// was loaded or stored.
int ChapterModuleEvent(SettingsSession* s, int event, void* parameter, void*) {
  auto* slot = static_cast<uint64_t*>(parameter);
  auto low = [&](int n) { return static_cast<uint32_t>(slot[n]); };
  switch (event) {
    case ModuleEvent::SaveStoredSettings:
    case ModuleEvent::LoadStoredSettings: {
      if (!slot) return 0;
      auto* row = reinterpret_cast<const SettingRow*>(static_cast<uintptr_t>(slot[1]));
      // For a chapter setting, or without a row, slot 2 stays untouched and the answer is 0.
      if (!row || !row->desc || IsChapterFieldId(s, row->Id())) return 0;
      slot[2] = 1;
      return 1;
    }
    case ModuleEvent::OptionTrayFlagBit:
      if (slot) slot[2] = static_cast<uint64_t>(GetChapterTrayFlagBit(low(0), static_cast<int>(low(1))));
      return 1;
    case ModuleEvent::OptionDefaultTray:
      if (slot)
        SetChapterDefaultTray(s, low(0), static_cast<int>(low(1)),
                              reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(slot[2])));
      return 1;
    case ModuleEvent::OptionTraysReset: ResetChapterDefaultTrays(s); return 1;
    case ModuleEvent::SettingsRefreshed: ValidateChapterEntries(s); return 1;
    case ModuleEvent::ChapterStateSetUp:
      // Widened through a signed type, so a negative result survives until InitModuleStates
      // narrows it again.
      if (slot) slot[0] = static_cast<uint64_t>(static_cast<int64_t>(InitChapterState(s)));
      return 1;
    case ModuleEvent::SettingsReapplied: RefreshChapterIfEnabled(s); return 1;
    case ModuleEvent::StoredSettingsLoaded:
      if (slot && low(0) == 3 && low(1) == 2) LoadChapterList(s, nullptr, 0);
      return 0;
    case ModuleEvent::StoredSettingsSaved:
      if (slot && low(0) == 3 && low(1) == 2) StoreChapterList(s, nullptr);
      return 0;
    case ModuleEvent::SettingsFileWalk: {
      if (!slot) return 0;
      const uint32_t f = low(0);
      const auto* file = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(slot[1]));
      const SettingRow* d = FindSettingById(s, Setting::wdmChapterNum);
      const bool preset = d && d->desc && (d->desc->group & 0x0c);
      // Bit 1 loads and bit 2 stores; with 4 added, both also need the preset group. 5 loads and 6
      // stores for such a group, while 9 loads with flag 8 passed on, so ReadSection takes the
      // language section. Loading is tested first and wins when both bits are set.
      if (f == 1 || ((f & 4) && (f & 1) && preset) || ((f & 8) && (f & 1)))
        LoadChapterList(s, file, f);
      else if (f == 2 || ((f & 4) && (f & 2) && preset))
        StoreChapterList(s, file);
      return 0;
    }
    default:
      return 0;
  }
}

// Takes a copy of the whole list with its terminator; s must not be null. Without a list there is
// nothing to copy and copy_ is left as it was.
ChapterListKeep::ChapterListKeep(SettingsSession* s) : s_(s) {
  const SessionWorkArea* w = s->work;
  if (!w || !w->chapterList) return;
  bytes_ = sizeof(ChapterEntry) * (static_cast<size_t>(w->chapterCapacity) + 1);
  copy_ = static_cast<ChapterEntry*>(AllocZero(bytes_));
  if (copy_) std::memcpy(copy_, w->chapterList, bytes_);
}

ChapterListKeep::~ChapterListKeep() { FreeMem(copy_); }

// Puts back the entries only; wdmChapterNum is not touched here. The copy is kept until
// destruction, so Restore can be called more than once.
void ChapterListKeep::Restore() {
  SessionWorkArea* w = s_->work;
  if (!w || !w->chapterList) return;
  const size_t now = sizeof(ChapterEntry) * (static_cast<size_t>(w->chapterCapacity) + 1);
  std::memset(w->chapterList, 0, now);  // the list may have grown; it holds only what it held before
  // The smaller of the two sizes is used, so neither the copy nor the present list is overrun.
  if (copy_) std::memcpy(w->chapterList, copy_, bytes_ < now ? bytes_ : now);
}

}  // namespace hlcs::core
