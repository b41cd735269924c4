// Fixed record fields with their own accessors, and the small rules over them.
#include "record/fixed_fields.h"

#include "record/access.h"

namespace hlcs::core {

// Builds four accessors per state byte. The byte is found by the id's distance from
// pdmZEInstalled, so ids and bytes must run in step: with id 705 at byte 1218, id 710 is at byte
// 1223. The setters store straight into the record and do not go through SetSetting.
#define HLCS_DEFINE_STATE(name, id)                                                                \
  void SetPdm##name(SettingsSession* s, uint8_t value) {                                           \
    if (s && s->record) s->record->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] = value; \
  }                                                                                                \
  uint8_t GetPdm##name(const SettingsSession* s) {                                                 \
    return s && s->record ? s->record->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] : 0; \
  }                                                                                                \
  void SetRecordPdm##name(SettingsRecord* r, uint8_t value) {                                      \
    if (r) r->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] = value;                      \
  }                                                                                                \
  uint8_t GetRecordPdm##name(const SettingsRecord* r) {                                            \
    return r ? r->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] : 0;                      \
  }
HLCS_STATE_BYTES(HLCS_DEFINE_STATE)
#undef HLCS_DEFINE_STATE

uint32_t GetRecordModelMark(const SettingsRecord* r) { return r ? LoadU32(r, kOffModelMark) : 0; }
// These readers answer 0 for a null record, which a caller cannot tell from a stored 0.
uint32_t GetRecordPrivateSize(const SettingsRecord* r) { return r ? LoadU32(r, kOffPrivateSize) : 0; }
uint32_t GetRecordVersion(const SettingsRecord* r) { return r ? LoadU32(r, kOffRecordVersion) : 0; }
uint8_t GetRecordMachineId(const SettingsRecord* r) { return r ? r->bytes[kOffMachineId] : 0; }
uint8_t GetRecordDriverType(const SettingsRecord* r) { return r ? r->bytes[kOffDriverType] : 0; }
uint32_t GetRecordFrontFunc(const SettingsRecord* r) { return r ? LoadU32(r, kOffFrontFunc) : 0; }
void SetRecordFrontFunc(SettingsRecord* r, uint32_t v) {
  if (r) StoreU32(r, kOffFrontFunc, v);
}
uint16_t GetRecordQualityFunc(const SettingsRecord* r) { return r ? LoadU16(r, kOffQualityFunc) : 0; }
void SetRecordQualityFunc(SettingsRecord* r, uint16_t v) {
  if (r) StoreU16(r, kOffQualityFunc, v);
}
uint32_t GetRecordHidden2Func(const SettingsRecord* r) { return r ? LoadU32(r, kOffHidden2Func) : 0; }
void SetRecordHidden2Func(SettingsRecord* r, uint32_t v) {
  if (r) StoreU32(r, kOffHidden2Func, v);
}
uint32_t GetRecordSupportFunc2Select(const SettingsRecord* r) { return r ? LoadU32(r, kOffSupportFunc2Select) : 0; }
namespace {
// Reads the whole word, changes one bit and writes it back, so the other bits survive. From 1,
// turning bit value 2 on gives 3; turning bit value 1 off then leaves 2.
void SetSupportBit(SettingsRecord* r, uint32_t bit, int on) {
  if (!r) return;
  uint32_t v = LoadU32(r, kOffSupportFunc2Select);
  StoreU32(r, kOffSupportFunc2Select, on ? (v | bit) : (v & ~bit));
}
}  // namespace
void SetSupportFunc2SelectJobComplete(SettingsRecord* r, int on) { SetSupportBit(r, 1u, on); }
void SetSupportFunc2SelectJobErr(SettingsRecord* r, int on) { SetSupportBit(r, 2u, on); }
uint8_t GetRecordLockPrnMethod(const SettingsRecord* r) { return r ? r->bytes[kOffLockPrnMethod] : 0; }
void SetRecordLockPrnMethod(SettingsRecord* r, uint8_t v) {
  if (r) r->bytes[kOffLockPrnMethod] = v;
}

// The model paper list holds no rows in any library.
int IsPaperSizeInModelList(const SettingsSession*, int) { return 0; }

// The caller keeps state across a run of answers, and it only moves upward from 0 to 1 or 2.
// Answers 30, 105, 106 write 1, nothing, then 2. After that, no answer changes the setting again.
void SetOneStepOptionNum(SettingsSession* s, uint32_t settingId, int answerCode, int* state) {
  if (settingId != Setting::pdmSourceOptionType1Step || !state) return;
  if ((answerCode == 105 || answerCode == 30) && *state == 0) {
    // Reached only from state 0, so a later 105 or 30 cannot lower the number once 106 has raised
    // it to 2.
    SetSetting(s, Setting::pdm1StepOptionNum, 1);
    *state = 1;
  } else if (answerCode == 106 && (*state == 0 || *state == 1)) {
    // State 1 is accepted as well as 0, so 106 counts whether or not 105 or 30 came before it.
    SetSetting(s, Setting::pdm1StepOptionNum, 2);
    *state = 2;
  }
}

// A nonzero pdmUseUserMacro wins: the function then leaves pdmBalanceMacro as it is.
void SetDefaultPrintMacro(SettingsSession* s, int resolution) {
  if (GetSetting(s, Setting::pdmUseUserMacro) != 0) return;
  bool low = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  // Only the four listed resolutions give 17: 600 does, while 1200 or an unlisted 500 gives 18.
  SetSetting(s, Setting::pdmBalanceMacro, low ? 17 : 18);
}

// Rewrites the pdmOther text from the current driver type. Type 0 takes the first text and any
// other value the second; they differ only in the fourth character. Without a pdmOther row nothing
// is written.
void SetDriverTypeText(SettingsSession* s) {
  SettingRow* row = FindSettingById(s, Setting::pdmOther);
  if (!row) return;
  WriteSettingString(s, row, GetSetting(s, Setting::pdmDriverType) == 0 ? u"8203050207d014" : u"8202050207d014");
}

}  // namespace hlcs::core
