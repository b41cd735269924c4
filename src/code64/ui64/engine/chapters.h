// Covers, slip sheets and chapters: the page-list parser, the cover and chapter pages and the chapter feature's
// commands and events.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// The parse buffers hold 512 values; one stays free for the terminating zero, so no model's chapter limit
// may take more than 511 entries.
constexpr int kChapterValueSlots = 512;
constexpr uint32_t kChapterListMax = kChapterValueSlots - 1;
constexpr int kChapterRangeChars = 16;
constexpr int kChapterTextChars = 513;  // the page-list text: 1026 bytes
constexpr int32_t kChapterLastPage = 30000;
// Messages of the page-list parser.
constexpr uint16_t kMsgChapterFormat = 10073, kMsgChapterTooMany = 10065;

// The values (and their range texts) a page list gives, zero after the count.
struct ChapterPageList {
  int32_t values[kChapterValueSlots];
  char16_t texts[kChapterValueSlots][kChapterRangeChars];
  int count;
};

// ChapterLimit - wdmChapterMax, never above what the parse buffers hold.
uint32_t ChapterLimit(const SettingsSession* s);
// GetChapterCount - wdmChapterNum.
int GetChapterCount(SettingsSession* s);
// RebuildChapterTrays - the distinct trays of the tray entries into wdmChapterUseTray1-8 and wdmChapterTrayNum.
void RebuildChapterTrays(SettingsSession* s);

// CheckChapterPageChars - 1 when the text holds only digits, ',' and '-'.
int CheckChapterPageChars(const char16_t* text);
// ExpandChapterRanges - every page of each range a-b of the text not yet in the list (kinds 0 to 2);
// ParseChapterRanges - one value per range with its text "a" or "a-b" (kind 3). Both answer 0, 10073 for a
// malformed range or a page outside 1-30000, or 10065 when more than max values would be held.
int ExpandChapterRanges(const char16_t* text, uint32_t max, ChapterPageList* list);
int ParseChapterRanges(const char16_t* text, uint32_t max, ChapterPageList* list);
// ParseChapterPages - the single pages of the text that are not in the list yet, each with the text "n";
// stops when one value slot is left. 0, or 10073 for an empty or malformed element or a page outside 1-30000.
int ParseChapterPages(const char16_t* text, ChapterPageList* list);
// SortChapterPages - ascending; the range texts move with their values.
void SortChapterPages(ChapterPageList* list);
// ParseChapterPageList - ranges by kind (3: ParseChapterRanges, else ExpandChapterRanges), then the single pages,
// then sorted; 0 or the message id. The list is reset first.
int ParseChapterPageList(const char16_t* text, int kind, uint32_t max, ChapterPageList* list);

// ChapterModuleUiCommand - 300 add the typed pages, 301 delete the selected entry, 302 delete all, 303-307 copy a
// media type; 1 for those, else 0.
int ChapterModuleUiCommand(SettingsSession* s, uint16_t command, void* data);
// ChapterPageProc - the cover pages (COVER, MARK, BACKCOVER, REVERSECOVER) and the chapter pages (CVRMARK, CHAPTER).
int ChapterPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
int CoverPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
int ChapterListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// FillDefaultTrayCombo - the tray combo with the model's shown trays, the device's default marked.
int FillDefaultTrayCombo(SettingsSession* s, UiPage* page, UiControl* c, uint32_t defaultSetting, uint32_t bidiBit,
                         uint16_t markId);
// DrawChapterListItem - one row of a chapter list in five columns.
int DrawChapterListItem(SettingsSession* s, UiPage* page, UiControl* c, const DRAWITEMSTRUCT* item);
// ChapterModuleUiEvent - the row's set-up and release, the delete button's state, the CHAPTER page's OK and
// Cancel, the settings history's copies of the list; the rest as the core's chapter module answers them.
int ChapterModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::ui
