// Condition evaluation: Judge programs on the session's stack, option tests, alerts and assignment lists.
#include "rules/model_conditions.h"

#include <vector>

#include "model/model_image.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/finishing_rules.h"

namespace hlcs::core {

namespace {

// Fields of the rule records: a block is an Exclusive row, an entry one of its option rules.
JudgeProgram BlockHide(const uint8_t* block) { return LoadRef(block + kExclusiveHide); }
JudgeProgram BlockDeny(const uint8_t* block) { return LoadRef(block + kExclusiveDeny); }
const uint8_t* BlockEntries(const uint8_t* block) { return LoadRef(block + kExclusiveOptionRules); }
const uint8_t* BlockAlerts(const uint8_t* block) { return LoadRef(block + kExclusiveAlerts); }
const uint8_t* BlockTransacts(const uint8_t* block) { return LoadRef(block + kExclusiveTransacts); }
uint16_t BlockKey(const uint8_t* block) { return Load16(block + kExclusiveItemKey); }
JudgeProgram EntryHide(const uint8_t* entry) { return LoadRef(entry + kOptionRuleHide); }
JudgeProgram EntryDeny(const uint8_t* entry) { return LoadRef(entry + kOptionRuleDeny); }

// IsStringType - the text and area types: every address type but raw bytes.
bool IsStringType(unsigned type) {
  return IsAddressType(type) && type != SettingType::Raw && type != SettingType::Raw2;
}

// The length in characters of a string setting's text.
uint32_t StringSettingLength(const SettingsSession* s, const SettingRow* row) {
  // The limit counts the terminator: a text of 1024 characters fits the local array (1024 + 1 is
  // not above 1025), and one of 1025 goes to the heap.
  constexpr unsigned kLocalChars = 1025;
  unsigned size = row->Size();
  char16_t local[kLocalChars];
  std::vector<char16_t> heap;
  char16_t* buffer = local;
  if (size + 1 > kLocalChars) {
    heap.assign(size + 1, 0);
    buffer = heap.data();
  }
  // The local array is otherwise uninitialised, so a read that succeeds without writing anything
  // still counts as length 0.
  buffer[0] = 0;
  if (!ReadSettingString(s, row, buffer)) return 0;
  // Bounded by the row's size, so a text that fills its field without a terminator gives the full
  // size.
  uint32_t n = 0;
  while (n < size && buffer[n]) ++n;
  return n;
}

// The value of an op-1 operand; false when the setting has no descriptor.
bool FetchOperand(SettingsSession* s, uint32_t id, uint32_t* value) {
  SettingRow* row = FindSettingById(s, id);
  // The descriptor is needed for the computed ids below as well. Without one the operand fails and
  // the whole program gives 0, even where a function could have computed the value.
  if (!row) return false;
  // The id ranges are tested before the type, so a computed id never has its stored value read.
  // Text settings yield their length, which lets a program test for empty text by comparing with
  // 0.
  if (id >= kFirstFinishingCondition && id <= kLastFinishingCondition) {
    *value = static_cast<uint32_t>(EvalFinishingCondition(s, static_cast<uint16_t>(id)));
  } else if (id >= Setting::wdmJudgeHookUcf00 && id <= Setting::wdmJudgeHookUcf915) {
    *value = static_cast<uint32_t>(ModuleJudgeHook(s, id));
  } else if (id >= Setting::wdmJudgeHookCore00 && id <= Setting::wdmJudgeHookCore031) {
    *value = static_cast<uint32_t>(EvalCoreJudgeHook(s, id));
  } else if (IsStringType(row->Type())) {
    *value = StringSettingLength(s, row);
  } else {
    *value = ReadSettingCode(s, row);
  }
  return true;
}

// Both sides are unsigned, so a value pushed as -1 compares as 4294967295, greater than any 16-bit
// constant. An unknown operator gives 0.
uint32_t Compare(uint16_t op, uint32_t left, uint32_t right) {
  switch (op) {
    case kOperatorEq: return left == right;
    case kOperatorNe: return left != right;
    case kOperatorAnd: return left && right;
    case kOperatorOr: return left || right;
    case kOperatorGt: return left > right;
    case kOperatorLt: return left < right;
    case kOperatorGe: return left >= right;
    case kOperatorLe: return left <= right;
    default: return 0;
  }
}

// The custom-media rules apply when optional function group 5, build feature 12 and model feature 1 are on.
bool CustomMediaRulesApply(const SettingsSession* s) {
  return IsFeatureAvailable(s, FunctionGroup::CustomMedia, 0) && IsBuildFeature(BuildFeature::CustomMedia) &&
         IsModelFeature(s, kModelFeatureCustomMedia);
}

// The custom-media answer for an option with a custom-media row: hidden beyond the configured slot count,
// else the base type's hide program (fallback when there is none).
int CustomMediaHidden(SettingsSession* s, const uint8_t* block, const CustomMediaRow* row, JudgeProgram fallback) {
  // Slots count from 1 up to the configured number: with 3 configured, slot 4 is hidden at once,
  // while slot 3 goes on to the base type's program.
  if (GetSetting(s, Setting::wdmCustomMediaDataNum) < row->slot) return 1;
  JudgeProgram base = GetCustomMediaBaseCondition(s, block, row->quotaId);
  // When a base program exists it decides alone, and the fallback is not evaluated.
  if (base) return EvaluateCondition(s, base) != 0;
  return fallback ? EvaluateCondition(s, fallback) != 0 : 0;
}

}  // namespace

bool PushConditionValue(SettingsSession* s, int32_t value) {
  SessionWorkArea* w = s && s->work ? s->work : nullptr;
  // conditionTop is the index of the next free cell, so a top equal to the depth means full. A
  // refused push changes nothing.
  if (!w || !w->conditionStack || w->conditionTop >= kConditionStackDepth) return false;
  w->conditionStack[w->conditionTop++] = value;
  return true;
}

int32_t PopConditionValue(SettingsSession* s) {
  SessionWorkArea* w = s && s->work ? s->work : nullptr;
  // An empty stack gives 0, the same as a stored 0, so the caller cannot tell the two apart.
  if (!w || !w->conditionStack || w->conditionTop == 0) return 0;
  return w->conditionStack[--w->conditionTop];
}

// Programs are postfix. For the cells setting A, constant 2, Eq, end with A = 2, the stack goes 2,
// then 2 2, then 1, and the end cell pops 1 as the result. Any exit other than the end cell leaves
// the result at 0.
uint32_t EvaluateCondition(SettingsSession* s, JudgeProgram program) {
  if (!program || !s || !s->work || !s->work->conditionStack) return 0;
  // The entry depth is kept instead of starting from 0, so that an evaluation begun while another
  // has values on the stack works above them and leaves them in place.
  const uint16_t depth = s->work->conditionTop;
  uint32_t result = 0;
  bool haveLast = false;
  uint32_t lastId = 0, lastValue = 0;
  for (const uint8_t* cell = program;; cell += kConditionCell) {
    const uint16_t op = Load16(cell + kCellOp), arg = Load16(cell + kCellArg);
    bool pushed = true;
    if (op == kOpSetting) {
      // The last setting read is remembered across constants and operators, so A == 1 || A == 2
      // fetches A once. Only one id is kept: reading A, B, A fetches A twice. This relies on A not
      // changing while the program runs.
      if (!haveLast || arg != lastId) {
        uint32_t v;
        if (!FetchOperand(s, arg, &v)) break;
        haveLast = true;
        lastId = arg;
        lastValue = v;
      }
      pushed = PushConditionValue(s, static_cast<int32_t>(lastValue));
    } else if (op == kOpConstant) {
      // The argument is zero-extended: 0xffff becomes 65535, not -1.
      pushed = PushConditionValue(s, static_cast<int32_t>(static_cast<uint32_t>(arg)));
    } else if (op == kOpOperator) {
      if (arg == kOperatorEnd) {
        result = static_cast<uint32_t>(PopConditionValue(s));
        break;
      }
      // Not replaces the top value by 1 or 0. An operator number that matches none of these
      // branches leaves the stack alone and the evaluation goes on.
      if (arg == kOperatorNot) {
        pushed = PushConditionValue(s, PopConditionValue(s) == 0 ? 1 : 0);
      } else if (arg >= kOperatorEq && arg <= kOperatorLe) {
        // The right operand was pushed last and so comes off first. For 5, 3, Gt this tests 5 > 3
        // and pushes 1; swapping the two pops would reverse the four ordering operators.
        uint32_t right = static_cast<uint32_t>(PopConditionValue(s));
        uint32_t left = static_cast<uint32_t>(PopConditionValue(s));
        pushed = PushConditionValue(s, static_cast<int32_t>(Compare(arg, left, right)));
      }
    }
    if (!pushed) break;  // a full stack ends the evaluation with 0
  }
  // Every evaluation leaves the depth as it found it, also when a program leaves extra values behind.
  s->work->conditionTop = depth;
  return result;
}

int EvalCoreJudgeHook(SettingsSession* s, uint32_t id) {
  if (id != Setting::wdmJudgeHookCore00) return 0;
  // All five tests must hold. The last two look at the low byte only, so a value of 0x100 there
  // counts as 0.
  return (GetSetting(s, Setting::pdmFrontFunc) & 0x100) && GetSetting(s, Setting::pdmAPIUseFlag) == 0 &&
                 !(GetSetting(s, Setting::pdmGatherDesk) & 1) && (GetSetting(s, Setting::pdmPreviewPrint) & 0xff) &&
                 (GetSetting(s, Setting::pdmZEInstalled) & 0xff)
             ? 1
             : 0;
}

const uint8_t* FindOptionCondition(const uint8_t* block, uint32_t value) {
  if (!block) return nullptr;
  // The first field of an entry is the link to the next one. With two entries for the same value
  // the earlier one wins.
  for (const uint8_t* e = BlockEntries(block); e; e = LoadRef(e))
    if (Load16(e + kOptionRuleValue) == value) return e;
  return nullptr;
}

const CustomMediaRow* FindCustomMediaRow(uint32_t value) {
  // A row with key 0 ends the table, so value 0 never matches a row.
  for (const CustomMediaRow* row = GetCustomMediaTable(); row && row->key; ++row)
    if (row->key == value) return row;
  return nullptr;
}

// Goes from the setting's stored value to an option code through the session's value tables, then
// to that option's entry in the item's condition block, and returns its hide program. If any step
// fails the result is null, and CustomMediaHidden then uses its fallback.
JudgeProgram GetCustomMediaBaseCondition(SettingsSession* s, const uint8_t* block, uint32_t settingId) {
  if (!s || !block) return nullptr;
  const uint16_t key = BlockKey(block);
  if (!FindUiControlByKey(s, nullptr, key)) return nullptr;
  ModelItemRef item = FindItemNodeByKeyword(s, key);
  if (!ItemOptions(item)) return nullptr;
  const int64_t stored = static_cast<int64_t>(GetSetting(s, settingId));
  uint32_t code = 0;
  // The names are searched before the texts, and the first nonzero code wins. A matching row whose
  // code is 0 counts as no match, and a table that is null is skipped.
  for (const ValueName* table : {s->valueNames, s->valueTexts}) {
    const int count = table == s->valueNames ? kValueNameCount : kValueTextCount;
    for (int i = 0; table && i < count && !code; ++i)
      if (table[i].settingId == ItemSettingId(item) && table[i].key == key && table[i].stored == stored)
        code = table[i].code;
    if (code) break;
  }
  if (!code) return nullptr;
  // The code must also be among the item's own options; a code found in the value tables alone
  // gives no base condition.
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    if (Load16(o + kOptionValue) != code) continue;
    const uint8_t* entry = FindOptionCondition(ItemConditionBlock(item), code);
    return entry ? EntryHide(entry) : nullptr;
  }
  return nullptr;
}

int IsBlockOptionHidden(SettingsSession* s, const uint8_t* block, uint32_t value) {
  if (!block) return 0;
  // The question about the whole item uses the block's own program, and the custom-media rules
  // play no part in it.
  if (value == 0) return EvaluateCondition(s, BlockHide(block)) != 0;
  const bool custom = CustomMediaRulesApply(s);
  const uint8_t* entry = FindOptionCondition(block, value);
  if (entry) {
    int own = EvaluateCondition(s, EntryHide(entry)) != 0;
    // An option hidden by its own program stays hidden. The custom-media rules can hide more
    // options but cannot bring one back.
    if (own || !custom) return own;
    const CustomMediaRow* row = FindCustomMediaRow(value);
    // A nonzero pdmLock000InfoBitMedia leaves the entry's own answer in force. It is looked at
    // only for options that have an entry, not in the unlisted case below.
    if (!row || GetSetting(s, Setting::pdmLock000InfoBitMedia) != 0) return own;
    // The entry's program has just given 0, so as a fallback it keeps the option visible unless
    // the slot is beyond the configured count.
    return CustomMediaHidden(s, block, row, EntryHide(entry));
  }
  if (!custom) return 0;
  const CustomMediaRow* row = FindCustomMediaRow(value);
  return row ? CustomMediaHidden(s, block, row, nullptr) : 0;
}

int IsBlockOptionDenied(SettingsSession* s, const uint8_t* block, uint32_t value) {
  if (!block) return 0;
  if (value == 0) return EvaluateCondition(s, BlockDeny(block)) != 0;
  const uint8_t* entry = FindOptionCondition(block, value);
  // An option without an entry is not denied, and custom media get no special treatment here,
  // unlike in the hide test.
  return entry ? EvaluateCondition(s, EntryDeny(entry)) != 0 : 0;
}

int IsBlockOptionHiddenOrUnlisted(SettingsSession* s, const uint8_t* block, uint32_t value) {
  if (!block) return 1;
  if (value == 0) return EvaluateCondition(s, BlockHide(block)) != 0;
  const uint8_t* entry = FindOptionCondition(block, value);
  // An unlisted option counts as hidden here, whereas IsBlockOptionHidden treats it as visible
  // unless a custom-media rule hides it.
  return entry ? EvaluateCondition(s, EntryHide(entry)) != 0 : 1;
}

int IsItemOptionHidden(SettingsSession* s, ModelItemRef item, uint32_t value) {
  return item ? IsBlockOptionHidden(s, ItemConditionBlock(item), value) : 0;
}

int IsItemOptionDenied(SettingsSession* s, ModelItemRef item, uint32_t value) {
  return item ? IsBlockOptionDenied(s, ItemConditionBlock(item), value) : 0;
}

const uint8_t* FindExclusiveRow(const SettingsSession* s, uint32_t key) {
  const uint8_t* image = s ? static_cast<const uint8_t*>(s->modelImage) : nullptr;
  if (!image) return nullptr;
  for (const uint8_t* row = LoadRef(image + kHdrFirstExclusive); row; row = LoadRef(row))
    if (BlockKey(row) == key) return row;
  return nullptr;
}

int IsRuleOptionHidden(SettingsSession* s, uint32_t key, uint32_t value) {
  const uint8_t* row = FindExclusiveRow(s, key);
  // The -1 for a missing row is nonzero, so a caller must compare with 1 or test for a negative
  // result before using the answer as a yes or no.
  return row ? IsBlockOptionHidden(s, row, value) : -1;
}

int IsRuleOptionDenied(SettingsSession* s, uint32_t key, uint32_t value) {
  const uint8_t* row = FindExclusiveRow(s, key);
  return row ? IsBlockOptionDenied(s, row, value) : -1;
}

uint16_t FindTriggeredAlert(SettingsSession* s, const uint8_t* firstAlert) {
  // List order is priority: the search stops at the first condition that holds, and later ones are
  // not evaluated. An alert without a condition is passed over, not raised.
  for (const uint8_t* a = firstAlert; a; a = LoadRef(a)) {
    JudgeProgram condition = LoadRef(a + kAlertCondition);
    if (condition && EvaluateCondition(s, condition)) return Load16(a + kAlertMessage);
  }
  return 0;
}

uint16_t GetTriggeredAlert(SettingsSession* s, ModelItemRef item) {
  const uint8_t* block = ItemConditionBlock(item);
  return block ? FindTriggeredAlert(s, BlockAlerts(block)) : 0;
}

uint16_t ApplyTransactList(SettingsSession* s, const uint8_t* firstTransact) {
  if (!s) return 0;
  const CoreVariant& variant = CurrentVariant();
  JudgeProgram falseProgram = nullptr;  // the previous entry's condition when it gave 0
  for (const uint8_t* t = firstTransact; t; t = LoadRef(t)) {
    JudgeProgram condition = LoadRef(t + kTransactCondition);
    if (condition) {
      // Entries in a row that share one program, compared by address, are skipped after it gave 0:
      // nothing was assigned in between, so the answer still stands. After a true result the
      // program is evaluated again, because the assignments may have changed settings it reads.
      if (condition == falseProgram) continue;
      if (!EvaluateCondition(s, condition)) {
        falseProgram = condition;
        continue;
      }
    }
    // Reached by entries whose condition holds and by those without one, which always apply. Their
    // assignments may change settings, so the remembered false result is dropped.
    falseProgram = nullptr;
    // Pairs take effect one by one, so conditions of later entries see the values written by
    // earlier ones. Reordering a list can change its outcome.
    for (const uint8_t* pair = LoadRef(t + kTransactActions); pair; pair = LoadRef(pair)) {
      const uint16_t target = Load16(pair + kActionPairTarget), kind = Load16(pair + kActionPairTargetKind);
      const uint32_t value = Load32(pair + kActionPairValue);
      // A pair of kind 1 stops everything at once: assignments made before it stay, and the pairs
      // and entries after it are not run.
      if (kind == 1) return target;
      // With a command handler the value, cut to 16 bits, is run as a command and nothing is
      // stored. Without a handler the pair is written like any other setting.
      if (target == Setting::wdmBuiltInFunc && variant.runControlCommand) {
        variant.runControlCommand(s, static_cast<uint16_t>(value));
        continue;
      }
      SetSettingCodeOrText(s, target, value);
    }
  }
  return 0;
}

bool ItemHasAssignments(ModelItemRef item) {
  const uint8_t* block = ItemConditionBlock(item);
  // Tells only that a list exists. Its conditions are not evaluated, so applying it may still
  // change nothing.
  return block && BlockTransacts(block);
}

uint16_t ApplyItemAssignments(SettingsSession* s, ModelItemRef item) {
  const uint8_t* block = ItemConditionBlock(item);
  return block ? ApplyTransactList(s, BlockTransacts(block)) : 0;
}

uint16_t RunModelRule(SettingsSession* s, uint32_t key, uint32_t) {
  const uint8_t* row = FindExclusiveRow(s, key);
  return row ? ApplyTransactList(s, BlockTransacts(row)) : 0;
}

ModelItemRef FindItemNodeByKeyword(const SettingsSession* s, uint32_t key) {
  ModelItemRef indexed = nullptr;
  // A true return is final even when the item is null: the index exists and lacks the key. The
  // walk below runs only when there is no index to ask.
  if (FindIndexedItem(s, true, key, &indexed)) return indexed;
  for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item))
    if (ItemKeyword(item) == key) return item;
  return nullptr;
}

ModelItemRef FindItemNodeByKeywordW(const SettingsSession* s, uint32_t key) { return FindItemNodeByKeyword(s, key); }

ModelItemRef GetItemNodeForField(SettingsSession* s, int rowIndex) {
  if (!s || !s->rows || rowIndex < 0 || rowIndex >= kSettingCount) return nullptr;
  // Goes through GetEffectiveItemNode, so the two free-size paper settings get their variant
  // chosen by the hide conditions, not simply the default item.
  return GetEffectiveItemNode(s, s->rows[rowIndex].Id());
}

int CountListNodes(const uint8_t* first) {
  int n = 0;
  for (const uint8_t* p = first; p; p = LoadRef(p)) ++n;
  return n;
}

int IsOptionDisabled(SettingsSession* s, uint32_t key) {
  if (!key) return 0;
  ModelItemRef item = FindItemNodeByKeywordW(s, key);
  return item ? IsItemOptionHidden(s, item, 0) : 0;
}

}  // namespace hlcs::core
