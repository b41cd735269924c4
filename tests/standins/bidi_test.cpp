// The bidirectional stand-in: a printer's device answers through the operation table, with the
// exact answers, stated counts and last errors its description scripts.
#include <cstring>
#include <string>
#include <vector>

#include "bidi_abi.h"
#include "standin_fixture.h"
#include "standin_test/bidi.h"
#include "standin_test/call_log.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

// Reads an answer as whole DWORDs and drops leftover bytes, so 6 bytes give one value and 2 give
// none. Copying avoids any demand on the byte buffer's alignment, and an empty input skips the
// copy.
std::vector<DWORD> Dwords(const std::vector<BYTE>& bytes) {
  std::vector<DWORD> out(bytes.size() / 4);
  if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Lays the values out as they sit in memory; on a little-endian machine 9 becomes the bytes 9, 0,
// 0, 0.
std::vector<BYTE> Le(std::initializer_list<DWORD> values) {
  std::vector<BYTE> out(values.size() * 4);
  memcpy(out.data(), std::data(values), out.size());
  return out;
}

// The four tray lists run in parallel, one entry per tray: index 1 is tray 4 with paper 5, media 2
// and the locked and divider flags. Each test takes its own copy and changes it before scripting
// the device.
BidiDevice SampleDevice() {
  BidiDevice d;
  d.model = u"HLCS C170";
  d.trays = {3, 4, 5, 1};
  d.trayPapers = {9, 5, 13, 0};
  d.trayMedia = {1, 2, 0, 6};
  d.trayFlags = {kBidiTrayCoverDefault, kBidiTrayLocked | kBidiTrayDivider1, 0, kBidiTrayBypassDefault};
  d.options = {1, 8, 104};
  d.memory = 262144;
  d.systemVersion = "V1.20";
  d.emulationVersion = "E2.01";
  d.deviceInformation = "8203050207d014";
  d.memoryType = 2;
  // Each entry gives a media code, a character set and a name in UTF-8. The "\xc3\xbc" pair is one
  // letter that the device answers as the single ANSI byte 0xfc.
  d.customMedia = {{21, 0, "Thick A"}, {100, 128, "B\xc3\xbcro"}};
  return d;
}

// Loads the library and calls it through the table that its entry point fills. The pointers in
// ops_ lead into lib_, so no operation may be called once lib_ is reset.
class BidiLibrary : public StandinTest {
 protected:
  // An ASSERT leaves just this function, so tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop
  // when binding fails.
  void Bind() {
    lib_ = std::make_unique<Module>(std::u16string(kDriverDir) + kBidiLibraryFile);
    ASSERT_TRUE(*lib_) << GetLastError();
    auto init = lib_->Entry<PFN_TalvoInitializeBidiApiV2W>(kBidiInitializeExport);
    ASSERT_TRUE(init);
    ASSERT_TRUE(init(&ops_));
  }
  void TearDown() override { lib_.reset(); }

  // Opening succeeds even for a device that is not ready; readiness comes back separately.
  // Starting ready at 7 shows that the call wrote it.
  BIDI_PRINTER Open(DWORD expectReady = 1) {
    BIDI_PRINTER p = nullptr;
    DWORD ready = 7;
    EXPECT_TRUE(ops_.BidiOpen(u"Office", &p, &ready)) << GetLastError();
    EXPECT_EQ(expectReady, ready);
    return p;
  }
  // The result belongs to the printer and stops working when that printer is closed, so the helper
  // has nothing to release.
  BIDI_RESULT Request(BIDI_PRINTER p) {
    BIDI_RESULT r = nullptr;
    DWORD ignored = 5;
    EXPECT_TRUE(ops_.BidiRequest(p, &r, kBidiRequestConfiguration, &ignored));
    EXPECT_EQ(0u, ignored);
    return r;
  }
  // An answer read as the driver reads it: a size probe, then a buffer of the needed size.
  std::vector<BYTE> Answer(BIDI_RESULT r, DWORD code, LONG* count = nullptr) {
    DWORD needed = 99;
    // The probe returns a count of 0 even when an answer exists; what matters is the size it
    // writes to needed.
    EXPECT_EQ(0, ops_.BidiGetAnswer(r, code, nullptr, 0, &needed));
    std::vector<BYTE> bytes(needed);
    // An answer the device does not give has size 0. The second call is skipped and count keeps
    // the caller's old value.
    if (needed == 0) return bytes;
    DWORD again = 0;
    // The returned count is the one the device states, which need not agree with the number of
    // bytes.
    LONG n = ops_.BidiGetAnswer(r, code, bytes.data(), needed, &again);
    EXPECT_EQ(needed, again);
    if (count) *count = n;
    return bytes;
  }
  // Same probe and read as Answer, but success is a BOOL and no count comes back.
  std::vector<BYTE> Value(BIDI_RESULT r, DWORD item) {
    DWORD needed = 99;
    EXPECT_TRUE(ops_.BidiGetValue(r, kBidiValueCategory, item, nullptr, 0, &needed));
    std::vector<BYTE> bytes(needed);
    if (needed) { EXPECT_TRUE(ops_.BidiGetValue(r, kBidiValueCategory, item, bytes.data(), needed, &needed)); }
    return bytes;
  }

  std::unique_ptr<Module> lib_;
  BidiApiTable ops_{};
};

TEST_F(BidiLibrary, TheEntryPointFillsTheOperationTable) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  // The entry point writes the table's own size into its first field.
  EXPECT_EQ(sizeof(BidiApiTable), ops_.header);
  EXPECT_TRUE(ops_.BidiOpen && ops_.BidiClose && ops_.BidiRequest && ops_.BidiRequestValues && ops_.BidiGetModelName &&
              ops_.BidiGetAnswer && ops_.BidiGetValue);
  EXPECT_EQ(nullptr, ops_.reserved5);
  auto init = lib_->Entry<PFN_TalvoInitializeBidiApiV2W>(kBidiInitializeExport);
  // A null table is refused with an error code.
  EXPECT_FALSE(init(nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(BidiLibrary, AnswersTheDescribedDevice) {
  ASSERT_TRUE(ScriptBidiDevice(u"Office", SampleDevice()));
  // Started before the printer is opened, so that the open is the log's first line.
  ASSERT_TRUE(StartCallLog(kBidiLibrary));
  ASSERT_NO_FATAL_FAILURE(Bind());
  BIDI_PRINTER p = Open();
  ASSERT_NE(nullptr, p);
  WCHAR model[kBidiModelNameChars] = {};
  EXPECT_TRUE(ops_.BidiGetModelName(p, 0, model, kBidiModelNameChars));
  EXPECT_EQ(u"HLCS C170", std::u16string(model));

  BIDI_RESULT r = Request(p);
  LONG count = 0;
  EXPECT_EQ((std::vector<DWORD>{3, 4, 5, 1}), Dwords(Answer(r, kBidiAnswerTrays, &count)));
  EXPECT_EQ(4, count);
  EXPECT_EQ((std::vector<DWORD>{9, 5, 13, 0}), Dwords(Answer(r, kBidiAnswerTrayPapers)));
  EXPECT_EQ((std::vector<DWORD>{1, 2, 0, 6}), Dwords(Answer(r, kBidiAnswerTrayMedia)));
  // The second tray combines two flags, locked and divider 1, into 0x21.
  EXPECT_EQ((std::vector<DWORD>{4, 0x21, 0, 8}), Dwords(Answer(r, kBidiAnswerTrayFlags)));
  EXPECT_EQ((std::vector<DWORD>{1, 8, 104}), Dwords(Answer(r, kBidiAnswerOptions, &count)));
  EXPECT_EQ(3, count);
  EXPECT_EQ((std::vector<DWORD>{262144}), Dwords(Answer(r, kBidiAnswerMemory, &count)));
  EXPECT_EQ(1, count);
  auto version = Answer(r, kBidiAnswerSystemVersion, &count);
  // The explicit length 6 takes in the terminating zero that the answer carries, while the stated
  // count of 5 leaves it out.
  EXPECT_EQ(std::string("V1.20", 6), std::string(version.begin(), version.end()));
  EXPECT_EQ(5, count);

  // Custom media: numbers, media codes, names in the ANSI code page, character sets.
  EXPECT_EQ((std::vector<DWORD>{1, 2}), Dwords(Answer(r, kBidiAnswerCustomMedia, &count)));
  EXPECT_EQ(2, count);
  EXPECT_EQ((std::vector<DWORD>{21, 100}), Dwords(Answer(r, kBidiAnswerCustomMediaTypes)));
  auto names = Answer(r, kBidiAnswerCustomMediaNames, &count);
  // Names follow each other, each ended by a zero: 8 bytes for "Thick A" and 5 for the other make
  // 13.
  EXPECT_EQ(std::string("Thick A\0B\xfcro\0", 13), std::string(names.begin(), names.end()));
  EXPECT_EQ(2, count);
  EXPECT_EQ((std::vector<DWORD>{0, 128}), Dwords(Answer(r, kBidiAnswerCustomMediaCharSets)));
  EXPECT_TRUE(Answer(r, 77).empty());  // an answer the device does not give

  // The value category.
  EXPECT_TRUE(ops_.BidiRequestValues(p, &r, kBidiValueCategory, 1));
  EXPECT_EQ((std::vector<DWORD>{2}), Dwords(Value(r, kBidiValueMemoryType)));
  auto emulation = Value(r, kBidiValueEmulationVersion);
  EXPECT_EQ(std::string("E2.01", 6), std::string(emulation.begin(), emulation.end()));
  // The text has 14 characters, plus the terminating zero.
  EXPECT_EQ(15u, Value(r, kBidiValueDeviceInformation).size());
  EXPECT_TRUE(ops_.BidiClose(p));

  auto log = CallLog(kBidiLibrary);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ("BidiOpen Office ready=1 -> ok", log[0]);
  EXPECT_EQ("BidiGetModelName 33 -> ok", log[1]);
  EXPECT_EQ("BidiRequest mask=0x2011c -> ok", log[2]);
  // The probe and the read are logged as separate calls: first size 0, then 16 bytes for 4 trays
  // of 4 bytes each.
  EXPECT_EQ("BidiGetAnswer 1 size=0 needed=16 -> 0", log[3]);
  EXPECT_EQ("BidiGetAnswer 1 size=16 needed=16 -> 4", log[4]);
  EXPECT_EQ("BidiClose -> ok", log.back());
}

TEST_F(BidiLibrary, OpenFailsWithoutADeviceAndReportsReadiness) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  // Non-zero starts for p and ready show that a failed open resets both.
  BIDI_PRINTER p = reinterpret_cast<BIDI_PRINTER>(1);
  DWORD ready = 1;
  EXPECT_FALSE(ops_.BidiOpen(u"Office", &p, &ready));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(0u, ready);

  BidiDevice d = SampleDevice();
  d.ready = false;
  ASSERT_TRUE(ScriptBidiDevice(u"Office", d));
  p = Open(0);
  EXPECT_TRUE(ops_.BidiClose(p));
  // A second close of the same handle is refused.
  EXPECT_FALSE(ops_.BidiClose(p));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

  // Scripting the name again replaces its device, so the next open meets the scripted error.
  d.errors = {{"Open", 14}};
  ASSERT_TRUE(ScriptBidiDevice(u"Office", d));
  EXPECT_FALSE(ops_.BidiOpen(u"Office", &p, &ready));
  EXPECT_EQ(14u, GetLastError());
  ASSERT_TRUE(RemoveBidiDevice(u"Office"));
  EXPECT_FALSE(ops_.BidiOpen(u"Office", &p, &ready));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(BidiLibrary, ScriptedLastErrorsKeepTheNeededSizesAndResultHandles) {
  BidiDevice d = SampleDevice();
  // A key names the operation, followed where needed by a colon and the number of one answer or
  // value, so the other answers go on working.
  d.errors = {{"Request", ERROR_SEM_IS_SET},
              {"RequestValues", ERROR_SEM_IS_SET},
              {"ModelName", 56},
              {"Answer:20", 10},
              {"Answer:11", 55},
              {"Value:2", ERROR_ACCESS_DENIED}};
  ASSERT_TRUE(ScriptBidiDevice(u"Office", d));
  ASSERT_NO_FATAL_FAILURE(Bind());
  BIDI_PRINTER p = Open();
  WCHAR model[kBidiModelNameChars];
  EXPECT_FALSE(ops_.BidiGetModelName(p, 0, model, kBidiModelNameChars));
  EXPECT_EQ(56u, GetLastError());

  // A request that fails with ERROR_SEM_IS_SET still gives a usable result.
  BIDI_RESULT r = nullptr;
  EXPECT_FALSE(ops_.BidiRequest(p, &r, kBidiRequestVersions, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SEM_IS_SET), GetLastError());
  ASSERT_NE(nullptr, r);
  EXPECT_EQ((std::vector<DWORD>{3, 4, 5, 1}), Dwords(Answer(r, kBidiAnswerTrays)));
  DWORD needed = 0;
  DWORD buffer[8];
  // The buffer is large enough, yet the scripted error wins; needed still reports 16 bytes for the
  // four papers.
  EXPECT_EQ(0, ops_.BidiGetAnswer(r, kBidiAnswerTrayPapers, buffer, sizeof buffer, &needed));
  EXPECT_EQ(10u, GetLastError());
  EXPECT_EQ(16u, needed);
  // This scripted error comes back as -1 where the one above gave 0, so a caller must accept both
  // as failure. The size of 4 is still reported.
  EXPECT_EQ(-1, ops_.BidiGetAnswer(r, kBidiAnswerMemory, buffer, sizeof buffer, &needed));
  EXPECT_EQ(55u, GetLastError());
  EXPECT_EQ(4u, needed);
  // One byte less than the 16 that four trays need.
  EXPECT_EQ(0, ops_.BidiGetAnswer(r, kBidiAnswerTrays, buffer, 15, &needed));  // too small
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  EXPECT_FALSE(ops_.BidiRequestValues(p, &r, kBidiValueCategory, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SEM_IS_SET), GetLastError());
  // Even a size probe meets the scripted error, but it still learns that 6 bytes are needed:
  // "E2.01" and its zero.
  EXPECT_FALSE(ops_.BidiGetValue(r, kBidiValueCategory, kBidiValueEmulationVersion, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ(6u, needed);
  EXPECT_TRUE(ops_.BidiClose(p));
}

TEST_F(BidiLibrary, ExactAnswersAndStatedCountsAreGivenAsScripted) {
  BidiDevice d = SampleDevice();
  // Exact bytes replace what would be built from the device's lists, so one paper is answered for
  // four trays.
  d.exactAnswers = {{kBidiAnswerTrayPapers, Le({9})},                                // shorter than the trays
                    {kBidiAnswerCustomMediaNames, {'a', 0, 'b', 'c'}},               // last name without zero
                    {kBidiAnswerSystemVersion, std::vector<BYTE>(16, 'V')}};          // fills its field
  // Stated counts are given as they stand, without regard to the bytes: 1000 comes with 16 bytes
  // of trays, and -3 is passed on too.
  d.answerCounts = {{kBidiAnswerTrays, 1000}, {kBidiAnswerOptions, -3}};
  d.exactValues = {{kBidiValueMemoryType, {1, 0}}};
  ASSERT_TRUE(ScriptBidiDevice(u"Office", d));
  ASSERT_NO_FATAL_FAILURE(Bind());
  BIDI_PRINTER p = Open();
  BIDI_RESULT r = Request(p);
  LONG count = 0;
  EXPECT_EQ(4u, Dwords(Answer(r, kBidiAnswerTrays, &count)).size());
  EXPECT_EQ(1000, count);
  Answer(r, kBidiAnswerOptions, &count);
  EXPECT_EQ(-3, count);
  EXPECT_EQ((std::vector<DWORD>{9}), Dwords(Answer(r, kBidiAnswerTrayPapers, &count)));
  // With no count scripted, it follows from the bytes: 4 bytes make one DWORD.
  EXPECT_EQ(1, count);
  EXPECT_EQ(4u, Answer(r, kBidiAnswerCustomMediaNames, &count).size());
  // The unterminated "bc" counts as a name beside "a".
  EXPECT_EQ(2, count);
  EXPECT_EQ(16u, Answer(r, kBidiAnswerSystemVersion, &count).size());
  // No zero ends the 16 characters, so all of them count.
  EXPECT_EQ(16, count);
  EXPECT_TRUE(ops_.BidiRequestValues(p, &r, kBidiValueCategory, 1));
  // The size is checked on the raw bytes, since Dwords would drop a value of 2 bytes.
  EXPECT_EQ(2u, Value(r, kBidiValueMemoryType).size());
  EXPECT_TRUE(ops_.BidiClose(p));
}

TEST_F(BidiLibrary, HandlesAreCheckedAndEndWithTheirPrinter) {
  ASSERT_TRUE(ScriptBidiDevice(u"Office", SampleDevice()));
  ASSERT_TRUE(StartCallLog(kBidiLibrary));
  ASSERT_NO_FATAL_FAILURE(Bind());
  BIDI_PRINTER p = Open();
  BIDI_RESULT answers = Request(p);
  // Starts equal to answers, so the later comparison shows that a new handle was given.
  BIDI_RESULT values = answers;
  DWORD needed = 0;
  EXPECT_FALSE(ops_.BidiRequestValues(p, &values, 14, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  ASSERT_TRUE(ops_.BidiRequestValues(p, &values, kBidiValueCategory, 1));
  EXPECT_NE(answers, values);
  // Each kind of result answers only its own calls.
  EXPECT_EQ(0, ops_.BidiGetAnswer(values, kBidiAnswerTrays, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(ops_.BidiGetValue(answers, kBidiValueCategory, kBidiValueMemoryType, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(ops_.BidiGetValue(values, 14, kBidiValueMemoryType, nullptr, 0, &needed));
  WCHAR small[5];
  // The name has 9 characters and needs room for 10 with its zero.
  EXPECT_FALSE(ops_.BidiGetModelName(p, 0, small, 5));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // A null size pointer is accepted, and the count is 0 as for any probe.
  EXPECT_EQ(0, ops_.BidiGetAnswer(answers, kBidiAnswerTrays, nullptr, 0, nullptr));

  BIDI_PRINTER second = Open();  // left open for the detach to report
  ASSERT_NE(p, second);
  EXPECT_TRUE(ops_.BidiClose(p));
  // Closing the printer ended its results as well, while the second printer stays open.
  EXPECT_EQ(0, ops_.BidiGetAnswer(answers, kBidiAnswerTrays, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(ops_.BidiRequest(p, &answers, kBidiRequestConfiguration, nullptr));
  // Unloads the library before TearDown so that the detach line can be checked. It counts one
  // printer: p was closed and second was not.
  lib_.reset();
  EXPECT_EQ(std::vector<std::string>{"DllMain detach printers=1"}, CallLogLines(kBidiLibrary, "DllMain"));
}

}  // namespace
}  // namespace hlcs::test
