// The PJL template interpreter: the model's command groups turned into PJL text for the job's settings.
// Each producer runs twice, once without a buffer to measure the text and once to write it; the writing pass
// never goes past the buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"
#include "rules/model_lookup.h"

namespace hlcs::gr {

// The model's command groups, in the order of the image header's slots.
enum CommandGroupSlot : uint32_t { kGroupJobStart = 0, kGroupJobEnd, kGroupDocReset, kGroupPageStart, kGroupPageEnd };

// UI types of a model item (type flags without Identity and TypeUnknown) and the two flags.
enum : uint16_t {
  kUiPickOne = 1, kUiPickMany = 2, kUiBoolean = 4, kUiNumeric = 8, kUiString = 0x10,
  kUiPickPage = 0x101, kUiPickSlot = 0x201, kUiFontTable = 0x401,
  kItemIdentity = 0x1000, kItemTypeUnknown = 0x2000,
};

// PjlOutput - the text produced so far: its length, and in the writing pass the buffer and its capacity.
// Every piece is followed by a terminator in the buffer (not counted); a piece that does not fit with it
// marks the output overflowed and is not written.
struct PjlOutput {
  uint32_t position;
  char* buffer;
  uint32_t capacity;
  bool overflowed;
};

// The producers of the job header, page header and page trailer records: RunPjlTemplate on the JobStart,
// PageStart or PageEnd group of the session's model.
int32_t WriteJobHeaderTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length);
int32_t WritePageHeaderTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length);
int32_t WritePageTrailerTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length);

// RunPjlTemplate - writes (size and buffer given) or measures a command group block; negative on failure
// (also when the writing pass would go past size); the text's length through `length`.
int32_t RunPjlTemplate(core::SettingsSession* s, const uint8_t* block, uint32_t size, char* buffer,
                       uint32_t* length);
// GetCommandGroup - the block of a group slot of the session's model, or none.
const uint8_t* GetCommandGroup(const core::SettingsSession* s, CommandGroupSlot slot);
int32_t RunPjlCondition(core::SettingsSession* s, const uint8_t* block, PjlOutput* out);
int32_t RunPjlItems(core::SettingsSession* s, const uint8_t* first, PjlOutput* out);
int32_t WriteSettingCommand(core::SettingsSession* s, const uint8_t* groupItem, PjlOutput* out);
// FindOutputCommand - the first model item of the key that answers the variant (its own, or any as Identity).
core::ModelItemRef FindOutputCommand(const core::SettingsSession* s, uint16_t key, uint16_t variant);

// Formatters of the UI types (pjl_formatters.def): the value of a setting through its item's option command.
// `code` is the model value code, or for a text setting the address of its stored text.
using PjlFormatter = int32_t (*)(core::SettingsSession* s, uint64_t code, core::ModelItemRef item,
                                 const core::SettingRow* row, PjlOutput* out);
int32_t FormatPjlListValue(core::SettingsSession* s, uint64_t code, core::ModelItemRef item,
                           const core::SettingRow* row, PjlOutput* out);
int32_t FormatPjlBoolValue(core::SettingsSession* s, uint64_t code, core::ModelItemRef item,
                           const core::SettingRow* row, PjlOutput* out);
int32_t FormatPjlScaledNumber(core::SettingsSession* s, uint64_t code, core::ModelItemRef item,
                              const core::SettingRow* row, PjlOutput* out);
int32_t FormatPjlStringValue(core::SettingsSession* s, uint64_t code, core::ModelItemRef item,
                             const core::SettingRow* row, PjlOutput* out);
// FindPjlFormatter - the formatter of a UI type, or none (PickMany and unknown types produce nothing).
PjlFormatter FindPjlFormatter(uint16_t uiType);

// Appending text.
void AppendPjlText(PjlOutput* out, const char* text, size_t length);
inline void AppendPjlText(PjlOutput* out, const char* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  AppendPjlText(out, text, n);
}
// AppendPjlValue - the item's prefix, the value text and the item's suffix, each when present.
void AppendPjlValue(core::ModelItemRef item, const char* value, size_t length, PjlOutput* out);
// WritePjlSetLine - "@PJL SET ", name, " = ", value, " \r\n"; nothing without name or value.
void WritePjlSetLine(const char* name, const char* value, PjlOutput* out);
// FormatNameNumber - the name followed by n in decimal, into buffer (size bytes).
void FormatNameNumber(char* buffer, size_t size, const char* name, int n);
// WideToPjlText - the text in the system code page, at most limit bytes, PJL-safe; "" for an empty text.
void WideToPjlText(char* buffer, const char16_t* text, int limit);
// WideToQuotedPjlText - a double quote, the converted text (limit bytes), a double quote; "" for empty text.
void WideToQuotedPjlText(char* buffer, const char16_t* text, int limit);
// SanitisePjlValue - a text put into PJL keeps no line: control characters become blanks and double
// quotes single quotes (the second byte of a double-byte character is left as it is). The bytes kept.
size_t SanitisePjlValue(char* text, size_t length);

// The device-font line and the font-substitution line.
int32_t WritePjlDevFontId(core::SettingsSession* s, PjlOutput* out);
int32_t WritePjlSubFontTable(core::SettingsSession* s, uint32_t code, core::ModelItemRef item, PjlOutput* out);

// Settings whose PJL value is no function of the stored value alone: their special kind decides. Non-zero
// when the kind was handled (nothing else is then written for the setting).
int32_t WritePjlSpecialValue(core::SettingsSession* s, const core::SettingRow* row, uint64_t code,
                             core::ModelItemRef item, PjlOutput* out);

}  // namespace hlcs::gr
