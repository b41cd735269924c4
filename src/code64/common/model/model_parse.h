// The parse of a model-description file: statements, the parse context and the in-memory model it builds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/model_text.h"

namespace hlcs::core {

// Reader result codes.
enum : int { kReadOk = 0, kReadEof = 1, kReadSyntax = 3, kReadNoMemory = 4 };

// UI types of an item (type flags without the Identity and TypeUnknown bits).
enum : uint16_t {
  kTypePickOne = 1,
  kTypePickMany = 2,
  kTypeBoolean = 4,
  kTypeNumeric = 8,
  kTypeString = 0x10,
  kTypePickPage = 0x101,
  kTypePickSlot = 0x201,
  kTypeFontTbl = 0x401,
  kTypeIdentity = 0x1000,
  kTypeUnknownFlag = 0x2000,
};
inline uint16_t UiTypeOf(uint16_t flags) { return flags & ~(kTypeIdentity | kTypeUnknownFlag) & 0xffff; }
inline bool IsListType(uint16_t flags) { return (flags & 3) != 0; }

constexpr size_t kMaxPassedOver = 200;

struct ModelStatement {
  ModelToken keyword, option, option2, value;
};

struct PrintableAreaRow {
  uint16_t resolution = 0, orientation = 0, conditionKey = 0, conditionValue = 0;
  int32_t n[6] = {};  // x offset, y offset, printable width, printable length, two extents
};

struct ItemOption {
  uint16_t value = 0;
  uint32_t line = 0;  // line of the statement that made the option (for reports)
  std::optional<std::string> command;
  int32_t width = 0, length = 0;                    // PickPage
  std::vector<PrintableAreaRow> rows;               // PickPage
  std::vector<uint16_t> papers;                     // PickSlot
  std::vector<std::optional<std::string>> from, to;  // FontTbl pairs
};

struct NumericItemRecord {
  int16_t kind = 0, first = 0, fifth = 0, sixth = 0, seventh = 0, eighth = 0;
  int32_t def = 0, minimum = 0, maximum = 0;
};
struct StringItemRecord {
  uint16_t defaultCode = 0, maxLength = 0, charsetFlags = 0, displayFlags = 0;
};
struct BooleanItemRecord {
  int64_t def = 0;
  std::optional<std::string> trueCommand, falseCommand;
};

// The options or value record of an item; variant copies share it with their base item.
struct ItemData {
  std::vector<ItemOption> options;
  bool hasRecord = false;
  BooleanItemRecord boolean;
  NumericItemRecord numeric;
  StringItemRecord string;
};

struct OptionCommandTexts {
  std::optional<std::string> prefix, suffix;
};

struct ModelItem {
  std::optional<OptionCommandTexts> commandTexts;
  std::shared_ptr<ItemData> data;
  uint16_t keyword = 0, variant = 0, settingId = 0, typeFlags = 0, def = 0;
  uint32_t line = 0;  // line of its OpenUI statement (for reports)
  bool HasOptions() const { return data && (IsListType(typeFlags) ? !data->options.empty() : data->hasRecord); }
};

// Rule references: kind in the high 16 bits, block number in the low bits; 0 none.
enum : uint32_t {
  kRefJudge = 0x10000,
  kRefItem = 0x20000,
  kRefAction = 0x30000,
  kRefTransact = 0x40000,
  kRefAlert = 0x50000,
  kRefAlertAction = 0x60000,
  kRefSymbolic = 0x70000,
};
struct ConditionCell {
  uint16_t op, arg;
};
struct JudgeBlock {
  int32_t number;
  std::vector<ConditionCell> program;  // ends with the end cell
};
struct OptionRuleEntry {
  uint32_t hide = 0, deny = 0, lockMark = 0;
  uint16_t value = 0;
};
struct ActionPair {
  uint16_t target = 0, targetKind = 0;
  int32_t value = 0;
};
struct TransactEntry {
  uint32_t condition = 0, actions = 0;
};
struct AlertEntry {
  uint32_t condition = 0;
  uint16_t messageId = 0, icon = 0, buttons = 0, mode = 0;
  uint32_t alertAction = 0;
};
struct AlertActionEntry {
  uint16_t answerKey = 0;
  uint32_t transact = 0;
  uint16_t pageId = 0, controlId = 0;
};
struct ExclusiveRule {
  uint32_t hide = 0, deny = 0, item = 0, alert = 0, transact = 0, transact2 = 0, lockMark = 0;
  uint16_t itemKey = 0;
};
template <typename Entry>
struct RuleBlock {
  int32_t number;
  std::vector<Entry> entries;
  uint32_t line = 0;  // line of its statement (for reports)
};

// Command groups.
struct CommandBlock;
struct CommandNode {
  uint64_t kind = 0;  // 1 GroupType, 2 StringType, 3 Command, 4 FontType
  uint16_t key = 0;
  int16_t variant = 0;
  int64_t number = 0;
  std::unique_ptr<CommandBlock> nested;
};
struct CommandBlock {
  uint32_t judge = 0;  // Judge number, 0 none
  std::vector<CommandNode> thenList, elseList;
};
// The Judge a command line stands under: its number and whether in its else list.
struct CommandCondition {
  uint32_t judge;
  bool otherwise;
};
// A GroupType entry whose key is no key symbol, which the parse leaves out of its command group.
struct DroppedGroupEntry {
  uint32_t line;  // of the CommandGroup statement
  int slot;       // the group's slot in ModelParseContext::commandGroups
  std::string key;
  std::vector<CommandCondition> conditions;  // outermost first
};
struct CommandStringEntry {
  int32_t number;
  std::string text;  // without its NUL; stored length is size + 1
};
struct FontListEntry {
  int32_t id;
  std::string name;
};

struct RuleSymbol {
  std::string name;
  int32_t number;
};

// A statement the parse passed over: its line and why.
struct PassedOver {
  uint32_t line;
  std::string what;
};
// A reference to a numbered block or a CommandString that is not in the model where it is made; numbered references
// may point forward, so it is noted only if the model still lacks its target when the file has been read.
struct PendingRef {
  uint32_t line;
  uint32_t statement;  // ordinal of the statement that holds it (1 for the first)
  std::string what;    // the note to make
  uint32_t more = 0;   // further references to the same target
};
// The rule tables: 0 Judge, 1 Item, 2 Action, 3 Transact, 4 AlertAction, 5 Alert.
constexpr uint32_t kRuleTables = 6;
// Counts of what a parse passed over, for the check command.
struct ParseStats {
  std::vector<PassedOver> passedOver;  // the first kMaxPassedOver of them
  uint32_t passedOverCount = 0;        // all of them
  uint32_t statements = 0, skipped = 0, syntaxErrors = 0, droppedExclusiveRows = 0;
  uint32_t takenInPart = 0;   // statements accepted with a part passed over (a row, a command line, a table's end)
  uint32_t linesOutside = 0;  // lines that hold text but no statement (no '*' at their start)
  uint32_t firstSyntaxLine = 0;  // line where the first dropped statement started
  uint32_t unfinishedLine = 0;   // line of a statement the end of the file cut off
};

// ModelParseContext: what one parse of a model file builds.
struct ModelParseContext {
  // Header fields.
  char16_t fileVersion[16] = {};
  std::optional<std::u16string> uiResDllName, excDepDllName;
  std::vector<std::unique_ptr<ModelItem>> items;  // file order
  std::unique_ptr<CommandBlock> commandGroups[5];  // JobStart, JobEnd, DocReset, PageStart, PageEnd
  uint32_t commandGroupLines[5] = {};              // line of the statement that made each group
  // For the check command: the GroupType entries left out (the first kMaxPassedOver), and while a command group
  // is read its slot and the Judges of the lines being read.
  std::vector<DroppedGroupEntry> droppedGroupEntries;
  int readingGroupSlot = -1;
  std::vector<CommandCondition> readingConditions;
  // While a command group is read: its value as written, whether its lines have already stopped early, and the
  // note of the last command line that made no command (its index in stats.passedOver and its line).
  const std::string* readingGroupText = nullptr;
  bool readingGroupCut = false;
  size_t groupLineNote = SIZE_MAX;
  uint32_t groupLineNoteLine = 0;
  std::vector<FontListEntry> deviceFonts, fontCartridges;
  bool hasDeviceFonts = false, hasFontCartridges = false;
  // Slot tables while reading: the last base item of each setting id (index by SlotIndex).
  std::vector<ModelItem*> slots;
  // The open OpenUI block.
  std::optional<std::string> openItemName;
  uint16_t openKeyword = 0, openVariant = 0;
  int keywordHint = 0;
  // Lists.
  std::vector<CommandStringEntry> commandStrings;
  std::vector<JudgeBlock> judges;
  std::vector<RuleBlock<OptionRuleEntry>> itemRules;
  std::vector<RuleBlock<ActionPair>> actions;
  std::vector<RuleBlock<TransactEntry>> transacts;
  std::vector<RuleBlock<AlertActionEntry>> alertActions;
  std::vector<RuleBlock<AlertEntry>> alerts;
  std::vector<ExclusiveRule> exclusiveRows;
  bool exclusiveSeen = false;
  // Rule symbol tables, per parse: 0 Judge, 1 Item, 2 Action, 3 Transact, 4 AlertAction, 5 Alert.
  std::vector<RuleSymbol> ruleSymbols[6];
  ParseStats stats;
  uint32_t statementLine = 0;  // line of the statement being handled
  // For the notes: the text being parsed, where the value of the statement being handled starts in it, a place
  // of that value whose line is known (so that lines are counted forward, not again from the value's start), why
  // the handler refused its statement ("" when it did not say), and the line of the open item's Default statement
  // and where its value starts in the text.
  std::string_view source;
  size_t valueOffset = 0, lineMarkOffset = 0;
  uint32_t lineMark = 0;
  std::string refusal;
  uint32_t openDefaultLine = 0;
  size_t openDefaultAt = 0;
  // The numbered blocks made (by rule table << 16 | number in 16 bits, as references reach them), the CommandString
  // numbers, and the references not yet resolved (one per target; pendingIndex finds it by its target).
  std::vector<bool> blockNumbers;
  std::unordered_set<int32_t> commandStringNumbers;
  std::vector<PendingRef> pendingRefs;
  std::unordered_map<uint64_t, size_t> pendingIndex;
  // Indexes that keep lookups constant-time on large models (first entry wins, as in the lists).
  std::unordered_map<uint16_t, ModelItem*> itemByKey;
  std::unordered_map<uint32_t, ModelItem*> itemByKeyVariant;
  std::unordered_map<std::string, int32_t> symbolIndex[6];
  std::unordered_map<int32_t, size_t> judgeByNumber;

  ModelParseContext();
  bool HasBlock(uint32_t table, uint32_t number) const { return blockNumbers[table << 16 | (number & 0xffff)]; }
  void AddBlock(uint32_t table, uint32_t number) { blockNumbers[table << 16 | (number & 0xffff)] = true; }
};

}  // namespace hlcs::core
