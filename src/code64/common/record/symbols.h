// Symbol tables of the session template: keys, value names and texts, messages and pages, with their lookups.
#pragma once

#include <cstdint>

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
struct UiControl {
  int16_t key;
  int16_t controlId;
};
struct UiPage {
  int16_t pageId;
  uint16_t key;
  uint32_t kind;
  const char* symbol;
  uint64_t templateId;
  UiControl* controls;
  uint16_t zero;
  int16_t controlCount;
};

constexpr int kKeyCount = 1771;
constexpr int kValueNameCount = 2992;
constexpr int kValueTextCount = 1367;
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
