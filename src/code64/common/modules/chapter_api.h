// The application interface's list operations on colour profiles and chapters.
#pragma once

#include <cstdint>

#include "modules/chapter_module.h"
#include "record/session.h"

namespace hlcs::core {

// The operations of ChapterApiOperation.
namespace ChapterApi {
enum Op : int {
  ProfileCount = 0,  // slot 0 = the number of colour profiles
  ProfileName = 1,   // ProfileNameBlock: the profile's name into the buffer
  Add = 2,           // slot 0 first page, slot 2 last page (0 or the first for one page); slot 3 = the add's result
  Delete = 3,        // slot 0 the entry; slot 1 = the delete's result
  Clear = 4,         // slot 0 = the clear's result
  Read = 5,          // slot 0 the entry; slots 1 to 5 = page, kind, tray, print and last page from the settings INI
  Compare = 6,       // CompareBlock: whether two lists differ
};
}  // namespace ChapterApi

// The blocks of the operations: six 32-bit slots, or for operations 1 and 6 their own blocks.
constexpr int kChapterApiSlots = 6;
struct ProfileNameBlock {
  uint32_t profile;
  char16_t* name;  // at least 260 characters
};
struct CompareBlock {
  const ChapterEntry* first;
  const ChapterEntry* second;
  uint32_t result;
};
static_assert(sizeof(ProfileNameBlock) == 16 && sizeof(CompareBlock) == 24);

// ChapterApiOperation - 1 when the operation acted; 0 for another operation number, or for operations 1 and 2
// when the name control, its setting or the chapter page is missing (nothing changed then).
int ChapterApiOperation(SettingsSession* s, int operation, void* block);

}  // namespace hlcs::core
