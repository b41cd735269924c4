// The help viewer and the speaker: without either here, WinHelpW and MessageBeep are recorded for the tests.
#include <mutex>
#include <string>
#include <vector>

#include "hlcs/user_test.h"
#include "win/user.h"

namespace {

struct HelpCall {
  HWND hwnd;
  // An owned copy, so the record outlives the caller's buffer.
  std::u16string file;
  UINT command;
  ULONG_PTR data;
};

struct Recorder {
  // Guards both lists; each exported function holds it for its whole run.
  std::mutex mu;
  std::vector<HelpCall> help;
  std::vector<UINT> beeps;
};

Recorder& R() {
  static Recorder* r = new Recorder;  // kept for the process: calls may come while modules unload
  return *r;
}

}  // namespace

HLCSAPI BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT command, ULONG_PTR data) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  // A null file is stored as an empty string, because a string can't be built from a null pointer.
  // Readers can't tell the two apart.
  r.help.push_back(HelpCall{hwnd, file ? std::u16string(reinterpret_cast<const char16_t*>(file)) : std::u16string(),
                            command, data});
  return TRUE;
}

HLCSAPI BOOL WINAPI MessageBeep(UINT type) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  r.beeps.push_back(type);
  return TRUE;
}

HLCSAPI UINT HlcsGetHelpCallCount(void) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  return UINT(r.help.size());
}

// The file pointer handed out belongs to the record. Copy the text before the next WinHelpW or
// HlcsClearHelpCalls, since either may move or free it.
HLCSAPI BOOL HlcsGetHelpCall(UINT index, HLCS_HELP_CALL* out) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  if (!out || index >= r.help.size()) return FALSE;
  const HelpCall& c = r.help[index];
  *out = HLCS_HELP_CALL{c.hwnd, reinterpret_cast<LPCWSTR>(c.file.c_str()), c.command, c.data};
  return TRUE;
}

// Empties the help list only; beeps have their own clear function.
HLCSAPI void HlcsClearHelpCalls(void) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  r.help.clear();
}

HLCSAPI UINT HlcsGetBeepCount(void) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  return UINT(r.beeps.size());
}

// An index past the end answers 0, which is also the value of MB_OK, so check HlcsGetBeepCount
// first.
HLCSAPI UINT HlcsGetBeep(UINT index) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  return index < r.beeps.size() ? r.beeps[index] : 0;
}

HLCSAPI void HlcsClearBeeps(void) {
  Recorder& r = R();
  std::lock_guard<std::mutex> hold(r.mu);
  r.beeps.clear();
}
