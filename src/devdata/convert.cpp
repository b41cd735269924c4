// Record conversions: PMInfo groups into the working device record, and the flat 2,400-byte PrnInfo.
#include "convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lists.h"
#include "status_text.h"

namespace lumdat {
namespace {

// A part of a PMInfo that is null or all ones is not reported.
bool Reported(const void* p) { return p && p != reinterpret_cast<const void*>(~uintptr_t(0)); }

// Gives null both for a null pointer and for an all-ones one, so callers test for a missing text
// just once.
const char* TextAt(const void* base, size_t off) {
  auto* p = static_cast<const char*>(GetPtr(base, off));
  return Reported(p) ? p : nullptr;
}
// An all-ones field comes back as -1, which the readers below treat as not reported before they
// look at single bits.
int32_t IntAt(const void* base, size_t off) { return static_cast<int32_t>(Get32(base, off)); }

// The items of the group whose pointer is at off: count and item array, or false when not reported.
bool GroupAt(const void* pm, size_t off, int32_t* count, void* const** items) {
  const void* group = GetPtr(pm, off);
  if (!Reported(group)) return false;
  // The group starts with its item count, and the pointer to the item array follows at offset 8.
  int32_t n = IntAt(group, 0);
  auto* array = static_cast<void* const*>(GetPtr(group, 8));
  if (n == -1 || n < 0) return false;
  // A count of 0 is accepted even without an array. The group then counts as reported and empty,
  // so a reader clears its old list instead of keeping it.
  if (n > 0 && !Reported(array)) return false;
  *count = n;
  *items = array;
  return true;
}

struct EmulName {
  const char* name;
  uint16_t code;
};
// Names are compared exactly, including case and spaces. A name without a row gives code 0 in
// ReadEmulations.
const EmulName kEmulNames[] = {{"TPDL", 1}, {"HLCS", 15}, {"Adobe PostScript 3", 2}, {"IBM5577", 7},
                               {"TIFF", 13}, {"PCL 5e Emulation", 16}, {"PCL 6 Emulation", 17}};

struct PaperRow {
  int w, h;
  uint16_t code;
};
// Both orientations can have a row of their own, as with 297 x 210 (9) and 210 x 297 (8).
// PaperSizeOf takes the first row within 2 units on both sides, so rows must stay more than 4
// units apart on one side. At width 330 the heights 203, 209 and 215 cover 201 to 205, 207 to 211
// and 213 to 217 without overlap.
const PaperRow kPaperSizes[] = {
    {420, 297, 5},  {364, 257, 7},  {297, 210, 9},  {210, 297, 8},  {257, 182, 11}, {182, 257, 10},
    {210, 148, 13}, {148, 210, 12}, {182, 128, 15}, {148, 105, 17}, {148, 100, 34}, {431, 279, 58},
    {355, 215, 21}, {279, 215, 23}, {215, 279, 22}, {215, 139, 27}, {139, 215, 26}, {266, 184, 25},
    {184, 266, 24}, {330, 203, 60}, {330, 215, 62}, {330, 209, 28}, {390, 267, 64}, {267, 195, 66},
    {195, 267, 65},
};

// ReadTrays compares the whole media word with each row, so only a word with exactly one of these
// bits gets a code. 0x4 gives 5, while 0x3 matches no row and leaves 0.
const struct {
  uint32_t bits;
  uint16_t code;
} kMediaBits[] = {{0x1, 1},     {0x2, 2},     {0x4, 5},     {0x8, 9},      {0x10, 10},     {0x20, 11},
                  {0x40, 12},   {0x80, 13},   {0x100, 14},  {0x200, 15},   {0x400, 8},     {0x800, 3},
                  {0x1000, 6},  {0x20000, 4}, {0x80000, 22}, {0x100000, 23}};

// A missing name and an unknown name both give 0, so the tray is still listed.
uint16_t TrayCodeOfName(const char* name) {
  if (!name) return 0;
  for (size_t i = 0; i < kTrayNameCount; ++i)
    if (!strcmp(kTrayNameRows[i].name, name)) return uint16_t(kTrayNameRows[i].code);
  return 0;
}
// Here the value for a missing or unknown name is 255, not 0 as for trays.
uint16_t BinCodeOfName(const char* name) {
  if (!name) return 255;
  for (size_t i = 0; i < kBinNameCount; ++i)
    if (!strcmp(kBinNameRows[i].name, name)) return uint16_t(kBinNameRows[i].code);
  return 255;
}

// The code is cut to 16 bits. The caller owns the item until it is appended to a list of the
// record.
ListItem* NewItem(uint32_t size, uint32_t code) {
  ListItem* item = AllocListItem(size);
  if (item) item->code = uint16_t(code);
  return item;
}

// Bit 0 sets two opposite fields, bit 22 is busy and bit 27 is noResponse. For example, 0x00400001
// gives stateValue 1, notReady 0, busy 1 and noResponse 0.
void ReadStatusWord(PrnInfoEx* rec, uint32_t word) {
  rec->stateValue = word & 1;
  rec->notReady = (word & 1) ? 0 : 1;
  rec->busy = (word >> 22) & 1;
  rec->noResponse = (word >> 27) & 1;
}

// Replaces the whole status list, but only when the group is reported; otherwise the old list and
// hasError stay. If an allocation fails midway, the items read so far remain in the record, which
// owns them.
DWORD ReadEngineStatus(const void* pm, size_t off, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, off, &n, &items)) return ERROR_SUCCESS;
  ClearNamedList(rec, "pEngineStatus");
  rec->hasError = 0;
  for (int32_t i = 0; i < n; ++i) {
    const void* it = items[i];
    if (!Reported(it)) continue;
    auto* item = reinterpret_cast<EngineStatusItem*>(AllocListItem(sizeof(EngineStatusItem)));
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    uint32_t code = Get32(it, 4);
    // The list code holds only the low 16 bits, so the full value is kept next to it in
    // statusCode.
    item->code = uint16_t(code);
    item->statusCode = code;
    CopyText(item->text, sizeof(item->text), TextAt(it, 8));
    int32_t severity = IntAt(it, 16);
    // An unreported severity counts as an error, just like severity 3. One such item is enough to
    // set the flag, and later items do not clear it.
    if (severity == -1 || severity == 3) rec->hasError = 1;
    AppendToNamedList(rec, "pEngineStatus", reinterpret_cast<ListItem*>(item));
  }
  return ERROR_SUCCESS;
}

// Rebuilds the emulation list and, on the way, takes the two version strings of the record from
// the items with codes 1 and 2.
DWORD ReadEmulations(const void* pm, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, 16, &n, &items)) return ERROR_SUCCESS;
  ClearNamedList(rec, "pLoadedEmul");
  for (int32_t i = 0; i < n; ++i) {
    const void* it = items[i];
    if (!Reported(it)) continue;
    const char* version = TextAt(it, 8);
    const char* name = TextAt(it, 16);
    uint16_t code = 0;
    // An item whose name is missing or has no row is still listed, with code 0.
    for (const EmulName& e : kEmulNames)
      if (name && !strcmp(e.name, name)) code = e.code;
    auto* item = reinterpret_cast<EmulationItem*>(NewItem(sizeof(EmulationItem), code));
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    CopyText(item->version, sizeof(item->version), version);
    // The item is appended before the strings are set, so if SetNamedString fails the record
    // already owns it and nothing leaks.
    AppendToNamedList(rec, "pLoadedEmul", reinterpret_cast<ListItem*>(item));
    // Without a reported version the string already in the record is kept. If several items have
    // code 1, the last one with a version wins.
    if (version && code == 1 && !SetNamedString(rec, "pMainProgVersion", item->version)) return ERROR_NOT_ENOUGH_MEMORY;
    if (version && code == 2 && !SetNamedString(rec, "pTPSVersion", item->version)) return ERROR_NOT_ENOUGH_MEMORY;
  }
  rec->emulationWord = 0;
  return ERROR_SUCCESS;
}

// The items carry no detail, but their number still matches the fonts reported, and
// ConvertToPrnInfo passes that number on.
DWORD ReadFonts(const void* pm, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, 8, &n, &items)) return ERROR_SUCCESS;
  ClearNamedList(rec, "pLoadedFont");
  for (int32_t i = 0; i < n; ++i) {
    if (!Reported(items[i])) continue;
    ListItem* item = NewItem(sizeof(FontItem), 0);  // no font table in this build
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    AppendToNamedList(rec, "pLoadedFont", item);
  }
  return ERROR_SUCCESS;
}

// Each field is taken over only when it is reported, so a partial device record leaves the other
// values as they were. The description is the exception and is dropped each time.
void ReadDeviceRecord(const void* pm, PrnInfoEx* rec) {
  const void* dev = GetPtr(pm, 0);
  if (!Reported(dev)) return;
  if (const char* model = TextAt(dev, 0)) {
    SetNamedString(rec, "pModelName", model);
    rec->modelCode = 255;  // no model table in this build
  }
  if (const char* sys = TextAt(dev, 8)) SetNamedString(rec, "pSYSVersion", sys);
  int32_t memory = IntAt(dev, 16);
  // Divides by 1024, so 65536 is stored as 64. The cast to unsigned makes values with the top bit
  // set shift as large numbers instead of negative ones.
  if (memory != -1) rec->memorySize = uint32_t(memory) >> 10;
  if (const char* maker = TextAt(dev, 24)) SetNamedString(rec, "pMakerName", maker);
  // Freed by hand because SetNamedString with a null text would store an empty string, not a null
  // pointer.
  if (rec->pDescription) GlobalFree(rec->pDescription);
  rec->pDescription = nullptr;
}

// Gives 41 when a side is not reported and 2 when the size is flagged or matches no row. A
// reported 298 x 211 without the flag is within 2 of 297 x 210 and gives 9.
uint16_t PaperSizeOf(int32_t w, int32_t h, int32_t flags) {
  if (w == -1 || h == -1) return 41;
  // The test for -1 must come first, since unreported flags have all bits set and would otherwise
  // look like 0x100.
  if (flags != -1 && (flags & 0x100)) return 2;
  // Device values are any 32-bit numbers: compare in 64 bits so that no difference overflows.
  for (const PaperRow& r : kPaperSizes)
    if (std::llabs(int64_t{w} - r.w) <= 2 && std::llabs(int64_t{h} - r.h) <= 2) return r.code;
  return 2;
}

// The order of the tests decides when several bits are set, and the lowest level wins: 0x900 gives
// 10, not 75. The -1 test has to stay first, because all ones would match 0x12 and read as empty.
// A word with none of these bits gives 100.
uint16_t LevelOf(int32_t bits) {
  if (bits == -1) return 100;
  if (bits & 0x12) return 0;
  if (bits & 0x100) return 10;
  if (bits & 0x200) return 25;
  if (bits & 0x400) return 50;
  if (bits & 0x800) return 75;
  return 100;
}

// Two groups of a PMInfo feed the same tray list. The caller passes clear as false for the second
// one so that its trays are added behind those of the first.
DWORD ReadTrays(const void* pm, size_t off, bool clear, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, off, &n, &items)) return ERROR_SUCCESS;
  if (clear) ClearNamedList(rec, "pTrayInfo");
  for (int32_t i = 0; i < n; ++i) {
    const void* it = items[i];
    if (!Reported(it)) continue;
    auto* item = reinterpret_cast<TrayItem*>(NewItem(sizeof(TrayItem), TrayCodeOfName(TextAt(it, 0))));
    // ERROR_NOT_ENOUGH_MEMORY as for every other list's item, not ERROR_INVALID_PARAMETER: the record was sound.
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    int32_t flags = IntAt(it, 68);
    // Paper size and media are judged separately: the size comes from the sides at 32 and 36 with
    // the flags at 68, the media from the word at 60.
    item->paperSize = PaperSizeOf(IntAt(it, 32), IntAt(it, 36), flags);
    item->level = LevelOf(IntAt(it, 8));
    int32_t media = IntAt(it, 60);
    item->media = 0;
    if (media != -1) {
      for (const auto& m : kMediaBits)
        if (uint32_t(media) == m.bits) item->media = m.code;
    }
    // Media names: no table in this build, so a reported name also gives 0.
    item->flags = uint32_t(flags);
    AppendToNamedList(rec, "pTrayInfo", reinterpret_cast<ListItem*>(item));
  }
  rec->trayWord = 0;
  return ERROR_SUCCESS;
}

DWORD ReadBins(const void* pm, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, 16, &n, &items)) return ERROR_SUCCESS;
  ClearNamedList(rec, "pOutBinInfo");
  for (int32_t i = 0; i < n; ++i) {
    const void* it = items[i];
    if (!Reported(it)) continue;
    auto* item = reinterpret_cast<OutBinItem*>(NewItem(sizeof(OutBinItem), BinCodeOfName(TextAt(it, 0))));
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    int32_t state = IntAt(it, 8);
    // Only bit 0 matters. The -1 test keeps an unreported state, which has that bit set too, from
    // giving 2.
    item->state = (state != -1 && (state & 1)) ? 2 : 0;
    AppendToNamedList(rec, "pOutBinInfo", reinterpret_cast<ListItem*>(item));
  }
  rec->outBinWord = 255;
  return ERROR_SUCCESS;
}

// Turns option numbers into the device codes that DeviceInfoHasItem looks for later. An option
// without a row is still listed, with device code 0.
DWORD ReadDeviceOptions(const void* pm, PrnInfoEx* rec) {
  int32_t n;
  void* const* items;
  if (!GroupAt(pm, 48, &n, &items)) return ERROR_SUCCESS;
  ClearNamedList(rec, "pDeviceInfo");
  for (int32_t i = 0; i < n; ++i) {
    const void* it = items[i];
    if (!Reported(it)) continue;
    int32_t option = IntAt(it, 0);
    uint16_t device = 0;
    // The loop does not stop at a match, so if two rows had the same option the later one would
    // decide.
    for (size_t j = 0; j < kDeviceOptionCount; ++j)
      if (kDeviceOptionRows[j].option == option) device = kDeviceOptionRows[j].device;
    ListItem* item = NewItem(sizeof(DeviceItem), device);
    if (!item) return ERROR_NOT_ENOUGH_MEMORY;
    AppendToNamedList(rec, "pDeviceInfo", item);
  }
  return ERROR_SUCCESS;
}

// The status word of kinds 1, 2 and 8, when reported.
bool StatusWord(const void* pm, uint32_t* word) {
  // Offset 0 holds a pointer to the status word, not the word itself, so both the pointer and the
  // value it leads to are checked for all ones.
  auto* p = static_cast<const uint32_t*>(GetPtr(pm, 0));
  if (!Reported(p)) return false;
  uint32_t v;
  memcpy(&v, p, 4);
  if (v == 0xFFFFFFFFu) return false;
  *word = v;
  return true;
}

}  // namespace

// The low 16 bits of the kind choose the layout of pm, and checkLetter must match it: d for 1, e
// for 2, f for 8 and h for the remaining kind. Groups are read in turn until one fails. A failure
// does not undo the groups already read into rec.
DWORD ConvertPmInfo(uint32_t kind, const void* pm, uint32_t checkLetter, uint32_t flags, PrnInfoEx* rec) {
  if (!pm || !rec || !IsValidKind(kind) || rec->version < kMinRecordVersion) return ERROR_INVALID_PARAMETER;
  const uint32_t k = kind & 0xFFFF;
  // Kind 4 succeeds without touching rec, and does so before the letter is checked.
  if (k == 4) return ERROR_SUCCESS;
  const char letter = char(checkLetter & 0xFF);
  const char want = k == 1 ? 'd' : k == 2 ? 'e' : k == 8 ? 'f' : 'h';
  if (letter != want) return ERROR_INVALID_PARAMETER;
  const bool alert = (kind & kAlertBit) != 0;
  DWORD err = ERROR_SUCCESS;
  uint32_t word = 0;
  if (k == 1) {
    if ((flags & 0x1) && StatusWord(pm, &word)) ReadStatusWord(rec, word);
    // From here on each reader runs only if the one before it succeeded, so err keeps the first
    // failure.
    if (flags & 0x4) err = ReadEmulations(pm, rec);
    if (!err && (flags & 0x8)) err = ReadFonts(pm, rec);
    if (!err && (flags & 0x2)) err = ReadEngineStatus(pm, 48, rec);
    if (err) return err;
    // The word is read again here because these entries do not depend on flag 0x1. They must come
    // after ReadEngineStatus, which clears the list and would drop them.
    if (StatusWord(pm, &word)) {
      // This is the bit that ReadStatusWord stores as noResponse. Its entry is added for alerts
      // too, while the entries for the other bits are left out when the alert bit is set.
      if ((word & 0x08000000) && !AddEngineStatus(rec, uint32_t(-254))) return ERROR_NOT_ENOUGH_MEMORY;
      if (!alert && (word & 0x80) && !AddEngineStatus(rec, 10003)) return ERROR_NOT_ENOUGH_MEMORY;
      if (!alert && (word & 0x400000) && !AddEngineStatus(rec, 10023)) return ERROR_NOT_ENOUGH_MEMORY;
    }
  } else if (k == 2 || k == 8) {
    // For kinds 2 and 8 flags is not looked at, and the engine status is read on each call.
    err = ReadEngineStatus(pm, 8, rec);
    if (err) return err;
    if (StatusWord(pm, &word)) {
      if ((word & 0x08000000) && !AddEngineStatus(rec, uint32_t(-254))) return ERROR_NOT_ENOUGH_MEMORY;
      if (!alert && k == 8) {
        // Either of the two bits in the mask is enough for the entry.
        if ((word & 0x200004) && !AddEngineStatus(rec, 510023)) return ERROR_NOT_ENOUGH_MEMORY;
        if ((word & 0x8) && !AddEngineStatus(rec, 10003)) return ERROR_NOT_ENOUGH_MEMORY;
      }
      if (!alert && k == 2 && (word & 0x200100) && !AddEngineStatus(rec, 410023)) return ERROR_NOT_ENOUGH_MEMORY;
    }
  } else {  // 0x8000
    if (flags & 0x1) ReadDeviceRecord(pm, rec);
    // Clears the list even if neither tray group turns out to be reported, so asking for trays
    // never leaves old ones behind. It also covers a call with 0x400 alone, where ReadTrays is
    // told not to clear.
    if (flags & (0x2 | 0x400)) ClearNamedList(rec, "pTrayInfo");
    if (flags & 0x2) err = ReadTrays(pm, 8, true, rec);
    if (!err && (flags & 0x400)) err = ReadTrays(pm, 80, false, rec);
    if (!err && (flags & 0x4)) err = ReadBins(pm, rec);
    if (!err && (flags & 0x40)) err = ReadDeviceOptions(pm, rec);
    // Returns here so that a device record does not get the 10001 entry below, which belongs to
    // the status kinds.
    return err;
  }
  // After success the status kinds always leave at least one entry: when nothing was reported or
  // derived, 10001 stands in.
  if (!rec->pEngineStatus && !AddEngineStatus(rec, 10001)) return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_SUCCESS;
}

namespace {

// The room includes the terminator, so a 16-byte field holds at most 15 characters. A null text
// leaves an empty string.
void PutText(void* out, size_t off, size_t room, const char* text) {
  CopyText(static_cast<char*>(out) + off, room, text);
}

}  // namespace

DWORD ConvertToPrnInfo(const PrnInfoEx* rec, void* out, uint32_t groups) {
  if (!rec || !out || rec->version < kMinRecordVersion) return ERROR_INVALID_PARAMETER;
  BYTE* p = static_cast<BYTE*>(out);
  memset(p, 0, kPrnInfoSize);
  // The record carries its own size at offset 1384, whichever groups are asked for.
  Put32(p, 1384, 2400);
  if (groups & kGroupState) {
    Put32(p, 4, rec->stateValue);
    p[1381] = rec->notReady;
    p[1383] = rec->busy;
    Put32(p, 1856, rec->noResponse);
  }
  if (groups & kGroupModel) {
    PutText(p, 852, 256, rec->pModelName);
    PutText(p, 1108, 16, rec->pMakerName);
    PutText(p, 1124, 256, rec->pDescription);
    p[1380] = rec->modelCode;
  }
  if (groups & kGroupSystem) {
    PutText(p, 20, 16, rec->pSYSVersion);
    Put32(p, 16, rec->memorySize);
  }
  if (groups & kGroupTrays) {
    uint32_t n = 0;
    // The limit of 64 comes from the layout: the table at 336 has 8 bytes per tray and ends at 336
    // + 64 * 8 = 848, where the count is stored.
    for (const ListItem* it = rec->pTrayInfo; it && n < 64; it = it->next, ++n) {
      const auto* t = reinterpret_cast<const TrayItem*>(it);
      Put32(p, 336 + n * 8, t->code);
      Put32(p, 340 + n * 8, t->paperSize);
      Put32(p, 1864 + n * 8, t->code);
      Put32(p, 1868 + n * 8, t->media);
      // The level table has room for 16 trays only: 1424 + 16 * 8 = 1552 is already the place of
      // its count. A 17th entry would overwrite it.
      if (n < 16) {
        Put32(p, 1424 + n * 8, t->code);
        Put32(p, 1428 + n * 8, t->level);
      }
    }
    Put32(p, 848, n);
    Put32(p, 1552, n);
    Put32(p, 8, rec->trayWord);
  }
  if (groups & kGroupBins) {
    uint32_t n = 0;
    // 16 bins of 8 bytes fill 1556 up to 1684, where the count follows.
    for (const ListItem* it = rec->pOutBinInfo; it && n < 16; it = it->next, ++n) {
      const auto* b = reinterpret_cast<const OutBinItem*>(it);
      Put32(p, 1556 + n * 8, b->code);
      Put32(p, 1560 + n * 8, b->state);
    }
    Put32(p, 1684, n);
    Put32(p, 1716, rec->outBinWord);
  }
  if (groups & kGroupEmulations) {
    uint32_t n = 0;
    // 32 codes of 4 bytes fill 72 up to the count at 200. The font table has the same shape, from
    // 204 to 332.
    for (const ListItem* it = rec->pLoadedEmul; it && n < 32; it = it->next, ++n) Put32(p, 72 + n * 4, it->code);
    Put32(p, 200, n);
    Put32(p, 68, rec->emulationWord);
    PutText(p, 36, 16, rec->pMainProgVersion);
    PutText(p, 52, 16, rec->pTPSVersion);
  }
  if (groups & kGroupFonts) {
    uint32_t n = 0;
    for (const ListItem* it = rec->pLoadedFont; it && n < 32; it = it->next, ++n) Put32(p, 204 + n * 4, it->code);
    Put32(p, 332, n);
  }
  if (groups & kGroupEngineStatus) {
    const ListItem* first = rec->pEngineStatus;
    // A single status is passed directly as its 16-bit code at offset 0. An empty list takes the
    // other branch and gives 0x6B with a count of 0.
    if (first && !first->next) {
      Put32(p, 0, first->code);
      Put32(p, 1848, 1);
    } else {
      uint32_t n = 0, sum = 0;
      for (const ListItem* it = first; it && n < 32; it = it->next, ++n) {
        uint32_t code = reinterpret_cast<const EngineStatusItem*>(it)->statusCode;
        sum += code;
        Put32(p, 1720 + n * 4, code);
      }
      // With several entries the upper half holds the low 16 bits of the sum of the codes and the
      // lower half the fixed 0x6B. For 10003 and 10023 the sum is 20026, or 0x4E3A, so the word is
      // 0x4E3A006B.
      Put32(p, 0, ((sum & 0xFFFF) << 16) | 0x6B);
      Put32(p, 1848, n);
    }
    p[1382] = rec->hasError;
  }
  if ((groups & kGroupDuplex) && DeviceInfoHasItem(rec, 1)) Put32(p, 1688, 1);
  // From here to the end the option words are filled whatever groups asks for; only the duplex
  // word above depends on its flag.
  if (DeviceInfoHasItem(rec, 3)) Put32(p, 1692, 0x00010003);
  uint32_t bits = 0;
  if (DeviceInfoHasItem(rec, 38)) bits |= 0x40;
  if (DeviceInfoHasItem(rec, 39)) bits |= 0x8;
  if (DeviceInfoHasItem(rec, 21)) bits |= 0x80;
  if (DeviceInfoHasItem(rec, 6)) bits |= 0x2;
  // The bits add up, so a device list with items 38 and 6 gives 0x42.
  Put32(p, 1704, bits);
  bits = 0;
  if (DeviceInfoHasItem(rec, 31)) bits |= 0x80;
  if (DeviceInfoHasItem(rec, 8)) bits |= 0x2;
  Put32(p, 1708, bits);
  static const uint32_t kPunch[] = {12, 139, 132, 133, 134, 137, 138, 142};
  // Mode 2 asks whether at least one of the eight codes is present.
  if (DeviceInfoHasItems(rec, kPunch, 8, 2)) Put32(p, 1712, 0x2);
  return ERROR_SUCCESS;
}

}  // namespace lumdat
