// Custom-size limits by tray and orientation, moved inward to whole display units.
#include "rules/paper_size_limits.h"

#include "base/units.h"
#include "record/session.h"
#include "record/user_units.h"
#include "storage/identity.h"
#include "storage/printer_info.h"

namespace hlcs::core {

namespace {

// Limit rows are searched in order by tray, orientation and system kind, and the chosen maximum
// and minimum are then adjusted so that their rounded display values stay inside the range. All
// limits are in 1/1200 inch, in the mm columns too; those columns only serve users who see mm.
struct PaperInchLimitRow {
  int16_t kind;
  int16_t tray;
  int16_t orientation;
  int32_t limits[8];  // mm: length max, min, width max, min; inch: the same
};

// A row with tray 0 must end the table, since the search has no other bound.
constexpr PaperInchLimitRow kPaperInchLimits[] = {
#define PAPER_LIMIT(kind, tray, orient, a, b, c, d, e, f, g, h) {kind, tray, orient, {a, b, c, d, e, f, g, h}},
#include "rules/tables/paper_inch_limits.def"
#undef PAPER_LIMIT
};

// The model overrides of this build: none.
constexpr ModelOverrideRow kModelOverrides[] = {{0, nullptr}};

// The system kind of the limit rows: 1 Windows 9x, 2 NT and later.
int SystemKind() { return IsWin9x() ? 1 : 2; }

}  // namespace

const void* FindModelOverrideRowIn(SettingsSession* s, const ModelOverrideRow* rows) {
  if (!s || !s->modelInfo || !rows || !rows[0].table) return nullptr;
  auto* list = reinterpret_cast<const SupportedModelList*>(s->modelInfo->slot[ModelSlot::SupportedModels]);
  const char16_t* driver = GetDriverName(s);
  if (!list || !driver) return nullptr;
  const SupportedModel* entry = FindModelEntryByName(s, driver);
  // The pointer difference is the place in the list; no entry gives 0, which is refused like the
  // first place.
  const int place = entry ? static_cast<int>(entry - list->entries) : 0;
  if (place <= 0 || place >= list->count) return nullptr;
  // Places 32 apart share a bit: 1 and 33 both test bit 0.
  const uint32_t bit = 1u << ((place - 1) % 32);
  for (const ModelOverrideRow* row = rows; row->table; ++row)
    if (row->modelMask & bit) return row->table;
  return nullptr;
}

const void* FindModelOverrideRow(SettingsSession* s) { return FindModelOverrideRowIn(s, kModelOverrides); }

int GetPaperSizeLimits(const SettingsSession* s, int tray, int orientation, uint32_t* maximum, uint32_t* minimum,
                       int length) {
  if (!s || !maximum || !minimum) return 0;
  const int kind = SystemKind();
  // An override replaces the built-in table entirely, with no fallback to it, so it must hold rows
  // of this type and its own tray 0 end.
  const auto* table = static_cast<const PaperInchLimitRow*>(FindModelOverrideRow(const_cast<SettingsSession*>(s)));
  const PaperInchLimitRow* row = nullptr;
  // The first fit wins, and kind 3 fits either system.
  for (const PaperInchLimitRow* r = table ? table : kPaperInchLimits; r->tray; ++r)
    if (r->tray == tray && r->orientation == orientation && (r->kind == 3 || r->kind == kind)) {
      row = r;
      break;
    }
  if (!row) return 0;
  const int unit = IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch;
  // Inch width, for example, gives 4 + 2 = 6: maximum in limits[6], minimum in limits[7].
  int column = (unit == 1 ? 0 : 4) + (length ? 0 : 2);
  uint32_t hi = static_cast<uint32_t>(row->limits[column]);
  uint32_t lo = static_cast<uint32_t>(row->limits[column + 1]);
  uint32_t u = ConvertDotsToUser(unit, hi, kInch1200);
  // A maximum of 1003 shown as 84 hundredths reads back as 1008, so it drops to 83, or 996. The
  // zero test keeps u - 1 from wrapping.
  if (ConvertUserToDots(unit, u, kInch1200) > hi && u > 0) hi = ConvertUserToDots(unit, u - 1, kInch1200);
  u = ConvertDotsToUser(unit, lo, kInch1200);
  // The minimum steps up instead, so the smallest value shown is still accepted.
  if (ConvertUserToDots(unit, u, kInch1200) < lo) lo = ConvertUserToDots(unit, u + 1, kInch1200);
  *maximum = hi;
  *minimum = lo;
  return 1;
}

}  // namespace hlcs::core
