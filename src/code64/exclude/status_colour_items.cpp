// The colour, output and job-handling status items, and the record helpers the items of this family share.
#include <cstring>

#include "caps_items.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/validation.h"
#include "shared_services.h"
#include "status_items.h"
#include "status_items_b.h"
#include "status_records_b.h"
#include "storage/identity.h"
#include "storage/setting_fields.h"

namespace hlcs::exc {

using namespace core;
using namespace records;
using item::PutI16;
using item::PutU32;
using item::U32;

// Helpers -------------------------------------------------------------------------------------------------------

namespace item {

// A capability counts as offered for any answer other than 0 and -1, so a positive list count
// passes as well as a plain yes. The null output asks for the answer without its list.
bool Gate(SettingsSession* s, uint32_t caps) {
  const int32_t answer = CapsAnswer(s, caps, nullptr);
  return answer != 0 && answer != -1;
}

// Hands back a pointer into the field, not a copy, so the text lives only as long as the caller's
// record. A field with no NUL inside its width is refused, and *text then keeps its old value.
bool FieldText(const char* field, int width, const char** text) {
  if (!std::memchr(field, 0, static_cast<size_t>(width))) return false;
  *text = field;
  return true;
}

bool SetTextSetting(SettingsSession* s, uint32_t id, const char* text) {
  SettingRow* row = FindSettingById(s, id);
  if (!row || row->Size() == 0) return false;
  // The setting keeps Size() bytes with its NUL: a longer text is refused rather than cut.
  if (std::strlen(text) >= row->Size()) return false;
  char16_t wide[1024];
  if (row->Size() > 1023) return false;
  // The length -1 makes the conversion include the NUL, so an empty text gives n = 1 and is stored
  // as an empty string, while 0 means the conversion failed. Size() is at most 1023 here, which
  // keeps the limit of Size() + 1 within the 1024 elements of wide.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(row->Size()) + 1);
  if (n <= 0) return false;
  WriteSettingString(s, row, wide);
  return true;
}

// Converts the whole text first and leaves the cut to the field's width to CopyAnsiBounded. A
// failed conversion, such as one that needs more than 2048 bytes, gives an empty text and not a
// partial one.
void FromWideBounded(const char16_t* src, char* out, int bytes) {
  char whole[2048];
  const int n = WideCharToMultiByte(CP_ACP, 0, src, -1, whole, static_cast<int>(sizeof whole), nullptr, nullptr);
  if (n <= 0) whole[0] = 0;
  whole[sizeof whole - 1] = 0;
  CopyAnsiBounded(whole, out, bytes);
}

// An unknown setting, or one whose size is 1024 or more, comes out as an empty text because wide
// starts zeroed. The caller cannot tell that from a setting that is really empty.
void GetTextSetting(SettingsSession* s, uint32_t id, char* out, int bytes) {
  SettingRow* row = FindSettingById(s, id);
  char16_t wide[1024] = {};
  if (row && row->Size() < 1024) ReadSettingString(s, row, wide);
  FromWideBounded(wide, out, bytes);
}

// The comparison is made in the system code page, byte for byte and with case. An unknown setting
// equals the empty text, as GetTextSetting yields that for it.
bool TextSettingEquals(SettingsSession* s, uint32_t id, const char* text) {
  char now[1024];
  GetTextSetting(s, id, now, static_cast<int>(sizeof now));
  return std::strcmp(now, text) == 0;
}

// The value is taken as 64 bits so that an unsigned field of 4294967295 is compared as itself and
// not as -1. Both ends of the range are allowed; without a node or a numeric range no value is.
bool RangeAllows(SettingsSession* s, uint32_t id, int64_t value) {
  int32_t minimum = 0, maximum = 0;
  ModelItemRef node = FindSettingNodeForApi(s, id);
  return node && ItemNumericRange(node, &minimum, &maximum) && value >= minimum && value <= maximum;
}

bool MarginSwitchUsable(SettingsSession* s) { return IsSettingNodeUndenied(s, Setting::pdmFuncSelectMargin); }

// lowest[i] is the API version that record version i + 1 needs. A version above count is judged as
// count: with count 3, version 7 looks at lowest[2]. Version 0 passes without a look at the table.
bool IsRecordVersionUsable(uint32_t version, const int* lowest, int count) {
  const int row = version == 0 ? 0 : (version > static_cast<uint32_t>(count) ? count : static_cast<int>(version));
  return row == 0 || GetApiVersion() >= lowest[row - 1];
}

}  // namespace item

namespace {

// The GET handlers here return this both for a null record, which is a size query, and after
// filling one.
constexpr int32_t kValueSize = 32;

enum PlainFlags : uint32_t {
  kStoreField = 1,         // written to its store at once (the settings INI)
  kStoreAction = 2,        // written to its store at once as a job action
  kNeedsMatchingOn = 4,    // SET needs colour matching on
  kRereadFromIni = 8,      // GET reads the stored value first
};
struct PlainRow {
  uint32_t item;
  uint32_t setting;
  uint32_t gate;  // capability asked by SET and GET, 0 for none
  uint32_t flags;
};
// One row drives SET, verify and GET of an item, so a further plain item needs a row here and no
// new code in the handlers. The value travels as 32 bits at offset 4 of the record.
constexpr PlainRow kPlain[] = {
    {38, Setting::pdmAdjustMode, 0, 0},
    {45, Setting::pdmExtOutput2A4Fit, 0, 0},
    {48, Setting::pdmExtOutputEMFSpool, 0, 0},
    {49, Setting::pdmImagePrint, 0, 0},
    {52, Setting::pdmFunc2SelectJobComplete, 80, 0},
    {53, Setting::pdmFunc2SelectJobErr, 81, 0},
    {57, Setting::pdmPreviewPrint, 87, kStoreField | kRereadFromIni},
    {72, Setting::pdmExtOutput2PaperFace, 0, 0},
    {74, Setting::pdmExtOutput2NearStandard, 0, 0},
    {76, Setting::pdmActionPause, 0, kStoreAction},
    {77, Setting::pdmActionSave, 0, kStoreAction},
    {78, Setting::pdmActionPrintAndSave, 0, kStoreAction},
    {257, Setting::pdmAdjustObject, 0, 0},
    {263, Setting::pdmQualityFuncEcoColor, 0, 0},
    {265, Setting::pdmColorMatching, 276, 0},
    {266, Setting::pdmICMType, 277, kNeedsMatchingOn},
    {268, Setting::pdmExtOutputprinterSide, 280, 0},
};

const PlainRow* FindPlain(uint32_t item) {
  for (const PlainRow& row : kPlain)
    if (row.item == item) return &row;
  return nullptr;
}

}  // namespace

// Plain value items -----------------------------------------------------------------------------------------------

int32_t PlainItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const PlainRow* row = FindPlain(item);
  if (!row || (row->gate && !item::Gate(s, row->gate))) return -1;
  // Every refusal comes before SetSetting, so an answer of -1 leaves the setting and its store as
  // they were.
  if ((row->flags & kNeedsMatchingOn) && !GetSetting(s, Setting::pdmColorMatching)) return -1;
  const uint32_t value = U32(record, 4);
  if (!Allowed(s, row->setting, value)) return -1;
  SetSetting(s, row->setting, value);
  if (row->flags & (kStoreField | kStoreAction)) {
    // The store calls get the session and the row but no value, so the new value has to be in the
    // session before this point.
    SettingRow* stored = FindSettingById(s, row->setting);
    JournalFieldStore(s, row->setting, (row->flags & kStoreAction) != 0);
    if (row->flags & kStoreAction) WriteActionField(s->printer, s, stored, SetIniPath(s));
    else WriteField(s->printer, s, stored, SetIniPath(s));
  }
  return 1;
}

// Asks neither the gate nor the state of colour matching; the value only has to equal the low 32
// bits of the current setting.
int32_t PlainItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const PlainRow* row = FindPlain(item);
  return row && U32(record, 4) == static_cast<uint32_t>(GetSetting(s, row->setting)) ? 1 : -1;
}

int32_t PlainItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  const PlainRow* row = FindPlain(item);
  if (!row || (row->gate && !item::Gate(s, row->gate))) return -1;
  // The gate is asked before the size query, so an item that is not offered answers -1 even for a
  // null record.
  if (!record) return kValueSize;
  // The session may hold an older value than the INI, so the setting is refreshed before it is
  // reported.
  if (row->flags & kRereadFromIni)
    if (SettingRow* stored = FindSettingById(s, row->setting)) ReadFieldFromIni(s, stored, GetUserIniPath(s), nullptr);
  PutU32(record, 4, static_cast<uint32_t>(GetSetting(s, row->setting)));
  return kValueSize;
}

// Colour items with per-object variants ---------------------------------------------------------------------------

namespace {

// Maps an item to its base setting, not to a per-object variant. The callers take 0 as "not a
// colour item" and refuse.
uint32_t ColorSetting(uint32_t item) {
  switch (item) {
    case 39: return Setting::pdmColorMode;
    case 40: return Setting::pdmBrightness;
    case 41: return Setting::pdmContrast;
    case 42: return Setting::pdmSaturation;
    case 46: return Setting::pdmQualityFuncColorRevision;
    case 267: return Setting::pdmICMIntent;
    case 269: return Setting::pdmColorMatchingMode;
    default: return 0;
  }
}

constexpr uint32_t kColorModeWholePage = 255;
constexpr uint32_t kImageObject = 2;
constexpr int kCmmProfileBase = 200;

// Undoes the 16-bit cast of the setters: -5 is stored as 65531 and comes back as -5. Comparing the
// raw setting with a signed record field would fail for negative values.
int16_t SignedSetting(SettingsSession* s, uint32_t id) { return static_cast<int16_t>(GetSetting(s, id)); }

bool ColorGateOpen(SettingsSession* s, uint32_t item) {
  if (item == 267) return item::Gate(s, 278);
  if (item == 269) return item::Gate(s, 281);
  return true;
}

}  // namespace

int32_t ColorItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const uint32_t id = ColorSetting(item);
  if (!id || !ColorGateOpen(s, item)) return -1;
  const bool matching = GetSetting(s, Setting::pdmColorMatching) != 0;
  // The two items exclude each other: 267 can be set only while colour matching is on, 269 only
  // while it is off.
  if ((item == 267 && !matching) || (item == 269 && matching)) return -1;
  const int16_t value = item::Read<ObjectColorRecord>(record).value;
  if (!Allowed(s, id, value)) return -1;
  if (item == 39 && static_cast<uint16_t>(value) == kColorModeWholePage) {
    // 255 is the whole page or images only, and only where the list of colour modes offers it.
    bool listed = false;
    const int32_t n = CapsAnswer(s, 61, nullptr);
    // The first call gives the count, and the bound keeps the second one within the fixed buffer.
    // The loop below stops at the smaller of the two counts, so entries beyond what was filled are
    // not read.
    if (n > 0 && n < 4096) {
      uint16_t values[4096];
      const int32_t got = CapsAnswer(s, 61, values);
      for (int32_t i = 0; i < got && i < n; ++i) listed |= values[i] == kColorModeWholePage;
    }
    if (!listed) return -1;
    // With pdmAdjustMode at 1, value 255 is taken only if the object being adjusted is the image
    // object.
    if (GetSetting(s, Setting::pdmAdjustMode) == 1 && GetSetting(s, Setting::pdmAdjustObject) != kImageObject) return -1;
  }
  // Sets only the upper end: with 3 profiles, 202 passes and 203 is refused. Lower values have
  // already been judged by Allowed.
  if (item == 269 && value >= kCmmProfileBase + CountCmmProfiles(s)) return -1;
  // The value was checked against the base setting, but it is written to whichever setting
  // GetAdjustedColorSetting picks for the current adjustment.
  SetSetting(s, GetAdjustedColorSetting(s, id), static_cast<uint16_t>(value));
  return 1;
}

// Reads through GetAdjustedColorSetting as ColorItemSet does, so it looks at the setting that a
// SET in the same state would have written.
int32_t ColorItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const uint32_t id = ColorSetting(item);
  return id && item::Read<ObjectColorRecord>(record).value == SignedSetting(s, GetAdjustedColorSetting(s, id)) ? 1 : -1;
}

int32_t ColorItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  const uint32_t id = ColorSetting(item);
  if (!id || !ColorGateOpen(s, item)) return -1;
  if (!record) return kValueSize;
  PutI16(record, offsetof(ObjectColorRecord, value), SignedSetting(s, id));
  // The three object values follow the base value's own field as consecutive 16-bit fields: text
  // at +0, then +2 and +4. The record layout has to keep them in that order.
  for (int object = 0; object < 3; ++object)
    PutI16(record, static_cast<int>(offsetof(ObjectColorRecord, text)) + 2 * object,
           SignedSetting(s, GetObjectVariantSetting(s, id, object)));
  return kValueSize;
}

namespace {
constexpr uint32_t kBalance[3] = {Setting::pdmColorBalanceR, Setting::pdmColorBalanceG, Setting::pdmColorBalanceB};
}

int32_t BalanceItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<ColorBalanceRecord>(record);
  // All three channels are checked before the first is written, so a bad blue value cannot leave
  // red and green changed.
  for (int i = 0; i < 3; ++i)
    if (!Allowed(s, kBalance[i], r.rgb[i])) return -1;
  for (int i = 0; i < 3; ++i) SetSetting(s, GetAdjustedColorSetting(s, kBalance[i]), static_cast<uint16_t>(r.rgb[i]));
  return 1;
}

int32_t BalanceItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<ColorBalanceRecord>(record);
  for (int i = 0; i < 3; ++i)
    if (r.rgb[i] != SignedSetting(s, GetAdjustedColorSetting(s, kBalance[i]))) return -1;
  return 1;
}

int32_t BalanceItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  for (int i = 0; i < 3; ++i) {
    PutI16(record, static_cast<int>(offsetof(ColorBalanceRecord, rgb)) + 2 * i, SignedSetting(s, kBalance[i]));
    // Each object takes 6 bytes, three 16-bit channels: green (i = 1) of object 1 lands at text +
    // 6 + 2 = text + 8.
    for (int object = 0; object < 3; ++object)
      PutI16(record, static_cast<int>(offsetof(ColorBalanceRecord, text)) + 6 * object + 2 * i,
             SignedSetting(s, GetObjectVariantSetting(s, kBalance[i], object)));
  }
  return kValueSize;
}

// Load sharing ---------------------------------------------------------------------------------------------------

int32_t LoadShareItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  int count = 0;
  const LoadShareType* rows = GetLoadShareTypes(&count);
  const int32_t asked = static_cast<int32_t>(U32(record, 4));
  for (int i = 0; i < count; ++i) {
    // Several rows may share an interface value; the first offered one decides, and later ones are
    // not tried even if its combination fails.
    if (rows[i].group != asked || !rows[i].offered->load(std::memory_order_relaxed)) continue;
    const uint64_t old = GetSetting(s, Setting::pdmLoadShare);
    SetSetting(s, Setting::pdmLoadShare, static_cast<uint32_t>(rows[i].stored));
    // A nonzero result means the new load sharing does not fit the other settings, so the old
    // value is put back before the error is set.
    if (RecomputePaperGeometry(s)) {
      SetSetting(s, Setting::pdmLoadShare, old);
      SetApiLastError(s, ApiError::Combination);
      return -1;
    }
    return 1;
  }
  return -1;
}

// One marked row of the asked interface value holding the current stored value suffices: a group with two marked
// rows would otherwise refuse every set.
int32_t LoadShareItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  int count = 0;
  const LoadShareType* rows = GetLoadShareTypes(&count);
  const int32_t asked = static_cast<int32_t>(U32(record, 4));
  const int32_t now = static_cast<int32_t>(GetSetting(s, Setting::pdmLoadShare));
  for (int i = 0; i < count; ++i)
    if (rows[i].group == asked && rows[i].offered->load(std::memory_order_relaxed) && rows[i].stored == now) return 1;
  return -1;
}

int32_t LoadShareItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  int count = 0;
  const LoadShareType* rows = GetLoadShareTypes(&count);
  const int32_t now = static_cast<int32_t>(GetSetting(s, Setting::pdmLoadShare));
  // Maps back from stored value to interface value through offered rows only. If none holds the
  // current value, the record field is left as the caller passed it.
  for (int i = 0; i < count; ++i)
    if (rows[i].offered->load(std::memory_order_relaxed) && rows[i].stored == now)
      PutU32(record, 4, static_cast<uint32_t>(rows[i].group));
  return kValueSize;
}

// Index rotation and shift ---------------------------------------------------------------------------------------

namespace {
constexpr uint32_t kIndexMedia = 272;
}

int32_t IndexRotationItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t value = U32(record, 4);
  if (value > 2) return -1;
  // Even value 0 needs the index media type; any other media is reported as a bad combination and
  // not as a bad value.
  if (GetSetting(s, Setting::pdmMediaType) != kIndexMedia) {
    SetApiLastError(s, ApiError::Combination);
    return -1;
  }
  // One value is spread over two switches: 0 is both off, 1 is rotation alone, 2 is rotation with
  // shift.
  SetSetting(s, Setting::pdmExtOutputIndexRotation, value != 0);
  SetSetting(s, Setting::pdmExtOutputShiftPrint, value == 2);
  return 1;
}

int32_t IndexRotationItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const bool rotation = GetSetting(s, Setting::pdmExtOutputIndexRotation) != 0;
  const bool shift = GetSetting(s, Setting::pdmExtOutputShiftPrint) != 0;
  switch (U32(record, 4)) {
    case 0: return !rotation && !shift ? 1 : -1;
    case 1: return rotation && !shift ? 1 : -1;
    case 2: return rotation && shift ? 1 : -1;
    default: return 1;
  }
}

int32_t IndexRotationItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  const bool rotation = GetSetting(s, Setting::pdmExtOutputIndexRotation) != 0;
  const bool shift = GetSetting(s, Setting::pdmExtOutputShiftPrint) != 0;
  // Shift counts only together with rotation, so with rotation off the answer is 0 whatever the
  // shift switch holds.
  PutU32(record, 4, !rotation ? 0 : (shift ? 2 : 1));
  return kValueSize;
}

// Margin overlap, page separation, reduced font -------------------------------------------------------------------

namespace {
// Item 75 has no setter in this group; it is read through AuthModeGet.
uint32_t OwnValueSetting(uint32_t item) {
  switch (item) {
    case 69: return Setting::pdmFuncSelectMarginOverlap;
    case 73: return Setting::pdmFunc2SelectPageSeparation;
    case 75: return Setting::pdmPrnFuncReduceFont;
    default: return 0;
  }
}
constexpr uint32_t kPageSeparationFunction = 512;

int32_t OwnValueVerify(SettingsSession* s, uint32_t item, const uint8_t* record) {
  return U32(record, 4) == static_cast<uint32_t>(GetSetting(s, OwnValueSetting(item))) ? 1 : -1;
}
int32_t OwnValueGet(SettingsSession* s, uint32_t item, uint8_t* record) {
  if (record) PutU32(record, 4, static_cast<uint32_t>(GetSetting(s, OwnValueSetting(item))));
  return kValueSize;
}
}  // namespace

int32_t MarginOverlapItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t value = U32(record, 4);
  if (!item::MarginSwitchUsable(s) || !Allowed(s, Setting::pdmFuncSelectMarginOverlap, value)) return -1;
  // Setting an overlap also turns the margin function on, even for an overlap value of 0.
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  SetSetting(s, Setting::pdmFuncSelectMarginOverlap, value);
  return 1;
}
int32_t MarginOverlapItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  return OwnValueVerify(s, item, record);
}
int32_t MarginOverlapItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  return OwnValueGet(s, item, record);
}

int32_t PageSeparationItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t value = U32(record, 4);
  // This item is governed by a model INI switch and a fixed range of 0 to 1, not by the Allowed
  // check its neighbour uses.
  if (!IsApiFunctionAllowed(s, kPageSeparationFunction) || value > 1) return -1;
  SetSetting(s, Setting::pdmFunc2SelectPageSeparation, value);
  return 1;
}
int32_t PageSeparationItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  return OwnValueVerify(s, item, record);
}
int32_t PageSeparationItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  if (!IsApiFunctionAllowed(s, kPageSeparationFunction)) return -1;
  return OwnValueGet(s, item, record);
}

// Serves two items: 75 is a plain value without a gate, and whatever else arrives here is handled
// as item 54.
int32_t AuthModeGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  if (item == 75) return OwnValueGet(s, item, record);
  // Item 54: the authentication mode, offered by capability 82.
  if (!item::Gate(s, 82)) return -1;
  if (!record) return kValueSize;
  const bool on = GetSetting(s, Setting::pdmPrnFuncAuthenticationMode) != 0;
  const bool secure = GetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode) != 0;
  // The secure switch matters only while authentication is on: off gives 0, on gives 1, on with
  // secure gives 2.
  PutU32(record, 4, !on ? 0 : (secure ? 2 : 1));
  return kValueSize;
}

}  // namespace hlcs::exc
