// File-name parsing: file-name part, extension, stem and the short-extension test.
#include <gtest/gtest.h>
#include <string>

#include "base/file_names.h"
#include "sysroot_fixture.h"

using namespace hlcs::core;

namespace {

std::u16string From(const char16_t* s) { return s ? s : u"(null)"; }

TEST(FileNames, FileNamePartAndAbsolutePaths) {
  EXPECT_EQ(u"name.ini", From(FindFileNamePart(u"C:\\dir\\name.ini")));
  EXPECT_EQ(u"plain", From(FindFileNamePart(u"plain")));
  EXPECT_EQ(u"", From(FindFileNamePart(u"C:\\dir\\")));
  EXPECT_EQ(nullptr, FindFileNamePart(nullptr));
  const char16_t* empty = u"";
  EXPECT_EQ(empty, FindFileNamePart(empty));
  EXPECT_EQ(1, IsAbsolutePath(u"C:\\x"));
  EXPECT_EQ(1, IsAbsolutePath(u"\\\\srv\\x"));
  EXPECT_EQ(0, IsAbsolutePath(u"C:x"));
  EXPECT_EQ(0, IsAbsolutePath(u"x\\y"));
  EXPECT_EQ(0, IsAbsolutePath(nullptr));
}

TEST(FileNames, ExtensionAndStem) {
  struct Case {
    const char16_t* path;
    const char16_t* ext;
    int extLength;
    const char16_t* stem;
    int stemLength;
  } cases[] = {
      {u"C:\\dir.x\\name", u"name", 0, u"name", 4},      // no "." in the file-name part
      {u"C:\\dir\\a.b.rst", u"rst", 3, u"a.b.rst", 1},    // last "." for the extension, first for the stem
      {u"name.", u"", 0, u"name.", 4},
      {u".ini", u"ini", 3, u".ini", 0},
      {u"C:\\dir\\", u"C:\\dir\\", 0, u"C:\\dir\\", 0},  // empty file-name part: the path itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hlcs::test::U8(From(c.path)));
    int n = -1;
    EXPECT_EQ(From(c.ext), From(FindExtension(c.path, &n)));
    EXPECT_EQ(c.extLength, n);
    EXPECT_EQ(From(c.stem), From(FindFileStem(c.path, &n)));
    EXPECT_EQ(c.stemLength, n);
  }
  int n = 5;
  EXPECT_EQ(nullptr, FindExtension(nullptr, &n));
  EXPECT_EQ(0, n);
}

TEST(FileNames, ShortExtension) {
  struct Case {
    const char16_t* name;
    int expected;
  } cases[] = {{u"name.c", 1}, {u"name.rst", 1}, {u"name.abcd", 0}, {u".ini", 0},
               {u"name", 0},   {u"name.", 0},    {u"C:\\d.x\\a", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, HasShortExtension(c.name)) << From(c.name).size();
}

}  // namespace
