// The model-description reader: statements cut from the file's bytes and handed to their keyword's handler.
#include "model/model_reader.h"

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
  if (*b == '\n') ++r->line;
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

// StatementText - the statement as written up to its colon: keyword and options.
std::string StatementText(const ModelStatement& st) {
  std::string text = "*" + st.keyword.text;
  if (!st.option.text.empty()) text += " " + st.option.text;
  if (!st.option2.text.empty()) text += " " + st.option2.text;
  return text;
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

std::unique_ptr<ModelParseContext> ParseWithReader(ModelReader* r) {
  if (!r) return nullptr;
  std::unique_ptr<ModelParseContext> ctx;
  int code = kReadOk;
  try {
    ctx = std::make_unique<ModelParseContext>();
    ModelStatement st;
    while (code == kReadOk || code == kReadSyntax) {
      code = ReadModelStatement(st, r);
      uint32_t line = r->statementLine;
      ParseStats& stats = ctx->stats;
      auto note = [&](std::string what) {
        if (stats.passedOver.size() < kMaxPassedOver) stats.passedOver.push_back({line, std::move(what)});
      };
      if (code == kReadOk) {
        ++stats.statements;
        uint32_t dropped = stats.droppedExclusiveRows;
        ctx->statementLine = line;
        if (DispatchModelStatement(*ctx, st) != kReadOk) {
          ++stats.skipped;
          note(StatementText(st) + ": not accepted (" + NotAcceptedReason(*ctx, st) + ")");
        } else if (stats.droppedExclusiveRows != dropped) {
          note("*Exclusive: " + std::to_string(stats.droppedExclusiveRows - dropped) +
               " rows after the first Exclusive statement not linked");
        }
      } else if (code == kReadSyntax) {
        ++stats.syntaxErrors;
        if (!stats.firstSyntaxLine) stats.firstSyntaxLine = line;
        note("syntax error" + (st.keyword.text.empty() ? std::string() : " in *" + st.keyword.text));
      } else if (code == kReadEof && !st.keyword.text.empty()) {
        ctx->stats.unfinishedLine = line;  // a statement cut off by the end of the file
      }
    }
  } catch (const std::bad_alloc&) {
    code = kReadNoMemory;
  }
  CloseModelReader(r);
  if (code == kReadNoMemory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (code != kReadEof) return nullptr;
  return ctx;
}

}  // namespace

std::unique_ptr<ModelParseContext> ParseModelFile(const char16_t* path) { return ParseWithReader(OpenModelReader(path)); }

std::unique_ptr<ModelParseContext> ParseModelBytes(const void* bytes, size_t size) {
  return ParseWithReader(OpenModelReaderOnBytes(bytes, size));
}

namespace {

// FindFileVersion - scans a reader for the first "FileVersion" statement: 1 found (buffer filled),
// 0 not in the file, -1 the reader ended before it could tell (a prefix of the file).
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

void GetModelTextVersion(const void* bytes, size_t size, char16_t* buffer) {
  if (ModelReader* r = OpenModelReaderOnBytes(bytes, size)) {
    FindFileVersion(r, buffer, false);
    CloseModelReader(r);
  }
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
