// Condition evaluation over the model's compiled Judge programs, option tests, alerts and assignments.
#pragma once

#include <cstdint>

#include "record/value_tables.h"
#include "rules/model_lookup.h"

namespace hlcs::core {

// Rule records are relocated image addresses (layouts in model_image.h).
using JudgeProgram = const uint8_t*;  // cells of {u16 op; u16 arg}, ended by op 3 arg 10

// EvaluateCondition - the value of a program against the session's current settings; 0 for no program,
// for a program that reads a setting without a descriptor, and when the session has no condition stack.
// The stack depth is the same after the call as before.
uint32_t EvaluateCondition(SettingsSession* s, JudgeProgram program);
// PushConditionValue - false when the stack is missing or full.
bool PushConditionValue(SettingsSession* s, int32_t value);
// PopConditionValue - the top value; 0 when the stack is missing or empty.
int32_t PopConditionValue(SettingsSession* s);

// EvalCoreJudgeHook - the core's computed condition ids: only 1420 is computed, 1421-1451 give 0.
int EvalCoreJudgeHook(SettingsSession* s, uint32_t id);

// Tests on a condition block (an Exclusive row); option value 0 asks about the item as a whole.
int IsBlockOptionHidden(SettingsSession* s, const uint8_t* block, uint32_t value);
int IsBlockOptionDenied(SettingsSession* s, const uint8_t* block, uint32_t value);
// IsBlockOptionHiddenOrUnlisted - 1 without block or without an entry for the value; no custom-media rules.
int IsBlockOptionHiddenOrUnlisted(SettingsSession* s, const uint8_t* block, uint32_t value);
int IsItemOptionHidden(SettingsSession* s, ModelItemRef item, uint32_t value);
int IsItemOptionDenied(SettingsSession* s, ModelItemRef item, uint32_t value);
// IsRuleOptionHidden / Denied - -1 when the model has no Exclusive row with that item key.
int IsRuleOptionHidden(SettingsSession* s, uint32_t key, uint32_t value);
int IsRuleOptionDenied(SettingsSession* s, uint32_t key, uint32_t value);

const uint8_t* FindExclusiveRow(const SettingsSession* s, uint32_t key);
// IsOptionDisabled - 0 for key 0 or a key without item; else whether the key's item is hidden as a whole.
int IsOptionDisabled(SettingsSession* s, uint32_t key);
// FindOptionCondition - the block's entry for an option value, or none.
const uint8_t* FindOptionCondition(const uint8_t* block, uint32_t value);

// GetTriggeredAlert - message id of the first alert of the item whose condition holds; 0 when none.
uint16_t GetTriggeredAlert(SettingsSession* s, ModelItemRef item);
uint16_t FindTriggeredAlert(SettingsSession* s, const uint8_t* firstAlert);

// ApplyTransactList - applies the entries whose conditions hold; a UI-page pair ends the list and its page
// id is returned, else 0.
uint16_t ApplyTransactList(SettingsSession* s, const uint8_t* firstTransact);
uint16_t ApplyItemAssignments(SettingsSession* s, ModelItemRef item);
// ItemHasAssignments - the item's condition block carries a list of assignments (ApplyItemAssignments has work).
bool ItemHasAssignments(ModelItemRef item);
// RunModelRule - the assignments of the Exclusive row with that key; 0 without a row. unused is not read.
uint16_t RunModelRule(SettingsSession* s, uint32_t key, uint32_t unused);

// FindItemNodeByKeyword - the first item of the list with that keyword, or none.
ModelItemRef FindItemNodeByKeyword(const SettingsSession* s, uint32_t key);
ModelItemRef FindItemNodeByKeywordW(const SettingsSession* s, uint32_t key);
// GetItemNodeForField - the item of a descriptor row's setting id.
ModelItemRef GetItemNodeForField(SettingsSession* s, int rowIndex);
// CountListNodes - the number of records along a list whose first field is the next record.
int CountListNodes(const uint8_t* first);

// FindCustomMediaRow - the custom-media row whose model key is the option value, or none.
const CustomMediaRow* FindCustomMediaRow(uint32_t value);
// GetCustomMediaBaseCondition - the hide program of the base type a custom medium stands for, or none.
JudgeProgram GetCustomMediaBaseCondition(SettingsSession* s, const uint8_t* block, uint32_t settingId);

}  // namespace hlcs::core
