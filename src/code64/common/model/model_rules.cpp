// The rule compiler: Judge expressions to condition programs, and the Item, Action, Transact, Alert,
// AlertAction and Exclusive bodies with their references by number or name.
#include "model/model_rules.h"

#include <cstring>

#include "model/model_image.h"
#include "model/model_items.h"
#include "model/model_reader.h"
#include "model/model_tables.h"
#include "record/session.h"

namespace hlcs::core {
namespace {

enum RuleTokenKind { kTokOther = 0, kTokName = 1, kTokNumber = 2, kTokOperator = 3, kTokBracket = 4 };
constexpr size_t kRuleTokenMax = 143;

bool IsOperatorByte(unsigned char b) { return b == '=' || b == '!' || b == '&' || b == '|' || b == '>' || b == '<'; }

// ScanRuleToken - the next token of a rule value; its bytes are blanked in the value. At most 143
// bytes are kept of a longer run (the rest is consumed with it).
int ScanRuleToken(ModelToken& v, std::string* out) {
  out->clear();
  SkipBlanks(v);
  unsigned char b = v.Cur();
  if (b == 0) return kTokOther;
  size_t start = v.cursor, end = start;
  int kind;
  if (HasClass(b, kClassKeyword)) {
    bool digits = true;
    while (HasClass(v.At(end), kClassKeyword)) {
      if (!HasClass(v.At(end), kClassDigit)) digits = false;
      ++end;
    }
    kind = digits ? kTokNumber : kTokName;
  } else if (b == '(' || b == ')' || b == '{' || b == '}') {
    end = start + 1;
    kind = kTokBracket;
  } else if (IsOperatorByte(b)) {
    while (IsOperatorByte(v.At(end))) ++end;
    kind = kTokOperator;
  } else {
    end = start + 1;
    kind = kTokOther;
  }
  out->assign(v.text, start, std::min(end - start, kRuleTokenMax));
  for (size_t i = start; i < end; ++i) v.text[i] = ' ';
  v.cursor = end;
  return kind;
}

int TableOfKind(uint32_t kind) {
  switch (kind) {
    case kRefJudge: return 0;
    case kRefItem: return 1;
    case kRefAction: return 2;
    case kRefTransact: return 3;
    case kRefAlertAction: return 4;
    case kRefAlert: return 5;
    default: return -1;
  }
}

void AddRuleSymbol(ModelParseContext& ctx, const char* name, int32_t number, int table) {
  if (!name || !*name) return;
  ctx.ruleSymbols[table].push_back({name, number});
  ctx.symbolIndex[table].emplace(name, number);
}

// BlockHeader - the block number of the option and its symbolic name, registered before the body.
int32_t BlockHeader(ModelParseContext& ctx, ModelStatement& st, int table) {
  int32_t number = ParseRuleNumber(st.option.text.c_str());
  if (number == 0) return 0;
  size_t eq = st.option.text.find('=');
  if (eq != std::string::npos) AddRuleSymbol(ctx, st.option.text.c_str() + eq + 1, number, table);
  return number;
}

enum class CompileEnd { kGroupClosed, kEnded, kFailed };
// The cell that closes a group while it is compiled; the group's caller drops it, so no program holds it.
constexpr uint16_t kOpGroupClose = 4;

void EmitPending(std::vector<ConditionCell>& out, uint16_t& pending) {
  if (pending) out.push_back({kOpOperator, pending});
  pending = 0;
}

// Groups nest at most this deep, and a program (Judges named in it copied in) holds at most this many
// cells; a larger expression is refused rather than grown without bound.
constexpr int kMaxGroupDepth = 64;
constexpr size_t kMaxProgramCells = 16384;

CompileEnd CompileCells(ModelParseContext& ctx, ModelToken& v, std::vector<ConditionCell>& out, int depth) {
  if (depth > kMaxGroupDepth) return CompileEnd::kFailed;
  uint16_t pending = 0;
  std::string tok;
  for (;;) {
    if (out.size() > kMaxProgramCells) return CompileEnd::kFailed;
    int kind = ScanRuleToken(v, &tok);
    if (kind == kTokName) {
      uint16_t key = 0, setting = 0, code = 0;
      if (LookupKeySymbol(tok.c_str(), &key, &setting)) {
        out.push_back({kOpSetting, setting});
      } else if (LookupValueSymbol(tok.c_str(), &code)) {
        out.push_back({kOpConstant, code});
      } else if (const JudgeBlock* j = FindJudgeBySymbol(ctx, tok.c_str())) {
        if (out.size() + j->program.size() > kMaxProgramCells) return CompileEnd::kFailed;
        out.insert(out.end(), j->program.begin(), j->program.end() - 1);
      } else {
        return CompileEnd::kFailed;
      }
      EmitPending(out, pending);
    } else if (kind == kTokNumber) {
      out.push_back({kOpConstant, static_cast<uint16_t>(ParseRuleNumber(tok.c_str()))});
      EmitPending(out, pending);
    } else if (kind == kTokOperator) {
      EmitPending(out, pending);
      pending = static_cast<uint16_t>(LookupNameTable(kOperatorTable, tok.c_str()));
    } else if (kind == kTokBracket && tok == "(") {
      std::vector<ConditionCell> group;
      CompileEnd end = CompileCells(ctx, v, group, depth + 1);
      if (end == CompileEnd::kFailed) return end;
      if (end == CompileEnd::kEnded) {
        out.insert(out.end(), group.begin(), group.end());
        return end;
      }
      out.insert(out.end(), group.begin(), group.end() - 1);
    } else if (kind == kTokBracket && tok == ")") {
      EmitPending(out, pending);
      out.push_back({kOpGroupClose, 0});
      return CompileEnd::kGroupClosed;
    } else {
      out.push_back({kOpOperator, kOperatorEnd});
      return CompileEnd::kEnded;
    }
  }
}

// How a body's table ended before the end of its value.
enum class BodyCut { kNone, kNulByte, kTextAfter };

// ReadEntryBody - calls `position(index, text)` for every token of a braced body, positions counted
// per entry of `width` positions; ends at the '}' closing the first '{' or at the end of the value. A NUL
// byte ends the value early, and text after that '}' is not read: either sets *cutAt to where the
// unread text starts.
template <typename Fn>
BodyCut ReadEntryBody(ModelToken& v, int width, Fn position, size_t* cutAt) {
  v.cursor = 0;
  int depth = 0, index = 0;
  bool opened = false;
  std::string tok;
  for (;;) {
    int kind = ScanRuleToken(v, &tok);
    if (kind == kTokOther && tok.empty()) {  // end of the value, or a NUL byte in it
      *cutAt = v.cursor;
      return v.cursor < v.text.size() ? BodyCut::kNulByte : BodyCut::kNone;
    }
    if (kind == kTokBracket && tok == "{") {
      ++depth;
      opened = true;
      continue;
    }
    if (kind == kTokBracket && tok == "}") {
      if (--depth <= 0 && opened) {
        SkipBlanks(v);
        *cutAt = v.cursor;
        return v.cursor < v.text.size() ? BodyCut::kTextAfter : BodyCut::kNone;
      }
      continue;
    }
    position(index, tok);
    index = (index + 1) % width;
  }
}

// NoteBodyCut - notes the part of a rule statement's value that its table did not read (`written` is the value
// as written).
void NoteBodyCut(ModelParseContext& ctx, const ModelStatement& st, const std::string& written, BodyCut cut,
                 size_t at) {
  if (cut == BodyCut::kNone) return;
  const uint32_t line = LineInValue(ctx, written, at), last = LineInValue(ctx, written, written.size());
  const std::string why = cut == BodyCut::kNulByte ? "a NUL byte ends its table early"
                                                   : "text follows the '}' that closes its table";
  NotePassedOver(ctx, line, StatementText(st) + ": " + why + ", so " + PassedOverLines(line, last) + ": " +
                                ShownLine(written, at));
}

uint16_t Style(const NameTableRow* table, const std::string& text) {
  return static_cast<uint16_t>(LookupNameTable(table, text.c_str()));
}

uint16_t SymbolCode(const std::string& text) {
  uint16_t code = 0;
  return LookupValueSymbol(text.c_str(), &code) ? code : 0;
}

uint16_t KeyNumber(const std::string& text) {
  uint16_t key = 0;
  return LookupKeySymbol(text.c_str(), &key, nullptr) ? key : 0;
}

bool IsAllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

template <typename Entry, typename Fill>
int OnEntryBlock(ModelParseContext& ctx, ModelStatement& st, int table, int width,
                 std::vector<RuleBlock<Entry>>& list, Fill fill) {
  int32_t number = BlockHeader(ctx, st, table);
  if (number == 0) return 0;
  RuleBlock<Entry> block{number, {}, ctx.statementLine};
  const std::string written = st.value.text;  // the scan blanks what it reads
  size_t cutAt = 0;
  BodyCut cut = ReadEntryBody(
      st.value, width,
      [&](int pos, const std::string& tok) {
        if (pos == 0) block.entries.emplace_back();
        fill(block.entries.back(), pos, tok);
      },
      &cutAt);
  NoteBodyCut(ctx, st, written, cut, cutAt);
  list.push_back(std::move(block));
  return 1;
}

}  // namespace

uint32_t ParseRuleRef(const char* text) {
  static constexpr struct {
    const char* prefix;
    uint32_t kind;
  } kPrefixes[] = {{"Judge", kRefJudge},   {"Item", kRefItem},   {"Action", kRefAction}, {"Transact", kRefTransact},
                   {"AlertAction", kRefAlertAction}, {"Alert", kRefAlert}, {"NULL", 0}};
  for (const auto& p : kPrefixes)
    if (std::strncmp(text, p.prefix, std::strlen(p.prefix)) == 0)
      return p.kind | (static_cast<uint32_t>(ParseRuleNumber(text)) & 0xffff);
  return kRefSymbolic;
}

int32_t LookupRuleSymbol(const ModelParseContext& ctx, const char* name, int table) {
  if (table < 0 || table > 5 || !name) return 0;
  auto it = ctx.symbolIndex[table].find(name);
  return it == ctx.symbolIndex[table].end() ? 0 : it->second;
}

uint32_t ResolveRuleRef(const ModelParseContext& ctx, const char* text, uint32_t kind) {
  uint32_t r = ParseRuleRef(text);
  if (r == kRefSymbolic) return static_cast<uint32_t>(LookupRuleSymbol(ctx, text, TableOfKind(kind))) & 0xffff;
  return (r & 0xffff0000u) == kind ? r : 0;
}

const JudgeBlock* FindJudgeBySymbol(const ModelParseContext& ctx, const char* name) {
  int32_t number = LookupRuleSymbol(ctx, name, 0);
  if (number == 0) return nullptr;
  auto it = ctx.judgeByNumber.find(number);
  return it == ctx.judgeByNumber.end() ? nullptr : &ctx.judges[it->second];
}

bool IsValidJudgeProgram(const std::vector<ConditionCell>& program) {
  int count = 0;
  for (const auto& c : program) {
    if (c.op == kOpSetting || c.op == kOpConstant) {
      if (++count >= 128) return false;
    } else if (c.op == kOpOperator && c.arg >= kOperatorEq && c.arg <= kOperatorLe) {
      if (count < 2) return false;
      --count;
    } else if (c.op == kOpOperator && c.arg == kOperatorEnd) {
      return count == 1;
    } else {
      return false;
    }
  }
  return false;
}

bool CompileJudgeExpression(ModelParseContext& ctx, ModelToken& value, std::vector<ConditionCell>* program) {
  value.cursor = 0;
  program->clear();
  return CompileCells(ctx, value, *program, 0) != CompileEnd::kFailed;
}

int OnJudge(ModelParseContext& ctx, ModelStatement& st) {
  int32_t number = BlockHeader(ctx, st, 0);
  if (number == 0) return 0;
  JudgeBlock block{number, {}};
  if (!CompileJudgeExpression(ctx, st.value, &block.program) || !IsValidJudgeProgram(block.program)) return 0;
  ctx.judgeByNumber.emplace(block.number, ctx.judges.size());
  ctx.judges.push_back(std::move(block));
  return 1;
}

int OnItemRule(ModelParseContext& ctx, ModelStatement& st) {
  return OnEntryBlock(ctx, st, 1, 4, ctx.itemRules, [&](OptionRuleEntry& e, int pos, const std::string& tok) {
    switch (pos) {
      case 0: e.value = SymbolCode(tok); break;
      case 1: e.hide = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
      case 2: e.deny = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
      case 3: e.lockMark = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
    }
  });
}

int OnAction(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  return OnEntryBlock(ctx, st, 2, 2, ctx.actions, [&](ActionPair& e, int pos, const std::string& tok) {
    if (pos == 0) {
      uint16_t setting = 0;
      if (const UiPage* page = FindUiPageByName(tmpl, tok.c_str())) {
        e.target = static_cast<uint16_t>(page->pageId);
        e.targetKind = 1;
      } else if (LookupKeySymbol(tok.c_str(), nullptr, &setting)) {
        e.target = setting;
      }
    } else if (IsAllDigits(tok)) {
      e.value = ParseRuleNumber(tok.c_str());
    } else if (tok == "Default") {
      e.value = GetHeaderItemDefault(e.target, ctx);
    } else {
      e.value = SymbolCode(tok);
    }
  });
}

int OnTransact(ModelParseContext& ctx, ModelStatement& st) {
  return OnEntryBlock(ctx, st, 3, 2, ctx.transacts, [&](TransactEntry& e, int pos, const std::string& tok) {
    if (pos == 0) e.condition = ResolveRuleRef(ctx, tok.c_str(), kRefJudge);
    else e.actions = ResolveRuleRef(ctx, tok.c_str(), kRefAction);
  });
}

int OnAlert(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  return OnEntryBlock(ctx, st, 5, 6, ctx.alerts, [&](AlertEntry& e, int pos, const std::string& tok) {
    switch (pos) {
      case 0: e.condition = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
      case 1: {
        const MessageRow* m = FindMessageByName(tmpl, tok.c_str());
        e.messageId = m ? m->messageId : 0;
        break;
      }
      case 2: e.icon = Style(kAlertIconTable, tok); break;
      case 3: e.buttons = Style(kAlertButtonTable, tok); break;
      case 4: e.mode = Style(kAlertModeTable, tok); break;
      case 5: e.alertAction = ResolveRuleRef(ctx, tok.c_str(), kRefAlertAction); break;
    }
  });
}

int OnAlertAction(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  return OnEntryBlock(ctx, st, 4, 4, ctx.alertActions, [&](AlertActionEntry& e, int pos, const std::string& tok) {
    switch (pos) {
      case 0: e.answerKey = KeyNumber(tok); break;
      case 1: e.transact = ResolveRuleRef(ctx, tok.c_str(), kRefTransact); break;
      case 2: {
        const UiPage* page = FindUiPageByName(tmpl, tok.c_str());
        e.pageId = page ? static_cast<uint16_t>(page->pageId) : 0;
        break;
      }
      case 3: {
        const UiControl* c = FindUiControlByName(tmpl, nullptr, tok.c_str());
        e.controlId = c ? static_cast<uint16_t>(c->controlId) : 0;
        break;
      }
    }
  });
}

int OnExclusive(ModelParseContext& ctx, ModelStatement& st) {
  std::vector<ExclusiveRule> rows;
  const std::string written = st.value.text;  // the scan blanks what it reads
  size_t cutAt = 0;
  BodyCut cut = ReadEntryBody(st.value, 8, [&](int pos, const std::string& tok) {
    if (pos == 0) rows.emplace_back();
    ExclusiveRule& r = rows.back();
    switch (pos) {
      case 0: r.itemKey = KeyNumber(tok); break;
      case 1: r.hide = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
      case 2: r.deny = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
      case 3: r.item = ResolveRuleRef(ctx, tok.c_str(), kRefItem); break;
      case 4: r.alert = ResolveRuleRef(ctx, tok.c_str(), kRefAlert); break;
      case 5: r.transact = ResolveRuleRef(ctx, tok.c_str(), kRefTransact); break;
      case 6: r.transact2 = ResolveRuleRef(ctx, tok.c_str(), kRefTransact); break;
      case 7: r.lockMark = ResolveRuleRef(ctx, tok.c_str(), kRefJudge); break;
    }
  }, &cutAt);
  NoteBodyCut(ctx, st, written, cut, cutAt);
  if (rows.empty()) return 1;
  // Only the first statement that makes rows is linked; the rows of later ones are passed over (and freed).
  if (ctx.exclusiveRows.empty()) {
    ctx.exclusiveRows = std::move(rows);
  } else {
    ctx.stats.droppedExclusiveRows += static_cast<uint32_t>(rows.size());
    NotePassedOver(ctx, ctx.statementLine, "*Exclusive: " + std::to_string(rows.size()) +
                                               " rows after the first Exclusive statement not linked");
  }
  return 1;
}

}  // namespace hlcs::core
