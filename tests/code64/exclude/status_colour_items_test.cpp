// hlcsexc's colour items with their per-object variants, index rotation and page separation through
// HLCSDrvGetStatus and HLCSDrvSetStatus.
#include <cstring>
#include <string>

#include "exc_fixture.h"
#include "record/setting_ids.h"
#include "status_records_b.h"

namespace hlcs::test {
namespace {

using namespace exc::records;
namespace Setting = core::Setting;

// Brightness and contrast in -50 to 50, and the adjustment per kind of object.
constexpr char kColourItems[] =
    "*OpenUI *KPD_IDC_USER_QUALITY_EDIT_BRIGHTNESS: Numeric\n"
    "*NumericValue: 0 \"0 0 -50 50 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_EDIT_BRIGHTNESS\n"
    "*OpenUI *KPD_IDC_USER_QUALITY_EDIT_CONTRAST: Numeric\n"
    "*NumericValue: 0 \"0 0 -50 50 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_EDIT_CONTRAST\n"
    "*OpenUI *KPD_RADIOLIST_13: PickOne\n"
    "*KPD_RADIOLIST_13: IDList { IDC_USER_QUALITY_RADIO_ALL IDC_USER_QUALITY_RADIO_OBJECT }\n"
    "*DefaultKPD_RADIOLIST_13: IDC_USER_QUALITY_RADIO_ALL\n"
    "*CloseUI: *KPD_RADIOLIST_13\n"
    "*OpenUI *KPD_RADIOLIST_14: PickOne\n"
    "*KPD_RADIOLIST_14: IDList { IDC_USER_QUALITY_RADIO_TEXT IDC_USER_QUALITY_RADIO_LINE IDC_USER_QUALITY_RADIO_PHOTO }\n"
    "*DefaultKPD_RADIOLIST_14: IDC_USER_QUALITY_RADIO_TEXT\n"
    "*CloseUI: *KPD_RADIOLIST_14\n";

enum : uint32_t { kAdjustWholePage = 0, kAdjustPerObject = 1 };
enum : uint32_t { kTextObject = 0, kLineObject = 1 };

class ColourItemsTest : public ExcTest {
 protected:
  // OpenColour - the sample with the colour items and without its user quality switch, so that the colour items
  // wait for no user quality set.
  uint32_t OpenColour() {
    InstallWithItem("Colour", kColourItems, "", {"KPD_IDC_PRINTQUALITY_CHOICE_USER"});
    return Open(16, "Colour");
  }
  ObjectColorRecord Colour(uint32_t id, uint32_t item) {
    ObjectColorRecord r{};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r;
  }
  int32_t SetColour(uint32_t id, uint32_t item, int16_t value) {
    ObjectColorRecord r{};
    r.version = 1;
    r.value = value;
    return api_.SetStatus(id, item, &r, nullptr, 0);
  }
  int32_t SetValue(uint32_t id, uint32_t item, uint32_t value) {
    ValueRecord r{1, value, {}};
    return api_.SetStatus(id, item, &r, nullptr, 0);
  }
  uint32_t Value(uint32_t id, uint32_t item) {
    ValueRecord r{1, 0xdeadbeef, {}};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r.value;
  }
};

// Adjusted per object, a colour set writes the variant of the chosen kind of object and leaves the setting itself.
TEST_F(ColourItemsTest, AdjustedPerObjectASetWritesTheObjectsVariant) {
  uint32_t id = OpenColour();
  for (uint32_t item : {40u, 41u}) {
    ASSERT_EQ(SetValue(id, 38, kAdjustWholePage), 0) << api_.GetLastError(id);
    ASSERT_EQ(SetColour(id, item, -7), 0) << item << ": " << api_.GetLastError(id);
    EXPECT_EQ(Colour(id, item).value, -7) << item;
    ASSERT_EQ(SetValue(id, 38, kAdjustPerObject), 0) << api_.GetLastError(id);
    ASSERT_EQ(SetValue(id, 257, kLineObject), 0) << api_.GetLastError(id);
    ASSERT_EQ(SetColour(id, item, 20), 0) << item << ": " << api_.GetLastError(id);
    const ObjectColorRecord got = Colour(id, item);
    EXPECT_EQ(got.value, -7) << item;
    EXPECT_EQ(got.line, 20) << item;
    // Outside the model's range: refused, the variant keeps its value.
    EXPECT_EQ(SetColour(id, item, 51), -1) << item;
    EXPECT_EQ(api_.GetLastError(id), 7);
    EXPECT_EQ(Colour(id, item).line, 20) << item;
    ASSERT_EQ(SetValue(id, 257, kTextObject), 0);
  }
}

// No model item can carry the colour mode, saturation, balance, colour revision or colour matching: their sets
// are refused before their handlers, their gets still answer. A settings file gives each setting and its text,
// line and image variants a value of its own, so every field of a get shows which setting it was read from.
TEST_F(ColourItemsTest, ColourSettingsNoModelDescribesAreReadOnly) {
  uint32_t id = OpenColour();
  WriteHostFile(root_.Host("c/colour.rsd"),
                "[HLCS Colour]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n"
                "pdmColorMode=3\r\nwdmColorModeText=1\r\nwdmColorModeLine=2\r\nwdmColorModeImage=4\r\n"
                "pdmSaturation=-5\r\nwdmSaturationText=6\r\nwdmSaturationLine=-7\r\nwdmSaturationImage=8\r\n"
                "pdmQualityFuncColorRevision=1\r\nwdmQualityFuncLineColorRevision=1\r\n"
                "pdmColorBalanceR=1\r\npdmColorBalanceG=2\r\npdmColorBalanceB=3\r\n"
                "wdmColorBalanceRText=4\r\nwdmColorBalanceGText=5\r\nwdmColorBalanceBText=6\r\n"
                "wdmColorBalanceRLine=-1\r\nwdmColorBalanceGLine=-2\r\nwdmColorBalanceBLine=-3\r\n"
                "wdmColorBalanceRImage=-4\r\nwdmColorBalanceGImage=-5\r\nwdmColorBalanceBImage=-6\r\n");
  uint8_t file[824] = {};
  file[0] = 1;
  std::strcpy(reinterpret_cast<char*>(file + 4), "C:\\colour.rsd");
  ASSERT_EQ(api_.SetStatus(id, 1, file, nullptr, 0), 0) << api_.GetLastError(id);
  struct Case {
    uint32_t item;
    int16_t value, text, line, image;
  } const cases[] = {{39, 3, 1, 2, 4}, {42, -5, 6, -7, 8}, {46, 1, 0, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetColour(id, c.item, 2), -1) << c.item;
    EXPECT_EQ(api_.GetLastError(id), 2) << c.item;
    const ObjectColorRecord got = Colour(id, c.item);
    EXPECT_EQ(got.value, c.value) << c.item;
    EXPECT_EQ(got.text, c.text) << c.item;
    EXPECT_EQ(got.line, c.line) << c.item;
    EXPECT_EQ(got.image, c.image) << c.item;
  }
  ColorBalanceRecord balance{};
  balance.version = 1;
  EXPECT_EQ(api_.SetStatus(id, 43, &balance, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
  ASSERT_EQ(api_.GetStatus(id, 43, &balance, 1), 32);
  const int16_t expected[12] = {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6};
  EXPECT_EQ(std::memcmp(balance.rgb, expected, sizeof expected), 0)
      << balance.rgb[0] << " " << balance.rgb[1] << " " << balance.rgb[2] << " | " << balance.text[0] << " "
      << balance.text[1] << " " << balance.text[2] << " | " << balance.line[0] << " " << balance.line[1] << " "
      << balance.line[2] << " | " << balance.image[0] << " " << balance.image[1] << " " << balance.image[2];
  // Colour matching is never offered: the intent and the matching mode answer neither a set nor a get.
  for (uint32_t item : {267u, 269u}) {
    EXPECT_EQ(SetColour(id, item, 1), -1) << item;
    EXPECT_EQ(api_.GetLastError(id), 7) << item;
    ObjectColorRecord r{};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), -1) << item;
    EXPECT_EQ(api_.GetLastError(id), 100) << item;
  }
}

// Index rotation needs index paper: a model whose media offer index paper (and which offers the index tabs the
// sample marks as not on its printer).
TEST_F(ColourItemsTest, IndexRotationNeedsIndexPaper) {
  std::string model = SampleModelWith("", "", {"KPD_IDC_OTHERS_CHOICE_INDEX", "KPD_IDC_OTHERS_CHOICE_INDEX_ROTATION"});
  const std::string film = "*KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_TRANSPARENCY: \"TRANSPARENCY\"\n";
  const size_t at = model.find(film);
  ASSERT_NE(at, std::string::npos);
  model.insert(at + film.size(), "*KPD_IDC_PRESET_CHOICE_MEDIATYPE IDS_MEDIATYPE_INDEX: \"INDEX\"\n");
  WriteHostFile(root_.Host("index.dat"), model);
  ASSERT_TRUE(InstallPrinter("Index", root_.Host("index.dat").c_str(), nullptr, ModuleDir().c_str()));
  uint32_t id = Open(16, "Index");
  // On plain paper: refused with error 15, nothing changed.
  EXPECT_EQ(SetValue(id, 62, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 15);
  EXPECT_EQ(Value(id, 62), 0u);
  constexpr uint32_t kIndexPaper = 272;
  ASSERT_EQ(SetValue(id, 3, kIndexPaper), 0) << api_.GetLastError(id);
  for (uint32_t value : {2u, 1u, 0u}) {
    ASSERT_EQ(SetValue(id, 62, value), 0) << value << ": " << api_.GetLastError(id);
    EXPECT_EQ(Value(id, 62), value);
    const std::vector<uint8_t> dm = Devmode(id);
    EXPECT_EQ(Field(dm, Setting::pdmExtOutputIndexRotation), value != 0) << value;
    EXPECT_EQ(Field(dm, Setting::pdmExtOutputShiftPrint), value == 2) << value;
  }
  EXPECT_EQ(SetValue(id, 62, 3), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
}

TEST_F(ColourItemsTest, PageSeparationNeedsItsInterfaceFunction) {
  uint32_t id = Open(16);
  EXPECT_EQ(SetValue(id, 73, 1), -1);
  ValueRecord r{1, 0, {}};
  EXPECT_EQ(api_.GetStatus(id, 73, &r, 1), -1);
  SetModelIniKey(u"HLCSAPIFunc1", u"512");
  ASSERT_EQ(SetValue(id, 73, 1), 0) << api_.GetLastError(id);
  EXPECT_EQ(Value(id, 73), 1u);
  EXPECT_EQ(SetValue(id, 73, 2), -1);
  EXPECT_EQ(Value(id, 73), 1u);
  ASSERT_EQ(SetValue(id, 73, 0), 0);
  EXPECT_EQ(Value(id, 73), 0u);
}

}  // namespace
}  // namespace hlcs::test
