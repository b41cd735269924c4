// Fixed record fields with their own accessors, and the core's shared constant tables.
#pragma once

#include <cstdint>

#include "settings/session.h"

namespace hlcs::core {

// Private state bytes (ids 705-722, record bytes 1218-1235). Session forms address the current record.
#define HLCS_STATE_BYTES(X)                                                                                         \
  X(ZEInstalled, Setting::pdmZEInstalled)                                                                           \
  X(CallSrc, Setting::pdmCallSrc) X(OSKind, Setting::pdmOSKind) X(BatchInst, Setting::pdmBatchInst)                 \
      X(PrintLog, Setting::pdmPrintLog) X(BiDirect, Setting::pdmBiDirect) X(NoPermission, Setting::pdmNoPermission) \
          X(PresentUIMode, Setting::pdmPresentUIMode) X(BidiSupport, Setting::pdmBidiSupport)                       \
              X(ServerClientMode, Setting::pdmServerClientMode) X(UserCodeFIX, Setting::pdmUserCodeFIX)             \
                  X(UserCodeGet, Setting::pdmUserCodeGet) X(GDInstalled, Setting::pdmGDInstalled)                   \
                      X(PropertyType, Setting::pdmPropertyType) X(UserCodeDLL, Setting::pdmUserCodeDLL)             \
                          X(Tse, Setting::pdmTSE) X(Admin, Setting::pdmAdmin) X(BidiFunc, Setting::pdmBidiFunc)
#define HLCS_DECLARE_STATE(name, id)                      \
  void SetPdm##name(SettingsSession* s, uint8_t value);   \
  uint8_t GetPdm##name(const SettingsSession* s);         \
  void SetRecordPdm##name(SettingsRecord* r, uint8_t value); \
  uint8_t GetRecordPdm##name(const SettingsRecord* r);
HLCS_STATE_BYTES(HLCS_DECLARE_STATE)
#undef HLCS_DECLARE_STATE

uint32_t GetRecordModelMark(const SettingsRecord* r);
uint32_t GetRecordPrivateSize(const SettingsRecord* r);
uint32_t GetRecordVersion(const SettingsRecord* r);
uint8_t GetRecordMachineId(const SettingsRecord* r);
uint8_t GetRecordDriverType(const SettingsRecord* r);
uint32_t GetRecordFrontFunc(const SettingsRecord* r);
void SetRecordFrontFunc(SettingsRecord* r, uint32_t v);
uint16_t GetRecordQualityFunc(const SettingsRecord* r);
void SetRecordQualityFunc(SettingsRecord* r, uint16_t v);
uint32_t GetRecordHidden2Func(const SettingsRecord* r);
void SetRecordHidden2Func(SettingsRecord* r, uint32_t v);
uint32_t GetRecordSupportFunc2Select(const SettingsRecord* r);
void SetSupportFunc2SelectJobComplete(SettingsRecord* r, int on);
void SetSupportFunc2SelectJobErr(SettingsRecord* r, int on);
uint8_t GetRecordLockPrnMethod(const SettingsRecord* r);
void SetRecordLockPrnMethod(SettingsRecord* r, uint8_t v);

struct ResolutionRow { int16_t code; uint16_t horizontal; uint16_t vertical; };
struct LanguageRow { uint16_t index; uint8_t primaryLang; uint8_t zero; const char16_t* code; };
struct AllowedValueRow { uint32_t settingId; uint32_t count; const int32_t* values; uint32_t source; };
struct ValueListRow { int16_t key; uint16_t zero; uint32_t count; const int32_t* values; };
struct SettingControlRow { uint16_t settingId; uint16_t pageId; uint16_t controlId; };
struct CustomMediaRow { uint16_t slot; uint16_t key; uint16_t quotaId; uint16_t nameId; uint16_t charsetId; };
struct CommandSettingPair { uint16_t command; uint16_t settingId; };

// Sources of an allowed-value row's values.
enum : uint32_t { kAllowedNotExact = 0, kAllowedFromCodes = 1, kAllowedFromSymbols = 2 };

const ResolutionRow* GetResolutionTable();        // ended by code 0
const LanguageRow* GetLanguageTable();            // ended by index 0xffff
const AllowedValueRow* GetAllowedValueTable();    // 259 rows, ended by id 0
const SettingControlRow* GetSettingControlTable();  // ended by a zero row
int GetSettingControlCount();
const CustomMediaRow* GetCustomMediaTable();      // 16 rows and a zero row
const CommandSettingPair* GetCommandSettingPairs();  // 1,976 rows and a zero row
// The value lists of GetValueListByIndex that the core reads by name.
namespace ValueList {
enum Id : int {
  ShortEdgeDuplexTypes = 0,  // duplex types bound on the short edge in portrait
  LongEdgeDuplexTypes = 1,   // the other duplex types
  FontListSettings = 2,      // the font-list settings and their counts
  ShortEdgeTo17 = 9,         // duplex types whose short-edge form is 17
  ShortEdgeTo20 = 10,        // ... is 20
  LongEdgeTo19 = 11,         // duplex types whose long-edge form is 19
  LongEdgeTo22 = 12,         // ... is 22
};
}  // namespace ValueList
const ValueListRow* GetValueListByIndex(int n);
int IsAllowedValue(uint32_t settingId, int32_t value);
// IsAllowedValueExact - 1 when the setting's allowed-value row lists its values exactly, 0 for a row
// that the value-code list and the value symbols do not reproduce (or no row).
int IsAllowedValueExact(uint32_t settingId);
int IsAllowedValueByIndex(int n, int32_t value);
int IsSpecialTrayCode(int code);
int IsPaperSizeInModelList(const SettingsSession* s, int paperCode);
void SetOneStepOptionNum(uint32_t settingId, int answerCode, int* state, SettingsSession* s);
void SetDefaultPrintMacro(int resolution, SettingsSession* s);
void SetDriverTypeText(SettingsSession* s);
int IsUserCodeSwitchOn();
int IsJobFeatureSwitchOn();

// Constraint-interface counts (fixed answers).
int GetExcRequiredCommandCount();
const int32_t* GetExcRequiredCommands();
int GetExcKeyMapCount();
int GetExcWatermarkCount();

}  // namespace hlcs::core
