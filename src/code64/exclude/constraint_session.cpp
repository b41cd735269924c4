// Constraint-interface sessions (a printer held open with a settings session, the change marks, the command base
// and the change list), the registry of live sessions, and the workers of the constraint exports.
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "constraint.h"
#include "devmode/job_code.h"
#include "devmode_export.h"
#include "item_api.h"
#include "record/access.h"
#include "record/record.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "shared_services.h"
#include "storage/identity.h"
#include "storage/option_discovery.h"
#include "storage/printer_info.h"
#include "storage/user_lists.h"

namespace hlcs::exc {

using namespace core;

namespace {

constexpr uint32_t kUserCodeItem = 1;
constexpr uint32_t kUserCodeKind = 1;
constexpr int kUserCodeChars = 8;
// Stored kinds start at 1 while the kind argument of the watermark export starts at 0: text is 1
// here and 0 there, image is 2 here and 1 there.
constexpr int32_t kWatermarkKindText = 1, kWatermarkKindImage = 2;

// Live sessions: a pointer from outside is used only while it is one of these.
std::mutex g_liveLock;
// Holds addresses only and owns nothing. Every caller takes g_liveLock first, and a new caller
// must do the same.
std::unordered_set<const void*>& LiveSessions() {
  // An object, not a leaked allocation: the library can be unloaded and loaded again.
  static std::unordered_set<const void*> live;
  return live;
}

// Nulling the pointer makes a repeated call harmless. OpenExcSessionContext depends on that, since
// it also runs for a new session that has no settings yet.
void CloseSettings(ExcSession* x) {
  if (!x->settings) return;
  DestroySettingsSession(x->settings, CloseMode::Free);
  x->settings = nullptr;
  PurgeSessionCache(1);
}

void SetNeeded(int32_t* needed, int32_t n) {
  if (needed) *needed = n;
}

// The length comes from the buffer, not from a search for a zero, because the lists contain zeros
// between their entries.
int32_t CopyOutBuffer(const ExcTextBuffer& b, int32_t room, char* dest, int32_t* needed) {
  return CopyOutText(b.text, b.length, room, dest, needed);
}

// A printer opened by an ANSI name, closed with the object.
struct NamedPrinter {
  HANDLE h = nullptr;
  explicit NamedPrinter(const char* name) {
    char16_t wide[kPrinterNameChars];
    // A name that does not convert and a printer that does not open both leave h null, so users
    // test h alone and the destructor closes only a handle that was really opened.
    if (!ToWidePrinterName(name, wide, kPrinterNameChars) || !OpenPrinterW(wide, &h, nullptr)) h = nullptr;
  }
  ~NamedPrinter() {
    if (h) ClosePrinter(h);
  }
  // A copy would close the same handle a second time.
  NamedPrinter(const NamedPrinter&) = delete;
  NamedPrinter& operator=(const NamedPrinter&) = delete;
};

}  // namespace

// Common ending of the text and record answers. The size is reported before the room is tested, so
// a call with too little room still learns what it needs: 12 bytes into room for 8 sets needed to
// 12, writes nothing and returns kExcMore. An empty answer is kExcDone even with a null dest.
int32_t CopyOutText(const void* data, int32_t n, int32_t room, void* dest, int32_t* needed) {
  SetNeeded(needed, n);
  // A null dest or a negative room counts as no room, so memcpy is reached only with a real
  // destination and a positive size.
  if (!dest || room < 0) room = 0;
  if (n > room) return kExcMore;
  if (n > 0) std::memcpy(dest, data, static_cast<size_t>(n));
  return kExcDone;
}

bool IsLiveExcSession(const void* p) {
  if (!p) return false;
  std::lock_guard<std::mutex> hold(g_liveLock);
  return LiveSessions().count(p) != 0;
}

// Replaces the settings session with a new one on the printer handle already held. Returns 0, or
// -1 with settings left null. The configure value goes on to AutoConfigureDevice: 1 when the
// session is first opened, 0 on a reset.
int OpenExcSessionContext(ExcSession* x, int configure) {
  // The old settings must go first, since the next line overwrites the only pointer to them.
  CloseSettings(x);
  x->settings = OpenSettingsSession(x->printer, x->printer, 0, kKindConstraint);
  if (!x->settings) return -1;
  AutoConfigureDevice(x->settings, configure);
  char16_t code[32] = {};
  if (QueryJobCodeItemForPrinter(x->printer, kUserCodeItem, kUserCodeKind, code, sizeof code) && code[0]) {
    // The buffer takes up to 32 characters but the setting gets at most 8, so "ABCDEFGHIJ" is
    // stored as "ABCDEFGH". With no code, or an empty one, the setting stays as the new session
    // has it.
    code[kUserCodeChars] = 0;
    if (SettingRow* row = FindSettingById(x->settings, Setting::pdmUserCode)) WriteSettingString(x->settings, row, code);
  }
  return 0;
}

// Text and length are cleared together because the exports read them as a pair.
void FreeExcChangeList(ExcSession* x) {
  FreeMem(x->changeText);
  x->changeText = nullptr;
  x->changeLength = 0;
}

// Forgets marks, recorded values, change list and base. Both mark arrays must exist. With reopen
// set the settings are opened anew as well, and the result is -1 if that fails; without it the
// settings stay as they are.
int ResetExcSession(ExcSession* x, int reopen) {
  std::memset(x->changed, 0, kExcItemCount);
  std::memset(x->recorded, 0, sizeof(int32_t) * kExcItemCount);
  FreeExcChangeList(x);
  FreeMem(x->baseText);
  x->baseText = nullptr;
  x->baseLength = 0;
  return reopen ? OpenExcSessionContext(x, 0) : 0;
}

// Also cleans up a session that OpenExcSession could not complete, so each member may still be
// null. Such a session was never registered, and erasing it from the set changes nothing.
void FreeExcSession(ExcSession* x) {
  if (!x) return;
  {
    // The pointer leaves the registry before any memory is released, so later lookups already fail
    // while the members are being freed.
    std::lock_guard<std::mutex> hold(g_liveLock);
    LiveSessions().erase(x);
  }
  // The reset clears both arrays, so it runs only if both were allocated. It passes 0 because new
  // settings would be pointless here.
  if (x->changed && x->recorded) ResetExcSession(x, 0);
  FreeExcChangeList(x);
  FreeMem(x->changed);
  FreeMem(x->recorded);
  // The settings session was opened on the printer handle, so it is closed before the handle is.
  CloseSettings(x);
  if (x->printer) ClosePrinter(x->printer);
  FreeMem(x);
}

ExcSession* OpenExcSession(const char* printer) {
  char16_t wide[kPrinterNameChars];
  if (!ToWidePrinterName(printer, wide, kPrinterNameChars)) return nullptr;
  // Zeroed memory makes every pointer null, which lets FreeExcSession handle a failure at any
  // later step.
  auto* x = static_cast<ExcSession*>(AllocZero(sizeof(ExcSession)));
  if (!x) return nullptr;
  if (!OpenPrinterW(wide, &x->printer, nullptr)) x->printer = nullptr;
  x->itemCount = kExcItemCount;
  x->changed = static_cast<uint8_t*>(AllocZero(kExcItemCount));
  x->recorded = static_cast<int32_t*>(AllocZero(sizeof(int32_t) * kExcItemCount));
  if (!x->printer || !x->changed || !x->recorded || OpenExcSessionContext(x, 1) != 0) {
    FreeExcSession(x);
    return nullptr;
  }
  // Registration comes last, so a pointer passes IsLiveExcSession only once its arrays, printer
  // and settings are all in place.
  std::lock_guard<std::mutex> hold(g_liveLock);
  LiveSessions().insert(x);
  return x;
}

// Starts from fresh settings, applies each PJL line of the text, checks the result for
// completeness, keeps a copy of the text and builds the first change list. On success needed holds
// the size of that list, not of the base.
int32_t ExcSetCommandBaseFor(ExcSession* x, const char* text, int32_t* needed) {
  SetNeeded(needed, 0);
  if (ResetExcSession(x, 1) != 0) return kExcFailed;
  // A null text still clears the previous base, because the reset has already run.
  if (!text) return kExcIncomplete;
  char name[kPjlTokenBytes], value[kPjlTokenBytes];
  for (const char* p = text;;) {
    // The parser returns the bytes it used, 0 at the end of the text and a negative number for a
    // line it refuses.
    const int used = ParsePjlSetLine(p, name, value);
    if (used == 0) break;
    if (used < 0) {
      // No half-applied settings stay behind a refused base: the session starts again as without one.
      ResetExcSession(x, 1);
      return kExcFailed;
    }
    p += used;
    // A line whose option is not in the table for these uses is passed over, and the lines after
    // it still apply.
    if (const ExcOptionRow* option = FindExcOption(x->settings, name, kExcUseCommand | kExcUsePrinterOptions))
      ApplyCommandToSettings(x, option, name, value, 0);
  }
  const size_t length = std::strlen(text);
  // Completeness can only be judged after all lines are applied. The length limit leaves room for
  // the terminating zero, so length + 1 still fits the int32_t stored below.
  if (CheckCommandBaseComplete(x) != 0 || length == 0 || length >= INT32_MAX) {
    ResetExcSession(x, 1);
    return kExcIncomplete;
  }
  x->baseText = static_cast<char*>(AllocZero(length + 1));
  if (!x->baseText) return kExcFailed;
  std::memcpy(x->baseText, text, length);
  x->baseLength = static_cast<int32_t>(length + 1);
  const int result = BuildCommandString(x, nullptr);
  SetNeeded(needed, x->changeLength);
  return result;
}

// Applies one changed line on top of the base and builds a new change list. A null line returns at
// once and leaves both needed and the pending list alone.
int32_t ExcUpdateCommandFor(ExcSession* x, const char* line, int32_t* needed) {
  if (!line) return kExcDone;
  SetNeeded(needed, 0);
  // The pending list is dropped before the line is parsed, so a refused line also leaves none
  // behind.
  FreeExcChangeList(x);
  char name[kPjlTokenBytes], value[kPjlTokenBytes];
  // Unlike in the base text, a result of 0 is a failure here, because exactly one usable line is
  // expected.
  if (ParsePjlSetLine(line, name, value) <= 0) return kExcFailed;
  const ExcOptionRow* option = FindExcOption(x->settings, name, kExcUseCommand);
  if (!option || !IsExcOptionChanged(x, option)) return kExcDone;
  ApplyCommandToSettings(x, option, name, value, 1);
  const int result = BuildCommandString(x, line);
  SetNeeded(needed, x->changeLength);
  return result;
}

int32_t ExcGetCommandValueFor(ExcSession* x, const char* name, int32_t check, int32_t room, char* dest,
                              int32_t* needed) {
  SetNeeded(needed, 0);
  const ExcOptionRow* option = FindExcOption(x->settings, name, kExcUseCommand);
  // An unknown option, or with check one that IsExcOptionChanged rejects, is an empty answer and
  // not an error: needed stays 0 and dest is untouched.
  if (!option || (check && !IsExcOptionChanged(x, option))) return kExcDone;
  ScopedExcText list;
  if (InitExcCommandBuffer(&list) != 0) return kExcFailed;
  int rc = 0;
  switch (option->valueForm) {
    case kExcFormList: rc = GetExcValueList(x, option, name, check, &list); break;
    case kExcFormBoolean: rc = GetExcBoolTexts(x, option, name, check, &list); break;
    case kExcFormNumeric: rc = GetExcValueRange(x, option, check, &list); break;
    // A form without a builder leaves the list empty and rc at 0.
    default: break;
  }
  if (rc != 0) return kExcFailed;
  return CopyOutBuffer(list, room, dest, needed);
}

int32_t ExcGetPrinterOptionFor(ExcSession* x, const char* name, int32_t room, char* dest, int32_t* needed) {
  SetNeeded(needed, 0);
  const ExcOptionRow* option = FindExcOption(x->settings, name, kExcUsePrinterOptions);
  const ExcValueEntry* rows;
  const int n = option ? ValueRows(option, &rows) : 0;
  if (n <= 0) return kExcDone;
  ScopedExcText list;
  if (InitExcCommandBuffer(&list) != 0) return kExcFailed;
  for (int i = 0; i < n; ++i) {
    // An option without its own command has rows that each carry one, so only the rows for the
    // requested name belong to the answer.
    if (!option->command && (!rows[i].command || std::strcmp(rows[i].command, name) != 0)) continue;
    if (!IsExcOptionValueUsable(x->settings, option, &rows[i])) continue;
    if (AppendExcCommandText(&list, rows[i].name) != 0 || AppendExcChar(&list, 0) != 0) return kExcFailed;
  }
  // Each name ends with a zero and one more zero closes the list: name, zero, name, zero, zero.
  // With no names nothing is copied, not even the closing zero, and needed stays 0.
  if (list.length == 0) return kExcDone;
  if (AppendExcChar(&list, 0) != 0) return kExcFailed;
  return CopyOutBuffer(list, room, dest, needed);
}

int32_t ExcGetPrinterValueFor(ExcSession* x, const char* name, int32_t room, char* dest, int32_t* needed) {
  SetNeeded(needed, 0);
  const ExcOptionRow* option = FindExcOption(x->settings, name, kExcUsePrinterValue);
  if (!option) return kExcDone;
  ScopedExcText text;
  if (InitExcCommandBuffer(&text) != 0 || GetExcOptionValueText(x->settings, option, &text) != 0) return kExcFailed;
  return CopyOutBuffer(text, room, dest, needed);
}

int32_t ExcGetWaterMarkListFor(ExcSession* x, int32_t kind, int32_t room, char* dest, int32_t* needed) {
  SettingsSession* s = x->settings;
  if (!s) return kExcFailed;
  ScopedExcText list;
  if (InitExcCommandBuffer(&list) != 0) return kExcFailed;
  {
    // Loading the stamps rewrites the watermark settings of the third block: the whole record is put back.
    RecordSnapshot record(s);
    // Without a copy the record could not be put back, so no stamp is selected.
    if (!record.ok()) return kExcFailed;
    const int count = GetStampCount(s);
    for (int n = 0; n < count; ++n) {
      SelectStampWithoutTexts(s, n);
      const int32_t entryKind = static_cast<int32_t>(GetSetting(s, Setting::pdmWmKind));
      // Pairs the stored kind with the requested one: 1 with 0 for text, 2 with 1 for images.
      if (!((entryKind == kWatermarkKindText && kind == 0) || (entryKind == kWatermarkKindImage && kind == 1))) continue;
      if (BuildWatermarkCommandList(&list, s, kind) != 0) break;
    }
  }
  if (list.length == 0) {
    SetNeeded(needed, 0);
    return kExcDone;
  }
  // BuildWatermarkCommandList already closes each stamp's group with a zero; this one closes the
  // list of groups.
  if (AppendExcChar(&list, 0) != 0) return kExcFailed;
  return CopyOutBuffer(list, room, dest, needed);
}

int32_t ExcGetIniFileNameFor(const char* printer, int32_t room, char* dest, int32_t* needed) {
  NamedPrinter p(printer);
  if (!p.h) return kExcFailed;
  // A terminal server keeps the settings INI per user, any other system in the printer's data folder.
  char16_t path[MAX_PATH] = {};
  if (!ExcGetIniFileNameWorker(path, MAX_PATH, IsTerminalServerCached(p.h) ? 1 : 0, p.h)) return kExcFailed;
  char ansi[MAX_PATH] = {};
  if (WideToAnsi(path, ansi, MAX_PATH) <= 0) return kExcFailed;
  const size_t len = std::strlen(ansi);
  // The length includes the terminating zero, but an empty path is reported as 0 bytes.
  return CopyOutText(ansi, len ? static_cast<int32_t>(len + 1) : 0, room, dest, needed);
}

// Needs room for the full ANSI record. The room is tested before the flags and the printer, so a
// size query gets kExcMore whatever those are.
int32_t ExcGetDriverDevmodeFor(const char* printer, uint32_t flags, int32_t room, void* dest, int32_t* needed) {
  SetNeeded(needed, kExcAnsiRecordSize);
  if (room < kExcAnsiRecordSize || !dest) return kExcMore;
  if (flags != DevmodeFlag::Defaults) return kExcFailed;
  char16_t wide[kPrinterNameChars];
  if (!ToWidePrinterName(printer, wide, kPrinterNameChars)) return kExcFailed;
  NamedPrinter p(printer);
  if (!p.h) return kExcFailed;
  SettingsSession* s = OpenSettingsSession(p.h, p.h, 0, kKindConstraint);
  if (!s) return kExcFailed;
  CopyTextBounded(s->work->printerName, kPrinterNameChars, wide);
  uint8_t record[kDevmodeSize] = {};
  const int32_t built = GetDevmodeForApi(s, DevmodeFlag::Defaults, record);
  // The temporary session is closed before the result is looked at, so the failure return below
  // has nothing left to release.
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  if (built != static_cast<int32_t>(kDevmodeSize)) return kExcFailed;
  // The ANSI layout: names of 32 bytes in place of 32 UTF-16 characters.
  constexpr size_t kNameChars = 32, kFixedBytes = 38, kFormName = 102, kAfterForm = 166, kExtra = 70;
  auto* out = static_cast<uint8_t*>(dest);
  std::memset(out, 0, kExcAnsiRecordSize);
  // At most 31 bytes are copied into a zeroed record, so the name keeps its terminating zero.
  std::memcpy(out, printer, strnlen(printer, kNameChars - 1));
  // The wide name takes bytes 0 to 63, so the fixed fields at 64 to 101 move to 32 to 69.
  std::memcpy(out + kNameChars, record + 2 * kNameChars, kFixedBytes);
  uint16_t extra;
  std::memcpy(&extra, record + kExtra, 2);
  extra = static_cast<uint16_t>(extra - 64);
  std::memcpy(out + kNameChars + (kExtra - 2 * kNameChars), &extra, 2);
  // One character more than the field holds, so a form name that fills all 32 is still terminated.
  char16_t form[kNameChars + 1] = {};
  std::memcpy(form, record + kFormName, 2 * kNameChars);
  WideToAnsi(form, reinterpret_cast<char*>(out + kNameChars + kFixedBytes), static_cast<int>(kNameChars));
  // What follows the form name moves from offset 166 to 102: 32 bytes are saved by each of the two
  // names.
  std::memcpy(out + kNameChars + kFixedBytes + kNameChars, record + kAfterForm, kDevmodeSize - kAfterForm);
  return kExcDone;
}

}  // namespace hlcs::exc
