// Filters that decide whether an installer-supplied settings file applies to this printer and driver:
// the [disable] and [condition] sections and the watermark rule; and the copy of those sections.
#include "rules/settings_file_filters.h"

#include <cstring>
#include <initializer_list>

#include "base/ansi_text.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "record/access.h"
#include "record/history.h"
#include "rules/model_conditions.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/platform_services.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kSectionBufferChars = 30720;
// Counts the terminator, so the longest symbol that can be looked up has 259 bytes.
constexpr int kSymbolBytes = 260;

// The model's item of a condition key.
const void* ConditionItemNode(const SettingsSession* s, const KeyName* key) {
  return FindItemNodeByKeywordW(s, static_cast<uint16_t>(key->key));
}
int ItemOptionHidden(SettingsSession* s, const void* item, uint32_t value) {
  return IsItemOptionHidden(s, static_cast<ModelItemRef>(item), value);
}

// Carried through the void pointer of ConditionSymbolTruth, so the evaluator itself needs no
// model. It borrows both pointers and lives only for one EvalConditionOptions call.
struct ModelTruthContext {
  const void* item;
  SettingsSession* session;
};

// The model's answer for a symbol: -1 unknown, else whether that option of the item is hidden.
int ModelSymbolTruth(void* context, const char* symbol) {
  // A symbol is true when its option is hidden, so a plain symbol in a file asks for the option to
  // be absent and "!" asks for it to be shown.
  auto* c = static_cast<ModelTruthContext*>(context);
  const ValueName* v = FindValueNameBySymbol(symbol);
  if (!v) return -1;
  return ItemOptionHidden(c->session, c->item, v->code);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// EvalConditionExpression - evaluates one expression left to right into r (see EvalConditionOptions).
int EvalConditionExpression(const char* text, int r, ConditionSymbolTruth truth, void* context) {
  // With "and" at the start the first symbol is evaluated even when r comes in as 1; the incoming
  // r survives only if the text holds no symbol.
  bool joinOr = false;  // the join flag starts as "and"
  char symbol[kSymbolBytes];
  for (const char* p = text;;) {
    int negated = 0;
    char op = 0;
    int consumed = ReadConditionToken(p, symbol, kSymbolBytes, &negated, &op);
    if (consumed < 0) {
      // A symbol longer than the buffer names nothing: false, whatever its negation.
      consumed = -consumed;
      symbol[0] = 0;
    } else if (!symbol[0]) {
      break;  // an empty symbol ends the expression
    }
    p += consumed;
    // A true result followed by "or" skips the next symbol but still takes over its operator.
    // There is no precedence: in "A|B&C" with A true, B is skipped and C alone decides.
    if (!(r == 1 && joinOr)) {
      int t = symbol[0] ? truth(context, symbol) : -1;
      // An unknown symbol is false before negation is looked at, so "!X" is false too when X is
      // unknown.
      int value = t < 0 ? 0 : (negated ? !t : t != 0);
      r = value;
      // A false operand before "&" ends the whole expression: "A&B|C" with A false gives 0 without
      // looking at C.
      if (value == 0 && op == '&') return 0;
    }
    // A missing operator counts as "or", so "A B" reads like "A|B".
    joinOr = op != '&';
  }
  return r;
}

}  // namespace

// ReadConditionToken - blanks, optional "!", the symbol (up to a blank, tab, "|", "&" or the end),
// blanks, optional operator. Answers the characters consumed, negated when the symbol did not fit
// symbolSize - 1 bytes (symbol then holds nothing usable).
int ReadConditionToken(const char* text, char* symbol, int symbolSize, int* negated, char* op) {
  // The outputs are cleared before the argument check, so a caller sees an empty symbol, no
  // negation and no operator even when 0 is returned.
  if (symbol && symbolSize > 0) symbol[0] = 0;
  if (negated) *negated = 0;
  if (op) *op = 0;
  if (!text || !symbol || symbolSize <= 0) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // Only one "!" is taken, and the symbol must follow it directly: "! A" yields an empty symbol,
  // which ends the expression in the evaluator.
  if (*p == '!') {
    if (negated) *negated = 1;
    ++p;
  }
  int n = 0;
  bool tooLong = false;
  while (*p && !IsBlank(*p) && *p != '|' && *p != '&') {
    if (n + 1 < symbolSize) symbol[n++] = *p;
    else tooLong = true;
    // Characters that do not fit are still stepped over, so the count covers the whole symbol.
    ++p;
  }
  symbol[n] = 0;
  while (IsBlank(*p)) ++p;
  if (*p == '|' || *p == '&') {
    if (op) *op = *p;
    ++p;
  }
  // For " !AB & C" this is 7: blank, "!", two letters, blank, "&" and nothing of the following
  // blank, giving 6 plus none; the next call skips that blank itself.
  int consumed = static_cast<int>(p - text);
  return tooLong ? -consumed : consumed;
}

// Keys ConditionOption<g>_<a> form up to ten groups of up to ten expressions. Expressions in a
// group are alternatives, and every group present must hold. A file without such keys gives 1.
int EvalConditionOptionsWith(SettingsSession* s, const char16_t* file, ConditionSymbolTruth truth, void* context) {
  auto* wide = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  // Room for two bytes per wide character and the terminator.
  auto* ansi = static_cast<char*>(AllocZero(kPathChars * 2 + 1));
  if (!wide || !ansi) {
    FreeMem(wide);
    FreeMem(ansi);
    // Without memory the conditions count as met.
    return 1;
  }
  int r = 1;
  // A group that ends with r at 0 stops the search, since no later group could make up for it.
  for (int g = 0; g <= 9 && r == 1; ++g) {
    for (int a = 0; a <= 9; ++a) {
      char16_t key[24];
      hlcs_snwprintf(key, 24, u"ConditionOption%d_%d", g, a);
      // The first missing or empty key ends its group, so expressions after a gap in the numbering
      // are not read. A group without a key 0 leaves r at 1.
      if (!IniGetString(u"condition", key, u"", wide, kPathChars, file) || !wide[0]) break;
      WideToAnsi(wide, ansi, kPathChars * 2 + 1);
      r = EvalConditionExpression(ansi, r, truth, context);
      if (r == 1) break;
    }
  }
  FreeMem(wide);
  FreeMem(ansi);
  return r;
}

int EvalConditionOptions(SettingsSession* s, const char16_t* file) {
  const KeyName* key = FindKeyEntryByName("KPD_ConditionOption");
  const void* item = key ? ConditionItemNode(s, key) : nullptr;
  // A model without the condition item cannot judge symbols, so the file applies whatever its
  // [condition] section says.
  if (!item) return 1;
  ModelTruthContext context{item, s};
  return EvalConditionOptionsWith(s, file, &ModelSymbolTruth, &context);
}

int IsFileNotDisabled(SettingsSession* s, const char16_t* file) {
  // The key is the driver's name; a missing key reads as 0 and leaves the file enabled.
  return IniGetInt(u"disable", GetDriverName(s), 0, file) == 0;
}

int IsUserFileAllowed(SettingsSession* s, const char16_t* file) {
  // The watermark rule is applied only while this setting is non-zero.
  if (GetSetting(s, Setting::pdmFunc2SelectTintBlockUI) == 0) return 1;
  if (!file) return 0;
  int extLength = 0;
  const char16_t* ext = FindExtension(file, &extLength);
  const char16_t* section = nullptr;
  // The length test turns the prefix comparison into a whole match. The extension picks the
  // section to read; with any other extension the section stays null and the answer is 0.
  if (extLength == 3 && StartsWithNoCase(ext, u"rsr")) section = GetPrinterSectionOfInfo(s);
  else if (extLength == 3 && StartsWithNoCase(ext, u"rsd")) section = GetLanguageSection(s);
  const char16_t* key = GetSettingName(s, Setting::pdmFuncSelectWaterMark);
  if (!section || !key) return 0;
  // A file that stores a non-zero watermark switch is refused; one without the key passes.
  return IniGetInt(section, key, 0, file) == 0;
}

int HasRstVersion(SettingsSession* s, const char16_t* file) {
  // 65535 serves as the "missing" default, so a file that states this very number counts as having
  // no version.
  return IniGetInt(GetPrinterSectionOfInfo(s), u"RstVersion", 65535, file) != 65535;
}

int ApplyConditionFilter(SettingsSession* s, const char16_t*, const char16_t* file, const char16_t* name,
                         const char16_t* comment, uint32_t flags) {
  // The three filters run only when flag 0x40 is set. The answer is 1 for a refused file as well,
  // so it does not tell whether the file was listed.
  if ((flags & 0x40) && (!IsFileNotDisabled(s, file) || !EvalConditionOptions(s, file) || !IsUserFileAllowed(s, file)))
    return 1;
  AppendIniListEntry(s, file, name && name[0] ? name : u"NoName", comment ? comment : u"");
  return 1;
}

int AcceptAnyFile(SettingsSession*, const char16_t*) { return 1; }

int AppendIniListEntry(SettingsSession* s, const char16_t* file, const char16_t* name, const char16_t* comment) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!ini || !section) return 0;
  // Count is also the next free index: at 2 the keys are PresetList2, PresetList2Name and
  // PresetList2Comment, and Count becomes 3.
  int n = IniGetInt(section, u"Count", 0, ini);
  char16_t key[48], count[16];
  hlcs_snwprintf(key, 48, u"PresetList%d", n);
  IniWriteString(section, key, file, ini);
  hlcs_snwprintf(key, 48, u"PresetList%dName", n);
  IniWriteString(section, key, name, ini);
  hlcs_snwprintf(key, 48, u"PresetList%dComment", n);
  IniWriteString(section, key, comment, ini);
  hlcs_snwprintf(count, 16, u"%d", n + 1);
  const int written = IniWriteString(section, u"Count", count, ini);
  // The cached presets no longer match the INI once an entry is added.
  ManagePresetCache(s, nullptr, kPresetFree);
  return written;
}

int ResetIniListCount(SettingsSession* s) {
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!ini || !section) return 0;
  // The next AppendIniListEntry starts at PresetList0 again and overwrites the old keys.
  IniWriteString(section, u"Count", u"0", ini);
  return ManagePresetCache(s, nullptr, kPresetFree);
}

void CopyConditionSections(SettingsSession* s, const char16_t* target, const char16_t* source, uint32_t flags) {
  if (!target || !source || !s || !FileExists(source)) return;
  auto* buffer = static_cast<char16_t*>(AllocZero(kSectionBufferChars * sizeof(char16_t)));
  if (!buffer) return;
  for (const char16_t* section : {u"condition", u"disable"}) {
    // The target's section is cleared first, so that old conditions do not remain when the source
    // has none.
    IniWriteString(section, nullptr, nullptr, target);
    std::memset(buffer, 0, kSectionBufferChars * sizeof(char16_t));
    if (GetPrivateProfileSectionW(section, buffer, kSectionBufferChars, source) && buffer[0])
      WritePrivateProfileSectionW(section, buffer, target);
  }
  // The source's settings rewritten into the target in this model's form; the session is as before afterwards.
  PushSettingsHistory(s);
  // Loading the source overwrites the session's settings, so this must stay between the history
  // push and pop, and the save must come before the pop.
  RestoreSettingsFile(s, s->printer, source, flags | FileFlag::LanguageSection);
  SaveSettingsFile(s, s->printer, target, flags | FileFlag::LanguageSection);
  IniGetString(GetLanguageSection(s), u"Readonly", u"", buffer, kSectionBufferChars, source);
  // Readonly moves from the language section of the source to the printer section of the target,
  // and is written only when it has a value.
  if (buffer[0]) IniWriteString(GetPrinterSectionOfInfo(s), u"Readonly", buffer, target);
  PopSettingsHistory(s, 1);
  FreeMem(buffer);
}

}  // namespace hlcs::core
