// The escapes of hlcsgr: the standard ones through ExtEscape on a printer DC, the private ones on a device, with
// input and output sizes from 0 up, texts without terminators and escape-122 tables of every length.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "devmode/stored_settings.h"
#include "escape_texts.h"
#include "gr64_fixture.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/predicates.h"
#include "storage/identity.h"

namespace hlcs::test {
namespace {

using namespace gr;
namespace S = core::Setting;

constexpr int kEscFailed = -1;  // 0xFFFFFFFF as ExtEscape answers it

class EscapeDc : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    dc_ = Dc();
    ASSERT_NE(dc_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    GrTest::TearDown();
  }
  int Esc(int escape, const void* in, int inSize, void* out = nullptr, int outSize = 0) {
    return ExtEscape(dc_, escape, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
  }
  HDC dc_ = nullptr;
};

TEST_F(EscapeDc, QueryEscSupportAnswersTheEscapesOfThisDevice) {
  struct {
    uint32_t asked;
    int answer;
  } cases[] = {{17, 999}, {19, 0}, {100, 0}, {8, 1}, {20, 1}, {42, 1}, {111, 1}, {122, 1}, {126, 1}, {127, 0},
               {140, 1}, {141, 1}, {0x10011, 999}};  // a 32-bit input is read as its low 16 bits
  for (const auto& c : cases) EXPECT_EQ(Esc(QUERYESCSUPPORT, &c.asked, 4), c.answer) << c.asked;
  uint16_t one = 1;
  EXPECT_EQ(Esc(QUERYESCSUPPORT, &one, 1), 0) << "an input shorter than the escape number";
  EXPECT_EQ(Esc(QUERYESCSUPPORT, nullptr, 0), 0);
  EXPECT_EQ(Esc(100, nullptr, 0), 0) << "an unknown escape";
  // Pass-through is refused outside a pass-through job and sends nothing.
  uint8_t raw[6] = {4, 0, 'A', 'B', 'C', 'D'};
  EXPECT_EQ(Esc(19, raw, sizeof raw), 0);
}

TEST_F(EscapeDc, OutputsAreWrittenOnlyWhenTheBufferHoldsTheWholeAnswer) {
  char out[64];
  struct {
    int escape;
    const char* text;
  } texts[] = {{20, "HLCS"}, {140, "PGBASE.LIB MASTER 1.66.07"}};
  for (const auto& t : texts) {
    int size = int(strlen(t.text)) + 1;
    memset(out, '#', sizeof out);
    EXPECT_EQ(Esc(t.escape, nullptr, 0, out, size - 1), 0) << t.escape;
    EXPECT_EQ(out[0], '#') << "nothing written into a short buffer";
    EXPECT_EQ(Esc(t.escape, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(Esc(t.escape, nullptr, 0, out, size), 1);
    EXPECT_STREQ(out, t.text);
  }
  memset(out, '#', sizeof out);
  ASSERT_EQ(Esc(141, nullptr, 0, out, sizeof out), 1);
  EXPECT_STRCASEEQ(out, "TV15C124.DLL");
  EXPECT_EQ(Esc(141, nullptr, 0, out, int(strlen(out))), 0);

  // Device units: four floats, the offsets 0 between pages.
  float units[4] = {-1, -1, -1, -1};
  EXPECT_EQ(Esc(42, nullptr, 0, units, 15), 0);
  EXPECT_EQ(units[0], -1.0f);
  ASSERT_EQ(Esc(42, nullptr, 0, units, 16), 1);
  EXPECT_EQ(units[0], float(GetDeviceCaps(dc_, HORZRES)));
  EXPECT_EQ(units[1], float(GetDeviceCaps(dc_, VERTRES)));
  EXPECT_EQ(units[2], 0.0f);
  EXPECT_EQ(units[3], 0.0f);

  // Settings read back: a 16-bit output only where it fits, the answer 1 either way.
  for (int escape : {119, 120, 126}) {
    uint16_t word = 0xABCD;
    EXPECT_EQ(Esc(escape, nullptr, 0, &word, 1), 1) << escape;
    EXPECT_EQ(word, 0xABCD) << escape;
    EXPECT_EQ(Esc(escape, nullptr, 0, &word, 2), 1) << escape;
  }
}

TEST_F(EscapeDc, SetCopyCountKeepsTheCountWithinOneTo999) {
  struct {
    uint32_t asked;
    int32_t set;
  } cases[] = {{0, 1}, {3, 3}, {998, 998}, {999, 999}, {5000, 999}, {0xFFFFFFFF, 999}};
  for (const auto& c : cases) {
    int32_t set = -7;
    EXPECT_EQ(Esc(SETCOPYCOUNT, &c.asked, 4, &set, 4), 1) << c.asked;
    EXPECT_EQ(set, c.set) << c.asked;
  }
  uint32_t two = 2;
  int32_t set = -7;
  EXPECT_EQ(Esc(SETCOPYCOUNT, &two, 3, &set, 4), kEscFailed) << "an input shorter than the count";
  EXPECT_EQ(Esc(SETCOPYCOUNT, &two, 4, &set, 3), 1) << "a short output is left alone";
  EXPECT_EQ(set, -7);
}

// SETCOPYCOUNT is the application's later word on its job's copies: a count asked before the document starts holds
// over the copies the job's DEVMODE names, as one asked after the start does; a job without it prints the DEVMODE's.
TEST_F(EscapeDc, TheCopyCountReachesItsOwnJobOverTheDevmodes) {
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x401;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 2;
  const uint32_t five = 5;
  enum When { kNever, kBeforeTheStart, kAfterTheStart };
  const struct {
    When when;
    const char* qty;
  } cases[] = {{kNever, "QTY = 2\\r"}, {kBeforeTheStart, "QTY = 5\\r"}, {kAfterTheStart, "QTY = 5\\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    HDC dc = Dc(&dm);
    ASSERT_NE(dc, nullptr);
    auto ask = [&] { EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 4, reinterpret_cast<LPCSTR>(&five), 0, nullptr), 1); };
    if (c.when == kBeforeTheStart) ask();
    EXPECT_GT(StartJob(dc), 0);
    if (c.when == kAfterTheStart) ask();
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string dump = PortDump();
    EXPECT_NE(dump.find(c.qty), std::string::npos) << dump;
  }
}

class EscapeDevice : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    ResetEscapeTextTable();
    ASSERT_NE(Enable(), nullptr);
  }
  void TearDown() override {
    ResetEscapeTextTable();
    GrDeviceTest::TearDown();
  }
  ULONG Esc(ULONG escape, const void* in, ULONG inSize, void* out = nullptr, ULONG outSize = 0) {
    return DrvEscape(&so_, escape, inSize, const_cast<void*>(in), outSize, out);
  }
  std::string Text(uint32_t id) {
    core::SettingRow* row = nullptr;
    auto* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(core::GetSetting(dev_->session, id, &row)));
    return p && row ? std::string(p, strnlen(p, row->Size())) : std::string("<none>");
  }
  static std::u16string Lookup(uint16_t key) {
    char16_t text[core::kEscapeTextChars];
    if (!LookupEscapeText(key, text)) return u"<none>";
    return text;
  }
};

TEST_F(EscapeDevice, JobTextsAreReadWithinTheInputAndKeptWithinTheirFields) {
  std::string longText(40, 'A');  // no terminator within the input
  struct {
    ULONG escape;
    uint32_t id;
    ULONG inSize;
    std::string kept;
  } cases[] = {
      {111, S::pdmUserCode, 40, std::string(8, 'A')},     {112, S::pdmOwnerName, 40, std::string(16, 'A')},
      {113, S::pdmJOBPassword, 3, ""},  // "AAA" is no job password
      {114, S::pdmUserID, 0, ""},
      {115, S::pdmDocumentName, 16, std::string(16, 'A')}, {116, S::pdmTelNo, 40, longText},
      {118, S::pdmStoredPassword, 9, std::string(8, 'A')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Esc(c.escape, longText.data(), c.inSize), 1u) << c.escape;
    EXPECT_EQ(Text(c.id), c.kept) << c.escape;
  }
  // A terminated text stops at its terminator.
  EXPECT_EQ(Esc(111, "12\0" "999", 6), 1u);
  EXPECT_EQ(Text(S::pdmUserCode), "12");
  // UTF-16 texts of the authentication settings, without a terminator, an odd byte count: the fields keep
  // their terminator.
  std::u16string wide(300, u'k');
  EXPECT_EQ(Esc(123, wide.data(), 2 * 300), 1u);
  EXPECT_EQ(Text(S::wdmAuthenticationUserName), std::string(128, 'k'));
  EXPECT_EQ(Esc(125, wide.data(), 2 * 300), 1u);
  EXPECT_EQ(Text(S::wdmAuthenticationPassword), std::string(192, 'k'));
  EXPECT_EQ(Esc(124, u"key", 5), 1u);
  EXPECT_EQ(Text(S::wdmAuthenticationNetworkKey), "ke");
  // The telephone line: a decimal number read within the input.
  EXPECT_EQ(Esc(117, "42", 2), 1u);
  EXPECT_EQ(core::GetSetting(dev_->session, S::pdmTelLine), 42u);
  EXPECT_EQ(Esc(117, "7", 1), 1u);
  EXPECT_EQ(core::GetSetting(dev_->session, S::pdmTelLine), 7u);
  EXPECT_EQ(Esc(117, "99999999999999", 14), 1u);  // saturated, then kept in the line's one byte
  EXPECT_EQ(core::GetSetting(dev_->session, S::pdmTelLine), 0xFFu);
  // The settings-INI path: at most 259 characters and the terminator.
  std::u16string path(400, u'p');
  EXPECT_EQ(Esc(121, path.data(), 800), 1u);
  EXPECT_EQ(std::u16string(dev_->session->work->settingsIniPath), std::u16string(259, u'p'));
}

// The paper source, the print method and the application-use flag read back, each as the 16-bit value of its own
// setting (two rounds of values, so that no answer is right by chance).
TEST_F(EscapeDevice, SettingsAreReadBackEachFromItsOwnSetting) {
  struct {
    ULONG escape;
    uint32_t id;
    uint16_t values[2];
  } cases[] = {{119, S::dmDefaultSource, {DMBIN_AUTO, DMBIN_MANUAL}},
               {120, S::pdmPrnMethod, {3, 5}},
               {126, S::pdmAPIUseFlag, {1, 0}}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) core::SetSetting(dev_->session, c.id, c.values[round]);
    for (const auto& c : cases) {
      uint16_t word = 0xABCD;
      EXPECT_EQ(Esc(c.escape, nullptr, 0, &word, sizeof word), 1u) << c.escape;
      EXPECT_EQ(word, c.values[round]) << c.escape << " round " << round;
    }
  }
}

// What escapes write into a device's session ends with the device: the next device on the same printer handle,
// opened within the time a closed session is kept for reuse, starts from the printer's own settings, and its job
// carries no user name, password, copy count or other text of the device before. A device that took no such escape
// still hands its session on.
TEST_F(EscapeDevice, WhatEscapesWriteEndsWithTheirDevice) {
  {
    // Authentication on for the printer: a job header then carries the user name and the password.
    std::u16string name = kGrPrinterW;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
    core::SettingsSession* p = core::CreateSettingsSession(admin, admin, 0, 0, core::kKindApplication, 0, nullptr,
                                                           nullptr);
    ASSERT_NE(p, nullptr);
    core::SetSetting(p, S::pdmPrnFuncAuthenticationMode, 1);
    core::SaveStoredSettings(p, admin, core::RecordBlock::Device, core::kSaveForce);
    core::DestroySettingsSession(p, core::CloseMode::Free);
    ClosePrinter(admin);
  }
  const std::vector<uint32_t> texts = {S::pdmUserCode, S::pdmOwnerName, S::pdmJOBPassword, S::pdmUserID,
                                       S::pdmDocumentName, S::pdmTelNo, S::pdmStoredPassword,
                                       S::wdmAuthenticationUserName, S::wdmAuthenticationNetworkKey,
                                       S::wdmAuthenticationPassword};
  // What the escapes reach, as a device has it: the texts, the telephone line, the copies and the settings-INI path.
  auto state = [&] {
    std::vector<std::string> out;
    for (uint32_t id : texts) out.push_back(Text(id));
    for (uint32_t id : {S::pdmTelLine, S::dmCopies}) out.push_back(std::to_string(core::GetSetting(dev_->session, id)));
    const char16_t* path = dev_->session->work->settingsIniPath;
    out.push_back(std::string(path, path + std::char_traits<char16_t>::length(path)));
    return out;
  };
  auto printed = [&] {
    EXPECT_TRUE(StartDocument());
    EXPECT_TRUE(DrvStartPage(&so_));
    EXPECT_TRUE(DrvSendPage(&so_));
    EXPECT_TRUE(EndDocument());
    std::string header;
    for (auto& l : LinesOf(PortDump(), "  text \"@PJL SET ")) header += l + "\n";
    return header;
  };
  auto disable = [&] {
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
  };
  // The fixture's device, on a session of its own: what a device starts from.
  const std::vector<std::string> fresh = state();
  const std::string plain = printed();
  core::SettingsSession* first = dev_->session;
  disable();
  ASSERT_NE(Enable(), nullptr);
  ASSERT_EQ(dev_->session, first) << "a device without escapes hands its session on";
  // Every escape that writes into the session, with its input: ANSI texts, then UTF-16 ones, then a copy count.
  auto utf16 = [](std::u16string t) { return std::string(reinterpret_cast<const char*>(t.data()), 2 * t.size()); };
  const std::pair<ULONG, std::string> escapes[] = {
      {111, "1111"}, {112, "OWNER"}, {113, "2222"}, {114, "USERID"}, {115, "DOC"}, {116, "0123"}, {117, "3"},
      {118, "4444"}, {121, utf16(u"C:\\escaped.ini")}, {123, utf16(u"alice")}, {124, utf16(u"net")},
      {125, utf16(u"secret")}, {SETCOPYCOUNT, std::string("\5\0\0\0", 4)}};
  auto send = [&](const std::pair<ULONG, std::string>& e) {
    EXPECT_EQ(Esc(e.first, e.second.data(), ULONG(e.second.size())), 1u) << e.first;
  };
  for (const auto& e : escapes) send(e);
  const std::string escaped = printed();
  EXPECT_NE(escaped.find("AUTHENTICATIONUSER = \\\"alice\\\""), std::string::npos) << escaped;
  EXPECT_NE(escaped.find("QTY = 5"), std::string::npos) << escaped;
  disable();
  // The next device, on the same handle at once, with no escape.
  ASSERT_NE(Enable(), nullptr);
  EXPECT_EQ(state(), fresh);
  EXPECT_EQ(printed(), plain);
  EXPECT_EQ(plain.find("AUTHENTICATION"), std::string::npos) << plain;
  disable();
  // Each escape alone ends with its device as well.
  for (const auto& e : escapes) {
    ASSERT_NE(Enable(), nullptr);
    send(e);
    disable();
    ASSERT_NE(Enable(), nullptr);
    EXPECT_EQ(state(), fresh) << e.first;
    disable();
  }
}

// The job password escape 113 gives is read within its input and counts only as 4 to 8 digits, the passwords a
// printer's panel takes: any other text gives the job none, and the printer's secure print then prints it as a
// normal one, whether the escape comes before the document starts or after.
TEST_F(EscapeDevice, AnEscapedJobPasswordOfOtherThanFourToEightDigitsIsNone) {
  ASSERT_TRUE(WritePrivateProfileStringW(core::GetPrinterName(dev_->session), u"PrnMethod", u"1",
                                         core::GetUserIniPath(dev_->session)));
  const std::vector<BYTE> secure = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, S::pdmPrnMethod, core::kPrintMethodSecure);
  });
  ASSERT_FALSE(secure.empty());
  const std::string normal = "  text \"@PJL SET JOBTYPE = NORMAL\\r\\n\"\n";
  const auto held = [](const char* key) {
    return "  text \"@PJL SET JOBTYPE = SECURE\\r\\n\"\n  text \"@PJL SET HOLDKEY = \\\"" + std::string(key) +
           "\\\"\\r\\n\"\n";
  };
  const struct {
    bool started;  // the escape comes after a document start with the password 1111
    std::string text;
    ULONG inSize;
    std::string lines;
  } cases[] = {
      {false, "12345", 4, held("1234")}, {false, "12ab", 4, normal},     {true, "12345678", 8, held("12345678")},
      {true, "12", 2, normal},           {true, "123456789", 9, normal}, {true, "", 0, normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.started ? "after the start: " : "before the start: ") + c.text);
    gr::DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
    ASSERT_NE(Enable(reinterpret_cast<const DEVMODEW*>(secure.data())), nullptr);
    std::filesystem::remove(PortHost());
    const std::string before = c.started ? "1111" : c.text;
    EXPECT_EQ(Esc(113, before.data(), c.started ? ULONG(before.size()) : c.inSize), 1u);
    ASSERT_TRUE(StartDocument());
    if (c.started) {
      EXPECT_EQ(Esc(113, c.text.data(), c.inSize), 1u);
    }
    EXPECT_TRUE(DrvStartPage(&so_));
    EXPECT_TRUE(DrvSendPage(&so_));
    EXPECT_TRUE(EndDocument());
    std::string lines;
    for (const char* line : {"  text \"@PJL SET JOBTYPE", "  text \"@PJL SET HOLDKEY"})
      for (const std::string& l : LinesOf(PortDump(), line)) lines += l + "\n";
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(EscapeDevice, TheEscapeTextTableTakesWholeRowsInItsOrder) {
  auto table = [](int rows, char16_t fill, size_t chars) {
    std::vector<core::EscapeTextEntry> t(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      t[size_t(i)].key = uint16_t(i < 3 ? core::kEscapeTextRows[i].key : 900 + i);
      std::fill(t[size_t(i)].text, t[size_t(i)].text + chars, char16_t(fill + i));
    }
    return t;
  };
  // Five rows, texts that fill their row without a terminator: the first three, 260 characters each.
  auto five = table(5, u'a', core::kEscapeTextChars);
  EXPECT_EQ(Esc(122, five.data(), ULONG(five.size() * sizeof five[0])), 1u);
  EXPECT_EQ(Lookup(731), std::u16string(260, u'a'));
  EXPECT_EQ(Lookup(735), std::u16string(260, u'c'));
  EXPECT_EQ(Lookup(903), u"<none>");
  // One whole row and part of a second: only the first text changes.
  auto two = table(2, u'x', 5);
  EXPECT_EQ(Esc(122, two.data(), ULONG(sizeof two[0] + 100)), 1u);
  EXPECT_EQ(Lookup(731), u"xxxxx");
  EXPECT_EQ(Lookup(733), std::u16string(260, u'b'));
  // An end row stops the copy; no input changes nothing.
  auto ended = table(3, u'm', 2);
  ended[1].key = 0;
  EXPECT_EQ(Esc(122, ended.data(), ULONG(ended.size() * sizeof ended[0])), 1u);
  EXPECT_EQ(Lookup(731), u"mm");
  EXPECT_EQ(Lookup(733), std::u16string(260, u'b'));
  EXPECT_EQ(Esc(122, nullptr, 0), 1u);
  EXPECT_EQ(Esc(122, ended.data(), 0), 1u);
  EXPECT_EQ(Lookup(731), u"mm");
}

}  // namespace
}  // namespace hlcs::test
