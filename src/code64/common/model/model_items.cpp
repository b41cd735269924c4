// Item statements of the model description: OpenUI blocks, options, defaults, value records and command texts.
#include "model/model_items.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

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

// AppendItemOption - appends unless an option with that value is already listed.
void AppendItemOption(std::vector<ItemOption>& options, ItemOption&& option) {
  if (FindItemOption(options, option.value)) return;
  options.push_back(std::move(option));
}

// ParseUiType - the type flags of an OpenUI value; an Identity item's variant gets the repeated key.
uint16_t ParseUiType(ModelToken& value, ModelItem* item) {
  SkipBlanks(value);
  size_t start = value.cursor;
  while (value.Cur() && value.Cur() != '|' && !HasClass(value.Cur(), kClassBlank | kClassLineEnd)) ++value.cursor;
  std::string word = value.text.substr(start, value.cursor - start);
  int32_t type = word.size() > 15 ? 1 : LookupNameTable(kUiTypeTable, word.c_str());
  if (!value.Cur()) return static_cast<uint16_t>(type);
  auto symbolAfter = [&]() {
    SkipBlanks(value);
    size_t s = value.cursor;
    while (value.Cur() && !HasClass(value.Cur(), kClassBlank | kClassLineEnd)) ++value.cursor;
    return value.text.substr(s, value.cursor - s);
  };
  if (type == kTypeIdentity) {
    while (value.Cur() && HasClass(value.Cur(), kClassBlank)) ++value.cursor;
    if (value.Cur() == '*') {
      ++value.cursor;
      std::string sym = symbolAfter();
      uint16_t key = 0, setting = 0;
      if (LookupKeySymbol(sym.c_str(), &key, &setting)) item->variant = key;
    }
    return static_cast<uint16_t>(type);
  }
  size_t bar = value.text.find('|', value.cursor);
  if (bar != std::string::npos) {
    value.cursor = bar + 1;
    std::string flag = symbolAfter();
    type |= LookupNameTable(kUiTypeTable, flag.c_str());
  }
  return static_cast<uint16_t>(type);
}

// IdListEntries - the options of an "IDList { ... }" value, made on line `line`.
void IdListEntries(ModelToken& v, ModelItem* item, uint32_t line) {
  if (!SkipPastChar(v, '{')) return;
  auto& options = DataOf(item).options;
  for (;;) {
    SkipBlanks(v);
    unsigned char b = v.Cur();
    if (b == 0 || b == '}') return;
    ItemOption option;
    option.line = line;
    unsigned char stop = 0;
    if (b == '{') {
      ++v.cursor;
      char* sym = NextWord(v, &stop);
      if (!sym || !LookupValueSymbol(sym, &option.value)) return;
      std::string cmd;
      unsigned char after = 0;
      if (NextQuotedString(v, &cmd, &after)) option.command = std::move(cmd);
      if (after != '}') return;
      SkipPastChar(v, '}');
      AppendItemOption(options, std::move(option));
      continue;
    }
    char* sym = NextWord(v, &stop);
    if (!sym || !LookupValueSymbol(sym, &option.value)) return;
    AppendItemOption(options, std::move(option));
    if (stop == '}' || stop == 0) return;
  }
}

}  // namespace

ModelParseContext::ModelParseContext() : slots(kSlotCount, nullptr) {}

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

int32_t GetHeaderItemDefault(unsigned settingId, const ModelParseContext& ctx) {
  const ModelItem* item = nullptr;
  int slot = SlotIndex(settingId);
  if (slot >= 0) {
    item = ctx.slots[slot];
  } else {
    for (const auto& it : ctx.items)
      if (it->settingId == settingId) {
        item = it.get();
        break;
      }
  }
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
    item->keyword = key;
    item->settingId = setting;
    st.value.cursor = 0;
    item->typeFlags = ParseUiType(st.value, item.get());
    item->data = std::make_shared<ItemData>();
    if (item->typeFlags & kTypeIdentity) {
      ModelItem* repeated = item->variant ? FindItemByKey(ctx, item->variant) : nullptr;
      if (repeated) {
        item->typeFlags |= repeated->typeFlags;
        item->def = repeated->def;
        item->data = repeated->data;
      }
    }
    int slot = SlotIndex(setting);
    if (slot >= 0) ctx.slots[slot] = item.get();
  }
  item->line = ctx.statementLine;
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
    if (index < options.size())
      item->def = static_cast<uint16_t>(index);
    else if (!(item->variant != 0 && item->def < options.size()))
      item->def = 0;
  }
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
  if (IsListType(item->typeFlags)) {
    if (LookupValueSymbol(word.c_str(), &code)) item->def = code;
  } else if (type == kTypeBoolean) {
    ItemData& d = DataOf(item);
    d.hasRecord = true;
    d.boolean.def = ParseBoolean(word.c_str());
  } else if (type == kTypeString) {
    if (LookupValueSymbol(word.c_str(), &code)) {
      ItemData& d = DataOf(item);
      d.hasRecord = true;
      d.string.defaultCode = code;
    }
  }
  return 1;
}

int OnItemOption(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = FindItemByKey(ctx, ctx.openKeyword);
  if (!item) return 0;
  st.value.cursor = 0;
  if (!st.option.text.empty()) {
    if (IsListType(item->typeFlags)) {
      ItemOption option;
      option.line = ctx.statementLine;
      if (!LookupValueSymbol(st.option.text.c_str(), &option.value)) return 1;
      std::string cmd;
      if (!st.value.text.empty() && NextQuotedString(st.value, &cmd, nullptr)) option.command = std::move(cmd);
      AppendItemOption(DataOf(item).options, std::move(option));
    } else if (UiTypeOf(item->typeFlags) == kTypeBoolean) {
      ItemData& d = DataOf(item);
      d.hasRecord = true;
      std::string cmd;
      if (!st.value.text.empty()) {
        std::optional<std::string> text;
        if (NextQuotedString(st.value, &cmd, nullptr)) text = std::move(cmd);
        (st.option.text == "True" ? d.boolean.trueCommand : d.boolean.falseCommand) = std::move(text);
      }
    }
    // Option statements of Numeric and String items have no place in their records: dropped.
    return 1;
  }
  unsigned char stop = 0;
  char* word = NextWord(st.value, &stop);
  if (!word || std::strcmp(word, "IDList") != 0) return 0;
  if (IsListType(item->typeFlags)) IdListEntries(st.value, item, ctx.statementLine);
  return 1;
}

int OnNumericValue(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (!item || st.value.text.empty()) return 1;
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
  if (!item || st.value.text.empty()) return 1;
  ItemData& d = DataOf(item);
  d.hasRecord = true;
  d.string.maxLength = d.string.charsetFlags = d.string.displayFlags = 0;
  ModelToken& v = st.value;
  v.cursor = 0;
  unsigned char stop = 0;
  d.string.maxLength = static_cast<uint16_t>(NextInt(v, &stop));
  if (stop == 0) return 1;
  char* word = NextWord(v, &stop);
  if (!word) return 1;
  d.string.charsetFlags = static_cast<uint16_t>(LookupNameTable(kCharsetTable, word));
  if (stop != 0 && SkipPastChar(v, '|')) {
    char* display = NextWord(v, &stop);
    if (display) d.string.displayFlags = static_cast<uint16_t>(LookupNameTable(kDisplayTable, display));
  }
  return 1;
}

int OnOptionCommand(ModelParseContext& ctx, ModelStatement& st) {
  ModelItem* item = OpenItem(ctx);
  if (!item || st.value.text.empty()) return 1;
  ModelToken& v = st.value;
  v.cursor = 0;
  SkipPastChar(v, '{');
  OptionCommandTexts texts;
  std::string s;
  unsigned char after = 0;
  if (NextQuotedString(v, &s, &after)) {
    texts.prefix = s;
    if (after != 0 && NextQuotedString(v, &s, &after)) texts.suffix = s;
  }
  item->commandTexts = std::move(texts);
  return 1;
}

}  // namespace hlcs::core
