// Staple- and punch-position support: whether the chosen staple or punch type works with the way the
// output paper lies in the selected tray and leaves the printer.
#include <initializer_list>

#include "record/access.h"
#include "rules/finishing_rules.h"
#include "rules/predicates.h"

namespace hlcs::core {

namespace {

// Machine 144 swaps in other paper exceptions throughout the staple and punch rules and reads its
// own column of offered punch kinds. Machine 150 matters only for kF23, where portrait-only papers
// lose their landscape setting.
constexpr int kMachineWithOwnExceptions = 144;
constexpr int kMachinePortraitOnlyLandAbsent = 150;
constexpr int kLetter = 1, kStatement = 6, kA3 = 8, kA4 = 9, kB4 = 12, kB5 = 13;

// The answers a staple-type condition gives by staple type.
enum Answer : uint8_t { No, Same, Cross, Any, Port, RuleA, RuleB };

// One staple condition: its id, the finisher group it asks about and an answer for each staple
// type. Rows are filled by position, so the field order must stay in step with the STAPLE_SUPPORT
// parameters.
struct StapleRow {
  uint16_t id;
  int group;
  Answer s33, s34, s49, s50, s65, s66_67, s68, s1_2, s17_18;
};
constexpr StapleRow kStapleRows[] = {
#define STAPLE_SUPPORT(id, group, a, b, c, d, e, f, g, h, i) {id, group, a, b, c, d, e, f, g, h, i},
#include "rules/tables/finisher_support.def"
};

// A row applies when either flag is set. In kinds, bit n stands for the punch kind n (the code
// shifted right by four), so 0b0101 offers codes 1 to 3 and 33 to 35. Machine 144 reads kinds144
// instead.
struct PunchOffer {
  int group;
  Reader::Id flag, flag2;
  uint8_t kinds, kinds144;
};
constexpr PunchOffer kPunchOffers[] = {
#define PUNCH_OFFER(group, flag, flag2, kinds, kinds144) {group, flag, flag2, kinds, kinds144},
#include "rules/tables/finisher_support.def"
};

// The punch-type conditions and their groups.
struct PunchRow {
  uint16_t id;
  int group;
};
constexpr PunchRow kPunchRows[] = {{726, kF23}, {762, kFin50}, {778, kFin1Dom}, {798, kFin100}, {806, kFinMF},
                                   {814, kFin2}};

bool IsSet(const SettingsSession* s, Reader::Id reader) { return ReadCachedSetting(s, reader) != 0; }
bool In(int x, std::initializer_list<int> list) {
  for (int i : list)
    if (i == x) return true;
  return false;
}

// What every support condition reads: the paper, the sheet, the tray mask and the machine.
struct Facts {
  int p;       // output paper, signed 16 bits
  bool L;      // the sheet lies landscape
  bool port;   // the selected tray (or a counting tray) holds p set portrait
  bool land;   // ... set landscape
  int machine;
  // Same and Cross can both hold: under automatic selection one tray may have the paper set
  // portrait and another landscape, and then either sheet orientation finds a match.
  bool Same() const { return (port && !L) || (land && L); }
  bool Cross() const { return (port && L) || (land && !L); }
  bool AnySide() const { return port || land; }
};

// The paper is cut to signed 16 bits, the form in which the tray and list tests compare it. A
// selected tray without this paper leaves both port and land false, which the callers turn into
// "not supported".
Facts FactsOf(const SettingsSession* s) {
  Facts f{};
  f.p = static_cast<int16_t>(GetEffectiveOutPaperSize(s));
  f.L = IsLandscapeSheet(s) != 0;
  const uint16_t mask = GetTrayOrientMask(s, f.p);
  f.port = (mask & 1) != 0;
  f.land = (mask & 2) != 0;
  f.machine = static_cast<int>(GetModelMachineId(s));
  return f;
}

// Both lists refuse papers 5 and 13. Paper 7 is refused on machine 144 only, so the same tray
// setting can pass on one machine and fail on another.
bool HoldsRuleA(const Facts& f) {
  if (!f.port) return false;
  return f.machine == kMachineWithOwnExceptions ? !In(f.p, {5, 7, 13, 14, 93, 513, 514, 517}) : !In(f.p, {5, kB5});
}
// Differs from rule A in needing the FinBF option and in its machine 144 list, which lacks paper
// 5: that paper passes there and fails on other machines.
bool HoldsRuleB(const SettingsSession* s, const Facts& f) {
  if (!IsSet(s, Reader::pdmOutputOptionTypeFinBF) || !f.port) return false;
  return f.machine == kMachineWithOwnExceptions ? !In(f.p, {7, 13, 93, 513, 514}) : !In(f.p, {5, kB5});
}

int StapleTypeSupport(const SettingsSession* s, const StapleRow& row) {
  // A local copy, because the group exceptions below clear port or land before the answer is
  // worked out.
  Facts f = FactsOf(s);
  if (!IsFinisherInstalled(s, row.group) || !IsPaperInFinisherList(s, row.group, f.p, 0) || !f.AnySide()) return 0;
  // Some groups cannot use one of the two ways the paper lies for some papers.
  if (row.group == kF23 && f.machine == kMachinePortraitOnlyLandAbsent && IsPortraitOnlyPaper(s, f.p)) f.land = false;
  // With port cleared, B5 counts only when set landscape: Port and RuleA then fail outright, and
  // Same still needs a landscape sheet.
  if ((row.group == kType14 || row.group == kFin1Dom) && f.p == kB5) f.port = false;
  Answer a = No;
  // The stored staple type picks the column of the row; a type without a case stays No and gives
  // 0.
  switch (static_cast<uint16_t>(ReadCachedSetting(s, Reader::pdmStapleType))) {
    case 33: a = row.s33; break;
    case 34: a = row.s34; break;
    case 49: a = row.s49; break;
    case 50: a = row.s50; break;
    case 65: a = row.s65; break;
    case 66: case 67: a = row.s66_67; break;
    case 68: a = row.s68; break;
    case 1: case 2: a = row.s1_2; break;
    case 17: case 18: a = row.s17_18; break;
    default: a = No;
  }
  switch (a) {
    case Same: return f.Same();
    case Cross: return f.Cross();
    case Any: return f.AnySide();
    case Port: return f.port;
    case RuleA: return HoldsRuleA(f);
    case RuleB: return HoldsRuleB(s, f);
    default: return 0;
  }
}

// FinBF staple support from its tray conditions.
int FinBFStapleSupport(SettingsSession* s) {
  // The lambda asks conditions 787 to 790 back through EvalFinishingCondition. EvalFinBF answers
  // those straight from paper and trays, while 792 leads here, so adding 792 to these calls would
  // recurse without end.
  if (!IsFinisherInstalled(s, kFinBF)) return 0;
  const bool L = IsLandscapeSheet(s) != 0;
  auto c = [s](uint32_t id) { return EvalFinishingCondition(s, static_cast<uint16_t>(id)) != 0; };
  switch (static_cast<uint16_t>(ReadCachedSetting(s, Reader::pdmStapleType))) {
    case 33: case 34:
      return c(Setting::FinishingCondition787) || c(Setting::FinishingCondition788) ||
             c(Setting::FinishingCondition789);
    // Condition 787 stands for paper set portrait and 788 for paper set landscape, so type 65
    // needs the sheet to lie the same way as the paper, and types 66 and 67 need it across.
    case 65: return (c(Setting::FinishingCondition787) && !L) || (c(Setting::FinishingCondition788) && L);
    case 66: case 67: return (c(Setting::FinishingCondition787) && L) || (c(Setting::FinishingCondition788) && !L);
    case 68: return c(Setting::FinishingCondition790);
    default: return 0;
  }
}

// IsFinisherInstalled counts the no-punch flags as installed too, so punch support has to ask for
// them separately. kFin50 shares the FIN2 flag; kFin2 has no case here and goes on to the offer
// table.
bool HasNoPunch(const SettingsSession* s, int group) {
  switch (group) {
    case kF23:
      return IsSet(s, Reader::pdmOutputOptionTypeFin2000NoPunch) ||
             IsSet(s, Reader::pdmOutputOption2TypeFin3000NoPunch);
    case kFin50: return IsSet(s, Reader::pdmOutputOption2TypeFIN2NoPunch);
    case kFin1Dom: return IsSet(s, Reader::pdmOutputOption2TypeFIN4NoPunch);
    case kFin100: return IsSet(s, Reader::pdmOutputOption2TypeFIN3NoPunch);
    case kFinMF: return IsSet(s, Reader::pdmOutputOption2TypeFIN1NoPunch);
    default: return false;
  }
}

// IsPunchOffered - the installed unit (the group's first row with a flag set) offers the punch code.
bool IsPunchOffered(const SettingsSession* s, int group, int machine, int code) {
  // The low four bits are the edge (1 to 3) and the rest is the kind (0 to 3): code 35 is 0x23, so
  // kind 2 and edge 3. The range test also keeps the shift below within the mask.
  const int edge = code & 0xf, kind = code >> 4;
  if (code < 0 || edge < 1 || edge > 3 || kind > 3) return false;
  for (const PunchOffer& o : kPunchOffers) {
    if (o.group != group || !(IsSet(s, o.flag) || IsSet(s, o.flag2))) continue;
    const uint8_t kinds = machine == kMachineWithOwnExceptions ? o.kinds144 : o.kinds;
    // This row's answer is final: a clear bit means "not offered", even if a later row of the
    // group would have the bit set.
    return (kinds >> kind) & 1;
  }
  return false;
}

// The punch forms by code: top-edge codes sit the same way as the sheet, side-edge codes across it.
bool IsTopEdge(int c) { return (c & 0xf) == 1; }

// CommonPunch - the form of F23 and Fin50, and of FinMF with its land exception.
int CommonPunch(const Facts& f, int c, bool lim, bool landAllowed) {
  // Kinds 0 and 3 depend only on how paper and sheet lie; lim and landAllowed count for kinds 1
  // and 2 alone. For code 18 on a portrait sheet, paper set landscape needs landAllowed; on a
  // landscape sheet, paper set portrait needs lim.
  if (c == 1 || c == 49) return f.Same();
  if (In(c, {2, 3, 50, 51})) return f.Cross();
  if (In(c, {17, 33})) return (f.land && f.L && landAllowed) || (f.port && !f.L && lim);
  if (In(c, {18, 19, 34, 35})) return (f.land && !f.L && landAllowed) || (f.port && f.L && lim);
  return 0;
}

// SplitPunch - the bespoke forms: when the paper lies as the code needs it set landscape, landAnswer;
// otherwise set portrait with portCondition.
int SplitPunch(const Facts& f, int c, bool landAnswer, bool portCondition) {
  // The two outcomes need opposite sheet orientations, so a refused landAnswer is never rescued by
  // paper set portrait. Code 33 is a top-edge code: a landscape sheet can take landAnswer, a
  // portrait sheet only portCondition.
  const bool top = IsTopEdge(c);
  if (f.land && (top ? f.L : !f.L)) return landAnswer;
  return f.port && (top ? !f.L : f.L) && portCondition;
}

int Fin2Punch(const SettingsSession* s, const Facts& f, int c, bool lim) {
  const bool m144 = f.machine == kMachineWithOwnExceptions;
  const bool noPunch = IsSet(s, Reader::pdmOutputOption2TypeFIN2NoPunch);
  if (c == 1) return f.Same();
  if (c == 2 || c == 3) return f.Cross();
  if (In(c, {17, 18, 19})) {
    // The exception refuses only Statement set landscape; the portrait setting of the same paper
    // still depends on lim.
    const bool exception = m144 && IsSet(s, Reader::pdmOutputOption2TypeFIN2EU) && f.p == kStatement;
    return SplitPunch(f, c, !exception, lim);
  }
  if (In(c, {33, 34, 35})) {
    // The condition groups as (m144 && noPunch), so other cases answer true. On machine 144 with
    // the flag, B5 set landscape gives 0 and Letter gives 1.
    const bool landAnswer = m144 && noPunch ? !In(f.p, {kStatement, kB5}) : true;
    const bool t = (!m144 || (noPunch && f.p != kB4)) && lim;
    return SplitPunch(f, c, landAnswer, t);
  }
  return 0;
}

int Fin100Punch(const SettingsSession* s, const Facts& f, int c, bool lim) {
  const bool m144 = f.machine == kMachineWithOwnExceptions;
  if (c == 1) return f.Same();
  if (c == 2 || c == 3) return f.Cross();
  if (In(c, {17, 18, 19})) {
    const bool exception = m144 && IsSet(s, Reader::pdmOutputOption2TypeFIN3NA) && f.p == kStatement;
    return SplitPunch(f, c, !exception, lim);
  }
  if (In(c, {33, 34, 35})) {
    const bool eu = IsSet(s, Reader::pdmOutputOption2TypeFIN3EU);
    const bool exception = m144 && eu && In(f.p, {kStatement, kB5});
    // On machine 144 these codes accept paper set portrait only with the EU flag, and then not for
    // B4; other machines leave the decision to lim.
    const bool u = !m144 || (eu && f.p != kB4);
    return SplitPunch(f, c, !exception, u && lim);
  }
  if (In(c, {49, 50, 51})) {
    // Here the exception falls on paper set portrait, unlike kinds 1 and 2, and lim is not
    // consulted.
    const bool exception = m144 && IsSet(s, Reader::pdmOutputOption2TypeFIN3NE) && f.p == kStatement;
    return SplitPunch(f, c, true, !exception);
  }
  return 0;
}

int Fin1DomPunch(const SettingsSession* s, const Facts& f, int c, bool lim) {
  const bool n = IsSet(s, Reader::pdmOutputOption2TypeFIN4NA2);
  const bool a4OrLetter = f.p == kA4 || f.p == kLetter;
  // Without the NA2 flag both settings pass. With it, landscape is left to A4 and Letter, and
  // portrait to any paper but B4.
  if (In(c, {1, 2, 3})) return SplitPunch(f, c, !n || a4OrLetter, !(n && f.p == kB4));
  if (In(c, {17, 18, 19})) return SplitPunch(f, c, a4OrLetter, lim);
  // Leaves A4 set landscape and A3 set portrait. A3 (8) is not on the Fin1Dom limit list, so lim
  // is true for it.
  if (In(c, {33, 34, 35})) return SplitPunch(f, c, f.p == kA4, f.p == kA3 && lim);
  if (c == 49) return f.Same();
  if (c == 50 || c == 51) return f.Cross();
  return 0;
}

int PunchTypeSupport(const SettingsSession* s, int group) {
  if (HasNoPunch(s, group) || !IsFinisherInstalled(s, group)) return 0;
  Facts f = FactsOf(s);
  if (!IsPaperInFinisherList(s, group, f.p, 1) || !f.AnySide()) return 0;
  const int c = static_cast<uint16_t>(ReadCachedSetting(s, Reader::pdmPunchType));
  if (!IsPunchOffered(s, group, f.machine, c)) return 0;
  // True when the paper is not on the limit list: for kF23, A3 (8) gives true and A4 (9) false, so
  // code 17 with A4 works only from a tray set landscape.
  const bool lim = IsPaperOutsideLimitList(s, group, f.p) != 0;
  switch (group) {
    case kF23:
      if (f.machine == kMachinePortraitOnlyLandAbsent && IsPortraitOnlyPaper(s, f.p)) f.land = false;
      return CommonPunch(f, c, lim, true);
    case kFin50: return CommonPunch(f, c, lim, true);
    case kFinMF: {
      // Statement set landscape is refused for kinds 1 and 2 on machine 144 with the NA or EU
      // unit; CommonPunch ignores this for the other kinds.
      const bool exception = f.machine == kMachineWithOwnExceptions && f.p == kStatement &&
                             (IsSet(s, Reader::pdmOutputOption2TypeFIN1NA) ||
                              IsSet(s, Reader::pdmOutputOption2TypeFIN1EU));
      return CommonPunch(f, c, lim, !exception);
    }
    case kFin2: return Fin2Punch(s, f, c, lim);
    case kFin100: return Fin100Punch(s, f, c, lim);
    case kFin1Dom: return Fin1DomPunch(s, f, c, lim);
    default: return 0;
  }
}

}  // namespace

// EvalRole and EvalFinBF hand over here whatever they do not answer themselves. Ids in neither
// table give 0, the same as "not supported".
int EvalFinisherTypeSupport(SettingsSession* s, uint16_t id) {
  if (!s) return 0;
  if (id == Setting::FinishingCondition792) return FinBFStapleSupport(s);
  for (const StapleRow& row : kStapleRows)
    if (row.id == id) return StapleTypeSupport(s, row);
  for (const PunchRow& row : kPunchRows)
    if (row.id == id) return PunchTypeSupport(s, row.group);
  return 0;
}

}  // namespace hlcs::core
