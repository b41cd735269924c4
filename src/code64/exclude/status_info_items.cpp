// The driver-information, authentication, tray-information and chapter status items.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "caps_items.h"
#include "devmode/job_code.h"
#include "modules/chapter_api.h"
#include "modules/chapter_module.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/user_units.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/option_lists.h"
#include "rules/paper_size_limits.h"
#include "rules/predicates.h"
#include "rules/validation.h"
#include "shared_services.h"
#include "status_items.h"
#include "status_items_b.h"
#include "status_records_b.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "record/history.h"
#include "storage/user_lists.h"

namespace hlcs::exc {

using namespace core;
using namespace records;
using item::PutU32;
using item::U32;

// Driver information -------------------------------------------------------------------------------------------------

namespace {

constexpr int32_t kDriverInfoSize = sizeof(DriverInfoRecord);
// DriverInfoItemGet cuts the version out between the '=' and the next '*', so both characters must
// stay in this text.
constexpr char kCoreVersionMarker[] = "********CoreVersion=6.654********";
// These values are the sub-item numbers callers put in the record, so they must not be renumbered.
// 255 is not assigned and is treated as unknown.
enum SubItem : uint32_t {
  kVersions = 0,
  kUserCode = 246,
  kWatermarkCopy = 247,
  kPunchNames = 248,
  kIndexRotation = 249,
  kReverseCover = 250,
  kScaleCentering = 251,
  kChapter = 252,
  kBackCover = 253,
  kJobBinding = 254,
  kTrackingId = 256,
};
constexpr int kUserCodePage = 1010, kUserCodeControl = 2570;
constexpr size_t kUserCodeMax = 8;
constexpr uint32_t kJobCodeUserCodeItem = 1;
constexpr uint32_t kJobFieldUserCode = 1;
constexpr size_t kTrackingIdMax = 20;
constexpr uint32_t kOwnWatermarkNumber = 256;
constexpr uint32_t kPunchFallbackItem = 723;
constexpr char16_t kUserCodeValue[] = u"JCUserCode";

// The lowest interface version of each sub-item; sub-items without a row do nothing.
int SubItemLowestApi(uint32_t sub) {
  switch (sub) {
    case kVersions: return 0;
    case kUserCode: return 13;
    case kTrackingId: return 10;
    // Covers 247 to 254 as one range, so a new sub-item in it would also need interface version
    // 12.
    default: return sub >= kWatermarkCopy && sub <= kJobBinding ? 12 : -1;
  }
}

// An answer of 0 means the sub-item has no setting here; DriverInfoItemGet then reports the value
// 0.
uint32_t ReadOnlySetting(uint32_t sub) {
  switch (sub) {
    case kIndexRotation: return Setting::pdmExtOutputIndexRotation;
    case kReverseCover: return Setting::pdmFuncSelectReverseCover;
    case kScaleCentering: return Setting::pdmScaleCentering;
    case kChapter: return Setting::pdmFuncSelectChapter;
    case kBackCover: return Setting::pdmFuncSelectBack;
    default: return 0;
  }
}

// An empty text counts as all digits, so SetUserCode tests for length 0 itself.
bool AllDigits(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Checks usability, rights and text before it writes anything. Then it stores the code in the
// session and in one of two lasting places, depending on whether the job code library holds an
// item for this printer.
int32_t SetUserCode(SettingsSession* s, const char* text) {
  if (!IsUiControlUsable(s, kUserCodePage, kUserCodeControl, 2)) return -1;
  if (!IsUserAdmin()) {
    SetApiLastError(s, ApiError::AdminNeeded);
    return -1;
  }
  // Looking at 9 bytes is enough to tell a code that is too long from one of 8 digits, without
  // reading the rest of the field.
  const size_t length = strnlen(text, kUserCodeMax + 1);
  // Bad characters are looked for before the length is judged: "12a456789" sets BadCharacters,
  // while "123456789" is refused without setting an error here.
  for (size_t i = 0; i < length && i < kUserCodeMax; ++i)
    if (text[i] < '0' || text[i] > '9') {
      SetApiLastError(s, ApiError::BadCharacters);
      return -1;
    }
  if (length == 0 || length > kUserCodeMax || !AllDigits(text)) return -1;
  char16_t wide[kUserCodeMax + 1] = {};
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<char16_t>(text[i]);
  char held[18] = {};
  // Only whether the query succeeds matters; the text it returns is not used.
  const bool libraryHolds = QueryJobCodeItemForPrinter(s->printer, kJobCodeUserCodeItem, 1, held, sizeof held) == 1;
  WriteSettingString(s, FindSettingById(s, Setting::pdmUserCode), wide);
  if (!libraryHolds) {
    // The journal entry comes before the store, since it has to be made while the old stored value
    // is still there to be put back.
    JournalRememberedField(s, kJobFieldUserCode, Setting::pdmUserCode);
    StoreRememberedJobField(s, kJobFieldUserCode);
    return 1;
  }
  // Kept as the plain string value it has always been: readers of the printer data expect REG_SZ.
  JournalPrinterDataValue(s, kUserCodeValue);
  // The size is in bytes and includes the terminator: a code of 4 digits is stored as 2 * (4 + 1)
  // = 10 bytes.
  SetPrinterDataValue(s->printer, wide, static_cast<uint32_t>(2 * (length + 1)), REG_SZ, kUserCodeValue);
  return 1;
}

// Looks the number up among the offered watermarks, then selects that stamp and saves it into the
// scratch stamp. The current settings are pushed before and popped after, so the selection serves
// only the copy.
int32_t CopyWatermark(SettingsSession* s, uint32_t number) {
  if (number == kOwnWatermarkNumber) return -1;
  const int32_t n = CapsAnswer(s, 32, nullptr);
  if (n <= 0) return -1;
  // Room to spare: another process may add a stamp between the count and the fill.
  const uint32_t capacity = static_cast<uint32_t>(n) * 2 + 16;
  auto* list = static_cast<uint32_t*>(GlobalAlloc(GPTR, capacity * sizeof(uint32_t)));
  if (!list) {
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  const int32_t got = CapsAnswer(s, 32, list);
  bool listed = false;
  // If the second answer no longer fits the capacity, the list is not searched and the number
  // counts as not listed. For a first count of 3 the capacity is 22.
  for (int32_t i = 0; got > 0 && static_cast<uint32_t>(got) <= capacity && i < got; ++i) listed |= list[i] == number;
  GlobalFree(list);
  if (!listed) return -1;
  PushSettingsHistory(s);
  // Watermark numbers start at 1 and stamp indexes at 0, so number 3 selects stamp 2.
  SelectStampWithoutTexts(s, static_cast<int>(number) - 1);
  SaveStamp(s, kScratchStamp);
  PopSettingsHistory(s, 1);
  return 1;
}

// PunchNames - the names of the punch-hole option (or the fallback option) by the mode in the value field. The
// vocabulary binds its punch-hole option ("PUNCHHOLE", the hole kinds a finisher punches) to the punch switch;
// without names from either option nothing is written.
int32_t PunchNames(SettingsSession* s, uint8_t* record) {
  auto r = item::Read<DriverInfoRecord>(record);
  // Value 0 asks for the size, which comes back in value2; value 1 asks for the names, with the
  // buffer address in value2. Anything above 1, or a null address, is refused.
  if (r.v.value > 1 || (r.v.value == 1 && r.v.value2 == 0)) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  uint32_t option = Setting::pdmFuncSelectPunch, size = 0;
  // Called without a buffer, this only measures the names; a size of 0 leads on to the fallback
  // option.
  if (ListOptionNames(s, option, 0, nullptr, &size) == kListNoMemory) return -1;
  if (size == 0) {
    option = kPunchFallbackItem;
    if (ListOptionNames(s, option, 0, nullptr, &size) == kListNoMemory) return -1;
    if (size == 0) return kDriverInfoSize;
  }
  if (r.v.value == 0) {
    PutU32(record, offsetof(DriverInfoRecord, v.value2), size);
    return kDriverInfoSize;
  }
  // The caller's buffer address comes in a 32-bit field: it is written only when all of it is writable memory.
  void* buffer = reinterpret_cast<void*>(static_cast<uintptr_t>(r.v.value2));
  // The names are collected here first and copied to the caller only when the whole list was
  // delivered, so a failed call leaves the caller's buffer untouched. A list above 4096 bytes is
  // refused.
  char names[4096];
  if (size > sizeof names || IsBadWritePtr(buffer, size) ||
      ListOptionNames(s, option, size, names, &size) != kListDone) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  std::memcpy(buffer, names, size);
  return kDriverInfoSize;
}

}  // namespace

int32_t DriverInfoItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<DriverInfoRecord>(record);
  const int lowest = SubItemLowestApi(r.subItem);
  // A sub-item that is unknown or newer than the interface version is accepted without effect: a
  // user code set at version 12 answers 1 and stores nothing.
  if (lowest < 0 || GetApiVersion() < lowest) return 1;
  switch (r.subItem) {
    case kUserCode: {
      const char* text = nullptr;
      if (!item::FieldText(r.text, kDriverInfoTextBytes, &text)) return -1;
      return SetUserCode(s, text);
    }
    case kWatermarkCopy: return CopyWatermark(s, r.v.value);
    case kJobBinding:
      if (!Allowed(s, Setting::pdmGatherDesk, r.v.value)) return -1;
      SetSetting(s, Setting::pdmGatherDesk, r.v.value);
      return 1;
    case kTrackingId: {
      // The first 20 characters of the field, terminated and never ending inside a double-byte character.
      char first[kTrackingIdMax + 1] = {};
      // At most 20 bytes go into 21 zeroed ones, so the text is terminated even when the field
      // holds more.
      std::memcpy(first, r.text, strnlen(r.text, kTrackingIdMax));
      char id[kTrackingIdMax + 1];
      CopyAnsiBounded(first, id, static_cast<int>(sizeof id));
      return item::SetTextSetting(s, Setting::pdmTrkIdent, id) ? 1 : -1;
    }
    case kVersions: return 1;
    // Reached by the sub-items that can only be read, 248 to 253.
    default:
      SetApiLastError(s, ApiError::ReadOnly);
      return -1;
  }
}

int32_t DriverInfoItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<DriverInfoRecord>(record);
  // Job binding is the only sub-item compared. Below its interface version the set does nothing,
  // so there is nothing to compare either.
  if (r.subItem == kJobBinding && GetApiVersion() >= SubItemLowestApi(kJobBinding))
    return GetSetting(s, Setting::pdmGatherDesk) == r.v.value ? 1 : -1;
  return 1;
}

int32_t DriverInfoItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kDriverInfoSize;
  // The sub-item is input on a get as well: the caller must fill it in before the call, and it
  // decides which fields are written.
  const uint32_t sub = U32(record, offsetof(DriverInfoRecord, subItem));
  const int lowest = SubItemLowestApi(sub);
  if (lowest < 0 || GetApiVersion() < lowest) return kDriverInfoSize;
  auto* r = reinterpret_cast<DriverInfoRecord*>(record);
  switch (sub) {
    case kVersions: {
      char version[sizeof r->versionText];
      // Without model information the version text comes back empty.
      item::FromWideBounded(s->modelInfo ? s->modelInfo->Text(ModelSlot::ModelDataVersion) : u"", version,
                            static_cast<int>(sizeof version));
      std::memcpy(r->versionText, version, sizeof version);
      // With the marker above, the text starts after '=' and runs 5 characters to the first '*',
      // giving "6.654".
      const char* from = std::strchr(kCoreVersionMarker, '=') + 1;
      const size_t n = std::strcspn(from, "*");
      std::memcpy(r->text, from, n);
      r->text[n] = 0;
      return kDriverInfoSize;
    }
    case kUserCode: {
      // The value tells whether the user code control can be used; the code itself is read either
      // way.
      PutU32(record, offsetof(DriverInfoRecord, v.value),
             IsUiControlUsable(s, kUserCodePage, kUserCodeControl, 2) ? 1 : 0);
      // Brings the remembered user code into the settings first, because the text is read from
      // there.
      LoadRememberedJobFields(s, kJobFieldUserCode);
      char code[kDriverInfoTextBytes];
      item::GetTextSetting(s, Setting::pdmUserCode, code, static_cast<int>(sizeof code));
      // Without a code of 1 to 8 characters the text field stays as the caller put it.
      const size_t length = std::strlen(code);
      if (length >= 1 && length <= kUserCodeMax) std::memcpy(r->text, code, length + 1);
      return kDriverInfoSize;
    }
    case kWatermarkCopy: SetApiLastError(s, ApiError::WriteOnly); return -1;
    case kPunchNames: return PunchNames(s, record);
    case kJobBinding:
      PutU32(record, offsetof(DriverInfoRecord, v.value), static_cast<uint32_t>(GetSetting(s, Setting::pdmGatherDesk)));
      return kDriverInfoSize;
    case kTrackingId: {
      // The tracking id is always terminated: the field has room for far more than its 20 characters.
      char id[kTrackingIdMax + 1];
      item::GetTextSetting(s, Setting::pdmTrkIdent, id, static_cast<int>(sizeof id));
      std::memcpy(r->text, id, std::strlen(id) + 1);
      return kDriverInfoSize;
    }
    default: {
      const uint32_t id = ReadOnlySetting(sub);
      // A value of 0 can mean that the setting is 0, that it is not available or that the sub-item
      // has none; the caller cannot tell these apart.
      PutU32(record, offsetof(DriverInfoRecord, v.value),
             id && IsApiSettingAvailable(s, id, 0, 3) ? static_cast<uint32_t>(GetSetting(s, id)) : 0);
      return kDriverInfoSize;
    }
  }
}

// Authentication ------------------------------------------------------------------------------------------------------

namespace {

// Each value is a single bit, and the calls below journal and store one field at a time.
constexpr uint32_t kJobFieldAuthName = 2048, kJobFieldAuthPassword = 4096, kJobFieldNetworkKey = 8192;
constexpr int kNameChars = 1, kPasswordChars = 2;
constexpr int kSecureNeedsPasswordApi = 12;
constexpr size_t kNetworkKeyMax = 32;

// Folds two settings into one mode: 0 is off, 1 is on, 2 is on and secure. The secure setting is
// ignored while the first is off. NetworkKeyItemSet writes the same pairs.
uint32_t AuthMode(SettingsSession* s) {
  if (!GetSetting(s, Setting::pdmPrnFuncAuthenticationMode)) return 0;
  return GetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
}

// TextLimit - the most bytes a text may have before its NUL: the capability's limit, the record field and the
// setting, whichever is smallest.
size_t TextLimit(SettingsSession* s, int32_t capsLimit, int field, uint32_t id) {
  // With a capability limit of 128, a field of 65 bytes and a setting of 33, the result is 32: the
  // field and the setting each give up one byte for the NUL.
  size_t limit = capsLimit > 0 ? static_cast<size_t>(capsLimit) : 0;
  if (limit > static_cast<size_t>(field) - 1) limit = static_cast<size_t>(field) - 1;
  SettingRow* row = FindSettingById(s, id);
  // A setting without a row or size leaves no room, so the limit becomes 0 and any text that is
  // not empty is refused.
  const size_t room = row && row->Size() ? row->Size() - 1 : 0;
  return limit < room ? limit : room;
}

// AuthText - 1 for a text of allowed bytes within the limit; -1 (with error 11 for a bad byte) otherwise.
int AuthText(SettingsSession* s, const char* field, int width, size_t limit, int kind, bool allowEmpty) {
  const size_t length = strnlen(field, static_cast<size_t>(width));
  // Only bytes within the limit are examined, so a long text whose first part is valid is refused
  // without the character error.
  for (size_t i = 0; i < length && i < limit; ++i) {
    const char c = field[i];
    // Lead bytes of double-byte characters are refused for both kinds. The cast through int8_t
    // sign-extends, so byte 0xE9 reaches the check as 0xFFFFFFE9.
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) || !IsValidNameChar(static_cast<uint32_t>(static_cast<int8_t>(c)), kind)) {
      SetApiLastError(s, ApiError::BadCharacters);
      return -1;
    }
  }
  // A length equal to the field width means that no NUL was found; such a text is refused even if
  // the limit would admit it.
  if (length > limit || length == static_cast<size_t>(width)) return -1;
  return length > 0 || allowEmpty ? 1 : -1;
}

}  // namespace

int32_t AuthItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  if (!item::Gate(s, 89)) return -1;
  const int32_t nameLimit = CapsAnswer(s, 90, nullptr), passwordLimit = CapsAnswer(s, 91, nullptr);
  // Both limits must be real ones: 0 and -1 each count as not offered.
  if (nameLimit == 0 || nameLimit == -1 || passwordLimit == 0 || passwordLimit == -1) return -1;
  const auto r = item::Read<AuthenticationRecord>(record);
  if (AuthText(s, r.name, kAuthNameBytes,
               TextLimit(s, nameLimit, kAuthNameBytes, Setting::wdmAuthenticationUserName), kNameChars, false) != 1)
    return -1;
  // This extra rule holds for interface version 12 alone; in other versions an empty password
  // passes the check below.
  if (GetApiVersion() == kSecureNeedsPasswordApi && AuthMode(s) == 2 && r.password[0] == 0) return -1;
  if (AuthText(s, r.password, kAuthPasswordBytes,
               TextLimit(s, passwordLimit, kAuthPasswordBytes, Setting::wdmAuthenticationPassword), kPasswordChars,
               true) != 1)
    return -1;
  // Nothing is written until name and password have both passed. The settings come first because
  // the stores below save from them, and both journal entries are made before the first store.
  item::SetTextSetting(s, Setting::wdmAuthenticationUserName, r.name);
  item::SetTextSetting(s, Setting::wdmAuthenticationPassword, r.password);
  JournalRememberedField(s, kJobFieldAuthName, Setting::wdmAuthenticationUserName);
  JournalRememberedField(s, kJobFieldAuthPassword, Setting::wdmAuthenticationPassword);
  StoreRememberedJobField(s, kJobFieldAuthName);
  StoreRememberedJobField(s, kJobFieldAuthPassword);
  return 1;
}

int32_t AuthItemVerify(SettingsSession*, uint32_t, uint8_t*, uint8_t*, int) { return 1; }

// The user name and password are not handed back: the record's text fields stay as the caller put them.
int32_t AuthItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (record) PutU32(record, offsetof(AuthenticationRecord, mode), AuthMode(s));
  return static_cast<int32_t>(sizeof(AuthenticationRecord));
}

int32_t NetworkKeyItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const int32_t offered = CapsAnswer(s, 82, nullptr);
  if (offered == 0 || offered == -1) return -1;
  if (!IsUserAdmin()) {
    SetApiLastError(s, ApiError::AdminNeeded);
    return -1;
  }
  const auto r = item::Read<NetworkKeyRecord>(record);
  // Mode 2 is taken only when the capability answers exactly 2; modes 0 and 1 need no more than an
  // offer.
  if (r.mode > 2 || (r.mode == 2 && offered != 2)) return -1;
  // The key is looked at only in mode 2. It may hold up to 32 bytes of printable ASCII, 0x20 to
  // 0x7e, and a bad byte is reported ahead of an excess length.
  if (r.mode == 2) {
    const size_t length = strnlen(r.key, kNetworkKeyBytes);
    for (size_t i = 0; i < length && i < kNetworkKeyMax; ++i) {
      const auto c = static_cast<uint8_t>(r.key[i]);
      if (IsDBCSLeadByte(c) || c < 0x20 || c > 0x7e) {
        SetApiLastError(s, ApiError::BadCharacters);
        return -1;
      }
    }
    if (length > kNetworkKeyMax) return -1;
  }
  SettingRow* mode = FindSettingById(s, Setting::pdmPrnFuncAuthenticationMode);
  SettingRow* secure = FindSettingById(s, Setting::pdmPrnFuncAuthenticationSecureMode);
  // Both rows are required before the first write, so a missing one cannot leave only half of the
  // pair changed.
  if (!mode || !secure) return -1;
  const uint64_t oldMode = ReadSetting(s, mode), oldSecure = ReadSetting(s, secure);
  // Mode 0 gives off and off, mode 1 on and off, mode 2 on and on, which is what AuthMode reads
  // back.
  WriteSetting(s, mode, r.mode != 0);
  WriteSetting(s, secure, r.mode == 2);
  // Both are stored at once; a set that fails later puts the stored values back with the record.
  JournalFieldStore(s, Setting::pdmPrnFuncAuthenticationMode, false, true);
  JournalFieldStore(s, Setting::pdmPrnFuncAuthenticationSecureMode, false, true);
  // If the first store fails, nothing new has reached the printer data, so putting the session
  // values back is enough.
  if (!WriteFieldToPrinterData(s->printer, s, mode)) {
    WriteSetting(s, mode, oldMode);
    WriteSetting(s, secure, oldSecure);
    return -1;
  }
  if (!WriteFieldToPrinterData(s->printer, s, secure)) {
    WriteSetting(s, mode, oldMode);
    WriteSetting(s, secure, oldSecure);
    // The first field was already stored with its new value, so it is stored again. This must
    // follow the two writes above, since the old value is taken from the session.
    WriteFieldToPrinterData(s->printer, s, mode);
    return -1;
  }
  // In modes 0 and 1 the key setting is left as it was.
  if (r.mode == 2) {
    if (!item::SetTextSetting(s, Setting::wdmAuthenticationNetworkKey, r.key)) return -1;
    JournalRememberedField(s, kJobFieldNetworkKey, Setting::wdmAuthenticationNetworkKey);
    StoreRememberedJobField(s, kJobFieldNetworkKey);
  }
  return 1;
}

int32_t NetworkKeyItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t mode = U32(record, offsetof(NetworkKeyRecord, mode));
  // AuthMode answers 0 to 2 only, so a larger mode has nothing to match and is passed.
  return mode > 2 || mode == AuthMode(s) ? 1 : -1;
}

int32_t NetworkKeyItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (record) PutU32(record, offsetof(NetworkKeyRecord, mode), AuthMode(s));
  return static_cast<int32_t>(sizeof(NetworkKeyRecord));
}

// Tray information ----------------------------------------------------------------------------------------------------

namespace {
// Each base plus the slot in the tray code table gives a setting: slot 3 has its paper at 10178
// and its orientation at 10146. The bases lie 32 apart, so slot 32 would run into the next group.
constexpr uint32_t kTrayPaperBase = 10175, kTrayOrientBase = 10143, kTrayMediaBase = 10207, kTrayLockBase = 10239;
constexpr uint32_t kManualSource = 4;
constexpr int kMultiPurposeSlot = 28;
constexpr uint32_t kMultiPurposeOption = 8;
}  // namespace

int32_t TrayInfoGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return static_cast<int32_t>(sizeof(TrayInfoRecord));
  // Works on a copy and writes it back only at the end, so a refused source leaves the caller's
  // record unchanged.
  TrayInfoRecord r{};
  std::memcpy(&r, record, sizeof r);
  // The source must be one of the legal paper sources.
  const int32_t n = CapsAnswer(s, 2, nullptr);
  bool legal = false;
  if (n > 0) {
    // The list is asked for twice, first for the count and then for the entries, with spare room
    // in between. An answer beyond the capacity is not searched, which leaves the source refused.
    const uint32_t capacity = static_cast<uint32_t>(n) * 2 + 16;
    auto* list = static_cast<uint32_t*>(GlobalAlloc(GPTR, capacity * sizeof(uint32_t)));
    if (!list) return SetApiLastError(s, ApiError::Internal), -1;
    const int32_t got = CapsAnswer(s, 2, list);
    for (int32_t i = 0; got > 0 && static_cast<uint32_t>(got) <= capacity && i < got; ++i) legal |= list[i] == r.source;
    GlobalFree(list);
  }
  if (!legal) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  // Everything from the paper field on is cleared, so values left by the caller cannot pass for
  // answers when no slot matches or a limit is missing. The source before it is kept.
  std::memset(reinterpret_cast<uint8_t*>(&r) + offsetof(TrayInfoRecord, paper), 0,
              sizeof r - offsetof(TrayInfoRecord, paper));
  int count = 0;
  const uint16_t* codes = GetTrayCodeTable(&count);
  for (int slot = 0; slot < count; ++slot) {
    // The loop does not stop at the first match: when several slots carry the same code, the last
    // one not skipped supplies the values.
    if (codes[slot] != r.source) continue;
    // With the multi-purpose option hidden its slot is passed over, so another slot with the
    // manual source's code, if there is one, supplies the values.
    if (r.source == kManualSource && slot == kMultiPurposeSlot &&
        IsItemOptionHiddenById(s, Setting::dmDefaultSource, kMultiPurposeOption) != 0)
      continue;
    const uint32_t i = static_cast<uint32_t>(slot);
    r.paper = static_cast<uint32_t>(GetSetting(s, kTrayPaperBase + i));
    r.orientation = static_cast<uint32_t>(GetSetting(s, kTrayOrientBase + i));
    r.media = static_cast<uint32_t>(GetSetting(s, kTrayMediaBase + i));
    r.lock = static_cast<uint32_t>(GetSetting(s, kTrayLockBase + i));
  }
  for (int orientation = 1; orientation <= 2; ++orientation) {
    int32_t* out = orientation == 1 ? r.portrait : r.landscape;
    for (int length = 1; length >= 0; --length) {
      uint32_t maximum = 0, minimum = 0;
      // A limit that cannot be had leaves its pair at 0 from the clearing above.
      if (!GetPaperSizeLimits(s, static_cast<int>(r.source), orientation, &maximum, &minimum, length)) continue;
      // Each orientation gets four numbers: maximum and minimum for length 1 at 0 and 1, then the
      // same for length 0 at 2 and 3.
      const int at = length ? 0 : 2;
      out[at] = static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(maximum)));
      out[at + 1] = static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(minimum)));
    }
  }
  std::memcpy(record, &r, sizeof r);
  return static_cast<int32_t>(sizeof r);
}

// Chapters -----------------------------------------------------------------------------------------------------------

namespace {

constexpr int kChapterLowest[] = {13, 15};  // record versions 1 and 2
constexpr uint32_t kPageMax = 30000;
enum ChapterOp : uint32_t { kSwitchOnly = 0, kAdd = 1, kDeleteOne = 2, kDeleteAll = 3 };
enum ChapterKind : uint32_t { kKindTray = 0, kKindPlain = 1, kKindRange = 3 };
constexpr int kRangeKindApi = 15;
constexpr uint32_t kPrintTwoSided = 2;
constexpr int kModelHidden = 4;

uint32_t ChapterCount(SettingsSession* s) { return static_cast<uint32_t>(GetSetting(s, Setting::wdmChapterNum)); }

void ReloadChapterState(SettingsSession* s) {
  // The flag is cleared first so that InitModuleStates sets the chapter state up again. Set and
  // get both do this before they read the count.
  if (s->work) s->work->chapterInitialised = 0;
  InitModuleStates(s);
}

// Records of version 0 and 1 have the first size.
size_t ChapterBytes(uint32_t version) { return version >= 2 ? sizeof(ChapterRecord) : kChapterSizeV1; }

// The page setting is text. One that does not start with a number gives 0, which no accepted first
// page equals, as those start at 1.
uint32_t ChapterPageSetting(SettingsSession* s) {
  char text[32];
  item::GetTextSetting(s, Setting::wdmChapterPage, text, static_cast<int>(sizeof text));
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

}  // namespace

// Runs in stages: check the version and switch, reload the state, check the operation's fields,
// then carry it out through ChapterApiOperation. The count read after the reload stands for the
// list before the operation.
int32_t ChapterItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t version = item::RecordVersion(record);
  if (!item::IsRecordVersionUsable(version, kChapterLowest, 2)) return -1;
  const auto r = item::Read<ChapterRecord>(record, ChapterBytes(version));
  if (r.on > 1) return -1;
  ReloadChapterState(s);
  const uint32_t n = ChapterCount(s);
  if (r.operation == kSwitchOnly) {
    // Switching on with no chapters stores 0, because the feature has nothing to apply.
    // ChapterItemVerify expects the same.
    SetSetting(s, Setting::pdmFuncSelectChapter, r.on == 1 && n == 0 ? 0 : r.on);
    return 1;
  }
  // The checks below run with the chapter feature on; the record's own switch value is stored once
  // they have passed.
  SetSetting(s, Setting::pdmFuncSelectChapter, 1);
  if (r.operation > kDeleteAll) return -1;
  // Entries count from 1, so with an empty list every entry is refused.
  if (r.operation == kDeleteOne && (r.entry < 1 || r.entry > n)) return -1;
  const bool twoVersion = version != 1;
  if (r.operation == kAdd) {
    if (r.firstPage < 1 || r.firstPage > kPageMax) return -1;
    // Kind 2 is not accepted, and the range kind needs interface version 15.
    if (r.kind != kKindTray && r.kind != kKindPlain && !(r.kind == kKindRange && GetApiVersion() >= kRangeKindApi))
      return -1;
    if (r.kind == kKindTray) {
      if (!Allowed(s, Setting::wdmChapterTray, r.tray) || r.printMode > 2) return -1;
      if (r.printMode == kPrintTwoSided && !GetSetting(s, Setting::pdmFuncSelectDuplex)) {
        SetApiLastError(s, ApiError::Combination);
        return -1;
      }
      // The tray is stored before the model check, so that the print mode is judged together with
      // the new tray.
      SetSetting(s, Setting::wdmChapterTray, r.tray);
      if (CheckValueAgainstModel(s, FindSettingById(s, Setting::wdmChapterPrint), Setting::wdmChapterPrint,
                                 static_cast<int32_t>(r.printMode)) == kModelHidden) {
        SetApiLastError(s, ApiError::Combination);
        return -1;
      }
    } else if (r.kind == kKindRange) {
      if (!Allowed(s, Setting::wdmChapterTray, r.tray)) return -1;
      // A range may cover a single page, but 5 to 3 is refused.
      if (twoVersion && (r.lastPage < 1 || r.lastPage > kPageMax || r.lastPage < r.firstPage)) return -1;
    }
  }
  SetSetting(s, Setting::pdmFuncSelectChapter, r.on);
  uint32_t slots[kChapterApiSlots] = {};
  switch (r.operation) {
    case kAdd: {
      // Only page numbers travel in the slots, so kind, tray and print mode have to be in the
      // settings before the add.
      SetSetting(s, Setting::wdmChapterKind, r.kind);
      // The first page as decimal text.
      char digits[16];
      std::snprintf(digits, sizeof digits, "%u", r.firstPage);
      char16_t page[16] = {};
      // The buffer starts zeroed, which terminates the text; a page is at most 30000, so 5 digits.
      for (int i = 0; digits[i]; ++i) page[i] = static_cast<char16_t>(digits[i]);
      WriteSettingString(s, FindSettingById(s, Setting::wdmChapterPage), page);
      if (r.kind == kKindTray) {
        SetSetting(s, Setting::wdmChapterTray, r.tray);
        SetSetting(s, Setting::wdmChapterPrint, r.printMode);
      } else if (r.kind == kKindRange) {
        SetSetting(s, Setting::wdmChapterTray, r.tray);
      }
      slots[0] = r.firstPage;
      // Slot 2 carries the last page in, or 0 for a chapter without a range; slot 3 brings the
      // result back, with 0 for success.
      slots[2] = twoVersion && r.kind == kKindRange ? r.lastPage : 0;
      ChapterApiOperation(s, ChapterApi::Add, slots);
      if (slots[3] != 0) {
        SetApiLastError(s, ApiError::Combination);
        return -1;
      }
      return 1;
    }
    case kDeleteOne:
      // Record entries start at 1 and the chapter list at 0, so entry 1 deletes index 0.
      slots[0] = r.entry - 1;
      if (!ChapterApiOperation(s, ChapterApi::Delete, slots) || slots[1] != 0) {
        SetApiLastError(s, ApiError::Internal);
        return -1;
      }
      // The count was taken before the delete, so 1 means the list is now empty and the feature
      // goes off with it.
      if (n == 1) SetSetting(s, Setting::pdmFuncSelectChapter, 0);
      return 1;
    // Only delete-all gets here: larger operations were refused above and the switch-only one has
    // returned.
    default:
      if (!ChapterApiOperation(s, ChapterApi::Clear, slots) || slots[0] != 0) {
        SetApiLastError(s, ApiError::Internal);
        return -1;
      }
      SetSetting(s, Setting::pdmFuncSelectChapter, 0);
      return 1;
  }
}

int32_t ChapterItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t version = item::RecordVersion(record);
  const auto r = item::Read<ChapterRecord>(record, ChapterBytes(version));
  const uint32_t n = ChapterCount(s);
  const uint64_t on = GetSetting(s, Setting::pdmFuncSelectChapter);
  switch (r.operation) {
    case kAdd:
      if (n == 0 || on != r.on || GetSetting(s, Setting::wdmChapterKind) != r.kind || ChapterPageSetting(s) != r.firstPage)
        return -1;
      if (r.kind == kKindTray)
        return GetSetting(s, Setting::wdmChapterTray) == r.tray && GetSetting(s, Setting::wdmChapterPrint) == r.printMode
                   ? 1
                   : -1;
      if (r.kind == kKindRange) return GetSetting(s, Setting::wdmChapterTray) == r.tray ? 1 : -1;
      return 1;
    // While chapters remain either switch state is accepted; once the last is gone the switch must
    // be off.
    case kDeleteOne: return n != 0 || on == 0 ? 1 : -1;
    case kDeleteAll: return n == 0 && on == 0 ? 1 : -1;
    // Applies the rule of the set: without chapters the switch is expected to be 0 even if the
    // record asked for 1.
    case kSwitchOnly: return on == (n != 0 ? r.on : 0) ? 1 : -1;
    default: return 1;
  }
}

// A version-0 get fills the record as version 1 and answers its size; the transaction stamps the latest version.
int32_t ChapterItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t version) {
  const uint32_t v = version <= 0 ? 1 : static_cast<uint32_t>(version);
  if (!item::IsRecordVersionUsable(v, kChapterLowest, 2)) {
    SetApiLastError(s, ApiError::RecordTooNew);
    return -1;
  }
  const int32_t size = static_cast<int32_t>(ChapterBytes(v));
  if (!record) return size;
  ReloadChapterState(s);
  const uint32_t n = ChapterCount(s);
  auto r = item::Read<ChapterRecord>(record, static_cast<size_t>(size));
  // Entry 0 passes even with an empty list and asks only for the switch and the count.
  if (n < r.entry) {
    SetApiLastError(s, ApiError::Refused);
    return -1;
  }
  NotifySettingsRefreshed(s);
  SaveAllSettings(s);
  r.on = static_cast<uint32_t>(GetSetting(s, Setting::pdmFuncSelectChapter));
  r.count = n;
  if (r.entry) {
    // Slot 0 takes the index starting at 0, and the read fills slots 1 to 5 with the chapter's
    // fields.
    uint32_t slots[kChapterApiSlots] = {r.entry - 1};
    ChapterApiOperation(s, ChapterApi::Read, slots);
    r.firstPage = slots[1];
    r.kind = slots[2];
    r.tray = slots[3];
    r.printMode = slots[4];
    if (v >= 2) r.lastPage = slots[5];
  }
  // Copies only the size of the asked version, so a version 1 buffer is not written past its end.
  std::memcpy(record, &r, static_cast<size_t>(size));
  return size;
}

}  // namespace hlcs::exc
