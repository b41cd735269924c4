// Fuzz target: arbitrary bytes as the printer-data values the stored settings keep under fixed names (font
// lists, custom media, lock groups, locked values, the locked default copy), loaded by a mode-0 open.
// The input is a run of values: a 16-bit little-endian length, then that many bytes, for each name in turn.
#include <cstdint>

#include "devmode/admin_locks.h"
#include "fuzz_printer.h"
#include "record/access.h"
#include "record/session.h"
#include "session/session_open.h"
#include "storage/custom_media.h"

using namespace hlcs::core;

namespace {

constexpr const char16_t* kNames[] = {
    u"DeviceFontNum",     u"DeviceFont",     u"OptionFontNum",       u"OptionFont",          u"FontTableNum",
    u"LastFontTableNum",  u"TTFontTable0",   u"DevFontTable0",       u"CustomMediaDataNum",  u"CustomMediaData",
    u"pdmLockInfo",       u"pdmLock000InfoBit", u"pdmLock001InfoBit", u"LockDefaultData",    u"LockTrayData",
    u"LockMediaData",     u"LockPrnMethodData", u"LockColorData",     u"LockNUPPOSTKindData", u"LockDuplexTypeData",
    u"Tray1Paper",
};

HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_printer) g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  size_t at = 0;
  for (const char16_t* name : kNames) {
    LPWSTR value = const_cast<LPWSTR>(name);
    if (at + 2 > size) {
      DeletePrinterDataW(g_printer, value);
      continue;
    }
    size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    if (SetPrinterDataW(g_printer, value, REG_BINARY, const_cast<LPBYTE>(data + at), static_cast<DWORD>(length)) !=
        ERROR_SUCCESS)
      abort();
    at += length;
  }
  SettingsSession* s = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr,
                                             nullptr);
  if (!s) return 0;
  if (s->record) {
    LoadAdminLocks(s, g_printer);
    SetSetting(s, Setting::wdmCustomMediaMaxNum, 16);
    LoadCustomMedia(g_printer, s);
    if (!IsSettingsRecordOfModel(s->record)) abort();
  }
  DestroySettingsSession(s, CloseMode::Free);
  return 0;
}
