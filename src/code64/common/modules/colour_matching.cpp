// The colour-matching profile module: the user's profile list in the settings INI and its dialog fields.
#include "modules/colour_matching.h"

#include <cstdio>
#include <vector>

#include "base/memory.h"
#include "record/access.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "record/value_tables.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"
#include "storage/user_lists.h"

namespace hlcs::core {

namespace {

// The order is a contract: slot 0 holds the general mode, 1 text, 2 line, 3 image.
// SaveColorMatchingFields derives a slot from the adjusted object, the get and set commands index
// by their offset from the first command, and the bits of saveMask follow the same numbering, so
// reordering breaks all of them.
constexpr uint32_t kMatchingFields[4] = {Setting::pdmColorMatchingMode, Setting::wdmColorMatchingText,
                                         Setting::wdmColorMatchingLine, Setting::wdmColorMatchingImage};

// Index of this module's row in the session's rule module list; GetCmmModuleData takes its data
// block from there.
constexpr int kColorMatchingRow = 2;
constexpr int kSelectPage = 4010;
constexpr int kSelectControl = 2256;
constexpr int kProfilePage = 4011;
constexpr int kNameControl = 2823;
constexpr int kFileControl = 2825;
constexpr int kDensitySample = 3039;
// Setting values from 200 upwards select a user profile: 200 is profile 0, 203 is profile 3.
constexpr int kUserValueBase = 200;
constexpr uint32_t kTextChars = kCmmFieldChars;
// Size of every section name buffer; FormatCmmSection cuts its result to this, so callers must
// provide at least as much.
constexpr int kSectionChars = 64;

const char16_t kNameKey[] = u"pdmColorMatchingMode";
const char16_t kFileKey[] = u"wdmColorProfilePath";

// Settings are compared and saved here as single bytes, so only values 0 to 255 survive; that
// covers user profiles 0 to 55.
uint8_t LowByte(const SettingsSession* s, uint32_t id) { return static_cast<uint8_t>(GetSetting(s, id)); }

// A missing language code becomes an empty text, so callers can walk the result without a null
// check.
const char16_t* LanguageSection(const SettingsSession* s) {
  const char16_t* code = GetLanguageCode(s);
  return code ? code : u"";
}

// ReadListInt - an integer of the language section; the default without a settings INI.
int ReadListInt(SettingsSession* s, const char16_t* key, int defaultValue) {
  const char16_t* ini = GetUserIniPath(s);
  if (!ini) return defaultValue;
  return IniGetInt(LanguageSection(s), key, defaultValue, ini);
}

void WriteIni(SettingsSession* s, const char16_t* section, const char16_t* key, const char16_t* value) {
  // Without a settings INI the write is dropped silently and the caller is not told.
  const char16_t* ini = GetUserIniPath(s);
  if (ini) IniWriteString(section, key, value, ini);
}

// The buffer needs up to 12 characters: -2147483648 takes 11 and the terminator one more.
void FormatInt(char16_t* out, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  int i = 0;
  for (; text[i]; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

// ReadFieldText - the text of a setting into out (capacity characters, truncated to fit).
void ReadFieldText(const SettingsSession* s, const SettingRow* row, char16_t* out, uint32_t capacity = kTextChars) {
  if (!out || capacity == 0) return;
  // Emptied first, so a failed read further down leaves a valid empty text.
  out[0] = 0;
  // Zero-filled and longer than the setting by a whole field, so the copy loop below finds a
  // terminator even when the setting fills its full size.
  std::vector<char16_t> buffer(static_cast<size_t>(row->Size()) + kTextChars + 1, 0);
  if (!ReadSettingString(s, row, buffer.data())) return;
  uint32_t i = 0;
  for (; i + 1 < capacity && buffer[i]; ++i) out[i] = buffer[i];
  out[i] = 0;
}

// CopyText - a text into a field's own buffer of kTextChars characters, cut to fit.
void CopyText(char16_t* to, const char16_t* from) {
  uint32_t i = 0;
  // A null source gives an empty text; the last character is kept for the terminator.
  for (; from && i + 1 < kTextChars && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

// One of the dialog's two fields: its control, its bound setting and, when the module keeps it, its own text.
struct Field {
  // Null when the dialog page has no such control; callers then leave the field alone.
  const UiControl* control;
  SettingRow* bound;
  char16_t* own;
  const char16_t* key;
};
Field FieldOf(const SettingsSession* s, CmmModuleData* data, bool file) {
  // The module's own buffers are offered only after KeepCmmFieldTexts has set ownTexts. Otherwise
  // a field without a bound setting has nowhere to put its text.
  const bool keep = data && data->ownTexts;
  if (file) return {FindColorProfileControl(s), data ? data->file : nullptr, keep ? data->fileText : nullptr, kFileKey};
  return {FindColorMatchingControl(s), data ? data->name : nullptr, keep ? data->nameText : nullptr, kNameKey};
}

// LoadFields - profile n into the fields; byKey writes into the settings of the controls' keys.
int LoadFields(SettingsSession* s, int n, bool byKey) {
  if (!s) return 0;
  // An index at or past the count falls back to profile 0: with 5 profiles, 7 becomes 0. A
  // negative index is kept and blanks the fields below.
  if (n >= GetCmmProfileCount(s)) n = 0;
  CmmModuleData* data = GetCmmModuleData(s);
  char16_t section[kSectionChars];
  FormatCmmSection(s, section, n);
  for (const bool file : {false, true}) {
    const Field field = FieldOf(s, data, file);
    // The name comes first, so a missing name control also leaves the file field untouched.
    if (!field.control) break;
    SettingRow* row = byKey ? FindSettingByKey(s, field.control->key) : field.bound;
    // By key only a found setting will do; otherwise the module's own buffer can stand in for a
    // missing bound setting.
    if (!row && (byKey || !field.own)) continue;
    char16_t text[kTextChars] = {};
    const char16_t* ini = GetUserIniPath(s);
    // The text stays empty for a negative index or without an INI, so the field is cleared instead
    // of keeping the previous profile's text.
    if (n >= 0 && ini) IniGetString(section, field.key, u"", text, kTextChars, ini);
    if (row)
      WriteSettingString(s, row, text);
    else
      CopyText(field.own, text);
  }
  return 1;
}

}  // namespace

CmmModuleData* GetCmmModuleData(const SettingsSession* s) {
  if (!s || !s->work || !s->work->ruleModules) return nullptr;
  RuleModuleList* list = s->work->ruleModules;
  // Row presence is checked here and the size of its data below, before the cast; either failing
  // gives null, which callers treat as module not available.
  if (!list->rows || list->count <= kColorMatchingRow) return nullptr;
  const RuleModule& row = list->rows[kColorMatchingRow];
  if (row.dataSize < sizeof(CmmModuleData)) return nullptr;
  return static_cast<CmmModuleData*>(row.data);
}

// Only the pointer is kept, so the row must outlive the binding. Answers 1 when the control is one
// of the three the module knows, otherwise 0.
int BindCmmControl(SettingsSession* s, int controlId, SettingRow* row) {
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return 0;
  switch (controlId) {
    case kSelectControl: data->selector = row; return 1;
    case kNameControl: data->name = row; return 1;
    case kFileControl: data->file = row; return 1;
    default: return 0;
  }
}

// The count, the default count and the maximum live in the language section, so each language has
// its own list. The defaults 0, 4 and 16 apply when the INI or the key is absent.
int GetCmmProfileCount(SettingsSession* s) { return ReadListInt(s, u"CmmCount", 0); }
int GetCmmDefaultCount(SettingsSession* s) { return ReadListInt(s, u"CmmDefault", 4); }
int GetCmmProfileMax(SettingsSession* s) { return ReadListInt(s, u"CmmMax", 16); }

void SetCmmProfileCount(SettingsSession* s, int n) {
  char16_t text[16];
  FormatInt(text, n);
  WriteIni(s, LanguageSection(s), u"CmmCount", text);
}

// Joins prefix, number and language code: profile 3 with code xx gives ColorMatching3xx. Prefix
// and number take at most 24 characters, so only the language code can be cut to fit
// kSectionChars.
void FormatCmmSection(const SettingsSession* s, char16_t* buffer, int n) {
  if (!buffer) return;
  const char16_t prefix[] = u"ColorMatching";
  int i = 0;
  for (; prefix[i]; ++i) buffer[i] = prefix[i];
  char16_t number[16];
  FormatInt(number, n);
  for (int j = 0; number[j]; ++j) buffer[i++] = number[j];
  const char16_t* code = LanguageSection(s);
  for (int j = 0; code[j] && i + 1 < kSectionChars; ++j) buffer[i++] = code[j];
  buffer[i] = 0;
}

const UiControl* FindColorMatchingControl(const SettingsSession* s) {
  return FindUiControlById(s, FindUiPage(s, kProfilePage), kNameControl);
}
const UiControl* FindColorProfileControl(const SettingsSession* s) {
  return FindUiControlById(s, FindUiPage(s, kProfilePage), kFileControl);
}
const UiControl* FindCmmSelectControl(const SettingsSession* s) {
  return FindUiControlById(s, FindUiPage(s, kSelectPage), kSelectControl);
}

// Fills the bound settings, or the module's own texts where nothing is bound.
int LoadCmmProfile(SettingsSession* s, int n) { return LoadFields(s, n, false); }
// Fills the settings named by the controls' keys, whatever BindCmmControl has bound.
int LoadCmmProfileByField(SettingsSession* s, int n) { return LoadFields(s, n, true); }

int StoreCmmProfile(SettingsSession* s, int n) {
  // Only existing profiles are written. The -1 of the index lookups is refused here, and a new
  // profile needs the count raised before it is stored.
  if (!s || n < 0 || n >= GetCmmProfileCount(s)) return 0;
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return 0;
  char16_t section[kSectionChars];
  FormatCmmSection(s, section, n);
  char16_t text[kTextChars];
  for (const bool file : {false, true}) {
    const Field field = FieldOf(s, data, file);
    // A field with no source is skipped, which leaves its key in the INI as it was.
    if (!field.control || (!field.bound && !field.own)) continue;
    if (field.bound)
      ReadFieldText(s, field.bound, text);
    else
      CopyText(text, field.own);
    WriteIni(s, section, field.key, text);
  }
  return 1;
}

void KeepCmmFieldTexts(SettingsSession* s) {
  // From now on FieldOf hands out the module's own buffers, but a bound setting still takes
  // precedence over them.
  if (CmmModuleData* data = GetCmmModuleData(s)) data->ownTexts = 1;
}

// The output must hold kTextChars characters. It is left untouched for an unknown control and
// emptied before any later failure.
int GetCmmFieldText(SettingsSession* s, int controlId, char16_t* out) {
  if (!out || (controlId != kNameControl && controlId != kFileControl)) return 0;
  out[0] = 0;
  const Field field = FieldOf(s, GetCmmModuleData(s), controlId == kFileControl);
  if (!field.control) return 0;
  if (field.bound)
    ReadFieldText(s, field.bound, out);
  else if (field.own)
    CopyText(out, field.own);
  else
    return 0;
  return 1;
}

// Keeps a single copy of the module's own texts, which the next call overwrites; texts in bound
// settings are not covered.
void RememberCmmFieldTexts(SettingsSession* s) {
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return;
  CopyText(data->keptName, data->nameText);
  CopyText(data->keptFile, data->fileText);
}

void RestoreCmmFieldTexts(SettingsSession* s) {
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return;
  CopyText(data->nameText, data->keptName);
  CopyText(data->fileText, data->keptFile);
}

// Writes to the bound setting first, otherwise to the module's own buffer; a null text clears the
// field. Answers 0 when there is neither.
int SetCmmFieldText(SettingsSession* s, int controlId, const char16_t* text) {
  if (controlId != kNameControl && controlId != kFileControl) return 0;
  const Field field = FieldOf(s, GetCmmModuleData(s), controlId == kFileControl);
  if (!field.control) return 0;
  if (field.bound)
    WriteSettingString(s, field.bound, text ? text : u"");
  else if (field.own)
    CopyText(field.own, text);
  else
    return 0;
  return 1;
}

int DeleteCmmProfile(SettingsSession* s, int n) {
  if (!s) return 0;
  const int count = GetCmmProfileCount(s);
  if (n < 0 || n >= count) return 0;
  // Each later profile moves down one place, with the dialog fields as carrier: deleting 1 of 4
  // copies 2 to 1, then 3 to 2. The fields therefore end up holding the last profile moved, not
  // what they held before.
  for (int m = n + 1; m < count; ++m) {
    LoadCmmProfile(s, m);
    StoreCmmProfile(s, m - 1);
  }
  // Lowered only after the moves, because loading and storing both check their index against the
  // count.
  SetCmmProfileCount(s, count - 1);
  return 1;
}

// With 3 profiles, 202 gives index 2, while 203 and any value below 200 give -1.
int CmmIndexOfValue(SettingsSession* s, int64_t value) {
  const int64_t n = value - kUserValueBase;
  if (n < 0 || n >= GetCmmProfileCount(s)) return -1;
  return static_cast<int>(n);
}

int GetCmmProfileIndexOfField(SettingsSession* s, uint32_t id) {
  return CmmIndexOfValue(s, static_cast<int64_t>(GetSetting(s, id)));
}

int GetSelectedCmmProfile(SettingsSession* s) {
  CmmModuleData* data = GetCmmModuleData(s);
  // Without the selection control or a setting bound to it there is no selection, which is -1 just
  // like a standard value.
  if (!FindCmmSelectControl(s) || !data || !data->selector) return -1;
  return CmmIndexOfValue(s, static_cast<int64_t>(ReadSetting(s, data->selector)));
}

void SaveColorMatchingFields(SettingsSession* s) {
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return;
  int slot = 0;
  // Adjust mode 0 means the general mode in slot 0; otherwise objects 0, 1 and 2 go to slots 1, 2
  // and 3, and a larger object saves nothing.
  if (LowByte(s, Setting::pdmAdjustMode) != 0) {
    const uint8_t object = LowByte(s, Setting::pdmAdjustObject);
    if (object > 2) return;
    slot = object + 1;
  }
  data->saved[slot] = LowByte(s, kMatchingFields[slot]);
  // Marks the slot as saved, slot 2 setting bit value 4. Saving the same slot again replaces its
  // value.
  data->saveMask |= static_cast<uint8_t>(1u << slot);
}

void WriteBackColorMatchingSave(SettingsSession* s) {
  CmmModuleData* data = GetCmmModuleData(s);
  if (!data) return;
  for (int slot = 0; slot < 4; ++slot)
    if (data->saveMask & (1u << slot)) SetSetting(s, kMatchingFields[slot], data->saved[slot]);
}

void ClearColorMatchingSaveMask(SettingsSession* s) {
  if (CmmModuleData* data = GetCmmModuleData(s)) data->saveMask = 0;
}

void SyncCmmFieldsWithMacro(SettingsSession* s) {
  if (!s) return;
  const int n = GetUserMacroIndex(s);
  if (n == -1) return;
  uint8_t before[4];
  uint8_t macro[4];
  // Read before the macro is loaded, since loading it changes the same settings.
  for (int i = 0; i < 4; ++i) before[i] = LowByte(s, kMatchingFields[i]);
  // The macro is loaded into the live session only to read its four values. History and
  // descriptors are saved around the load and put back afterwards, so the local arrays are what
  // carries the values out.
  PushSettingsHistory(s);
  DescriptorSnapshot* snapshot = SnapshotDescriptors(s);
  LoadUserQualityFileByIndex(s, n);
  for (int i = 0; i < 4; ++i) macro[i] = LowByte(s, kMatchingFields[i]);
  PopSettingsHistory(s, 1);
  RestoreDescriptors(s, snapshot);
  // Only fields naming a profile beyond the list take the macro's value: with 3 profiles, 202
  // stays and 203 is replaced.
  const int count = GetCmmProfileCount(s);
  for (int i = 0; i < 4; ++i)
    if (before[i] >= kUserValueBase && before[i] - kUserValueBase >= count)
      SetSetting(s, kMatchingFields[i], macro[i]);
}

void SelectCmmProfileEntry(SettingsSession*, int) {}

int IsCmmProfileFileValid(const char16_t* path) {
  const CoreVariant& v = CurrentVariant();
  // A variant without its own check accepts every path.
  return v.checkColorProfileFile ? v.checkColorProfileFile(path) : 1;
}

int GetUserMacroIndex(SettingsSession* s) {
  if (GetSetting(s, Setting::pdmUseUserMacro) != 1) return -1;
  // User quality macros 0-7 have the model codes 135-142.
  return static_cast<int>(GetSettingCode(s, Setting::pdmUserPrintMacro)) - 135;
}

namespace {

// AddProfile - command 111: the fields become the new last profile while the list has room.
void AddProfile(SettingsSession* s) {
  const int n = GetCmmProfileCount(s);
  // A full list ignores the command; wdmJudgeHookUcf21 answers 1 in the same state.
  if (n >= GetCmmProfileMax(s)) return;
  // The count goes up first because StoreCmmProfile refuses an index not below it: with 4 profiles
  // it becomes 5 and the fields are stored as profile 4.
  SetCmmProfileCount(s, n + 1);
  StoreCmmProfile(s, n);
}

// LoadCurrentAdjustment - command 124: the profile of the colour-matching value being adjusted.
void LoadCurrentAdjustment(SettingsSession* s) {
  const int32_t mode = static_cast<int32_t>(GetSetting(s, Setting::pdmAdjustMode));
  if (!IsAllowedValue(Setting::pdmAdjustMode, mode)) return;
  uint32_t id = Setting::pdmColorMatchingMode;
  if (mode != 0) {
    // Any object other than 0 and 1 counts as image here, whereas SaveColorMatchingFields ignores
    // objects above 2.
    const uint64_t object = GetSetting(s, Setting::pdmAdjustObject);
    id = object == 0   ? Setting::wdmColorMatchingText
         : object == 1 ? Setting::wdmColorMatchingLine
                       : Setting::wdmColorMatchingImage;
  }
  const int i = GetCmmProfileIndexOfField(s, id);
  // A standard value gives -1 and leaves the fields unchanged.
  if (i >= 0) LoadCmmProfileByField(s, i);
}

// CopyListHeader - event CmmIniCopy.
int CopyListHeader(SettingsSession* s, const CmmIniCopyParameter* p) {
  const char16_t* section = LanguageSection(s);
  // Without a language code there is no section to copy, and the event counts as not handled.
  if (!section[0]) return 0;
  if (!p || !p->source || !p->destination) return 1;
  auto* buffer = static_cast<char16_t*>(AllocZero(kTextChars * sizeof(char16_t)));
  if (!buffer) return 1;
  FormatInt(buffer, IniGetInt(section, u"CmmMax", 0, p->source));
  IniWriteString(section, u"CmmMax", buffer, p->destination);
  FormatInt(buffer, IniGetInt(section, u"CmmDefault", 0, p->source));
  IniWriteString(section, u"CmmDefault", buffer, p->destination);
  // The buffer still holds CmmDefault, so a new list starts with just the default profiles. With
  // keep set, an existing count survives, -1 telling a missing key from a stored 0: with default
  // 4, a destination count of 7 stays 7 under keep and becomes 4 otherwise.
  if (!(p->keep && IniGetInt(section, u"CmmCount", -1, p->destination) != -1))
    IniWriteString(section, u"CmmCount", buffer, p->destination);
  FreeMem(buffer);
  return 1;
}

// ProfileDisplayText - event DisplayString.
int ProfileDisplayText(SettingsSession* s, DisplayStringRequest* p) {
  // The 16 string ids from 565 to 580 stand for profiles 0 to 15, so 568 shows the name of profile
  // 3.
  if (!p || p->stringId < 565 || p->stringId > 580) return 0;
  // The name is fetched by way of the fields, so asking for a display text replaces what they
  // hold.
  LoadCmmProfile(s, p->stringId - 565);
  if (!p->buffer || p->capacity <= 0) return 1;
  char16_t text[kTextChars];
  if (!GetCmmFieldText(s, kNameControl, text)) return 1;
  uint32_t i = 0;
  // The capacity includes the terminator, so a longer name is cut.
  for (; i + 1 < static_cast<uint32_t>(p->capacity) && text[i]; ++i) p->buffer[i] = text[i];
  p->buffer[i] = 0;
  return 1;
}

// SamplePictureBrightness - event SamplePicture: the density sample follows the toner-save density of its object kind.
void SamplePictureBrightness(SettingsSession* s, SamplePictureParameter* p) {
  if (!p || !p->control || p->control->controlId != kDensitySample) return;
  uint32_t id = 0;
  switch (p->pictureId) {
    case 6990: id = Setting::pdmTonerSaveDensityImage; break;
    case 6982: id = Setting::pdmTonerSaveDensityText; break;
    case 7668: id = Setting::pdmTonerSaveDensityLine; break;
    default: return;
  }
  // The value drops as the density code rises from 0 to 2; other codes leave the caller's value
  // alone.
  switch (GetSettingCode(s, id)) {
    case 0: p->value = 25; break;
    case 1: p->value = 13; break;
    case 2: p->value = 0; break;
    default: break;
  }
}

}  // namespace

int ColorMatchingModuleCommand(SettingsSession* s, uint16_t command, void*) {
  // Commands outside the module's range answer 0; those inside answer 1 even when nothing could be
  // done.
  if (command < ModuleCommand::CmmAdd || command > ModuleCommand::CmmGetData) return 0;
  if (!s) return 1;
  switch (command) {
    case ModuleCommand::CmmAdd: AddProfile(s); break;
    case ModuleCommand::CmmDelete:
      // The remaining steps run even when nothing was selected. The notification comes after the
      // deletion because this module answers that event with SyncCmmFieldsWithMacro, which must
      // compare the fields with the shortened list.
      DeleteCmmProfile(s, GetSelectedCmmProfile(s));
      SaveColorMatchingFields(s);
      NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
      SelectCmmProfileEntry(s, -1);
      break;
    case ModuleCommand::CmmEdit: StoreCmmProfile(s, GetSelectedCmmProfile(s)); break;
    case ModuleCommand::CmmGetAll:
    case ModuleCommand::CmmGetText:
    case ModuleCommand::CmmGetFigure:
    case ModuleCommand::CmmGetPicture:
      // The four get commands must stay consecutive and in the order of kMatchingFields:
      // CmmGetText has offset 1 and reads wdmColorMatchingText. The set commands below rely on the
      // same layout.
      LoadCmmProfileByField(s, GetCmmProfileIndexOfField(s, kMatchingFields[command - ModuleCommand::CmmGetAll]));
      break;
    case ModuleCommand::CmmSetAll:
    case ModuleCommand::CmmSetText:
    case ModuleCommand::CmmSetFigure:
    case ModuleCommand::CmmSetPicture:
      StoreCmmProfile(s, GetCmmProfileIndexOfField(s, kMatchingFields[command - ModuleCommand::CmmSetAll]));
      break;
    // Goes back through the command dispatcher as CmmEdit instead of storing directly.
    case ModuleCommand::CmmEditOk: SendModuleCommand(s, ModuleCommand::CmmEdit); break;
    case ModuleCommand::CmmAddOk:
      SendModuleCommand(s, ModuleCommand::CmmAdd);
      // The index is taken after the add, so it names the last profile, the new one if there was
      // room.
      SelectCmmProfileEntry(s, GetCmmProfileCount(s) - 1);
      break;
    case ModuleCommand::CmmGetData: LoadCurrentAdjustment(s); break;
    default:
      break;
  }
  return 1;
}

int ColorMatchingModuleEvent(SettingsSession* s, int event, void* parameter, void*) {
  switch (event) {
    case ModuleEvent::CmmIniCopy: return CopyListHeader(s, static_cast<const CmmIniCopyParameter*>(parameter));
    case ModuleEvent::DisplayString: return ProfileDisplayText(s, static_cast<DisplayStringRequest*>(parameter));
    case ModuleEvent::QualityMacroChanged: SyncCmmFieldsWithMacro(s); return 1;
    case ModuleEvent::SamplePicture:
      SamplePictureBrightness(s, static_cast<SamplePictureParameter*>(parameter));
      return 1;
    case ModuleEvent::ScrollDirection: {
      auto* p = static_cast<ScrollDirectionParameter*>(parameter);
      if (p && p->control) {
        const int id = p->control->controlId;
        // Only these three controls have their scroll direction reversed; the event still counts
        // as handled for the others.
        if (id == 3032 || id == 3035 || id == 3038) p->reverse = 1;
      }
      return 1;
    }
    default:
      return 0;
  }
}

int ColorMatchingJudgeHook(SettingsSession* s, uint16_t id) {
  switch (id) {
    // Answers 1 for a default profile and also when nothing is selected, as -1 is below the count
    // too: with 4 defaults, index 3 gives 1 and index 4 gives 0.
    case Setting::wdmJudgeHookUcf20: return GetSelectedCmmProfile(s) < GetCmmDefaultCount(s) ? 1 : 0;
    case Setting::wdmJudgeHookUcf21: return GetCmmProfileCount(s) >= GetCmmProfileMax(s) ? 1 : 0;
    case Setting::wdmJudgeHookUcf22: {
      auto* buffer = static_cast<char16_t*>(AllocZero(521 * sizeof(char16_t)));
      if (!buffer) return 0;
      // Stays 0 when the file field cannot be read, so the variant's check runs only on a text
      // actually fetched.
      int result = 0;
      if (GetCmmFieldText(s, kFileControl, buffer)) result = IsCmmProfileFileValid(buffer);
      FreeMem(buffer);
      return result;
    }
    default:
      return 0;
  }
}

}  // namespace hlcs::core
