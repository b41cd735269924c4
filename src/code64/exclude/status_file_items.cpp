// The settings-file item (a saved-settings file loaded, or its preset name and comment read) and the watermark
// definition item (the interface's own watermark entry 256 defined and read).
#include <cstddef>

#include "caps_items.h"
#include "devmode/job_code.h"
#include "devmode/stored_settings.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/history.h"
#include "record/setting_ids.h"
#include "record/value_tables.h"
#include "rules/predicates.h"
#include "shared_services.h"
#include "status_item_support.h"
#include "status_items.h"
#include "storage/identity.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::exc {
namespace {

using namespace core;

// Serves for offsets and size only; the handlers work on the raw bytes. The path starts at 4, the
// name at 4 + 260 = 264 and the comment at 264 + 37 = 301.
struct SettingsFileRecord {
  uint32_t version;
  char path[MAX_PATH];
  char presetName[37];
  char presetComment[513];
  uint8_t pad[10];
};
static_assert(sizeof(SettingsFileRecord) == 824);
static_assert(offsetof(SettingsFileRecord, presetName) == 264 && offsetof(SettingsFileRecord, presetComment) == 301);

// The layout grows with the record version: WatermarkDefGet writes the fields from offset 372 on
// from version 2, and those from 412 on from version 3. The asserts below pin the offsets that the
// handlers use as plain numbers.
struct WatermarkRecord {
  uint32_t version, kind, position, opaque, page, fontStyle, effect, color, density, size, angle;
  char text[33];
  char fontName[32];
  char image[263];
  uint32_t linePitch, textPattern, tilePattern, tileColor, tileDensity, tileMask, tileRotate, secretPattern;
  uint8_t zero[8];
  uint32_t twoPlane, order;
};
static_assert(sizeof(WatermarkRecord) == 420);
static_assert(offsetof(WatermarkRecord, text) == 44 && offsetof(WatermarkRecord, fontName) == 77);
static_assert(offsetof(WatermarkRecord, image) == 109 && offsetof(WatermarkRecord, linePitch) == 372);
static_assert(offsetof(WatermarkRecord, secretPattern) == 400 && offsetof(WatermarkRecord, twoPlane) == 412);
static_assert(offsetof(WatermarkRecord, order) == 416);

constexpr int32_t kSettingsFileBytes = 824;
constexpr int kOwnWatermark = 256;
constexpr uint32_t kKindText = 1, kKindImage = 2, kKindOverlay = 3, kKindPattern = 128;

// SettingsFilePath - the record's path as a wide absolute path of an existing file; false (error 10) otherwise.
bool SettingsFilePath(SettingsSession* s, const uint8_t* r, char16_t* wide) {
  char path[MAX_PATH];
  if (!RecordText(r, 4, 260, path, sizeof path) ||
      MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) {
    SetApiLastError(s, ApiError::BadFile);
    return false;
  }
  // Setting bit 0x20 folds the case of the letter, so C and c both pass. The backslash after the
  // colon is required, because a path such as C:file depends on the current directory of the
  // drive.
  const bool drive = ((wide[0] | 0x20) >= u'a' && (wide[0] | 0x20) <= u'z') && wide[1] == u':' && wide[2] == u'\\';
  const bool unc = wide[0] == u'\\' && wide[1] == u'\\';
  // One call answers two questions: an invalid result means the path cannot be reached, and the
  // directory bit rules out a folder.
  const DWORD attributes = GetFileAttributesW(wide);
  if ((!drive && !unc) || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetApiLastError(s, ApiError::BadFile);
    return false;
  }
  return true;
}

// Loaded - the load result says the file's settings are in the session (2 unreadable and 3 refused are not).
bool Loaded(SettingsSession* s) { return GetLoadResult(s) == LoadResult::Loaded; }

// PresetText - an INI text of the file's printer section into a record field in the system code page, bounded
// by the field, never splitting a double-byte character.
void PresetText(SettingsSession* s, const char16_t* path, const char16_t* key, char* field, int width, bool lines) {
  char16_t wide[1024] = {};
  // A missing key gives the empty default, so the field ends up empty and no error is raised.
  GetPrivateProfileStringW(GetPrinterName(s), key, u"", wide, 1024, path);
  char ansi[2048] = {};
  // The last byte is kept out of the limit and stays 0 from the initialiser. In a double-byte code
  // page 1023 characters need at most 2046 bytes plus the NUL, which fits.
  WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi - 1, nullptr, nullptr);
  if (lines) {
    // The two characters backslash and n stand for a line break, written as CR LF.
    for (char* p = ansi; *p; ++p) {
      // The second byte of a double-byte character can have the value of a backslash, so both
      // bytes are stepped over together. The test of p[1] keeps the loop from jumping past the
      // NUL.
      if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
        ++p;
        continue;
      }
      // Two characters replace two, so the text keeps its length and can be changed in place.
      if (p[0] == '\\' && p[1] == 'n') p[0] = '\r', p[1] = '\n', ++p;
    }
  }
  CopyAnsiBounded(ansi, field, width);
}

}  // namespace

int32_t SettingsFileSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  const uint64_t method = GetSetting(s, Setting::pdmPrnMethod);
  // Under these print methods the item is refused before the path is even looked at, and no error
  // code is set here.
  if (method == 3 || method == 5 || method == 7) return -1;
  char16_t path[MAX_PATH];
  if (!SettingsFilePath(s, r, path)) return -1;
  // Under an administrator lock a file whose locked key settings differ is refused before anything is done.
  if (IsAnyAdminLockSet(s) && !CheckSettingsFileLocks(s, path)) return -1;
  s->work->chapterInitialised = 1;
  RestoreSettingsFile(s, s->printer, path, 0);
  // Has to follow the load, because it tests the margin switch as the file left it.
  if (!GetSetting(s, Setting::pdmFuncSelectMargin)) ResetShiftAndCreep(s);
  LoadRememberedJobFields(s, 1);
  static constexpr std::pair<uint32_t, uint32_t> kRemembered[] = {
      {2, Setting::pdmOwnerName},     {4, Setting::pdmJOBPassword},      {8, Setting::pdmUserID},
      {16, Setting::pdmDocumentName}, {128, Setting::pdmStoredPassword}, {2048, Setting::wdmAuthenticationUserName}};
  // Each field is journalled before it goes to the store of remembered fields. The bits are those
  // of the mask that StoreRememberedJobField takes, so a bit and its setting must stay paired.
  for (const auto& [bit, id] : kRemembered) {
    JournalRememberedField(s, bit, id);
    StoreRememberedJobField(s, bit);
  }
  if (!Loaded(s)) return SetApiLastError(s, ApiError::FileNotLoadable), -1;
  // Reached only after a successful load, so settings from an unreadable or refused file are not
  // saved as printer data.
  SavePrinterDataSettings(s, s->printer);
  return 1;
}

int32_t SettingsFileGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t) {
  if (!r) return kSettingsFileBytes;
  char16_t path[MAX_PATH];
  if (!SettingsFilePath(s, r, path)) return -1;
  // The file is loaded just to prove that it can be. The push and the pop around it keep the
  // caller's current settings from being replaced by a mere read.
  PushSettingsHistory(s);
  RestoreSettingsFile(s, s->printer, path, FileFlag::Whole);
  // The result is taken while the load is still in place, and the pop then runs on both outcomes
  // so the history stays balanced.
  const bool loaded = Loaded(s);
  PopSettingsHistory(s, 1);
  if (!loaded) return SetApiLastError(s, ApiError::FileNotLoadable), -1;
  // The fields by their offsets: a caller's record need not be aligned.
  constexpr size_t kName = offsetof(SettingsFileRecord, presetName), kComment = offsetof(SettingsFileRecord, presetComment);
  // Both texts are read from the file itself, so they do not depend on the settings just rolled
  // back. Only the comment has its line breaks expanded.
  PresetText(s, path, u"wdmPresetName", reinterpret_cast<char*>(r + kName), 37, false);
  PresetText(s, path, u"wdmPresetComment", reinterpret_cast<char*>(r + kComment), 513, true);
  return kSettingsFileBytes;
}

// The watermark definition ------------------------------------------------------------------------------------

namespace {

// Only the answer 1 counts as allowed. A record value above 2147483647 reaches the check as a
// negative number.
bool AllowedValue(uint32_t id, uint32_t v) { return IsAllowedValue(id, static_cast<int32_t>(v)) == 1; }

// An index without a table entry leaves the three channel settings as they are.
void SetColor(SettingsSession* s, uint32_t index, uint32_t r, uint32_t g, uint32_t b) {
  if (const StatusColor* c = FindStatusColor(index)) {
    SetSetting(s, r, c->red);
    SetSetting(s, g, c->green);
    SetSetting(s, b, c->blue);
  }
}

// Facts worked out once by WatermarkDefSet, so that checking and writing agree on which optional
// parts of the record count. patternText means kind 128 with a text that is not empty.
struct WatermarkPlan {
  uint32_t kind;
  bool patternText, twoPlaneListed, orderOffered;
};

// CheckWatermark - step by step as the kinds need; -1 (a code set where named) or 1.
int32_t CheckWatermark(SettingsSession* s, WatermarkRecord& w, const WatermarkPlan& p, const char* text,
                       const char* font, const char* image) {
  const uint32_t k = p.kind;
  // A pattern with a text goes through the same font, size and angle checks as a text watermark; a
  // pattern without one skips them.
  const bool textLike = k == kKindText || p.patternText;
  if ((textLike || k == kKindImage) && !AllowedValue(Setting::wdmWmPosi, w.position)) return -1;
  if ((textLike || k == kKindImage || k == kKindOverlay) && w.opaque > 1) return -1;
  if (w.page > 1) return -1;
  if (textLike) {
    if (!AllowedValue(Setting::wdmWmFontStyle, w.fontStyle) || !AllowedValue(Setting::wdmWmEffect, w.effect)) return -1;
    // Where two-plane printing is listed for the kind, the colour is forced to 0 instead of being
    // checked. This is why the record is passed by non-const reference.
    if (k == kKindText && w.version >= 3 && p.twoPlaneListed) w.color = 0;
    else if (k == kKindText && !AllowedValue(Setting::wdmWmColor, w.color)) return -1;
    // Text in a pattern has a narrower choice of colours than plain text: 0, 4 or 5.
    if (p.patternText && w.color != 0 && w.color != 4 && w.color != 5) return -1;
    if (w.density > 100) return -1;
    // The size field has two meanings: font points from 6 to 999 here, and a scale from 30 to 999
    // for images further down.
    if (w.size < 6 || w.size > 999) return -1;
    if (w.angle > 359) return -1;
    if (k == kKindText && !*text) return -1;
    if (!*font) return -1;
    if (!FontFamilyExists(s, font)) return SetApiLastError(s, ApiError::FontMissing), -1;
    // Rotated text is accepted only at positions 0 and 64: angle 45 at position 1 is refused,
    // while angle 0 may go with any allowed position.
    if (w.angle != 0 && w.position != 0 && w.position != 64) return -1;
  }
  if (k == kKindImage && (w.size < 30 || w.size > 999)) return -1;
  if (k == kKindImage || k == kKindOverlay) {
    // The kind is passed on unchanged because IsUsableStampFile uses the same numbers, 2 for a
    // bitmap and 3 for an overlay.
    if (!*image || !IsUsableStampFile(s, static_cast<int>(k), image)) return SetApiLastError(s, ApiError::BadFile), -1;
  }
  // For a pattern the image field is held to 32 bytes and is not tested as a file.
  if (k == kKindPattern && std::strlen(image) > 32) return -1;
  if (p.patternText) {
    if (w.linePitch > 999 || !AllowedValue(Setting::wdmWmTextPattern, w.textPattern) ||
        !AllowedValue(Setting::wdmWmTilePattern, w.tilePattern) || !AllowedValue(Setting::wdmWmTileColor, w.tileColor) ||
        w.tileDensity > 100 || !AllowedValue(Setting::wdmWmTileMask, w.tileMask))
      return -1;
  }
  if (k == kKindPattern && !AllowedValue(Setting::wdmWmSecretPattern, w.secretPattern)) return -1;
  // A value that is not offered is passed over without a check, and WatermarkDefSet does not store
  // it either.
  if (w.version >= 3 && (k == kKindText || k == kKindImage)) {
    if (p.twoPlaneListed && w.twoPlane > 1) return -1;
    if (p.orderOffered && w.order > 1) return -1;
  }
  return 1;
}

bool OrderOffered(SettingsSession* s) {
  const int32_t answer = CapsAnswer(s, 78, nullptr);
  return answer != -1 && answer != 0;
}

}  // namespace

int32_t WatermarkDefSet(SettingsSession* s, uint32_t, uint8_t* r, uint8_t*, int) {
  WatermarkRecord w{};
  // Version 0 counts as 1 and anything above 3 as 3, so a caller with a newer record is served by
  // the newest layout known here.
  const uint32_t version = RecU32(r, 0) == 0 ? 1 : RecU32(r, 0) > 3 ? 3 : RecU32(r, 0);
  if (!RecordVersionServed(16, version)) return -1;
  // Copies only the bytes the version has, so a short record is not read past its end. The later
  // fields stay 0 from the initialiser.
  std::memcpy(&w, r, static_cast<size_t>(RecordBytes(16, static_cast<int32_t>(version))));
  w.version = version;
  WatermarkPlan p{w.kind, false, false, false};
  if ((p.kind == kKindText || p.kind == kKindImage) && version == 3) {
    p.twoPlaneListed = false;
    // An answer of -1 from the list ends the whole definition, while a kind that is merely not
    // listed just switches the two-plane field off.
    const int listed = CapsListHolds(s, 77, p.kind);
    if (listed == -1) return -1;
    p.twoPlaneListed = listed == 1;
  }
  if (!AllowedValue(Setting::pdmWmKind, p.kind)) return -1;
  char text[33], font[32], image[263];
  if (!RecordText(r, 44, 33, text, 33) || !RecordText(r, 77, 32, font, 32) || !RecordText(r, 109, 263, image, 263))
    return -1;
  if (p.kind == kKindPattern) {
    // A pattern needs three things at once: API version 3, a record of version 2 or later to carry
    // its fields, and the model INI switch.
    if (GetApiVersion() < 3 || version < 2 || !AllowsWatermarkKind128(s)) return -1;
    p.patternText = *text != 0;
  }
  p.orderOffered = version == 3 && OrderOffered(s);
  // Cleared before the history is pushed: the definition starts without the current texts, and the session keeps
  // them cleared after it (a refused definition is rolled back with the record).
  SetTextSetting(s, Setting::wdmWmChar, "");
  SetTextSetting(s, Setting::wdmWmImage, "");
  if (CheckWatermark(s, w, p, text, font, image) != 1) return -1;
  // w is a copy, so the colour forced to 0 by the check is also written into the caller's record,
  // at offset 28.
  if (p.kind == kKindText && version >= 3 && p.twoPlaneListed) PutU32(r, 28, 0);

  const bool textLike = p.kind == kKindText || p.patternText;
  // From here the session's own settings are used as a work area for the new entry; there is no
  // return before the matching pop.
  PushSettingsHistory(s);
  SetSetting(s, Setting::pdmWmKind, p.kind);
  if (textLike) SetSetting(s, Setting::wdmWmUnit, 0);
  if (textLike || p.kind == kKindImage) SetSetting(s, Setting::wdmWmPosi, w.position);
  SetSetting(s, Setting::wdmWmOpaque, w.opaque);
  SetSetting(s, Setting::wdmWmPage, w.page);
  SetSetting(s, Setting::wdmWmStartPage, 1);
  SetSetting(s, Setting::wdmWmEndPage, 1);
  if (textLike) {
    SetSetting(s, Setting::wdmWmFontStyle, w.fontStyle);
    SetSetting(s, Setting::wdmWmEffect, w.effect);
    SetSetting(s, Setting::wdmWmColor, w.color);
    SetColor(s, w.color, Setting::wdmWmColorR, Setting::wdmWmColorG, Setting::wdmWmColorB);
    SetSetting(s, Setting::wdmWmDensity, w.density);
    SetSetting(s, Setting::wdmWmFontPoint, w.size);
    SetSetting(s, Setting::wdmWmAngle, w.angle);
    SetTextSetting(s, Setting::wdmWmChar, text);
    SetTextSetting(s, Setting::wdmWmFontName, font);
  }
  if (p.kind == kKindImage) SetSetting(s, Setting::wdmWmFontScale, w.size);
  // The 263-byte field into the 521-byte setting through the setting's own buffer.
  if (p.kind == kKindImage || p.kind == kKindOverlay || p.kind == kKindPattern) SetTextSetting(s, Setting::wdmWmImage, image);
  if (p.patternText) {
    SetSetting(s, Setting::wdmWmLinePitch, w.linePitch);
    SetSetting(s, Setting::wdmWmTextPattern, w.textPattern);
    SetSetting(s, Setting::wdmWmTilePattern, w.tilePattern);
    SetSetting(s, Setting::wdmWmTileColor, w.tileColor);
    SetColor(s, w.tileColor, Setting::wdmWmTileColorR, Setting::wdmWmTileColorG, Setting::wdmWmTileColorB);
    SetSetting(s, Setting::wdmWmTileDensity, w.tileDensity);
    SetSetting(s, Setting::wdmWmTileMask, w.tileMask);
    // Only bit 0 of the record value counts, and it is stored as 2: 1 becomes 2, and
    // WatermarkDefGet turns any nonzero value back into 1.
    SetSetting(s, Setting::wdmWmTileRotate, (w.tileRotate & 1) ? 2 : 0);
  }
  if (p.kind == kKindPattern) {
    SetTextSetting(s, Setting::wdmWmChar, text);
    SetSetting(s, Setting::wdmWmSecretPattern, w.secretPattern);
  }
  if (version >= 3 && (p.kind == kKindText || p.kind == kKindImage)) {
    if (p.twoPlaneListed) SetSetting(s, Setting::wdmWMPrinterStamp2PlanePrint, w.twoPlane);
    if (p.orderOffered) SetSetting(s, Setting::wdmWMFuncSelectOrder, w.order);
  }
  // The save has to come before the pop, because it takes the definition from the session and the
  // pop puts the former settings back.
  SaveStamp(s, kOwnWatermark);
  PopSettingsHistory(s, 1);
  return 1;
}

int32_t WatermarkDefGet(SettingsSession* s, uint32_t, uint8_t* r, int32_t version) {
  if (GetVersionRefused(s, 16, version)) return -1;
  const int32_t bytes = RecordBytes(16, version);
  // The size query is answered before the entry is looked for, so it works even while no watermark
  // has been defined.
  if (!r) return bytes;
  if (!WatermarkEntryExists(s)) return SetApiLastError(s, ApiError::NoOwnWatermark), -1;
  PushSettingsHistory(s);
  SelectStampWithoutTexts(s, kOwnWatermark);
  auto get = [&](uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); };
  const uint32_t kind = get(Setting::pdmWmKind);
  // A version 1 record has no room for the pattern fields. The history is popped on this early way
  // out too, otherwise entry 256 would stay selected in the session.
  if (kind == kKindPattern && version <= 1) {
    PopSettingsHistory(s, 1);
    return SetApiLastError(s, ApiError::RecordTooNew), -1;
  }
  char text[40] = {};
  GetTextSetting(s, Setting::wdmWmChar, reinterpret_cast<uint8_t*>(text), 33);
  // Same rule as in WatermarkDefSet: a pattern counts as text-like only if the stored entry has a
  // text.
  const bool patternText = kind == kKindPattern && *text;
  const bool textLike = kind == kKindText || patternText;
  PutU32(r, 4, kind);
  // Fields that do not apply to the kind are reported as 0, so leftovers in the settings do not
  // reach the caller.
  PutU32(r, 8, textLike || kind == kKindImage ? get(Setting::wdmWmPosi) : 0);
  PutU32(r, 12, textLike || kind == kKindImage || kind == kKindOverlay ? get(Setting::wdmWmOpaque) : 0);
  PutU32(r, 16, get(Setting::wdmWmPage));
  PutU32(r, 20, textLike ? get(Setting::wdmWmFontStyle) : 0);
  PutU32(r, 24, textLike ? get(Setting::wdmWmEffect) : 0);
  PutU32(r, 28, textLike ? get(Setting::wdmWmColor) : 0);
  PutU32(r, 32, textLike ? get(Setting::wdmWmDensity) : 0);
  // Mirrors the two meanings of the size field: font points for text, scale for images, 0 for the
  // rest.
  PutU32(r, 36, textLike ? get(Setting::wdmWmFontPoint) : kind == kKindImage ? get(Setting::wdmWmFontScale) : 0);
  PutU32(r, 40, textLike ? get(Setting::wdmWmAngle) : 0);
  // Clears text, font name and image in one go: 33 + 32 + 263 = 328 bytes, from 44 up to 372,
  // where the version 2 fields begin.
  std::memset(r + 44, 0, 33 + 32 + 263);
  if (textLike) {
    GetTextSetting(s, Setting::wdmWmChar, r + 44, 33);
    GetTextSetting(s, Setting::wdmWmFontName, r + 77, 32);
  }
  if (kind == kKindImage || kind == kKindOverlay || (kind == kKindPattern && version >= 2))
    GetTextSetting(s, Setting::wdmWmImage, r + 109, 263);
  if (version >= 2) {
    // The 40 bytes run from 372 to 411 and so include the 8 reserved ones at 404. Without a
    // pattern text the tile fields stay 0.
    std::memset(r + 372, 0, 40);
    if (patternText) {
      PutU32(r, 372, get(Setting::wdmWmLinePitch));
      PutU32(r, 376, get(Setting::wdmWmTextPattern));
      PutU32(r, 380, get(Setting::wdmWmTilePattern));
      PutU32(r, 384, get(Setting::wdmWmTileColor));
      PutU32(r, 388, get(Setting::wdmWmTileDensity));
      PutU32(r, 392, get(Setting::wdmWmTileMask));
      PutU32(r, 396, get(Setting::wdmWmTileRotate) ? 1 : 0);
    }
    if (kind == kKindPattern) PutU32(r, 400, get(Setting::wdmWmSecretPattern));
  }
  if (version >= 3) {
    PutU32(r, 412, 0);
    PutU32(r, 416, 0);
    // The list is asked again at read time, so a stored two-plane value is reported only while it
    // is offered for this kind.
    if ((kind == kKindText || kind == kKindImage) && CapsListHolds(s, 77, kind) == 1)
      PutU32(r, 412, get(Setting::wdmWMPrinterStamp2PlanePrint));
    if ((kind == kKindText || kind == kKindImage) && OrderOffered(s)) PutU32(r, 416, get(Setting::wdmWMFuncSelectOrder));
  }
  PopSettingsHistory(s, 1);
  return bytes;
}

}  // namespace hlcs::exc
