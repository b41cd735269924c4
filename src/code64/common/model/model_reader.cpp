// The model-description reader: statements cut from the file's bytes and handed to their keyword's handler.
#include "model/model_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/memory.h"
#include "model/model_files.h"
#include "model/model_items.h"
#include "model/model_paper.h"
#include "model/model_rules.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace hlcs::core {

// ModelReader: a byte reader over a model text read into memory (or bytes held by the caller).
struct ModelReader {
  const uint8_t* base = nullptr;
  size_t size = 0, pos = 0;
  bool owned = false;  // base is a block of the reader's own
  bool lead[256] = {};  // DBCS lead bytes of the ANSI code page
  uint32_t line = 1;    // line of the cursor, for reports
  uint32_t statementLine = 0;  // line where the last statement started
  size_t valueOffset = 0;      // where the last statement's value starts
  // Lines with text but no statement met since the last statement (counted only when asked): how many, and the
  // first one's line and offset.
  bool noteStrayLines = false;
  uint32_t strayLines = 0, strayLine = 0;
  size_t strayOffset = 0;
};

namespace {

ModelReader* NewReader(const uint8_t* base, size_t size, bool owned) {
  auto* r = new (std::nothrow) ModelReader;
  if (!r) return nullptr;
  r->base = base;
  r->size = size;
  r->owned = owned;
  UINT acp = GetACP();
  for (int b = 0x80; b < 256; ++b) r->lead[b] = IsDBCSLeadByteEx(acp, static_cast<BYTE>(b)) != FALSE;
  return r;
}

inline bool IsLineEnd(unsigned char b) { return b == '\n' || b == '\r'; }
inline bool IsBlank(unsigned char b) { return b == ' ' || b == '\t'; }

// Get - reads one byte; false at the end of the file.
inline bool Get(ModelReader* r, unsigned char* b) {
  if (r->pos >= r->size) return false;
  *b = r->base[r->pos++];
  // A CR, an LF and a CR LF each end one line.
  if (*b == '\r' || (*b == '\n' && !(r->pos >= 2 && r->base[r->pos - 2] == '\r'))) ++r->line;
  return true;
}

// SkipToLineEnd - passes over bytes up to and including the next line end.
int SkipToLineEnd(ModelReader* r) {
  unsigned char b;
  do {
    if (!Get(r, &b)) return kReadEof;
  } while (!IsLineEnd(b));
  return kReadOk;
}

// NoteStrayLine - counts the line starting at `at` when it holds text but no statement; blank lines and comments
// ('*%', '#' or '%' after any blanks) are not counted, nor the rest of a line the reader stopped in.
void NoteStrayLine(ModelReader* r, size_t at) {
  if (at > 0 && !IsLineEnd(r->base[at - 1])) return;
  size_t i = at;
  while (i < r->size && IsBlank(r->base[i])) ++i;
  if (i >= r->size || IsLineEnd(r->base[i]) || r->base[i] == '#' || r->base[i] == '%') return;
  if (r->base[i] == '*' && i + 1 < r->size && r->base[i + 1] == '%') return;
  if (r->strayLines++ == 0) {
    r->strayLine = r->line;
    r->strayOffset = at;
  }
}

// ReadKeywordToken - finds the next statement start: a '*' not followed by '%'.
int ReadKeywordToken(ModelReader* r) {
  unsigned char b;
  for (;;) {
    if (!Get(r, &b)) return kReadEof;
    if (IsLineEnd(b)) continue;
    if (b == '*') {
      if (r->pos >= r->size) return kReadEof;
      if (r->base[r->pos] != '%') {
        r->statementLine = r->line;
        return kReadOk;
      }
    }
    if (r->noteStrayLines) NoteStrayLine(r, r->pos - 1);
    if (SkipToLineEnd(r) == kReadEof) return kReadEof;
  }
}

// ReadClassRun - appends the run of bytes of `cls` starting with `first`; reads the byte after it into *stop.
int ReadClassRun(ModelReader* r, unsigned char first, uint8_t cls, ModelToken& out, unsigned char* stop) {
  unsigned char b = first;
  while (HasClass(b, cls)) {
    out.text.push_back(static_cast<char>(b));
    if (!Get(r, &b)) return kReadEof;
  }
  *stop = b;
  return kReadOk;
}

int ReadValueToken(ModelReader* r, unsigned char b, ModelToken& value) {
  bool quote = false;
  int paren = 0, brace = 0;
  for (;;) {
    if (r->lead[b]) {
      unsigned char trail;
      value.text.push_back(static_cast<char>(b));
      if (!Get(r, &trail)) return kReadEof;
      value.text.push_back(static_cast<char>(trail));
    } else if (quote) {
      if (b == '"') {
        quote = false;
      } else if (b == '%') {
        value.text.push_back('%');
        if (!Get(r, &b)) return kReadEof;
        if (IsLineEnd(b)) return kReadSyntax;
      } else if (b == '(' || b == ')' || b == '{' || b == '}') {
        return kReadSyntax;
      }
      value.text.push_back(static_cast<char>(b));
    } else {
      if (IsLineEnd(b) && paren == 0 && brace == 0) return kReadOk;
      if (b == '"') {
        quote = true;
      } else if (b == '(') {
        ++paren;
      } else if (b == ')') {
        if (paren == 0) return kReadSyntax;
        --paren;
      } else if (b == '{') {
        if (paren > 0) return kReadSyntax;
        ++brace;
      } else if (b == '}') {
        if (paren > 0 || brace == 0) return kReadSyntax;
        --brace;
      }
      value.text.push_back(static_cast<char>(b));
    }
    if (!Get(r, &b)) return kReadEof;
  }
}

// ReadOptionToken - an option token starting with `b`; empty is a syntax error.
int ReadOptionToken(ModelReader* r, unsigned char b, ModelToken& out, unsigned char* stop) {
  if (!HasClass(b, kClassOption)) return kReadSyntax;
  if (ReadClassRun(r, b, kClassOption, out, stop) == kReadEof) return kReadEof;
  while (IsBlank(*stop))
    if (!Get(r, stop)) return kReadEof;
  return kReadOk;
}

}  // namespace

// OpenModelReader - a reader over the file's text read into memory, so that a file another program
// changes meanwhile leaves the reader with the version it read.
ModelReader* OpenModelReader(const char16_t* path) {
  ModelText text;
  if (!ReadModelText(path, &text)) return nullptr;
  ModelReader* r = NewReader(text.bytes, text.size, true);
  if (!r) FreeModelText(&text);
  return r;
}

ModelReader* OpenModelReaderOnBytes(const void* bytes, size_t size) {
  if (!bytes || size == 0 || size > kMaxModelFileBytes) return nullptr;
  return NewReader(static_cast<const uint8_t*>(bytes), size, false);
}

void CloseModelReader(ModelReader* r) {
  if (!r) return;
  if (r->owned) FreeMem(const_cast<uint8_t*>(r->base));
  delete r;
}

int ReadModelByte(ModelReader* r, unsigned char* out) { return Get(r, out) ? kReadOk : kReadEof; }

// ReadModelStatement - one statement: '*', keyword, up to two options, ':' and the value.
int ReadModelStatement(ModelStatement& st, ModelReader* r) {
  st.keyword.Clear();
  st.option.Clear();
  st.option2.Clear();
  st.value.Clear();
  int code = ReadKeywordToken(r);
  if (code != kReadOk) return code;
  unsigned char b;
  if (!Get(r, &b)) return kReadEof;
  unsigned char stop;
  if (ReadClassRun(r, b, kClassKeyword, st.keyword, &stop) == kReadEof) return kReadEof;
  if (st.keyword.text.empty()) return kReadSyntax;
  r->valueOffset = r->pos;
  if (IsLineEnd(stop)) return kReadOk;
  while (IsBlank(stop))
    if (!Get(r, &stop)) return kReadEof;
  if (stop != ':') {
    if ((code = ReadOptionToken(r, stop, st.option, &stop)) != kReadOk) return code;
    if (stop != ':') {
      if ((code = ReadOptionToken(r, stop, st.option2, &stop)) != kReadOk) return code;
      if (stop != ':') return kReadSyntax;
    }
  }
  do {
    if (!Get(r, &b)) return kReadEof;
  } while (IsBlank(b));
  r->valueOffset = r->pos - 1;
  return ReadValueToken(r, b, st.value);
}

namespace {

struct KeywordRow {
  const char* keyword;
  int (*handler)(ModelParseContext&, ModelStatement&);
};
constexpr KeywordRow kModelKeywordTable[] = {
#define KEYWORD(name, handler) {name, handler},
#include "model/tables/keywords.def"
#undef KEYWORD
};
constexpr int kKeywordRows = sizeof(kModelKeywordTable) / sizeof(kModelKeywordTable[0]);

}  // namespace

int DispatchModelStatement(ModelParseContext& ctx, ModelStatement& st) {
  const std::string& kw = st.keyword.text;
  if (ctx.openItemName) {
    if (kw == *ctx.openItemName) {
      if (OnItemOption(ctx, st) == 1) return kReadOk;
    } else if (kw.size() == 7 + ctx.openItemName->size() && kw.compare(0, 7, "Default") == 0 &&
               kw.compare(7, std::string::npos, *ctx.openItemName) == 0) {
      if (OnItemDefault(ctx, st) == 1) return kReadOk;
    }
  }
  int row = -1;
  if (ctx.keywordHint > 0 && kw == kModelKeywordTable[ctx.keywordHint - 1].keyword) {
    row = ctx.keywordHint - 1;
  } else {
    for (int i = 0; i < kKeywordRows; ++i)
      if (kw == kModelKeywordTable[i].keyword) {
        row = i;
        break;
      }
  }
  if (row < 0) {
    ctx.keywordHint = 0;
    return kReadSyntax;
  }
  ctx.keywordHint = row + 1;
  return kModelKeywordTable[row].handler(ctx, st) == 1 ? kReadOk : kReadSyntax;
}

namespace {

bool IsModelKeyword(const std::string& kw) {
  for (const auto& row : kModelKeywordTable)
    if (kw == row.keyword) return true;
  return false;
}

// NotAcceptedReason - why a statement the handlers refused was not accepted, in the words of the model.
std::string NotAcceptedReason(const ModelParseContext& ctx, const ModelStatement& st) {
  const std::string& kw = st.keyword.text;
  if (kw == "OpenUI") {
    if (ctx.openItemName) return "the item " + *ctx.openItemName + " is still open";
    const std::string& option = st.option.text;
    if (option.empty() || option[0] != '*' || !LookupKeySymbol(option.c_str() + 1, nullptr, nullptr))
      return "its item is no known key symbol";
  }
  if (IsModelKeyword(kw)) return "refused by its statement";
  const std::string key = kw.compare(0, 7, "Default") == 0 ? kw.substr(7) : kw;
  if (!LookupKeySymbol(key.c_str(), nullptr, nullptr)) return "unknown keyword";
  if (ctx.openItemName && *ctx.openItemName == key) return "refused by its item";
  return "its item " + key + " is not open";
}

// LastReadLine - the line of the last byte the reader took.
uint32_t LastReadLine(const ModelReader* r) {
  return r->pos > 0 && IsLineEnd(r->base[r->pos - 1]) ? r->line - 1 : r->line;
}

// The statement read before a run of lines outside any statement, to say where it ended.
struct StatementBefore {
  std::string keyword;
  uint32_t line = 0, end = 0;
  bool syntax = false;
};

// NoteStrayLines - notes the lines with text but no statement that the reader met before the statement it read last.
void NoteStrayLines(ModelParseContext& ctx, ModelReader* r, const StatementBefore& before) {
  const uint32_t n = r->strayLines;
  if (n == 0) return;
  r->strayLines = 0;
  ctx.stats.linesOutside += n;
  std::string what = (n == 1 ? std::string("a line") : std::to_string(n) + " lines") +
                     " outside any statement, passed over (a statement starts with '*' at the start of a line";
  const char* them = n == 1 ? " before it" : " before them";
  if (before.line && before.syntax)
    what += "; the statement of line " + std::to_string(before.line) + them + " was dropped for syntax";
  else if (before.line)
    what += "; the *" + before.keyword + " statement of line " + std::to_string(before.line) + them + " ends at line " +
            std::to_string(before.end);
  what += "): " + ShownLine({reinterpret_cast<const char*>(r->base), r->size}, r->strayOffset);
  NotePassedOver(ctx, r->strayLine, std::move(what));
}

// NoteUnresolvedReferences - notes each pending reference whose target the model still lacks; its statement is
// then one taken in part.
void NoteUnresolvedReferences(ModelParseContext& ctx, std::vector<bool>& inPart) {
  for (const auto& [target, index] : ctx.pendingIndex) {
    const uint32_t kind = static_cast<uint32_t>(target >> 32), number = static_cast<uint32_t>(target);
    const bool found = kind == kCommandStringTarget
                           ? ctx.commandStringNumbers.count(static_cast<int32_t>(number)) != 0
                           : kind < kRuleTables && ctx.HasBlock(kind, number);
    PendingRef& ref = ctx.pendingRefs[index];
    ref.statement = found ? 0 : ref.statement;
  }
  for (PendingRef& ref : ctx.pendingRefs) {
    if (ref.statement == 0) continue;
    if (ref.more) ref.what += " (and " + std::to_string(ref.more) + " more references to it)";
    NotePassedOver(ctx, ref.line, std::move(ref.what));
    if (ref.statement <= inPart.size() && !inPart[ref.statement - 1]) {
      inPart[ref.statement - 1] = true;
      ++ctx.stats.takenInPart;
    }
  }
  ctx.pendingRefs.clear();
  ctx.pendingIndex.clear();
}

std::unique_ptr<ModelParseContext> ParseWithReader(ModelReader* r) {
  if (!r) return nullptr;
  std::unique_ptr<ModelParseContext> ctx;
  int code = kReadOk;
  r->noteStrayLines = true;
  try {
    ctx = std::make_unique<ModelParseContext>();
    ctx->source = {reinterpret_cast<const char*>(r->base), r->size};
    ModelStatement st;
    StatementBefore before;
    std::vector<bool> inPart;  // by statement ordinal: taken in part
    while (code == kReadOk || code == kReadSyntax) {
      code = ReadModelStatement(st, r);
      NoteStrayLines(*ctx, r, before);
      uint32_t line = r->statementLine;
      ParseStats& stats = ctx->stats;
      if (code == kReadOk) {
        ++stats.statements;
        const uint32_t notes = stats.passedOverCount;
        ctx->statementLine = ctx->lineMark = line;
        ctx->valueOffset = ctx->lineMarkOffset = r->valueOffset;
        ctx->refusal.clear();
        inPart.push_back(false);
        if (DispatchModelStatement(*ctx, st) != kReadOk) {
          ++stats.skipped;
          NotePassedOver(*ctx, line, StatementText(st) + ": not accepted (" + NotAcceptedReason(*ctx, st) + ")" +
                                         (ctx->refusal.empty() ? "" : ": " + ctx->refusal));
        } else if (stats.passedOverCount != notes) {
          ++stats.takenInPart;
          inPart.back() = true;
        }
      } else if (code == kReadSyntax) {
        ++stats.syntaxErrors;
        if (!stats.firstSyntaxLine) stats.firstSyntaxLine = line;
        NotePassedOver(*ctx, line,
                       "syntax error" + (st.keyword.text.empty() ? std::string() : " in *" + st.keyword.text));
      } else if (code == kReadEof && !st.keyword.text.empty()) {
        ctx->stats.unfinishedLine = line;  // a statement cut off by the end of the file
      }
      before = {st.keyword.text, line, LastReadLine(r), code == kReadSyntax};
    }
    if (code == kReadEof) NoteUnresolvedReferences(*ctx, inPart);
  } catch (const std::bad_alloc&) {
    code = kReadNoMemory;
  }
  CloseModelReader(r);
  if (code == kReadNoMemory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (code != kReadEof) return nullptr;
  return ctx;
}

}  // namespace

void NotePassedOver(ModelParseContext& ctx, uint32_t line, std::string what) {
  ParseStats& stats = ctx.stats;
  ++stats.passedOverCount;
  if (stats.passedOver.size() < kMaxPassedOver) stats.passedOver.push_back({line, std::move(what)});
}

std::string StatementText(const ModelStatement& st) {
  std::string text = "*" + st.keyword.text;
  if (!st.option.text.empty()) text += " " + st.option.text;
  if (!st.option2.text.empty()) text += " " + st.option2.text;
  return text;
}

uint32_t CountLineEnds(std::string_view text, size_t from, size_t to) {
  to = std::min(to, text.size());
  uint32_t n = 0;
  for (size_t i = from; i < to; ++i)
    if (text[i] == '\r' || (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r'))) ++n;
  return n;
}

namespace {

// ValueLine - the line of byte `offset` of the value of the statement being handled, counted in the source from
// the last place whose line is known when that lies before it.
uint32_t ValueLine(ModelParseContext& ctx, size_t offset) {
  const size_t at = ctx.valueOffset + offset;
  if (at < ctx.lineMarkOffset) {
    ctx.lineMarkOffset = ctx.valueOffset;
    ctx.lineMark = ctx.statementLine;
  }
  ctx.lineMark += CountLineEnds(ctx.source, ctx.lineMarkOffset, at);
  ctx.lineMarkOffset = at;
  return ctx.lineMark;
}

}  // namespace

uint32_t LineInValue(ModelParseContext& ctx, std::string_view value, size_t offset) {
  offset = std::min(offset, value.size());
  if (ctx.valueOffset <= ctx.source.size() && ctx.source.size() - ctx.valueOffset >= value.size())
    return ValueLine(ctx, offset);
  return ctx.statementLine + CountLineEnds(value, 0, offset);
}

std::string_view WordAt(std::string_view text, size_t at) {
  at = std::min(at, text.size());
  size_t end = at;
  while (end < text.size() && !IsBlank(static_cast<unsigned char>(text[end])) &&
         !IsLineEnd(static_cast<unsigned char>(text[end])))
    ++end;
  return text.substr(at, end - at);
}

std::string_view WrittenValue(const ModelParseContext& ctx, const ModelStatement& st) {
  const size_t size = st.value.text.size();
  if (ctx.valueOffset > ctx.source.size() || ctx.source.size() - ctx.valueOffset < size) return st.value.text;
  return ctx.source.substr(ctx.valueOffset, size);
}

std::string PieceText(ModelParseContext& ctx, const ModelStatement& st, size_t offset, const std::string& why,
                      uint32_t* line) {
  std::string text = StatementText(st) + ": ";
  *line = ctx.statementLine;
  if (offset != kWholeStatement && offset < st.value.text.size() && ctx.valueOffset + offset < ctx.source.size()) {
    *line = ValueLine(ctx, offset);
    if (*line != ctx.statementLine) text += ShownLine(ctx.source, ctx.valueOffset + offset) + ": ";
  }
  return text + why;
}

bool CountsOnly(ModelParseContext& ctx) {
  if (ctx.stats.passedOver.size() < kMaxPassedOver) return false;
  ++ctx.stats.passedOverCount;
  return true;
}

void NotePiece(ModelParseContext& ctx, const ModelStatement& st, size_t offset, const std::string& why) {
  if (CountsOnly(ctx)) return;
  uint32_t line = 0;
  std::string text = PieceText(ctx, st, offset, why, &line);
  NotePassedOver(ctx, line, std::move(text));
}

std::string Named(const char* word) { return word && *word ? word : "an empty word"; }

PendingRef* PendingReference(ModelParseContext& ctx, uint64_t target) {
  auto [it, added] = ctx.pendingIndex.emplace(target, ctx.pendingRefs.size());
  if (!added) {
    ++ctx.pendingRefs[it->second].more;
    return nullptr;
  }
  ctx.pendingRefs.push_back({ctx.statementLine, ctx.stats.statements, {}});
  return &ctx.pendingRefs.back();
}

std::string ShownLine(std::string_view text, size_t offset) {
  // Only a few bytes around the offset are looked at, so that notes on a very long line stay cheap.
  constexpr size_t kShownChars = 72, kLookBack = 4096;
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto lineEnd = [&](size_t i) { return IsLineEnd(static_cast<unsigned char>(text[i])); };
  offset = std::min(offset, text.size());
  const size_t floor = offset > kLookBack ? offset - kLookBack : 0;
  size_t start = offset;
  while (start > floor && !lineEnd(start - 1)) --start;
  const bool cutBefore = start > 0 && !lineEnd(start - 1);
  if (cutBefore) start = offset;
  const size_t blanksEnd = std::min(text.size(), offset + kLookBack);
  while (start < blanksEnd && IsBlank(static_cast<unsigned char>(text[start]))) ++start;
  size_t end = start;
  while (end < text.size() && end - start <= kShownChars && !lineEnd(end)) ++end;
  const bool cutAfter = end < text.size() && !lineEnd(end);
  while (!cutAfter && end > start && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string shown = cutBefore ? "\"..." : "\"";
  for (size_t i = start; i < end; ++i) {
    if (shown.size() > kShownChars) {
      shown += "...";
      break;
    }
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7f) {
      shown += static_cast<char>(b);
    } else {
      shown += {'<', kHex[b >> 4], kHex[b & 15], '>'};
    }
  }
  return shown + "\"";
}

std::string PassedOverLines(uint32_t first, uint32_t last) {
  if (last <= first) return "the rest of line " + std::to_string(first) + " is passed over";
  return "lines " + std::to_string(first) + " to " + std::to_string(last) + " are passed over";
}

std::unique_ptr<ModelParseContext> ParseModelFile(const char16_t* path) { return ParseWithReader(OpenModelReader(path)); }

std::unique_ptr<ModelParseContext> ParseModelBytes(const void* bytes, size_t size) {
  return ParseWithReader(OpenModelReaderOnBytes(bytes, size));
}

namespace {

// What FindFileVersion answers when memory ran out before it could tell.
constexpr int kVersionNoMemory = -2;

// FindFileVersion - scans a reader for the first "FileVersion" statement: 1 found (buffer filled),
// 0 not in the file, -1 the reader ended before it could tell (a prefix of the file), kVersionNoMemory.
int FindFileVersion(ModelReader* r, char16_t* buffer, bool prefix) {
  try {
    ModelStatement st;
    for (int code = kReadOk; code == kReadOk || code == kReadSyntax;) {
      code = ReadModelStatement(st, r);
      if (code == kReadOk && st.keyword.text == "FileVersion") {
        AnsiToWide(buffer, st.value.text.c_str(), 15);
        return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    return kVersionNoMemory;
  }
  return prefix ? -1 : 0;
}

}  // namespace

// ReadModelFileVersion - the version usually stands at the top: a first read of a few KiB settles
// most files, and the rest is read from the same handle only when the statement is not among them.
void ReadModelFileVersion(void* file, char16_t* buffer) {
  constexpr DWORD kHead = 4096;
  uint8_t head[kHead];
  DWORD read = 0;
  if (!ReadFile(file, head, kHead, &read, nullptr) || read == 0) return;
  bool whole = read < kHead;  // a read stops short only at the end of the file
  if (ModelReader* r = OpenModelReaderOnBytes(head, read)) {
    int found = FindFileVersion(r, buffer, !whole);
    CloseModelReader(r);
    if (found >= 0 || whole) return;
  }
  DWORD high = 0, size = GetFileSize(file, &high);
  if (high != 0 || size == INVALID_FILE_SIZE || size <= kHead || size > kMaxModelFileBytes) return;
  std::unique_ptr<uint8_t[]> all(new (std::nothrow) uint8_t[size]);
  if (!all) return;
  std::memcpy(all.get(), head, kHead);
  DWORD rest = 0;
  if (!ReadFile(file, all.get() + kHead, size - kHead, &rest, nullptr)) return;
  if (ModelReader* r = OpenModelReaderOnBytes(all.get(), kHead + rest)) {
    FindFileVersion(r, buffer, false);
    CloseModelReader(r);
  }
}

bool GetModelTextVersion(const void* bytes, size_t size, char16_t* buffer) {
  ModelReader* r = OpenModelReaderOnBytes(bytes, size);
  if (!r) return false;
  const int found = FindFileVersion(r, buffer, false);
  CloseModelReader(r);
  return found != kVersionNoMemory;
}

int GetModelFileVersion(const char16_t* path, char16_t* buffer) {
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  ReadModelFileVersion(file, buffer);
  CloseHandle(file);
  return 1;
}

}  // namespace hlcs::core
