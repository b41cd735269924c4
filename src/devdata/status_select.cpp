// Merging status records, mapping raw engine status codes to display codes, and ranking them.
#include "status_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lists.h"

namespace lumdat {
namespace {

// Turns a device's status records into a short, ranked list of display entries. MergeStatusRecords
// takes the record pointers held by a tree's children and combines two of those records into one.
// MapStatusCodes walks a record's engine status list and rewrites raw codes as pairs of display
// code and value, with MatchCodePattern doing the wildcard matching. SelectStatusEntries runs that
// mapping itself and keeps the entries that tie for the best priority. No state is kept between
// calls.
const PrnInfoEx* RecordOf(const CentroData* child) {
  PrnInfoEx* rec = nullptr;
  if (!GetDataItem(child, &rec, sizeof(rec), 0)) return nullptr;
  return rec;
}

}  // namespace

DWORD MergeStatusRecords(uint32_t kind, CentroData* tree, PrnInfoEx* out) {
  if (!IsValidKind(kind) || !tree || tree->id != kItemStatusRoot || !out) return ERROR_INVALID_PARAMETER;
  const PrnInfoEx* common = nullptr;
  const PrnInfoEx* own = nullptr;
  uint32_t k = kind & 0xFFFF;
  // Kinds 1, 2 and 8 have fixed child ids; for other kinds the root's length field supplies the
  // id.
  uint32_t ownId = k == 1 ? 1 : k == 2 ? 3 : k == 8 ? 4 : tree->length;
  // The first child of each id with an 8-byte pointer counts.
  for (CentroData* c = FirstChild(tree); c; c = c->next) {
    if (c->id == 2 && !common) common = RecordOf(c);
    if (c->id == ownId && !own) own = RecordOf(c);
  }
  if (!common || !own || common->version < kMinRecordVersion || own->version < kMinRecordVersion)
    return ERROR_INVALID_PARAMETER;
  // A shallow copy: out shares its lists and strings with the source records, so these must
  // outlive it.
  memcpy(out, own, sizeof(PrnInfoEx));
  NamedList src, dst;
  for (const char* name : kListNames) {
    FindNamedList(const_cast<PrnInfoEx*>(common), name, &src);
    FindNamedList(out, name, &dst);
    // An empty common list leaves the kind's own list in place. Head and count are replaced
    // together so that they keep agreeing.
    if (*src.head) {
      *dst.head = *src.head;
      *dst.count = *src.count;
    }
  }
  for (const char* name : kStringNames) {
    char** s = FindNamedString(const_cast<PrnInfoEx*>(common), name);
    if (*s) *FindNamedString(out, name) = *s;
  }
  out->memorySize = common->memorySize;
  out->modelCode = common->modelCode;
  return ERROR_SUCCESS;
}

// Tries the alternatives from left to right and stops at the first match. A lowercase letter
// accepts whatever character stands there and puts 0 in matched; x also collects its digit in
// captured. Code 46312 against 46xyy gives matched 46000 and captured 3. The outputs are written
// only on a match.
bool MatchCodePattern(int32_t code, const char* pattern, int32_t* matched, int32_t* captured) {
  if (!pattern) return false;
  char digits[16];
  snprintf(digits, sizeof(digits), "%d", code);
  const char* alt = pattern;
  while (*alt) {
    char out[16];
    int64_t value = 0;
    size_t i = 0;
    const char* p = alt;
    bool ok = true;
    for (; digits[i]; ++i, ++p) {
      char c = *p;
      if (c == '\0' || c == ',') {
        ok = false;
        break;
      }
      if (c >= 'a' && c <= 'z') {
        out[i] = '0';
        if (c == 'x' && digits[i] >= '0' && digits[i] <= '9') value = value * 10 + (digits[i] - '0');
      } else if (c == digits[i]) {
        out[i] = c;
      } else {
        ok = false;
        break;
      }
    }
    if (ok) {
      out[i] = '\0';
      if (matched) *matched = static_cast<int32_t>(strtol(out, nullptr, 10));
      if (captured) *captured = static_cast<int32_t>(value);
      return true;
    }
    const char* comma = strchr(alt, ',');
    if (!comma) break;
    alt = comma + 1;
  }
  return false;
}

namespace {

// ExtractServiceCode - the text from its last "SC" to its end, or empty.
void ExtractServiceCode(const char* text, size_t textRoom, char* out, size_t room) {
  out[0] = '\0';
  size_t n = strnlen(text, textRoom);
  // Searching from the end makes the last SC win: "SC1 SC542" yields "SC542".
  for (size_t i = n; i >= 2; --i) {
    if (text[i - 2] == 'S' && text[i - 1] == 'C') {
      size_t len = std::min(n - (i - 2), room - 1);
      memcpy(out, text + i - 2, len);
      out[len] = '\0';
      return;
    }
  }
}

}  // namespace

void MapStatusCodes(const StatusContext& ctx, StatusEntry* entries, uint32_t room, uint32_t* count) {
  *count = 0;
  if (!ctx.rec) return;
  const PrnInfoEx* rec = ctx.rec;
  auto add = [&](uint32_t code, uint32_t value) -> StatusEntry* {
    // The loop checks the room once per item, but raw code 42000 can add two entries, so each add
    // checks again.
    if (*count >= room) return nullptr;
    StatusEntry* e = &entries[(*count)++];
    memset(e, 0, sizeof(*e));
    e->code = code;
    e->value = value;
    return e;
  };
  for (const ListItem* it = rec->pEngineStatus; it && *count < room; it = it->next) {
    // Items too small for the engine layout are skipped before the cast reads their fields.
    if (it->size < sizeof(EngineStatusItem)) continue;
    const auto* item = reinterpret_cast<const EngineStatusItem*>(it);
    int32_t a = static_cast<int32_t>(item->statusCode);
    int32_t c = 0, v = 0;
    if (MatchCodePattern(a, "13x00,12x01,3072x,3099x,46xyy,47xyy,48xyy,450yy,41xyy", &c, &v)) {
      bool hundred = a % 100 == 0;
      // A captured 9 gets a code of its own and value 0: 47912 becomes 47900, 41905 becomes 41900,
      // and 41900 itself becomes 141900.
      if (v == 9) {
        if (c == 41000) add(hundred ? 141900 : 41900, 0);
        else if (c == 30720) add(30729, 0);
        else add(uint32_t(c + 900), 0);
      } else if (c == 41000 && hundred) {
        // For 41xyy the last two digits choose the code: 41200 gives 141000 with value 2, but
        // 41203 gives 41000 with value 2.
        if (v == 0) add(140000, 0);
        else add(141000, uint32_t(v));
      } else if (c == 30720 && v == 1) {
        add(30720, 10);
      } else if (c == 12001 && v == 0) {
        add(12000, 0);
      } else {
        // Value 10 stands for a captured zero: 13200 gives 13000 with value 2, and 13000 gives
        // value 10.
        add(uint32_t(c), v ? uint32_t(v) : 10);
      }
    } else if (a == 30330 || a == 40300) {
      add(uint32_t(a), 1);
    } else if (MatchCodePattern(a, "3034x", &c, &v)) {
      // The offset keeps the two device setups apart: 30343 gives value 33 when item 38 is present
      // and 13 otherwise.
      add(30330, uint32_t(v + (DeviceInfoHasItem(rec, 38) ? 30 : 10)));
    } else if (MatchCodePattern(a, "4034x", &c, &v)) {
      if (a == 40342) add(40342, 0);
      else add(40300, uint32_t(v + (DeviceInfoHasItem(rec, 21) ? 30 : 10)));
    } else if (MatchCodePattern(a, "3035x,4035x", &c, &v)) {
      add(c == 30350 ? 30330 : 40300, uint32_t(v + 20));
    } else if ((a >= 40200 && a <= 40299) || a == 240101 || (a >= 42000 && a <= 42010)) {
      uint32_t value = 0;
      uint32_t code = uint32_t(a);
      switch (a) {
        case 40200: value = 1; break;
        case 40241: value = 3; break;
        case 40251: value = 4; break;
        case 40270: value = 5; break;
        case 42005: value = 3; break;
        case 42007: value = 4; break;
        case 42010: value = 6; break;
        case 240101: value = 7; break;
        case 42001: code = 42000; value = 1; break;
        default: break;
      }
      if (a == 42000) {
        if (DeviceInfoHasItem(rec, 104)) {
          add(42000, 2);
          add(42000, 1);
        } else {
          add(42000, 1);
        }
      } else {
        add(code, value);
      }
    } else if (a == 40800 || a == 40801 || a == 50199) {
      if (StatusEntry* e = add(uint32_t(a), 0)) ExtractServiceCode(item->text, sizeof(item->text), e->text, sizeof(e->text));
    } else {
      add(uint32_t(a), 0);
    }
  }
}

DWORD SelectStatusEntries(const StatusContext& ctx, StatusEntry* entries, uint32_t room, uint32_t* count) {
  *count = 0;
  int probe;
  if (!CodePriority(ctx.kind, 0, &probe)) return kErrNotFound;
  StatusEntry mapped[kMapRoom];
  uint32_t n = 0;
  MapStatusCodes(ctx, mapped, kMapRoom, &n);
  // Lower numbers rank higher. Starting above 255, the priority of unlisted codes, lets those
  // codes be selected when nothing better exists.
  int best = 256;
  int prio[kMapRoom];
  for (uint32_t i = 0; i < n; ++i) {
    CodePriority(ctx.kind, int32_t(mapped[i].code), &prio[i]);
    best = std::min(best, prio[i]);
  }
  for (uint32_t i = 0; i < n && *count < room; ++i)
    if (prio[i] == best) entries[(*count)++] = mapped[i];
  // BuildStatusString takes its template from entries[0], so this order decides which message
  // appears.
  std::stable_sort(entries, entries + *count, [](const StatusEntry& a, const StatusEntry& b) {
    return a.code != b.code ? a.code < b.code : a.value < b.value;
  });
  return ERROR_SUCCESS;
}

}  // namespace lumdat
