// The system's texts of error codes: known codes, unknown ones, and the buffer rules.
#include <gtest/gtest.h>

#include <string>

#include "win/windows.h"

namespace {

constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

TEST(FormatMessage, GivesTheSystemsTextOfAKnownCodeAndNoneOfAnUnknownOne) {
  WCHAR text[256] = {};
  const DWORD n = FormatMessageW(kFromSystem, nullptr, ERROR_ACCESS_DENIED, 0, text, 256, nullptr);
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  EXPECT_EQ(n, 19u);
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, 0xDEAD, 0, text, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
  // Too small a buffer is refused, not overrun.
  WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(FormatMessageW(kFromSystem, nullptr, ERROR_ACCESS_DENIED, 0, small, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A buffer the call allocates.
  WCHAR* allocated = nullptr;
  EXPECT_GT(FormatMessageW(kFromSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND, 0,
                           reinterpret_cast<LPWSTR>(&allocated), 0, nullptr),
            0u);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated), u"The system cannot find the file specified.\r\n");
  LocalFree(allocated);
  // Only the system's table is here.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, text, 256, nullptr), 0u);
}

}  // namespace
