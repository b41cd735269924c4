// Finishing-position rules: finisher groups, paper lists, tray tests and the computed conditions 723-914.
#include "rules/finishing_rules.h"

#include <array>
#include <initializer_list>
#include <iterator>
#include <span>

#include "record/access.h"
#include "record/paper_codes.h"
#include "rules/predicates.h"
#include "rules/resolution_cap.h"
#include "win/devmode.h"

namespace hlcs::core {

namespace {

// The chapter trays a chapter may use.
constexpr uint32_t kChapterUseTrays[] = {
    Setting::wdmChapterUseTray1, Setting::wdmChapterUseTray2, Setting::wdmChapterUseTray3, Setting::wdmChapterUseTray4,
    Setting::wdmChapterUseTray5, Setting::wdmChapterUseTray6, Setting::wdmChapterUseTray7};
// The installed flags of the Fin2000 and Fin3000 finishers.
constexpr Reader::Id kFin2000Flags[] = {Reader::pdmOutputOptionTypeFin2000, Reader::pdmOutputOptionTypeFin2000NA,
                                        Reader::pdmOutputOptionTypeFin2000EU, Reader::pdmOutputOptionTypeFin2000NE,
                                        Reader::pdmOutputOptionTypeFin2000NoPunch};
// Either flag set makes kF23 installed, but only the Fin2000 flags admit Statement paper, so the
// two arrays must stay separate.
constexpr Reader::Id kFin3000Flags[] = {Reader::pdmOutputOptionTypeFin3000, Reader::pdmOutputOption2TypeFin3000NA2,
                                        Reader::pdmOutputOption2TypeFin3000EU2, Reader::pdmOutputOption2TypeFin3000NA3,
                                        Reader::pdmOutputOption2TypeFin3000NoPunch};

// These share one number space with the tray codes in TraySettingsOf. kAutoTray has no case there:
// it stands for several trays and is expanded by CountingTrays.
constexpr int kAutoTray = DMBIN_AUTO, kBypassTray = DMBIN_MANUAL, kExternalTray = 286;
constexpr int kA5 = DMPAPER_A5, kStatement = 6;

using Ids = std::span<const int>;
bool Has(Ids list, int x) {
  for (int i : list)
    if (i == x) return true;
  return false;
}

// Paper codes in the DMPAPER numbering. A5 and Statement are left out here because
// IsPaperInFinisherList admits them only on request and by group.
constexpr int kStandardList[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93};
constexpr int kFinBFList[] = {8, 9, 12, 1, 5, 3, 14};
constexpr int kType14List[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7};
constexpr int kType15List[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512};
constexpr int kFin1DomList[] = {8, 9, 12, 13, 1, 5, 3};
// Read in reverse by IsPaperOutsideLimitList: a paper on this list makes that function answer 0.
constexpr int kLimitList[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93};
constexpr int kFin1DomLimitList[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93};
// Papers that the landscape tray conditions refuse; GetPaperClass keeps its own separate table.
constexpr int kPortraitOnlyList[] = {8, 12, 5, 3, 514, 513, 14, 517, 512};

// The settings the rules read often go through their cached readers; the rest are searched on each read.
int Value(const SettingsSession* s, Reader::Id reader) { return static_cast<int32_t>(ReadCachedSetting(s, reader)); }
int Value(const SettingsSession* s, uint32_t id) { return static_cast<int32_t>(GetSetting(s, id)); }
bool IsSet(const SettingsSession* s, Reader::Id reader) { return Value(s, reader) != 0; }
// A paper code as the lists compare it: the low 16 bits, signed.
int Paper16(int64_t paper) { return static_cast<int16_t>(static_cast<uint16_t>(paper)); }

template <size_t N>
bool AnySet(const SettingsSession* s, const Reader::Id (&readers)[N]) {
  for (Reader::Id r : readers)
    if (IsSet(s, r)) return true;
  return false;
}

intptr_t MachineId(const SettingsSession* s) { return GetModelMachineId(s); }
bool MachineIn(const SettingsSession* s, std::initializer_list<int> ids) {
  intptr_t m = MachineId(s);
  for (int i : ids)
    if (m == i) return true;
  return false;
}
// The four machine ids count as having the manual bypass whatever the option flag says.
bool HasManualBypass(const SettingsSession* s) {
  return MachineIn(s, {149, 143, 157, 147}) || IsSet(s, Reader::pdmSourceOptionTypeManual);
}

bool Fin2000Installed(const SettingsSession* s) { return AnySet(s, kFin2000Flags); }

// The readers of one tray: paper, orientation flag and lock flag (Reader::None where it has none).
struct TraySettings {
  Reader::Id paper, orient, lock;
};

// Returns false and leaves *t untouched for a code it does not know. Codes do not follow tray
// numbers: 3 is tray 2 and 2 is tray 3.
bool TraySettingsOf(const SettingsSession* s, int tray, TraySettings* t) {
  switch (tray) {
    case 1: *t = {Reader::pdmTray1Paper, Reader::pdmTrayOrient0, Reader::pdmTrayLock0}; return true;
    case 3: *t = {Reader::pdmTray2Paper, Reader::pdmTrayOrient1, Reader::pdmTrayLock1}; return true;
    case 2: *t = {Reader::pdmTray3Paper, Reader::pdmTrayOrient2, Reader::pdmTrayLock2}; return true;
    case 256: *t = {Reader::pdmTray4Paper, Reader::pdmTrayOrient3, Reader::pdmTrayLock3}; return true;
    // Tray 5's readers choose its own settings or the large-capacity tray's by the machine.
    case 261: *t = {Reader::pdmTray5Paper, Reader::pdmTrayOrient4, Reader::pdmTrayLock4}; return true;
    case 262: *t = {Reader::pdmTray6Paper, Reader::pdmTrayOrient5, Reader::pdmTrayLock5}; return true;
    case 263: *t = {Reader::pdmTray7Paper, Reader::pdmTrayOrient6, Reader::pdmTrayLock6}; return true;
    case 11: *t = {Reader::pdmTray26PaperLCT1, Reader::pdmTrayOrient25, Reader::pdmTrayLock25}; return true;
    case kBypassTray:
      // The manual bypass wins over the multi tray when both are present. With neither, the bypass
      // code names no tray, and callers see it as holding nothing.
      if (HasManualBypass(s)) {
        *t = {Reader::pdmTray28PaperManual, Reader::pdmTrayOrient27, Reader::pdmTrayLock27};
        return true;
      }
      if (IsSet(s, Reader::pdmSourceOptionTypeMulti)) {
        *t = {Reader::pdmTray29PaperMulti, Reader::pdmTrayOrient28, Reader::pdmTrayLock28};
        return true;
      }
      return false;
    case kExternalTray: *t = {Reader::pdmTray30PaperExt1, Reader::pdmTrayOrient29, Reader::None}; return true;
    default: return false;
  }
}

// The trays automatic selection uses, in order; returns the count.
int CountingTrays(const SettingsSession* s, TraySettings* out) {
  // Writes at most ten entries: seven fixed trays plus LCT1, multi and manual. The callers' arrays
  // have exactly ten places, so a further tray here means enlarging those too.
  int n = 0;
  for (int tray : {1, 3, 2, 256, 261, 262, 263}) {
    TraySettings t{};
    TraySettingsOf(s, tray, &t);
    // A set lock flag takes the tray out of automatic selection.
    if (!IsSet(s, t.lock)) out[n++] = t;
  }
  if (IsSet(s, Reader::pdmSourceOptionTypeLCT1) && !IsSet(s, Reader::pdmTrayLock25))
    out[n++] = {Reader::pdmTray26PaperLCT1, Reader::pdmTrayOrient25, Reader::pdmTrayLock25};
  // Multi and manual are separate entries here, so both can be in the list, whereas TraySettingsOf
  // picks just one of them for the bypass code.
  if (IsSet(s, Reader::pdmSourceOptionTypeMulti) && !IsSet(s, Reader::pdmTrayLock28))
    out[n++] = {Reader::pdmTray29PaperMulti, Reader::pdmTrayOrient28, Reader::pdmTrayLock28};
  if (HasManualBypass(s) && !IsSet(s, Reader::pdmTrayLock27))
    out[n++] = {Reader::pdmTray28PaperManual, Reader::pdmTrayOrient27, Reader::pdmTrayLock27};
  return n;
}

// The trays a tray code stands for in the tray tests; the external tray is not one of them.
int TraysOfCode(const SettingsSession* s, int tray, TraySettings* out) {
  tray = Paper16(tray);
  // Locks matter only on this path: a tray chosen by its own code is tested even when locked.
  if (tray == kAutoTray) return CountingTrays(s, out);
  if (tray == kExternalTray) return 0;
  return TraySettingsOf(s, tray, out) ? 1 : 0;
}

bool Holds(const SettingsSession* s, const TraySettings& t, int paper) {
  return Paper16(Value(s, t.paper)) == Paper16(paper);
}

Ids BaseList(int group) {
  switch (group) {
    case kFinBF: return kFinBFList;
    case kType14: return kType14List;
    case kType15: return kType15List;
    case kFin1Dom: return kFin1DomList;
    // kF23, kFin1000, kFinMF, kFin2, kFin50 and kFin100 share the standard list.
    default: return kStandardList;
  }
}

// Staple-step answers: P portrait unless the sheet lies landscape, X the other way.
constexpr int P = -1, X = -2;
// A cell holds either a position to return as it is, or P or X, which ResolveFinishingPosition
// turns into 1 or 2 by the sheet. P and X are negative so that they cannot be mistaken for a
// position. The column other catches staple types without a column.
struct StapleStep {
  int group, s33, s34, s49, s50, s65, s66_67, s68, other;
};
const StapleStep kStapleSteps[] = {
#define FIN_STAPLE_STEP(g, a, b, c, d, e, f, h, i) {g, a, b, c, d, e, f, h, i},
#include "rules/tables/finishing_rules.def"
};

// For one group, the ids of the seven conditions asked about it. EvalRole finds the question by
// comparing the id with these columns, so an id must not stand for two roles.
struct RoleRow {
  int group, portSet, landSet, stapleSupportSize, punchTypeSupport, stapleTypeSupport, punchSupportSize, sizeLimit;
};
constexpr RoleRow kRoles[] = {
#define FIN_ROLE(g, a, b, c, d, e, f, h) {g, a, b, c, d, e, f, h},
#include "rules/tables/finishing_rules.def"
};

// What value means depends on the table: in kSameSize it is a tray code, in kSamePaper the id of a
// setting that holds a tray code.
struct TrayRef {
  int id;
  uint32_t value;
};
constexpr TrayRef kSameSize[] = {
#define FIN_SAME_SIZE(id, tray) {id, tray},
#include "rules/tables/finishing_rules.def"
};
constexpr TrayRef kSamePaper[] = {
#define FIN_SAME_PAPER(id, setting) {id, setting},
#include "rules/tables/finishing_rules.def"
};

// Which table answers a condition id, and its row there: built once from the tables, in the order they are tried.
enum class Via : uint8_t { Switch, Role, FinBF, SameSize, SamePaper };
// row is an index into the table named by via; Switch and FinBF do not use it. Its eight bits are
// why the table sizes are asserted below 256.
struct Route {
  Via via;
  uint8_t row;
};
constexpr int kConditionCount = kLastFinishingCondition - kFirstFinishingCondition + 1;
// Worked out at compile time. Ids that no table claims keep the zero value, Via::Switch, and are
// answered by the switch in EvalFinishingCondition.
constexpr std::array<Route, kConditionCount> kRoutes = [] {
  std::array<Route, kConditionCount> routes{};
  auto claim = [&](int id, Via via, size_t row) {
    const int i = id - static_cast<int>(kFirstFinishingCondition);
    // The first claim wins because only a slot still at Switch is taken; the order of the loops
    // below is therefore the order of precedence. Ids outside the condition range are dropped
    // rather than written past the array.
    if (i >= 0 && i < kConditionCount && routes[i].via == Via::Switch) routes[i] = {via, static_cast<uint8_t>(row)};
  };
  for (size_t r = 0; r < std::size(kRoles); ++r)
    for (int id : {kRoles[r].portSet, kRoles[r].landSet, kRoles[r].stapleSupportSize, kRoles[r].punchTypeSupport,
                   kRoles[r].stapleTypeSupport, kRoles[r].punchSupportSize, kRoles[r].sizeLimit})
      claim(id, Via::Role, r);
  for (int id = Setting::FinishingCondition787; id <= int{Setting::FinishingCondition792}; ++id) claim(id, Via::FinBF, 0);
  for (size_t r = 0; r < std::size(kSameSize); ++r) claim(kSameSize[r].id, Via::SameSize, r);
  for (size_t r = 0; r < std::size(kSamePaper); ++r) claim(kSamePaper[r].id, Via::SamePaper, r);
  return routes;
}();
static_assert(std::size(kRoles) < 256 && std::size(kSameSize) < 256 && std::size(kSamePaper) < 256);

// The groups that can take the extra papers A5 and Statement, have a limit list and go through the
// punch step of ResolveFinishingPosition.
bool HasExtension(int group) {
  return group == kF23 || group == kFinMF || group == kFin2 || group == kFin50 || group == kFin100 ||
         group == kFin1Dom;
}

int OutPaper(const SettingsSession* s) { return Paper16(GetEffectiveOutPaperSize(s)); }

int ResolutionOverCheck(SettingsSession* s) { return GetResolutionCapAtMost(s, 1) == 0; }

int EvalRole(SettingsSession* s, const RoleRow& r, int id) {
  int p = OutPaper(s);
  // The tray conditions include the extra papers; the staple size answer below leaves them out
  // with 0, and the punch size answer admits them with 1.
  int ext = HasExtension(r.group) ? 1 : 0;
  if (id == r.portSet || id == r.landSet) {
    bool land = id == r.landSet;
    if (!IsFinisherInstalled(s, r.group) || !IsPaperInFinisherList(s, r.group, p, ext)) return 0;
    // A portrait-only paper never satisfies the landscape condition, even if a tray reports it set
    // that way.
    if (land && IsPortraitOnlyPaper(s, p)) return 0;
    if (id == Setting::FinishingCondition739 && (p == 7 || p == 13 || p == 93)) return 0;
    if (id == Setting::FinishingCondition740 && MachineId(s) == 131 && p == 7) return 0;
    if (id == Setting::FinishingCondition771 && MachineId(s) == 142 && p == 512) return 0;
    // On machine 138 these four groups refuse A5 for both settings, although the extended list
    // admitted it above.
    if ((r.group == kFin50 || r.group == kFin100 || r.group == kFinMF || r.group == kFin2) &&
        MachineId(s) == 138 && p == kA5)
      return 0;
    return SelectedTrayHoldsPaper(s, p, land ? 1 : 0);
  }
  if (id == r.stapleSupportSize) return IsPaperInFinisherList(s, r.group, p, 0);
  if (id == r.punchSupportSize) return IsPaperInFinisherList(s, r.group, p, 1);
  if (id == r.sizeLimit) return IsPaperOutsideLimitList(s, r.group, p);
  // Only the staple-type and punch-type columns are left at this point; their answers also depend
  // on the chosen staple or punch code.
  return EvalFinisherTypeSupport(s, static_cast<uint16_t>(id));
}

// Conditions 787 to 790 need the finisher, a fitting paper and a tray that holds it the stated way
// (0 portrait, 1 landscape). Condition 792 takes the default branch to the staple-type rules,
// which ask 787 to 790 in turn.
int EvalFinBF(SettingsSession* s, int id) {
  int p = OutPaper(s);
  bool installed = IsFinisherInstalled(s, kFinBF) != 0;
  switch (id) {
    case Setting::FinishingCondition787:
      return installed && IsPortraitOnlyPaper(s, p) && SelectedTrayHoldsPaper(s, p, 0);
    case Setting::FinishingCondition788:
      return installed && (p == 1 || p == 9 || p == 13) && SelectedTrayHoldsPaper(s, p, 1);
    case Setting::FinishingCondition789: return installed && (p == 9 || p == 1) && SelectedTrayHoldsPaper(s, p, 0);
    case Setting::FinishingCondition790:
      // Paper 5 is on the portrait-only list and would pass the next test, so it has to be ruled
      // out first on machines other than 151.
      return installed && (p != 5 || MachineId(s) == 151) &&
             (p == 9 || p == 1 || IsPortraitOnlyPaper(s, p)) && SelectedTrayHoldsPaper(s, p, 0);
    case Setting::FinishingCondition791:
      // Paper 13 is not on the FinBF list; it is accepted only when the selected tray has it set
      // landscape.
      return IsPaperInFinisherList(s, kFinBF, p, 0) || (p == 13 && SelectedTrayHoldsPaper(s, p, 1));
    default: return EvalFinisherTypeSupport(s, static_cast<uint16_t>(id));
  }
}

int SamePaperAsFeatureTray(SettingsSession* s, uint32_t referenceSetting) {
  // Start values that show whether GetTrayPaper found a tray: it leaves both untouched for an
  // unknown code, such as a bypass without its option, and the answer is then 0.
  uint16_t q = 0xFFFF;
  int32_t f = -1;
  GetTrayPaper(s, Value(s, referenceSetting), &q, &f);
  if (q == 0xFFFF && f == -1) return 0;
  int c = Paper16(Value(s, Reader::dmDefaultSource));
  // Models without automatic trays test tray 1 instead of every counting tray.
  if (c == kAutoTray && !IsAutoTrayModel(s)) c = 1;
  return TrayHoldsPaperOriented(s, c, Paper16(q), f);
}

// w is the sheet orientation asked about, 1 for landscape (condition 845) and 0 for portrait
// (846). The tray tests here look for paper set portrait.
int HasClassFeedTray(SettingsSession* s, int w) {
  if (!IsBypassTrayUnused(s)) return 0;
  int p = OutPaper(s);
  int landscape = IsLandscapeSheet(s);
  switch (GetPaperClass(s, p)) {
    case 1: return landscape == w && ClassTrayHoldsPaper(s, p, 0);
    // For A4 (class 2) on a portrait sheet, w = 1 needs a tray with any class 1 paper, such as A3,
    // set portrait, while w = 0 needs A4 itself set portrait.
    case 2: return landscape != w ? ClassTrayHoldsClass(s, 1, 0) : ClassTrayHoldsPaper(s, p, 0);
    // Class 3 papers do not look at w, so conditions 845 and 846 agree for them.
    case 3: return ClassTrayHoldsClass(s, 1, 0) || ClassTrayHoldsClass(s, 2, 0);
    default: return 0;
  }
}

// Paper-class table of the models that have one.
struct PaperClassRow {
  int paper;
  uint8_t cls;
};
// Reads the machine from the stored setting, whereas MachineId reads the model information.
// ClassTrays uses the same setting and must list the same machines.
bool HasClassTable(const SettingsSession* s) {
  int m = Value(s, Setting::pdmMachineID);
  return m == 144 || m == 158;
}

}  // namespace

// Without a session or model information the answer is 0, which matches none of the machine
// exceptions.
intptr_t GetModelMachineId(const SettingsSession* s) {
  return s && s->modelInfo ? s->modelInfo->Int(ModelSlot::MachineId) : 0;
}

int IsFinisherInstalled(const SettingsSession* s, int group) {
  static constexpr Reader::Id kFinMFFlags[] = {Reader::pdmOutputOption2TypeFinMF, Reader::pdmOutputOption2TypeFIN1NA,
                                             Reader::pdmOutputOption2TypeFIN1EU, Reader::pdmOutputOption2TypeFIN1NE,
                                             Reader::pdmOutputOption2TypeFIN1NoPunch};
  static constexpr Reader::Id kFin2Flags[] = {Reader::pdmOutputOption2TypeFIN2NA, Reader::pdmOutputOption2TypeFIN2EU,
                                            Reader::pdmOutputOption2TypeFIN2NE,
                                            Reader::pdmOutputOption2TypeFIN2NoPunch};
  static constexpr Reader::Id kFin100Flags[] = {Reader::pdmOutputOption2TypeFin100, Reader::pdmOutputOption2TypeFIN3NA,
                                              Reader::pdmOutputOption2TypeFIN3EU, Reader::pdmOutputOption2TypeFIN3NE,
                                              Reader::pdmOutputOption2TypeFIN3NoPunch};
  static constexpr Reader::Id kFin1DomFlags[] = {
      Reader::pdmOutputOption2TypeFin1Dom,     Reader::pdmOutputOption2TypeFIN4NA2,
      Reader::pdmOutputOption2TypeFIN4EU,      Reader::pdmOutputOption2TypeFIN4NE,
      Reader::pdmOutputOption2TypeFIN4NoPunch, Reader::pdmOutputOption2TypeFin2Dom};
  switch (group) {
    case kF23: return Fin2000Installed(s) || AnySet(s, kFin3000Flags);
    case kFin1000: return IsSet(s, Reader::pdmOutputOptionTypeFin1000);
    case kFinBF: return IsSet(s, Reader::pdmOutputOptionTypeFinBF);
    case kType14: return IsSet(s, Reader::pdmOutputOptionType14);
    case kType15: return IsSet(s, Reader::pdmOutputOptionType15);
    case kFinMF: return AnySet(s, kFinMFFlags);
    case kFin2: return AnySet(s, kFin2Flags);
    // A Fin2 flag also makes kFin50 installed, so both groups can be present at once;
    // ResolveFinishingPosition depends on trying kFin2 first.
    case kFin50: return IsSet(s, Reader::pdmOutputOption2TypeFin50) || AnySet(s, kFin2Flags);
    case kFin100: return AnySet(s, kFin100Flags);
    case kFin1Dom: return AnySet(s, kFin1DomFlags);
    default: return 0;
  }
}

// Answers by paper and group; the installed flags count only for Statement. Callers that need the
// finisher present test that themselves.
int IsPaperInFinisherList(const SettingsSession* s, int group, int paper, int extension) {
  if (group < 0 || group >= kFinisherGroupCount) return 0;
  int p = Paper16(paper);
  // Comes before the list test because both papers are on the Type14 and Type15 lists.
  if ((group == kType14 || group == kType15) && MachineId(s) == 146 && (p == 517 || p == 93)) return 0;
  if (Has(BaseList(group), p)) return 1;
  if (!extension || !HasExtension(group)) return 0;
  if (p == kA5) return group != kFin1Dom;
  // For kF23 a Fin3000 flag alone is not enough; the other groups need only be installed.
  if (p == kStatement) return group == kF23 ? Fin2000Installed(s) : IsFinisherInstalled(s, group);
  return 0;
}

// Groups without a limit list answer 0, not 1. The lists differ: A5 (11) gives 0 for kFin50 but 1
// for kFin1Dom, whose list lacks it.
int IsPaperOutsideLimitList(const SettingsSession*, int group, int paper) {
  if (group == kFin1Dom) return !Has(kFin1DomLimitList, Paper16(paper));
  if (!HasExtension(group)) return 0;
  return !Has(kLimitList, Paper16(paper));
}

int IsPortraitOnlyPaper(const SettingsSession*, int paper) { return Has(kPortraitOnlyList, Paper16(paper)); }

// Ignores how the paper is set. With automatic selection one matching tray is enough; the external
// tray gives 0.
int TrayHoldsPaper(const SettingsSession* s, int tray, int paper) {
  TraySettings trays[10];
  int n = TraysOfCode(s, tray, trays);
  for (int i = 0; i < n; ++i)
    if (Holds(s, trays[i], paper)) return 1;
  return 0;
}

// Paper and orientation must match in the same tray: A4 portrait in one and A3 landscape in
// another do not add up to A3 portrait.
int TrayHoldsPaperOriented(const SettingsSession* s, int tray, int paper, int orientation) {
  TraySettings trays[10];
  int n = TraysOfCode(s, tray, trays);
  for (int i = 0; i < n; ++i)
    if (Holds(s, trays[i], paper) && Value(s, trays[i].orient) == orientation) return 1;
  return 0;
}

// Keeps the automatic code as it is on every model; CurrentTrayHoldsPaper replaces it by tray 1 on
// models without automatic trays.
int SelectedTrayHoldsPaper(const SettingsSession* s, int paper, int orientation) {
  return TrayHoldsPaperOriented(s, Value(s, Reader::dmDefaultSource), paper, orientation);
}

int CurrentTrayHoldsPaper(const SettingsSession* s, int paper, int orientation) {
  int c = Paper16(Value(s, Reader::dmDefaultSource));
  if (c == kAutoTray && !IsAutoTrayModel(s)) c = 1;
  return TrayHoldsPaperOriented(s, c, paper, orientation);
}

// Bit 0 means set portrait and bit 1 set landscape, gathered over the trays that hold the paper.
// With automatic selection, A4 portrait in one tray and landscape in another gives 3. Any other
// orientation value adds no bit.
uint16_t GetTrayOrientMask(const SettingsSession* s, int paper) {
  TraySettings trays[10];
  int n = TraysOfCode(s, Value(s, Reader::dmDefaultSource), trays);
  uint16_t mask = 0;
  for (int i = 0; i < n; ++i) {
    if (!Holds(s, trays[i], paper)) continue;
    int o = Value(s, trays[i].orient);
    if (o == 0) mask |= 1;
    if (o == 1) mask |= 2;
  }
  return mask;
}

// Both outputs stay as they were when the tray is unknown, so callers must set them beforehand.
// The automatic code counts as unknown here.
void GetTrayPaper(const SettingsSession* s, int tray, uint16_t* paper, int32_t* orientation) {
  TraySettings t{};
  if (!paper || !orientation || !TraySettingsOf(s, Paper16(tray), &t)) return;
  *paper = static_cast<uint16_t>(Value(s, t.paper));
  *orientation = Value(s, t.orient);
}

int IsAutoTrayModel(const SettingsSession* s) {
  if (MachineIn(s, {138, 142, 144, 146, 149, 150, 151, 157, 158})) return 1;
  // A match on 145 or 148 proves that the session and its model information exist, since
  // GetModelMachineId gives 0 otherwise; that is why modelInfo is used without a test.
  if (MachineIn(s, {145, 148})) return s->modelInfo->Int(ModelSlot::DriverType) == 1;
  return 0;
}

uint8_t GetPaperClass(const SettingsSession* s, int paper) {
  static const PaperClassRow kClasses[] = {
      {8, 1},
      {12, 1},
      {3, 1},
      {5, 1},
      {9, 2},
      {1, 2},
      {6, 3},
      {11, 3},
      {13, 3},
      {70, 3},
      {88, 3},
      {43, 3},
      {82, 3},
      {7, 3},
      {514, 3},
      {513, 3},
      {14, 3},
      {517, 3},
      {93, 3},
      {kPaperUserSize, 3},
      {kPaperPrintUserSize, 3},
  };
  // 0 means "no class" and serves both for models without a class table and for papers missing
  // from it.
  if (!HasClassTable(s)) return 0;
  int p = Paper16(paper);
  // The custom papers form a range of codes, so they are tested here instead of being listed row
  // by row.
  if (p >= int{kPaperCustomFirst} && p <= int{kPaperCustomLast}) return 3;
  for (const PaperClassRow& r : kClasses)
    if (r.paper == p) return r.cls;
  return 0;
}

namespace {
// The class trays of the model; none without a class table.
Ids ClassTrays(const SettingsSession* s) {
  // The returned span only points at these arrays, so they must be static to outlive the call.
  // Other machines get an empty span, and the searches over it find nothing.
  static constexpr int k144[] = {1, 3, 2, 256, 261, 262, 263};
  static constexpr int k158[] = {1, 3, 2, 256, 11};
  int m = Value(s, Setting::pdmMachineID);
  if (m == 144) return k144;
  if (m == 158) return k158;
  return {};
}
}  // namespace

// Looks at every class tray, whatever tray is selected or locked.
int ClassTrayHoldsPaper(const SettingsSession* s, int paper, int orientation) {
  for (int t : ClassTrays(s)) {
    // Reset for each tray, because GetTrayPaper may leave them alone and the previous tray's paper
    // would then be tested again.
    uint16_t q = 0xFFFF;
    int32_t f = -1;
    GetTrayPaper(s, t, &q, &f);
    if (Paper16(q) == Paper16(paper) && f == orientation) return 1;
  }
  return 0;
}

int ClassTrayHoldsClass(const SettingsSession* s, int paperClass, int orientation) {
  for (int t : ClassTrays(s)) {
    uint16_t q = 0xFFFF;
    int32_t f = -1;
    GetTrayPaper(s, t, &q, &f);
    // The orientation is compared first; a tray that could not be read still has -1 and never
    // matches 0 or 1.
    if (f == orientation && GetPaperClass(s, q) == paperClass) return 1;
  }
  return 0;
}

int IsChapterUsingBypass(const SettingsSession* s) {
  for (uint32_t id : kChapterUseTrays)
    if (Value(s, id) == kBypassTray) return 1;
  return 0;
}

// The bypass counts as used when it is the paper source, or when a cover, mark, back cover,
// reverse cover or chapter function takes its paper from it.
int IsBypassTrayUnused(const SettingsSession* s) {
  // The tray parameter is auto because some trays are read through cached readers and others by
  // setting id. The tray alone does not count: its function must be set to exactly 1.
  auto bypassFor = [s](auto tray, uint32_t func) { return Value(s, tray) == kBypassTray && Value(s, func) == 1; };
  if (Value(s, Reader::dmDefaultSource) == kBypassTray) return 0;
  if (bypassFor(Reader::pdmCoverInputTray, Setting::pdmFuncSelectCover) ||
      bypassFor(Reader::pdmMPInputTray, Setting::pdmFuncSelectMark) ||
      bypassFor(Setting::pdmBackCoverInputTray, Setting::pdmFuncSelectBack) ||
      bypassFor(Setting::pdmReverseCoverInputTray, Setting::pdmFuncSelectReverseCover))
    return 0;
  if ((Value(s, Setting::wdmChapterTray) == kBypassTray || IsChapterUsingBypass(s)) &&
      Value(s, Setting::pdmFuncSelectChapter) == 1)
    return 0;
  return 1;
}

// Answers 1 for a portrait feed, 2 for a landscape feed, 3 when neither punch nor staple decides,
// and 0 when there is no finisher or its list lacks the paper. Staple rows may also return values
// of their own.
int16_t ResolveFinishingPosition(const SettingsSession* s) {
  static constexpr int kOrder[] = {kF23, kFin1000, kFinBF, kType14, kType15, kFinMF, kFin2, kFin50, kFin100,
                                   kFin1Dom};
  int g = -1;
  // The first installed group decides alone. kFin2 stands before kFin50 because its flags install
  // both; in the other order kFin2 would never be chosen.
  for (int candidate : kOrder) {
    if (IsFinisherInstalled(s, candidate)) {
      g = candidate;
      break;
    }
  }
  if (g < 0) return 0;
  int p = OutPaper(s);
  if (!IsPaperInFinisherList(s, g, p, HasExtension(g) ? 1 : 0)) return 0;
  int landscape = IsLandscapeSheet(s);
  auto answer = [landscape](int a) -> int16_t {
    // On a landscape sheet P gives 2 and X gives 1; on a portrait sheet it is the other way round.
    if (a == P) return landscape ? 2 : 1;
    if (a == X) return landscape ? 1 : 2;
    return static_cast<int16_t>(a);
  };
  if (HasExtension(g)) {
    bool noPunch = false;
    switch (g) {
      case kF23:
        noPunch = IsSet(s, Reader::pdmOutputOptionTypeFin2000NoPunch) ||
                  IsSet(s, Reader::pdmOutputOption2TypeFin3000NoPunch);
        break;
      case kFinMF: noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN1NoPunch); break;
      case kFin50: noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN2NoPunch); break;
      case kFin100: noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN3NoPunch); break;
      case kFin1Dom: noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN4NoPunch); break;
      case kFin2: noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN2NoPunch); break;  // its own group's flag
    }
    // Punch comes before staple: when both are selected, a known punch code settles the position
    // and the staple type is not read.
    if (!noPunch && IsSet(s, Reader::pdmFuncSelectPunch)) {
      int punch = Value(s, Reader::pdmPunchType);
      int kind = (punch >> 4), edge = punch & 0xF;
      // Kind 3 is unknown to kFin2. Code 34 is 0x22, kind 2 and edge 2, so it answers X, which is
      // 2 on a portrait sheet. An unknown code falls through to the staple step.
      bool knownKind = punch >= 0 && kind <= (g == kFin2 ? 2 : 3);
      if (knownKind && edge == 1) return answer(P);
      if (knownKind && (edge == 2 || edge == 3)) return answer(X);
    }
  }
  if (!IsSet(s, Reader::pdmFuncSelectStaple)) return 3;
  // Only the group's first row is used, since each case returns; a group without a row ends in 0.
  for (const StapleStep& r : kStapleSteps) {
    if (r.group != g) continue;
    switch (static_cast<uint16_t>(Value(s, Reader::pdmStapleType))) {
      case 33: return answer(r.s33);
      case 34: return answer(r.s34);
      case 49: return answer(r.s49);
      case 50: return answer(r.s50);
      case 65: return answer(r.s65);
      case 66: case 67: return answer(r.s66_67);
      case 68: return answer(r.s68);
      default: return answer(r.other);
    }
  }
  return 0;
}

int IsFinishingPositionResult1(const SettingsSession* s) { return ResolveFinishingPosition(s) == 1; }
int IsFinishingPositionResult2(const SettingsSession* s) { return ResolveFinishingPosition(s) == 2; }

// The range test must come first, as the id is then used as an index into kRoutes.
int EvalFinishingCondition(SettingsSession* s, uint16_t id) {
  if (!s || id < kFirstFinishingCondition || id > kLastFinishingCondition) return 0;
  const Route route = kRoutes[id - kFirstFinishingCondition];
  switch (route.via) {
    case Via::Role: return EvalRole(s, kRoles[route.row], id);
    case Via::FinBF: return EvalFinBF(s, id);
    // Compares the paper only; the orientation of the tray does not matter for the same-size
    // conditions.
    case Via::SameSize: return TrayHoldsPaper(s, static_cast<int>(kSameSize[route.row].value), OutPaper(s));
    case Via::SamePaper: return SamePaperAsFeatureTray(s, kSamePaper[route.row].value);
    case Via::Switch: break;
  }
  // Reached only by ids that no table has claimed; a case here for a claimed id would never run.
  switch (id) {
    case Setting::PrintPaperOrient: return IsLandscapeSheet(s);
    case Setting::ForceFeedPort: return IsFinishingPositionResult1(s);
    case Setting::ForceFeedLand: return IsFinishingPositionResult2(s);
    case Setting::ResolutionOverCheck: return ResolutionOverCheck(s);
    case Setting::FinishingCondition841: return IsFitToStandardPaperActive(s) ? 1 : 0;
    case Setting::FinishingCondition842: return GetPaperClass(s, OutPaper(s)) == 1;
    case Setting::FinishingCondition843: return GetPaperClass(s, OutPaper(s)) == 2;
    case Setting::FinishingCondition844: return GetPaperClass(s, OutPaper(s)) == 3;
    case Setting::FinishingCondition845: return HasClassFeedTray(s, 1);
    case Setting::FinishingCondition846: return HasClassFeedTray(s, 0);
    default: return 0;
  }
}

}  // namespace hlcs::core
