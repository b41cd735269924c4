// The symbol tables expanded from their data files, and the linear first-match lookups over them.
#include "record/symbols.h"

#include <cstring>

#include "record/session.h"

namespace hlcs::core {

// Expands the data files into constant arrays and finds rows in them by number or by symbol, the
// first match winning. Key, value and message rows stand alone, while a page row owns a run of
// control rows that BuildPageTemplate assigns during static initialization. Lookups that take a
// session read the session's own tables; what they do without one differs, some falling back to
// the template and others finding nothing. A control is found by symbol in two steps, through the
// key table and then by key.
const KeyName kKeyTable[kKeyCount] = {
#define KEY(sid, key, sym) {sid, key, sym},
#include "record/tables/keys.def"
#undef KEY
};
const ValueName kValueNameTable[kValueNameCount] = {
#define VALUE(sid, key, code, kind, sym, stored) {sid, key, code, kind, sym, stored},
#include "record/tables/value_names.def"
};
// Uses the VALUE macro still defined from the table above, so both data files must keep the same
// columns.
const ValueName kValueTextTable[kValueTextCount] = {
#include "record/tables/value_texts.def"
#undef VALUE
};
const MessageRow kMessageTable[kMessageCount] = {
#define MESSAGE(id, str, sym) {id, str, 0, sym, 0},
#include "record/tables/messages.def"
#undef MESSAGE
};
// The page and symbol columns are dropped here. A control's page follows only from its position,
// and its symbol is reached through its key in kKeyTable.
const UiControl kControlTable[kControlCount] = {
#define CONTROL(page_, key_, sym_, id_, kind_, command_, related_, tooltip_, info_, flags_) \
  {.key = key_, .controlId = id_, .kind = kind_, .tooltipId = tooltip_, .infoTextId = info_, \
   .relatedControl = related_, .command = command_, .flags = flags_},
#include "record/tables/page_controls.def"
#undef CONTROL
};

namespace {

// Each data file holds exactly its table's rows.
constexpr int kKeyRows = 0
#define KEY(...) +1
#include "record/tables/keys.def"
#undef KEY
    ;
constexpr int kValueRows = 0
#define VALUE(...) +1
#include "record/tables/value_names.def"
    ;
constexpr int kValueTextRows = 0
#include "record/tables/value_texts.def"
#undef VALUE
    ;
constexpr int kMessageRows = 0
#define MESSAGE(...) +1
#include "record/tables/messages.def"
#undef MESSAGE
    ;
constexpr int kPageRows = 0
#define PAGE(...) +1
#include "record/tables/pages.def"
#undef PAGE
    ;
constexpr int kControlRows = 0
#define CONTROL(...) +1
#include "record/tables/page_controls.def"
#undef CONTROL
    ;
// An array with too few initializers would compile and be padded with zero rows, so the rows are
// counted separately and compared with the declared sizes.
static_assert(kKeyRows == kKeyCount && kValueRows == kValueNameCount && kValueTextRows == kValueTextCount &&
                  kMessageRows == kMessageCount && kPageRows == kPageCount && kControlRows == kControlCount,
              "symbol tables hold their row counts");

UiPage* BuildPageTemplate(UiPage* pages) {
  static const UiPage rows[kPageCount] = {
#define PAGE(id_, key_, flags_, sym_, help_, count_) \
  {.pageId = id_, .key = key_, .flags = flags_, .symbol = sym_, .helpId = help_, .controlCount = count_},
#include "record/tables/pages.def"
#undef PAGE
  };
  int start = 0;
  for (int i = 0; i < kPageCount; ++i) {
    pages[i] = rows[i];
    // The cast only fits the field's type: kControlTable is constant, so run-time fields belong in
    // a session's copy and must not be written through the template.
    pages[i].controls = const_cast<UiControl*>(kControlTable + start);
    start += rows[i].controlCount;
  }
  return pages;
}

const UiPage* PagesOf(const SettingsSession* s) {
  if (s && s->pages) return s->pages;
  return kPageTemplate;
}

// A null on either side is no match, not even with another null, so rows without a symbol are
// passed over.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

UiPage kPageTemplate[kPageCount];
// Exists for the side effect of its initializer. A static initializer in another source file may
// run earlier and would then see pages with no symbols and no controls.
static UiPage* const g_pageTemplateInit = BuildPageTemplate(kPageTemplate);

// Key 0 finds nothing, even if a row carries it.
const KeyName* FindKeyEntryByKey(int key) {
  for (const auto& row : kKeyTable)
    if (row.key == static_cast<int16_t>(key) && key != 0) return &row;
  return nullptr;
}

const KeyName* FindKeyEntryByName(const char* symbol) {
  if (!symbol) return nullptr;
  for (const auto& row : kKeyTable)
    if (Same(row.symbol, symbol)) return &row;
  return nullptr;
}

// Both arguments are cut to 16 bits, so code 0x10005 is looked up as 5, and a row whose 32-bit
// code exceeds 0xffff cannot match. Value names are searched before value texts and win when both
// hold the pair.
const ValueName* FindValueNameByCode(unsigned settingId, unsigned code) {
  uint16_t id = static_cast<uint16_t>(settingId), c = static_cast<uint16_t>(code);
  for (const auto& row : kValueNameTable)
    if (row.settingId == id && row.code == c) return &row;
  for (const auto& row : kValueTextTable)
    if (row.settingId == id && row.code == c) return &row;
  return nullptr;
}

const ValueName* FindSessionValueName(const SettingsSession* s, unsigned settingId, unsigned code) {
  if (!s || (s->valueNames == kValueNameTable && s->valueTexts == kValueTextTable))
    return FindValueNameByCode(settingId, code);
  const uint16_t id = static_cast<uint16_t>(settingId), c = static_cast<uint16_t>(code);
  // The session's tables carry no length of their own and must have as many rows as the
  // template's. A null table is skipped.
  for (const ValueName* row = s->valueNames; row && row < s->valueNames + kValueNameCount; ++row)
    if (row->settingId == id && row->code == c) return row;
  for (const ValueName* row = s->valueTexts; row && row < s->valueTexts + kValueTextCount; ++row)
    if (row->settingId == id && row->code == c) return row;
  return nullptr;
}

const ValueName* FindValueNameBySymbol(const char* symbol) {
  if (!symbol) return nullptr;
  for (const auto& row : kValueNameTable)
    if (Same(row.symbol, symbol)) return &row;
  for (const auto& row : kValueTextTable)
    if (Same(row.symbol, symbol)) return &row;
  return nullptr;
}

const UiPage* FindUiPage(const SettingsSession* s, int pageId) {
  if (!s) return nullptr;
  const UiPage* pages = PagesOf(s);
  for (int i = 0; i < kPageCount; ++i)
    if (pages[i].pageId == static_cast<uint16_t>(pageId)) return &pages[i];
  return nullptr;
}

// Unlike FindUiPage, this also works without a session, on the template's pages.
const UiPage* FindUiPageByName(const SettingsSession* s, const char* symbol) {
  const UiPage* pages = PagesOf(s);
  for (int i = 0; i < kPageCount; ++i)
    if (Same(pages[i].symbol, symbol)) return &pages[i];
  return nullptr;
}

const UiControl* GetUiPageControl(const UiPage* page, int index) {
  if (!page || index < 0 || index >= page->controlCount) return nullptr;
  return &page->controls[index];
}

namespace {
// A given page confines the search to its own controls, with no fallback to other pages, and needs
// no session. Without a page, a session is required and the pages are walked in table order, so
// the first page wins if several hold a match.
template <typename Match>
const UiControl* FindControl(const SettingsSession* s, const UiPage* page, Match match) {
  if (page) {
    for (int i = 0; i < page->controlCount; ++i)
      if (match(page->controls[i])) return &page->controls[i];
    return nullptr;
  }
  if (!s) return nullptr;
  const UiPage* pages = PagesOf(s);
  for (int p = 0; p < kPageCount; ++p)
    for (int i = 0; i < pages[p].controlCount; ++i)
      if (match(pages[p].controls[i])) return &pages[p].controls[i];
  return nullptr;
}
}  // namespace

const UiControl* FindUiControlById(const SettingsSession* s, const UiPage* page, int controlId) {
  uint16_t id = static_cast<uint16_t>(controlId);
  return FindControl(s, page, [id](const UiControl& c) { return c.controlId == id; });
}

const UiControl* FindUiControlByKey(const SettingsSession* s, const UiPage* page, int key) {
  // Key rows hold signed keys and control rows unsigned ones; the cast makes them comparable, so
  // key -5 matches a control stored with 65531.
  uint16_t k = static_cast<uint16_t>(key);
  return FindControl(s, page, [k](const UiControl& c) { return c.key == k; });
}

// An unknown symbol ends here with null. Controls sharing one key cannot be told apart this way:
// the first is returned.
const UiControl* FindUiControlByName(const SettingsSession* s, const UiPage* page, const char* symbol) {
  const KeyName* key = FindKeyEntryByName(symbol);
  return key ? FindUiControlByKey(s, page, key->key) : nullptr;
}

// Gives 0 without a session, in step with GetMessageRow, which then has no row for any index.
int GetMessageCount(const SettingsSession* s) { return s ? kMessageCount : 0; }

const MessageRow* GetMessageRow(const SettingsSession* s, int index) {
  if (!s || index < 0 || index >= kMessageCount) return nullptr;
  return &s->messages[index];
}

// Falls back to the template's messages only when there is no session; a session must have its
// message table set, with kMessageCount rows.
const MessageRow* FindMessageById(const SettingsSession* s, int messageId) {
  const MessageRow* rows = s ? s->messages : kMessageTable;
  for (int i = 0; i < kMessageCount; ++i)
    if (rows[i].messageId == static_cast<uint16_t>(messageId)) return &rows[i];
  return nullptr;
}

const MessageRow* FindMessageByName(const SettingsSession* s, const char* symbol) {
  const MessageRow* rows = s ? s->messages : kMessageTable;
  for (int i = 0; i < kMessageCount; ++i)
    if (Same(rows[i].symbol, symbol)) return &rows[i];
  return nullptr;
}

}  // namespace hlcs::core
