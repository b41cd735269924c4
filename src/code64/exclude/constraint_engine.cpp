// The PJL SET engine: option lookups, value texts by option form, per-item change marks, the application of a
// line with its links and derived values, and the rebuild of the command base and the change list.
#include <cstdio>
#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "constraint.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/value_codes.h"
#include "rules/finishing_rules.h"
#include "rules/model_refresh.h"
#include "rules/option_lists.h"
#include "rules/validation.h"

namespace hlcs::exc {

using namespace core;

namespace {

// Turns PJL SET commands into setting values and turns the resulting settings back into command
// text. ApplyCommandToSettings resolves a value text to a code, stores it and marks the item.
// BuildCommandString then re-reads the marked items, emits their lines, and merges them with the
// stored base into a change list and usually a new base. Both halves share the session's changed
// and recorded arrays, indexed by item number minus one, so a command has to be applied before the
// rebuild can report it. Items above kExcLastSettingItem have no setting behind them and live in
// those arrays alone.
constexpr char kForceFeedName[] = "FORCEFEED";
constexpr const char* kForceFeedTexts[3] = {"SEF", "LEF", "ALL"};
constexpr int32_t kBookletBases[3] = {1, 17, 20};  // the duplex-type base of booklet kinds 0, 1 and 2
constexpr uint16_t kItemTypeIdentityBits = 0x3000;
constexpr uint16_t kItemNumeric = 8;
constexpr int64_t kDotsPerInch = 1200;
constexpr unsigned kUnitDots = 2;  // a setting in device dots, scaled by the destination resolution

// The option's own command wins; an option without one takes the name from the value row, so its
// rows can belong to different commands. Null when neither gives a name.
const char* OptionCommand(const ExcOptionRow* option, const ExcValueEntry* row) {
  return option->command ? option->command : row ? row->command : nullptr;
}

// LinksAgree - no link names a marked item whose recorded value differs from the link's value.
bool LinksAgree(const ExcSession* x, const ExcCell* links) {
  // Without a session there are no marks to contradict, so every row agrees; FormatValueText
  // relies on this to pick a row by value alone.
  if (!x) return true;
  // A linked item that is not marked raises no objection, and links to kExcBookletItem or above
  // are not compared.
  for (const ExcCell* c = links; c; c = c->next)
    if (c->settingId < kExcBookletItem && IsExcItemMarked(x, c->settingId) &&
        x->recorded[c->settingId - 1] != static_cast<int32_t>(c->value))
      return false;
  return true;
}

const uint8_t* NumericRange(ModelItemRef node) {
  // The identity bits are masked off first, so 0x1008 and 0x2008 both pass as numeric, while any
  // other extra flag rejects the node.
  if (!node || (ItemTypeFlags(node) & ~kItemTypeIdentityBits) != kItemNumeric) return nullptr;
  return ItemOptions(node);
}

// ScaleFactors - the two factors and, for a setting in dots, the destination resolution; false when any of
// them is zero (such a node converts nothing).
bool ScaleFactors(const SettingsSession* s, const ExcOptionRow* option, ModelItemRef node, int64_t* f1, int64_t* f2,
                  int64_t* resolution) {
  const uint8_t* range = NumericRange(node);
  if (!range) return false;
  *f1 = static_cast<int16_t>(Load16(range + kNumericNumerator));
  *f2 = static_cast<int16_t>(Load16(range + kNumericDenominator));
  *resolution = 0;
  const SettingRow* row = FindSettingById(s, static_cast<uint32_t>(option->settingId));
  // A zero resolution tells the callers that the setting is not in dots. That stays unambiguous
  // because a dots setting whose resolution reads as zero fails here instead.
  if (row && row->desc->special == kUnitDots) {
    *resolution = static_cast<int16_t>(GetSetting(s, Setting::pdmDstResolutionW));
    if (*resolution == 0) return false;
  }
  return *f1 != 0 && *f2 != 0;
}

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

// Scale - n * mul / div, a non-zero input never giving zero.
int32_t Scale(int64_t n, int64_t mul, int64_t div) {
  // Division truncates, so 3 * 1 / 10 would vanish and is raised to 1. The divisor must not be
  // zero, which callers ensure by checking the factors first. With a model node's 16-bit factors
  // and resolution, the product of a 32-bit n stays within 64 bits.
  int64_t r = n * mul / div;
  if (r == 0 && n != 0) r = 1;
  return Saturate(r);
}

// A text value needs no escaping when it holds no double quote, CR or LF: PJL strings cannot carry those.
bool IsPjlStringSafe(const char* s) {
  for (; *s; ++s)
    if (*s == '"' || *s == '\r' || *s == '\n') return false;
  return true;
}

bool FormatTextSetting(const SettingsSession* s, uint32_t id, char* out) {
  SettingRow* row = FindSettingById(s, id);
  // Only text settings are handled. Every failure from here on returns false, and EmitOption then
  // writes no line for the option.
  if (!row || !(IsAnsiTextType(row->Type()) || IsWideTextType(row->Type()))) return false;
  // An ANSI text setting reads into up to Size() characters, a wide one Size() bytes: both fit.
  char16_t wide[1024] = {};
  if (row->Size() > sizeof wide / sizeof wide[0]) return false;
  ReadSettingString(s, row, wide);
  size_t chars = 0;
  while (wide[chars]) ++chars;
  // Two bytes fewer than the output buffer, which leaves room for the quotes added below: the
  // longest text, both quotes and the zero byte fill kPjlTokenBytes exactly.
  char text[kPjlTokenBytes - 2] = {};
  if (chars >= sizeof text / 2) return false;  // a multi-byte text of that length could be cut
  if (WideToAnsi(wide, text, sizeof text) <= 0 || !text[0] || !IsPjlStringSafe(text)) return false;
  std::snprintf(out, kPjlTokenBytes, "\"%s\"", text);
  return true;
}

const uint8_t* NodeOptionByName(ModelItemRef node, const char* text) {
  // The options form a chain whose first field refers to the next one. The comparison is
  // case-sensitive, and options without a command text are passed over.
  for (const uint8_t* o = ItemOptions(node); o; o = LoadRef(o)) {
    const auto* name = reinterpret_cast<const char*>(LoadRef(o + kOptionCommand));
    if (name && std::strcmp(name, text) == 0) return o;
  }
  return nullptr;
}

const ExcValueEntry* RowForValue(const ExcSession* x, const ExcOptionRow* option, int32_t value) {
  const ExcValueEntry* rows;
  const int n = ValueRows(option, &rows);
  // Table order decides: the first row that fits wins. A kExcValueKeep row fits any value, so it
  // hides the rows after it whenever its links agree.
  for (int i = 0; i < n; ++i)
    if ((rows[i].value == value || (rows[i].flags & kExcValueKeep)) && LinksAgree(x, rows[i].links)) return &rows[i];
  return nullptr;
}

void ApplyLinks(ExcSession* x, const ExcCell* links, int mode) {
  // Cells are applied in list order. With a non-zero mode each step can also change other
  // settings, so a later cell has the last word.
  for (const ExcCell* c = links; c; c = c->next) SetAndMarkItem(x, c->settingId, static_cast<int32_t>(c->value), mode);
}

// EmitTemplateLine - the node's template before the value, the value text and the template after.
int EmitTemplateLine(ExcTextBuffer* b, ModelItemRef node, const char* value) {
  const uint8_t* texts = node ? LoadRef(node + kItemCommandTexts) : nullptr;
  // 1 means there is nothing to write, which EmitOption treats as success; -1 is kept for a failed
  // append.
  if (!texts) return 1;
  const uint8_t* before = LoadRef(texts + kCommandTextsPrefix);
  const uint8_t* after = LoadRef(texts + kCommandTextsSuffix);
  if (before && AppendExcCommandText(b, reinterpret_cast<const char*>(before)) != 0) return -1;
  if (AppendExcCommandText(b, value) != 0) return -1;
  if (after && AppendExcCommandText(b, reinterpret_cast<const char*>(after)) != 0) return -1;
  return 0;
}

int EmitOption(ExcTextBuffer* b, const ExcSession* x, const ExcOptionRow* option, int32_t value) {
  const SettingsSession* s = x->settings;
  // Remembered so that whatever a branch wrote can be cut off again if it ends with nothing to
  // say.
  const int32_t start = b->length;
  char text[kPjlTokenBytes];
  // Starts as "nothing written": a branch that finds no node, row or text leaves it at 1, and the
  // option is skipped without failing the whole list.
  int rc = 1;
  if (!LinksAgree(x, option->links)) return 0;
  if (option->kindFlags & kExcOptionModelDriven) {
    ModelItemRef node = FindItemNodeByKey(s, static_cast<uint32_t>(option->settingId), 0);
    if (node && FormatValueText(s, option, value, text)) rc = EmitTemplateLine(b, node, text);
  } else if (option->valueForm == kExcFormList || option->valueForm == kExcFormBoolean) {
    // The session is passed so that rows whose links contradict a marked item are skipped. Two
    // rows with the same value can thus be told apart by their links.
    const ExcValueEntry* row = RowForValue(x, option, value);
    const char* command = OptionCommand(option, row);
    if (row && command) rc = AppendPjlSetLine(b, command, row->name);
  } else if (option->command && FormatValueText(s, option, value, text)) {
    rc = AppendPjlSetLine(b, option->command, text);
  }
  if (rc == 1) TruncateExcCommandText(b, start);
  return rc < 0 ? -1 : 0;
}

bool StaplingOrPunchMarked(const ExcSession* x) {
  // This tests the marks, not the values: a staple item that was explicitly set to off still
  // counts.
  return IsExcItemMarked(x, Setting::pdmFuncSelectStaple) || IsExcItemMarked(x, Setting::pdmFuncSelectPunch);
}

// ForceFeedLine - the force-feed line of the base's FORCEFEED command: false when the caller's line was a
// FORCEFEED line (its base value reported back when it differs), else true with the applying line appended.
bool ForceFeedLine(ExcTextBuffer* b, const ExcSession* x, const char* line, bool append) {
  char base[kPjlTokenBytes], asked[kPjlTokenBytes];
  // Nothing is added or reported back unless the base itself carries a FORCEFEED command.
  if (!StaplingOrPunchMarked(x) || FindPjlSetValue(x->baseText, kForceFeedName, base) < 0) return true;
  if (line && FindPjlSetValue(line, kForceFeedName, asked) >= 0) {
    if (std::strcmp(asked, base) != 0) AppendPjlSetLine(b, kForceFeedName, base);
    return false;
  }
  // Without append the call serves mainly to tell BuildCommandString whether the base has to be
  // rebuilt.
  if (!append) return true;
  // The first text that applies is used, so SEF wins when both finishing-position checks hold.
  for (int i = 0; i < 3; ++i) {
    if (!ForceFeedApplies(x, i)) continue;
    // EmitChangedExcItems ends its text with a counted zero byte. It is taken off so that the new
    // line continues the text instead of landing behind its end.
    if (b->length > 0 && b->text[b->length - 1] == 0) --b->length;
    AppendPjlSetLine(b, kForceFeedName, kForceFeedTexts[i]);
    break;
  }
  return true;
}

int32_t BookletValue(ExcSession* x, const ExcValueEntry* row, int mode) {
  const int32_t value = static_cast<int32_t>(row->value);
  // The booklet kind must be marked first, because BindingCode reads it to recompute the duplex
  // type. With a recorded duplex type of 3 and a new kind of 2, the type becomes 20 + 2 = 22.
  if (IsExcItemMarked(x, Setting::pdmDuplexType)) {
    SetAndMarkItem(x, kExcBookletItem, value, mode);
    SetAndMarkItem(x, Setting::pdmDuplexType, BindingCode(x, x->recorded[Setting::pdmDuplexType - 1]), mode);
  }
  return value;
}

// BindingBase - the duplex type reduced to its base, and the position within the base (0 top, 1 right, 2 left).
int32_t BindingPosition(int32_t t) {
  // Codes not listed count as position 0, which covers the bases 1, 17 and 20 as well as values
  // outside the three groups.
  if (t == 2 || t == 18 || t == 21) return 1;
  if (t == 3 || t == 19 || t == 22) return 2;
  return 0;
}

void SyncBookletFromBinding(ExcSession* x) {
  if (!IsExcItemMarked(x, Setting::pdmDuplexType) || !IsExcItemMarked(x, kExcBookletItem)) return;
  // The reverse of BindingCode: a recorded type of 19 has position 2, so its base is 17 and the
  // kind becomes 1. A base that matches no kind leaves the recorded kind as it was.
  const int32_t base = x->recorded[Setting::pdmDuplexType - 1] - BindingPosition(x->recorded[Setting::pdmDuplexType - 1]);
  for (int kind = 0; kind < 3; ++kind)
    if (kBookletBases[kind] == base) x->recorded[kExcBookletItem - 1] = kind;
}

}  // namespace

// Lookups ---------------------------------------------------------------------------------------------------------

int ValueRows(const ExcOptionRow* option, const ExcValueEntry** rows) {
  *rows = option && option->values ? option->values->entries : nullptr;
  return *rows ? option->values->count : 0;
}

const ExcOptionRow* FindExcOption(const SettingsSession* s, const char* name, uint64_t mask) {
  const ExcOptionRow* row = core::FindExcOptionRow(name);
  // One common bit between the row's uses and the mask is enough.
  if (!row || !(row->useMask & mask)) return nullptr;
  // The conditions are tested for any row that can serve as a printer option, whichever use the
  // caller asked for.
  if ((row->useMask & kExcUsePrinterOptions) && row->conditions && !CheckConditionList(s, row->conditions))
    return nullptr;
  return row;
}

uint32_t MapExcKey(uint32_t item) {
  const ExcKeyMapRow* map = GetExcKeyMapTable();
  for (int i = 0; i < GetExcKeyMapCount(); ++i)
    if (map[i].key == item) return map[i].replacement;
  // 0 can stand for "no replacement" because item numbers start at 1.
  return 0;
}

ModelItemRef FindItemNodeByKey(const SettingsSession* s, uint32_t id, uint32_t variant) {
  ModelItemRef first = nullptr, lastOfVariant = nullptr;
  for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item)) {
    if (ItemSettingId(item) != id) continue;
    if (!first) first = item;
    if (ItemVariant(item) != variant) continue;
    // A node of the right variant that has command texts ends the search. Failing that, the last
    // node of the variant is taken, and then the first node of the id whatever its variant, so
    // null means the model has no node for the id.
    if (LoadRef(item + kItemCommandTexts)) return item;
    lastOfVariant = item;
  }
  return lastOfVariant ? lastOfVariant : first;
}

const ExcValueEntry* FindValueRowForText(const SettingsSession* s, const ExcOptionRow* option, const char* command,
                                         const char* text) {
  const ExcValueEntry* rows;
  const int n = ValueRows(option, &rows);
  const ExcValueEntry* first = nullptr;
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(rows[i].name, text) != 0) continue;
    // When the option has no command of its own, the same value name may occur under several
    // commands, so the row's command must equal the one being applied.
    if (!option->command && (!rows[i].command || !command || std::strcmp(rows[i].command, command) != 0)) continue;
    if (MatchValueConditions(s, rows[i].conditions)) return &rows[i];
    // Kept as a fallback: a known text still gets a row when no row's conditions hold.
    if (!first) first = &rows[i];
  }
  return first;
}

// Value texts -------------------------------------------------------------------------------------------------------

int32_t Atol32(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // One sign is accepted and reading stops at the first other character, so "-12x" gives -12 and
  // an empty text gives 0.
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Holding v at 2^31 keeps the next multiplication far from overflow, yet still lets a negative
    // number reach INT32_MIN exactly. "99999999999" becomes 2147483647.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;  // saturated below
  }
  return Saturate(negative ? -v : v);
}

bool ParseValueText(const SettingsSession* s, const ExcOptionRow* option, const char* text, int32_t* code) {
  if (option->kindFlags & kExcOptionModelDriven) {
    ModelItemRef node = FindItemNodeByKey(s, static_cast<uint32_t>(option->settingId), 0);
    if (!node) return false;
    switch (option->valueForm) {
      case kExcFormList: {
        const uint8_t* o = NodeOptionByName(node, text);
        *code = o ? static_cast<int32_t>(Load64(o + kOptionValue)) : 0;
        return true;
      }
      case kExcFormBoolean: {
        const uint8_t* record = ItemOptions(node);
        // Only the node's true command gives 1; any other text, even an unknown one, reads as off.
        const uint8_t* on = record ? LoadRef(record + kBooleanTrueCommand) : nullptr;
        *code = on && std::strcmp(reinterpret_cast<const char*>(on), text) == 0;
        return true;
      }
      case kExcFormNumeric: {
        int64_t f1, f2, resolution;
        if (!ScaleFactors(s, option, node, &f1, &f2, &resolution)) return false;
        // The inverse of the scaling in FormatValueText. With factors 1 and 1 at a resolution of
        // 600, the text "100" becomes 100 * 1200 / 600 = 200 dots. Without a resolution, factors 1
        // and 10 turn "5" into 50.
        const int64_t n = Atol32(text);
        *code = resolution ? Scale(n, f2 * kDotsPerInch, f1 * resolution) : Scale(n, f2, f1);
        return true;
      }
      default:
        return false;
    }
  }
  if (option->valueForm == kExcFormNumeric) {
    const ExcRangeRecord* range = GetExcOptionRange(option);
    // A missing range or a zero factor gives no code, which also keeps the division in Scale
    // valid.
    if (!range || !range->firstFactor || !range->secondFactor) return false;
    *code = Scale(Atol32(text), range->secondFactor, range->firstFactor);
    return true;
  }
  if (option->valueForm == kExcFormList || option->valueForm == kExcFormBoolean) {
    // Rows are matched by name alone here, without their conditions or commands;
    // ApplyCommandToSettings uses FindValueRowForText for lists because it needs both.
    const ExcValueEntry* rows;
    const int n = ValueRows(option, &rows);
    for (int i = 0; i < n; ++i)
      if (std::strcmp(rows[i].name, text) == 0) return *code = static_cast<int32_t>(rows[i].value), true;
  }
  return false;
}

bool FormatValueText(const SettingsSession* s, const ExcOptionRow* option, int32_t code, char* out) {
  // Cleared first so that a failed call leaves an empty text.
  out[0] = 0;
  const uint32_t id = static_cast<uint32_t>(option->settingId);
  if (option->valueForm == kExcFormText) return FormatTextSetting(s, id, out);
  if (option->kindFlags & kExcOptionModelDriven) {
    ModelItemRef node = FindItemNodeByKey(s, id, 0);
    if (!node) return false;
    const char* text = nullptr;
    if (option->valueForm == kExcFormList) {
      // Only the low 16 bits are compared, so a code of -1 finds an option stored as 65535. An
      // option that matches but has no command does not end the search.
      for (const uint8_t* o = ItemOptions(node); o && !text; o = LoadRef(o))
        if (static_cast<uint16_t>(Load64(o + kOptionValue)) == static_cast<uint16_t>(code))
          text = reinterpret_cast<const char*>(LoadRef(o + kOptionCommand));
    } else if (option->valueForm == kExcFormBoolean) {
      const uint8_t* record = ItemOptions(node);
      const uint32_t field = code ? kBooleanTrueCommand : kBooleanFalseCommand;
      if (record) text = reinterpret_cast<const char*>(LoadRef(record + field));
    } else if (option->valueForm == kExcFormNumeric) {
      int64_t f1, f2, resolution;
      // A node that cannot be scaled is written as "0" and counts as success, whereas
      // ParseValueText refuses it.
      if (!ScaleFactors(s, option, node, &f1, &f2, &resolution)) {
        std::snprintf(out, kPjlTokenBytes, "0");
        return true;
      }
      const int32_t n = resolution ? Scale(code, f1 * resolution, f2 * kDotsPerInch) : Scale(code, f1, f2);
      std::snprintf(out, kPjlTokenBytes, "%d", n);
      return true;
    }
    // The text comes from the model, so its length is checked against the fixed-size token buffer
    // before the copy.
    if (!text || std::strlen(text) >= kPjlTokenBytes) return false;
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
  }
  if (option->valueForm == kExcFormNumeric) {
    const ExcRangeRecord* range = GetExcOptionRange(option);
    const int32_t n = range && range->firstFactor && range->secondFactor
                          ? Scale(code, range->firstFactor, range->secondFactor)
                          : 0;
    std::snprintf(out, kPjlTokenBytes, "%d", n);
    return true;
  }
  // No session is passed, so the links are ignored and the first row with this value is used.
  const ExcValueEntry* row = RowForValue(nullptr, option, code);
  if (!row) return false;
  std::memcpy(out, row->name, std::strlen(row->name) + 1);
  return true;
}

// Change tracking ----------------------------------------------------------------------------------------------------

int MarkExcItem(ExcSession* x, uint32_t item, int32_t value) {
  // Items count from 1 and the arrays from 0; the check keeps item 0, used for options without a
  // setting, from indexing before the arrays.
  if (item < 1 || item > kExcItemCount) return -1;
  x->changed[item - 1] = 1;
  x->recorded[item - 1] = value;
  return 0;
}

bool IsExcItemMarked(const ExcSession* x, uint32_t item) {
  return item >= 1 && item <= kExcItemCount && x->changed[item - 1];
}

bool IsExcOptionChanged(const ExcSession* x, const ExcOptionRow* option) {
  // An option without a setting has no mark to test: derived ones always count as changed, others
  // never.
  if (option->settingId == 0) return (option->kindFlags & kExcDerivedKind) != 0;
  if (!IsExcItemMarked(x, static_cast<uint32_t>(option->settingId))) return false;
  // An option with links counts as changed only when its own item and every linked item are
  // marked.
  for (const ExcCell* c = option->links; c; c = c->next)
    if (!IsExcItemMarked(x, c->settingId)) return false;
  return true;
}

void SetAndMarkItem(ExcSession* x, uint32_t item, int32_t value, int mode) {
  if (item < 1 || item > kExcItemCount) return;
  // Mode 0 stores and marks the value as given, with no follow-up on other settings.
  if (mode == 0) {
    MarkExcItem(x, item, value);
    if (item <= kExcLastSettingItem) SetSetting(x->settings, item, static_cast<uint32_t>(value));
    return;
  }
  // With a non-zero mode, repeating a marked value does nothing, which avoids running the
  // assignments again for an unchanged item.
  if (IsExcItemMarked(x, item) && x->recorded[item - 1] == value) return;
  MarkExcItem(x, item, value);
  if (item > kExcLastSettingItem) return;
  SetSetting(x->settings, item, static_cast<uint32_t>(value));
  // The assignments can change other settings, so the values recorded for marked items are read
  // again right after them.
  ApplySettingItemAssignments(x->settings, item);
  RecordItemValues(x);
}

void RecordItemValues(ExcSession* x) {
  // Only marked items are refreshed; for the rest, recorded keeps whatever it held and should not
  // be read as the current value.
  for (uint32_t id = 1; id <= kExcLastSettingItem; ++id)
    if (x->changed[id - 1]) x->recorded[id - 1] = static_cast<int32_t>(GetSetting(x->settings, id));
  // This comes after the loop because it derives the booklet kind from the duplex type just read.
  SyncBookletFromBinding(x);
}

int32_t BindingCode(const ExcSession* x, int32_t t) {
  if (!IsExcItemMarked(x, kExcBookletItem)) return t;
  const int32_t kind = x->recorded[kExcBookletItem - 1];
  if (kind < 0 || kind > 2) return t;
  // Replaces the base and keeps the position: kind 1 turns type 3 into 17 + 2 = 19, and kind 0
  // turns type 21 into 1 + 1 = 2. An unmarked or out-of-range kind leaves the type as it is.
  return kBookletBases[kind] + BindingPosition(t);
}

bool ForceFeedApplies(const ExcSession* x, int index) {
  if (!StaplingOrPunchMarked(x)) return false;
  const bool first = IsFinishingPositionResult1(x->settings) != 0;
  const bool second = IsFinishingPositionResult2(x->settings) != 0;
  switch (index) {
    case 0: return first;
    case 1: return second;
    // ALL is the remainder, so at least one of the three indexes applies once stapling or punching
    // is marked.
    case 2: return !first && !second;
    default: return false;
  }
}

int ApplyCommandToSettings(ExcSession* x, const ExcOptionRow* option, const char* name, const char* value, int mode) {
  SettingsSession* s = x->settings;
  const uint32_t id = static_cast<uint32_t>(option->settingId);
  // The option's links go in before its value, because the row lookup below tests conditions
  // against the session's current settings. They stay applied even when the value text turns out
  // to be unusable.
  ApplyLinks(x, option->links, mode);
  if (option->kindFlags & kExcOptionModelDriven) {
    int32_t code;
    if (FindItemNodeByKey(s, id, 0) && ParseValueText(s, option, value, &code)) {
      SetSettingCode(s, id, static_cast<uint32_t>(code));
      // A number outside the model's range, or wider than the field, is repaired as a settings merge repairs
      // it; the check sees the number asked for, not what a narrower field kept of it.
      if (option->valueForm == kExcFormNumeric) ValidateSetting(s, id, code);
      // Reads the value back instead of recording code, so the record shows what the field holds
      // after narrowing and validation.
      MarkExcItem(x, id, static_cast<int32_t>(GetSetting(s, id)));
    }
    return 0;
  }
  // An option without a setting acts through its links alone.
  if (id == 0) return 0;
  if (option->valueForm == kExcFormList || option->valueForm == kExcFormBoolean) {
    const ExcValueEntry* row = FindValueRowForText(s, option, name, value);
    if (!row) return 0;
    // Row links are applied before the value is computed, since they may mark the booklet item
    // that BindingCode looks at.
    ApplyLinks(x, row->links, mode);
    if (row->flags & kExcValueKeep) {
      // A keep row leaves the value alone but still marks the item, so that the rebuild emits it.
      // Items without a setting keep their recorded value.
      MarkExcItem(x, id, id <= kExcLastSettingItem ? static_cast<int32_t>(GetSetting(s, id)) : x->recorded[id - 1]);
      return 0;
    }
    int32_t v = static_cast<int32_t>(row->value);
    const uint64_t kind = option->kindFlags & kExcKindMask;
    // A binding value of 2 with a marked booklet kind of 2 is stored as 20 + 1 = 21, so the
    // booklet choice survives a change of binding side.
    if (kind == kExcBindingKind) v = BindingCode(x, v);
    else if (kind == kExcBookletKind) v = BookletValue(x, row, mode);
    SetAndMarkItem(x, id, v, mode);
    return 0;
  }
  int32_t code;
  if (ParseValueText(s, option, value, &code)) SetAndMarkItem(x, id, code, mode);
  return 0;
}

int CheckCommandBaseComplete(const ExcSession* x) {
  const int32_t* required = GetExcRequiredCommands();
  // Only the marks count: a required command given with its default value is complete, and one
  // missing item fails the whole base.
  for (int i = 0; i < GetExcRequiredCommandCount(); ++i)
    if (!IsExcItemMarked(x, static_cast<uint32_t>(required[i]))) return -1;
  return 0;
}

// Rebuild -----------------------------------------------------------------------------------------------------------

int EmitChangedExcItems(ExcTextBuffer* b, ExcSession* x) {
  // Several items can map to the same replacement; this keeps the option from being emitted twice.
  uint8_t emitted[kExcItemCount] = {};
  for (uint32_t id = 1; id <= kExcItemCount; ++id) {
    if (!x->changed[id - 1]) continue;
    uint32_t slot = id;
    const ExcOptionRow* option = FindExcOptionById(x->settings, id, kExcUseCommand);
    if (!option) {
      // An item without a command of its own is reported through its replacement, and the value
      // then comes from the replacement's slot, not from the item that was marked.
      slot = MapExcKey(id);
      option = slot ? FindExcOptionById(x->settings, slot, kExcUseCommand) : nullptr;
    }
    if (!option || slot < 1 || slot > kExcItemCount || emitted[slot - 1]) continue;
    emitted[slot - 1] = 1;
    if (EmitOption(b, x, option, x->recorded[slot - 1]) != 0) return -1;
  }
  // The zero byte is counted in the buffer's length, which ForceFeedLine allows for when it
  // appends another line.
  return AppendExcChar(b, 0);
}

int MergeSessionCommandList(ExcTextBuffer* b, const ExcSession* x, const char* base, const char* newText,
                            const char* line) {
  if (!base) return 0;
  char n[kPjlTokenBytes], v[kPjlTokenBytes], value[kPjlTokenBytes];
  for (const char* p = base;;) {
    // The walk ends at the first position that gives no SET line, which is also how the end of the
    // text stops it.
    const int used = ParsePjlSetLine(p, n, v);
    if (used <= 0) break;
    p += used;
    const char* write = nullptr;
    // The base supplies the commands and their order; the other texts only supply values. With
    // base A=1, B=2, new text A=3 and a line setting B=5, the result is A=3, B=5. A command found
    // only in the new text is not added, and an empty new value counts as absent.
    if (FindPjlSetValue(newText, n, value) >= 0 && value[0]) {
      write = value;
    } else if (line && FindExcOption(x->settings, n, kExcUseCommand)) {
      // A known command that the new text lacks takes the line's value or keeps its old one.
      // Without a line, or when the command is unknown, it is dropped from the base.
      write = FindPjlSetValue(line, n, value) >= 0 ? value : v;
    }
    if (write && AppendPjlSetLine(b, n, write) != 0) return -1;
  }
  return 0;
}

// ReplaceText - a copy of the buffer's text with its zero byte in *text, its length in *length (0 for none).
static int ReplaceText(const ExcTextBuffer& b, char** text, int32_t* length) {
  // The old text is released before the copy is made, so after a failed allocation the session
  // holds no text and length 0 instead of a stale pointer.
  FreeMem(*text);
  *text = nullptr;
  *length = 0;
  if (b.length == 0) return 0;
  auto* copy = static_cast<char*>(AllocZero(static_cast<size_t>(b.length) + 1));
  if (!copy) return -1;
  std::memcpy(copy, b.text, static_cast<size_t>(b.length));
  *text = copy;
  *length = b.length + 1;
  return 0;
}

int BuildCommandString(ExcSession* x, const char* line) {
  // The dependent settings must settle before the values are recorded, or the lines below would
  // carry outdated values.
  RefreshDependentSettings(x->settings);
  RecordItemValues(x);
  ScopedExcText fresh, change, next;
  if (InitExcCommandBuffer(&fresh) || InitExcCommandBuffer(&change) || InitExcCommandBuffer(&next)) return -1;
  if (EmitChangedExcItems(&fresh, x) != 0) return -1;
  // Added before the merge so that the force-feed line takes part in it like any other changed
  // command.
  ForceFeedLine(&fresh, x, line, true);
  // The merge compares against the old base, so the base may be replaced only after this step.
  if (MergeCommandLists(&change, x->baseText, fresh.text, line) != 0) return -1;
  const bool keepBase = !ForceFeedLine(&change, x, line, false);
  int result = 0;
  // 1 reports a new change list. When nothing changed the result is 0 and the session keeps its
  // previous list.
  if (change.length > 0) result = ReplaceText(change, &x->changeText, &x->changeLength) == 0 ? 1 : -1;
  // A FORCEFEED line answered from the base leaves the base as it is.
  if (keepBase || result < 0) return result;
  if (MergeSessionCommandList(&next, x, x->baseText, fresh.text, line) != 0) return -1;
  // ReplaceText frees the old base, which is possible here because next already holds its own
  // complete copy of the merged text.
  if (ReplaceText(next, &x->baseText, &x->baseLength) != 0) return -1;
  return result;
}

}  // namespace hlcs::exc
