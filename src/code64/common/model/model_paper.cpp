// Paper, command-group and font statements: printable areas, paper sizes and lists, command groups, font lists.
#include "model/model_paper.h"

#include <cstring>

#include "model/model_items.h"
#include "model/model_reader.h"
#include "model/model_rules.h"
#include "model/model_tables.h"

namespace hlcs::core {
namespace {

// NamedOption - the option of the open item named by option2, or nullptr (noted: the statement does nothing).
ItemOption* NamedOption(ModelParseContext& ctx, ModelStatement& st) {
  constexpr const char* nothing = ", so it does nothing";
  if (!ctx.openItemName) {
    NotePiece(ctx, st, kWholeStatement, std::string("no OpenUI block is open") + nothing);
    return nullptr;
  }
  if (st.option2.text.empty() || st.value.text.empty()) {
    NotePiece(ctx, st, kWholeStatement,
              (st.option2.text.empty() ? "it names no option of " : "it has no value for ") + *ctx.openItemName +
                  nothing);
    return nullptr;
  }
  ModelItem* item = FindItemByKey(ctx, ctx.openKeyword);
  if (!item || !item->data || !IsListType(item->typeFlags)) {
    NotePiece(ctx, st, kWholeStatement, "the open item " + *ctx.openItemName + " has no options" + nothing);
    return nullptr;
  }
  uint16_t code = 0;
  if (!LookupValueSymbol(st.option2.text.c_str(), &code)) {
    NotePiece(ctx, st, kWholeStatement, st.option2.text + " is no value symbol" + nothing);
    return nullptr;
  }
  st.value.cursor = 0;
  ItemOption* option = FindItemOption(item->data->options, code);
  if (!option)
    NotePiece(ctx, st, kWholeStatement, st.option2.text + " is no option of " + *ctx.openItemName + nothing);
  return option;
}

// At - the offset of a word NextWord gave in the token.
size_t At(const ModelToken& v, const char* word) { return static_cast<size_t>(word - v.text.data()); }

bool IsLineEndByte(unsigned char b) { return b == '\n' || b == '\r'; }

// StartsBraceList - the value starts with the word "IDList" and, after its stop byte, a '{' (consumed).
bool StartsBraceList(ModelToken& v) {
  v.cursor = 0;
  char* word = NextWord(v, nullptr);
  if (!word || std::strcmp(word, "IDList") != 0 || v.Cur() != '{') return false;
  ++v.cursor;
  return true;
}

// NoteListEnd - notes where a braced list of pairs or entries stops being read, unless at its closing '}'.
void NoteListEnd(ModelParseContext& ctx, const ModelStatement& st, const ModelToken& v, size_t at, const char* why) {
  if (why) NotePiece(ctx, st, at, std::string(why) + ", so the list ends there");
  else if (v.At(at) != '}') NotePiece(ctx, st, at, "an entry that does not start with '{' ends the list");
}

// ParseIdList - the {"name" id} entries of a font list; false when there is none. Where it stops reading before
// the list's end is noted.
bool ParseIdList(ModelParseContext& ctx, ModelStatement& st, std::vector<FontListEntry>* out) {
  ModelToken& v = st.value;
  out->clear();
  if (v.text.empty() || !StartsBraceList(v)) {
    NotePiece(ctx, st, kWholeStatement, "its value does not start with IDList and '{', so the list is empty");
    return false;
  }
  for (;;) {
    SkipBlanks(v);
    const size_t entry = v.cursor;
    if (v.Cur() != '{') {
      NoteListEnd(ctx, st, v, entry, nullptr);
      break;
    }
    ++v.cursor;
    FontListEntry e{};
    SkipBlanks(v);
    if (v.Cur() != '"' || !NextQuotedString(v, &e.name, nullptr)) {  // an entry without a name
      NoteListEnd(ctx, st, v, entry, "an entry without a quoted name");
      break;
    }
    unsigned char stop = 0;
    e.id = NextInt(v, &stop);
    out->push_back(std::move(e));
    if (stop != '}') {
      NoteListEnd(ctx, st, v, entry, "an entry not closed by '}' after its number");
      break;
    }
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

// GroupLineText - the note on a piece of the command line at `offset` of the group's text: the group, the line and
// why; *line receives the line.
std::string GroupLineText(ModelParseContext& ctx, size_t offset, const std::string& why, uint32_t* line) {
  const std::string& text = *ctx.readingGroupText;
  *line = LineInValue(ctx, text, offset);
  return GroupPrefix(ctx) + ShownLine(text, offset) + ": " + why;
}

// NoteGroupLine - notes a piece of the command line at `offset` of the group's text, and why; the line.
uint32_t NoteGroupLine(ModelParseContext& ctx, size_t offset, const std::string& why) {
  if (CountsOnly(ctx)) return 0;
  uint32_t line = 0;
  std::string text = GroupLineText(ctx, offset, why, &line);
  NotePassedOver(ctx, line, std::move(text));
  return line;
}

// NoteLineWithoutCommand - notes the command line at `offset` of the group's text that makes no command, and why.
void NoteLineWithoutCommand(ModelParseContext& ctx, size_t offset, const std::string& why) {
  const size_t kept = ctx.stats.passedOver.size();
  const uint32_t line = NoteGroupLine(ctx, offset, why + ", so the line makes no command");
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

// SkipToBlock - moves past the '{' that opens the block of the line at `line` (whose last word ends at `from`); a
// '{' only found on a later line is taken as the block's, and the text before it is noted as passed over.
bool SkipToBlock(ModelParseContext& ctx, ModelToken& v, size_t lineAt, size_t from, const char* what) {
  if (!SkipPastChar(v, '{')) return false;
  const std::string& text = *ctx.readingGroupText;
  const size_t brace = v.cursor - 1, end = text.find_first_of("\r\n", from);
  // Blanks and line ends before the '{' pass over nothing.
  const size_t passed = text.find_first_not_of(" \t\r\n", from);
  if (end < brace && passed < brace) {
    const uint32_t first = LineInValue(ctx, text, end) + 1, at = LineInValue(ctx, text, brace);
    const std::string passedOver =
        at > first ? PassedOverLines(first, at) : "line " + std::to_string(at) + " is passed over up to it";
    NoteGroupLine(ctx, lineAt,
                  std::string("no '{' follows ") + what + " on its line, so its block opens at the '{' of line " +
                      std::to_string(at) + ": " + passedOver);
  }
  return true;
}

// ParseConditionalCommand - a "Command" line: Judge reference, then a nested block; false drops the node. A
// reference that names no Judge, which leaves the block without its condition, is noted, and so is one to a Judge
// the model lacks when it has been read.
bool ParseConditionalCommand(ModelParseContext& ctx, ModelToken& v, CommandNode* node, int depth) {
  const size_t line = v.cursor;
  char* ref = NextWord(v, nullptr);
  uint32_t judge = 0;
  constexpr const char* unconditioned = ", so its block is written whatever the settings";
  if (ref) {
    const size_t refAt = At(v, ref);
    uint32_t r = ResolveRuleRef(ctx, ref, kRefJudge);
    judge = r & 0xffff;
    std::string why = judge ? std::string() : RuleRefProblem(ctx, ref, kRefJudge, r);
    if (!why.empty()) {
      NoteGroupLine(ctx, refAt, why + unconditioned);
    } else if (judge && !ctx.HasBlock(0, judge)) {
      if (PendingRef* pending = PendingReference(ctx, uint64_t{judge}))
        pending->what = GroupLineText(ctx, refAt,
                                      std::string(ref) + " names Judge " + std::to_string(judge) +
                                          ", which the model does not hold" + unconditioned,
                                      &pending->line);
    }
  } else {
    NoteGroupLine(ctx, line, std::string("no Judge follows Command") + unconditioned);
  }
  const size_t at = v.cursor;
  if (!SkipToBlock(ctx, v, ref ? At(v, ref) : line, ref ? At(v, ref) + std::strlen(ref) : at, ref ? ref : "Command")) {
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
      const uint64_t target = uint64_t{kCommandStringTarget} << 32 | static_cast<uint32_t>(number);
      if (!ctx.commandStringNumbers.count(number))
        if (PendingRef* pending = PendingReference(ctx, target))
          pending->what = GroupLineText(ctx, At(v, word),
                                        "StringType " + std::to_string(number) + " names no *CommandString " +
                                            std::to_string(number) + ", so the line writes nothing",
                                        &pending->line);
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
      const size_t word = v.cursor;
      if (std::strncmp(at, "ElseIf", 6) == 0)
        NoteGroupLine(ctx, word, "no ':' follows its ElseIf, so it is read as Else and its Judge is passed over");
      v.cursor += 4;
      if (SkipToBlock(ctx, v, word, word + 4, "Else")) ParseCommandLines(ctx, v, block->elseList, &closed, depth);
      else NoteGroupStop(ctx, word, "no '{' opens the block of its Else");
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
  constexpr const char* dropped = ", so the row is dropped";
  char* word = NextWord(v, &stop);
  if (!word) {
    NotePiece(ctx, st, kWholeStatement, std::string("it names no resolution") + dropped);
    return 1;
  }
  uint16_t code = 0;
  row.resolution = LookupValueSymbol(word, &code) ? code : static_cast<uint16_t>(Atoi(word));
  if (row.resolution == 0) {
    NotePiece(ctx, st, At(v, word), Named(word) + " is no resolution (a value symbol)" + dropped);
    return 1;
  }
  const size_t orientationAt = v.cursor;
  word = NextWord(v, &stop);
  if (!word || !LookupValueSymbol(word, &row.orientation)) {
    NotePiece(ctx, st, word ? At(v, word) : orientationAt,
              (word ? Named(word) + " is no value symbol for" : std::string("it names no")) + " the orientation" +
                  dropped);
    return 1;
  }
  SkipBlanks(v);
  if (v.Cur() != '"') {
    const size_t keyAt = v.cursor;
    char* key = NextWord(v, &stop);
    if (!key || !LookupKeySymbol(key, &row.conditionKey, nullptr)) {
      NotePiece(ctx, st, keyAt,
                (key ? Named(key) + " is no key symbol" : std::string("it names no condition")) + dropped);
      return 1;
    }
    const size_t valueAt = v.cursor;
    char* value = NextWord(v, &stop);
    if (!value) {
      NotePiece(ctx, st, valueAt, std::string("no value follows its condition ") + key + dropped);
      return 1;
    }
    const bool isSymbol = LookupValueSymbol(value, &code);
    row.conditionValue = isSymbol ? code : static_cast<uint16_t>(ParseBoolean(value));
    if (!isSymbol && !IsNameListed(kBooleanTable, value))
      NotePiece(ctx, st, At(v, value),
                Named(value) + " is neither a value symbol nor True or False, so the row is for " + key + " 0");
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
  if (!SkipPastChar(v, '"')) {
    NotePiece(ctx, st, kWholeStatement, "it holds no quoted width and length, so the paper keeps its size");
    return 1;
  }
  unsigned char stop = 0;
  option->width = NextInt(v, &stop);
  if (stop != '"' && stop != 0) option->length = NextInt(v, &stop);
  return 1;
}

int OnSlotPaper(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option) return 1;
  ModelToken& v = st.value;
  if (!SkipPastChar(v, '{')) {
    NotePiece(ctx, st, kWholeStatement, "no '{' opens its list, so it does nothing");
    return 1;
  }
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
    const size_t at = v.cursor;
    char* word = NextWord(v, nullptr);
    if (!word || !LookupValueSymbol(word, &code)) {
      option->papers.clear();
      NotePiece(ctx, st, word ? At(v, word) : at,
                Named(word) + " is no value symbol, so the whole list is dropped: the source holds no paper");
      return 1;
    }
    papers.push_back(code);
  }
  option->papers = std::move(papers);
  return 1;
}

int OnTTFS(ModelParseContext& ctx, ModelStatement& st) {
  ItemOption* option = NamedOption(ctx, st);
  if (!option) return 1;
  if (!StartsBraceList(st.value)) {
    NotePiece(ctx, st, kWholeStatement, "its value does not start with IDList and '{', so it does nothing");
    return 1;
  }
  ModelToken& v = st.value;
  option->from.clear();
  option->to.clear();
  for (;;) {
    SkipBlanks(v);
    const size_t pair = v.cursor;
    if (v.Cur() != '{') {
      NoteListEnd(ctx, st, v, pair, nullptr);
      break;
    }
    ++v.cursor;
    std::string from, to;
    unsigned char after = 0;
    if (!NextQuotedString(v, &from, &after) || !NextQuotedString(v, &to, &after)) {
      NoteListEnd(ctx, st, v, pair, "a pair without two quoted names");
      break;
    }
    option->from.emplace_back(std::move(from));
    option->to.emplace_back(std::move(to));
    if (after != '}') {
      NoteListEnd(ctx, st, v, pair, "a pair not closed by '}'");
      break;
    }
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
  if (!NextQuotedString(st.value, &text, nullptr)) {
    ctx.refusal = "it holds no quoted text";
    return 0;
  }
  e.text = text.substr(0, std::strlen(text.c_str()));
  ctx.commandStringNumbers.insert(e.number);
  ctx.commandStrings.push_back(std::move(e));
  return 1;
}

int OnDeviceFonts(ModelParseContext& ctx, ModelStatement& st) {
  ctx.hasDeviceFonts = ParseIdList(ctx, st, &ctx.deviceFonts);
  return 1;
}

int OnFontCartridge(ModelParseContext& ctx, ModelStatement& st) {
  ctx.hasFontCartridges = ParseIdList(ctx, st, &ctx.fontCartridges);
  return 1;
}

}  // namespace hlcs::core
