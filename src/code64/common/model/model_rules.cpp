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
int ScanRuleToken(ModelToken& v, std::string* out, size_t* at = nullptr) {
  out->clear();
  SkipBlanks(v);
  if (at) *at = v.cursor;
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
  if (depth > kMaxGroupDepth) {
    ctx.refusal = "its parentheses nest deeper than " + std::to_string(kMaxGroupDepth);
    return CompileEnd::kFailed;
  }
  uint16_t pending = 0;
  std::string tok;
  auto tooLong = [&ctx]() {
    ctx.refusal = "its program would hold more than " + std::to_string(kMaxProgramCells) + " cells";
    return CompileEnd::kFailed;
  };
  for (;;) {
    if (out.size() > kMaxProgramCells) return tooLong();
    int kind = ScanRuleToken(v, &tok);
    if (kind == kTokName) {
      uint16_t key = 0, setting = 0, code = 0;
      if (LookupKeySymbol(tok.c_str(), &key, &setting)) {
        out.push_back({kOpSetting, setting});
      } else if (LookupValueSymbol(tok.c_str(), &code)) {
        out.push_back({kOpConstant, code});
      } else if (const JudgeBlock* j = FindJudgeBySymbol(ctx, tok.c_str())) {
        if (out.size() + j->program.size() > kMaxProgramCells) return tooLong();
        out.insert(out.end(), j->program.begin(), j->program.end() - 1);
      } else {
        ctx.refusal = tok + " is no key or value symbol, nor the name of a Judge before it";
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

// ReadEntryBody - calls `position(index, text, offset)` for every token of a braced body, positions counted
// per entry of `width` positions; ends at the '}' closing the first '{' or at the end of the value. A NUL
// byte ends the value early, and text after that '}' is not read: either sets *cutAt to where the
// unread text starts. *filled receives the positions of the last entry that are filled (0 for none).
template <typename Fn>
BodyCut ReadEntryBody(ModelToken& v, int width, Fn position, size_t* cutAt, int* filled) {
  v.cursor = 0;
  int depth = 0, index = 0;
  bool opened = false;
  std::string tok;
  for (;;) {
    size_t at = 0;
    int kind = ScanRuleToken(v, &tok, &at);
    *filled = index;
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
    position(index, tok, at);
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

const char* KindName(uint32_t kind) {
  switch (kind) {
    case kRefJudge: return "Judge";
    case kRefItem: return "Item";
    case kRefAction: return "Action";
    case kRefTransact: return "Transact";
    case kRefAlert: return "Alert";
    case kRefAlertAction: return "AlertAction";
    default: return "NULL";
  }
}

// AKind - the kind's name after its article.
std::string AKind(uint32_t kind) {
  return (kind == kRefJudge || kind == kRefTransact ? "a " : "an ") + std::string(KindName(kind));
}

// Fields - the fields of the entries of a rule statement's body: a symbol or reference that names nothing is noted
// at its place, and so is the last entry when it lacks fields.
struct Fields {
  ModelParseContext& ctx;
  const ModelStatement& st;
  const char* entry;  // what an entry is called: "entry", or "row" for the Exclusive rows
  size_t lastEntry = 0;  // offset of the first token of the last entry

  void Note(size_t at, const std::string& why) { NotePiece(ctx, st, at, why); }

  // Ref - the stored reference of a field that expects `kind`, as ResolveRuleRef gives it.
  uint32_t Ref(const std::string& tok, size_t at, uint32_t kind) {
    const uint32_t r = ResolveRuleRef(ctx, tok.c_str(), kind);
    // A reference stored with a block number names a block by name or number (a problem only if no block of that
    // number is in the model when the file has been read).
    std::string why = r & 0xffff ? std::string() : RuleRefProblem(ctx, tok.c_str(), kind, r);
    constexpr const char* none = ", so the field names none";
    if (!why.empty()) {
      if (std::strcmp(entry, "row") == 0 && LookupKeySymbol(tok.c_str(), nullptr, nullptr))
        why += ": a key symbol there means a row before it lacks fields (eight a row)";
      Note(at, why + none);
      return r;
    }
    const uint32_t number = r & 0xffff;
    const uint32_t table = static_cast<uint32_t>(TableOfKind(kind));
    if (number && !ctx.HasBlock(table, number))
      if (PendingRef* pending = PendingReference(ctx, uint64_t{table} << 32 | number))
        pending->what = PieceText(ctx, st, at,
                                  tok + " names " + KindName(kind) + " " + std::to_string(number) +
                                      ", which the model does not hold" + none,
                                  &pending->line);
    return r;
  }

  // Symbol - notes a symbol of a field that is not found (NULL, where `none` allows it, names none on purpose).
  void Symbol(bool found, const std::string& tok, size_t at, const std::string& what, bool none,
              const std::string& effect) {
    if (found || (none && tok == "NULL")) return;
    Note(at, tok + " is no " + what + ", so " + effect);
  }

  // Short - notes a last entry that lacks fields: `filled` of `width`.
  void Short(int filled, int width) {
    if (filled == 0) return;
    Note(lastEntry, std::string("its last ") + entry + " has " + std::to_string(filled) + " of its " +
                        std::to_string(width) + " fields, so the others name none");
  }
};

template <typename Entry, typename Fill>
int OnEntryBlock(ModelParseContext& ctx, ModelStatement& st, int table, int width,
                 std::vector<RuleBlock<Entry>>& list, Fill fill) {
  int32_t number = BlockHeader(ctx, st, table);
  if (number == 0) {
    ctx.refusal = "its number is 0";
    return 0;
  }
  RuleBlock<Entry> block{number, {}, ctx.statementLine};
  const std::string written = st.value.text;  // the scan blanks what it reads
  size_t cutAt = 0;
  int filled = 0;
  Fields fields{ctx, st, "entry"};
  BodyCut cut = ReadEntryBody(
      st.value, width,
      [&](int pos, const std::string& tok, size_t at) {
        if (pos == 0) {
          block.entries.emplace_back();
          fields.lastEntry = at;
        }
        fill(fields, block.entries.back(), pos, tok, at);
      },
      &cutAt, &filled);
  fields.Short(filled, width);
  NoteBodyCut(ctx, st, written, cut, cutAt);
  ctx.AddBlock(static_cast<uint32_t>(table), static_cast<uint32_t>(number));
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

std::string RuleRefProblem(const ModelParseContext& ctx, const char* text, uint32_t kind, uint32_t stored) {
  if (std::strcmp(text, "NULL") == 0) return {};
  const uint32_t typed = ParseRuleRef(text);
  const uint32_t read = typed & 0xffff0000u;
  if (typed == kRefSymbolic ? stored != 0 : read == kind && (stored & 0xffff) != 0) return {};
  const std::string want = KindName(kind);
  if (typed == kRefSymbolic) {
    if (int32_t number = LookupRuleSymbol(ctx, text, TableOfKind(kind)))
      return std::string(text) + " names " + want + " " + std::to_string(number) +
             ", which no reference reaches (block numbers are taken in 16 bits)";
    std::string why = std::string(text) + " names no " + want + " (none of that name comes before it";
    for (uint32_t other = kRefJudge; other <= kRefAlertAction; other += kRefJudge)
      if (other != kind && LookupRuleSymbol(ctx, text, TableOfKind(other)))
        return why + "; it is the name of " + AKind(other) + ": are the fields in their places?)";
    return why + ")";
  }
  const std::string byNumber =
      std::string(" (a word that starts with ") + KindName(read) + " is a reference by number)";
  if (read != kind) {
    const std::string as = read ? KindName(read) + (" " + std::to_string(typed & 0xffff)) : KindName(read);
    return std::string(text) + " reads as " + as + byNumber + ", where " + AKind(kind) + " is meant";
  }
  return std::string(text) + " reads as " + want + " 0" + byNumber + ", which names none";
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
  if (number == 0) {
    ctx.refusal = "its number is 0";
    return 0;
  }
  JudgeBlock block{number, {}};
  if (!CompileJudgeExpression(ctx, st.value, &block.program)) return 0;
  if (!IsValidJudgeProgram(block.program)) {
    ctx.refusal = "its expression does not come to one value (operators apply from left to right; '(A) && (B)' "
                  "needs a pair of parentheses around it)";
    return 0;
  }
  ctx.AddBlock(0, static_cast<uint32_t>(number));
  ctx.judgeByNumber.emplace(block.number, ctx.judges.size());
  ctx.judges.push_back(std::move(block));
  return 1;
}

int OnItemRule(ModelParseContext& ctx, ModelStatement& st) {
  return OnEntryBlock(ctx, st, 1, 4, ctx.itemRules,
                      [&](Fields& f, OptionRuleEntry& e, int pos, const std::string& tok, size_t at) {
    switch (pos) {
      case 0:
        f.Symbol(LookupValueSymbol(tok.c_str(), &e.value), tok, at, "value symbol", false,
                 "the entry is for no option");
        break;
      case 1: e.hide = f.Ref(tok, at, kRefJudge); break;
      case 2: e.deny = f.Ref(tok, at, kRefJudge); break;
      case 3: e.lockMark = f.Ref(tok, at, kRefJudge); break;
    }
  });
}

int OnAction(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  size_t targetAt = 0;  // where the target of the pair being read is written
  return OnEntryBlock(ctx, st, 2, 2, ctx.actions,
                      [&](Fields& f, ActionPair& e, int pos, const std::string& tok, size_t at) {
    if (pos == 0) {
      targetAt = at;
      uint16_t setting = 0;
      if (const UiPage* page = FindUiPageByName(tmpl, tok.c_str())) {
        e.target = static_cast<uint16_t>(page->pageId);
        e.targetKind = 1;
      } else if (LookupKeySymbol(tok.c_str(), nullptr, &setting)) {
        e.target = setting;
        if (setting == 0) f.Note(at, tok + " is a key without a setting, so the pair sets nothing");
      } else {
        f.Note(at, tok + " is no UI page or key symbol, so the pair sets nothing");
      }
    } else if (IsAllDigits(tok)) {
      e.value = ParseRuleNumber(tok.c_str());
    } else if (tok == "Default") {
      e.value = GetHeaderItemDefault(e.target, ctx);
      if (e.target && e.targetKind == 0 && !HeaderItemOf(e.target, ctx))
        f.Note(at, "no item of " + std::string(WordAt(WrittenValue(ctx, st), targetAt)) +
                       " comes before it, so its Default is 0");
    } else {
      uint16_t code = 0;
      f.Symbol(LookupValueSymbol(tok.c_str(), &code), tok, at, "value symbol (nor a number or Default)", false,
               "the value is 0");
      e.value = code;
    }
  });
}

int OnTransact(ModelParseContext& ctx, ModelStatement& st) {
  return OnEntryBlock(ctx, st, 3, 2, ctx.transacts,
                      [&](Fields& f, TransactEntry& e, int pos, const std::string& tok, size_t at) {
    if (pos == 0) e.condition = f.Ref(tok, at, kRefJudge);
    else e.actions = f.Ref(tok, at, kRefAction);
  });
}

int OnAlert(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  return OnEntryBlock(ctx, st, 5, 6, ctx.alerts,
                      [&](Fields& f, AlertEntry& e, int pos, const std::string& tok, size_t at) {
    auto style = [&](const NameTableRow* table, const char* what) {
      f.Symbol(IsNameListed(table, tok.c_str()), tok, at, std::string(what) + " (" + ListedNames(table) + ")", true,
               "the alert has none");
      return Style(table, tok);
    };
    switch (pos) {
      case 0: e.condition = f.Ref(tok, at, kRefJudge); break;
      case 1: {
        const MessageRow* m = FindMessageByName(tmpl, tok.c_str());
        e.messageId = m ? m->messageId : 0;
        f.Symbol(m != nullptr, tok, at, "message symbol", true, "the alert shows no message");
        break;
      }
      case 2: e.icon = style(kAlertIconTable, "icon name"); break;
      case 3: e.buttons = style(kAlertButtonTable, "buttons name"); break;
      case 4: e.mode = style(kAlertModeTable, "mode name"); break;
      case 5: e.alertAction = f.Ref(tok, at, kRefAlertAction); break;
    }
  });
}

int OnAlertAction(ModelParseContext& ctx, ModelStatement& st) {
  const SettingsSession* tmpl = GetSessionTemplate();
  return OnEntryBlock(ctx, st, 4, 4, ctx.alertActions,
                      [&](Fields& f, AlertActionEntry& e, int pos, const std::string& tok, size_t at) {
    switch (pos) {
      case 0:
        e.answerKey = KeyNumber(tok);
        f.Symbol(e.answerKey != 0, tok, at, "key symbol", false, "the entry answers no button");
        break;
      case 1: e.transact = f.Ref(tok, at, kRefTransact); break;
      case 2: {
        const UiPage* page = FindUiPageByName(tmpl, tok.c_str());
        e.pageId = page ? static_cast<uint16_t>(page->pageId) : 0;
        f.Symbol(page != nullptr, tok, at, "UI page symbol", true, "the answer opens no page");
        break;
      }
      case 3: {
        const UiControl* c = FindUiControlByName(tmpl, nullptr, tok.c_str());
        e.controlId = c ? static_cast<uint16_t>(c->controlId) : 0;
        f.Symbol(c != nullptr, tok, at, "control symbol", true, "the answer goes to no control");
        break;
      }
    }
  });
}

int OnExclusive(ModelParseContext& ctx, ModelStatement& st) {
  std::vector<ExclusiveRule> rows;
  const std::string written = st.value.text;  // the scan blanks what it reads
  size_t cutAt = 0;
  int filled = 0;
  Fields f{ctx, st, "row"};
  BodyCut cut = ReadEntryBody(st.value, 8, [&](int pos, const std::string& tok, size_t at) {
    if (pos == 0) {
      rows.emplace_back();
      f.lastEntry = at;
    }
    ExclusiveRule& r = rows.back();
    switch (pos) {
      case 0:
        r.itemKey = KeyNumber(tok);
        f.Symbol(r.itemKey != 0, tok, at, "key symbol", false, "the row belongs to no item");
        break;
      case 1: r.hide = f.Ref(tok, at, kRefJudge); break;
      case 2: r.deny = f.Ref(tok, at, kRefJudge); break;
      case 3: r.item = f.Ref(tok, at, kRefItem); break;
      case 4: r.alert = f.Ref(tok, at, kRefAlert); break;
      case 5: r.transact = f.Ref(tok, at, kRefTransact); break;
      case 6: r.transact2 = f.Ref(tok, at, kRefTransact); break;
      case 7: r.lockMark = f.Ref(tok, at, kRefJudge); break;
    }
  }, &cutAt, &filled);
  f.Short(filled, 8);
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
