// The constraint interface's session and engine: option lookups, value texts, change tracking, the rebuild of the
// command base and change list, value lists, probes and watermark lines.
#pragma once

#include <cstdint>

#include "pjl_text.h"
#include "record/exc_tables.h"
#include "record/session.h"
#include "rules/model_lookup.h"
#include "win/windows.h"

namespace hlcs::exc {

using core::ExcCell;
using core::ExcOptionRow;
using core::ExcValueEntry;
using core::SettingsSession;

constexpr int kExcItemCount = 724;
constexpr uint32_t kExcLastSettingItem = 722;
constexpr uint32_t kExcBookletItem = 724;

// Option kinds and value forms of the vocabulary.
enum : uint64_t {
  kExcDerivedKind = 0x10000,
  kExcKindMask = 0x11f00,
  kExcBindingKind = 0x10800,
  kExcBookletKind = 0x11000,
  kExcForceFeedKind = 0x10100,
};
using core::kExcFormBoolean;
using core::kExcFormList;
using core::kExcFormNumeric;
using core::kExcFormText;

// Results of the constraint exports.
enum : int32_t { kExcDone = 0, kExcMore = 1, kExcFailed = -1, kExcIncomplete = -2 };

struct ExcSession {
  SettingsSession* settings;
  HANDLE printer;
  int32_t itemCount;
  uint8_t* changed;     // per item 1-724: marked
  int32_t* recorded;    // per item 1-724: the recorded value
  int32_t baseLength;   // with the zero byte; 0 when there is no base
  char* baseText;
  int32_t changeLength;
  char* changeText;
};

// Sessions ------------------------------------------------------------------------------------------------------

// IsLiveExcSession - whether p is a session that ExcGetExclusive made and ExcFreeExclusive has not freed.
bool IsLiveExcSession(const void* p);
ExcSession* OpenExcSession(const char* printer);
void FreeExcSession(ExcSession* x);
int OpenExcSessionContext(ExcSession* x, int configure);
int ResetExcSession(ExcSession* x, int reopen);
void FreeExcChangeList(ExcSession* x);

// Lookups over the vocabulary -------------------------------------------------------------------------------------

const ExcOptionRow* FindExcOption(const SettingsSession* s, const char* name, uint64_t mask);
uint32_t MapExcKey(uint32_t item);
core::ModelItemRef FindItemNodeByKey(const SettingsSession* s, uint32_t id, uint32_t variant);
const ExcValueEntry* FindValueRowForText(const SettingsSession* s, const ExcOptionRow* option, const char* command,
                                         const char* text);
// ValueRows - the option's value rows and their count (0 without a table).
int ValueRows(const ExcOptionRow* option, const ExcValueEntry** rows);

// Engine ---------------------------------------------------------------------------------------------------------

int MarkExcItem(ExcSession* x, uint32_t item, int32_t value);
bool IsExcItemMarked(const ExcSession* x, uint32_t item);
bool IsExcOptionChanged(const ExcSession* x, const ExcOptionRow* option);
void SetAndMarkItem(ExcSession* x, uint32_t item, int32_t value, int mode);
void RecordItemValues(ExcSession* x);
int ApplyCommandToSettings(ExcSession* x, const ExcOptionRow* option, const char* name, const char* value, int mode);
int CheckCommandBaseComplete(const ExcSession* x);
int EmitChangedExcItems(ExcTextBuffer* b, ExcSession* x);
int MergeSessionCommandList(ExcTextBuffer* b, const ExcSession* x, const char* base, const char* newText,
                            const char* line);
int BuildCommandString(ExcSession* x, const char* line);
int32_t BindingCode(const ExcSession* x, int32_t duplexType);
bool ForceFeedApplies(const ExcSession* x, int index);

// ParseValueText - the code of a value text by the option's form; false when the text gives none (an unknown
// list text gives code 0 and true, as a missing option).
bool ParseValueText(const SettingsSession* s, const ExcOptionRow* option, const char* text, int32_t* code);
// FormatValueText - the text of a code into out (kPjlTokenBytes); false when there is none.
bool FormatValueText(const SettingsSession* s, const ExcOptionRow* option, int32_t code, char* out);
// Atol32 - a decimal number read as the platform's 32-bit atol reads it (blanks, sign, digits; saturating).
int32_t Atol32(const char* text);

// Values, probes and watermark lines --------------------------------------------------------------------------------

bool IsExcOptionValueUsable(const SettingsSession* s, const ExcOptionRow* option, const ExcValueEntry* row);
bool TryExcOptionValue(ExcSession* x, const ExcOptionRow* option, const ExcValueEntry* row, int32_t code,
                       const char* text);
int32_t ExcValueClamp(SettingsSession* s, const ExcOptionRow* option, int32_t code);
int GetExcValueList(ExcSession* x, const ExcOptionRow* option, const char* name, int check, ExcTextBuffer* b);
int GetExcBoolTexts(ExcSession* x, const ExcOptionRow* option, const char* name, int check, ExcTextBuffer* b);
int GetExcValueRange(ExcSession* x, const ExcOptionRow* option, int check, ExcTextBuffer* b);
// GetExcOptionValueText - the option's current value text into b (with its zero byte); nothing when none.
int GetExcOptionValueText(SettingsSession* s, const ExcOptionRow* option, ExcTextBuffer* b);
int BuildWatermarkCommandList(ExcTextBuffer* b, SettingsSession* s, int kind);

// RecordSnapshot - the whole settings record saved and put back with the object (the font-list slots as they
// are then, since the record does not own the lists it points to).
class RecordSnapshot {
 public:
  explicit RecordSnapshot(SettingsSession* s);
  ~RecordSnapshot();
  RecordSnapshot(const RecordSnapshot&) = delete;
  RecordSnapshot& operator=(const RecordSnapshot&) = delete;
  bool ok() const { return copy_ != nullptr; }

 private:
  SettingsSession* s_;
  uint8_t* copy_ = nullptr;
};

// Exports' workers --------------------------------------------------------------------------------------------------

// CopyOutText - the buffer protocol: needed = n (when given); a null destination or a negative room is room 0;
// 1 when n exceeds the room, else the bytes copied and 0.
int32_t CopyOutText(const void* data, int32_t n, int32_t room, void* dest, int32_t* needed);

int32_t ExcSetCommandBaseFor(ExcSession* x, const char* text, int32_t* needed);
int32_t ExcUpdateCommandFor(ExcSession* x, const char* line, int32_t* needed);
int32_t ExcGetCommandValueFor(ExcSession* x, const char* name, int32_t check, int32_t room, char* dest,
                              int32_t* needed);
int32_t ExcGetPrinterOptionFor(ExcSession* x, const char* name, int32_t room, char* dest, int32_t* needed);
int32_t ExcGetPrinterValueFor(ExcSession* x, const char* name, int32_t room, char* dest, int32_t* needed);
int32_t ExcGetWaterMarkListFor(ExcSession* x, int32_t kind, int32_t room, char* dest, int32_t* needed);
int32_t ExcGetIniFileNameFor(const char* printer, int32_t room, char* dest, int32_t* needed);
int32_t ExcGetDriverDevmodeFor(const char* printer, uint32_t flags, int32_t room, void* dest, int32_t* needed);

// The ANSI job-settings record of ExcGetDriverDevmode.
constexpr int32_t kExcAnsiRecordSize = 1172;

}  // namespace hlcs::exc
