// Symbol tables of the session template: keys, value names and texts, messages and pages, with their lookups.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::core {

struct SettingsSession;

struct KeyName {
  uint16_t settingId;  // 0 when the key is no setting
  int16_t key;
  const char* symbol;
};
struct ValueName {
  uint16_t settingId;
  uint16_t key;
  uint32_t code;
  uint64_t kind;  // 1 setting value, 0 user-interface value
  const char* symbol;
  int64_t stored;
};
struct MessageRow {
  uint16_t messageId;
  uint16_t stringId;
  uint32_t zero;
  const char* symbol;
  uint64_t reserved;
};
struct SettingRow;

// A control row of a page (record/tables/page_controls.def): the static fields of the table and the fields the
// page engine fills at run time in the session's copy. The rule modules read the same rows (ModuleControlRow).
struct UiControl {
  uint16_t key{};               // model key of the control's symbol: its setting and option node
  uint16_t controlId{};         // dialog item id in the page's template
  uint16_t kind{};              // control kind
  uint16_t aliasId{};           // 0 in the table; binding sets the control id
  uint16_t helpId{};            // context help of the control
  uint16_t tooltipId{};         // string id of the tooltip, 0 = none
  uint16_t infoTextId{};        // string id of the restriction-information icon, 0 = none
  uint16_t relatedControl{};    // another control's id, or a radio list's key
  uint16_t reserved0{};
  uint16_t command{};           // after-change command, 0 = none
  uint32_t reserved1{};
  const uint8_t* optionNode{};  // run time: the model item of the key, or none
  SettingRow* setting{};        // run time: the session's row of the bound setting, or none
  WNDPROC previousWndProc{};    // run time: the window procedure before subclassing
  const void* attribute{};      // optional attribute record; its first u16 is its type
  uint32_t flags{};
  uint16_t state{};             // bits 0-1 hidden (01), bits 2-3 disabled (01)
  uint16_t reserved2{};
  HWND window{};                // run time
  uint32_t marks{};             // run time: bit 0 lock-text icon, bit 1 no refill on the next state change
  uint16_t lockTextId{};
  uint16_t lockSetting{};
};
// A page row (record/tables/pages.def); the session's copy carries the run-time fields. The rule modules read
// the same rows (ModulePageRow).
struct UiPage {
  uint16_t pageId{};    // also the dialog template id
  uint16_t key{};
  uint16_t flags{};     // 0x1 document sheet, 0x2 device sheet, 0x4 modal, 0x20 nested sheet, 0xff00 file dialogs
  uint16_t reserved0{};
  const char* symbol{};
  uint16_t helpId{};
  UiControl* controls{};
  uint16_t reserved1{};
  int16_t controlCount{};
  HWND window{};        // run time: the page's dialog while it exists
  int32_t modalOpen{};  // run time: 1 while the page runs as a modal dialog
};

constexpr int kKeyCount = 1771;
constexpr int kValueNameCount = 2992;
constexpr int kValueTextCount = 1370;
constexpr int kMessageCount = 40;
constexpr int kPageCount = 79;
constexpr int kControlCount = 1397;

extern const KeyName kKeyTable[kKeyCount];
extern const ValueName kValueNameTable[kValueNameCount];
extern const ValueName kValueTextTable[kValueTextCount];
extern const MessageRow kMessageTable[kMessageCount];
// The template's page table; its control rows point into kControlTable.
extern UiPage kPageTemplate[kPageCount];
extern const UiControl kControlTable[kControlCount];

const KeyName* FindKeyEntryByKey(int key);
const KeyName* FindKeyEntryByName(const char* symbol);
const ValueName* FindValueNameByCode(unsigned settingId, unsigned code);
const ValueName* FindValueNameBySymbol(const char* symbol);
// FindSessionValueName - FindValueNameByCode over the session's value tables (the template's without a session).
const ValueName* FindSessionValueName(const SettingsSession* s, unsigned settingId, unsigned code);
const UiPage* FindUiPage(const SettingsSession* s, int pageId);
const UiPage* FindUiPageByName(const SettingsSession* s, const char* symbol);
const UiControl* GetUiPageControl(const UiPage* page, int index);
const UiControl* FindUiControlById(const SettingsSession* s, const UiPage* page, int controlId);
const UiControl* FindUiControlByKey(const SettingsSession* s, const UiPage* page, int key);
const UiControl* FindUiControlByName(const SettingsSession* s, const UiPage* page, const char* symbol);
int GetMessageCount(const SettingsSession* s);
const MessageRow* GetMessageRow(const SettingsSession* s, int index);
const MessageRow* FindMessageById(const SettingsSession* s, int messageId);
const MessageRow* FindMessageByName(const SettingsSession* s, const char* symbol);

}  // namespace hlcs::core
