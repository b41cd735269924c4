// Paper, command-group and font statements: printable areas, paper sizes and lists, command groups, font lists.
#include "model/model_paper.h"

#include <cstring>

#include "model/model_items.h"
#include "model/model_reader.h"
#include "model/model_rules.h"
#include "model/model_tables.h"

namespace hlcs::core {
namespace {

// NamedOption - the option of the open item named by option2, or nullptr.
ItemOption* NamedOption(ModelParseContext& ctx, ModelStatement& st, ModelItem** itemOut = nullptr) {
  if (!ctx.openItemName || st.option2.text.empty() || st.value.text.empty()) return nullptr;
  ModelItem* item = FindItemByKey(ctx, ctx.openKeyword);
  uint16_t code = 0;
  if (!item || !item->data || !IsListType(item->typeFlags) || !LookupValueSymbol(st.option2.text.c_str(), &code))
    return nullptr;
  if (itemOut) *itemOut = item;
  st.value.cursor = 0;
  return FindItemOption(item->data->options, code);
}

bool IsLineEndByte(unsigned char b) { return b == '\n' || b == '\r'; }

// StartsBraceList - the value starts with the word "IDList" and, after its stop byte, a '{' (consumed).
bool StartsBraceList(ModelToken& v) {
  v.cursor = 0;
  char* word = NextWord(v, nullptr);
  if (!word || std::strcmp(word, "IDList") != 0 || v.Cur() != '{') return false;
  ++v.cursor;
  return true;
}

// ParseIdList - the {"name" id} entries of a font list; false when there is none.
bool ParseIdList(ModelToken& v, std::vector<FontListEntry>* out) {
  out->clear();
  if (v.text.empty() || !StartsBraceList(v)) return false;
  for (;;) {
    SkipBlanks(v);
    if (v.Cur() != '{') break;
    ++v.cursor;
    FontListEntry e{};
    SkipBlanks(v);
    if (v.Cur() != '"' || !NextQuotedString(v, &e.name, nullptr)) break;  // an entry without a name
    unsigned char stop = 0;
    e.id = NextInt(v, &stop);
    out->push_back(std::move(e));
    if (stop != '}') break;
    ++v.cursor;
  }
  return !out->empty();
}

// Command blocks nest at most this deep; a deeper block is dropped.
constexpr int kMaxBlockDepth = 32;

// The names of the command groups, by their slot in ModelParseContext::commandGroups.
constexpr const char* kGroupNames[5] = {"JobStart", "JobEnd", "DocReset", "PageStart", "PageEnd"};

std::string GroupPrefix(const ModelParseContext& ctx) {
  const int slot = ctx.readingGroupSlot;
  return std::string("*CommandGroup ") + (slot >= 0 && slot < 5 ? kGroupNames[slot] : "?") + ": ";
}

// NoteLineWithoutCommand - notes the command line at `offset` of the group's text that makes no command, and why.
void NoteLineWithoutCommand(ModelParseContext& ctx, size_t offset, const std::string& why) {
  const std::string& text = *ctx.readingGroupText;
  const uint32_t line = LineInValue(ctx, text, offset);
  const size_t kept = ctx.stats.passedOver.size();
  NotePassedOver(ctx, line, GroupPrefix(ctx) + ShownLine(text, offset) + ": " + why + ", so the line makes no command");
  ctx.groupLineNote = ctx.stats.passedOver.size() > kept ? kept : SIZE_MAX;
  ctx.groupLineNoteLine = line;
}

// NoteGroupStop - notes that the group's lines stop at `offset`, before the group's end, and why: only the first
// stop of a group (the blocks around a stopped block stop with it). A stop on the line of a command line that made
// no command is told in that line's note.
void NoteGroupStop(ModelParseContext& ctx, size_t offset, const std::string& why) {
  if (ctx.readingGroupCut) return;
  ctx.readingGroupCut = true;
  const std::string& text = *ctx.readingGroupText;
  const uint32_t line = LineInValue(ctx, text, offset);
  const std::string stop =
      why + ", so the group stops there: " + PassedOverLines(line, LineInValue(ctx, text, text.size()));
  std::vector<PassedOver>& notes = ctx.stats.passedOver;
  if (ctx.groupLineNoteLine == line && ctx.groupLineNote < notes.size()) {
    notes[ctx.groupLineNote].what += "; then " + stop;
    return;
  }
  NotePassedOver(ctx, line, GroupPrefix(ctx) + ShownLine(text, offset) + ": " + stop);
}

std::unique_ptr<CommandBlock> ParseCommandBlock(ModelParseContext& ctx, ModelToken& v, bool elseAllowed, int depth);

// ParseConditionalCommand - a "Command" line: Judge reference, then a nested block; false drops the node.
bool ParseConditionalCommand(ModelParseContext& ctx, ModelToken& v, CommandNode* node, int depth) {
  char* ref = NextWord(v, nullptr);
  uint32_t judge = 0;
  if (ref) {
    uint32_t r = ResolveRuleRef(ctx, ref, kRefJudge);
    judge = r & 0xffff;
  }
  const size_t at = v.cursor;
  if (!SkipPastChar(v, '{')) {
    NoteGroupStop(ctx, at, "no '{' opens the block of its Command line");
    return false;
  }
  if (depth >= kMaxBlockDepth) {
    NoteGroupStop(ctx, v.cursor, "its blocks nest deeper than " + std::to_string(kMaxBlockDepth));
    return false;
  }
  if (judge) ctx.readingConditions.push_back({judge, false});
  auto nested = ParseCommandBlock(ctx, v, judge != 0, depth + 1);
  if (judge) ctx.readingConditions.pop_back();
  if (!nested) return false;
  nested->judge = judge;
  node->kind = 3;
  node->nested = std::move(nested);
  return true;
}

// ParseCommandEntry - a "Type" line; false when it makes no node. A GroupType key that is no key symbol is
// noted for the check command.
bool ParseCommandEntry(ModelParseContext& ctx, ModelToken& v, CommandNode* node) {
  unsigned char stop = 0;
  char* word = NextWord(v, &stop);
  if (!word) return false;
  switch (LookupNameTable(kCommandEntryTable, word)) {
    case 1: {
      char* key = NextWord(v, &stop);
      uint16_t k = 0;
      if (!key || !LookupKeySymbol(key, &k, nullptr)) {
        if (key && ctx.droppedGroupEntries.size() < kMaxPassedOver)
          ctx.droppedGroupEntries.push_back({ctx.statementLine, ctx.readingGroupSlot, key, ctx.readingConditions});
        if (!IsLineEndByte(stop))
          while (v.Cur() && !IsLineEndByte(v.Cur())) ++v.cursor;
        return false;
      }
      node->kind = 1;
      node->key = k;
      if (stop != 0 && !IsLineEndByte(stop) && stop != '}') {
        size_t used = 0;
        node->variant = static_cast<int16_t>(ParseSignedDecimal(v.text.c_str() + v.cursor, &used));
        v.cursor += used;
      }
      return true;
    }
    case 2: {
      char* n = NextWord(v, &stop);
      int32_t number = n ? ParseRuleNumber(n) : 0;
      if (number == 0) {
        NoteLineWithoutCommand(ctx, word - v.text.data(), "StringType names no CommandString number");
        return false;
      }
      node->kind = 2;
      node->number = number;
      return true;
    }
    case 4:
      node->kind = 4;
      return true;
    default:
      NoteLineWithoutCommand(
          ctx, word - v.text.data(),
          std::string(*word ? word : "it") + " is no entry type (GroupType, StringType or FontType)");
      return false;
  }
}

// ParseCommandLines - lines up to the closing '}' (then *closed) or up to a line that is no command line.
void ParseCommandLines(ModelParseContext& ctx, ModelToken& v, std::vector<CommandNode>& list, bool* closed, int depth) {
  *closed = false;
  for (;;) {
    unsigned char stop = 0;
    char* word = NextWord(v, &stop);
    if (!word) {
      if (v.cursor < v.text.size()) NoteGroupStop(ctx, v.cursor, "a NUL byte ends its text");
      return;
    }
    const size_t at = word - v.text.data();
    int kind = LookupNameTable(kCommandLineKindTable, word);
    if (kind == 0) {
      NoteGroupStop(ctx, at, (*word ? std::string(word) : std::string("a line without a word")) +
                                 " is no line kind (Command or Type)");
      return;
    }
    if (!SkipPastChar(v, ':')) {
      NoteGroupStop(ctx, at, std::string("no ':' follows ") + word);
      return;
    }
    CommandNode node;
    bool made = kind == 1 ? ParseConditionalCommand(ctx, v, &node, depth) : ParseCommandEntry(ctx, v, &node);
    if (made) list.push_back(std::move(node));
    SkipBlanks(v);
    if (v.Cur() == '}') {
      ++v.cursor;
      *closed = true;
      return;
    }
  }
}

std::unique_ptr<CommandBlock> ParseCommandBlock(ModelParseContext& ctx, ModelToken& v, bool elseAllowed, int depth) {
  auto block = std::make_unique<CommandBlock>();
  bool closed = false;
  ParseCommandLines(ctx, v, block->thenList, &closed, depth);
  if (elseAllowed && closed) {
    // Else lines stand under the Judge of the block, not holding.
    if (!ctx.readingConditions.empty()) ctx.readingConditions.back().otherwise = true;
    SkipBlanks(v);
    const char* at = v.text.c_str() + v.cursor;
    if (std::strncmp(at, "ElseIf", 6) == 0 && std::strchr(at + 6, ':')) {
      v.cursor += 6;
      SkipPastChar(v, ':');
      CommandNode node;
      if (ParseConditionalCommand(ctx, v, &node, depth)) block->elseList.push_back(std::move(node));
    } else if (std::strncmp(at, "Else", 4) == 0) {
      v.cursor += 4;
      if (SkipPastChar(v, '{')) ParseCommandLines(ctx, v, block->elseList, &closed, depth);
    }
  }
  if (block->thenList.empty() && block->elseList.empty()) return nullptr;
  return block;
}

}  // namespace

int OnPageValue(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option) return 1;
  ModelToken& v = st.value;
  PrintableAreaRow row;
  unsigned char stop = 0;
  char* word = NextWord(v, &stop);
  if (!word) return 1;
  uint16_t code = 0;
  row.resolution = LookupValueSymbol(word, &code) ? code : static_cast<uint16_t>(Atoi(word));
  if (row.resolution == 0) return 1;
  word = NextWord(v, &stop);
  if (!word || !LookupValueSymbol(word, &row.orientation)) return 1;
  SkipBlanks(v);
  if (v.Cur() != '"') {
    char* key = NextWord(v, &stop);
    if (!key || !LookupKeySymbol(key, &row.conditionKey, nullptr)) return 1;
    char* value = NextWord(v, &stop);
    if (!value) return 1;
    row.conditionValue = LookupValueSymbol(value, &code) ? code : static_cast<uint16_t>(ParseBoolean(value));
  }
  if (SkipPastChar(v, '"')) {
    for (int i = 0; i < 6; ++i) {
      row.n[i] = NextInt(v, &stop);
      if (stop == 0 || stop == '"') break;
    }
  }
  option->rows.push_back(row);
  return 1;
}

int OnPageMMValue(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option) return 1;
  ModelToken& v = st.value;
  if (!SkipPastChar(v, '"')) return 1;
  unsigned char stop = 0;
  option->width = NextInt(v, &stop);
  if (stop != '"' && stop != 0) option->length = NextInt(v, &stop);
  return 1;
}

int OnSlotPaper(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option) return 1;
  ModelToken& v = st.value;
  if (!SkipPastChar(v, '{')) return 1;
  // Count the words up to '}' first, then read that many.
  int count = 0;
  for (size_t i = v.cursor; i < v.text.size() && v.text[i] && v.text[i] != '}';) {
    unsigned char b = static_cast<unsigned char>(v.text[i]);
    if (HasClass(b, kClassBlank | kClassLineEnd | kClassDelimiter)) {
      ++i;
      continue;
    }
    ++count;
    while (i < v.text.size() && !HasClass(static_cast<unsigned char>(v.text[i]), kClassBlank | kClassLineEnd | kClassDelimiter) &&
           v.text[i])
      ++i;
  }
  std::vector<uint16_t> papers;
  for (int i = 0; i < count; ++i) {
    uint16_t code = 0;
    char* word = NextWord(v, nullptr);
    if (!word || !LookupValueSymbol(word, &code)) {
      option->papers.clear();
      return 1;
    }
    papers.push_back(code);
  }
  option->papers = std::move(papers);
  return 1;
}

int OnTTFS(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option || !StartsBraceList(st.value)) return 1;
  ModelToken& v = st.value;
  option->from.clear();
  option->to.clear();
  for (;;) {
    SkipBlanks(v);
    if (v.Cur() != '{') break;
    ++v.cursor;
    std::string from, to;
    unsigned char after = 0;
    if (!NextQuotedString(v, &from, &after) || !NextQuotedString(v, &to, &after)) break;
    option->from.emplace_back(std::move(from));
    option->to.emplace_back(std::move(to));
    if (after != '}') break;
    ++v.cursor;
  }
  return 1;
}

int OnCommandGroup(ModelParseContext& ctx, ModelStatement& st) {
  static constexpr int kSlotOfPosition[6] = {-1, 0, 1, 3, 4, 2};
  ModelToken& v = st.value;
  v.cursor = 0;
  const std::string written = v.text;  // the value as written, for the notes of lines it does not take
  unsigned char stop = 0;
  char* word = NextWord(v, &stop);
  int position = word ? LookupNameTable(kCommandPositionTable, word) : 0;
  if (position <= 0 || position > 5) {
    const std::string named = word ? "its position " + std::string(word) : std::string("it names no position");
    NotePassedOver(ctx, ctx.statementLine,
                   "*CommandGroup: " + named +
                       " is none of JobStart, JobEnd, PageStart, PageEnd and DocReset, so the group is not taken");
    return 1;
  }
  if (stop != '{') {
    SkipBlanks(v);
    if (v.Cur() != '{') {
      NotePassedOver(ctx, ctx.statementLine,
                     std::string("*CommandGroup ") + word + ": no '{' opens its lines, so the group is not taken");
      return 1;
    }
    ++v.cursor;
  }
  ctx.readingGroupSlot = kSlotOfPosition[position];
  ctx.readingConditions.clear();
  ctx.readingGroupText = &written;
  ctx.readingGroupCut = false;
  ctx.groupLineNote = SIZE_MAX;
  ctx.groupLineNoteLine = 0;
  auto block = ParseCommandBlock(ctx, v, false, 0);
  ctx.readingGroupText = nullptr;
  ctx.readingGroupSlot = -1;
  if (block) {
    ctx.commandGroups[kSlotOfPosition[position]] = std::move(block);
    ctx.commandGroupLines[kSlotOfPosition[position]] = ctx.statementLine;
  }
  return 1;
}

int OnCommandString(ModelParseContext& ctx, ModelStatement& st) {
  CommandStringEntry e{};
  e.number = ParseRuleNumber(st.option.text.c_str());
  st.value.cursor = 0;
  std::string text;
  if (!NextQuotedString(st.value, &text, nullptr)) return 0;
  e.text = text.substr(0, std::strlen(text.c_str()));
  ctx.commandStrings.push_back(std::move(e));
  return 1;
}

int OnDeviceFonts(ModelParseContext& ctx, ModelStatement& st) {
  ctx.hasDeviceFonts = ParseIdList(st.value, &ctx.deviceFonts);
  return 1;
}

int OnFontCartridge(ModelParseContext& ctx, ModelStatement& st) {
  ctx.hasFontCartridges = ParseIdList(st.value, &ctx.fontCartridges);
  return 1;
}

}  // namespace hlcs::core
