// The capability items: row tables, the dispatch with its gates and last-error rules, and every handler.
#include "caps_items.h"

#include <cstring>
#include <iterator>

#include "all_caps.h"
#include "base/memory.h"
#include "base/units.h"
#include "caps_lists.h"
#include "item_rows.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/history.h"
#include "record/setting_ids.h"
#include "record/symbols.h"
#include "rules/capability_queries.h"
#include "rules/custom_sizes.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "rules/setting_offered.h"
#include "rules/validation.h"
#include "shared_services.h"
#include "status_items.h"
#include "storage/identity.h"
#include "storage/printer_data.h"
#include "storage/user_lists.h"
#include "win/profile.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The three entry widths below have counterparts in kEntryWidth (Names64, Names24, Names260), by
// which GatherList sizes its staging buffer. Widen one here without its counterpart and a handler
// writes entries past the room made for them.
constexpr int kNameWidth = 64;
constexpr int kBinNameWidth = 24;
constexpr int kLongNameWidth = 260;
// The same number as kApiOwnWatermark, the entry that OpenApiSession sees to before the session
// gets its id, and as kScratchStamp, whose saving leaves the stamp count alone. This is why the
// watermark lists add it to the count themselves.
constexpr uint32_t kOwnWatermark = 256;
// 160 is 32 + 128, so the rule of the next constant covers it too: CapsUserMacroNames takes 32 off
// and loads set 128, the entry titled by PrepareApiQualityEntry.
constexpr uint32_t kApiQualityMacro = 160;  // the interface's own quality set (user quality 128)
constexpr uint32_t kUserMacroBase = 32;     // user print macro 32 + n is user quality set n
constexpr uint32_t kProfileBase = 200;      // colour-matching profile n is mode 200 + n
constexpr uint32_t kFirstCreepCaps = 113;   // 113 to 116: creep-margin maxima and minima

// The handlers, declared for the table.
#define CAPS_HANDLER(name) int32_t name(SettingsSession* s, const CapsItemRow& row, void* buffer);
CAPS_HANDLER(CapsOne)
CAPS_HANDLER(CapsValues)
CAPS_HANDLER(CapsBinNames)
CAPS_HANDLER(CapsChoiceNames64)
CAPS_HANDLER(CapsChoiceNames260)
CAPS_HANDLER(CapsColor)
CAPS_HANDLER(CapsLandscape)
CAPS_HANDLER(CapsPaperCodes)
CAPS_HANDLER(CapsPaperNames)
CAPS_HANDLER(CapsPaperSizes)
CAPS_HANDLER(CapsCustomExtent)
CAPS_HANDLER(CapsOutPaperNames)
CAPS_HANDLER(CapsMaxCopies)
CAPS_HANDLER(CapsJobTypes)
CAPS_HANDLER(CapsScaleTypes)
CAPS_HANDLER(CapsScaleRange)
CAPS_HANDLER(CapsCover)
CAPS_HANDLER(CapsMark)
CAPS_HANDLER(CapsDuplex)
CAPS_HANDLER(CapsLengthRange)
CAPS_HANDLER(CapsWatermarkKinds)
CAPS_HANDLER(CapsAvailable1)
CAPS_HANDLER(CapsAvailable3)
CAPS_HANDLER(CapsWatermarkIds)
CAPS_HANDLER(CapsWatermarkNames)
CAPS_HANDLER(CapsShiftSettable)
CAPS_HANDLER(CapsOffered)
CAPS_HANDLER(CapsEmulation)
CAPS_HANDLER(CapsModelValues)
CAPS_HANDLER(CapsJobBinder)
CAPS_HANDLER(CapsHardDisk)
CAPS_HANDLER(CapsResolutions)
CAPS_HANDLER(CapsMarkPaperTypes)
CAPS_HANDLER(CapsApiFunction2)
CAPS_HANDLER(CapsColorModes)
CAPS_HANDLER(CapsTypesWhenListed)
CAPS_HANDLER(CapsVersionAtLeast)
CAPS_HANDLER(CapsFoldKinds)
CAPS_HANDLER(CapsSeparationCycle)
CAPS_HANDLER(CapsTwoPlaneStamps)
CAPS_HANDLER(CapsAuthentication)
CAPS_HANDLER(CapsLengthLimit)
CAPS_HANDLER(CapsPresetNumbers)
CAPS_HANDLER(CapsPresetNames)
CAPS_HANDLER(CapsValueWhenAvailable)
CAPS_HANDLER(CapsAuthenticationModes)
CAPS_HANDLER(CapsLoadShare)
CAPS_HANDLER(CapsAnyMediaType)
CAPS_HANDLER(CapsChapterMax)
CAPS_HANDLER(CapsDuplexTypesOn)
CAPS_HANDLER(CapsDuplexTypesNow)
CAPS_HANDLER(CapsNupTypes)
CAPS_HANDLER(CapsNupTypesAllKinds)
CAPS_HANDLER(CapsColorValues)
CAPS_HANDLER(CapsCornerPositions)
CAPS_HANDLER(CapsMarginOverlap)
CAPS_HANDLER(CapsApiFunction512)
CAPS_HANDLER(CapsCustomExtentAlt)
CAPS_HANDLER(CapsFolding)
CAPS_HANDLER(CapsNumericMax)
CAPS_HANDLER(CapsNumericMin)
CAPS_HANDLER(CapsFilteredNames0)
CAPS_HANDLER(CapsUserMacros)
CAPS_HANDLER(CapsUserMacroNames)
CAPS_HANDLER(CapsTonerSavePage)
CAPS_HANDLER(CapsTonerSaveValues)
CAPS_HANDLER(CapsColorMatching)
CAPS_HANDLER(CapsWhenColorMatching)
CAPS_HANDLER(CapsIntentNames)
CAPS_HANDLER(CapsMatchingModes)
CAPS_HANDLER(CapsMatchingModeNames)
CAPS_HANDLER(CapsMachineColor)
#undef CAPS_HANDLER

// The rows: ids 1-127, then 257-282, then the extra row.
namespace rows {
using namespace core::Setting;
// Rows are found by position, not by searching for their id, so the table must list the ids in
// rising order without a gap. The assertion below checks the number of rows, not their order.
const CapsItemRow kAll[] = {
#define CAPS_ITEM(id, supported, primary, gate, handler, arg) {id, supported, primary, kGate##gate, handler, arg},
#include "tables/caps_items.def"
#undef CAPS_ITEM
};
}  // namespace rows
// The high rows follow the low ones directly: id 276 is high row 276 - 257 = 19, which is row 127
// + 19 = 146 of the whole table.
constexpr size_t kLowCount = 127, kHighCount = 26;
static_assert(sizeof rows::kAll / sizeof rows::kAll[0] == kLowCount + kHighCount, "127 low and 26 high rows");
const CapsItemRow* const kLow = rows::kAll;
const CapsItemRow* const kHigh = rows::kAll + kLowCount;
const CapsItemRow kExtra = {kExtraCapsId, 1, 0, kGateNone, CapsMachineColor, 0};

// StaticRow - the row of an id whatever the interface version, unlike GetCapsItemRow. CapsAnswer
// uses it so that one handler can ask another even where the version in force does not offer that
// other id.
const CapsItemRow* StaticRow(uint32_t id) {
  if (id >= 1 && id <= kLowCount) return &kLow[id - 1];
  if (id >= kHighItemBase && id < kHighItemBase + kHighCount) return &kHigh[id - kHighItemBase];
  if (id == kExtraCapsId) return &kExtra;
  return nullptr;
}

// Helpers of the handlers ----------------------------------------------------------------------------------------

uint32_t* U32(void* buffer) { return static_cast<uint32_t*>(buffer); }

int32_t Available(SettingsSession* s, uint32_t id, int flags) { return IsApiSettingAvailable(s, id, 0, flags); }

// ToTenthsMm - a length in 1/1200 inch as 0.1 mm, rounded away from zero.
int32_t ToTenthsMm(int32_t dots) {
  // The conversion works on the magnitude and the sign is put back after it, so -1200 dots give
  // -254 just as 1200 give 254. The negation is done in 64 bits because the lowest 32-bit value
  // has no positive counterpart.
  uint32_t magnitude = ConvertDotsToUser(1, static_cast<uint32_t>(dots < 0 ? -static_cast<int64_t>(dots) : dots), 1200);
  return dots < 0 ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

// AdjustModeOff - pdmAdjustMode 1 is 0 for the object's life (the colour lists ask without the per-object form).
class AdjustModeOff {
 public:
  // The mode is touched only when it was exactly 1, and was_ remembers that for the destructor.
  // Any other value is neither changed nor written back.
  explicit AdjustModeOff(SettingsSession* s) : s_(s), was_(GetSetting(s, Setting::pdmAdjustMode) == 1) {
    if (was_) SetSetting(s_, Setting::pdmAdjustMode, 0);
  }
  ~AdjustModeOff() {
    if (was_) SetSetting(s_, Setting::pdmAdjustMode, 1);
  }

 private:
  SettingsSession* s_;
  bool was_;
};

// SettingsKept - a snapshot of the DEVMODE part put back with the object.
class SettingsKept {
 public:
  // Handlers that try out other settings declare this before their first write, so every return
  // path after it puts the session's values back.
  explicit SettingsKept(SettingsSession* s) : s_(s), copy_(SnapshotSettings(s)) {}
  ~SettingsKept() { RestoreSettingsSnapshot(s_, copy_, 1); }
  bool ok() const { return copy_ != nullptr; }

 private:
  SettingsSession* s_;
  void* copy_;
};

// HistoryKept - the settings pushed on the history and restored with the object.
class HistoryKept {
 public:
  // Push and pop must pair up, so the pop is tied to the scope. Loading a stamp or a quality set
  // overwrites current settings, and without the pop a mere query would leave the last one loaded.
  explicit HistoryKept(SettingsSession* s) : s_(s) { PushSettingsHistory(s); }
  ~HistoryKept() { PopSettingsHistory(s_, 1); }

 private:
  SettingsSession* s_;
};

// Temp - a zeroed array of n elements, freed with the object. A count of 0 still asks for one
// element, so a null p means a failed allocation and nothing else; test p before using it.
template <typename T>
struct Temp {
  T* p;
  explicit Temp(size_t n) : p(static_cast<T*>(AllocZero(sizeof(T) * (n ? n : 1)))) {}
  ~Temp() { FreeMem(p); }
};

// NumericLimit - the minimum or maximum of a Numeric item; false without one.
bool NumericLimit(SettingsSession* s, uint32_t id, bool maximum, int32_t* out) {
  ModelItemRef item = GetEffectiveItemNode(s, id);
  int32_t lo = 0, hi = 0;
  // On failure out keeps the value it had, so callers must go by the answer and not by the number.
  if (!item || !ItemNumericRange(item, &lo, &hi)) return false;
  *out = maximum ? hi : lo;
  return true;
}

// WriteCountedLead - the leading 0 of a list unless the lock holds; the count of leading entries.
int LeadZero(uint32_t* values, bool locked) {
  // The lead is counted even when values is null, so the counting call and the filling call agree.
  // Callers write their own values from this offset: index 0 under the lock, index 1 without it.
  if (locked) return 0;
  if (values) values[0] = 0;
  return 1;
}

// NameFromSetting - a text setting's value into a 64-byte entry, cut to 63 bytes when it is longer.
bool NameFromSetting(SettingsSession* s, uint32_t id, char* entry) {
  SettingRow* row = FindSettingById(s, id);
  // A missing setting is no failure: the entry stays as the caller cleared it, an empty name.
  // False is left for text that could not be converted.
  if (!row) return true;
  char16_t text[1025] = {};
  ReadSettingString(s, row, text);
  return ToAnsiEntryCut(text, entry, kNameWidth);
}

// Handlers ---------------------------------------------------------------------------------------------------

int32_t CapsOne(SettingsSession*, const CapsItemRow&, void*) { return 1; }
int32_t CapsOffered(SettingsSession* s, const CapsItemRow& row, void*) { return IsSettingOffered(s, row.arg); }
int32_t CapsAvailable1(SettingsSession* s, const CapsItemRow& row, void*) { return Available(s, row.arg, 1); }
int32_t CapsAvailable3(SettingsSession* s, const CapsItemRow& row, void*) { return Available(s, row.arg, 3); }
// The list handlers share one protocol: a null buffer asks for the count, and a second call fills
// a buffer of that size. GatherList makes exactly this pair of calls and fails when the fill
// answers more than the count, so both passes must apply the same conditions.
int32_t CapsValues(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsValueList(s, row.arg, U32(buffer));
}
int32_t CapsModelValues(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsModelValueList(s, row.arg, U32(buffer));
}
// The two functions passed at the end choose the list, one giving the values and one the names, so
// the same routine serves bins, choices and papers at different entry widths.
int32_t CapsBinNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsNameList(s, static_cast<char*>(buffer), row.arg, kBinNameWidth, BinValues, BinNames);
}
int32_t CapsChoiceNames64(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsNameList(s, static_cast<char*>(buffer), row.arg, kNameWidth, ListChoiceValues, ListChoiceNames);
}
int32_t CapsChoiceNames260(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsNameList(s, static_cast<char*>(buffer), row.arg, kLongNameWidth, ListChoiceValues, ListChoiceNames);
}
int32_t CapsOutPaperNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsNameList(s, static_cast<char*>(buffer), row.arg, kNameWidth, PaperValues, PaperNames);
}
int32_t CapsFilteredNames0(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return GetCapsFilteredNameList(s, static_cast<char*>(buffer), row.arg, kNameWidth, 0);
}

// ColorRule - id 8 without its gate: colour printing as the machine type and the colour lock allow it.
int32_t ColorRule(SettingsSession* s) {
  // Only a machine type of exactly 1 counts as colour. Under the colour lock the lock's own value
  // decides, and 2 is the one value that still answers 1. CapsColor and CapsColorValues both ask
  // here, so the yes-or-no answer and the list cannot disagree about it.
  if (GetSetting(s, Setting::pdmMachineTypeColor) != 1) return 0;
  if (IsColorLocked(s)) return GetSetting(s, Setting::wdmLock008Info) == 2 ? 1 : 0;
  return 1;
}
int32_t CapsColor(SettingsSession* s, const CapsItemRow&, void*) { return ColorRule(s); }
int32_t CapsColorValues(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return ColorRule(s) ? GetCapsValueList(s, row.arg, U32(buffer)) : 0;
}
int32_t CapsLandscape(SettingsSession* s, const CapsItemRow&, void*) { return GetModelInt16(s) != 0; }
int32_t CapsPaperCodes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return WidenValueList(s, U32(buffer), row.arg, PaperValues);
}
int32_t CapsPaperNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return ConvertNameList(s, static_cast<char*>(buffer), kNameWidth, row.arg, PaperNames);
}
int32_t CapsPaperSizes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  return EnumPaperSizes(s, static_cast<PaperSizeEntry*>(buffer), row.arg);
}
int32_t CapsCustomExtent(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  // The pair is fetched into a local and then copied, so the extent function has somewhere to
  // write when the caller passes no buffer. The caller's buffer takes 4 bytes, two 16-bit halves.
  // Row 13 asks for the largest extent, another row for the smallest.
  uint16_t pair[2] = {};
  uint32_t answer = GetCustomSizeExtent(s, pair, row.id == 13 ? kExtentLargest : kExtentSmallest);
  if (buffer) std::memcpy(buffer, pair, sizeof pair);
  return static_cast<int32_t>(answer);
}
int32_t CapsCustomExtentAlt(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  // Here the halves are 32 bits wide, so the caller's buffer must hold 8 bytes, twice that of
  // CapsCustomExtent. Which extent is meant comes from the row's argument instead of its id.
  int32_t pair[2] = {};
  int answer = GetCustomSizeExtentAlt(s, pair, static_cast<int>(row.arg));
  if (buffer) std::memcpy(buffer, pair, sizeof pair);
  return answer;
}
int32_t CapsMaxCopies(SettingsSession* s, const CapsItemRow&, void*) { return GetMaxCopies(s); }

int32_t CapsJobTypes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  // Both settings are brought up to date before the job types are listed. Unlike the trial values
  // of other handlers they are not put back, so this query leaves them changed in the session.
  SetSetting(s, Setting::pdmGDInstalled, IsCompanionToolInstalled(s, kCompanionGatherDesk) ? 1 : 0);
  SetSetting(s, Setting::pdmZEInstalled, IsCompanionToolInstalled(s, kCompanionPreview) ? 1 : 0);
  return EnumOptionValues(s, U32(buffer), row.arg);
}

// Answers 1 as soon as the list holds a value from 1 to 3: a list of 0 and 2 gives 1, a list of 0
// and 4 gives 0. An empty list is answered like a failure, with -1.
int32_t CapsScaleTypes(SettingsSession* s, const CapsItemRow& row, void*) {
  int n = EnumOptionValues(s, nullptr, row.arg);
  if (n <= 0) return -1;
  Temp<uint32_t> list(static_cast<size_t>(n));
  if (!list.p) return -1;
  int m = EnumOptionValues(s, list.p, row.arg);
  if (m < 0 || m > n) return -1;
  for (int i = 0; i < m; ++i)
    if (list.p[i] >= 1 && list.p[i] <= 3) return 1;
  return 0;
}

int32_t CapsScaleRange(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  int16_t minimum[2] = {}, maximum[2] = {};
  if (!GetScaleRange(s, minimum, maximum)) return -1;
  const int16_t* pair = row.id == 20 ? maximum : minimum;
  if (buffer) std::memcpy(buffer, pair, 4);
  // The answer carries the pair as well, the first half in the low word and the second in the high
  // word: 400 and 25 give 25 * 65536 + 400 = 1638800. The casts to 16 unsigned bits keep a
  // negative first half from spreading its sign over the high word.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(pair[1])) << 16) | static_cast<uint16_t>(pair[0]));
}

int32_t CapsCover(SettingsSession* s, const CapsItemRow& row, void*) {
  return Available(s, row.arg, 1) && HasOption119(s) ? 1 : 0;
}

// Marking needs at least two paper sources besides source 7. Sources 7, 1 and 2 leave two and
// answer 1; sources 7 and 1 leave one and answer 0. A failed second listing gives a negative m, so
// the loop does not run and the answer is 0.
int32_t CapsMark(SettingsSession* s, const CapsItemRow& row, void*) {
  if (!Available(s, row.arg, 1)) return 0;
  int n = GetCapsValueList(s, Setting::dmDefaultSource, nullptr);
  if (n <= 0) return 0;
  Temp<uint32_t> bins(static_cast<size_t>(n));
  if (!bins.p) return 0;
  // The list is copied into what was sized for it: a list grown meanwhile fails instead of overrunning.
  int m = GetCapsValueList(s, Setting::dmDefaultSource, bins.p, static_cast<uint32_t>(n));
  int others = 0;
  for (int i = 0; i < m; ++i)
    if (bins.p[i] != 7) ++others;
  return others >= 2 ? 1 : 0;
}

// The lock is asked first and answers 1 by itself, whatever HasDuplexUnit would say.
int32_t CapsDuplex(SettingsSession* s, const CapsItemRow&, void*) { return IsDuplexLocked(s) ? 1 : HasDuplexUnit(s); }

// KeylessCreepLimit - ids 113 to 116 for creep margins no model item describes: the limits of what their item takes
// where the interface offers them, else -1 as for a model without them.
int32_t KeylessCreepLimit(SettingsSession* s, uint32_t caps) {
  // Id 113 gives 0, the inside maximum; 114 gives 1, the inside minimum; 115 and 116 give 2 and 3,
  // the same for the outside margin. Below 2 picks the inside setting, and an even number the
  // maximum.
  const uint32_t at = caps - kFirstCreepCaps;  // maximum then minimum, inside then outside
  uint32_t least = 0, greatest = 0;
  if (!KeylessLengthLimits(s, at < 2 ? Setting::pdmCreepMarginInside : Setting::pdmCreepMarginOutside, &least,
                           &greatest))
    return -1;
  return static_cast<int32_t>(at % 2 == 0 ? greatest : least);
}

// One handler serves three families of four ids, each family in the order first maximum, first
// minimum, second maximum, second minimum. The id's distance from its family's base picks the
// value: id 28 is 28 - 26 = 2, the second maximum d, and id 36 is 36 - 35 = 1, the first minimum
// a.
int32_t CapsLengthRange(SettingsSession* s, const CapsItemRow& row, void*) {
  int32_t a = 0, b = 0, c = 0, d = 0;  // first minimum, first maximum, second minimum, second maximum
  int ok = 0;
  uint32_t base = 0;
  // The base is set after the comma whether or not the range was found, because the failure branch
  // below needs it to tell the creep margins from the other two families.
  if (row.id >= 26 && row.id <= 29) ok = GetMarginFaceRange(s, &a, &b, &c, &d), base = 26;
  else if (row.id >= 35 && row.id <= 38) ok = GetShiftMarginRange(s, &a, &b, &c, &d), base = 35;
  else ok = GetCreepMarginRange(s, &a, &b, &c, &d), base = kFirstCreepCaps;
  // Only the creep margins have a second source for their limits. Its value is returned as it
  // comes, without the conversion that the ranges go through.
  if (!ok) return base == kFirstCreepCaps ? KeylessCreepLimit(s, row.id) : -1;
  const int32_t order[4] = {b, a, d, c};  // maximum then minimum, first setting then second
  return ToTenthsMm(order[row.id - base]);
}

int32_t CapsWatermarkKinds(SettingsSession* s, const CapsItemRow&, void* buffer) {
  // Asking through CapsAnswer runs the handler of id 31 directly, without reopening the printer or
  // touching the last error, which the outer call already looks after.
  if (CapsAnswer(s, 31, nullptr) != 1) return 0;
  int n = 0;
  for (int i = 0; i < kWatermarkKindCount; ++i) {
    int32_t kind = GetWatermarkKinds()[i];
    // Skipped kinds leave no hole, since n moves on only for a kind that is kept. Kind 128 needs
    // interface version 3 as well as the session's permission. Both tests also run when only the
    // count is asked, so count and list match.
    if (kind == 3 && !IsUiControlUsable(s, 1003, 2407, 1)) continue;
    if (kind == 128 && (GetApiVersion() < 3 || !AllowsWatermarkKind128(s))) continue;
    if (buffer) U32(buffer)[n] = static_cast<uint32_t>(kind);
    ++n;
  }
  return n;
}

int32_t CapsWatermarkIds(SettingsSession* s, const CapsItemRow&, void* buffer) {
  if (CapsAnswer(s, 31, nullptr) != 1) return 0;
  int n = GetStampCount(s);
  if (n < 0) n = 0;
  // The count is answered before anything is pushed or loaded. The extra entry is the interface's
  // own watermark, which the stamp count does not include.
  if (!buffer) return n + 1;
  U32(buffer)[0] = kOwnWatermark;
  HistoryKept kept(s);
  for (int i = 0; i < n; ++i) {
    SelectStamp(s, i);
    // The number reported is the selected watermark's id plus 1. Two stamps whose pdmWmID reads 0
    // and 1 make the list 256, 1, 2.
    U32(buffer)[i + 1] = static_cast<uint32_t>(GetSetting(s, Setting::pdmWmID)) + 1;
  }
  return n + 1;
}

int32_t CapsWatermarkNames(SettingsSession* s, const CapsItemRow&, void* buffer) {
  if (CapsAnswer(s, 31, nullptr) != 1) return 0;
  int n = GetStampCount(s);
  if (n < 0) n = 0;
  if (!buffer) return n + 1;
  auto* names = static_cast<char*>(buffer);
  // Entry 0 belongs to the interface's own watermark and stays blank. The stamps follow from entry
  // 1 in the order of CapsWatermarkIds, so the same index means the same watermark in both lists.
  std::memset(names, 0, kNameWidth);
  int32_t answer = n + 1;
  HistoryKept kept(s);
  for (int i = 0; i < n; ++i) {
    char* entry = names + static_cast<size_t>(i + 1) * kNameWidth;
    std::memset(entry, 0, kNameWidth);
    SelectStamp(s, i);
    uint64_t kind = GetSetting(s, Setting::pdmWmKind);
    uint32_t id = 0;
    // Kinds 1 and 128 are named by their text, kinds 2 and 3 by their image. A stamp of another
    // kind keeps its blank entry, so later names do not move up.
    if (kind == 1 || kind == 128) id = Setting::wdmWmCharName;
    else if (kind == 2 || kind == 3) id = Setting::wdmWmImageName;
    // A name that cannot be converted turns the whole answer into -1, but the loop goes on and the
    // other entries are still filled.
    if (id && !NameFromSetting(s, id, entry)) answer = -1;
  }
  return answer;
}

int32_t CapsShiftSettable(SettingsSession* s, const CapsItemRow&, void*) {
  int32_t limit = 0;
  // The limit itself is not used; having a numeric range for the vertical shift is what makes the
  // shift settable.
  return NumericLimit(s, Setting::pdmShiftMarginY, true, &limit) ? 1 : 0;
}

int32_t CapsEmulation(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  if (s->modelInfo->Int(ModelSlot::DriverType) == 1) {
    // CallCapsHandler sets the last error to Internal before the handler runs and leaves it alone
    // on -1, so the more exact code set here is the one the caller reads.
    SetApiLastError(s, ApiError::NotApplicable);
    return -1;
  }
  return EnumOptionValues(s, U32(buffer), row.arg);
}

int32_t CapsJobBinder(SettingsSession* s, const CapsItemRow&, void*) {
  return IsCompanionToolInstalled(s, kCompanionGatherDesk) ? 1 : 0;
}
int32_t CapsHardDisk(SettingsSession* s, const CapsItemRow& row, void*) { return GetSetting(s, row.arg) != 0; }
int32_t CapsResolutions(SettingsSession* s, const CapsItemRow&, void* buffer) {
  return EnumResolutionCodes(s, static_cast<int32_t*>(buffer));
}

int32_t CapsMarkPaperTypes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  if (CapsAnswer(s, 23, nullptr) != 1) return 0;
  ModelItemRef item = GetEffectiveItemNode(s, row.arg);
  // With no item, or one hidden by the options, the list is the fixed pair 1 and 0. Otherwise a 0
  // is added after the item's own values, so three values answer 4 and the buffer needs that
  // fourth place.
  if (!item || IsItemOptionHidden(s, item, 0)) {
    if (buffer) U32(buffer)[0] = 1, U32(buffer)[1] = 0;
    return 2;
  }
  int n = EnumOptionValues(s, U32(buffer), row.arg);
  if (n < 0) return buffer ? -1 : 2;
  if (buffer) U32(buffer)[n] = 0;
  return n + 1;
}

int32_t CapsApiFunction2(SettingsSession* s, const CapsItemRow&, void*) { return AllowsApiFunction2(s) ? 1 : 0; }
int32_t CapsApiFunction512(SettingsSession* s, const CapsItemRow&, void*) {
  return GetApiVersion() >= 15 && IsApiFunctionAllowed(s, 512) ? 1 : 0;
}

int32_t CapsColorModes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  int n;
  {
    // The inner block ends the override before AllowsApiFunction1 is asked, so that question sees
    // the session's real adjust mode.
    AdjustModeOff off(s);
    n = GetCapsModelValueList(s, row.arg, U32(buffer));
  }
  if (n < 0) return 0;
  if (AllowsApiFunction1(s)) {
    // Mode 255 comes after the model's own modes and is counted in both passes: three model modes
    // give 4, with 255 at index 3.
    if (buffer) U32(buffer)[n] = 255;
    ++n;
  }
  return n;
}

int32_t CapsTypesWhenListed(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  uint32_t gate = row.arg == Setting::pdmStapleType ? 40 : 41;
  // Only 0 stops the listing here; a gate capability that answers -1 lets it go on. A failed
  // listing then becomes 0, an empty list, which GatherList accepts where it may fail the whole
  // block on a negative count.
  if (CapsAnswer(s, gate, nullptr) == 0) return 0;
  int n = EnumOptionValues(s, U32(buffer), row.arg);
  return n < 0 ? 0 : n;
}

int32_t CapsVersionAtLeast(SettingsSession*, const CapsItemRow& row, void*) {
  return GetApiVersion() >= static_cast<int>(row.arg) ? 1 : 0;
}

int32_t CapsFoldKinds(SettingsSession* s, const CapsItemRow&, void* buffer) {
  // With the folding unit the kinds are 0, 1, 2 and 3; without it the single kind 0 remains, so
  // the list is never empty.
  int n = GetSetting(s, Setting::pdmOutputOption3TypeFoldingUnit) ? 4 : 1;
  for (int i = 0; buffer && i < n; ++i) U32(buffer)[i] = static_cast<uint32_t>(i);
  return n;
}

int32_t CapsSeparationCycle(SettingsSession* s, const CapsItemRow& row, void*) {
  if (!Available(s, row.arg, 1)) return 0;
  int32_t limit = 0;
  return NumericLimit(s, Setting::pdmSeparationSheetCycle, true, &limit) ? limit : -1;
}

// The two controls are tested independently, so the position says nothing about the value: when
// only the second is usable, the value 2 stands at index 0 and the count is 1.
int32_t CapsTwoPlaneStamps(SettingsSession* s, const CapsItemRow&, void* buffer) {
  int n = 0;
  if (IsUiControlUsable(s, 1022, 2878, 3)) {
    if (buffer) U32(buffer)[n] = 1;
    ++n;
  }
  if (IsUiControlUsable(s, 1023, 2879, 3)) {
    if (buffer) U32(buffer)[n] = 2;
    ++n;
  }
  return n;
}

// All three must hold: the model has page 4019, the page's key is not hidden by a rule, and the
// secure mode setting is available. A model without the page has no secure mode, whatever the
// setting says.
bool SecureModeHolds(SettingsSession* s) {
  const UiPage* page = FindUiPage(s, 4019);
  if (!page) return false;
  if (IsRuleOptionHidden(s, page->key, 0) == 1) return false;
  return Available(s, Setting::pdmPrnFuncAuthenticationSecureMode, 1) != 0;
}
int32_t AuthenticationLevel(SettingsSession* s) {
  if (!Available(s, Setting::pdmPrnFuncAuthenticationMode, 1)) return 0;
  return SecureModeHolds(s) ? 2 : 1;
}
int32_t CapsAuthentication(SettingsSession* s, const CapsItemRow&, void*) { return AuthenticationLevel(s); }
int32_t CapsAuthenticationModes(SettingsSession* s, const CapsItemRow&, void* buffer) {
  int32_t level = AuthenticationLevel(s);
  if (!level) return 0;
  // Level 1 lists the modes 0 and 1, level 2 adds mode 2, and level 0 has already answered an
  // empty list.
  int n = level == 2 ? 3 : 2;
  for (int i = 0; buffer && i < n; ++i) U32(buffer)[i] = static_cast<uint32_t>(i);
  return n;
}

int32_t CapsLengthLimit(SettingsSession* s, const CapsItemRow& row, void*) {
  ModelItemRef node = FindSettingNodeForApi(s, row.arg);
  // The bytes after the item are read as a string record only once the type says it is one; for
  // another type they would mean something else. Without such a record the answer is 0.
  if (!node || UiTypeOf(ItemTypeFlags(node)) != kTypeString || !ItemOptions(node)) return 0;
  uint16_t limit;
  std::memcpy(&limit, ItemOptions(node) + 2, 2);  // the StringValue record: default code, maximum length
  return limit;
}

int32_t CapsPresetNumbers(SettingsSession* s, const CapsItemRow&, void* buffer) {
  int n = GetPresetCount(s);
  if (n < 0) n = 0;
  // Callers see presets numbered from 1 while the INI keys count from 0: three presets are
  // reported as 1, 2, 3 and stored under "PresetList" 0, 1 and 2.
  for (int i = 0; buffer && i < n; ++i) U32(buffer)[i] = static_cast<uint32_t>(i + 1);
  return n;
}

int32_t CapsPresetNames(SettingsSession* s, const CapsItemRow&, void* buffer) {
  // The count comes through the full dispatch, so where id 85 is unsupported or gated off there
  // are no names either.
  int n = DispatchGetCaps(s, 85, nullptr);
  if (n <= 0 || !buffer) return n;
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  int32_t answer = n;
  for (int i = 0; i < n; ++i) {
    char16_t key[64], name[MAX_PATH + 1] = {};
    FormatPresetKey(key, i, 1);
    // The name starts out empty, so without an INI path or section the entry is blank but still
    // counted, and the names keep their places.
    if (ini && section) GetPrivateProfileStringW(section, key, u"", name, std::size(name), ini);
    char* entry = static_cast<char*>(buffer) + static_cast<size_t>(i) * kNameWidth;
    std::memset(entry, 0, kNameWidth);
    if (!ToAnsiEntryCut(name, entry, kNameWidth)) answer = -1;
  }
  return answer;
}

int32_t CapsValueWhenAvailable(SettingsSession* s, const CapsItemRow& row, void*) {
  return Available(s, row.arg, 1) ? static_cast<int32_t>(GetSetting(s, row.arg)) : 0;
}

// The session is not consulted. The answer rests on the offered flags of a shared table as they
// stand at the moment of the call, so a count and a later fill can differ.
int32_t CapsLoadShare(SettingsSession*, const CapsItemRow&, void* buffer) {
  int count = 0, n = 0;
  const LoadShareType* rows = GetLoadShareTypes(&count);
  for (int i = 0; i < count; ++i) {
    if (!rows[i].offered->load(std::memory_order_relaxed)) continue;
    if (buffer) U32(buffer)[n] = static_cast<uint32_t>(rows[i].group);
    ++n;
  }
  return n;
}

int32_t CapsAnyMediaType(SettingsSession* s, const CapsItemRow&, void*) {
  for (uint32_t id : {Setting::pdmCoverMediaType, Setting::pdmBackCoverMediaType, Setting::pdmMPInputMediaType,
                      Setting::pdmChapterMediaType, Setting::pdmReverseCoverMediaType})
    if (Available(s, id, 1)) return 1;
  return 0;
}

int32_t CapsChapterMax(SettingsSession* s, const CapsItemRow& row, void*) {
  return Available(s, row.arg, 1) ? static_cast<int32_t>(GetSetting(s, Setting::wdmChapterMax)) : 0;
}

int32_t CapsDuplexTypesOn(SettingsSession* s, const CapsItemRow&, void* buffer) {
  if (!CapsAnswer(s, 25, nullptr)) return 0;
  SettingsKept kept(s);
  // The lead 0 stands for duplex off and is left out when the lock rules that out. With duplex
  // types 1 and 2 the list is 0, 1, 2 and the answer 3; under the lock it is 1, 2 and the answer
  // 2.
  int lead = LeadZero(U32(buffer), IsDuplexLocked(s));
  // The types are listed as they would be with duplex switched on, whatever the session has now.
  // The snapshot taken above undoes this write on return.
  SetSetting(s, Setting::pdmFuncSelectDuplex, 1);
  int n = GetCapsValueList(s, Setting::pdmDuplexType, buffer ? U32(buffer) + lead : nullptr);
  return n < 0 ? -1 : lead + n;
}

int32_t CapsDuplexTypesNow(SettingsSession* s, const CapsItemRow&, void* buffer) {
  if (!CapsAnswer(s, 25, nullptr)) return 0;
  int lead = LeadZero(U32(buffer), IsDuplexLocked(s));
  int n = EnumOptionValues(s, buffer ? U32(buffer) + lead : nullptr, Setting::pdmDuplexType);
  // This form lists under the settings as they are and writes none, so it needs no snapshot. A
  // failed listing still answers the lead, where CapsDuplexTypesOn answers -1.
  return n < 0 ? lead : lead + n;
}

int32_t CapsNupTypes(SettingsSession* s, const CapsItemRow&, void* buffer) {
  SettingsKept kept(s);
  int n = GetCapsValueList(s, Setting::pdmNUPType, U32(buffer));
  if (n < 0) return -1;
  // If kind 9 is allowed, its types are appended behind those of the current kind, starting at
  // index n. Values found under both kinds appear twice, so the buffer must hold the sum of both
  // lists.
  if (IsSettingValueAllowed(s, Setting::pdmNUPPOSTKind, 9) == 1) {
    SetSetting(s, Setting::pdmNUPPOSTKind, 9);
    int more = EnumOptionValues(s, buffer ? U32(buffer) + n : nullptr, Setting::pdmNUPType);
    if (more > 0) n += more;
  }
  return n;
}

int32_t CapsNupTypesAllKinds(SettingsSession* s, const CapsItemRow&, void* buffer) {
  SettingsKept kept(s);
  int n = LeadZero(U32(buffer), IsNupKindLocked(s));
  int kinds = EnumOptionValues(s, nullptr, Setting::pdmNUPPOSTKind);
  if (kinds <= 0) return n;
  Temp<uint32_t> list(static_cast<size_t>(kinds));
  if (!list.p) return -1;
  int got = EnumOptionValues(s, list.p, Setting::pdmNUPPOSTKind);
  for (int i = 0; i < got && i < kinds; ++i) {
    // Each kind is made current before its types are listed, because the types depend on it. The
    // results are strung together without removing repeats, and a kind whose listing fails or is
    // empty adds nothing.
    SetSetting(s, Setting::pdmNUPPOSTKind, list.p[i]);
    int more = EnumOptionValues(s, buffer ? U32(buffer) + n : nullptr, Setting::pdmNUPType);
    if (more > 0) n += more;
  }
  return n;
}

int32_t CapsCornerPositions(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  if (!CapsAnswer(s, 108, nullptr)) return 0;
  // Positions no model item describes: those the edge-corner item takes.
  int n = KeylessSettingOffer(s, row.arg) == 1 ? KeylessValues(s, row.arg, U32(buffer))
                                                : EnumOptionValues(s, U32(buffer), row.arg);
  return n < 0 ? 0 : n;
}

int32_t CapsMarginOverlap(SettingsSession* s, const CapsItemRow& row, void*) {
  return CapsAnswer(s, 108, nullptr) ? Available(s, row.arg, 1) : 0;
}

int32_t CapsFolding(SettingsSession* s, const CapsItemRow& row, void*) {
  if (!Available(s, row.arg, 1)) return 0;
  for (uint32_t id : {Setting::pdmOutputOption3TypeFoldingPunch, Setting::pdmOutputOption3TypeFoldingFan,
                      Setting::pdmOutputOption3TypeFoldingFolder})
    if (GetSetting(s, id)) return 1;
  return 0;
}

int32_t CapsNumericMax(SettingsSession* s, const CapsItemRow& row, void*) {
  int32_t v = 0;
  // The limit is cut to 16 bits and 0xffff stands for no limit, so a minimum of -5 is reported as
  // 65531. The answer is thus never -1, which CallCapsHandler would take for a failure.
  return NumericLimit(s, row.arg, true, &v) ? (v & 0xffff) : 0xffff;
}
int32_t CapsNumericMin(SettingsSession* s, const CapsItemRow& row, void*) {
  int32_t v = 0;
  return NumericLimit(s, row.arg, false, &v) ? (v & 0xffff) : 0xffff;
}

int32_t CapsUserMacros(SettingsSession* s, const CapsItemRow&, void* buffer) {
  if (buffer) U32(buffer)[0] = kApiQualityMacro;
  // While the setting is disabled, the interface's own set is the whole list and no stored set is
  // loaded.
  if (!IsSettingNodeEnabled(s, Setting::pdmUserPrintMacro)) return 1;
  int n = GetUserQualityCount(s);
  if (n < 0) n = 0;
  if (!buffer) return n + 1;
  HistoryKept kept(s);
  for (int i = 0; i < n; ++i) {
    LoadUserQualityByIndex(s, i);
    // The value is read back after loading the set, not worked out from the index, so it is
    // whatever print macro the set itself stores. Loading overwrites the current quality settings,
    // hence the history object above.
    U32(buffer)[i + 1] = static_cast<uint32_t>(GetSetting(s, Setting::pdmUserPrintMacro));
  }
  return n + 1;
}

int32_t CapsUserMacroNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  int n = CapsUserMacros(s, row, nullptr);
  if (n <= 0 || !buffer) return n;
  Temp<uint32_t> macros(static_cast<size_t>(n));
  if (!macros.p) return -1;
  int got = CapsUserMacros(s, row, macros.p);
  // The macros are read a second time to fill the list. If the number of sets changed in between,
  // the call fails instead of pairing names with the wrong entries.
  if (got != n) return -1;
  int32_t answer = n;
  HistoryKept kept(s);
  for (int i = 0; i < n; ++i) {
    char* entry = static_cast<char*>(buffer) + static_cast<size_t>(i) * kNameWidth;
    std::memset(entry, 0, kNameWidth);
    // A value below 32 names no user set, and the unsigned subtraction below would wrap to a huge
    // index, so its entry stays blank. A value of 35 loads set 3, and 160 loads set 128.
    if (macros.p[i] < kUserMacroBase) continue;
    LoadUserQualityByIndex(s, static_cast<int>(macros.p[i] - kUserMacroBase));
    if (!NameFromSetting(s, Setting::wdmUserSetName, entry)) answer = -1;
  }
  return answer;
}

// Page 1006 wins when the switch is on both pages. CapsTonerSavePage reports the pages as 1 and 2,
// and 0 for neither.
int TonerSavePage(SettingsSession* s) {
  if (IsSettingNodeOnPage(s, Setting::pdmFuncSelectTonerSave, 1006)) return 1006;
  if (IsSettingNodeOnPage(s, Setting::pdmFuncSelectTonerSave, 1029)) return 1029;
  return 0;
}
int32_t CapsTonerSavePage(SettingsSession* s, const CapsItemRow&, void*) {
  int page = TonerSavePage(s);
  return page == 1006 ? 1 : page == 1029 ? 2 : 0;
}
int32_t CapsTonerSaveValues(SettingsSession* s, const CapsItemRow&, void* buffer) {
  int page = TonerSavePage(s);
  if (!page) return 0;
  // The levels are listed only when their setting sits on the same page as the switch. Otherwise
  // the list is the one level now in force.
  if (IsSettingNodeOnPage(s, Setting::pdmTonerSave, page)) return GetCapsModelValueList(s, Setting::pdmTonerSave, U32(buffer));
  if (buffer) U32(buffer)[0] = static_cast<uint32_t>(GetSetting(s, Setting::pdmTonerSave));
  return 1;
}

int32_t CapsColorMatching(SettingsSession* s, const CapsItemRow& row, void*) {
  uint64_t os = GetSetting(s, Setting::pdmOSKind);
  if (os == 0 || os == 1) return 0;
  return IsSettingOffered(s, row.arg);
}
bool ColorMatchingOffered(SettingsSession* s) {
  // This goes through the full dispatch, so the version, the support flag and the gate of id 276
  // count too. A failure is taken as not offered.
  int32_t answer = DispatchGetCaps(s, 276, nullptr);
  return answer != 0 && answer != -1;
}
int32_t CapsWhenColorMatching(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  if (!ColorMatchingOffered(s)) return 0;
  int n = GetCapsModelValueList(s, row.arg, U32(buffer));
  return n < 0 ? 0 : n;
}
int32_t CapsIntentNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  if (!ColorMatchingOffered(s)) return 0;
  int n = GetCapsFilteredNameList(s, static_cast<char*>(buffer), row.arg, kNameWidth, 1);
  return n < 0 ? 0 : n;
}

int32_t CapsMatchingModes(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  int n;
  {
    AdjustModeOff off(s);
    n = GetCapsModelValueList(s, row.arg, U32(buffer));
  }
  if (n < 0) return 0;
  int profiles = CountCmmProfiles(s);
  for (int i = 0; i < profiles; ++i) {
    // Profile modes follow the model's own modes: with four model modes and two profiles the
    // answer is 6, and indexes 4 and 5 hold 200 and 201.
    if (buffer) U32(buffer)[n] = kProfileBase + static_cast<uint32_t>(i);
    ++n;
  }
  return n;
}

int32_t CapsMatchingModeNames(SettingsSession* s, const CapsItemRow& row, void* buffer) {
  int n;
  {
    AdjustModeOff off(s);
    n = GetCapsFilteredNameList(s, static_cast<char*>(buffer), row.arg, kNameWidth, 1);
  }
  if (n < 0) return 0;
  int profiles = CountCmmProfiles(s);
  if (!buffer) return n + profiles;
  int32_t answer = n + profiles;
  for (int i = 0; i < profiles; ++i) {
    char16_t name[64] = {};
    // Profile i is named at n + i, behind the model's names, which mirrors the order in which
    // CapsMatchingModes lists mode 200 + i. Keep the two handlers in step.
    char* entry = static_cast<char*>(buffer) + static_cast<size_t>(n + i) * kNameWidth;
    std::memset(entry, 0, kNameWidth);
    GetCmmProfileName(s, i, name);
    if (!ToAnsiEntry(name, entry, kNameWidth)) answer = -1;
  }
  return answer;
}

int32_t CapsMachineColor(SettingsSession* s, const CapsItemRow&, void*) {
  return static_cast<int32_t>(GetSetting(s, Setting::pdmMachineTypeColor));
}

// Reads the stored code whatever the interface version, unlike GetApiLastError, and gives 0 for a
// session without a block.
uint32_t RawLastError(SettingsSession* s) {
  return s && s->work && s->work->apiBlock ? s->work->apiBlock->lastError : 0;
}

}  // namespace

// The row limits come from the version, so an id added later is not found under an older one; the
// extra row is found under every version. Id 0 is refused first because id - 1 would wrap. The
// limits in the version table must not pass the 127 low and 26 high rows, as nothing here checks
// them again.
const CapsItemRow* GetCapsItemRow(uint32_t id, int version) {
  if (id == 0) return nullptr;
  if (id <= GetLastCapsItemId(kLowRange, version)) return &kLow[id - 1];
  if (id >= kHighItemBase && id <= GetLastCapsItemId(kHighRange, version)) return &kHigh[id - kHighItemBase];
  return id == kExtraCapsId ? &kExtra : nullptr;
}

bool HasSupportedCapsRow(uint32_t id, int version) {
  const CapsItemRow* row = GetCapsItemRow(id, version);
  return row && row->supported;
}
bool IsExtraCapsId(uint32_t id) { return id == kExtraCapsId; }

// The bare handler call, for use inside another handler: no version or support test, no gate, no
// printer opened, last error untouched. An unknown id answers 0.
int32_t CapsAnswer(SettingsSession* s, uint32_t id, void* buffer) {
  const CapsItemRow* row = StaticRow(id);
  return row && row->handler ? row->handler(s, *row, buffer) : 0;
}

namespace {
thread_local SettingsSession* t_heldPrinter = nullptr;  // the session whose printer a HeldCapsPrinter holds
}  // namespace

// The mark is set only when the printer was opened, so a failed open leaves an outer holder's mark
// in force.
HeldCapsPrinter::HeldCapsPrinter(SettingsSession* s) : printer_(s), outer_(t_heldPrinter) {
  if (printer_.ok()) t_heldPrinter = s;
}
// The outer mark comes back before the member printer_ closes its handle, and restoring the old
// value rather than null lets these objects nest.
HeldCapsPrinter::~HeldCapsPrinter() { t_heldPrinter = outer_; }

int32_t CallCapsHandler(SettingsSession* s, uint32_t id, void* buffer) {
  const CapsItemRow* row = GetCapsItemRow(id);
  if (!row || !row->supported || !row->handler) return 0;
  // While a HeldCapsPrinter on this thread holds the session, ApiPrinter is given null and opens
  // nothing. GetAllCaps relies on this to walk its many capabilities with one printer open.
  const bool held = t_heldPrinter == s;
  ApiPrinter printer(held ? nullptr : s);
  if (!held && !printer.ok()) {
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  // A closed gate is an ordinary answer of 0: the handler does not run and the last error stays as
  // it was.
  if (row->gate == kGateNode && !IsSettingNodeEnabled(s, row->primary)) return 0;
  if (row->gate == kGateTerminal && IsTerminalServerSession(s)) return 0;
  // Internal is set in advance so that a handler which simply answers -1 needs to report nothing
  // more. Any other answer puts the earlier code back, which also wipes out the error of a nested
  // call that failed along the way.
  const uint32_t before = RawLastError(s);
  SetApiLastError(s, ApiError::Internal);
  int32_t answer = row->handler(s, *row, buffer);
  if (answer != -1) SetApiLastError(s, before);
  return answer;
}

int32_t GetSupportedStatusBitmap(void* buffer) {
  // The size depends on the version in force, 32 bytes before the wide bitmaps. A caller must size
  // and fill under the same version, or the clearing below could run past its buffer.
  const int bytes = ItemBitmapBytes();
  if (!buffer) return bytes;
  auto* bits = static_cast<uint8_t*>(buffer);
  std::memset(bits, 0, static_cast<size_t>(bytes));
  for (uint32_t id = 1; id <= GetLastStatusItemId(kLowRange); ++id)
    if (IsApiItemSupported(kStatusKind, id)) bits[ItemByte(id)] |= ItemMask(id);
  // The high ids are tested against the size because their bytes may lie beyond a 32-byte bitmap;
  // those are left out, not written past its end.
  for (uint32_t id = kHighItemBase; id <= GetLastStatusItemId(kHighRange); ++id)
    if (ItemByte(id) < bytes && IsApiItemSupported(kStatusKind, id)) bits[ItemByte(id)] |= ItemMask(id);
  return bytes;
}

int32_t DispatchGetCaps(SettingsSession* s, uint32_t id, void* buffer) {
  if (!s) return -1;
  // Id 0 and the two block ids have no capability row, so they are handled before the support
  // test, which would otherwise decide on them.
  if (id == 0) return GetSupportedStatusBitmap(buffer);
  if (id == kAllCapsId) return AllCapsAnswer(GetAllCaps(s));
  // Here the buffer is an input, the block to release, and not a place for an answer.
  if (id == kFreeAllCapsId) return FreeAllCaps(buffer);
  if (IsApiItemSupported(kCapsKind, id)) return CallCapsHandler(s, id, buffer);
  // An unsupported id answers 0, the same as a capability the printer lacks, while -1 is kept for
  // failures. GatherList depends on the difference: 0 leaves a list empty, a negative count may
  // fail the gathering.
  return 0;
}

}  // namespace hlcs::exc
