// Finishing-position rules: the computed conditions 723-914 over finisher, tray and paper-feed settings.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Finisher groups; F23 is the Fin2000 group or the Fin3000 group.
enum FinisherGroup : int {
  kF23, kFin1000, kFinBF, kType14, kType15, kFinMF, kFin2, kFin50, kFin100, kFin1Dom, kFinisherGroupCount,
};

// The computed finishing conditions are the settings of this id range.
constexpr uint32_t kFirstFinishingCondition = Setting::FinishingCondition723;
constexpr uint32_t kLastFinishingCondition = Setting::FinishingCondition914;

// EvalFinishingCondition - the value (1 or 0) of computed condition id; 0 for every id it does not compute.
int EvalFinishingCondition(SettingsSession* s, uint16_t id);
// IsLandscapeSheet - 1 when the printed sheet lies landscape (a two-up or booklet layout turns it once).
int IsLandscapeSheet(const SettingsSession* s);
// ResolveFinishingPosition - 1 the finishing needs the paper set portrait, 2 landscape, 3 either, 0 none.
int16_t ResolveFinishingPosition(const SettingsSession* s);
int IsFinishingPositionResult1(const SettingsSession* s);
int IsFinishingPositionResult2(const SettingsSession* s);

// Finisher predicates.
int IsFinisherInstalled(const SettingsSession* s, int group);
// IsPaperInFinisherList - paper in the group's list; extension adds A5 and/or Statement by group.
int IsPaperInFinisherList(const SettingsSession* s, int group, int paper, int extension);
// IsPaperOutsideLimitList - 1 when the paper is not in the group's limit list (groups with a limit list).
int IsPaperOutsideLimitList(const SettingsSession* s, int group, int paper);
int IsPortraitOnlyPaper(const SettingsSession* s, int paper);

// Tray tests; tray 7 is automatic selection over the unlocked counting trays.
int TrayHoldsPaper(const SettingsSession* s, int tray, int paper);
int TrayHoldsPaperOriented(const SettingsSession* s, int tray, int paper, int orientation);
int SelectedTrayHoldsPaper(const SettingsSession* s, int paper, int orientation);
int CurrentTrayHoldsPaper(const SettingsSession* s, int paper, int orientation);
// GetTrayOrientMask - bit 0: the selected tray (or a counting tray) holds paper set portrait; bit 1 landscape.
uint16_t GetTrayOrientMask(const SettingsSession* s, int paper);
// GetTrayPaper - fills paper and orientation for a tray of the table; leaves them untouched otherwise.
void GetTrayPaper(const SettingsSession* s, int tray, uint16_t* paper, int32_t* orientation);
int IsAutoTrayModel(const SettingsSession* s);

// Paper classes of the models with a class table (1 large, 2 A4/Letter, 3 others, 0 none).
uint8_t GetPaperClass(const SettingsSession* s, int paper);
int ClassTrayHoldsPaper(const SettingsSession* s, int paper, int orientation);
int ClassTrayHoldsClass(const SettingsSession* s, int paperClass, int orientation);
int IsBypassTrayUnused(const SettingsSession* s);
int IsChapterUsingBypass(const SettingsSession* s);

}  // namespace hlcs::core
