// The authentication plug-in's page in a build with that feature: the device sheet, run through the property-sheet
// host as the spooler runs it, gets the page of a listed plug-in; every refusal of the library releases what it
// gave at once; the sheet's end releases the rest; the record the page is made from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hlcs/user_test.h"
#include "record/access.h"
#include "session_state.h"
#include "setup/plugin_ui.h"
#include "setup_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/pluginui.h"
#include "standin_test/uictrl.h"

HLCS_EXTERN_C BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer);

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;
using standin::test::CallLog;
using standin::test::kPluginUiFile;
using standin::test::kPluginUiLibrary;
using standin::test::PluginUiScript;

struct PageRow {
  int id, flags;
};
constexpr PageRow kPages[] = {
#define PAGE(id, key, flags, symbol, help, count) {id, flags},
#include "record/tables/pages.def"
#undef PAGE
};
int DevicePageCount() {
  int n = 0;
  for (const PageRow& p : kPages) n += (p.flags & 2) ? 1 : 0;
  return n;
}

// What the sheet showed while it was open, and the log of the library by then.
struct Seen {
  bool done = false;
  int tabs = 0;
  std::u16string lastTab;
  bool libraryLoaded = false;
  std::vector<std::string> log;
};

BOOL CALLBACK LookAndAccept(void* context, HWND modal, HLCS_USER_ACTION* next) {
  auto* seen = static_cast<Seen*>(context);
  if (seen->done) return FALSE;
  // The first device sheet of a new printer tells of the preset refresh first.
  if (GetPropW(modal, u"HlcsMessageBox")) {
    *next = HLCS_USER_ACTION{};
    next->kind = HLCS_ACT_ANSWER;
    next->number = IDOK;
    return TRUE;
  }
  seen->done = true;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETTABCONTROL, 0, 0));
  seen->tabs = tab ? int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  if (seen->tabs > 0) {
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, WPARAM(seen->tabs - 1), reinterpret_cast<LPARAM>(&item));
    seen->lastTab = text;
  }
  seen->libraryLoaded = GetModuleHandleW(kPluginUiFile) != nullptr;
  seen->log = CallLog(kPluginUiLibrary);
  next->kind = HLCS_ACT_OK;
  next->control = -1;
  return TRUE;
}

class PluginPage : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    UseSupportedModelDriver();
    HlcsSetUserAgent(nullptr, nullptr);
    ASSERT_TRUE(standin::test::StartCallLog(kPluginUiLibrary));
    ASSERT_TRUE(standin::test::ScriptPluginUi({}));
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    SetupTest::TearDown();
  }
  // The printer's driver under the name of a supported model of this family, as the maker's installation names
  // it (the page is offered only for those); the session opened again on it.
  void UseSupportedModelDriver() {
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed);
    std::vector<uint64_t> driver(needed / 8 + 1);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, reinterpret_cast<LPBYTE>(driver.data()), needed, &needed));
    auto* info3 = reinterpret_cast<DRIVER_INFO_3W*>(driver.data());
    info3->pName = const_cast<LPWSTR>(kModelDriver);
    installedDriver_ = DriverName();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(info3)));
    SetDriver(kModelDriver);
    core::DestroySettingsSession(s_, 5);
    s_ = core::CreateSettingsSession(printer_, printer_, 0, 4, core::kKindUserInterface, 0, nullptr, nullptr);
    ASSERT_NE(s_, nullptr);
    s_->record = core::AllocRecord();
  }
  std::u16string DriverName() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint64_t> printer(needed / 8 + 1);
    if (!GetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(printer.data()), needed, &needed)) return {};
    return reinterpret_cast<PRINTER_INFO_2W*>(printer.data())->pDriverName;
  }
  void SetDriver(const std::u16string& name) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint64_t> printer(needed / 8 + 1);
    ASSERT_TRUE(GetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(printer.data()), needed, &needed));
    auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(printer.data());
    info2->pDriverName = const_cast<LPWSTR>(name.c_str());
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info2), 0));
  }
  static constexpr char16_t kModelDriver[] = u"TALVO Corvex A10 HLCS";
  std::u16string installedDriver_;
  // The device sheet, accepted once the agent has looked at it.
  Seen RunDeviceSheet() {
    Seen seen;
    HlcsSetUserAgent(LookAndAccept, &seen);
    EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    HlcsSetUserAgent(nullptr, nullptr);
    return seen;
  }
  void RegisterAndList() {
    ASSERT_TRUE(standin::test::RegisterPluginUi(printer_));
    ASSERT_TRUE(standin::test::ListPluginUiForPrinter(printer_));
  }
  static std::vector<std::string> Calls(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log) out.push_back(line.substr(0, line.find(' ')) + line.substr(line.rfind(" -> ")));
    return out;
  }
};

TEST_F(PluginPage, TheDeviceSheetGetsThePageAndItsEndReleasesTheLibrary) {
  RegisterAndList();
  const Seen seen = RunDeviceSheet();
  EXPECT_EQ(seen.tabs, DevicePageCount() + 1);
  EXPECT_EQ(seen.lastTab, u"Authentication");
  EXPECT_TRUE(seen.libraryLoaded);
  EXPECT_EQ(Calls(seen.log),
            (std::vector<std::string>{"TBUIGetInterface -> 0", "CreateInstance -> 0", "CreatePage -> 0"}));
  // The record: 40 bytes, the name's pointer (shown as zeros), an administrator who may change settings, kind 17
  // and revision 1 in their places, the printer's name.
  ASSERT_EQ(seen.log.size(), 3u);
  const std::string& page = seen.log[2];
  EXPECT_NE(page.find("CreatePage 28000000" "00000000" "0000000000000000" "01000000"), std::string::npos) << page;
  EXPECT_NE(page.find("000000000000" "1100" "0100" "0000 printer=Office HLCS 1 "), std::string::npos) << page;
  // The sheet's end: the instance, then the interface, and the library let go.
  EXPECT_EQ(Calls(CallLog(kPluginUiLibrary)),
            (std::vector<std::string>{"TBUIGetInterface -> 0", "CreateInstance -> 0", "CreatePage -> 0",
                                      "ReleaseInstance -> 0", "TBUIDisposeInterface -> 0"}));
  EXPECT_EQ(GetModuleHandleW(kPluginUiFile), nullptr);
}

TEST_F(PluginPage, ARefusalAtAnyStepReleasesWhatWasGivenBeforeTheSheetShows) {
  struct Case {
    const char* name;
    PluginUiScript script;
    std::vector<std::string> calls;  // the library's calls while the sheet shows
  } cases[] = {
      {"interface refused", {.getInterface = 5}, {"TBUIGetInterface -> 5"}},
      {"no instance", {.createInstance = 8}, {"TBUIGetInterface -> 0", "CreateInstance -> 8", "TBUIDisposeInterface -> 0"}},
      {"page refused",
       {.createPage = 87},
       {"TBUIGetInterface -> 0", "CreateInstance -> 0", "CreatePage -> 87", "ReleaseInstance -> 0",
        "TBUIDisposeInterface -> 0"}},
      {"no page made",
       {.noPage = true},
       {"TBUIGetInterface -> 0", "CreateInstance -> 0", "CreatePage -> 0", "ReleaseInstance -> 0",
        "TBUIDisposeInterface -> 0"}},
  };
  RegisterAndList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(standin::test::StartCallLog(kPluginUiLibrary));
    ASSERT_TRUE(standin::test::ScriptPluginUi(c.script));
    const Seen seen = RunDeviceSheet();
    EXPECT_EQ(seen.tabs, DevicePageCount());
    EXPECT_FALSE(seen.libraryLoaded);
    EXPECT_EQ(Calls(seen.log), c.calls);
    EXPECT_EQ(CallLog(kPluginUiLibrary), seen.log);  // the sheet's end has nothing left to release
  }
}

TEST_F(PluginPage, NoPageAndNoLibraryLeftLoadedUnlessThePrinterListsAUsableOne) {
  const std::u16string own = standin::test::PluginUiPath(printer_);
  ASSERT_FALSE(own.empty());
  // The control plug-in of the driver's directory: a library, but not this one.
  const std::u16string control = own.substr(0, own.rfind(u'\\') + 1) + standin::test::kUiControlPluginFile;
  struct Case {
    const char* name;
    bool list;
    std::u16string installPath;  // empty: registered without a path
    bool supportedModel = true;  // the printer's driver is a model of this family
  } cases[] = {
      {"registered, not listed for the printer", false, own},
      {"listed without an install path", true, u""},
      {"a relative install path", true, u"OmbexUI.dll"},
      {"a library without the entries", true, control},
      {"a driver of no supported model", true, own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDriver(c.supportedModel ? std::u16string(kModelDriver) : installedDriver_);
    core::PurgeSessionCache(1);  // a session of the last sheet knows the driver it was opened with
    ASSERT_TRUE(standin::test::StartCallLog(kPluginUiLibrary));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\OmbexUI\\com.talvo.hlcs.ombexui");
    ASSERT_TRUE(standin::test::RegisterPluginUi(c.installPath));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"));
    if (c.list) { ASSERT_TRUE(standin::test::ListPluginUiForPrinter(printer_)); }
    const Seen seen = RunDeviceSheet();
    EXPECT_EQ(seen.tabs, DevicePageCount());
    EXPECT_TRUE(seen.log.empty());
    EXPECT_FALSE(seen.libraryLoaded);
    EXPECT_TRUE(CallLog(kPluginUiLibrary).empty());
  }
  EXPECT_EQ(GetModuleHandleW(standin::test::kUiControlPluginFile), nullptr) << "the library without the entries";
}

TEST_F(PluginPage, TheRecordTellsPermissionColourAndAuthenticationMode) {
  struct Case {
    uint64_t noPermission, colour, mode;
    uint32_t mayChange, isColour;
  } cases[] = {{0, 1, 1, 1, 1}, {1, 0, 0, 0, 0}, {0, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmNoPermission, c.noPermission);
    SetSetting(s_, Setting::pdmMachineTypeColor, c.colour);
    SetSetting(s_, Setting::pdmPrnFuncAuthenticationMode, c.mode);
    PluginUiPageInfo info;
    std::memset(&info, 0xCD, sizeof info);
    FillPluginPageInfo(s_, &info);
    EXPECT_EQ(info.size, 40u);
    EXPECT_EQ(info.reserved0, 0u);
    EXPECT_EQ(std::u16string(info.printer), u"Office HLCS 1");
    EXPECT_EQ(info.mayChange, c.mayChange);
    EXPECT_EQ(info.colour, c.isColour);
    EXPECT_EQ(info.authenticationMode, uint32_t(c.mode));
    EXPECT_EQ(info.model[0] | info.model[1] | info.model[2], 0);  // every model of this family
    EXPECT_EQ(info.kind, 17);
    EXPECT_EQ(info.revision, 1);
    EXPECT_EQ(info.reserved1, 0);
  }
}

// A host that refuses the page: the page is destroyed and the plug-in released at once.
LONG_PTR CALLBACK RefusingHost(HANDLE, UINT, LPARAM, LPARAM) { return 0; }

TEST_F(PluginPage, APageTheHostRefusesIsReleased) {
  RegisterAndList();
  LibrarySessionState* state = SessionState(s_);
  ASSERT_NE(state, nullptr);
  state->sheetCallback = RefusingHost;
  state->sheetHandle = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(LoadPluginUi(s_), 0);
  EXPECT_EQ(state->pluginModule, nullptr);
  EXPECT_EQ(Calls(CallLog(kPluginUiLibrary)),
            (std::vector<std::string>{"TBUIGetInterface -> 0", "CreateInstance -> 0", "CreatePage -> 0",
                                      "ReleaseInstance -> 0", "TBUIDisposeInterface -> 0"}));
  FreePluginUi(s_);  // nothing left: no second release
  EXPECT_EQ(CallLog(kPluginUiLibrary).size(), 5u);
}

}  // namespace
}  // namespace hlcs::test
