// Small services the capability and status items share: fixed tables, text checks, model INI switches,
// user-interface and font tests, remembered job fields and a custom paper size from an item record.
#pragma once

#include <atomic>
#include <cstdint>

#include "item_api.h"

namespace hlcs::exc {

struct ItemFunctionRow {
  uint32_t item;
  uint16_t setting;
  uint16_t reserved;
  int32_t flags;  // 1: changes do not count while the switch's node is hidden or denied; 2: see the table
};
struct StatusColor {
  uint8_t index, red, green, blue;
};
struct LoadShareType {
  int32_t group;   // the interface value
  int32_t stored;  // the stored value of pdmLoadShare
  uint16_t optionKey;
  std::atomic<int32_t>* offered;  // process-wide, only ever set
};

constexpr int kWatermarkKindCount = 4;
constexpr int kLoadShareTypeCount = 6;
constexpr int kTraySlotCount = 32;
// Remembered job fields of the job-code library; the exports read them with this mask.
constexpr uint32_t kRememberedJobFields = 0x389f;

// FindItemFeatureSetting - the switch setting of a status item (and its row), 0 when it has none.
uint32_t FindItemFeatureSetting(uint32_t item, const ItemFunctionRow** row = nullptr);
const int32_t* GetWatermarkKinds();  // 1, 2, 3, 128
const StatusColor* FindStatusColor(uint32_t index);
const LoadShareType* GetLoadShareTypes(int* count = nullptr);
const uint16_t* GetTrayCodeTable(int* count = nullptr);

// Text checks on ANSI texts (system code page).
bool IsAlphanumericText(const char* text);
bool IsValidNameChars(const char* text, bool allowBackslash);
bool IsValidFileNameText(const char* text);
bool IsValidPathText(const char* text);
bool IsPresetFileName(const char* text);
// FileNamePart - the text after the last backslash (the whole text without one).
const char* FileNamePart(const char* text);
// ExtensionPart - the text after the file-name part's last dot, only for a text with a backslash; else the whole
// text and length 0.
const char* ExtensionPart(const char* text, int* length);
bool IsPlainValueKind(int kind);
// IsUsableStampFile - kind 2: an absolute path of a bitmap file; kind 3: an absolute path of an existing .rpo.
bool IsUsableStampFile(SettingsSession* s, int kind, const char* path);
// WatermarkEntryExists - the per-user INI holds pdmWmKind in the section of watermark entry 256.
bool WatermarkEntryExists(SettingsSession* s);
// SelectStampWithoutTexts - loads stored watermark n with both watermark texts cleared first: the store leaves a
// text the entry does not hold as it was, which would give the entry the texts of another.
void SelectStampWithoutTexts(SettingsSession* s, int n);

// User-interface tests.
bool IsUiControlUsable(SettingsSession* s, int pageId, int controlId, int flags);
bool IsSettingNodeEnabled(SettingsSession* s, uint32_t id);
bool IsSettingNodeOnPage(SettingsSession* s, uint32_t id, int pageId);
// FontFamilyExists - a TrueType family of exactly that name (32 characters) is installed.
bool FontFamilyExists(SettingsSession* s, const char* face);

// Model INI switches (section HLCSAPI, key HLCSAPIFunc1, 0 when absent).
int ReadPrinterIniIntForSession(SettingsSession* s, const char16_t* section, const char16_t* key);
bool IsApiFunctionAllowed(SettingsSession* s, uint32_t mask);
inline bool AllowsWatermarkKind128(SettingsSession* s) { return IsApiFunctionAllowed(s, 1); }
inline bool AllowsApiFunction1(SettingsSession* s) { return IsApiFunctionAllowed(s, 2); }
inline bool AllowsApiFunction2(SettingsSession* s) { return IsApiFunctionAllowed(s, 4); }

// Remembered job fields through the job-code library.
uint32_t LoadRememberedJobFields(SettingsSession* s, uint32_t mask);
uint32_t StoreRememberedJobField(SettingsSession* s, uint32_t bit);
// ApplyCustomPaperFromRecord - dmPaperSize from the record's u32 at 4, width and length from its i16 at 8 and 12.
void ApplyCustomPaperFromRecord(SettingsSession* s, const uint8_t* record);

}  // namespace hlcs::exc
