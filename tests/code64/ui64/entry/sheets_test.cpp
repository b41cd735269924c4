// The document and device sheets of the sample printer, reached the way applications reach them: through the
// spooler's DocumentPropertiesW and the configuration library's PrinterProperties, with a scripted user.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ui_printer_fixture.h"
#include "engine/page_tables.h"
#include "hlcs/platform_test.h"
#include "record/descriptor.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "standin_test/call_log.h"
#include "standin_test/notification.h"

namespace hlcs::test {
namespace {

constexpr const char16_t* kDriverDir = kUiDriverDir;
constexpr LONG kFullSize = kUiFullSize;

// The page rows of the tables: the id and the sheets a page belongs to; the control ids of each page.
struct PageRow {
  int id, flags;
};
constexpr PageRow kPages[] = {
#define PAGE(id, key, flags, symbol, help, count) {id, flags},
#include "record/tables/pages.def"
#undef PAGE
};
struct ControlRow {
  int page, id, kind;
};
constexpr ControlRow kControls[] = {
#define CONTROL(page, key, symbol, id, kind, command, related, tip, info, flags) {page, id, kind},
#include "record/tables/page_controls.def"
#undef CONTROL
};

// A user who takes the steps' actions in turn; a step that is a look takes no action but notes what the modal window
// shows.
struct LookingUser {
  struct Step {
    HLCS_USER_ACTION action;
    std::function<void(HWND)> look;
  };
  std::vector<Step> steps;
  size_t next = 0;
  static BOOL CALLBACK Act(void* context, HWND modal, HLCS_USER_ACTION* action) {
    auto* user = static_cast<LookingUser*>(context);
    while (user->next < user->steps.size()) {
      Step& step = user->steps[user->next++];
      if (!step.look) {
        *action = step.action;
        return TRUE;
      }
      step.look(modal);
    }
    return FALSE;
  }
};

std::u16string ControlText(HWND dialog, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

class Sheets : public UiPrinterTest {
 protected:
  static void Script(const char* text) {
    char error[256];
    ASSERT_TRUE(HlcsSetUserScript(text, error, sizeof error)) << error;
  }
  // The document sheet with a prompt, into a full DEVMODE of the driver; from the application's DEVMODE when
  // there is one.
  LONG Prompt(std::vector<uint8_t>& out, std::vector<uint8_t>* in = nullptr) {
    out.assign(kFullSize, 0xCD);
    return DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), in ? Dm(*in) : nullptr,
                               DM_IN_PROMPT | DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0));
  }
  // Moves the resource libraries aside (or back).
  static void HideResources(bool hide) {
    for (const char* lang : {"us", "jp"}) {
      std::u16string file = std::u16string(kDriverDir) + u"HLCSRS" + W(lang) + u".DLL";
      std::u16string aside = file + u".aside";
      if (hide) EXPECT_TRUE(MoveFileW(file.c_str(), aside.c_str())) << lang;
      else EXPECT_TRUE(MoveFileW(aside.c_str(), file.c_str())) << lang;
    }
  }
};

TEST_F(Sheets, WithoutAPromptTheDevmodesAreMergedAndNoMoreThanTheFullSizeWritten) {
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0), kFullSize);
  // Inputs that lie about their extent, each allocated to exactly what it declares: nothing outside is read.
  struct Case {
    WORD size, extra;
  } cases[] = {{220, 0},    {220, 16},  {220, 1016}, {220, 4000}, {72, 0}, {offsetof(DEVMODEW, dmCollate), 0},
               {0xFFFF, 0}, {sizeof(DEVMODEW) - 2, 1016}};
  for (const Case& c : cases) {
    std::vector<uint8_t> in(size_t(c.size) + c.extra, 0);
    Dm(in)->dmSize = c.size;
    Dm(in)->dmDriverExtra = c.extra;
    Dm(in)->dmSpecVersion = 0x401;
    const bool orients = in.size() >= offsetof(DEVMODEW, dmOrientation) + sizeof(short);
    if (orients) {
      Dm(in)->dmFields = DM_ORIENTATION;
      Dm(in)->dmOrientation = DMORIENT_LANDSCAPE;
    }
    std::vector<uint8_t> out(kFullSize + 64, 0xCD);
    const LONG answer = DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), Dm(in),
                                            DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_EQ(answer, IDOK) << c.size << "+" << c.extra;
    // A DEVMODE of an old version gets an output of its version's size.
    if (c.size < offsetof(DEVMODEW, dmOrientation) + sizeof(short) || c.size == offsetof(DEVMODEW, dmCollate)) {
      for (size_t i = c.size; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << "written past " << c.size << " at " << i;
      continue;
    }
    // The output takes the caller's version and sizes, never more than the driver's full DEVMODE.
    EXPECT_LE(Dm(out)->dmSize + Dm(out)->dmDriverExtra, kFullSize) << c.size << "+" << c.extra;
    for (size_t i = kFullSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << "written past the DEVMODE at " << i;
    if (orients && c.size >= offsetof(DEVMODEW, dmOrientation) + sizeof(short)) {
      EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE) << c.size << "+" << c.extra;
    }
  }
}

TEST_F(Sheets, TheMergeWritesNoMoreThanTheCallersOutputSize) {
  auto sheets = Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  ASSERT_NE(sheets, nullptr);
  for (DWORD cbOut : {DWORD(sizeof(DEVMODEW)), DWORD(300), DWORD(kFullSize)}) {
    std::vector<uint8_t> in(kFullSize, 0), out(kFullSize + 16, 0xCD);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(in), nullptr, DM_OUT_BUFFER), IDOK);
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, name_.data(), Dm(in), Dm(out), cbOut,
                                  DM_IN_BUFFER | DM_OUT_BUFFER};
    EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1) << cbOut;
    EXPECT_EQ(header.cbOut, DWORD(kFullSize));  // the header then tells the full size
    for (size_t i = cbOut; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << cbOut << " written at " << i;
    EXPECT_EQ(Dm(out)->dmSize, sizeof(DEVMODEW));
  }
}

TEST_F(Sheets, BothSheetsOpenWithTheirPagesInTableOrderAndEveryControlMade) {
  struct Seen {
    std::vector<int> pages;
    std::vector<std::string> missing;
    bool done = false;
  };
  // An agent that walks every tab of the sheet and looks for each control of the page's rows, then cancels.
  auto agent = [](void* context, HWND modal, HLCS_USER_ACTION* next) -> BOOL {
    auto* seen = static_cast<Seen*>(context);
    // The first device sheet of a new printer tells of the preset refresh first.
    if (GetPropW(modal, u"HlcsMessageBox")) {
      *next = HLCS_USER_ACTION{};
      next->kind = HLCS_ACT_ANSWER;
      next->number = IDOK;
      return TRUE;
    }
    if (seen->done) return FALSE;
    seen->done = true;
    HWND tab = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETTABCONTROL, 0, 0));
    const int count = tab ? int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
      SendMessageW(modal, PSM_SETCURSEL, WPARAM(i), 0);
      HWND page = reinterpret_cast<HWND>(SendMessageW(modal, PSM_GETCURRENTPAGEHWND, 0, 0));
      // The template id is the page id; the dialog's control ids tell which page it is. A sheet's page has no
      // OK, Cancel or Help of its own: the sheet's row is those.
      int id = 0;
      for (const PageRow& p : kPages) {
        bool all = page != nullptr;
        bool any = false;
        for (const ControlRow& c : kControls) {
          if (c.page != p.id) continue;
          if (c.kind == ui::ControlKind::PushButton && (c.id == IDOK || c.id == IDCANCEL || c.id == IDYES || c.id == IDNO || c.id == IDCLOSE ||
                               c.id == IDHELP))
            continue;
          any = true;
          all = all && GetDlgItem(page, c.id) != nullptr;
        }
        if (any && all && (id == 0)) id = p.id;
      }
      seen->pages.push_back(id);
      if (!id) seen->missing.push_back("tab " + std::to_string(i));
    }
    next->kind = HLCS_ACT_CANCEL;
    next->control = -1;
    return TRUE;
  };
  for (int flag : {0x1, 0x2}) {
    Seen seen;
    HlcsSetUserAgent(agent, &seen);
    if (flag == 0x1) {
      std::vector<uint8_t> out;
      EXPECT_EQ(Prompt(out), IDCANCEL);
    } else {
      auto properties = Export<PFN_PrinterProperties>("PrinterProperties");
      ASSERT_NE(properties, nullptr);
      EXPECT_FALSE(properties(nullptr, printer_));
    }
    std::vector<int> expect;
    for (const PageRow& p : kPages)
      if (p.flags & flag) expect.push_back(p.id);
    EXPECT_EQ(seen.pages, expect) << "sheet " << flag;
    EXPECT_TRUE(seen.missing.empty()) << seen.missing.front();
  }
}

TEST_F(Sheets, AnInformationBoxKeepsOrUndoesTheChangeThatBroughtIt) {
  // Transparency needs simplex: ticking duplex tells so in an OK box with the information icon, which keeps
  // duplex with plain media.
  const char* change = "select 2009 \"Transparency\"\npage #2\ncheck 2086 on\n";
  // Each sheet starts from the application's DEVMODE, the printer's default.
  std::vector<uint8_t> out, app(kFullSize, 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(app), nullptr, DM_OUT_BUFFER), IDOK);
  Script((std::string(change) + "answer ok\nok\n").c_str());
  ASSERT_EQ(Prompt(out, &app), IDOK);
  EXPECT_EQ(Dm(out)->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(Dm(out)->dmMediaType, 1u);
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  HLCS_MESSAGEBOX_CALL box{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &box));
  EXPECT_EQ(std::u16string(box.text), u"Duplex on.");
  EXPECT_EQ(box.style, UINT{MB_OK | MB_ICONINFORMATION});
  // Thick paper chosen while duplex is on: an OK box with the exclamation icon undoes the choice.
  HlcsClearMessageBoxCalls();
  Script("page #2\ncheck 2086 on\npage #0\nselect 2009 \"Thick\"\nanswer ok\nok\n");
  char error[256] = {};
  ASSERT_EQ(Prompt(out, &app), IDOK) << (HlcsGetUserAgentError(error, sizeof error), error);
  EXPECT_EQ(Dm(out)->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(Dm(out)->dmMediaType, 1u);
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &box));
  EXPECT_EQ(box.style, UINT{MB_OK | MB_ICONEXCLAMATION});
  // Staple on A5 warns in an OK and Cancel box, and both buttons answer it: OK turns stapling off, Cancel undoes
  // the tick; either way A5 is kept without stapling.
  const core::SettingDescriptor* staple = core::FindStaticSetting(core::Setting::pdmFuncSelectStaple);
  ASSERT_NE(staple, nullptr);
  const unsigned bit = staple->type - core::SettingType::Bit0;
  for (const char* answer : {"ok", "cancel"}) {
    HlcsClearMessageBoxCalls();
    Script((std::string("select 2017 \"A5\"\npage #3\ncheck 2099 on\nanswer ") + answer + "\nok\n").c_str());
    ASSERT_EQ(Prompt(out, &app), IDOK) << answer;
    EXPECT_EQ(Dm(out)->dmPaperSize, DMPAPER_A5);
    EXPECT_EQ((out[staple->offset + bit / 8] >> (bit % 8)) & 1, 0) << answer;
    ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
    ASSERT_TRUE(HlcsGetMessageBoxCall(0, &box));
    EXPECT_EQ(std::u16string(box.text), u"Staple punch off.");
    EXPECT_EQ(box.style, UINT{MB_OKCANCEL | MB_ICONEXCLAMATION});
    EXPECT_EQ(box.answer, std::string(answer) == "ok" ? IDOK : IDCANCEL);
  }
}

TEST_F(Sheets, CancelLeavesTheOutputAloneAndOkOfTheDeviceSheetStoresTheSettings) {
  std::vector<uint8_t> out;
  Script("select 2017 \"A5\"\ncancel\n");
  EXPECT_EQ(Prompt(out), IDCANCEL);
  EXPECT_EQ(out, std::vector<uint8_t>(kFullSize, 0xCD));
  // The next sheet starts without what the cancelled one changed.
  Script("ok\n");
  ASSERT_EQ(Prompt(out), IDOK);
  EXPECT_NE(Dm(out)->dmPaperSize, DMPAPER_A5);
  out.assign(kFullSize, 0xCD);
  // A step on a control that cannot be used fails, names it, and the sheet ends as cancelled.
  Script("page #3\nclick 2100\nok\n");
  EXPECT_EQ(Prompt(out), IDCANCEL);
  char error[256] = {};
  EXPECT_GT(HlcsGetUserAgentError(error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("2100"), std::string::npos) << error;
  EXPECT_EQ(out, std::vector<uint8_t>(kFullSize, 0xCD));

  auto properties = Export<PFN_PrinterProperties>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  Script("answer ok\nok\n");  // the preset refresh's message first
  EXPECT_TRUE(properties(nullptr, printer_));
  const std::vector<uint8_t> stored = Stored();
  ASSERT_EQ(stored.size(), size_t(kFullSize));
  Script("cancel\n");
  EXPECT_FALSE(properties(nullptr, printer_));
  EXPECT_EQ(Stored(), stored);
}

// A new printer's first device sheet tells that the installation's presets are taken over, and does so once: the
// printer is marked refreshed.
TEST_F(Sheets, TheFirstDeviceSheetTellsOfThePresetRefreshOnce) {
  auto properties = Export<PFN_PrinterProperties>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  auto refreshed = [&] {
    DWORD type = 0, needed = 0, value = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), &type, reinterpret_cast<LPBYTE>(&value),
                           sizeof value, &needed) == ERROR_SUCCESS && value == 1;
  };
  EXPECT_FALSE(refreshed());
  HlcsClearMessageBoxCalls();
  Script("answer ok\nok\n");
  EXPECT_TRUE(properties(nullptr, printer_));
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  HLCS_MESSAGEBOX_CALL box{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &box));
  EXPECT_EQ(std::u16string(box.text), u"The presets of the printer installation are taken over. Check the device options.");
  EXPECT_EQ(box.style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  EXPECT_TRUE(refreshed());
  HlcsClearMessageBoxCalls();
  Script("ok\n");
  EXPECT_TRUE(properties(nullptr, printer_));
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
}

TEST_F(Sheets, WithoutTheResourceLibraryNoSheetOpensButTheMergeStillWorks) {
  HideResources(true);
  std::vector<uint8_t> out;
  Script("ok\n");
  EXPECT_LT(Prompt(out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(kFullSize, 0xCD));
  std::vector<uint8_t> in(kFullSize, 0);
  Dm(in)->dmSize = sizeof(DEVMODEW);
  Dm(in)->dmSpecVersion = 0x401;
  Dm(in)->dmFields = DM_ORIENTATION;
  Dm(in)->dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE);
  HideResources(false);
}

TEST_F(Sheets, TheDevicesTrayDefaultsAreCopiedOnceAndTheDeviceSetupIsSavedWhenAsked) {
  // The device's answers, stored by a device query: printer data "BidiFlag" and the printer's section of the
  // bidirectional-state INI with the tray defaults (as a settings file of this model).
  char16_t folder[260] = {};
  ASSERT_GT(core::GetDataFolderOrSystemDirOfPrinter(folder, 260, printer_), 0u);
  const std::u16string bidi = std::u16string(folder) + u"\\TV00C171.ini";
  auto put = [&](const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(core::IniWriteString(name_.c_str(), key, value, bidi.c_str()));
  };
  auto deviceAnswers = [&](const char16_t* cover) {
    for (auto [key, value] : {std::pair{u"RstVersion", u"322"}, {u"RstMachine", u"138"}, {u"RstLanguage", u"1"},
                              {u"BidiFlag", u"1"}, {u"pdmCoverDefTray", cover}, {u"pdmMPDefTray", u"4"}})
      put(key, value);
  };
  deviceAnswers(u"3");
  DWORD flag = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY, reinterpret_cast<LPBYTE>(&flag), 4),
            DWORD(ERROR_SUCCESS));
  auto trays = [](std::vector<uint8_t>& dm) {
    auto at = [&](size_t offset) { return dm[offset] | dm[offset + 1] << 8; };
    return std::vector<int>{at(550), at(554), at(546)};  // cover, back cover, multi-purpose tray
  };
  std::vector<uint8_t> out;
  Script("ok\n");
  ASSERT_EQ(Prompt(out), IDOK);
  EXPECT_EQ(trays(out), (std::vector<int>{3, 3, 4}));
  DWORD type = 0, needed = 0, applied = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiExFlag"), &type, reinterpret_cast<LPBYTE>(&applied), 4,
                            &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(applied, 1u);
  // Once applied, new device answers (taken into the printer's stored settings when a session opens) no longer
  // reach the job settings.
  deviceAnswers(u"5");
  Script("ok\n");
  ASSERT_EQ(Prompt(out), IDOK);
  EXPECT_NE(trays(out)[0], 5);

  // The machine's switch on (its first 16 bits are 1): OK of the device sheet writes the device setup into the
  // model's default settings file and the printer items into the data folder.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsDrvCustomSetup", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
  const DWORD on = 0x00020001;
  RegSetValueExW(key, u"SaveDeviceSetup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  RegCloseKey(key);
  auto properties = Export<PFN_PrinterProperties>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  Script("answer ok\nok\n");  // the preset refresh's message first
  EXPECT_TRUE(properties(nullptr, printer_));
  char16_t text[64] = {};
  const std::u16string defaults = std::u16string(kDriverDir) + u"HLCSDEF.rsb";
  core::IniGetString(u"us", u"pdmCoverDefTray", u"<none>", text, 64, defaults.c_str());
  EXPECT_EQ(std::u16string(text), u"5");
  core::IniGetString(u"us", u"RstOSKind", u"<none>", text, 64, defaults.c_str());
  EXPECT_NE(std::u16string(text), u"<none>");
  const std::u16string items = std::u16string(folder) + u"\\TV00C172.txt";
  core::IniGetString(u"HLCSPrnSection", u"pdmCoverDefTray", u"<none>", text, 64, items.c_str());
  EXPECT_EQ(std::u16string(text), u"5");
}

// The document sheet asks the print-notification library which notifications the printer supports, and its
// output DEVMODE carries that support through the sheet's merge; the current choices are not asked for.
TEST_F(Sheets, TheDocumentSheetCarriesThePrintersNotificationSupport) {
  using namespace hlcs::standin::test;
  constexpr size_t kNotificationBits = 1016, kSupportBits = 1020;
  struct Case {
    bool served;
    DWORD capability;
    int support;
  } const cases[] = {{true, 3, 3}, {true, 2, 2}, {false, 0, 0}};
  for (const Case& c : cases) {
    if (c.served) ASSERT_TRUE(ScriptNotificationPrinter(name_, {.capability = c.capability, .value = 3}));
    else ASSERT_TRUE(ForgetNotificationPrinter(name_));
    ASSERT_TRUE(StartCallLog(kNotificationLibrary));
    std::vector<uint8_t> out;
    Script("ok\n");
    ASSERT_EQ(Prompt(out), IDOK);
    EXPECT_EQ(out[kSupportBits] & 3, c.support) << c.capability;
    EXPECT_EQ(out[kNotificationBits] & 3, 0) << c.capability;
    EXPECT_EQ(CallLog(kNotificationLibrary).size(), 1u) << c.capability;  // the support only
    EXPECT_EQ(CallLogLines(kNotificationLibrary, "TMGetPrintNotificationCapability Office").size(), 1u);
  }
}

// The job fields a sheet stored in the job-code library are back in the next sheet, though the DEVMODE it gave back
// carries none of them: the user ID in both its boxes, the stored job's password behind '*' as the job password is.
TEST_F(Sheets, TheNextSheetShowsTheRememberedJobFieldsWithTheirSecretsMasked) {
  std::vector<uint8_t> first, second;
  // Secure print takes its password, typed again to confirm it.
  Script("select 2032 #2\nclick 2033\npaste 2241 \"AB12\"\ntype 2245 \"1234\"\ntype 2533 \"5555\"\nok\n"
         "type 2527 \"1234\"\nok\nok\n");
  ASSERT_EQ(Prompt(first), IDOK);
  std::u16string setUpId, printTypeId, stored;
  LRESULT storedMask = 0, passwordMask = 0;
  const auto act = [](DWORD kind, int control = 0) {
    LookingUser::Step step{};
    step.action.kind = kind;
    step.action.control = control;
    return step;
  };
  LookingUser user{{act(HLCS_ACT_CLICK, 2014),
                    {{}, [&](HWND setUp) { setUpId = ControlText(setUp, 2241); }},
                    act(HLCS_ACT_CANCEL),
                    act(HLCS_ACT_CLICK, 2033),
                    {{}, [&](HWND printType) {
                       printTypeId = ControlText(printType, 2241);
                       stored = ControlText(printType, 2533);
                       storedMask = SendDlgItemMessageW(printType, 2533, EM_GETPASSWORDCHAR, 0, 0);
                       passwordMask = SendDlgItemMessageW(printType, 2245, EM_GETPASSWORDCHAR, 0, 0);
                     }},
                    act(HLCS_ACT_CANCEL),
                    act(HLCS_ACT_CANCEL)}};
  HlcsSetUserAgent(LookingUser::Act, &user);
  EXPECT_EQ(Prompt(second, &first), IDCANCEL);
  EXPECT_EQ(user.next, user.steps.size());
  EXPECT_EQ(setUpId, u"AB12");
  EXPECT_EQ(printTypeId, u"AB12");
  EXPECT_EQ(stored, u"5555");
  EXPECT_EQ(storedMask, u'*');
  EXPECT_EQ(passwordMask, u'*');
}

// A sheet opened while a stored quality set is in use starts from that set: its name in the user quality sheet and
// the values its file holds now, which changed after the application's DEVMODE was made.
TEST_F(Sheets, ASheetOpenedWithAStoredQualitySetInUseTakesTheSetFromItsFile) {
  // The set's slot with a file of its own: the sample's model lists none.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"QualityList1", u"C:\\q1.rsq", u"C:\\_hlcs\\TV15D170.ini"));
  const core::SettingDescriptor* brightness = core::FindStaticSetting(core::Setting::pdmBrightness);
  ASSERT_NE(brightness, nullptr);
  std::vector<uint8_t> first, second;
  struct HeldClock {
    HeldClock() { HlcsSetTickCount(10000); }
    ~HeldClock() { HlcsReleaseTickCount(); }
  } clock;
  // The quality page: the current quality saved as set "Fine" in slot 1, chosen and used.
  Script("page #6\nselect 2134 #0\nclick 2136\ntype 2455 \"Fine\"\nselect 2457 #1\nok\n"
         "select 2134 #1\ncheck 2133 on\nok\n");
  ASSERT_EQ(Prompt(first), IDOK);
  ASSERT_EQ(first[brightness->offset], 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"pdmBrightness", u"5", u"C:\\q1.rsq"));
  // A second later: the first sheet's session has left the session cache, the next sheet binds its own.
  HlcsSetTickCount(11000);
  std::u16string name;
  const auto act = [](DWORD kind, int control = 0, int number = 0) {
    LookingUser::Step step{};
    step.action.kind = kind;
    step.action.control = control;
    step.action.number = number;
    return step;
  };
  LookingUser user{{act(HLCS_ACT_PAGE, 0, 1), act(HLCS_ACT_CLICK, 3202),
                    {{}, [&](HWND sheet) {
                       HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                       name = ControlText(page, 2281);
                     }},
                    act(HLCS_ACT_CANCEL), act(HLCS_ACT_OK)}};
  HlcsSetUserAgent(LookingUser::Act, &user);
  ASSERT_EQ(Prompt(second, &first), IDOK);
  EXPECT_EQ(user.next, user.steps.size());
  EXPECT_EQ(name, u"Fine");
  EXPECT_EQ(second[brightness->offset], 5);
}

}  // namespace
}  // namespace hlcs::test
