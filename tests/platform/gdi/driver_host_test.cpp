// The driver host: loading the printer's graphics library, enabling its device and surface, the DC's answers.
#include <cstring>
#include <vector>

#include "gdi_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

TEST_F(GdiTest, CreateDcLoadsTheLibraryAndEnablesItsDeviceInWindowsOrder) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(Lines(Take()), (std::vector<std::string>{
                               "QueryDriverInfo 1",
                               "EnableDriver 0x30101 16",
                               "EnablePDEV dm=0 copies=0 cPat=6 cjCaps=320 cjDevInfo=312 printer=yes name=Rec "
                               "port=C:\\Ports\\rec.prn",
                               "CompletePDEV",
                               "EnableSurface hooks=0x24eb",
                           }));
  struct {
    int index;
    int value;
  } caps[] = {{HORZRES, 4960},        {VERTRES, 7016},          {LOGPIXELSX, 600},      {LOGPIXELSY, 600},
              {PHYSICALWIDTH, 5100},  {PHYSICALHEIGHT, 7200},   {PHYSICALOFFSETX, 100}, {PHYSICALOFFSETY, 100},
              {HORZSIZE, 209},        {TECHNOLOGY, DT_RASPRINTER}, {BITSPIXEL, 24},     {TEXTCAPS, 0x581F},
              {NUMCOLORS, -1}};
  for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Lines(Take()), (std::vector<std::string>{"DisableSurface", "DisablePDEV", "DisableDriver"}));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiTest, TheCallersDevmodeIsHandedOverWithinItsDeclaredExtent) {
  // A DEVMODE with a private part: dmSize + dmDriverExtra bytes reach the library.
  std::vector<BYTE> block(sizeof(DEVMODEW) + 16, 0xAB);
  auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
  memset(dm, 0, sizeof(DEVMODEW));
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 16;
  dm->dmCopies = 3;
  HDC dc = Dc(dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(Log().find("EnablePDEV dm=236 copies=3"), std::string::npos) << Log();
  DeleteDC(dc);
  // A DEVMODE that declares less than the fields up to dmFields, or more than its public size, is refused.
  for (WORD size : {WORD(10), WORD(sizeof(DEVMODEW) + 2)}) {
    dm->dmSize = size;
    EXPECT_EQ(Dc(dm), nullptr) << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

// Without a DEVMODE of the caller's the library is given the user's default settings where the user has set them,
// and the job started on the DC carries them.
TEST_F(GdiTest, WithoutADevmodeTheUsersDefaultSettingsAreHandedOver) {
  DEVMODEW user{};
  user.dmSize = sizeof user;
  user.dmFields = DM_COPIES;
  user.dmCopies = 4;
  std::u16string name = kRecPrinter;
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  PRINTER_INFO_9W pi9{&user};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&pi9), 0)) << GetLastError();
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(Log().find("EnablePDEV dm=220 copies=4"), std::string::npos) << Log();
  DOCINFOW doc{sizeof doc, u"Mine", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  DWORD needed = 0;
  GetJobW(printer, DWORD(job), 2, nullptr, 0, &needed);
  std::vector<uint64_t> info(needed / 8 + 1);
  ASSERT_TRUE(GetJobW(printer, DWORD(job), 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
  const DEVMODEW* carried = reinterpret_cast<const JOB_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->dmCopies, 4);
  AbortDoc(dc);
  DeleteDC(dc);
  ClosePrinter(printer);
}

TEST_F(GdiTest, ADeviceTheLibraryRefusesGivesNoDcAndLeavesNothingOpen) {
  setFail_("EnablePDEV");
  EXPECT_EQ(Dc(), nullptr);
  setFail_("EnableSurface");
  EXPECT_EQ(Dc(), nullptr);
  EXPECT_NE(Log().find("DisablePDEV"), std::string::npos);  // the PDEV made before the surface failed is disabled
  setFail_("");
  EXPECT_EQ(CreateDCW(nullptr, u"No such printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(GdiTest, ALibraryWithoutTheDriverEntryIsNotLoadedAsOne) {
  // A printer whose driver path names a module without DrvEnableDriver.
  std::string host;
  ASSERT_TRUE(MapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\plain.dll", host));
  std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/plainmod.dll", host);
  std::u16string name = u"Plain", env = u"Windows x64", path = u"plain.dll";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = di.pDataFile = di.pConfigFile = path.data();
  ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0));
  std::u16string printer = u"P2", port = u"C:\\Ports\\p2.prn";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
  EXPECT_EQ(CreateDCW(nullptr, u"P2", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
}

TEST_F(GdiTest, EscapesReachTheLibraryWithTheirSizes) {
  HDC dc = Dc();
  char in[4] = {0, 0, 17, 0}, out[8];
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, in, 0, nullptr), 1);
  EXPECT_EQ(ExtEscape(dc, 122, 0, nullptr, 8, out), 0);
  EXPECT_EQ(ExtEscape(dc, 122, -1, nullptr, 0, nullptr), 0);  // refused before the library
  EXPECT_EQ(Lines(Log(), "Escape"), (std::vector<std::string>{"Escape 8 in=4 out=0", "Escape 122 in=0 out=8"}));
  DeleteDC(dc);
}

}  // namespace
}  // namespace hlcs::test
