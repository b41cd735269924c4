// Test support: the whole-file reads of one settings file counted while an object lives.
#pragma once

#include <string>

#include "storage/ini_text.h"

namespace hlcs::test {

// IniReadCount - counts ReadWholeFile's reads of one path (as the core names it) from construction on.
class IniReadCount {
 public:
  explicit IniReadCount(const char16_t* path) {
    path_ = path ? path : u"";
    count_ = 0;
    core::SetWholeFileReadHook(&Hook);
  }
  ~IniReadCount() { core::SetWholeFileReadHook(nullptr); }
  IniReadCount(const IniReadCount&) = delete;
  IniReadCount& operator=(const IniReadCount&) = delete;
  int reads() const { return count_; }

 private:
  static void Hook(const char16_t* path) {
    if (path_ == path) ++count_;
  }
  static inline std::u16string path_;
  static inline int count_ = 0;
};

}  // namespace hlcs::test
