// GDI objects: the data of regions.
#include <vector>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// Asks GetRegionData for the size first and then for the data, for a rectangle and for a region of
// zero width: one rectangle adds one RECT to the header, the empty region adds nothing.
TEST_F(SysRootTest, RegionDataListsTheRectanglesAndOfAnEmptyRegionTheHeaderAlone) {
  struct Case {
    const char* what;
    RECT rc;
    DWORD count;
  };
  const Case cases[] = {{"a rectangle", {2, 3, 10, 7}, 1}, {"empty", {5, 5, 5, 9}, 0}};
  for (const Case& c : cases) {
    HRGN r = CreateRectRgn(c.rc.left, c.rc.top, c.rc.right, c.rc.bottom);
    const DWORD size = GetRegionData(r, 0, nullptr);
    EXPECT_EQ(size, sizeof(RGNDATAHEADER) + c.count * sizeof(RECT)) << c.what;
    std::vector<BYTE> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    ASSERT_EQ(GetRegionData(r, size, data), size) << c.what;
    EXPECT_EQ(data->rdh.nCount, c.count) << c.what;
    // With a count of 0 the buffer ends after the header, so Buffer is read only when a rectangle
    // follows.
    if (c.count) {
      const RECT* rc = reinterpret_cast<const RECT*>(data->Buffer);
      EXPECT_EQ(rc->left, c.rc.left);
      EXPECT_EQ(rc->bottom, c.rc.bottom);
    }
    DeleteObject(r);
  }
}

}  // namespace
}  // namespace hlcs::test
