// Status texts, guidance messages and device names in the fifteen languages, through the text exports.
#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

// The text is filled on success only, so an empty text with ok set means a valid empty answer.
struct TextResult {
  BOOL ok;
  DWORD err;
  std::string text;
};

// The text of the given kind for a kind-1 record holding the codes (and devices).
TextResult StatusText(DWORD kind, DWORD textKind, Record& rec) {
  Record common;
  // The low 16 bits choose the kind of root, while the full value, alert bit included, is handed
  // on to GetStatusString.
  uint32_t k = kind & 0xFFFF;
  StatusTree tree(common.get(), k == 1 ? 1 : k == 2 ? 3 : k == 8 ? 4 : 7, rec.get(), 7);
  char buf[1024];
  DWORD size = sizeof(buf);
  BOOL ok = Lum().GetStatusString(kind, tree.root, 3, textKind, buf, &size);
  // Saved at once, before building the strings can change the last error.
  DWORD err = GetLastError();
  return {ok, err, ok ? std::string(buf) : std::string()};
}

// Kinds 1 and 2 take a string key with marker 0x97, kind 3 a pointer to a 32-bit option number
// with marker 0x96. The failure word keeps a refused call apart from a name that is empty.
std::string Name(DWORD kind, const void* key, DWORD marker, DWORD* err = nullptr) {
  char buf[256];
  DWORD size = sizeof(buf);
  BOOL ok = Lum().GetDeviceName(kind, key, marker, buf, &size);
  if (err) *err = GetLastError();
  return ok ? std::string(buf) : "<fail>";
}

class LumTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Lum().SetLocale("en")); }
  // The language is state of the library shared by all tests, so English is put back for whichever
  // test runs next.
  void TearDown() override { Lum().SetLocale("EN"); }
};

TEST_F(LumTextTest, ReadyTextsAndTheAlertBit) {
  Record rec;
  rec.AddStatus(10001);
  EXPECT_EQ(StatusText(1, 1, rec).text, "Operational");
  // 0x102 has the low byte 2 and so asks for the message, not for the short text.
  EXPECT_EQ(StatusText(1, 0x102, rec).text, "Ready") << "only the low byte of the text kind counts";
  // With the alert bit, code 10001 gives an empty text and success, not the not-found error.
  TextResult alert = StatusText(0x80000001, 2, rec);
  EXPECT_TRUE(alert.ok);
  EXPECT_EQ(alert.text, "");
  TextResult third = StatusText(1, 3, rec);
  EXPECT_FALSE(third.ok);
  EXPECT_EQ(third.err, kNotFound);
  Record none;
  TextResult kind4 = StatusText(4, 1, none);
  EXPECT_TRUE(kind4.ok);
  EXPECT_EQ(kind4.text, "");
}

TEST_F(LumTextTest, SizeExchange) {
  Record rec;
  rec.AddStatus(10001);
  Record common;
  StatusTree tree(common.get(), 1, rec.get());
  DWORD size = 0;
  EXPECT_FALSE(Lum().GetStatusString(1, tree.root, 0x103, 1, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 12u) << "\"Operational\" and its NUL";
  char buf[12];
  // One byte less than needed: the call fails and writes the needed size into the same variable,
  // which the next call then uses as it is.
  size = 11;
  EXPECT_FALSE(Lum().GetStatusString(1, tree.root, 3, 1, buf, &size));
  EXPECT_EQ(size, 12u);
  EXPECT_TRUE(Lum().GetStatusString(1, tree.root, 3, 1, buf, &size));
  EXPECT_STREQ(buf, "Operational");

  StatusTree alert(common.get(), 1, rec.get());
  // Prefilled so that the check below proves the NUL was written. An empty text still needs one
  // byte.
  char one[1] = {'x'};
  size = 1;
  EXPECT_TRUE(Lum().GetStatusString(0x80000001, alert.root, 3, 1, one, &size));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(one[0], '\0');

  size = 0;
  EXPECT_FALSE(Lum().GetDeviceName(1, "Tray 1", 0x97, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 7u);
}

TEST_F(LumTextTest, StatusCodesMapToTextsAndNames) {
  struct Case {
    // The order of the codes does not decide: 41100 wins over the 10001 before it, and the front
    // cover of 40200 is named before that of 40241. Two 40300 name their tray once.
    std::vector<uint32_t> codes;
    // Devices on the record can add to or enable a message: with 104 a misfeed also names the
    // Large Capacity Tray, and 30343 finds its tray through device 38.
    std::vector<uint32_t> devices;
    const char* shortText;  // null: both texts fail with the not-found error
    const char* message;    // null: the message fails with the not-found error
  } cases[] = {
      {{41201, 41301}, {}, "No Paper", "Load paper in the indicated paper source tray.\nTray 1, Tray 2"},
      {{10001, 41100}, {}, "Tray Not Detected",
       "The indicated paper source tray is not set correctly.\nPush it in fully.\nBypass Tray"},
      {{40300, 40300}, {}, "Output Tray Full", "The indicated paper output tray is full. \nRemove the prints.\nCopy Tray"},
      {{40352}, {}, "Output Tray Full", "The indicated paper output tray is full. \nRemove the prints.\nMailbox Tray 2"},
      {{30342}, {}, "Operational", nullptr},
      {{30343}, {38}, "Operational", "The following paper output tray(s) is full: \nFinisher Shift Tray 2"},
      {{30342}, {38}, "Operational", nullptr},  // 32 names no output tray
      {{30350}, {}, "Operational", nullptr},
      {{40241, 40200}, {}, "Cover Open", "Close the indicated cover.\nFront Cover, Finisher Front Cover"},
      {{42000}, {104}, "Paper Misfeed",
       "Open the indicated cover, and then remove any jammed paper.\nFront Cover, Large Capacity Tray"},
      {{42000}, {}, "Paper Misfeed", "Open the indicated cover, and then remove any jammed paper.\nFront Cover"},
      {{10023, -254u, 40300}, {}, "No Response from Machine", "Check the cable, power cord, and main switch."},
      {{41000}, {}, "Cover Open", "Close the paper tray cover."},
      {{12000}, {}, "Operational", "LCT Cover is open."},
      {{30303}, {}, "In Use", "The machine is being used by another function.\nPrinting starts when it has finished."},
      {{30302}, {}, nullptr, nullptr},  // selected, but no text of its own
      {{10006}, {}, "Operational", "Toner is almost empty."},
  };
  for (const Case& c : cases) {
    Record rec;
    for (uint32_t code : c.codes) rec.AddStatus(code);
    for (uint32_t d : c.devices) rec.AddDevice(d);
    // Both texts are asked of the same record, since one can exist without the other: 30342 has a
    // short text but no message.
    TextResult s = StatusText(1, 1, rec);
    if (c.shortText) {
      EXPECT_TRUE(s.ok) << c.codes[0];
      EXPECT_EQ(s.text, c.shortText) << c.codes[0];
    } else {
      EXPECT_FALSE(s.ok) << c.codes[0];
      EXPECT_EQ(s.err, kNotFound) << c.codes[0];
    }
    TextResult m = StatusText(1, 2, rec);
    if (c.message) {
      EXPECT_TRUE(m.ok) << c.codes[0] << " " << std::hex << m.err;
      EXPECT_EQ(m.text, c.message) << c.codes[0];
    } else {
      EXPECT_FALSE(m.ok) << c.codes[0];
      EXPECT_EQ(m.err, kNotFound) << c.codes[0];
    }
  }
}

TEST_F(LumTextTest, ServiceCodesAndAlertMessages) {
  // The guidance of a service call ends with the service code its status text carries, when it carries one.
  const std::string callService =
      "Turn the main switch off, then on. \nIf this message appears again, please call your service center.\n";
  const struct {
    uint32_t code;
    // The service code is taken from "SC" to the end of this text, so "SC542 OCCURRED" keeps its
    // last word, and the S of "SERVICE" does not count as a start. Without a code the message ends
    // at its line break.
    const char* item;
    std::string message;
  } calls[] = {
      {40800, "ERROR SC542 OCCURRED", callService + "SC542 OCCURRED"},
      {50199, "SERVICE CALL SC990", callService + "SC990"},
      {50199, "NO CODE", callService},
  };
  for (const auto& c : calls) {
    Record rec;
    rec.AddStatus(c.code, c.item);
    EXPECT_EQ(StatusText(1, 1, rec).text, "Call Service Center") << c.item;
    EXPECT_EQ(StatusText(1, 2, rec).text, c.message) << c.item;
  }

  Record toner;
  toner.AddStatus(10006);
  // The alert message for 10006 is longer than the one the main table gives for the same code.
  EXPECT_EQ(StatusText(0x80000001, 2, toner).text, "Toner is almost empty.\nPlease keep a spare Toner Cartridge handy.");
  Record offline;
  offline.AddStatus(10002);  // no alert message: the main table answers
  EXPECT_EQ(StatusText(0x80000001, 2, offline).text, "Press the Online key on the Operation Panel to enable printing.");
}

TEST_F(LumTextTest, LongNameListsAreCut) {
  ASSERT_TRUE(Lum().SetLocale("ES"));
  Record rec;
  // The Spanish name has 40 characters, so twenty of them make at least 800 and pass the limit of
  // 511. Repeated cover names are not merged, unlike the repeated output tray above.
  for (int i = 0; i < 25; ++i) rec.AddStatus(40241);  // twenty selected, each naming the same cover
  TextResult m = StatusText(1, 2, rec);
  ASSERT_TRUE(m.ok);
  const std::string head = "Cierre la cubierta indicada.\n";
  ASSERT_EQ(m.text.compare(0, head.size(), head), 0);
  // The limit applies to the joined names alone; the guidance line in front is not counted.
  EXPECT_EQ(m.text.size(), head.size() + 511) << "the joined names stop at 511 characters";
  EXPECT_EQ(m.text.compare(head.size(), 40, "Cubierta frontal de la unidad de acabado"), 0);
}

TEST_F(LumTextTest, DeviceNames) {
  DWORD err = 0;
  EXPECT_EQ(Name(1, "Tray 1", 0x97), "Tray 1");
  EXPECT_EQ(Name(1, "Interposer Tray", 0x97), "Interposer Tray");
  EXPECT_EQ(Name(2, "Mailbox Tray 9", 0x97), "Mailbox Tray 9");
  int32_t option = 291;
  EXPECT_EQ(Name(3, &option, 0x96), "Auto Document Feeder");
  option = 449;
  EXPECT_EQ(Name(3, &option, 0x96), "Punch Unit: 4 holes");
  struct Bad {
    DWORD kind;
    const void* key;
    DWORD marker;
  };
  // An option without a name fails in English, whereas the Japanese test below gets success and an
  // empty name for option 306.
  int32_t noName = 311;
  // Each row breaks one thing: the kind, the marker, the letter case, a name belonging to the
  // other kind, or a null key. The option variable still holds 449, a valid key, so its row fails
  // through the marker alone.
  Bad bad[] = {{0, "Tray 1", 0x97}, {1, "Tray 1", 0x96}, {1, "tray 1", 0x97}, {2, "Tray 1", 0x97},
               {3, &noName, 0x96},  {3, &option, 0x97},  {4, "Tray 1", 0x97}, {1, nullptr, 0x97}};
  for (const Bad& b : bad) {
    EXPECT_EQ(Name(b.kind, b.key, b.marker, &err), "<fail>") << b.kind;
    EXPECT_EQ(err, ERROR_INVALID_PARAMETER) << b.kind;
  }
}

TEST_F(LumTextTest, LanguagesAndTheirCodePages) {
  EXPECT_TRUE(Lum().SetLocale("fi"));
  // The key stays the English name in every language; only the answer is translated.
  EXPECT_EQ(Name(1, "Tray 1", 0x97), "Lokero 1");
  // The longer code is not shortened to the known "FI".
  EXPECT_FALSE(Lum().SetLocale("FIN"));
  EXPECT_EQ(GetLastError(), kUnknownLocale);
  EXPECT_EQ(Name(1, "Tray 1", 0x97), "Lokero 1") << "an unknown code keeps the language";

  // Czech in code page 1250.
  ASSERT_TRUE(Lum().SetLocale("cs"));
  // The bytes e1 and ed are the accented a and i in this code page, so the text is not UTF-8.
  EXPECT_EQ(Name(1, "Tray 1", 0x97), "Z\xe1sobn\xedk 1");

  // Japanese in code page 932, with its own separator.
  ASSERT_TRUE(Lum().SetLocale("JP"));
  int32_t option = 306;
  char buf[8] = "x";
  DWORD size = sizeof(buf);
  EXPECT_TRUE(Lum().GetDeviceName(3, &option, 0x96, buf, &size));
  // Size 1 is the NUL alone: the call succeeds with an empty name.
  EXPECT_EQ(size, 1u) << "no Japanese name for this option";
  Record rec;
  rec.AddStatus(41201);
  rec.AddStatus(41301);
  TextResult m = StatusText(1, 2, rec);
  ASSERT_TRUE(m.ok);
  WCHAR wide[256] = {};
  int n = MultiByteToWideChar(932, 0, m.text.c_str(), -1, wide, 256);
  ASSERT_GT(n, 0);
  std::u16string w(wide);
  // Searched for and not compared whole, because the guidance text stands around the names. The
  // two trays are joined by U+30FB instead of the comma and space used in English.
  EXPECT_NE(w.find(u"\u30c8\u30ec\u30a41\u30fb\u30c8\u30ec\u30a42"), std::u16string::npos);

  // Every language gives every short text and name.
  for (const char* code : {"JP", "EN", "DE", "FR", "IT", "ES", "NL", "SV", "DA", "NO", "CS", "HU", "PT", "PL", "FI"}) {
    ASSERT_TRUE(Lum().SetLocale(code)) << code;
    Record r;
    r.AddStatus(41201);
    TextResult s = StatusText(1, 1, r);
    EXPECT_TRUE(s.ok) << code;
    EXPECT_FALSE(s.text.empty()) << code;
    EXPECT_EQ(StatusText(1, 2, r).ok, TRUE) << code;
    // Checks that the call succeeds; an empty name would pass here too.
    EXPECT_NE(Name(2, "Copy Tray", 0x97), "<fail>") << code;
  }
}

TEST(LumResources, BitmapsAndVersion) {
  HBITMAP bmp = Lum().LoadBitmap("BM_POINT_12_B");
  EXPECT_NE(bmp, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  // The caller owns the loaded bitmap and has to delete it.
  if (bmp) DeleteObject(bmp);
  EXPECT_EQ(Lum().LoadBitmap("BM_NOT_THERE"), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  BYTE info[32] = {};
  // The structure's size goes into its first four bytes before the call; the version is read back
  // from offset 4.
  Put32(info, 0, 32);
  ASSERT_TRUE(Lum().GetDllVersion(info));
  EXPECT_EQ(Get32(info, 4), 0x01010100u);
}

}  // namespace
}  // namespace lumdat::test
