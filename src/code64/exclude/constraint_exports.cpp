// The constraint interface's exports: every session pointer is checked against the live sessions before use.
#include "constraint.h"

namespace exc = hlcs::exc;
using exc::ExcSession;

namespace {

// The registry lookup compares addresses only, so a bad pointer is never dereferenced. The cast
// happens after the lookup has succeeded, and every other pointer, null included, becomes null.
ExcSession* Live(void* p) { return exc::IsLiveExcSession(p) ? static_cast<ExcSession*>(p) : nullptr; }

}  // namespace

// ExcGetExclusive - a constraint session for a printer by ANSI name; null on failure.
HLCS_EXPORT void* WINAPI ExcGetExclusive(const char* printer) { return exc::OpenExcSession(printer); }

// ExcFreeExclusive - ends a session; anything but a live session is left alone.
HLCS_EXPORT void WINAPI ExcFreeExclusive(void* session) {
  // FreeExcSession takes the pointer out of the live set, so null and pointers no longer in the
  // set both end here without effect.
  if (ExcSession* x = Live(session)) exc::FreeExcSession(x);
}

HLCS_EXPORT int32_t WINAPI ExcSetCommandBase(void* session, const char* text, int32_t* needed) {
  ExcSession* x = Live(session);
  // A refused session returns before the worker runs, so needed keeps whatever the caller had in
  // it.
  return x ? exc::ExcSetCommandBaseFor(x, text, needed) : exc::kExcFailed;
}

HLCS_EXPORT int32_t WINAPI ExcGetCommandBase(void* session, int32_t room, char* dest, int32_t* needed) {
  ExcSession* x = Live(session);
  if (!x) return exc::kExcFailed;
  // baseLength counts the terminating zero, so a base of 10 characters needs room for 11 bytes.
  // Without a base the length is 0 and the answer is kExcDone with needed at 0.
  return exc::CopyOutText(x->baseText, x->baseText ? x->baseLength : 0, room, dest, needed);
}

HLCS_EXPORT int32_t WINAPI ExcUpdateCommand(void* session, const char* line, int32_t* needed) {
  ExcSession* x = Live(session);
  return x ? exc::ExcUpdateCommandFor(x, line, needed) : exc::kExcFailed;
}

// ExcGetCommandChange - the pending change list, which a successful copy consumes.
HLCS_EXPORT int32_t WINAPI ExcGetCommandChange(void* session, int32_t room, char* dest, int32_t* needed) {
  ExcSession* x = Live(session);
  if (!x) return exc::kExcFailed;
  const int32_t rc = exc::CopyOutText(x->changeText, x->changeText ? x->changeLength : 0, room, dest, needed);
  // Only a complete copy drops the list. After kExcMore it stays pending, so a caller can ask for
  // the size with a null dest, allocate and call again.
  if (rc == exc::kExcDone) exc::FreeExcChangeList(x);
  return rc;
}

HLCS_EXPORT int32_t WINAPI ExcGetCommandValue(void* session, const char* name, int32_t check, int32_t room, char* dest,
                                              int32_t* needed) {
  ExcSession* x = Live(session);
  // A nonzero check narrows the answer to values that pass the probe against the base; zero lists
  // values without it.
  return x ? exc::ExcGetCommandValueFor(x, name, check, room, dest, needed) : exc::kExcFailed;
}

HLCS_EXPORT int32_t WINAPI ExcGetPrinterOption(void* session, const char* name, int32_t room, char* dest,
                                               int32_t* needed) {
  ExcSession* x = Live(session);
  return x ? exc::ExcGetPrinterOptionFor(x, name, room, dest, needed) : exc::kExcFailed;
}

HLCS_EXPORT int32_t WINAPI ExcGetPrinterValue(void* session, const char* name, int32_t room, char* dest,
                                              int32_t* needed) {
  ExcSession* x = Live(session);
  return x ? exc::ExcGetPrinterValueFor(x, name, room, dest, needed) : exc::kExcFailed;
}

HLCS_EXPORT int32_t WINAPI ExcGetWaterMarkList(void* session, int32_t kind, int32_t room, char* dest,
                                               int32_t* needed) {
  ExcSession* x = Live(session);
  // Kind 0 asks for text stamps and kind 1 for image stamps. Other kinds match no stamp and give
  // an empty answer.
  return x ? exc::ExcGetWaterMarkListFor(x, kind, room, dest, needed) : exc::kExcFailed;
}

HLCS_EXPORT int32_t WINAPI ExcGetIniFileName(const char* printer, int32_t room, char* dest, int32_t* needed) {
  // No session is involved: the worker opens the printer by name and closes it before returning.
  return exc::ExcGetIniFileNameFor(printer, room, dest, needed);
}

HLCS_EXPORT int32_t WINAPI ExcGetDriverDevmode(const char* printer, uint32_t flags, int32_t room, void* dest,
                                               int32_t* needed) {
  // The record size is fixed, so needed is filled in even when the printer cannot be opened.
  return exc::ExcGetDriverDevmodeFor(printer, flags, room, dest, needed);
}
