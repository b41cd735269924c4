// DeviceCapabilitiesW on the sample printer: the sizes of the driver's DEVMODE, the N-up list, the model's papers,
// bins, resolutions and custom-size extents, and whether it staples; each list's count is the number of entries
// written (a limited N-up list always answers its two entries).
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "record/descriptor.h"
#include "record/symbols.h"
#include "sample_model_fixtures.h"
#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

using Capabilities = UiPrinterTest;

TEST_F(Capabilities, TheDevmodeSizesAndUnknownQuestions) {
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_SIZE, nullptr, nullptr), int(sizeof(DEVMODEW)));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_EXTRA, nullptr, nullptr),
            kUiFullSize - int(sizeof(DEVMODEW)));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, 999, nullptr, nullptr), -1);
}

// The printer's N-up limit: lock bits 0x8 limit N-up to the stored DEVMODE's kind, 0x10 lifts the limit again.
class NupList : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    kind_ = core::FindStaticSetting(core::Setting::pdmNUPPOSTKind);
    ASSERT_NE(kind_, nullptr);
  }
  void Store(uint8_t locks, uint8_t kind) {
    std::vector<uint8_t> dm(kUiFullSize, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(dm), nullptr, DM_OUT_BUFFER);
    dm[kind_->offset] = kind;
    ASSERT_TRUE(StoreDevmode(dm));
    ASSERT_NO_FATAL_FAILURE(Lock(locks));
  }
  void Lock(uint8_t locks) {
    char16_t value[] = u"pdmLock000InfoBit";
    ASSERT_EQ(SetPrinterDataW(printer_, value, REG_BINARY, &locks, 1), DWORD(ERROR_SUCCESS));
  }
  int Ask(LONG* output, const std::u16string& printer) {
    return DeviceCapabilitiesW(printer.c_str(), nullptr, DC_NUP, reinterpret_cast<LPWSTR>(output), nullptr);
  }
  int Ask(LONG* output) { return Ask(output, name_); }
  // Fill - the entries asked into a buffer of exactly `room` (the sanitizer sees a write past it).
  std::vector<LONG> Fill(int room, const std::u16string& printer) {
    auto buffer = std::make_unique<LONG[]>(static_cast<size_t>(room));
    const int written = Ask(buffer.get(), printer);
    EXPECT_LE(written, room);
    return {buffer.get(), buffer.get() + std::max(0, std::min(written, room))};
  }
  std::vector<LONG> Fill(int room) { return Fill(room, name_); }
  // Another printer of the same driver.
  std::u16string AddPrinter(int n) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint64_t> info(needed / 8 + 1);
    EXPECT_TRUE(GetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
    PRINTER_INFO_2W pi = *reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    std::u16string name = u"Other " + std::u16string(1, char16_t(u'0' + n));
    pi.pPrinterName = name.data();
    pi.pDevMode = nullptr;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    EXPECT_NE(added, nullptr);
    if (added) ClosePrinter(added);
    return name;
  }
  const core::SettingDescriptor* kind_ = nullptr;
};

TEST_F(NupList, EveryKindOrUnderTheLimitOnePagePerSheetAndTheStoredKinds) {
  // Limited, the count is 2 whatever the kind; kind 0 gives one value, and the entry left over repeats it.
  struct Case {
    uint8_t locks, kind;
    std::vector<LONG> expect;
  } cases[] = {{0, 0, {1, 2, 4, 9, 16}}, {0x8, 0, {1, 1}},  {0x8, 1, {1, 2}},
               {0x8, 2, {1, 4}},         {0x8, 4, {1, 16}}, {0x18, 2, {1, 2, 4, 9, 16}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.locks) << "/" << int(c.kind));
    ASSERT_NO_FATAL_FAILURE(Store(c.locks, c.kind));
    const int count = Ask(nullptr);
    std::vector<LONG> written(8, -7);
    EXPECT_EQ(Ask(written.data()), count);
    ASSERT_EQ(count, int(c.expect.size()));
    EXPECT_EQ(std::vector<LONG>(written.begin(), written.begin() + count), c.expect);
    EXPECT_EQ(written[count], -7);
  }
  // A stored DEVMODE without a private part is read no further than it goes: the kind counts as 0.
  std::vector<uint8_t> shortDm(sizeof(DEVMODEW), 0);
  Dm(shortDm)->dmSize = sizeof(DEVMODEW);
  Dm(shortDm)->dmSpecVersion = 0x401;
  Dm(shortDm)->dmDriverExtra = 0;
  ASSERT_TRUE(StoreDevmode(shortDm));
  ASSERT_EQ(Stored().size(), sizeof(DEVMODEW));
  ASSERT_NO_FATAL_FAILURE(Lock(0x8));
  EXPECT_EQ(Ask(nullptr), 2);
  std::vector<LONG> written(3, -7);
  EXPECT_EQ(Ask(written.data()), 2);
  EXPECT_EQ(written, (std::vector<LONG>{1, 1, -7}));
  // Without a stored DEVMODE the count stands, and nothing is written.
  ASSERT_TRUE(StoreDevmode({}));
  EXPECT_EQ(Ask(nullptr), 2);
  EXPECT_EQ(Ask(written.data()), 0);
}

// An application sizes its buffer by the first answer (exactly, so that the sanitizer sees a write past it); the
// administrator's limit changes before the second call, which writes no more entries than the first answered and
// answers how many it wrote.
TEST_F(NupList, TheSecondCallWritesNoMoreThanTheFirstAnsweredWhenTheLimitChangedBetween) {
  struct Case {
    uint8_t before, after;  // lock bits
    std::vector<LONG> expect;
  } cases[] = {{0x8, 0, {1, 2}}, {0, 0x8, {1, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " then " << int(c.after));
    ASSERT_NO_FATAL_FAILURE(Store(c.before, 2));
    const int count = Ask(nullptr);
    ASSERT_GT(count, 0);
    auto buffer = std::make_unique<LONG[]>(static_cast<size_t>(count));
    ASSERT_NO_FATAL_FAILURE(Lock(c.after));
    ASSERT_EQ(Ask(buffer.get()), int(c.expect.size()));
    EXPECT_EQ(std::vector<LONG>(buffer.get(), buffer.get() + c.expect.size()), c.expect);
  }
}

// The bound of a fill is the count its own caller (the printer and the calling thread) asked just before, used once.
TEST_F(NupList, AFillIsBoundOnlyByItsOwnCallersCountJustBefore) {
  const std::vector<LONG> limited = {1, 4}, all = {1, 2, 4, 9, 16};
  // Two callers interleaved: A counts under the limit, the limit lifts, B counts the whole list, A fills, B fills.
  ASSERT_NO_FATAL_FAILURE(Store(0x8, 2));
  ASSERT_EQ(Ask(nullptr), 2);
  ASSERT_NO_FATAL_FAILURE(Lock(0));
  std::promise<int> bCounted;
  std::promise<void> aFilled;
  std::vector<LONG> bGot;
  std::thread b([&, aDone = aFilled.get_future()]() mutable {
    const int count = Ask(nullptr);
    bCounted.set_value(count);
    aDone.wait();
    bGot = Fill(count);
  });
  EXPECT_EQ(bCounted.get_future().get(), 5);
  EXPECT_EQ(Fill(2), (std::vector<LONG>{1, 2}));
  aFilled.set_value();
  b.join();
  EXPECT_EQ(bGot, all);

  // Eight other printers asked whole between a count and its fill.
  ASSERT_NO_FATAL_FAILURE(Lock(0x8));
  ASSERT_EQ(Ask(nullptr), 2);
  for (int n = 1; n <= 8; ++n) {
    const std::u16string other = AddPrinter(n);
    ASSERT_EQ(Ask(nullptr, other), 5);
    EXPECT_EQ(Fill(5, other).size(), 5u);
  }
  ASSERT_NO_FATAL_FAILURE(Lock(0));
  EXPECT_EQ(Fill(2), (std::vector<LONG>{1, 2}));

  // A count is used by the fill after it only: a later fill without a count of its own lists everything.
  ASSERT_NO_FATAL_FAILURE(Lock(0x8));
  ASSERT_EQ(Ask(nullptr), 2);
  EXPECT_EQ(Fill(2), limited);
  ASSERT_NO_FATAL_FAILURE(Lock(0));
  EXPECT_EQ(Fill(5), all);
}

// More callers count between a count and its fill than there are bounds kept: the least recently asked count goes
// first, and the bound of the caller that asked last is kept for its fill.
TEST_F(NupList, WithMoreCallersThanBoundsTheLeastRecentlyAskedIsForgottenFirst) {
  std::vector<std::u16string> others;
  for (int n = 1; n <= 8; ++n) others.push_back(AddPrinter(n));
  ASSERT_NO_FATAL_FAILURE(Store(0x8, 2));
  // Seven other printers count without filling, then this one counts under the limit: eight bounds held.
  for (int n = 0; n < 7; ++n) ASSERT_EQ(Ask(nullptr, others[static_cast<size_t>(n)]), 5);
  ASSERT_EQ(Ask(nullptr), 2);
  // An eighth other printer counts: the first other printer's bound makes room.
  ASSERT_EQ(Ask(nullptr, others[7]), 5);
  ASSERT_NO_FATAL_FAILURE(Lock(0));
  EXPECT_EQ(Fill(2), (std::vector<LONG>{1, 2}));
  for (const std::u16string& other : others) EXPECT_EQ(Fill(5, other).size(), 5u);
}

// Answer - a list capability asked twice, as applications ask: the count with no output, then the entries into
// a buffer of that many (width units each) followed by guards that must stay untouched.
template <typename T>
std::vector<T> Answer(const std::u16string& printer, WORD capability, int width, int* count) {
  *count = DeviceCapabilitiesW(printer.c_str(), nullptr, capability, nullptr, nullptr);
  if (*count <= 0) return {};
  const size_t n = static_cast<size_t>(*count) * static_cast<size_t>(width);
  std::vector<T> out(n + static_cast<size_t>(width), T(0x7e7e));
  EXPECT_EQ(DeviceCapabilitiesW(printer.c_str(), nullptr, capability, reinterpret_cast<LPWSTR>(out.data()), nullptr),
            *count)
      << capability;
  for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], T(0x7e7e)) << capability << " wrote past " << n;
  out.resize(n);
  return out;
}

// Names - zero-filled entries of width characters as texts.
std::vector<std::u16string> Names(const std::vector<char16_t>& entries, int width) {
  std::vector<std::u16string> names;
  for (size_t at = 0; at < entries.size(); at += static_cast<size_t>(width)) {
    const char16_t* entry = entries.data() + at;
    size_t length = 0;
    while (length < static_cast<size_t>(width) && entry[length]) ++length;
    for (size_t i = length; i < static_cast<size_t>(width); ++i) EXPECT_EQ(entry[i], 0) << "entry not zero-filled";
    names.emplace_back(entry, length);
  }
  return names;
}

TEST_F(Capabilities, PapersAndBinsOfTheModelWithTheirNamesAndSizes) {
  int count = 0;
  EXPECT_EQ(Answer<uint16_t>(name_, DC_PAPERS, 1, &count), (std::vector<uint16_t>{9, 11, 8, 1, 5, DMPAPER_USER}));
  EXPECT_EQ(Names(Answer<char16_t>(name_, DC_PAPERNAMES, 64, &count), 64),
            (std::vector<std::u16string>{u"A4", u"A5", u"A3", u"Letter", u"Legal", u"Input"}));
  // Sizes in tenths of a millimetre, width first; the user size answers its default, A4.
  EXPECT_EQ(Answer<LONG>(name_, DC_PAPERSIZE, 2, &count),
            (std::vector<LONG>{2100, 2970, 1480, 2100, 2970, 4200, 2159, 2794, 2159, 3556, 2100, 2970}));
  EXPECT_EQ(Answer<uint16_t>(name_, DC_BINS, 1, &count), (std::vector<uint16_t>{7, 1, 3, 2, 256, 4}));
  EXPECT_EQ(Names(Answer<char16_t>(name_, DC_BINNAMES, 24, &count), 24),
            (std::vector<std::u16string>{u"Auto", u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4", u"Bypass"}));
}

TEST_F(Capabilities, ResolutionsArePairsOfDpi) {
  int count = 0;
  EXPECT_EQ(Answer<LONG>(name_, DC_ENUMRESOLUTIONS, 2, &count), (std::vector<LONG>{600, 600, 1200, 1200}));
}

TEST_F(Capabilities, ExtentsAndRotationComeFromTheModelInformation) {
  // Custom sizes from the model's 4,724 x 6,600 to 14,412 x 28,346 dots, in tenths of a millimetre rounded up and
  // kept within the custom-size limits, packed as length over width.
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_MINEXTENT, nullptr, nullptr), 1397 * 65536 + 1000);
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_MAXEXTENT, nullptr, nullptr), 5999 * 65536 + 3050);
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_ORIENTATION, nullptr, nullptr), 90);
}

TEST_F(Capabilities, StaplingIsOfferedOnlyWithAFinisherThatStaples) {
  // Without a finisher only "off" is selectable, and "off" does not count as stapling.
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_STAPLE, nullptr, nullptr), 0);
  ASSERT_TRUE(InstallFinisher(printer_));
  EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_STAPLE, nullptr, nullptr), 1);
}

}  // namespace
}  // namespace hlcs::test
