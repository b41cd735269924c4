// Test interface of the headless user services: scripted message-box answers and the record of calls.
#pragma once

#include "win/types.h"

// A message box as it was asked for. The strings stay valid until HlcsClearMessageBoxCalls.
typedef struct HLCS_MESSAGEBOX_CALL {
  HWND owner;
  LPCWSTR caption;
  LPCWSTR text;  // "" for a NULL text
  UINT style;
  WORD languageId;  // 0 unless MessageBoxExW named one
  int answer;       // what the call returned
} HLCS_MESSAGEBOX_CALL;

// Queues an answer (IDOK, IDCANCEL, IDYES, ...): each message box takes the oldest
// queued answer, returned as given.
HLCSAPI void HlcsQueueMessageBoxAnswer(int answer);
// The answer when the queue is empty; 0 (the initial state) answers the style's default button.
HLCSAPI void HlcsSetMessageBoxDefault(int answer);
// How many message boxes were recorded, and one of them in call order; FALSE past the end.
HLCSAPI UINT HlcsGetMessageBoxCallCount(void);
HLCSAPI BOOL HlcsGetMessageBoxCall(UINT index, HLCS_MESSAGEBOX_CALL* out);
// Forgets the recorded calls, the queued answers and the default answer.
HLCSAPI void HlcsClearMessageBoxCalls(void);
