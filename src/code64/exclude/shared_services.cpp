// Small services the capability and status items share.
#include "shared_services.h"

#include <cstring>

#include "base/wide_text.h"
#include "devmode/job_code.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/symbols.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "storage/identity.h"
#include "storage/user_lists.h"
#include "win/gdi_dc.h"
#include "win/profile.h"
#include "win/user.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The setting names are pasted behind Setting::, and the third member is 0 in every row.
// FindItemFeatureSetting hands out pointers into this table.
constexpr ItemFunctionRow kItemFunctions[] = {
#define ITEM_FUNCTION(item, setting, flags) {item, Setting::setting, 0, flags},
#include "tables/item_functions.def"
#undef ITEM_FUNCTION
};
// Ties the table to 16 rows: adding or removing a row in the .def file has to be matched here.
static_assert(sizeof kItemFunctions / sizeof kItemFunctions[0] == 16);

constexpr int32_t kWatermarkKinds[kWatermarkKindCount] = {1, 2, 3, 128};

constexpr StatusColor kColors[] = {
#define STATUS_COLOR(i, r, g, b) {i, r, g, b},
#include "tables/status_colors.def"
#undef STATUS_COLOR
};

// The marks live outside the constant rows, whose pointer is null here; GetLoadShareTypes joins
// the two by index.
constinit std::atomic<int32_t> g_loadShareOffered[kLoadShareTypeCount] = {};
const LoadShareType kLoadShare[] = {
#define LOAD_SHARE(group, stored, key) {group, stored, key, nullptr},
#include "tables/load_share_types.def"
#undef LOAD_SHARE
};
static_assert(sizeof kLoadShare / sizeof kLoadShare[0] == kLoadShareTypeCount);

constexpr uint16_t kTrayCodes[] = {
#define TRAY_CODE(slot, code) code,
#include "tables/tray_codes.def"
#undef TRAY_CODE
};
static_assert(sizeof kTrayCodes / sizeof kTrayCodes[0] == kTraySlotCount);

bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

bool EndsWithRpo(const char* ext, int length) {
  // The length is tested first, so a shorter extension is never read past its end. Setting bit
  // 0x20 folds case: 'R' is 0x52 and becomes 0x72, 'r'.
  return length == 3 && (ext[0] | 0x20) == 'r' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'o';
}

// IsAbsolutePath - a drive, colon and backslash.
bool IsAbsolutePath(const char* path) {
  // The tests run left to right and stop at the first failure, so a short text such as "C:" is not
  // read past its terminator. Relative and network paths are refused.
  return path && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\';
}

bool ToWidePath(const char* path, char16_t* out, int chars) {
  if (!path) return false;
  return MultiByteToWideChar(CP_ACP, 0, path, -1, out, chars) > 0;
}

struct FontSearch {
  char16_t wanted[LF_FACESIZE];
  bool found;
};

int CALLBACK FontFamilyCallback(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* search = reinterpret_cast<FontSearch*>(data);
  // Returning 1 goes on with the enumeration and 0 ends it. Fonts that are not TrueType, and the
  // '@' names for vertical writing, are passed over.
  if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  if (std::memcmp(font->lfFaceName, search->wanted, sizeof search->wanted) != 0) {
    // Compare as texts: what follows the terminators does not count.
    int i = 0;
    while (i < LF_FACESIZE && font->lfFaceName[i] == search->wanted[i] && search->wanted[i]) ++i;
    // The loop stops at the first difference or at the end of the wanted name, and the characters
    // there must agree. For "Arial" against "Arial Black" it stops at index 5, where a terminator
    // meets a space: no match.
    if (i == LF_FACESIZE || font->lfFaceName[i] != search->wanted[i]) return 1;
  }
  search->found = true;
  return 0;
}

}  // namespace

uint32_t FindItemFeatureSetting(uint32_t item, const ItemFunctionRow** row) {
  for (const auto& r : kItemFunctions) {
    if (r.item != item) continue;
    if (row) *row = &r;
    return r.setting;
  }
  // Without a match the caller's pointer is cleared as well, so it never keeps a row from an
  // earlier call.
  if (row) *row = nullptr;
  return 0;
}

const int32_t* GetWatermarkKinds() { return kWatermarkKinds; }

const StatusColor* FindStatusColor(uint32_t index) {
  for (const auto& c : kColors)
    if (c.index == (index & 0xff)) return &c;
  return nullptr;
}

const LoadShareType* GetLoadShareTypes(int* count) {
  // The static initializer runs once, even with concurrent first calls. It copies the rows and
  // links each to its mark, so MarkLoadShareTypes can set marks through rows that are otherwise
  // constant.
  static const LoadShareType* table = [] {
    static LoadShareType rows[kLoadShareTypeCount];
    for (int i = 0; i < kLoadShareTypeCount; ++i) {
      rows[i] = kLoadShare[i];
      rows[i].offered = &g_loadShareOffered[i];
    }
    return rows;
  }();
  if (count) *count = kLoadShareTypeCount;
  return table;
}

const uint16_t* GetTrayCodeTable(int* count) {
  if (count) *count = kTraySlotCount;
  return kTrayCodes;
}

// An empty text passes, since no character breaks the rule; only null is refused.
bool IsAlphanumericText(const char* text) {
  if (!text) return false;
  for (; *text; ++text) {
    char c = *text;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool IsValidNameChars(const char* text, bool allowBackslash) {
  if (!text) return false;
  for (const char* p = text; *p; ++p) {
    if (IsLeadByte(*p)) {
      // The trail byte is tested like any other byte.
      if (!p[1]) break;
      continue;
    }
    char c = *p;
    if (c == '\\' && !allowBackslash) return false;
    // The loop condition keeps c from being zero here; strchr would otherwise find the list's own
    // terminator and refuse the text.
    if (std::strchr("/:;,*?\"<>|", c)) return false;
  }
  return true;
}

bool IsValidFileNameText(const char* text) { return IsValidNameChars(text, false); }

bool IsValidPathText(const char* text) {
  if (!text) return false;
  // Steps over one leading drive colon, which the character test would refuse; any later colon
  // still fails. "C:\a" is tested as "\a".
  if (text[0] && text[1] == ':') text += 2;
  return IsValidNameChars(text, true);
}

// Without a backslash the whole text is the name, and a text ending in one gives an empty name.
// The result points into the caller's text, and null comes back as null.
const char* FileNamePart(const char* text) {
  const char* last = nullptr;
  for (const char* p = text; p && *p; ++p)
    if (*p == '\\') last = p;
  return last ? last + 1 : text;
}

const char* ExtensionPart(const char* text, int* length) {
  if (length) *length = 0;
  // A text without a backslash is returned whole with length 0, so callers must go by the length:
  // a bare "a.rpo" does not count as having an extension.
  if (!text || !std::strchr(text, '\\')) return text;
  const char* name = FileNamePart(text);
  // Only the last part of the path is searched, so the dot in "C:\a.b\c" is ignored and the result
  // is the empty end of the name.
  const char* dot = std::strrchr(name, '.');
  if (!dot) {
    if (length) *length = 0;
    return name + std::strlen(name);
  }
  if (length) *length = static_cast<int>(std::strlen(dot + 1));
  return dot + 1;
}

bool IsPresetFileName(const char* text) {
  // The backslash is required, so a bare file name is refused even with the right extension;
  // "C:\forms\a.rpo" passes all the tests.
  if (!IsValidPathText(text) || !std::strchr(text, '\\')) return false;
  if (!IsValidFileNameText(FileNamePart(text))) return false;
  int length = 0;
  const char* ext = ExtensionPart(text, &length);
  return EndsWithRpo(ext, length);
}

bool IsPlainValueKind(int kind) { return kind >= 1 && kind <= 3; }

// Kind 2 must open as a bitmap and is closed again at once. Kind 3 needs the rpo extension and an
// existing file that is not a folder, but its content is not looked at. Any other kind is refused,
// however good the path.
bool IsUsableStampFile(SettingsSession*, int kind, const char* path) {
  if (!IsAbsolutePath(path)) return false;
  char16_t wide[MAX_PATH];
  if (!ToWidePath(path, wide, MAX_PATH)) return false;
  if (kind == 2) {
    HANDLE file = nullptr;
    if (!OpenBitmapFile(wide, &file)) return false;
    CloseHandle(file);
    return true;
  }
  if (kind == 3) {
    int length = 0;
    const char* ext = ExtensionPart(path, &length);
    if (!EndsWithRpo(ext, length)) return false;
    DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  return false;
}

bool WatermarkEntryExists(SettingsSession* s) {
  char16_t section[64], value[16];
  FormatStampKey(section, 256, s);
  const char16_t* key = GetSettingName(s, Setting::pdmWmKind);
  const char16_t* ini = GetUserIniPath(s);
  if (!key || !ini) return false;
  // The default is empty, so a missing key and a key with an empty value both count as no entry.
  // Only the length matters, so a value cut to the small buffer does no harm.
  return GetPrivateProfileStringW(section, key, u"", value, 16, ini) > 0;
}

void SelectStampWithoutTexts(SettingsSession* s, int n) {
  // Both texts are emptied before the stamp is selected; a setting without a row is passed over.
  for (uint32_t id : {Setting::wdmWmChar, Setting::wdmWmImage})
    if (SettingRow* row = FindSettingById(s, id)) WriteSettingString(s, row, u"");
  SelectStamp(s, n);
}

bool IsUiControlUsable(SettingsSession* s, int pageId, int controlId, int flags) {
  const UiPage* page = FindUiPage(s, pageId);
  const UiControl* control = page ? FindUiControlById(s, page, controlId) : nullptr;
  if (!control || !control->key) return false;
  // The same flag bits as in IsApiSettingAvailable: 1 asks for not hidden, 2 for not denied, and 0
  // accepts any control that has a key.
  if ((flags & 1) && IsRuleOptionHidden(s, control->key, 0) != 0) return false;
  if (flags & 2) return IsRuleOptionDenied(s, control->key, 0) == 0;
  return true;
}

bool IsSettingNodeOnPage(SettingsSession* s, uint32_t id, int pageId) {
  ModelItemRef node = GetEffectiveItemNode(s, id);
  if (!node) return false;
  const UiPage* page = nullptr;
  // Page id 0 leaves page null for the control search, which is how IsSettingNodeEnabled asks. An
  // id that names no page fails here instead of turning into that unrestricted search.
  if (pageId) {
    page = FindUiPage(s, pageId);
    if (!page) return false;
  }
  if (!FindUiControlByKey(s, page, ItemKeyword(node))) return false;
  return IsItemOptionHidden(s, node, 0) == 0;
}

bool IsSettingNodeEnabled(SettingsSession* s, uint32_t id) { return IsSettingNodeOnPage(s, id, 0); }

bool FontFamilyExists(SettingsSession*, const char* face) {
  if (!face) return false;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (!dc) return false;
  FontSearch search{};
  // At most 32 characters of the wanted name take part, as a face name holds.
  MultiByteToWideChar(CP_ACP, 0, face, -1, search.wanted, LF_FACESIZE);
  // A name too long for the buffer can be converted without a terminator, so one is set by hand.
  search.wanted[LF_FACESIZE - 1] = 0;
  LOGFONTW all{};
  // The face name stays empty, which together with DEFAULT_CHARSET makes the enumeration cover all
  // families in all character sets.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, FontFamilyCallback, reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(desktop, dc);
  return search.found;
}

int ReadPrinterIniIntForSession(SettingsSession* s, const char16_t* section, const char16_t* key) {
  ApiPrinter printer(s);
  char16_t path[MAX_PATH];
  GetApiPrinterIniPath(printer.ok() ? printer.handle() : nullptr, s, path, MAX_PATH);
  // No ini path gives 0, the same as a missing key, so IsApiFunctionAllowed then refuses every
  // function.
  if (!path[0]) return 0;
  return static_cast<int>(GetPrivateProfileIntW(section, key, 0, path));
}

bool IsApiFunctionAllowed(SettingsSession* s, uint32_t mask) {
  return (static_cast<uint32_t>(ReadPrinterIniIntForSession(s, u"HLCSAPI", u"HLCSAPIFunc1")) & mask) != 0;
}

uint32_t LoadRememberedJobFields(SettingsSession* s, uint32_t mask) { return JobCodeReadItems(s, mask); }
uint32_t StoreRememberedJobField(SettingsSession* s, uint32_t bit) { return JobCodeWriteItems(s, bit); }

void ApplyCustomPaperFromRecord(SettingsSession* s, const uint8_t* record) {
  int32_t paper;
  int16_t width, length;
  // The record is read by byte offsets with memcpy, as its fields need not be aligned. The paper
  // number takes 4 bytes but is narrowed to 16 bits below; width and length are 2 bytes each, at 8
  // and 12.
  std::memcpy(&paper, record + 4, 4);
  std::memcpy(&width, record + 8, 2);
  std::memcpy(&length, record + 12, 2);
  auto* dm = reinterpret_cast<DEVMODEW*>(s->record->bytes);
  dm->dmPaperSize = static_cast<short>(paper);
  dm->dmPaperWidth = width;
  dm->dmPaperLength = length;
  // Marks the dimensions as valid and the paper size as not, so RecomputePaperGeometry works from
  // width and length rather than from dmPaperSize.
  dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
}

}  // namespace hlcs::exc
