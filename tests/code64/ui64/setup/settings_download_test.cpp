// The settings a printer fed by a print server takes from it: the download, the merge on open and their bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_variant.h"
#include "server_fixture.h"
#include "session/process.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

class SettingsDownload : public ServerPrinterTest {
 protected:
  std::u16string Ini(const char16_t* section, const char16_t* key, const std::u16string& file) {
    char16_t value[260] = {};
    core::IniGetString(section, key, u"<none>", value, 260, file.c_str());
    return value;
  }
  std::u16string UserIni() { return core::GetUserIniPath(s_); }
  std::u16string DataFile(const char16_t* name) {
    char16_t data[260] = {};
    core::GetDataFolder(s_, data, 260);
    return std::u16string(data) + u"\\" + name;
  }
};

TEST_F(SettingsDownload, AType18PrinterDownloadsTheServersSettingsAndTheUserMergesThem) {
  // The library is told this library's own path, as the loaded user-interface library sees it.
  HMODULE ui = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll");
  ASSERT_NE(ui, nullptr);
  core::CoreProcessAttach(ui, &ui::kCoreVariant);

  ASSERT_EQ(SyncServerSettings(s_), 1);
  EXPECT_EQ(PrinterValue(u"TascomConnection"), 1u);
  EXPECT_EQ(PrinterValue(u"TascomIni"), 1u);
  EXPECT_EQ(PrinterValue(u"PresetRefresh"), 1u);
  const std::u16string folder = DownloadFolder();
  for (const char16_t* name : {u"TV00C171.ini", u"TV15D170.ini", u"draft.rsd", u"fine.rsq"})
    EXPECT_TRUE(Exists(folder + u"\\" + name)) << U8(name);
  EXPECT_EQ(Ini(u"tascom", u"TascomFlg", CopyPath()), u"1");
  EXPECT_FALSE(CallLogLines(kServerSettingsLibrary, "TMGetPrinterDataSize").empty());  // the device settings
  const auto set = CallLogLines(kServerSettingsLibrary, "TMSetDevmode");
  ASSERT_EQ(set.size(), 1u);
  const std::string path = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll";
  EXPECT_EQ(set[0], "TMSetDevmode 18 Office HLCS 1 " + path + " DrvConvertDevMode -> 0");
  HMODULE told = LoadLibraryW(W(path).c_str());
  ASSERT_NE(told, nullptr);
  EXPECT_NE(GetProcAddress(told, "DrvConvertDevMode"), nullptr);
  FreeLibrary(told);
  // Connected already: nothing more is downloaded.
  ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
  EXPECT_EQ(SyncServerSettings(s_), 1);
  EXPECT_TRUE(CallLog(kServerSettingsLibrary).empty());

  // The merge: lists into the user's INI with the files rebased into the data folder and saved there.
  ASSERT_NE(UserIni(), DataFile(u"TV15D170.ini"));
  const std::u16string printer = core::GetPrinterSectionOfInfo(s_);
  ASSERT_EQ(MergeServerSettingsOnOpen(s_, nullptr, nullptr), 1);
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList0", UserIni()), DataFile(u"draft.rsd"));
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList0Name", UserIni()), u"Draft");
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList0Comment", UserIni()), u"Fast");
  EXPECT_EQ(Ini(printer.c_str(), u"QualityList0", UserIni()), DataFile(u"fine.rsq"));
  EXPECT_EQ(Ini(printer.c_str(), u"QualityList0Name", UserIni()), u"Fine");
  EXPECT_EQ(Ini(u"us", u"FreeSizeCount", UserIni()), u"1");
  EXPECT_EQ(Ini(u"FreeSize0us", u"RstVersion", UserIni()), u"7");
  EXPECT_EQ(Ini(u"FreeSize0us", u"wdmFreeSizeName", UserIni()), u"Card");
  EXPECT_EQ(Ini(u"FreeSize0us", u"wdmFreeSizeTray", UserIni()), u"");  // written even when empty
  EXPECT_EQ(Ini(u"Stamp0us", u"wdmWmChar", UserIni()), u"SECRET");
  EXPECT_TRUE(Exists(DataFile(u"draft.rsd")));
  EXPECT_TRUE(Exists(DataFile(u"fine.rsq")));
  EXPECT_EQ(PrinterValue(u"TascomIni"), 2u);
  EXPECT_EQ(Ini(u"tascom", u"TascomFlg", CopyPath()), u"2");
  EXPECT_EQ(MergeServerSettingsOnOpen(s_, nullptr, nullptr), 0);  // merged once

  core::CoreProcessAttach(nullptr, &ui::kCoreVariant);
  FreeLibrary(ui);
}

// At the merge of the download the server's bidirectional state for its printer becomes the printer's own, marked
// as applied.
TEST_F(SettingsDownload, TheServersBidirectionalStateBecomesThePrintersOwn) {
  ASSERT_EQ(SyncServerSettings(s_), 1);
  ASSERT_EQ(MergeServerSettingsOnOpen(s_, nullptr, nullptr), 1);
  const std::u16string bidi = DataFile(u"TV00C171.ini");
  EXPECT_EQ(Ini(kPrinter, u"BidiFlag", bidi), u"1");
  EXPECT_EQ(Ini(kPrinter, u"BidiFunc", bidi), u"3");
  EXPECT_EQ(Ini(kPrinter, u"BidiExFlag", bidi), u"1");
}

// The merge as a user's document properties run it: through the printer's user-interface library.
TEST_F(SettingsDownload, AUsersDocumentPropertiesMergeTheDownload) {
  ASSERT_EQ(SyncServerSettings(s_), 1);
  HMODULE ui = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll");
  ASSERT_NE(ui, nullptr);
  auto sheets = reinterpret_cast<PFN_DrvDocumentPropertySheets>(GetProcAddress(ui, "DrvDocumentPropertySheets"));
  ASSERT_NE(sheets, nullptr);
  std::u16string name = kPrinter;
  std::vector<uint8_t> out(1236);
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, name.data(), nullptr,
                                reinterpret_cast<DEVMODEW*>(out.data()), static_cast<DWORD>(out.size()),
                                DM_OUT_BUFFER};
  EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  FreeLibrary(ui);
  EXPECT_EQ(PrinterValue(u"TascomIni"), 2u);
  EXPECT_EQ(Ini(u"tascom", u"TascomFlg", CopyPath()), u"2");
  EXPECT_EQ(Ini(core::GetPrinterSectionOfInfo(s_), u"PresetList0Name", UserIni()), u"Draft");
  EXPECT_TRUE(Exists(DataFile(u"draft.rsd")));
}

TEST_F(SettingsDownload, AType19ServerGivesNothingButItsSavedInformationIsCleared) {
  ASSERT_TRUE(Serve(kServerTypeSuppressed));
  EXPECT_EQ(SyncServerSettings(s_), 0);
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMSaveInformationClear").size(), 1u);
  EXPECT_TRUE(CallLogLines(kServerSettingsLibrary, "TMPrintConfigConnect").empty());
  EXPECT_TRUE(CallLogLines(kServerSettingsLibrary, "TMGetDataFile").empty());
  EXPECT_EQ(PrinterValue(u"TascomConnection"), 0xffffffffu);
  EXPECT_EQ(MergeServerSettingsOnOpen(s_, nullptr, nullptr), 0);
}

TEST_F(SettingsDownload, FailuresLeaveTheStateAlone) {
  // A disconnect that fails fails the download although every file arrived; a failed call ends it.
  for (const char* failing : {"TMPrintConfigDisConnect", "TMClientOSType", "TMGetDataFile", "TMSetDevmode",
                              "TMSaveInformationClear"}) {
    SCOPED_TRACE(failing);
    ASSERT_TRUE(ScriptServerSettingsErrors({{failing, 5}}));
    ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
    EXPECT_EQ(SyncServerSettings(s_), 0);
    EXPECT_EQ(PrinterValue(u"TascomConnection"), 0xffffffffu);
    EXPECT_NE(Ini(u"tascom", u"TascomFlg", CopyPath()), u"1");
    const bool connected = std::string(failing) != "TMSaveInformationClear";
    EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), connected ? 1u : 0u);
  }
  ASSERT_TRUE(ScriptServerSettingsErrors({{"TMPrintConfigDisConnect", 5}}));
  EXPECT_EQ(SyncServerSettings(s_), 0);
  EXPECT_TRUE(Exists(DownloadFolder() + u"\\fine.rsq"));
}

TEST_F(SettingsDownload, APresetWithoutABackslashEndsTheListsDownloadWhichStillCounts) {
  ASSERT_TRUE(ScriptServerFile(kServer, kIniSource, ServerIni("draft.rsd")));
  ASSERT_EQ(DownloadServerDevmode(s_), 1);
  EXPECT_TRUE(Exists(DownloadFolder() + u"\\TV15D170.ini"));
  EXPECT_FALSE(Exists(DownloadFolder() + u"\\draft.rsd"));
  EXPECT_FALSE(Exists(DownloadFolder() + u"\\fine.rsq"));  // the quality sets are left too
}

// A server file's name part that is no plain name fails the download and is left out of the merge; the counts
// of a server's INI are bounded and only what is there is taken; only files that loaded are saved.
TEST_F(SettingsDownload, ServerNamesAndCountsAreBounded) {
  for (const char* preset : {"D:\\srv\\..", "D:\\srv\\a:b", "D:\\srv\\x/y.rsd"}) {
    SCOPED_TRACE(preset);
    ASSERT_TRUE(ScriptServerFile(kServer, kIniSource, ServerIni(preset)));
    EXPECT_EQ(DownloadServerDevmode(s_), 0);
  }
  // The merge of such an INI, as a copy that came some other way.
  ASSERT_EQ(CreatePrinterDownloadFolder(s_), 1);
  std::string ini = ServerIni("D:\\srv\\C:evil.rsd");
  ini.replace(ini.find("\nCount=1"), 8, "\nCount=99999");
  ini.replace(ini.find("FreeSizeCount=1"), 15, "FreeSizeCount=70000");
  ini += "PresetList1=D:\\srv\\missing.rsd\r\n[tascom]\r\nTascomFlg=1\r\n";
  WriteHostFile(root_.Host("c/_hlcs/Office HLCS 1/TV15D170.ini"), ini);
  ASSERT_EQ(CopyPath(), u"C:\\_hlcs\\Office HLCS 1\\TV15D170.ini");
  const std::u16string printer = core::GetPrinterSectionOfInfo(s_);
  // The connection is taken from the copy.
  ASSERT_EQ(MergeServerSettingsOnOpen(s_, nullptr, nullptr), 1);
  EXPECT_EQ(PrinterValue(u"TascomConnection"), 1u);
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList0", UserIni()), u"<none>");
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList0Name", UserIni()), u"Draft");
  EXPECT_EQ(Ini(printer.c_str(), u"PresetList1", UserIni()), DataFile(u"missing.rsd"));
  EXPECT_EQ(Ini(printer.c_str(), u"Count", UserIni()), u"2");  // the entries there were, not 99999
  EXPECT_EQ(Ini(u"us", u"FreeSizeCount", UserIni()), u"1");
  EXPECT_FALSE(Exists(DataFile(u"missing.rsd")));  // it never loaded, so nothing was saved
  EXPECT_FALSE(Exists(DataFile(u"evil.rsd")));
}

}  // namespace
}  // namespace hlcs::test
