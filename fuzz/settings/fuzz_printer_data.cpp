// Fuzz target: arbitrary bytes as the printer-data values the stored settings keep under fixed names (font
// lists, custom media, lock groups, locked values, the locked default copy), loaded by the steps of a mode-0
// open and of the merge into one session of the installed sample printer.
// The input is a run of values: a 16-bit little-endian length, then that many bytes, for each name in turn.
#include <cstdint>
#include <string>

#include "devmode/admin_locks.h"
#include "devmode/font_lists.h"
#include "fuzz_printer.h"
#include "record/access.h"
#include "record/session.h"
#include "session/session_open.h"
#include "storage/custom_media.h"
#include "storage/setting_fields.h"
#include "storage/user_information.h"

using namespace hlcs::core;

namespace {

constexpr const char16_t* kNames[] = {
    u"DeviceFontNum",     u"DeviceFont",     u"OptionFontNum",       u"OptionFont",          u"FontTableNum",
    u"LastFontTableNum",  u"TTFontTable0",   u"DevFontTable0",       u"CustomMediaDataNum",  u"CustomMediaData",
    u"pdmLockInfo",       u"pdmLock000InfoBit", u"pdmLock001InfoBit", u"LockDefaultData",    u"LockTrayData",
    u"LockMediaData",     u"LockPrnMethodData", u"LockColorData",     u"LockNUPPOSTKindData", u"LockDuplexTypeData",
    u"Tray1Paper",
};

// The lock groups, each named by its first setting.
constexpr uint32_t kLockGroupIds[] = {Setting::pdmLockInfoLockInfo, Setting::pdmLock000InfoBitDefault,
                                      Setting::pdmLock001InfoBitColor};

HANDLE g_printer = nullptr;
SettingsSession* g_session = nullptr;
SettingsRecord g_pristine;

void Setup() {
  g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  FreeFontLists(g_session);
  g_pristine = *g_session->record;
}

}  // namespace

// The machine is installed before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!g_session) Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_session) Setup();
  // Each value is written only when it differs from the last run's (a write rewrites the printer's file).
  static std::string stored[sizeof kNames / sizeof kNames[0]];
  static bool present[sizeof kNames / sizeof kNames[0]];
  size_t at = 0;
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    LPWSTR value = const_cast<LPWSTR>(kNames[i]);
    if (at + 2 > size) {
      if (present[i]) DeletePrinterDataW(g_printer, value);
      present[i] = false;
      continue;
    }
    size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    const std::string bytes(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (present[i] && stored[i] == bytes) continue;
    if (SetPrinterDataW(g_printer, value, REG_BINARY, reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                        static_cast<DWORD>(length)) != ERROR_SUCCESS)
      abort();
    stored[i] = bytes;
    present[i] = true;
  }
  SettingsSession* s = g_session;
  *s->record = g_pristine;
  LoadFontLists(s, g_printer);
  for (uint32_t id : kLockGroupIds)
    if (const LockGroup* group = FindLockGroup(id)) TransferFieldGroup(g_printer, s, FindSettingById(s, id), 2, *group);
  LoadLockDefaultData(g_printer, s);
  LoadAdminLocks(s, g_printer);
  SetSetting(s, Setting::wdmCustomMediaMaxNum, 16);
  LoadCustomMedia(g_printer, s);
  if (!IsSettingsRecordOfModel(s->record)) abort();
  FreeFontLists(s);
  return 0;
}
