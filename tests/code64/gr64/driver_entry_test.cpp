// hlcsgr's exports as the engine finds them: a user-mode driver of DDI version 0x30101 with 30 hooks.
#include "gr64_fixture.h"

namespace hlcs::test {
namespace {

using DriverEntry = GrTest;

// Loads the library by its installed path and reaches it through GetProcAddress alone, so missing
// or misnamed exports fail here too.
TEST_F(DriverEntry, TheLibraryIsAUserModeDriverWithThirtyHooksInItsOrder) {
  HMODULE m = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsgr.dll");
  ASSERT_NE(m, nullptr) << GetLastError();
  auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(m, "DrvQueryDriverInfo"));
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(m, "DrvEnableDriver"));
  auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(m, "DrvDisableDriver"));
  ASSERT_TRUE(query && enable && disable && GetProcAddress(m, "DllMain"));

  // Both elements start at 7: the first shows whether the answer was written, the second that
  // nothing went past its 4 bytes.
  DWORD mode[2] = {7, 7}, needed = 0;
  EXPECT_FALSE(query(DRVQUERY_USERMODE, mode, 3, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_TRUE(query(DRVQUERY_USERMODE, mode, 4, &needed));
  EXPECT_EQ(mode[0], 1u);
  EXPECT_EQ(mode[1], 7u);
  EXPECT_FALSE(query(2, mode, 4, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  DRVENABLEDATA ded{};
  // One below 0x30000, the lowest engine version accepted in this test.
  EXPECT_FALSE(enable(0x2FFFF, sizeof ded, &ded));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_DRIVER_LEVEL));
  // One byte short of the 16 that DRVENABLEDATA takes on x64.
  EXPECT_FALSE(enable(DDI_DRIVER_VERSION_NT5_01_SP1, 15, &ded));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
  EXPECT_EQ(ded.iDriverVersion, 0x30101u);
  // Must stop the test on a mismatch, since the loop below reads 30 rows.
  ASSERT_EQ(ded.c, 30u);
  const ULONG order[] = {0, 2, 1, 7, 3, 4, 33, 32, 35, 34, 57, 58, 18, 20, 14, 15, 16, 12, 24, 37, 13, 19, 26, 28,
                         27, 64, 65, 69, 53, 23};
  // Rows are compared by position, so reordering the hook table fails even with the same hooks in
  // it.
  for (ULONG i = 0; i < 30; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << "row " << i + 1;
    EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << "row " << i + 1;
  }
  disable();
  FreeLibrary(m);
}

}  // namespace
}  // namespace hlcs::test
