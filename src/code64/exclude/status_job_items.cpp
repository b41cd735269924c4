// The job type item (job type with its user id, passwords, names, merge and overlay files and shared data) and
// the user id item; the remembered job fields go through the job-code store.
#include <cctype>
#include <cstddef>

#include "caps_items.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/model_queries.h"
#include "shared_services.h"
#include "status_item_support.h"
#include "status_items.h"
#include "storage/identity.h"
#include "storage/setting_fields.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The job type record at its latest version; versions 1 and 2 end at 392 and 408.
struct JobTypeRecord {
  uint32_t version;
  uint32_t jobType;
  uint32_t flags;
  char userId[9];
  char jobPassword[5];
  char storedPassword[5];
  char ownerName[17];
  char documentName[17];
  char mergeFile[65];
  char overlayPath[MAX_PATH];
  // Version 2 adds the two nine-byte passwords, eight digits and a terminator. A version 1 record
  // ends at 392, two bytes into this field, so it may be read only when the version mask lets its
  // flag through.
  char jobPassword8[9];
  char storedPassword8[9];
  char documentName8[17];
  char documentName9[17];
  char password9[9];
  char documentName10[17];
  char password10[9];
  uint8_t pad[3];
  uint32_t sharedData;
};
// The functions below address the record by literal offsets such as 12, 390 and 480 instead of
// through the struct. These checks stop the build when a field moves, and the literals then have
// to change with it.
static_assert(sizeof(JobTypeRecord) == 484);
static_assert(offsetof(JobTypeRecord, userId) == 12 && offsetof(JobTypeRecord, jobPassword) == 21);
static_assert(offsetof(JobTypeRecord, storedPassword) == 26 && offsetof(JobTypeRecord, ownerName) == 31);
static_assert(offsetof(JobTypeRecord, documentName) == 48 && offsetof(JobTypeRecord, mergeFile) == 65);
static_assert(offsetof(JobTypeRecord, overlayPath) == 130 && offsetof(JobTypeRecord, jobPassword8) == 390);
static_assert(offsetof(JobTypeRecord, storedPassword8) == 399 && offsetof(JobTypeRecord, documentName8) == 408);
static_assert(offsetof(JobTypeRecord, documentName9) == 425 && offsetof(JobTypeRecord, password9) == 442);
static_assert(offsetof(JobTypeRecord, documentName10) == 451 && offsetof(JobTypeRecord, password10) == 468);
static_assert(offsetof(JobTypeRecord, sharedData) == 480);

// Flags of the job type record.
namespace Flag {
enum : uint32_t {
  UserId = 0x1, JobPassword = 0x2, StoredPassword = 0x4, Owner = 0x8, Document = 0x10, Merge = 0x20,
  Overlay = 0x40, JobPassword8 = 0x80, StoredPassword8 = 0x100, Document8 = 0x200, Document9 = 0x400,
  Password9 = 0x800, Document10 = 0x1000, Password10 = 0x2000, Shared = 0x4000,
};
}
// Remembered job fields.
namespace Remembered {
enum : uint32_t { Owner = 2, JobPassword = 4, UserId = 8, Document = 16, StoredPassword = 128 };
}

// Drops the flags of fields that a record of that version does not hold: 0x7f keeps UserId to
// Overlay, 0x1ff adds the two eight-digit passwords and 0x7fff adds the version 3 fields.
constexpr uint32_t kVersionFlags[] = {0x7f, 0x7f, 0x1ff, 0x7fff};  // by record version (0 reads as 1)
constexpr int32_t kUserIdRecordBytes = 392;

// Longest password the model takes: eight digits when capability 83 answers 8, four for every
// other answer.
int PasswordLength(SettingsSession* s) {
  const int32_t answer = CapsAnswer(s, 83, nullptr);
  return answer == 8 ? 8 : 4;
}

// Both bounds are inclusive, only ASCII 0 to 9 pass, and an empty text passes only when least is
// 0.
bool Digits(const char* text, size_t least, size_t most) {
  const size_t n = std::strlen(text);
  if (n < least || n > most) return false;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Field - a text of the record, terminated within its field; false (error 7 by the transaction) when not.
struct Texts {
  char userId[9], jobPassword[5], storedPassword[5], owner[17], document[17], merge[65], overlay[MAX_PATH];
  char jobPassword8[9], storedPassword8[9];
};
bool ReadTexts(const uint8_t* r, uint32_t flags, Texts* t) {
  *t = {};
  // A text whose flag is clear counts as read and stays empty, because the struct was zeroed
  // first. The chain below stops at the first flagged text that RecordText refuses.
  auto text = [&](uint32_t flag, int offset, char* out, int width) {
    return !(flags & flag) || RecordText(r, offset, width, out, width);
  };
  return text(Flag::UserId, 12, t->userId, 9) && text(Flag::JobPassword, 21, t->jobPassword, 5) &&
         text(Flag::StoredPassword, 26, t->storedPassword, 5) && text(Flag::Owner, 31, t->owner, 17) &&
         text(Flag::Document | Flag::Document8 | Flag::Document9 | Flag::Document10, 48, t->document, 17) &&
         text(Flag::Merge, 65, t->merge, 65) && text(Flag::Overlay, 130, t->overlay, 260) &&
         text(Flag::JobPassword8, 390, t->jobPassword8, 9) &&
         text(Flag::StoredPassword8 | Flag::Password9 | Flag::Password10, 399, t->storedPassword8, 9);
}

size_t SettingTextLength(SettingsSession* s, uint32_t id) {
  SettingRow* row = FindSettingById(s, id);
  const uint8_t* value = row ? GetSettingAddress(s, row) : nullptr;
  return value ? strnlen(reinterpret_cast<const char*>(value), row->Size()) : 0;
}

// RememberedText - the remembered field loaded into its setting; its length.
size_t RememberedText(SettingsSession* s, uint32_t bit, uint32_t id) {
  // The load comes first because the length is taken from the setting. It runs while a record is
  // still being checked, so the setting can change even when that record is refused afterwards.
  LoadRememberedJobFields(s, bit);
  return SettingTextLength(s, id);
}

// UserIdRequired - types that print under a user id: a given one non-empty and letters and digits, else the
// remembered one non-empty. code11 names the error of bad characters.
bool UserIdRequired(SettingsSession* s, uint32_t flags, const Texts& t, bool code11) {
  if (flags & Flag::UserId) {
    // An id that was given but is empty is refused; the remembered id stands in only when the flag
    // is clear.
    if (!*t.userId) return false;
    if (!IsAlphanumericText(t.userId)) {
      if (code11) SetApiLastError(s, ApiError::BadCharacters);
      return false;
    }
    return true;
  }
  return RememberedText(s, Remembered::UserId, Setting::pdmUserID) > 0;
}

// Decides whether the fields suit the type before JobTypeSet writes them; its only effects are the
// remembered fields it loads and the error codes it sets. Types without a case, such as 4 and 6,
// are refused even when pdmPrnMethod allows them.
bool Check(SettingsSession* s, uint32_t type, uint32_t flags, const uint8_t* r, const Texts& t, int length) {
  switch (type) {
    case 0: return !(flags & Flag::UserId) || !*t.userId || IsAlphanumericText(t.userId);
    case 1:
      if (!UserIdRequired(s, flags, t, false)) return false;
      // JobPassword wins when both password flags are set, and JobTypeSet picks in the same order,
      // so the text checked is the one stored. With neither flag, the remembered password needs at
      // least four characters; its digits are not tested here.
      if (flags & Flag::JobPassword) return Digits(t.jobPassword, 4, 4);
      if (flags & Flag::JobPassword8) return Digits(t.jobPassword8, 4, static_cast<size_t>(length));
      return RememberedText(s, Remembered::JobPassword, Setting::pdmJOBPassword) >= 4;
    case 2: return UserIdRequired(s, flags, t, false);
    case 3:
      // Type 3 accepts an empty user id or stored password, but a non-empty one must be
      // alphanumeric or have at least four digits.
      if ((flags & Flag::UserId) && *t.userId && !IsAlphanumericText(t.userId)) return false;
      if (flags & Flag::StoredPassword) {
        if (*t.storedPassword && !Digits(t.storedPassword, 4, 4)) return false;
      } else if (flags & Flag::StoredPassword8) {
        if (*t.storedPassword8 && !Digits(t.storedPassword8, 4, static_cast<size_t>(length))) return false;
      }
      if ((flags & Flag::Owner) && std::strchr(t.owner, '"')) return false;
      return !((flags & Flag::Document) && std::strchr(t.document, '"'));
    case 5: return !(flags & Flag::Merge) || IsValidFileNameText(t.merge);
    case 7:
      // Type 7 is refused while the watermark function is on. Without a path in the record, the
      // one already in wdmOvlPath must be non-empty.
      if (GetSetting(s, Setting::pdmFuncSelectWaterMark)) return false;
      if (flags & Flag::Overlay) return *t.overlay && IsPresetFileName(t.overlay);
      return SettingTextLength(s, Setting::wdmOvlPath) > 0;
    case 8: case 9: case 10: {
      if (!UserIdRequired(s, flags, t, true)) return false;
      const uint32_t document = type == 8 ? Flag::Document8 : type == 9 ? Flag::Document9 : Flag::Document10;
      if ((flags & document) && HasSingleByteChar(t.document, '"')) {
        SetApiLastError(s, ApiError::BadCharacters);
        return false;
      }
      if (type == 8) return true;
      const uint32_t password = type == 9 ? Flag::Password9 : Flag::Password10;
      if (flags & password) {
        // An empty password is accepted. A wrong length fails without the BadCharacters code and a
        // non-digit sets it: 123 takes the first way out, 12a4 the second.
        const size_t n = std::strlen(t.storedPassword8);
        if (n && (n < 4 || n > 8)) return false;
        if (n && !Digits(t.storedPassword8, 0, 8)) {
          SetApiLastError(s, ApiError::BadCharacters);
          return false;
        }
      }
      // Shared data that is not available is passed over instead of refused, and the same test
      // guards the write in JobTypeSet. Offset 480 lies within the record, since the version mask
      // keeps Shared only for version 3.
      if ((flags & Flag::Shared) && IsApiSettingAvailable(s, Setting::pdmSharedPrnData, 0, 3) == 1)
        return Allowed(s, Setting::pdmSharedPrnData, RecU32(r, 480));
      return true;
    }
    default: return false;
  }
}

// Store - a text setting written and stored as its remembered field (journaled for a rollback).
void Store(SettingsSession* s, uint32_t id, const char* text, uint32_t remembered) {
  // The journal entry has to precede the write so that a rollback can bring back the earlier
  // value. StoreRememberedJobField is handed no text, so the setting must already hold the new one
  // when it runs.
  if (remembered) JournalRememberedField(s, remembered, id);
  SetTextSetting(s, id, text);
  if (remembered) StoreRememberedJobField(s, remembered);
}

// Persists the value the setting holds now, so callers set it first. An unknown id does nothing.
void StoreField(SettingsSession* s, uint32_t id) {
  SettingRow* row = FindSettingById(s, id);
  if (!row) return;
  JournalFieldStore(s, id, false);
  WriteField(s->printer, s, row, SetIniPath(s));
}

}  // namespace

uint32_t JobRecordFlags(const uint8_t* record) {
  const uint32_t version = RecU32(record, 0);
  return RecU32(record, 8) & kVersionFlags[version > 3 ? 3 : version];
}

// Works in two stages: version, type, paper, texts and overlay path are checked first, and only
// then are the record's values written. Nothing after the first SetSetting returns -1, so new
// checks belong above that line.
int32_t JobTypeSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  uint32_t version = RecU32(r, 0);
  if (!RecordVersionServed(10, version)) return -1;
  version = version == 0 ? 1 : version > 3 ? 3 : version;
  const int length = PasswordLength(s);
  // A version 1 record has room for four digits only, so it is refused where passwords run to
  // eight.
  if (version == 1 && length == 8) return -1;
  const uint32_t type = RecU32(r, 4);
  if (!Allowed(s, Setting::pdmPrnMethod, type)) return -1;
  if (type == 3) {
    // Type 3 is refused with a custom output size when message 10075 would be raised. An output
    // size of 1024 defers to dmPaperSize, which is then tested in its place.
    const uint32_t out = static_cast<uint32_t>(GetSetting(s, Setting::pdmOutPaperSize));
    const bool custom = IsCustomOrUserPaperCode(out) ||
                        (out == 1024 && IsCustomOrUserPaperCode(static_cast<uint32_t>(GetSetting(s, Setting::dmPaperSize))));
    if (custom && DoesValueRaiseMessage(s, Setting::pdmPrnMethod, 10075, 3, 1)) return -1;
  }
  const uint32_t flags = JobRecordFlags(r);
  Texts t;
  if (!ReadTexts(r, flags, &t)) return -1;
  if (!Check(s, type, flags, r, t, length)) return -1;
  char overlay[MAX_PATH] = {};
  if (type == 7 && (flags & Flag::Overlay) && !ValidateOutputPath(t.overlay, overlay)) return -1;

  SetSetting(s, Setting::pdmPrnMethod, type);
  StoreField(s, Setting::pdmPrnMethod);
  auto userId = [&] {
    if (flags & Flag::UserId) Store(s, Setting::pdmUserID, t.userId, Remembered::UserId);
  };
  switch (type) {
    case 0: case 2: userId(); break;
    case 1:
      userId();
      if (flags & Flag::JobPassword) Store(s, Setting::pdmJOBPassword, t.jobPassword, Remembered::JobPassword);
      else if (flags & Flag::JobPassword8) Store(s, Setting::pdmJOBPassword, t.jobPassword8, Remembered::JobPassword);
      break;
    case 3:
      userId();
      if (flags & Flag::StoredPassword)
        Store(s, Setting::pdmStoredPassword, t.storedPassword, Remembered::StoredPassword);
      else if (flags & Flag::StoredPassword8)
        Store(s, Setting::pdmStoredPassword, t.storedPassword8, Remembered::StoredPassword);
      if (flags & Flag::Owner) Store(s, Setting::pdmOwnerName, t.owner, Remembered::Owner);
      if (flags & Flag::Document) Store(s, Setting::pdmDocumentName, t.document, Remembered::Document);
      break;
    case 5:
      if (flags & Flag::Merge) SetTextSetting(s, Setting::pdmMergeFileName, t.merge);
      break;
    case 7:
      // The full path (at most 259 bytes) into the 521-byte setting through its own buffer.
      if (flags & Flag::Overlay) {
        SetTextSetting(s, Setting::wdmOvlPath, overlay);
        StoreField(s, Setting::wdmOvlPath);
      }
      break;
    case 8: case 9: case 10: {
      userId();
      const uint32_t document = type == 8 ? Flag::Document8 : type == 9 ? Flag::Document9 : Flag::Document10;
      // Unlike type 3, these types put the document name and password into the settings alone and
      // leave the remembered fields as they are.
      if (flags & document) SetTextSetting(s, Setting::pdmDocumentName, t.document);
      const uint32_t password = type == 9 ? Flag::Password9 : type == 10 ? Flag::Password10 : uint32_t{0};
      if (flags & password) SetTextSetting(s, Setting::pdmStoredPassword, t.storedPassword8);
      if (type != 8 && (flags & Flag::Shared) && IsApiSettingAvailable(s, Setting::pdmSharedPrnData, 0, 3) == 1) {
        SetSetting(s, Setting::pdmSharedPrnData, RecU32(r, 480));
        StoreField(s, Setting::pdmSharedPrnData);
      }
      break;
    }
    default: break;
  }
  return 1;
}

// A null record gets only the size, and before the password check, so the size can be asked for
// first. Versions of 0 or less are filled as 1 and those above 3 as 3.
int32_t JobTypeGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t version) {
  if (GetVersionRefused(s, 10, version)) return -1;
  const uint32_t v = version <= 0 ? 1 : version > 3 ? 3 : static_cast<uint32_t>(version);
  if (!r) return RecordBytes(10, static_cast<int32_t>(v));
  // Four-digit fields cannot carry an eight-digit password, so version 0 and 1 requests fail on
  // such models.
  if (PasswordLength(s) == 8 && v < 2) return SetApiLastError(s, ApiError::RecordTooNew), -1;
  for (uint32_t id : {Setting::pdmPrnMethod, Setting::pdmSharedPrnData})
    if (SettingRow* row = FindSettingById(s, id)) ReadFieldFromIni(s, row, GetUserIniPath(s), nullptr, 0);
  PutU32(r, 4, static_cast<uint32_t>(GetSetting(s, Setting::pdmPrnMethod)));
  // 0x1f9 is 0x1ff without JobPassword and StoredPassword, because versions 2 and 3 return both
  // passwords in the eight-digit fields. Version 3 adds 0x7e00, giving 0x7ff9.
  PutU32(r, 8, v < 2 ? 0x7f : v > 2 ? 0x1f9 | 0x7e00 : 0x1f9);
  const int32_t bytes = RecordBytes(10, static_cast<int32_t>(v));
  // For version 3 the last four bytes are left out, as sharedData is written on its own below: 484
  // - 12 - 4 clears 468 bytes, offsets 12 to 479.
  std::memset(r + 12, 0, static_cast<size_t>(bytes - 12 - (v > 2 ? 4 : 0)));
  auto remembered = [&](uint32_t bit, uint32_t id, int offset, int width) {
    if (bit) LoadRememberedJobFields(s, bit);
    GetTextSetting(s, id, r + offset, width);
  };
  remembered(Remembered::UserId, Setting::pdmUserID, 12, 9);
  if (v < 2) {
    remembered(Remembered::JobPassword, Setting::pdmJOBPassword, 21, 5);
    remembered(Remembered::StoredPassword, Setting::pdmStoredPassword, 26, 5);
  } else {
    remembered(Remembered::JobPassword, Setting::pdmJOBPassword, 390, 9);
    remembered(Remembered::StoredPassword, Setting::pdmStoredPassword, 399, 9);
  }
  remembered(Remembered::Owner, Setting::pdmOwnerName, 31, 17);
  remembered(Remembered::Document, Setting::pdmDocumentName, 48, 17);
  remembered(0, Setting::pdmMergeFileName, 65, 65);
  remembered(0, Setting::wdmOvlPath, 130, 260);
  if (v > 2) {
    // The three document fields all return the one pdmDocumentName setting, and both passwords the
    // one pdmStoredPassword setting.
    for (int offset : {408, 425, 451}) GetTextSetting(s, Setting::pdmDocumentName, r + offset, 17);
    for (int offset : {442, 468}) GetTextSetting(s, Setting::pdmStoredPassword, r + offset, 9);
    PutU32(r, 480, static_cast<uint32_t>(GetSetting(s, Setting::pdmSharedPrnData)));
  }
  // A version-0 caller gets the version-1 fields and 0.
  return version == 0 ? 0 : bytes;
}

// Reads the id without looking at the flags. An empty id clears the setting and is stored as the
// remembered field, except while the job type is 1 or 2, where it is refused.
int32_t UserIdSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  char text[9];
  if (!RecordText(r, 12, 9, text, 9)) return -1;
  if (*text && !IsAlphanumericText(text)) return -1;
  const uint64_t type = GetSetting(s, Setting::pdmPrnMethod);
  if (!*text && (type == 1 || type == 2)) return -1;
  Store(s, Setting::pdmUserID, text, Remembered::UserId);
  return 1;
}

int32_t UserIdGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t) {
  if (!r) return kUserIdRecordBytes;
  // The flag starts clear and is set only when GetTextSetting answers non-zero for the user id.
  PutU32(r, 8, 0);
  LoadRememberedJobFields(s, Remembered::UserId);
  if (GetTextSetting(s, Setting::pdmUserID, r + 12, 9)) PutU32(r, 8, 0x1);
  return kUserIdRecordBytes;
}

}  // namespace hlcs::exc
