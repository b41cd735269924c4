// Why the settings a job starts with do not hold a FIELD=VALUE change as given.
#include "repair_causes.h"

#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "base/memory.h"
#include "devmode/public_fields.h"
#include "devmode/admin_locks.h"
#include "host_root.h"
#include "job_settings.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "modules/admin_lock_module.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/model_queries.h"
#include "rules/model_refresh.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/public_acceptance.h"
#include "rules/validation.h"

namespace hlcs::tool {

using namespace hlcs::core;

namespace {

// The kind of an assignment that answers the dialog to open: it assigns no setting.
constexpr uint16_t kActionAnswer = 1;

// A program holds at most this many cells (Judges named in it copied in), as the model compiler makes them.
constexpr size_t kMostProgramCells = 16384;

// A part of a condition in words, and what it is: a setting, a constant, a comparison, or a joining of parts.
struct Term {
  enum Kind { kSetting, kConstant, kCompare, kAnd, kOr, kNot } kind;
  uint16_t arg;  // the setting id or the constant
  std::string text;
};

// SettingTitle - a setting of a condition by its field name; one without (a choice of the sheets that no field keeps)
// by the name of its model item, as the model names it; a computed condition without either by its number.
std::string SettingTitle(const SettingsSession* s, uint16_t id) {
  if (const char16_t* name = GetSettingName(s, id)) return Narrow(name);
  const SettingRow* row = FindSettingById(s, id);
  const KeyName* key = row && row->desc->key ? FindKeyEntryByKey(row->desc->key) : nullptr;
  return key && key->symbol && key->settingId == id ? key->symbol : "condition " + std::to_string(id);
}

// Operand - a part as an operand of "and", "or" and "not": a bare setting as the test it stands for; a joining in
// brackets, unless it joins as its joining does.
std::string Operand(const Term& t, Term::Kind joining) {
  if (t.kind == Term::kSetting) return t.text + " is not 0";
  const bool joins = t.kind == Term::kAnd || t.kind == Term::kOr || t.kind == Term::kNot;
  return joins && (t.kind != joining || joining == Term::kNot) ? "(" + t.text + ")" : t.text;
}

// Comparison - a comparison in words; a setting against a constant names the constant as the setting's value.
std::string Comparison(const SettingsSession* s, uint16_t op, const Term& left, const Term& right) {
  std::string l = left.text, r = right.text;
  if (left.kind == Term::kSetting && right.kind == Term::kConstant) {
    // The program compares the setting's model code; the constant is named as the value that code stands for.
    if (const SettingRow* row = FindSettingById(s, left.arg); row && !IsAddressType(row->Type())) {
      r = NamedValue(s, row, MapCodeToValue(s, row, right.arg));
      // A setting without a field name holds the model's code itself, named as the sheets show it.
      if (const std::string name = CodeName(s, left.arg, right.arg); !GetSettingName(s, left.arg) && !name.empty())
        r = std::to_string(right.arg) + " (" + name + ")";
    }
  }
  switch (op) {
    case kOperatorEq: return l + "=" + r;
    case kOperatorNe: return l + " is not " + r;
    case kOperatorGt: return l + " > " + r;
    case kOperatorLt: return l + " < " + r;
    case kOperatorGe: return l + " >= " + r;
    default: return l + " <= " + r;
  }
}

// ScratchRecord - while it lives, the session's record is a copy of it, which the causes change to judge the rules
// on; ok() is false (and the record the session's own) when memory runs out.
class ScratchRecord {
 public:
  explicit ScratchRecord(SettingsSession* s) : s_(s), own_(s->record) {
    copy_ = AllocRecord();
    if (!copy_) return;
    *copy_ = *own_;
    s_->record = copy_;
  }
  ~ScratchRecord() {
    s_->record = own_;
    FreeMem(copy_);
  }
  ScratchRecord(const ScratchRecord&) = delete;
  ScratchRecord& operator=(const ScratchRecord&) = delete;
  bool ok() const { return copy_ != nullptr; }

 private:
  SettingsSession* s_;
  SettingsRecord* own_;
  SettingsRecord* copy_ = nullptr;
};

// GivenNumber - the change's number as given, signed: "-3" is -3, "4294967295" stays 4294967295.
int64_t GivenNumber(const std::string& text, uint32_t bits) {
  return !text.empty() && text[0] == '-' ? static_cast<int64_t>(static_cast<int32_t>(bits)) : static_cast<int64_t>(bits);
}

// SettingRange - the numbers a setting takes: the range of its numeric item; the public copies and scale without
// one keep to the model information's bounds, as the merge keeps them.
bool SettingRange(SettingsSession* s, uint32_t id, int32_t* minimum, int32_t* maximum) {
  if (ItemNumericRange(GetEffectiveItemNode(s, id), minimum, maximum)) return true;
  if (!s->modelInfo || (id != Setting::dmCopies && id != Setting::dmScale)) return false;
  const bool copies = id == Setting::dmCopies;
  *minimum = static_cast<int32_t>(s->modelInfo->Int(copies ? ModelSlot::CopiesMinimum : ModelSlot::ScaleMinimum));
  *maximum = static_cast<int32_t>(s->modelInfo->Int(copies ? ModelSlot::CopiesMaximum : ModelSlot::ScaleMaximum));
  return true;
}

bool IsPickItem(ModelItemRef item) {
  const uint16_t type = UiTypeOf(ItemTypeFlags(item));
  return type == kTypePickOne || type == kTypePickMany || type == kTypePickPage || type == kTypePickSlot;
}

// IsOptionListed - whether the list item offers the model code.
bool IsOptionListed(ModelItemRef item, uint32_t code) {
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o))
    if (Load64(o + kOptionValue) == code) return true;
  return false;
}

// OrientationCause - with the given value in place: where the setting's codes follow the orientation of the page
// (pages per sheet and duplex types) or of the printed sheet (staple and punch positions) and the item offers the
// value only in the other orientation, that orientation and what made it: "the sheet lies landscape
// (dmOrientation=2 (Landscape)), where the model offers no 49 (Top right)". A sheet that pages per sheet or a duplex
// binding turn names the setting that turns it.
std::string OrientationCause(SettingsSession* s, const SettingRow* row, ModelItemRef item, uint32_t given) {
  const uint32_t id = row->Id();
  SettingRow* orientation = FindSettingById(s, Setting::dmOrientation);
  if (!HasOrientationLists(id) || !orientation) return {};
  const uint64_t page = ReadSetting(s, orientation);
  const bool pageLandscape = page == DMORIENT_LANDSCAPE;
  WriteSetting(s, orientation, pageLandscape ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
  const bool otherOffers = IsOptionListed(item, MapValueToCode(s, row, given));
  WriteSetting(s, orientation, page);
  if (!otherOffers) return {};
  const bool sheet = id == Setting::pdmStapleType || id == Setting::pdmPunchType;
  const bool landscape = sheet ? IsLandscapeSheet(s) == 1 : pageLandscape;
  std::string made = FieldValueText(s, orientation);
  if (landscape != pageLandscape) {
    // The pages per sheet turn the sheet when their switch does; a duplex binding otherwise.
    const uint64_t nup = GetSetting(s, Setting::pdmFuncSelectNup);
    SetSetting(s, Setting::pdmFuncSelectNup, 0);
    const bool byNup = (IsLandscapeSheet(s) == 1) != landscape;
    SetSetting(s, Setting::pdmFuncSelectNup, nup);
    const uint32_t turning = byNup ? Setting::pdmNUPType : Setting::pdmDuplexType;
    if (const SettingRow* turner = FindSettingById(s, turning))
      made += " turned by " + FieldValueText(s, turner);
  }
  return std::string("the ") + (sheet ? "sheet" : "page") + " lies " + (landscape ? "landscape" : "portrait") + " (" +
         made + "), where the model offers no " + NamedValue(s, row, given);
}

// OptionRuleCause - with the given value in place: where the value is an option of the setting's list item, the
// option rule that hides or refuses it while its condition holds ("the model hides 49 (Top right) when ..."), and
// where the item offers it only in the other orientation, that orientation (OrientationCause); *listed says whether
// the item offers the value at all.
std::string OptionRuleCause(SettingsSession* s, const SettingRow* row, ModelItemRef item, uint32_t given, bool* listed) {
  const uint32_t code = MapValueToCode(s, row, given);
  *listed = IsOptionListed(item, code);
  if (!*listed) return OrientationCause(s, row, item, given);
  const uint8_t* entry = FindOptionCondition(ItemConditionBlock(item), code);
  if (!entry) return {};
  for (const auto& [offset, verb] : {std::pair{kOptionRuleHide, "hides"}, std::pair{kOptionRuleDeny, "refuses"}}) {
    JudgeProgram rule = LoadRef(entry + offset);
    if (rule && EvaluateCondition(s, rule))
      return std::string("the model ") + verb + " " + NamedValue(s, row, given) + " when " + ConditionText(s, rule);
  }
  return {};
}

// AssignmentCause - with the given value in place: the first assignment of the setting among the model's item
// assignments (those a merge applies) whose condition holds ("the model's rule sets it when ..."). The settings are
// those the job kept, so that a line an earlier one made false (an A5 rule that turned stapling off before it would
// move the staple) is no cause.
std::string AssignmentCause(SettingsSession* s, uint32_t id, const std::string& what = "it") {
  const uint64_t* assigned = AssignedSettingIds(s);
  if (!assigned) return {};
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t owner = s->rows[i].Id();
    if (!owner || owner >= kAssignedIdLimit || !(assigned[owner / 64] >> (owner % 64) & 1)) continue;
    const uint8_t* block = ItemConditionBlock(GetEffectiveItemNode(s, owner));
    for (const uint8_t* t = block ? LoadRef(block + kExclusiveTransacts) : nullptr; t; t = LoadRef(t)) {
      bool sets = false;
      for (const uint8_t* pair = LoadRef(t + kTransactActions); pair && !sets; pair = LoadRef(pair))
        sets = Load16(pair + kActionPairTarget) == id && Load16(pair + kActionPairTargetKind) != kActionAnswer;
      JudgeProgram condition = LoadRef(t + kTransactCondition);
      if (!sets || (condition && !EvaluateCondition(s, condition))) continue;
      const std::string rule = "the model's rule sets " + what;
      return condition ? rule + " when " + ConditionText(s, condition) : rule;
    }
  }
  return {};
}

// FieldHoldsText - why a value does not fit its field: the most a text field holds, no number for a number field,
// or the numbers its type holds.
std::string FieldHoldsText(const SettingRow* row, const std::string& value) {
  const unsigned type = row->Type();
  if (IsWideTextType(type)) return "it holds at most " + std::to_string(row->Size() / 2 - 1) + " characters";
  if (IsAddressType(type)) return "it holds at most " + std::to_string(row->Size() - 1) + " bytes";
  if (!IsDecimalText(value)) return "it takes a number: what is none is 0";
  long long lo = 0, hi = 0;
  FieldNumbers(row, &lo, &hi);
  return "its field holds " + std::to_string(lo) + " to " + std::to_string(hi);
}

// RememberedCause - a job field the job-code library fills (gr::JobCredentialsSetting), with the given value in
// place: the library's value replaces it as the job starts.
std::string RememberedCause(SettingsSession* s, const FieldChange& change) {
  if (!gr::JobCredentialsSetting(change.row->Id())) return {};
  const std::string kept = SettingValueText(s, change.row);
  ScratchRecord place(s);
  if (!place.ok()) return {};
  WriteChange(s, change);
  const std::string given = SettingValueText(s, change.row);
  gr::EncodeJobCredentials(s, s->printer, 0);
  const std::string taken = SettingValueText(s, change.row);
  return taken != given && taken == kept ? "the job takes the one the job-code library remembers" : std::string();
}

// PasswordCause - the printer's own print type given, which needs a password the job does not have: the job prints
// as a normal one.
std::string PasswordCause(SettingsSession* s, const FieldChange& change) {
  if (change.row->Id() != Setting::pdmPrnMethod) return {};
  ScratchRecord place(s);
  if (!place.ok()) return {};
  WriteChange(s, change);
  return gr::IsPrinterWidePrintMethod(s) ? MissingPasswordText(s, "the job", "the job's") : std::string();
}

// PrinterPrintTypeCause - a print type the model offers given other than the printer's own: a job takes the
// printer's, which its sheet chooses for every user.
std::string PrinterPrintTypeCause(SettingsSession* s, const FieldChange& change) {
  uint32_t bits = 0;
  if (change.row->Id() != Setting::pdmPrnMethod || !ParseNumber(change.value, &bits) ||
      IsValueOfferedByModel(s, Setting::pdmPrnMethod, static_cast<int32_t>(bits)) == kCheckInvalid)
    return {};
  ScratchRecord place(s);
  if (!place.ok()) return {};
  WriteChange(s, change);
  return gr::IsPrinterWidePrintMethod(s) ? std::string() : "the print type is the printer's, chosen in its sheet";
}

// RangeCause - a number outside the setting's range: the range.
std::string RangeCause(SettingsSession* s, const SettingRow* row, int64_t given) {
  int32_t minimum = 0, maximum = 0;
  if (!SettingRange(s, row->Id(), &minimum, &maximum) || (given >= minimum && given <= maximum)) return {};
  return "it takes " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

// The values of a public field of the DEVMODE (a 16-bit number) that the merge's own test takes, looked through.
constexpr int32_t kPublicFieldLeast = -32768, kPublicFieldMost = 32767;
// The print quality's resolution classes (DMRES_HIGH to DMRES_DRAFT): the merge takes the default resolution for them.
constexpr int32_t kResolutionClassLeast = -4, kResolutionClassMost = -1;

// PublicValueCause - a public field's number that the merge refuses by its own test where the model does not describe
// the field, which then takes the field's default: the numbers it takes ("it takes 1 to 3"). The print quality takes
// the default resolution for a resolution class, and follows the device's resolution, which takes the model's default
// for a number the model does not offer for it ("it follows pdmDstResolutionW, where the model offers no 300").
// Empty for any other setting or number.
std::string PublicValueCause(SettingsSession* s, const SettingRow* row, int64_t given) {
  const uint32_t id = row->Id();
  if (given < kPublicFieldLeast || given > kPublicFieldMost || id == Setting::dmPaperSize) return {};
  const auto value = static_cast<int32_t>(given);
  if (IsValueOfferedByModel(s, id, value) == kCheckNoModelKey && !AcceptPublicValue(s, id, value)) {
    std::vector<std::string> runs;
    for (int32_t v = kPublicFieldLeast; v <= kPublicFieldMost; ++v) {
      if (!AcceptPublicValue(s, id, v)) continue;
      const int32_t first = v;
      while (v < kPublicFieldMost && AcceptPublicValue(s, id, v + 1)) ++v;
      runs.push_back(first == v ? std::to_string(v) : std::to_string(first) + " to " + std::to_string(v));
    }
    std::string taken;
    for (size_t i = 0; i < runs.size(); ++i)
      taken += (i == 0 ? "" : i + 1 == runs.size() ? " or " : ", ") + runs[i];
    return runs.empty() ? std::string() : "it takes " + taken;
  }
  if (id != Setting::dmPrintQuality) return {};
  if (value >= kResolutionClassLeast && value <= kResolutionClassMost)
    return "it names a resolution class, for which the default resolution is taken";
  const SettingRow* device = FindSettingById(s, Setting::pdmDstResolutionW);
  if (!device || FieldUiType(s, Setting::pdmDstResolutionW) == kUiNumeric ||
      CheckValueAgainstModel(s, device, Setting::pdmDstResolutionW, value) != kCheckInvalid)
    return {};
  return "it follows " + SettingTitle(s, Setting::pdmDstResolutionW) + ", where the model offers no " +
         std::to_string(value);
}

// UserSizeCause - a length or width of the public paper (or of the output paper the same as it) that the user size
// (dmPaperSize=256) did not take: it takes the two only both above 0, and otherwise clears them, while the job prints
// the user size the settings hold ("dmPaperSize=256 (Input) takes a length and a width only both above 0: the job
// prints pdmPaperFreeSizeWidth=9920 (210.0 mm) by pdmPaperFreeSizeLength=14030 (297.0 mm)"). Empty for any other
// setting, paper or value kept.
std::string UserSizeCause(SettingsSession* s, const SettingRow* row) {
  const uint32_t id = row->Id();
  const bool output = id == Setting::pdmDstPaperLengthMM || id == Setting::pdmDstPaperWidthMM;
  const SettingRow* paper = FindSettingById(s, Setting::dmPaperSize);
  const SettingRow* width = FindSettingById(s, Setting::pdmPaperFreeSizeWidth);
  const SettingRow* length = FindSettingById(s, Setting::pdmPaperFreeSizeLength);
  if ((id != Setting::dmPaperLength && id != Setting::dmPaperWidth && !output) || !paper || !width || !length ||
      (output && GetSetting(s, Setting::pdmOutPaperSize) != kPaperSameAsSource) ||
      GetSetting(s, Setting::dmPaperSize) != kPaperUserSize || ReadSetting(s, row) != 0)
    return {};
  return FieldValueText(s, paper) + " takes a length and a width only both above 0: the job prints " +
         FieldValueText(s, width) + " by " + FieldValueText(s, length);
}

}  // namespace

std::string MissingPasswordText(const SettingsSession* s, const char* job, const char* jobs) {
  if (!IsJobPasswordMissing(s)) return {};
  const SettingRow* row = FindSettingById(s, Setting::pdmJOBPassword);
  const uint8_t* password = row ? GetSettingAddress(s, row) : nullptr;
  return password && password[0] ? std::string(jobs) + " password is not 4 to 8 digits"
                                  : std::string(job) + " has no password for it";
}

std::string ConditionText(const SettingsSession* s, const uint8_t* program) {
  std::vector<Term> stack;
  for (size_t n = 0; program && n < kMostProgramCells; ++n) {
    const uint8_t* cell = program + n * kConditionCell;
    const uint16_t op = Load16(cell + kCellOp), arg = Load16(cell + kCellArg);
    if (op == kOpSetting) {
      stack.push_back({Term::kSetting, arg, SettingTitle(s, arg)});
    } else if (op == kOpConstant) {
      stack.push_back({Term::kConstant, arg, std::to_string(arg)});
    } else if (op != kOpOperator) {
      return {};
    } else if (arg == kOperatorEnd) {
      if (stack.size() != 1) return {};
      return stack.back().kind == Term::kSetting ? stack.back().text + " is not 0" : stack.back().text;
    } else if (arg == kOperatorNot) {
      if (stack.empty()) return {};
      stack.back() = {Term::kNot, 0, "not " + Operand(stack.back(), Term::kNot)};
    } else if (arg >= kOperatorEq && arg <= kOperatorLe) {
      if (stack.size() < 2) return {};
      const Term right = stack.back();
      stack.pop_back();
      Term& left = stack.back();
      if (arg == kOperatorAnd || arg == kOperatorOr) {
        const Term::Kind kind = arg == kOperatorAnd ? Term::kAnd : Term::kOr;
        left = {kind, 0, Operand(left, kind) + (kind == Term::kAnd ? " and " : " or ") + Operand(right, kind)};
      } else {
        left = {Term::kCompare, 0, Comparison(s, arg, left, right)};
      }
    } else {
      return {};
    }
  }
  return {};
}

namespace {

// The settings the locks keep besides the presets' lock groups: the resolutions at the locked resolution, the public
// duplex at the locked duplex, the locked print method at the locked print type.
constexpr PresetLockGroup kDerivedLockGroup[] = {
    {Setting::dmPrintQuality, Setting::pdmLock000InfoBitResolution},
    {Setting::dmYResolution, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionW, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionH, Setting::pdmLock000InfoBitResolution},
    {Setting::pdmDstResolutionBoth, Setting::pdmLock000InfoBitResolution},
    {Setting::dmDuplex, Setting::pdmLock000InfoBitDuplex},
    {Setting::pdmLockPrnMethod, Setting::pdmLock000InfoBitPrintType},
};

// LockMovedIt - whether the administrator's locks, applied as a merge applies them last over the given value, bring
// the setting to the value the job keeps; the public print quality follows the device's resolution there.
bool LockMovedIt(SettingsSession* s, const FieldChange& change) {
  const std::string kept = SettingValueText(s, change.row);
  ScratchRecord place(s);
  if (!place.ok()) return false;
  WriteChange(s, change);
  ReapplyAdminLocks(s);
  const uint32_t id = change.row->Id();
  if (id == Setting::dmPrintQuality || id == Setting::dmYResolution) SyncResolutionFromDeviceSetting(s, s->record);
  return SettingValueText(s, change.row) == kept;
}

// LockCause - the administrator's lock in force that moved the setting from the given value to the locked one it
// keeps ("the administrator locked it: pdmLock000InfoBitMedia=1 (on)"); empty when none did (a lock that holds
// the setting elsewhere, while another field or rule made the value kept).
std::string LockCause(SettingsSession* s, const FieldChange& change) {
  const SettingRow* lock = HoldingLock(s, change.row->Id());
  if (!lock) return {};
  return LockMovedIt(s, change) ? "the administrator locked it: " + FieldValueText(s, lock) : std::string();
}

// LockedDuplexRuleCause - the public duplex, which follows the duplex a duplex lock turns on: where the model's rule
// then turned that duplex off (thick paper), the rule, judged with the lock's duplex in place ("the model's rule sets
// pdmFuncSelectDuplex=0 (off) when ..."); empty otherwise.
std::string LockedDuplexRuleCause(SettingsSession* s, const FieldChange& change) {
  const SettingRow* duplex = FindSettingById(s, Setting::pdmFuncSelectDuplex);
  if (change.row->Id() != Setting::dmDuplex || !IsDuplexLocked(s) || !duplex || ReadSetting(s, duplex)) return {};
  const std::string kept = FieldValueText(s, duplex);
  ScratchRecord place(s);
  if (!place.ok()) return {};
  WriteChange(s, change);
  ReapplyAdminLocks(s);
  return AssignmentCause(s, Setting::pdmFuncSelectDuplex, kept);
}

}  // namespace

const SettingRow* HoldingLock(SettingsSession* s, uint32_t id) {
  for (std::span<const PresetLockGroup> groups : {std::span<const PresetLockGroup>(kPresetLockGroups),
                                                   std::span<const PresetLockGroup>(kDerivedLockGroup)}) {
    for (const PresetLockGroup& g : groups) {
      const SettingRow* lock = g.settingId == id ? FindSettingById(s, g.lockBit) : nullptr;
      if (lock && GetSetting(s, g.lockBit)) return lock;
    }
  }
  return nullptr;
}

std::string RepairCause(SettingsSession* s, const FieldChange& change) {
  const SettingRow* row = change.row;
  const uint32_t id = row->Id();
  if (std::string locked = LockCause(s, change); !locked.empty()) return locked;
  if (std::string rule = LockedDuplexRuleCause(s, change); !rule.empty()) return rule;
  if (std::string decided = DecidingFieldText(s, row); !decided.empty()) return decided;
  if (std::string user = UserSizeCause(s, row); !user.empty()) return user;
  if (std::string remembered = RememberedCause(s, change); !remembered.empty()) return remembered;
  if (std::string password = PasswordCause(s, change); !password.empty()) return password;
  if (std::string printer = PrinterPrintTypeCause(s, change); !printer.empty()) return printer;
  if (IsAddressType(row->Type()))
    return FitsSettingField(row, change.value) ? std::string() : FieldHoldsText(row, change.value);
  uint32_t bits = 0;
  if (!ParseNumber(change.value, &bits)) return {};
  // A public field that decides the setting made its value, which a rule then changed: the rules are judged on the
  // value the field made.
  int64_t made = 0;
  if (FieldMadeValue(s, row, &made)) {
    bits = static_cast<uint32_t>(made);
  } else if (std::string range = RangeCause(s, row, GivenNumber(change.value, bits)); !range.empty()) {
    return range;
  } else if (std::string refused = PublicValueCause(s, row, GivenNumber(change.value, bits)); !refused.empty()) {
    return refused;
  }
  // The count of pages per sheet follows the order the job keeps, while pages are put together and no lock holds
  // the count: each order belongs to one count.
  const bool nupCount = id == Setting::pdmNUPPOSTKind && GetSetting(s, Setting::pdmFuncSelectNup) != 0 &&
                        !IsNupKindLocked(s);
  const SettingRow* order = nupCount ? FindSettingById(s, Setting::pdmNUPType) : nullptr;
  std::string nupCause;
  if (order) {
    const std::string count = SettingValueName(s, row);
    nupCause =
        FieldValueText(s, order) + " is an order of " + (count.empty() ? "count " + SettingValueText(s, row) : count);
  }
  // The model's rules, judged with the value in place.
  ScratchRecord place(s);
  if (!place.ok()) return {};
  WriteSetting(s, const_cast<SettingRow*>(row), bits);
  ModelItemRef item = GetEffectiveItemNode(s, id);
  if (item && IsPickItem(item)) {
    bool listed = false;
    if (std::string hidden = OptionRuleCause(s, row, item, bits, &listed); !hidden.empty() || !listed) return hidden;
  }
  if (order && IsValueOfferedByModel(s, id, static_cast<int32_t>(bits)) == kCheckValid)
    return nupCause;
  return AssignmentCause(s, id);
}

namespace {

// The settings the paper sync writes from a paper code (paper_geometry.def).
constexpr struct {
  uint32_t setting, paper;
} kPaperGeometry[] = {
#define PAPER_GEOMETRY(setting, paper) {Setting::setting, Setting::paper},
#include "paper_geometry.def"
#undef PAPER_GEOMETRY
};

// The settings a whole-settings restore sets itself (restore_sets.def).
constexpr struct {
  uint32_t first, last;
  const char* cause;
} kRestoreSets[] = {
#define RESTORE_SETS(first, last, cause) {Setting::first, Setting::last, cause},
#include "restore_sets.def"
#undef RESTORE_SETS
};

// PaperCause - with the value in place, the paper sync of the session's paper code (as a merge runs it) writing back
// the value the setting holds: "dmPaperSize=8 (A3) decides it: ...". Empty for another setting, a custom or user
// size (whose own lengths decide), or a value the sync leaves.
std::string PaperCause(SettingsSession* s, const FieldChange& value) {
  uint32_t paperId = 0;
  for (const auto& g : kPaperGeometry)
    if (g.setting == value.row->Id()) paperId = g.paper;
  const SettingRow* paper = paperId ? FindSettingById(s, paperId) : nullptr;
  const SettingRow* source = FindSettingById(s, Setting::dmPaperSize);
  const SettingRow* orientation = FindSettingById(s, Setting::dmOrientation);
  if (!paper || !source || !orientation) return {};
  const auto code = static_cast<uint32_t>(GetSetting(s, paperId));
  const bool same = paperId == Setting::pdmOutPaperSize && code == kPaperSameAsSource;
  const uint32_t size = same ? static_cast<uint32_t>(GetSetting(s, Setting::dmPaperSize)) : code;
  if (IsCustomOrUserPaperCode(size) || IsModelCustomSizeCode(s, size)) return {};
  {
    const uint64_t kept = ReadSetting(s, value.row);
    ScratchRecord place(s);
    if (!place.ok()) return {};
    WriteChange(s, value);
    if (paperId == Setting::dmPaperSize) ApplySourcePaper(s, code, paperId, s->record);
    else ApplyOutputPaper(s, code, paperId, s->record);
    if (ReadSetting(s, value.row) != kept) return {};
  }
  return FieldValueText(s, paper) + " decides it" + (same ? " with " + FieldValueText(s, source) : std::string()) +
         ": the paper's size and printable area as the page lies, " + FieldValueText(s, orientation);
}

}  // namespace

bool HeldBefore(SettingsSession* s, const SettingsRecord* before, const FieldChange& value) {
  SettingsRecord* after = s->record;
  s->record = const_cast<SettingsRecord*>(before);
  const bool held = KeptAsGiven(s, value);
  s->record = after;
  return held;
}

std::optional<std::string> FileValueCause(SettingsSession* s, const FieldChange& value) {
  const SettingRow* row = value.row;
  // A text the loader reads whole is kept in the system code page, which may show it otherwise: only its length is
  // a cause.
  if (IsAddressType(row->Type()))
    return FitsSettingField(row, value.value) ? std::nullopt : std::optional(FieldHoldsText(row, value.value));
  long long lo = 0, hi = 0;
  FieldNumbers(row, &lo, &hi);
  if (const long long given = strtoll(value.value.c_str(), nullptr, 10); given < lo || given > hi)
    return "its field holds " + std::to_string(lo) + " to " + std::to_string(hi);
  if (std::string decided = DecidingFieldText(s, row); !decided.empty()) return decided;
  if (std::string paper = PaperCause(s, value); !paper.empty()) return paper;
  for (const auto& r : kRestoreSets)
    if (row->Id() >= r.first && row->Id() <= r.last) return r.cause;
  if (std::string cause = RepairCause(s, value); !cause.empty()) return cause;
  return OfferCause(s, value);
}

std::string OfferCause(SettingsSession* s, const FieldChange& change) {
  // The session keeps a value the model offers: one it offers nowhere took the item's own.
  uint32_t bits = 0;
  if (IsAddressType(change.row->Type()) || !ParseNumber(change.value, &bits) ||
      IsValueOfferedByModel(s, change.row->Id(), static_cast<int32_t>(bits)) != kCheckInvalid)
    return {};
  return "the model offers no " + NamedValue(s, change.row, bits);
}

}  // namespace hlcs::tool
