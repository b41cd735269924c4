// The application interface's list operations: the colour-profile count and names, and adding, deleting,
// clearing, reading and comparing chapters.
#include "modules/chapter_api.h"

#include "base/wide_text.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/symbols.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

// Serves the numbered list operations by passing each to the chapter or colour-profile routines
// and putting the answer back into the caller's block. ChapterApiOperation reads the block as
// 32-bit slots, except for the two operations that have their own structures. Edits act on the
// session's chapter list, while a read takes its values from the settings INI.
constexpr int kChapterPage = 1044;
constexpr uint32_t kProfileNameChars = 260;

// The profile has to be loaded first, since the name is then read from the setting behind the
// colour-matching control.
int ProfileName(SettingsSession* s, const ProfileNameBlock* block) {
  LoadCmmProfileByField(s, static_cast<int>(block->profile));
  const UiControl* control = FindColorMatchingControl(s);
  SettingRow* row = control ? FindSettingByKey(s, control->key) : nullptr;
  if (!row) return 0;
  char16_t text[1025] = {};
  ReadSettingString(s, row, text);
  if (block->name) CopyTextBounded(block->name, kProfileNameChars, text);
  return 1;
}

int AddChapter(SettingsSession* s, int32_t* slot) {
  const UiPage* page = FindUiPage(s, kChapterPage);
  if (!page) return 0;
  const int32_t first = slot[0], last = slot[2];
  char16_t texts[2][16] = {};
  // Pages 3 to 7 give "3-7"; a last page of 0 or equal to the first gives just "3".
  if (last != 0 && last != first)
    hlcs_snwprintf(texts[0], 16, u"%d-%d", first, last);
  else
    hlcs_snwprintf(texts[0], 16, u"%d", first);
  // The closing 0 ends the page list; MergeChapterEntries stops on it and does not use the count.
  const int32_t pages[2] = {first, 0};
  slot[3] = ApplyChapterEntries(s, page, pages, 1, texts);
  return 1;
}

int ReadChapter(SettingsSession* s, int32_t* slot) {
  const int n = slot[0];
  slot[1] = ReadChapterInt(s, n, 1, nullptr, 0);
  slot[2] = ReadChapterInt(s, n, 3, nullptr, 0);
  slot[3] = ReadChapterInt(s, n, 2, nullptr, 0);
  slot[4] = ReadChapterInt(s, n, 4, nullptr, 0);
  // Only kind 3 has a range text to take the last page from; otherwise the last page is the page
  // itself.
  if (slot[2] == 3) {
    char16_t range[16];
    ReadChapterText(s, n, 5, nullptr, range, 0);
    slot[5] = ChapterRangeEnd(range);
  } else {
    slot[5] = slot[1];
  }
  return 1;
}

}  // namespace

int ChapterApiOperation(SettingsSession* s, int operation, void* block) {
  if (!s || !s->work || !block) return 0;
  auto* slot = static_cast<int32_t*>(block);
  switch (operation) {
    case ChapterApi::ProfileCount: slot[0] = GetCmmProfileCount(s); return 1;
    case ChapterApi::ProfileName: return ProfileName(s, static_cast<const ProfileNameBlock*>(block));
    case ChapterApi::Add: return AddChapter(s, slot);
    case ChapterApi::Delete:
      // DeleteSelectedChapter takes its entry from the work area, so the selection must be stored
      // first.
      s->work->chapterSelection = slot[0];
      slot[1] = DeleteSelectedChapter(s);
      return 1;
    case ChapterApi::Clear: slot[0] = ClearChapterList(s); return 1;
    case ChapterApi::Read: return ReadChapter(s, slot);
    case ChapterApi::Compare: {
      auto* compare = static_cast<CompareBlock*>(block);
      compare->result = static_cast<uint32_t>(ChapterListsDiffer(s, compare->first, compare->second));
      return 1;
    }
    default: return 0;
  }
}

}  // namespace hlcs::core
