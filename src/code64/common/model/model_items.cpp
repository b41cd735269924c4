// Item statements of the model description: OpenUI blocks, options, defaults, value records and command texts.
#include "model/model_items.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "model/model_reader.h"
#include "model/model_tables.h"
#include "record/symbols.h"

namespace hlcs::core {
namespace {

// Name indexes over the key and value tables, first row of a name winning as in the linear lookups.
struct SymbolIndex {
  std::unordered_map<std::string_view, const KeyName*> keys;
  std::unordered_map<std::string_view, const ValueName*> values;
  SymbolIndex() {
    keys.reserve(kKeyCount);
    for (const auto& row : kKeyTable)
      if (row.symbol) keys.emplace(row.symbol, &row);
    values.reserve(kValueNameCount + kValueTextCount);
    for (const auto& row : kValueNameTable)
      if (row.symbol) values.emplace(row.symbol, &row);
    for (const auto& row : kValueTextTable)
      if (row.symbol) values.emplace(row.symbol, &row);
  }
};
const SymbolIndex& Symbols() {
  static const SymbolIndex index;
  return index;
}

// OpenItem - the item of the open block by keyword and variant.
ModelItem* OpenItem(ModelParseContext& ctx) {
  if (!ctx.openItemName) return nullptr;
  return FindItemByKeyVariant(ctx, ctx.openKeyword, ctx.openVariant);
}

ItemData& DataOf(ModelItem* item) {
  if (!item->data) item->data = std::make_shared<ItemData>();
  return *item->data;
}

// TypeNameOf - the UI type's name of type flags, for notes.
std::string TypeNameOf(uint16_t flags) {
  for (const NameTableRow* row = kUiTypeTable; row->name; ++row)
    if (row->value == UiTypeOf(flags)) return row->name;
  return (flags & kTypeIdentity) ? "Identity" : "untyped";
}

// HadOption - the option of `value` the item already has, or nullptr; the option statement or IDList entry at
// `offset` that names it again is noted as dropped (the first option of a value is kept, so the caller appends
// only when there is none).
const ItemOption* HadOption(ModelParseContext& ctx, const ModelStatement& st, size_t offset, const char* symbol,
                            std::vector<ItemOption>& options, uint16_t value) {
  const ItemOption* had = FindItemOption(options, value);
  if (had)
    NotePiece(ctx, st, offset,
              std::string("the item already has the option ") + symbol + " (line " + std::to_string(had->line) +
                  "), so this one is dropped");
  return had;
}

// ParseUiType - the type flags of an OpenUI value; an Identity item's variant gets the repeated key. A name that
// is not listed is noted.
uint16_t ParseUiType(ModelParseContext& ctx, const ModelStatement& st, ModelToken& value, ModelItem* item) {
  SkipBlanks(value);
  size_t start = value.cursor;
  while (value.Cur() && value.Cur() != '|' && !HasClass(value.Cur(), kClassBlank | kClassLineEnd)) ++value.cursor;
  std::string word = value.text.substr(start, value.cursor - start);
  int32_t type = word.size() > 15 ? 1 : LookupNameTable(kUiTypeTable, word.c_str());
  if (word.size() > 15 || !IsNameListed(kUiTypeTable, word.c_str()))
    NotePiece(ctx, st, start, (word.empty() ? std::string("it names no UI type") : word + " is no UI type") +
                                  " (" + ListedNames(kUiTypeTable) + "), so the item is PickOne");
  if (!value.Cur()) {
    if (type == kTypeIdentity) NotePiece(ctx, st, start, "Identity names no item after it (*KEY), so it repeats none");
    return static_cast<uint16_t>(type);
  }
  auto symbolAfter = [&](size_t* at) {
    SkipBlanks(value);
    size_t s = *at = value.cursor;
    while (value.Cur() && !HasClass(value.Cur(), kClassBlank | kClassLineEnd)) ++value.cursor;
    return value.text.substr(s, value.cursor - s);
  };
  if (type == kTypeIdentity) {
    while (value.Cur() && HasClass(value.Cur(), kClassBlank)) ++value.cursor;
    if (value.Cur() == '*') {
      ++value.cursor;
      size_t at = 0;
      std::string sym = symbolAfter(&at);
      uint16_t key = 0, setting = 0;
      if (LookupKeySymbol(sym.c_str(), &key, &setting)) item->variant = key;
      else NotePiece(ctx, st, at, Named(sym.c_str()) + " is no key symbol, so the item repeats none");
    } else {
      NotePiece(ctx, st, value.cursor, "Identity names no item after it (*KEY), so it repeats none");
    }
    return static_cast<uint16_t>(type);
  }
  size_t bar = value.text.find('|', value.cursor);
  if (bar != std::string::npos) {
    value.cursor = bar + 1;
    size_t at = 0;
    std::string flag = symbolAfter(&at);
    type |= LookupNameTable(kUiTypeTable, flag.c_str());
    if (!IsNameListed(kUiTypeTable, flag.c_str()))
      NotePiece(ctx, st, at, Named(flag.c_str()) + " after '|' is no UI type (TypeUnknown is meant there), so it "
                                                   "adds PickOne to the item's type");
  }
  return static_cast<uint16_t>(type);
}

// IdListEntries - the options of an "IDList { ... }" value, made on line `line`; an entry it cannot read ends the
// list, which is noted.
void IdListEntries(ModelParseContext& ctx, const ModelStatement& st, ModelToken& v, ModelItem* item, uint32_t line) {
  if (!SkipPastChar(v, '{')) {
    NotePiece(ctx, st, kWholeStatement, "no '{' follows IDList, so the list holds no option");
    return;
  }
  auto& options = DataOf(item).options;
  constexpr const char* ends = ", so the list ends there";
  for (;;) {
    SkipBlanks(v);
    unsigned char b = v.Cur();
    if (b == 0 || b == '}') {
      if (b == 0 && v.cursor < v.text.size()) NotePiece(ctx, st, v.cursor, "a NUL byte ends the list early");
      return;
    }
    ItemOption option;
    option.line = line;
    unsigned char stop = 0;
    // An entry is a value symbol, or '{', a value symbol and its command, and '}'.
    const size_t entry = v.cursor;
    const bool braced = b == '{';
    if (braced) ++v.cursor;
    char* sym = NextWord(v, &stop);
    if (!sym || !LookupValueSymbol(sym, &option.value)) {
      NotePiece(ctx, st, entry, Named(sym) + " is no value symbol" + ends);
      return;
    }
    const ItemOption* had = HadOption(ctx, st, entry, sym, options, option.value);
    if (braced) {
      std::string cmd;
      unsigned char after = 0;
      if (NextQuotedString(v, &cmd, &after)) option.command = std::move(cmd);
      if (after != '}') {
        NotePiece(ctx, st, entry,
                  std::string("the entry of ") + sym + " is not closed by '}' after its command" + ends);
        return;
      }
      SkipPastChar(v, '}');
      if (!had) options.push_back(std::move(option));
      continue;
    }
    if (!had) options.push_back(std::move(option));
    if (stop == '}' || stop == 0) return;
  }
}

}  // namespace

ModelParseContext::ModelParseContext() : slots(kSlotCount, nullptr), blockNumbers(kRuleTables << 16) {}

int SlotIndex(unsigned id) {
  if (id >= 1 && id <= 696) return static_cast<int>(id - 1);
  if (id >= 10001 && id <= 10434) return static_cast<int>(696 + id - 10001);
  if (id >= 697 && id <= 1543) return static_cast<int>(696 + 434 + id - 697);
  return -1;
}

bool LookupKeySymbol(const char* symbol, uint16_t* key, uint16_t* settingId) {
  if (!symbol) return false;
  const auto& keys = Symbols().keys;
  auto it = keys.find(symbol);
  if (it == keys.end()) return false;
  if (key) *key = static_cast<uint16_t>(it->second->key);
  if (settingId) *settingId = it->second->settingId;
  return true;
}

bool LookupValueSymbol(const char* symbol, uint16_t* code) {
  if (!symbol) return false;
  const auto& values = Symbols().values;
  auto it = values.find(symbol);
  if (it == values.end()) return false;
  if (code) *code = static_cast<uint16_t>(it->second->code);
  return true;
}

int ParseBoolean(const char* text) { return LookupNameTable(kBooleanTable, text); }

ModelItem* FindItemByKey(ModelParseContext& ctx, uint16_t key) {
  auto it = ctx.itemByKey.find(key);
  return it == ctx.itemByKey.end() ? nullptr : it->second;
}

ModelItem* FindItemByKeyVariant(ModelParseContext& ctx, uint16_t key, uint16_t variant) {
  auto it = ctx.itemByKeyVariant.find(uint32_t{key} << 16 | variant);
  return it == ctx.itemByKeyVariant.end() ? nullptr : it->second;
}

ItemOption* FindItemOption(std::vector<ItemOption>& options, uint16_t value) {
  for (auto& o : options)
    if (o.value == value) return &o;
  return nullptr;
}

const ModelItem* HeaderItemOf(unsigned settingId, const ModelParseContext& ctx) {
  int slot = SlotIndex(settingId);
  if (slot >= 0) return ctx.slots[slot];
  for (const auto& it : ctx.items)
    if (it->settingId == settingId) return it.get();
  return nullptr;
}

int32_t GetHeaderItemDefault(unsigned settingId, const ModelParseContext& ctx) {
  const ModelItem* item = HeaderItemOf(settingId, ctx);
  if (!item || !item->data) return 0;
  const ItemData& d = *item->data;
  switch (item->typeFlags & 0xff) {
    case 1:
      return item->def < d.options.size() ? d.options[item->def].value : 0;
    case 4:
      return d.hasRecord ? static_cast<int32_t>(d.boolean.def) : 0;
    case 8:
      return d.hasRecord ? d.numeric.def : 0;
    case 0x10:
      return d.hasRecord ? d.string.defaultCode : 0;
    default:
      return 0;
  }
}

int OnFileVersion(ModelParseContext& ctx, ModelStatement& st) {
  AnsiToWide(ctx.fileVersion, st.value.text.c_str(), 15);
  return 1;
}

// ReadDllName - the statement's quoted name into the slot; no name empties it.
template <typename Slot>
int ReadDllName(ModelStatement& st, Slot& slot) {
  st.value.cursor = 0;
  std::u16string name;
  if (NextQuotedStringW(st.value, &name, nullptr)) slot = std::move(name);
  else slot.reset();
  return 1;
}

int OnUIResDLLName(ModelParseContext& ctx, ModelStatement& st) { return ReadDllName(st, ctx.uiResDllName); }

int OnExcDepDLLName(ModelParseContext& ctx, ModelStatement& st) { return ReadDllName(st, ctx.excDepDllName); }

int OnOpenUI(ModelParseContext& ctx, ModelStatement& st) {
  if (ctx.openItemName || st.option.text.empty() || st.option.text[0] != '*') return 0;
  std::string symbol = st.option.text.substr(1);
  uint16_t key = 0, setting = 0;
  if (!LookupKeySymbol(symbol.c_str(), &key, &setting)) return 0;
  auto item = std::make_unique<ModelItem>();
  ModelItem* base = st.option2.text.empty() ? nullptr : FindItemByKey(ctx, key);
  if (base) {
    *item = *base;
    item->variant = static_cast<uint16_t>(ParseSignedDecimal(st.option2.text.c_str(), nullptr));
  } else {
    if (!st.option2.text.empty())
      NotePiece(ctx, st, kWholeStatement,
                "no item " + symbol + " comes before it, so it makes that item, not its variant " + st.option2.text);
    item->keyword = key;
    item->settingId = setting;
    st.value.cursor = 0;
    item->typeFlags = ParseUiType(ctx, st, st.value, item.get());
    item->data = std::make_shared<ItemData>();
    if (item->typeFlags & kTypeIdentity) {
      ModelItem* repeated = item->variant ? FindItemByKey(ctx, item->variant) : nullptr;
      if (repeated) {
        item->typeFlags |= repeated->typeFlags;
        item->def = repeated->def;
        item->data = repeated->data;
      } else if (item->variant) {
        const KeyName* k = FindKeyEntryByKey(item->variant);
        NotePiece(ctx, st, kWholeStatement,
                  std::string("no item ") + (k && k->symbol ? k->symbol : "?") +
                      " comes before it, so it repeats none and has no options");
      }
    }
    int slot = SlotIndex(setting);
    if (slot >= 0) ctx.slots[slot] = item.get();
  }
  item->line = ctx.statementLine;
  ctx.openDefaultLine = 0;
  ctx.openItemName = std::move(symbol);
  ctx.openKeyword = item->keyword;
  ctx.openVariant = item->variant;
  ctx.itemByKey.emplace(item->keyword, item.get());
  ctx.itemByKeyVariant.emplace(uint32_t{item->keyword} << 16 | item->variant, item.get());
  ctx.items.push_back(std::move(item));
  return 1;
}

int OnCloseUI(ModelParseContext& ctx, ModelStatement&) {
  ModelItem* item = OpenItem(ctx);
  if (item && IsListType(item->typeFlags) && item->data) {
    const auto& options = item->data->options;
    size_t index = 0;
    while (index < options.size() && options[index].value != item->def) ++index;
    const bool keeps = item->variant != 0 && item->def < options.size();
    if (index < options.size())
      item->def = static_cast<uint16_t>(index);
    else if (!keeps)
      item->def = 0;
    if (index >= options.size() && ctx.openDefaultLine)
      NotePassedOver(ctx, ctx.openDefaultLine,
                     "*Default" + *ctx.openItemName + ": " + std::string(WordAt(ctx.source, ctx.openDefaultAt)) +
                         " is no option of the item, so " +
                         (keeps ? "its option number " + std::to_string(item->def) : std::string("its first option")) +
                         " is the default");
  }
  ctx.openDefaultLine = 0;
  ctx.openItemName.reset();
  ctx.openKeyword = 0;
  ctx.openVariant = 0;
  ctx.keywordHint = 0;
  return 1;
}

int OnItemDefault(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (!item) return 1;
  std::string word = st.value.text.substr(0, st.value.text.find_first_of(" \t"));
  uint16_t code = 0;
  uint16_t type = UiTypeOf(item->typeFlags);
  auto notFound = [&word]() { return Named(word.c_str()) + " is no value symbol, so the item keeps its default"; };
  if (IsListType(item->typeFlags)) {
    if (LookupValueSymbol(word.c_str(), &code)) {
      item->def = code;
      ctx.openDefaultLine = ctx.statementLine;
      ctx.openDefaultAt = ctx.valueOffset;
    } else {
      NotePiece(ctx, st, 0, notFound());
    }
  } else if (type == kTypeBoolean) {
    ItemData& d = DataOf(item);
    d.hasRecord = true;
    d.boolean.def = ParseBoolean(word.c_str());
    if (!IsNameListed(kBooleanTable, word.c_str()))
      NotePiece(ctx, st, 0, Named(word.c_str()) + " is neither True nor False, so the default is False");
  } else if (type == kTypeString) {
    if (LookupValueSymbol(word.c_str(), &code)) {
      ItemData& d = DataOf(item);
      d.hasRecord = true;
      d.string.defaultCode = code;
    } else {
      NotePiece(ctx, st, 0, notFound());
    }
  } else {
    NotePiece(ctx, st, kWholeStatement,
              "a " + TypeNameOf(item->typeFlags) + " item takes no *Default" +
                  (type == kTypeNumeric ? " (its default is in its *NumericValue)" : "") + ", so it does nothing");
  }
  return 1;
}

int OnItemOption(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = FindItemByKey(ctx, ctx.openKeyword);
  if (!item) return 0;
  st.value.cursor = 0;
  if (!st.option.text.empty()) {
    const char* name = st.option.text.c_str();
    if (IsListType(item->typeFlags)) {
      ItemOption option;
      option.line = ctx.statementLine;
      std::vector<ItemOption>& options = DataOf(item).options;
      if (!LookupValueSymbol(name, &option.value)) {
        NotePiece(ctx, st, kWholeStatement, Named(name) + " is no value symbol, so the item has no such option");
        return 1;
      }
      const ItemOption* had = HadOption(ctx, st, kWholeStatement, name, options, option.value);
      std::string cmd;
      if (!st.value.text.empty() && NextQuotedString(st.value, &cmd, nullptr)) option.command = std::move(cmd);
      if (!had) options.push_back(std::move(option));
    } else if (UiTypeOf(item->typeFlags) == kTypeBoolean) {
      ItemData& d = DataOf(item);
      d.hasRecord = true;
      std::string cmd;
      if (!IsNameListed(kBooleanTable, name))
        NotePiece(ctx, st, kWholeStatement,
                  st.option.text + " is neither True nor False, so its command is taken as the item's False command");
      if (!st.value.text.empty()) {
        std::optional<std::string> text;
        if (NextQuotedString(st.value, &cmd, nullptr)) text = std::move(cmd);
        (st.option.text == "True" ? d.boolean.trueCommand : d.boolean.falseCommand) = std::move(text);
      }
    } else {
      // Option statements of the other types have no place in their records: dropped.
      NotePiece(ctx, st, kWholeStatement,
                "a " + TypeNameOf(item->typeFlags) + " item has no options, so the statement is dropped");
    }
    return 1;
  }
  unsigned char stop = 0;
  char* word = NextWord(st.value, &stop);
  if (!word || std::strcmp(word, "IDList") != 0) {
    ctx.refusal = "it names no option, and its value does not start with IDList";
    return 0;
  }
  if (IsListType(item->typeFlags)) IdListEntries(ctx, st, st.value, item, ctx.statementLine);
  else
    NotePiece(ctx, st, kWholeStatement,
              "a " + TypeNameOf(item->typeFlags) + " item has no options, so its list is dropped");
  return 1;
}

// NoteWithoutItem - notes a statement about the open item that finds none, or that holds no value; true when noted.
bool NoteWithoutItem(ModelParseContext& ctx, const ModelStatement& st, const ModelItem* item) {
  if (!item) NotePiece(ctx, st, kWholeStatement, "no OpenUI block is open, so it does nothing");
  else if (st.value.text.empty()) NotePiece(ctx, st, kWholeStatement, "it has no value, so it does nothing");
  return !item || st.value.text.empty();
}

int OnNumericValue(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (NoteWithoutItem(ctx, st, item)) return 1;
  ItemData& d = DataOf(item);
  d.hasRecord = true;
  d.numeric = {};
  ModelToken& v = st.value;
  v.cursor = 0;
  SkipBlanks(v);
  if (v.Cur() != '"') {
    char* word = NextWord(v, nullptr);
    if (word) d.numeric.kind = static_cast<int16_t>(Atoi(word));
  }
  if (!SkipPastChar(v, '"')) return 1;
  NumericItemRecord& n = d.numeric;
  for (int i = 0; i < 8; ++i) {
    unsigned char stop = 0;
    int32_t x = NextInt(v, &stop);
    switch (i) {
      case 0: n.first = static_cast<int16_t>(x); break;
      case 1: n.def = x; break;
      case 2: n.minimum = x; break;
      case 3: n.maximum = x; break;
      case 4: n.fifth = static_cast<int16_t>(x); break;
      case 5: n.sixth = static_cast<int16_t>(x); break;
      case 6: n.seventh = static_cast<int16_t>(x); break;
      case 7: n.eighth = static_cast<int16_t>(x); break;
    }
    if (stop == 0 || stop == '"') break;
  }
  return 1;
}

int OnStringValue(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (NoteWithoutItem(ctx, st, item)) return 1;
  ItemData& d = DataOf(item);
  d.hasRecord = true;
  d.string.maxLength = d.string.charsetFlags = d.string.displayFlags = 0;
  ModelToken& v = st.value;
  v.cursor = 0;
  unsigned char stop = 0;
  d.string.maxLength = static_cast<uint16_t>(NextInt(v, &stop));
  if (stop == 0) return 1;
  const size_t at = v.cursor;
  char* word = NextWord(v, &stop);
  if (!word) return 1;
  d.string.charsetFlags = static_cast<uint16_t>(LookupNameTable(kCharsetTable, word));
  if (!IsNameListed(kCharsetTable, word))
    NotePiece(ctx, st, at, Named(word) + " is no character-set name (" + ListedNames(kCharsetTable) +
                               "), so the item takes MultiByte");
  if (stop != 0 && SkipPastChar(v, '|')) {
    const size_t displayAt = v.cursor;
    char* display = NextWord(v, &stop);
    if (display) d.string.displayFlags = static_cast<uint16_t>(LookupNameTable(kDisplayTable, display));
    if (!display || !IsNameListed(kDisplayTable, display))
      NotePiece(ctx, st, displayAt,
                (display ? Named(display) + " is" : std::string("nothing after '|' is")) + " no display name (" +
                    ListedNames(kDisplayTable) + "), so the item takes none");
  }
  return 1;
}

int OnOptionCommand(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (NoteWithoutItem(ctx, st, item)) return 1;
  ModelToken& v = st.value;
  v.cursor = 0;
  SkipPastChar(v, '{');
  OptionCommandTexts texts;
  std::string s;
  unsigned char after = 0;
  if (NextQuotedString(v, &s, &after)) {
    texts.prefix = s;
    if (after != 0 && NextQuotedString(v, &s, &after)) texts.suffix = s;
  } else if (const std::string_view written = WrittenValue(ctx, st);
             std::count(written.begin(), written.end(), '"') > 2) {
    NotePiece(ctx, st, kWholeStatement, "its first text is empty, so its second is not read");
  } else if (after == 0) {
    NotePiece(ctx, st, kWholeStatement, "it holds no quoted text, so the item's command lines get none");
  }
  item->commandTexts = std::move(texts);
  return 1;
}

}  // namespace hlcs::core
