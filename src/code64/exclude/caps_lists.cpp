// The value and name lists of the capabilities.
#include "caps_lists.h"

#include <cstring>
#include <memory>

#include "base/memory.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/capability_queries.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/option_lists.h"

namespace hlcs::exc {
namespace {

using namespace core;

// Builds the lists that answer capability queries: 32-bit or 16-bit values, and names laid end to
// end in entries of a fixed width. A list call with a null buffer returns the number of entries,
// and a second call with a buffer of that size fills it; failure is -1. Values and names come from
// separate producers that walk a setting's options, and are matched by index, so both must keep
// the same order and the same filter. Wide names become ANSI on the way out, and settings are read
// through the session passed in.
struct ApiName {
  uint16_t code;
  uint16_t stringId;
};
constexpr ApiName kApiNames[] = {
#define API_NAME(code, id) {code, id},
#include "tables/api_names.def"
#undef API_NAME
};
// Adding or dropping a row in the table stops the build until this count is changed with it.
static_assert(sizeof kApiNames / sizeof kApiNames[0] == 57);

// The display string given to a value that GetCapsNameList cannot find among the producer's
// values.
constexpr uint32_t kUnlistedNameString = 204;
constexpr int kDisplayChars = 1025;

// A temporary list freed on every path.
template <typename T>
struct TempList {
  T* p;
  // A zero count still asks for one element, so a null p means the allocation failed and not that
  // the list was empty; users test p before touching it.
  explicit TempList(size_t n) : p(static_cast<T*>(AllocZero(sizeof(T) * (n ? n : 1)))) {}
  ~TempList() { FreeMem(p); }
  TempList(const TempList&) = delete;
  TempList& operator=(const TempList&) = delete;
};

// Keeps the low 16 bits of the option's 64-bit value: 0x10005 becomes 5. The same code serves as a
// value name key and as a display string id.
uint16_t OptionCode(const uint8_t* option) { return static_cast<uint16_t>(Load64(option + kOptionValue)); }

// PickOneItem - the setting's item when it is a PickOne list with options.
ModelItemRef PickOneItem(SettingsSession* s, uint32_t setting) {
  ModelItemRef item = GetEffectiveItemNode(s, setting);
  if (!item || UiTypeOf(ItemTypeFlags(item)) != kTypePickOne || !ItemOptions(item)) return nullptr;
  return item;
}

// Only bit 0 of flags counts: with it set, options that are hidden or denied are dropped; without
// it, all pass.
bool PassesChoiceFlags(SettingsSession* s, ModelItemRef item, uint16_t code, int flags) {
  if (!(flags & 1)) return true;
  return !IsItemOptionHidden(s, item, code) && !IsItemOptionDenied(s, item, code);
}

// LoadAnsiString - display string id into an entry of width bytes; false when it does not fit.
bool LoadAnsiString(SettingsSession* s, uint32_t id, char* entry, int width) {
  // Starts zeroed, so a load that writes nothing and does not report lack of memory ends as an
  // empty name, not as a failure.
  char16_t text[kDisplayChars] = {};
  // The byte width also limits the characters loaded, since a character takes at least one byte in
  // the entry.
  if (LoadDisplayString(s, id, text, width < kDisplayChars ? width : kDisplayChars) == kDisplayStringNoMemory)
    return false;
  return ToAnsiEntry(text, entry, width);
}

}  // namespace

bool ToAnsiEntry(const char16_t* text, char* entry, int width) {
  if (width <= 0) return false;
  // The length -1 converts the terminator too, so a width of 4 holds three single-byte characters.
  // Longer text makes the conversion return 0, which is reported as false.
  return WideCharToMultiByte(CP_ACP, 0, text, -1, entry, width, nullptr, nullptr) >= 1;
}

bool ToAnsiEntryCut(const char16_t* text, char* entry, int width) {
  if (width <= 0) return false;
  // Asks for the size first, terminator included, because a conversion into too small a buffer
  // fails instead of cutting.
  int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed < 1) return false;
  if (needed <= width) return WideCharToMultiByte(CP_ACP, 0, text, -1, entry, width, nullptr, nullptr) >= 1;
  TempList<char> whole(static_cast<size_t>(needed));
  if (!whole.p || WideCharToMultiByte(CP_ACP, 0, text, -1, whole.p, needed, nullptr, nullptr) < 1) return false;
  // The zero fill supplies the terminator that the copy leaves out: "ABCDE" at width 4 needs 6
  // bytes, so "ABC" is copied and the fourth byte stays 0. The cut counts bytes, not characters.
  std::memset(entry, 0, static_cast<size_t>(width));
  std::memcpy(entry, whole.p, static_cast<size_t>(width - 1));
  return true;
}

int GetCapsValueList(SettingsSession* s, uint32_t setting, uint32_t* values, uint32_t capacity) {
  uint32_t count = 0;
  // With no room offered, a setting that has values answers kListTooSmall and sets count; that is
  // the expected result here, not an error.
  int answer = ListOptionValues(s, setting, 0, nullptr, &count);
  const bool trays = setting == Setting::pdmOutputTrayID;
  if (answer == kListNoMemory) return -1;
  // Having no values gives 0, while lack of memory gives -1; callers that need a list must test
  // for both.
  if (answer != kListTooSmall || count == 0) return 0;
  if (!trays) {
    if (!values) return static_cast<int>(count);
    if (count > capacity) return -1;
    // A list that grew between the two calls cannot be copied into what was sized: the call fails.
    uint32_t copied = 0;
    if (ListOptionValues(s, setting, count, reinterpret_cast<int32_t*>(values), &copied) != kListDone) return -1;
    return static_cast<int>(copied);
  }
  // The output trays lead with 0 and list their non-zero values; fewer than two of those leave the 0 alone.
  TempList<int32_t> all(count);
  if (!all.p) return -1;
  uint32_t fetched = 0;
  if (ListOptionValues(s, setting, count, all.p, &fetched) != kListDone) return -1;
  // n starts at 1 for the leading 0. Fetched values 0, 5, 7 give n = 3 and the list 0, 5, 7;
  // fetched 0, 5 give n = 2, which is reduced to 1 and leaves just 0.
  uint32_t n = 1;
  for (uint32_t i = 0; i < fetched; ++i)
    if (all.p[i]) ++n;
  if (n < 3) n = 1;
  if (values) {
    // n can be one more than the fetched count: 5, 7 without a zero becomes 0, 5, 7.
    if (n > capacity) return -1;
    values[0] = 0;
    // The n > 1 test keeps a lone non-zero value from being written past the single entry
    // reported.
    for (uint32_t i = 0, k = 1; n > 1 && i < fetched; ++i)
      if (all.p[i]) values[k++] = static_cast<uint32_t>(all.p[i]);
  }
  return static_cast<int>(n);
}

int GetCapsModelValueList(SettingsSession* s, uint32_t setting, uint32_t* values) {
  return EnumOptionValues(s, values, setting);
}

// Runs a 16-bit producer twice, to size and to fill, and widens the result. A second run may
// return fewer values than the first, and its count is the one returned.
int WidenValueList(SettingsSession* s, uint32_t* values, uint32_t setting, ValuesProducer producer) {
  int n = producer(s, nullptr, setting);
  if (!values || n == -1) return n;
  TempList<uint16_t> list(static_cast<size_t>(n));
  if (!list.p) return -1;
  int m = producer(s, list.p, setting);
  if (m == -1 || m > n) return -1;
  for (int i = 0; i < m; ++i) values[i] = list.p[i];
  return m;
}

int ConvertNameList(SettingsSession* s, char* names, int width, uint32_t setting, NamesProducer producer) {
  int n = producer(s, nullptr, width, setting);
  if (!names || n == -1) return n;
  // The product is taken in size_t so that a large count times width does not overflow int.
  TempList<char16_t> list(static_cast<size_t>(n) * static_cast<size_t>(width));
  if (!list.p) return -1;
  int m = producer(s, list.p, width, setting);
  if (m == -1 || m > n) return -1;
  for (int i = 0; i < m; ++i) {
    char16_t* entry = list.p + static_cast<size_t>(i) * width;
    // Ends each entry within its own width, so the conversion cannot run on into the next name. A
    // name whose ANSI form exceeds width bytes fails the whole list.
    entry[width - 1] = 0;
    if (!ToAnsiEntry(entry, names + static_cast<size_t>(i) * width, width)) return -1;
  }
  return m;
}

// Names the values of GetCapsValueList in their order, by looking each one up in the producers'
// parallel lists of values and names. The two sources may differ in order and content, so index i
// of one says nothing about index i of the other.
int GetCapsNameList(SettingsSession* s, char* names, uint32_t setting, int width, ValuesProducer values,
                    NamesProducer producer) {
  int count = GetCapsValueList(s, setting, nullptr);
  if (count <= 0) return -1;
  if (!names) return count;
  TempList<uint32_t> wanted(static_cast<size_t>(count));
  if (!wanted.p) return -1;
  int got = GetCapsValueList(s, setting, wanted.p, static_cast<uint32_t>(count));
  if (got <= 0) return -1;
  int n = WidenValueList(s, nullptr, setting, values);
  int k = ConvertNameList(s, nullptr, width, setting, producer);
  // Equal counts are required because known value j takes its name from entry j.
  if (n <= 0 || k <= 0 || n != k) return -1;
  TempList<uint32_t> known(static_cast<size_t>(n));
  TempList<char> knownNames(static_cast<size_t>(n) * width);
  if (!known.p || !knownNames.p) return -1;
  if (WidenValueList(s, known.p, setting, values) != n || ConvertNameList(s, knownNames.p, width, setting, producer) != n)
    return -1;
  // The second fetch may be shorter than the first, so its count is returned. A failed string load
  // turns the answer to -1 but the remaining entries are still filled.
  int answer = got;
  for (int i = 0; i < got; ++i) {
    char* entry = names + static_cast<size_t>(i) * width;
    int j = 0;
    while (j < n && known.p[j] != wanted.p[i]) ++j;
    if (j < n) std::memcpy(entry, knownNames.p + static_cast<size_t>(j) * width, static_cast<size_t>(width));
    else if (!LoadAnsiString(s, kUnlistedNameString, entry, width)) answer = -1;
  }
  return answer;
}

// Goes from value to code to display string through the setting's code table, which ends at a zero
// code. A value without a code leaves its entry as the caller passed it, yet still counts.
int GetCapsFilteredNameList(SettingsSession* s, char* names, uint32_t setting, int width, int mode) {
  int count = GetCapsModelValueList(s, setting, nullptr);
  if (count == 0 || count == -1) return -1;
  if (!names) return count;
  TempList<uint32_t> values(static_cast<size_t>(count));
  if (!values.p) return -1;
  int got = GetCapsModelValueList(s, setting, values.p);
  if (got != count) return -1;
  const SettingRow* row = FindSettingById(s, setting);
  const ValueCode* codes = row ? row->codes : nullptr;
  int answer = count;
  for (int i = 0; i < count; ++i) {
    char* entry = names + static_cast<size_t>(i) * width;
    for (const ValueCode* c = codes; c && c->code; ++c) {
      if (c->value != values.p[i]) continue;
      // Mode 0 finds the string id for the code in kApiNames; mode 1 uses the code itself as the
      // string id. With another mode, a matching code makes the answer -1.
      if (mode == 0) {
        for (const auto& name : kApiNames) {
          if (name.code != c->code) continue;
          if (!LoadAnsiString(s, name.stringId, entry, width)) answer = -1;
          // Leaves only the kApiNames search; the scan of codes goes on, so a later row with the
          // same value can write the entry again. Mode 1 stops at its first match.
          break;
        }
      } else if (mode == 1) {
        if (!LoadAnsiString(s, c->code, entry, width)) answer = -1;
        break;
      } else {
        answer = -1;
      }
    }
  }
  return answer;
}

int ListChoiceValuesEx(SettingsSession* s, uint16_t* values, uint32_t setting, int flags) {
  ModelItemRef item = PickOneItem(s, setting);
  if (!item) return -1;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = FindSessionValueName(s, setting, OptionCode(o));
    // Checked before the filter, so one option without a usable value name fails the list even if
    // the flags would have dropped it.
    if (!row || !row->kind) return -1;
    if (!PassesChoiceFlags(s, item, OptionCode(o), flags)) continue;
    if (values) values[count] = static_cast<uint16_t>(row->stored);
    ++count;
  }
  // A list left empty by the filter is a failure, so callers never get 0.
  return count ? count : -1;
}

int ListChoiceNamesEx(SettingsSession* s, char16_t* names, int width, uint32_t setting, int flags) {
  ModelItemRef item = PickOneItem(s, setting);
  if (!item || width <= 0) return -1;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    if (!PassesChoiceFlags(s, item, OptionCode(o), flags)) continue;
    // The option code is the string id, and count, not the option's position, picks the entry, so
    // dropped options leave no gaps.
    if (names && LoadDisplayString(s, OptionCode(o), names + static_cast<size_t>(count) * width, width) ==
                     kDisplayStringNoMemory)
      return -1;  // a name memory could not make fails the list
    ++count;
  }
  return count ? count : -1;
}

int ListChoiceValues(SettingsSession* s, uint16_t* values, uint32_t setting) {
  return ListChoiceValuesEx(s, values, setting, 0);
}
int ListChoiceNames(SettingsSession* s, char16_t* names, int width, uint32_t setting) {
  return ListChoiceNamesEx(s, names, width, setting, 0);
}
// The setting is accepted but not used, which gives the bin lists the same call form as the other
// producers.
int BinValues(SettingsSession* s, uint16_t* values, uint32_t) { return EnumBins(s, values); }
int BinNames(SettingsSession* s, char16_t* names, int width, uint32_t) { return EnumBinNames(s, names, width); }
int PaperValues(SettingsSession* s, uint16_t* values, uint32_t setting) { return EnumPapers(s, values, setting); }
int PaperNames(SettingsSession* s, char16_t* names, int width, uint32_t setting) {
  return EnumPaperNames(s, names, width, setting);
}

}  // namespace hlcs::exc
