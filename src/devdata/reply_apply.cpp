// Reply application: section readers for trays, configuration, output bins and emulation facts,
// and the device-ID parser.
#include "reply_apply.h"

#include <cstring>

#include "lists.h"
#include "pjl_query.h"

namespace lumdat {
namespace {

// A section with more tokens ends as kTokFull, which ParsePjlReply reports as an incomplete reply.
// At 16 bytes per entry the array takes 2400 bytes of stack.
constexpr uint32_t kSectionCapacity = 150;
// Must equal the offset that kActEmitList adds to the key: the lines of list 0x50002 arrive as
// 0x51002.
constexpr uint32_t kListLine = 4096;

// The numbers are the tray codes used in kTrayKeys as well, so that both sections address the same
// items: INTRAY1 is 3 in both.
const KeywordRow kTrayNames[] = {{"INTRAYMANUAL", 1}, {"INTRAYLCT", 11}, {"INTRAY1", 3},      {"INTRAY2", 4},
                                 {"INTRAY3", 5},      {"INTRAY4", 6},    {"INTRAYINSERTER", 101}, {nullptr, 0}};
const KeywordRow kOutTrays[] = {
#define REPLY_WORD(text, value) {text, value},
#include "tables/reply_output_trays.def"
#undef REPLY_WORD
    {nullptr, 0}};
// One bit per punch kind, so several lines can be combined into one mask.
const KeywordRow kPunchKinds[] = {{"JP2", 1}, {"US2", 2}, {"US3", 4}, {"EU4", 8}, {"NEU4", 16}, {nullptr, 0}};
// FIRMWARE has -1 because its version is the system's and not that of an emulation;
// ReadVersionLine tests for it.
const KeywordRow kEmulations[] = {{"FIRMWARE", -1}, {"TPDL", 1}, {"HLCS", 15},      {"PCL", 18},
                                  {"PCLXL", 17},    {"POSTSCRIPT", 2}, {"T55", 7}, {"TTIFF", 13},
                                  {nullptr, 0}};
const KeywordRow kMemoryUsage[] = {{"USER", 2}, {"PAGE", 1}, {nullptr, 0}};
const KeywordRow kImageRotation[] = {{"POSSIBLE", 1}, {"IMPOSSIBLE", 2}, {nullptr, 0}};

enum TrayField { kFieldSize, kFieldLevel, kFieldMedia, kFieldLock };
struct TrayKey {
  uint32_t key;
  uint16_t tray;
  TrayField field;
};
// Keys follow the row order of kInquireKeywords and have to be changed together with it.
const TrayKey kTrayKeys[] = {
    {0x10000, 3, kFieldSize},   {0x10001, 4, kFieldSize},   {0x10002, 5, kFieldSize},
    {0x10003, 6, kFieldSize},   {0x10004, 11, kFieldSize},  {0x10005, 1, kFieldSize},
    {0x10006, 101, kFieldSize}, {0x10007, 3, kFieldLevel},  {0x10008, 4, kFieldLevel},
    {0x10009, 5, kFieldLevel},  {0x1000A, 6, kFieldLevel},  {0x1000B, 11, kFieldLevel},
    {0x1000C, 3, kFieldMedia},  {0x1000D, 4, kFieldMedia},  {0x1000E, 5, kFieldMedia},
    {0x1000F, 6, kFieldMedia},  {0x10010, 11, kFieldMedia}, {0x10011, 1, kFieldMedia},
    {0x10012, 3, kFieldLock},   {0x10013, 4, kFieldLock},   {0x10014, 5, kFieldLock},
    {0x10015, 6, kFieldLock},   {0x10016, 11, kFieldLock},  {0x10017, 1, kFieldLock},
};
// For these keys the token's value is itself a tray code, and the flag is set on that tray.
const struct {
  uint32_t key;
  uint32_t flag;
} kTrayRoles[] = {{0x10018, 0x4}, {0x10019, 0x8}, {0x1001A, 0x20}, {0x1001B, 0x40}};

// Keys follow the row order of kBinStatusKeywords, starting with UPPER at 0x80000.
const struct {
  uint32_t key;
  uint16_t bin;
} kBinKeys[] = {{0x80000, 3},  {0x80001, 7},  {0x80002, 8},  {0x80003, 9},  {0x80004, 10},
                {0x80005, 11}, {0x80006, 12}, {0x80007, 13}, {0x80008, 14}, {0x80009, 15},
                {0x8000A, 4},  {0x8000B, 5},  {0x8000C, 27}};

// Trays that also count as optional devices and therefore appear in pDeviceInfo too.
const struct {
  uint16_t tray;
  uint16_t device;
} kTrayDevices[] = {{11, 104}, {1, 16}, {101, 41}};

// Each row stands for an exact combination: 9 is JP2 and EU4 together, not either one.
const struct {
  uint32_t bits;
  uint16_t device;
} kPunchDevices[] = {{1, 12}, {2, 137}, {4, 138}, {5, 139}, {6, 132}, {8, 142}, {9, 133}, {16, 134}};

// The code is cut to 16 bits. A null result means the allocation failed, and callers must check
// for it.
ListItem* NewItem(uint32_t size, uint32_t code) {
  ListItem* item = AllocListItem(size);
  if (item) item->code = static_cast<uint16_t>(code);
  return item;
}

void AddDevice(PrnInfoEx* rec, uint32_t code) {
  if (ListItem* item = NewItem(sizeof(DeviceItem), code)) AppendToNamedList(rec, "pDeviceInfo", item);
}

// The line entries that follow the list entry at index i: at most as many as it announces.
uint32_t ListLines(const TokenEntry* e, uint32_t n, uint32_t i) {
  // The announced count alone cannot be trusted, as a form feed may cut the list short. A header
  // announcing 3 with two line entries behind it gives 2, and the key test keeps the next
  // keyword's token out.
  uint32_t lines = 0;
  while (i + 1 + lines < n && lines < e[i].Number() && e[i + 1 + lines].key == e[i].key + kListLine) ++lines;
  return lines;
}

}  // namespace

// Reads blanks, an optional sign and digits, and stops at the first other character; null or no
// digits gives 0.
int32_t ParseLong(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool neg = false;
  if (*text == '-' || *text == '+') neg = *text++ == '-';
  // Unsigned arithmetic makes an overflow wrap instead of being undefined. For "-254" it computes
  // 0 - 254 = 0xFFFFFF02, the form IsErrorStatusCode compares with.
  uint32_t v = 0;
  while (*text >= '0' && *text <= '9') v = v * 10u + uint32_t(*text++ - '0');
  return static_cast<int32_t>(neg ? 0u - v : v);
}

// Size, level, media and lock of a tray arrive in separate sections. Finding or adding the item by
// tray code merges them into one entry regardless of their order.
void ApplyTrayInquirySection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec) {
  for (uint32_t i = 0; i < n; ++i) {
    bool role = false;
    for (const auto& r : kTrayRoles) {
      if (e[i].key != r.key) continue;
      role = true;
      uint32_t tray = e[i].Number();
      // Value 0 names no tray, so no item is created. The role flag is already set, which also
      // skips the field table.
      if (tray == 0) break;
      auto* item = reinterpret_cast<TrayItem*>(
          FindOrAddListItem(&rec->pTrayInfo, sizeof(TrayItem), tray, &rec->trayInfoCount));
      if (item) item->flags |= r.flag;
      break;
    }
    if (role) continue;
    for (const TrayKey& k : kTrayKeys) {
      if (e[i].key != k.key) continue;
      auto* item = reinterpret_cast<TrayItem*>(
          FindOrAddListItem(&rec->pTrayInfo, sizeof(TrayItem), k.tray, &rec->trayInfoCount));
      if (!item) break;
      uint32_t v = e[i].Number();
      switch (k.field) {
        case kFieldSize: item->paperSize = uint16_t(v); break;
        case kFieldLevel: item->level = uint16_t(v); break;
        case kFieldMedia: item->media = uint16_t(v); break;
        // Only bit 0 changes, so role flags set by other sections survive.
        case kFieldLock: item->flags = v == 1 ? (item->flags | 1u) : (item->flags & ~1u); break;
      }
      break;
    }
  }
}

namespace {

// Splits a line of the form NAME = "version": the name ends at a blank or equals sign, the second
// split moves past the opening quote, and the third takes the text up to the closing one.
void ReadVersionLine(PrnInfoEx* rec, const char* line) {
  char name[256], skip[256], version[64];
  const char* p = SplitField(line, nullptr, name, sizeof(name), " =");
  p = SplitField(p, nullptr, skip, sizeof(skip), "\"");
  SplitField(p, nullptr, version, sizeof(version), "\"");
  int32_t code = LookupKeyword(name, kEmulations);
  if (code == -1) {
    SetNamedString(rec, "pSYSVersion", version);
    return;
  }
  auto* item = reinterpret_cast<EmulationItem*>(NewItem(sizeof(EmulationItem), uint32_t(code)));
  if (!item) return;
  CopyText(item->version, sizeof(item->version), version);
  AppendToNamedList(rec, "pLoadedEmul", reinterpret_cast<ListItem*>(item));
  // The strings are set from the item's copy, so they agree with the version in the list even if
  // that was shortened to fit.
  if (code == 1) SetNamedString(rec, "pMainProgVersion", item->version);
  if (code == 2) SetNamedString(rec, "pTPSVersion", item->version);
}

}  // namespace

// Rebuilds the device list from nothing, so applying a second reply does not pile up entries. The
// list branches consume their line entries along with the header.
void ParseConfigDeviceSection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec) {
  ClearNamedList(rec, "pDeviceInfo");
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t key = e[i].key;
    if (key == 0x50000) {
      // Divides by 1024: a reported 65536 is stored as 64.
      rec->memorySize = e[i].Number() >> 10;
    } else if (key == 0x50003) {
      // The presence of the DUPLEX key is enough; kActSkipList emits 0 as its value.
      AddDevice(rec, 1);
    } else if (key == 0x50004 || key == 0x50006) {
      AddDevice(rec, 3);
    } else if (key == 0x50002 || key == 0x50007 || key == 0x50008 || key == 0x50009) {
      uint32_t lines = ListLines(e, n, i);
      const TokenEntry* line = e + i + 1;
      if (key == 0x50002) {
        // The list is rebuilt only when the number of trays differs. With an equal count the items
        // stay, and with them the sizes, levels and flags from tray inquiries; new items carry
        // just their code.
        if (e[i].Number() != rec->trayInfoCount) {
          ClearNamedList(rec, "pTrayInfo");
          for (uint32_t j = 0; j < lines; ++j) {
            int32_t tray = LookupKeyword(line[j].Text(), kTrayNames);
            if (ListItem* item = NewItem(sizeof(TrayItem), uint32_t(tray))) AppendToNamedList(rec, "pTrayInfo", item);
          }
        }
        // Runs even when the tray list was kept, because the device list was cleared above.
        for (uint32_t j = 0; j < lines; ++j) {
          int32_t tray = LookupKeyword(line[j].Text(), kTrayNames);
          for (const auto& d : kTrayDevices)
            if (d.tray == tray) AddDevice(rec, d.device);
        }
      } else if (key == 0x50007) {
        for (uint32_t j = 0; j < lines; ++j) {
          int32_t dev = LookupKeyword(line[j].Text(), kOutTrays);
          if (dev != 0) AddDevice(rec, uint32_t(dev));
        }
        // Device 31 displaces device 6 when both were reported.
        if (DeviceInfoHasItem(rec, 31) && DeviceInfoHasItem(rec, 6)) {
          rec->pDeviceInfo = RemoveListItem(rec->pDeviceInfo, FindListItem(rec->pDeviceInfo, 6));
          // The item was unlinked directly and not through a named list call, so the count is
          // corrected by hand.
          --rec->deviceInfoCount;
        }
      } else if (key == 0x50008) {
        // OR makes the order of the lines irrelevant: JP2 and EU4 give 1 | 8 = 9, which selects
        // device 133.
        uint32_t bits = 0;
        for (uint32_t j = 0; j < lines; ++j) bits |= uint32_t(LookupKeyword(line[j].Text(), kPunchKinds));
        for (const auto& d : kPunchDevices)
          if (d.bits == bits) AddDevice(rec, d.device);
      } else {
        ClearNamedList(rec, "pLoadedEmul");
        for (uint32_t j = 0; j < lines; ++j) ReadVersionLine(rec, line[j].Text());
      }
      // Steps over the lines handled above; the loop's own increment steps over the header.
      i += lines;
    }
  }
}

// Replaces the whole bin list, so a bin missing from this section is no longer listed afterwards.
void ParseOutBinSection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec) {
  ClearNamedList(rec, "pOutBinInfo");
  rec->outBinWord = 255;
  for (uint32_t i = 0; i < n; ++i) {
    for (const auto& b : kBinKeys) {
      if (b.key != e[i].key) continue;
      auto* item = reinterpret_cast<OutBinItem*>(NewItem(sizeof(OutBinItem), b.bin));
      if (item) {
        item->state = uint16_t(e[i].Number());
        AppendToNamedList(rec, "pOutBinInfo", reinterpret_cast<ListItem*>(item));
      }
      break;
    }
  }
}

// Works on the one item with code 15, the HLCS number in kEmulations. Fields whose keyword is
// absent from the section keep their earlier value.
void SetEmulUniqInfo(const TokenEntry* e, uint32_t n, PrnInfoEx* rec) {
  auto* item = reinterpret_cast<EmulUniqItem*>(
      FindOrAddListItem(&rec->pEmulUniqInfo, sizeof(EmulUniqItem), 15, &rec->emulUniqInfoCount));
  if (!item) return;
  for (uint32_t i = 0; i < n; ++i) {
    // Every keyword of this section emits a text reference, so the value is a pointer into the
    // reply that runs on past its line. The splits at CR below confine it.
    const char* text = e[i].Text();
    char value[64];
    if (e[i].key == 0x90000) {
      SplitField(text, nullptr, value, sizeof(value), "\r");
      item->memoryUsageMode = uint32_t(LookupKeyword(value, kMemoryUsage));
    } else if (e[i].key == 0x90001) {
      SplitField(text, nullptr, value, sizeof(value), "\r");
      item->imageRotation = uint32_t(LookupKeyword(value, kImageRotation));
    } else if (e[i].key == 0x90002) {
      // The text between the first pair of double quotes on this line.
      char line[512];
      // Copying the line first keeps the quote search from running into later lines.
      SplitField(text, nullptr, line, sizeof(line), "\r");
      const char* open = strchr(line, '"');
      // Emptied beforehand, so a line without a quote clears the previous text.
      item->otherText[0] = '\0';
      if (open) SplitField(open + 1, nullptr, item->otherText, sizeof(item->otherText), "\"");
    }
  }
}

// Handles one section per round and applies its tokens before the array is reused. The text must
// be writable, since the tokenizer puts a NUL at the end of list lines.
DWORD ParsePjlReply(PrnInfoEx* rec, char* text, char* end, uint32_t* supplied) {
  if (!rec || !text || !end) return ERROR_INVALID_PARAMETER;
  TokenEntry entries[kSectionCapacity];
  char* cur = text;
  while (cur < end && *cur != '\0') {
    TokenResult r = ParsePjlTokens(cur, end, kSectionCapacity, entries);
    // Earlier sections remain applied, and their groups stay marked in supplied.
    if (r.status != kTokDone) return kErrReplyIncomplete;
    // A section the tokenizer does not know ends normally without tokens and is passed over.
    if (r.count > 0) {
      // All tokens of a section share the upper half of the key, list lines included (0x51002 >>
      // 16 is 5), so the first one identifies it.
      switch (entries[0].key >> 16) {
        case 0x1:
          ApplyTrayInquirySection(entries, r.count, rec);
          *supplied |= kGroupTrays;
          break;
        case 0x5:
          ParseConfigDeviceSection(entries, r.count, rec);
          *supplied |= kGroupDuplex | kGroupEmulations | kGroupSystem;
          break;
        case 0x8:
          ParseOutBinSection(entries, r.count, rec);
          *supplied |= kGroupBins;
          break;
        case 0x9:
          SetEmulUniqInfo(entries, r.count, rec);
          *supplied |= kGroupEmulUniq;
          break;
        default:
          break;
      }
    }
    // Without progress the same text would be read forever.
    if (r.cursor <= cur) break;
    cur = r.cursor;
  }
  return ERROR_SUCCESS;
}

// Codes above 40000 are errors except for the listed ones: 40001 is an error, 40342 is not, and
// neither are 50101 to 50105, while 50106 is again. Of the lower codes only 10002 counts.
bool IsErrorStatusCode(uint32_t code) {
  if (code == uint32_t(-254) || code == 10002) return true;
  if (code <= 40000) return false;
  if (code == 40342 || code == 40344 || code == 40440 || code == 40441) return false;
  if (code >= 50101 && code <= 50105) return false;
  if (code >= 50108 && code <= 50114) return false;
  return true;
}

namespace {

// Expects slash-separated codes, a comma and the state. "10001/40342,1" adds two status items,
// finds no error and leaves notReady at 0.
void ReadDeviceIdStatus(const char* value, PrnInfoEx* rec) {
  ClearNamedList(rec, "pEngineStatus");
  char codes[1024];
  const char* state = SplitField(value, nullptr, codes, sizeof(codes), ",");
  bool error = false;
  for (const char* p = codes; *p;) {
    char code[30];
    p = SplitField(p, nullptr, code, sizeof(code), "/");
    // Empty pieces, as between two slashes, would otherwise be entered as status 0.
    if (!code[0]) continue;
    uint32_t c = uint32_t(ParseLong(code));
    AddEngineStatus(rec, c);
    if (IsErrorStatusCode(c)) error = true;
  }
  char stateText[32];
  SplitField(state, nullptr, stateText, sizeof(stateText), ";");
  // An empty state text parses as 0, which makes the device not ready.
  rec->stateValue = BYTE(ParseLong(stateText));
  rec->notReady = rec->stateValue != 1;
  rec->hasError = error ? 1 : 0;
}

}  // namespace

// Walks through KEY:value; pairs and ignores unknown keys. On a memory failure it stops at once,
// and fields already set keep their new values.
DWORD ParseDeviceId(const char* text, const char* end, PrnInfoEx* rec) {
  if (!text || !rec) return ERROR_INVALID_PARAMETER;
  // Without an end the text has to be NUL-terminated; with one, a NUL still ends it earlier.
  if (!end) end = text + strlen(text);
  char value[1024];
  const char* p = text;
  while (p < end && *p != '\0') {
    char key[256];
    p = SplitField(p, end, key, sizeof(key), ":");
    const char* next = SplitField(p, end, value, sizeof(value), ";");
    if (!strcmp(key, "MFG")) {
      if (!SetNamedString(rec, "pMakerName", value)) return ERROR_NOT_ENOUGH_MEMORY;
    } else if (!strcmp(key, "MDL")) {
      // The result is held back so that modelCode is set even when storing the name fails.
      bool ok = SetNamedString(rec, "pModelName", value);
      rec->modelCode = 255;  // no model table in this build
      if (!ok) return ERROR_NOT_ENOUGH_MEMORY;
    } else if (!strcmp(key, "DES")) {
      if (!SetNamedString(rec, "pDescription", value)) return ERROR_NOT_ENOUGH_MEMORY;
    } else if (!strcmp(key, "STS")) {
      ReadDeviceIdStatus(value, rec);
    }
    // CMD: the command-set table is empty in this build, so the value has no effect.
    p = next;
  }
  return ERROR_SUCCESS;
}

// Checks the reply against its query before touching the record, then applies each child and
// finally compares the groups obtained with those required.
DWORD ApplyCentroData(CentroData* reply, uint32_t required, PrnInfoEx* rec) {
  if (!reply || !rec || rec->version < kMinRecordVersion) return ERROR_INVALID_PARAMETER;
  DWORD err = CheckReplyComplete(reply);
  if (err != ERROR_SUCCESS) return err;
  if (reply->id == kItemEmulReply) {
    uint32_t code = 0;
    // An emulation reply must carry code 15 as its own data, the same number under which
    // SetEmulUniqInfo files the result.
    if (!GetDataItem(reply, &code, 4, 0) || code != 15) return ERROR_INVALID_PARAMETER;
  }
  uint32_t supplied = 0;
  for (CentroData* child = FirstChild(reply); child; child = child->next) {
    if (child->id == kItemPjlText) {
      if (child->length == 0) return ERROR_INVALID_PARAMETER;
      char* text = reinterpret_cast<char*>(child->data());
      // The status is not evaluated here. What counts is supplied, which lists the sections
      // applied before any stop.
      ParsePjlReply(rec, text, text + child->length, &supplied);
    } else if (child->id == kItemDeviceId) {
      if (child->length == 0) return ERROR_INVALID_PARAMETER;
      const char* text = reinterpret_cast<const char*>(child->data());
      err = ParseDeviceId(text, text + child->length, rec);
      if (err != ERROR_SUCCESS) return err;
      supplied |= kGroupEngineStatus | kGroupModel | kGroupState;
    }
  }
  // For an emulation reply required is only tested for zero; any other mask demands the
  // kGroupEmulUniq data.
  if (reply->id == kItemEmulReply)
    return (supplied & kGroupEmulUniq) || required == 0 ? ERROR_SUCCESS : kErrReplyIncomplete;
  // Every required bit must be present: required 0x18 with supplied 0x8 is incomplete, although
  // the tray data is already in the record.
  return required == 0 || (supplied & required) == required ? ERROR_SUCCESS : kErrReplyIncomplete;
}

}  // namespace lumdat
