// OpenSubDialog: a page opened from another inside a settings-history step, kept after OK and undone otherwise.
#include "engine/sub_dialog.h"

#include "engine/page_dialog.h"
#include "engine/page_refresh.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/resource_library.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {
constexpr uint16_t kStatusPage = 1020, kVersionPage = 1025;
constexpr uint32_t kNestedSheetModes = 0xf0;
}  // namespace

const char16_t* GetFileDialogFilter(const UiPage* page) {
  if (!page) return u"*.rst";
  // TODO: the colour-profile kind's filter follows its dialog's file-type list (comes with the file dialogs).
  if (page->flags & 0x4000) return u"*.rcm";
  if (page->flags & 0x400) return u"*.bmp";
  if ((page->flags & (0x800 | 0x1000)) || page->pageId == 1037) return u"*.rpo";
  return u"*.rst";
}

int MatchFileExtension(const UiPage* page, const char16_t* lastFour) {
  const char16_t* pattern = GetFileDialogFilter(page);
  if (pattern[0] == u'*' && pattern[1] == 0) return 1;
  if (!lastFour || lastFour[0] != u'.') return 0;
  for (int i = 1; i < 4; ++i) {
    char16_t a = lastFour[i], b = pattern[i + 1];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (!a || a != b) return 0;
  }
  return 1;
}

bool MarksParentSheetChanged(uint16_t pageId) { return pageId != kStatusPage && pageId != kVersionPage; }

int OpenSubDialog(SettingsSession* s, uint32_t openMode, uint16_t pageId, HWND parent) {
  PageEngineState* engine = Engine(s);
  HMODULE library = s ? LoadResourceDll(s) : nullptr;
  if (!library || !engine) return -1;
  const intptr_t remembered = s->activePage;
  SetCurrentPage(s, pageId);
  PushSettingsHistory(s);
  UiPage* page = PageAt(s, pageId);
  if (!page) {
    PopSettingsHistory(s, 1);
    s->activePage = remembered;
    return 0;
  }

  INT_PTR result = 0;
  engine->dialogResult = 0;
  if (page->flags & kPageFileDialogs) {
    // TODO: the file dialogs (settings files, bitmaps, overlays, the spool folder) come with the sub-dialogs'
    // file dialogs; until then they end as cancelled.
  } else if ((openMode & kNestedSheetModes) || (page->flags & kPageNested)) {
    // TODO: the nested property sheets come with the sub-dialogs' nested sheets; until then they end as cancelled.
  } else {
    page->modalOpen = 1;
    result = DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), parent, PageDlgProc, reinterpret_cast<LPARAM>(s));
    page->modalOpen = 0;
    if (engine->pendingDialogId == pageId) engine->pendingDialogId = 0;
  }

  s->activePage = remembered;
  if (engine->dialogResult) {
    PopSettingsHistory(s, 0);
    NotifyModules(s, ModuleEvent::NestedSheetClosed, page);
    if (parent) {
      UiPage* parentPage = FindPageByWindow(s, parent);
      if (MarksParentSheetChanged(pageId))
        if (HWND sheet = GetParent(parent)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
      if (parentPage) RefreshPage(s, parentPage, 0);
    }
  } else {
    PopSettingsHistory(s, 1);
    NotifyModules(s, ModuleEvent::NestedSheetClosing, page);
  }
  return static_cast<int>(result);
}

}  // namespace hlcs::ui
