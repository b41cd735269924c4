// Fixed record fields with their own accessors, and the small rules over them.
#pragma once

#include <cstdint>

#include "record/session.h"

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
// The id goes unused here, but the list passes two arguments to whichever macro it is given. The
// signatures must match those of HLCS_DEFINE_STATE, or callers would compile and then fail to
// link.
#define HLCS_DECLARE_STATE(name, id)                      \
  void SetPdm##name(SettingsSession* s, uint8_t value);   \
  uint8_t GetPdm##name(const SettingsSession* s);         \
  void SetRecordPdm##name(SettingsRecord* r, uint8_t value); \
  uint8_t GetRecordPdm##name(const SettingsRecord* r);
// The same list drives the definitions, so one new X entry yields both the declarations and the
// bodies of its four accessors.
HLCS_STATE_BYTES(HLCS_DECLARE_STATE)
#undef HLCS_DECLARE_STATE

uint32_t GetRecordModelMark(const SettingsRecord* r);
uint32_t GetRecordPrivateSize(const SettingsRecord* r);
uint32_t GetRecordVersion(const SettingsRecord* r);
uint8_t GetRecordMachineId(const SettingsRecord* r);
uint8_t GetRecordDriverType(const SettingsRecord* r);
uint32_t GetRecordFrontFunc(const SettingsRecord* r);
// The record setters take no session and ignore a null record. They change only the stored field,
// so any session bookkeeping is left to the caller.
void SetRecordFrontFunc(SettingsRecord* r, uint32_t v);
uint16_t GetRecordQualityFunc(const SettingsRecord* r);
void SetRecordQualityFunc(SettingsRecord* r, uint16_t v);
uint32_t GetRecordHidden2Func(const SettingsRecord* r);
void SetRecordHidden2Func(SettingsRecord* r, uint32_t v);
uint32_t GetRecordSupportFunc2Select(const SettingsRecord* r);
// Any nonzero value of on sets the bit and 0 clears it; the job-error bit in the same word is
// untouched.
void SetSupportFunc2SelectJobComplete(SettingsRecord* r, int on);
void SetSupportFunc2SelectJobErr(SettingsRecord* r, int on);
uint8_t GetRecordLockPrnMethod(const SettingsRecord* r);
void SetRecordLockPrnMethod(SettingsRecord* r, uint8_t v);

// Answers 0 whatever the session or paper code.
int IsPaperSizeInModelList(const SettingsSession* s, int paperCode);
// state is both read and written: start it at 0 for a new run of answers and pass the same
// variable each time. With a null state nothing happens.
void SetOneStepOptionNum(SettingsSession* s, uint32_t settingId, int answerCode, int* state);
void SetDefaultPrintMacro(SettingsSession* s, int resolution);
// Reads pdmDriverType at the time of the call, so set the type first and call again after changing
// it.
void SetDriverTypeText(SettingsSession* s);


}  // namespace hlcs::core
