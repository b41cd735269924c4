// The page-hook dispatch and the button-caption and list-picture tables.
#include "engine/page_hooks.h"

#include "engine/engine_helpers.h"
#include "record/features.h"
#include "record/module_list.h"
#include "session_state.h"
#include "setup/settings_download.h"

namespace hlcs::ui {

using namespace core;

namespace {

struct CaptionRow {
  uint16_t controlId, captionId;
};
constexpr CaptionRow kCaptions[] = {
#define CAPTION(control, caption) {control, caption},
#include "engine/tables/button_captions.def"
#undef CAPTION
};

struct BitmapRow {
  // controlId and value together are the lookup key; a zero disabledBitmapId means the entry has
  // no separate disabled picture.
  uint16_t controlId, value, bitmapId, disabledBitmapId, textId;
};
constexpr BitmapRow kBitmaps[] = {
#define BITMAP(control, value, bitmap, disabled, text) {control, value, bitmap, disabled, text},
#include "engine/tables/control_bitmaps.def"
#undef BITMAP
};

// Scans the table in order and returns the first match, so a later row with the same control and
// value is never reached. A null control gives no row, which lets callers use c once they hold
// one.
const BitmapRow* FindBitmapRow(const UiControl* c, uint16_t value) {
  if (!c) return nullptr;
  for (const BitmapRow& r : kBitmaps)
    if (r.controlId == c->controlId && r.value == value) return &r;
  return nullptr;
}

}  // namespace

int DispatchPageHook(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  // Runs before the session checks, so the built-in hook is called even without a session or
  // module list, and its non-zero answer keeps the message from every module.
  if (int answer = UiBuiltInHook(s, page, c, message, w, l)) return answer;
  if (!s || !s->work || !s->work->ruleModules) return 0;
  const RuleModuleList* list = s->work->ruleModules;
  for (int i = 0; i < list->count; ++i) {
    const RuleModule& row = list->rows[i];
    // A module without a page procedure is passed over and does not end the walk.
    if (!row.dialog) continue;
    auto procedure = reinterpret_cast<PageProcedure>(row.dialog);
    if (int answer = procedure(s, page, c, message, w, l, row.data)) return answer;
  }
  return 0;
}

uint16_t GetControlBitmap(const UiControl* c, uint16_t value) {
  const BitmapRow* r = FindBitmapRow(c, value);
  if (!r) return 0;
  // 0xc covers the two disabled bits of the state. With state 0x4 and disabledBitmapId 0, the
  // normal bitmapId is still returned.
  return (r->disabledBitmapId && (c->state & 0xc)) ? r->disabledBitmapId : r->bitmapId;
}

uint16_t GetControlBitmapTextId(const UiControl* c, uint16_t value) {
  const BitmapRow* r = FindBitmapRow(c, value);
  return r ? r->textId : 0;
}

uint16_t SetButtonCaptionId(SettingsSession* s, const UiControl* c) {
  // Clearing first keeps the previous button's caption from carrying over when this one has no
  // row.
  ClearButtonCaptionId(s);
  PageEngineState* engine = Engine(s);
  if (!engine || !c) return 0;
  for (const CaptionRow& r : kCaptions)
    if (r.controlId == c->controlId) return engine->buttonCaptionId = r.captionId;
  return 0;
}

void ClearButtonCaptionId(SettingsSession* s) {
  if (PageEngineState* engine = Engine(s)) engine->buttonCaptionId = 0;
}

int IsSlotEnabled(int slot) { return slot == 1 ? 1 : 0; }

int IsGlobalFlagSet() { return 0; }

int RefreshDeviceOptionsIfEnabled(int feature, uintptr_t, SettingsSession* s) {
  if (!IsBuildFeature(feature)) return 0;
  if (feature == BuildFeature::BidiCommunicationService) return SyncServerSettings(s);
  if (feature == BuildFeature::CommunicationService) return SyncServerSettingsOnEntry(s);
  return 0;
}

}  // namespace hlcs::ui
