// hlcsexc's copy-guard and user-macro status items through HLCSDrvGetStatus and HLCSDrvSetStatus.
#include <cstring>
#include <string>

#include "exc_fixture.h"
#include "record/setting_ids.h"
#include "status_records_b.h"

namespace hlcs::test {
namespace {

using namespace exc::records;
namespace Setting = core::Setting;

enum : uint32_t { kGuardOff = 0, kGuardOnly = 1, kGuardPattern = 2, kGuardPatternAndGuard = 3 };

class PresetItemsTest : public ExcTest {
 protected:
  SwitchRecord Macros(uint32_t id) {
    SwitchRecord r{};
    EXPECT_EQ(api_.GetStatus(id, 262, &r, 1), 32);
    return r;
  }
  int32_t SetMacros(uint32_t id, uint32_t print, uint32_t balance, uint32_t user, uint32_t on) {
    SwitchRecord r{1, print, balance, user, {}, on};
    return api_.SetStatus(id, 262, &r, nullptr, 0);
  }
};

// No model key names the copy-guard settings, and the merge's repair keeps their defaults: copy guard alone is
// refused by its check after the propagation, a pattern by its colour and density (checked before the font, so a
// missing font family does not answer 8), a pattern with copy guard by its font size's range (a model item no model
// key can name). The text and font are checked before the sizes: a missing font family is told apart (error 8)
// from a text that fills its field or an empty font name (error 7). Every refusal leaves the settings as they were;
// switching off is taken.
TEST_F(PresetItemsTest, CopyGuardRefusals) {
  uint32_t id = Open(16);
  const std::vector<uint8_t> before = Devmode(id);
  struct Case {
    const char* name;
    uint32_t mode;
    size_t textLength;
    const char* font;
    int error;
  } const cases[] = {
      {"copy guard alone", kGuardOnly, 4, "DejaVu Sans", 7},
      {"unknown mode", 4, 4, "DejaVu Sans", 7},
      {"64 characters, no such font", kGuardPatternAndGuard, 64, "No Such Family", 8},
      {"65 characters", kGuardPatternAndGuard, 65, "No Such Family", 7},
      {"no font", kGuardPatternAndGuard, 4, "", 7},
      {"pattern: colour and density before the font", kGuardPattern, 4, "No Such Family", 7},
      {"pattern with copy guard", kGuardPatternAndGuard, 4, "DejaVu Sans", 7},
  };
  for (const Case& c : cases) {
    CopyGuardRecord r{};
    r.version = 1;
    r.mode = c.mode;
    std::memset(r.text, 'c', c.textLength);
    std::strcpy(r.font, c.font);
    r.point = 100;
    EXPECT_EQ(api_.SetStatus(id, 55, &r, nullptr, 0), -1) << c.name;
    EXPECT_EQ(api_.GetLastError(id), c.error) << c.name;
    EXPECT_EQ(Field(Devmode(id), Setting::pdmFuncSelectCopyProtect), Field(before, Setting::pdmFuncSelectCopyProtect))
        << c.name;
  }
  const std::vector<uint8_t> after = Devmode(id);
  for (uint32_t setting : {Setting::pdmFuncSelectCopyProtect, Setting::pdmCopyProtectFuncSelectCopyGuard,
                           Setting::pdmCopyProtectColor, Setting::pdmCopyProtectDensity})
    EXPECT_EQ(Field(after, setting), Field(before, setting)) << setting;
  EXPECT_EQ(FieldText(after, Setting::pdmCopyProtectChar), FieldText(before, Setting::pdmCopyProtectChar));
  CopyGuardRecord off{};
  off.version = 1;
  EXPECT_EQ(api_.SetStatus(id, 55, &off, nullptr, 0), 0) << api_.GetLastError(id);
  // The copy-guard function is not available (capability 84): its get answers nothing.
  EXPECT_EQ(api_.GetCaps(id, 84, nullptr), 0);
  EXPECT_EQ(api_.GetStatus(id, 55, &off, 1), -1);
}

// User macros: the interface's own quality set (160) is saved as user quality entry 128 and counts as macros in
// use, which the colour items of a printer offering user macros wait for. The printer here offers no print or
// balance macros.
TEST_F(PresetItemsTest, UserMacrosAndTheInterfacesOwnQualitySet) {
  InstallWithItem("Macros",
                  "*OpenUI *KPD_IDC_USER_QUALITY_EDIT_BRIGHTNESS: Numeric\n"
                  "*NumericValue: 0 \"0 0 -50 50 1 1 1 1\"\n"
                  "*CloseUI: *KPD_IDC_USER_QUALITY_EDIT_BRIGHTNESS\n",
                  "", {"KPD_RADIOLIST_3", "KPD_RADIOLIST_4"});
  WritePrivateProfileStringW(u"Macros", u"QualityList128", u"C:\\own.rsq", kUserIni);
  uint32_t id = Open(16, "Macros");
  ObjectColorRecord brightness{};
  brightness.version = 1;
  brightness.value = 5;
  EXPECT_EQ(api_.SetStatus(id, 40, &brightness, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 1000);
  constexpr uint32_t kOwnQuality = 160;
  ASSERT_EQ(SetMacros(id, 0, 0, kOwnQuality, 1), 0) << api_.GetLastError(id);
  SwitchRecord got = Macros(id);
  EXPECT_EQ(got.third, kOwnQuality);
  EXPECT_EQ(got.on, 1u);
  EXPECT_FALSE(ReadHostFile(root_.Host("c/own.rsq")).empty());
  EXPECT_EQ(api_.SetStatus(id, 40, &brightness, nullptr, 0), 0) << api_.GetLastError(id);
  // A stored quality set of the list, then one the model does not offer.
  constexpr uint32_t kSecondSet = 33;
  ASSERT_EQ(SetMacros(id, 0, 0, kSecondSet, 1), 0) << api_.GetLastError(id);
  EXPECT_EQ(Macros(id).third, kSecondSet);
  EXPECT_EQ(SetMacros(id, 0, 0, 45, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  EXPECT_EQ(Macros(id).third, kSecondSet);
  // Switched off without print or balance macros to choose: only the switch changes.
  ASSERT_EQ(SetMacros(id, 0, 0, 0, 0), 0) << api_.GetLastError(id);
  got = Macros(id);
  EXPECT_EQ(got.on, 0u);
  EXPECT_EQ(got.third, kSecondSet);
  EXPECT_EQ(api_.SetStatus(id, 40, &brightness, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 1000);
}

// With print and balance macros offered, switching user macros off takes both; a balance macro resets the user
// quality set to the first.
TEST_F(PresetItemsTest, UserMacrosOffTakeThePrintAndBalanceMacros) {
  InstallWithItem("Macros",
                  "*OpenUI *KPD_RADIOLIST_3: PickOne\n"
                  "*KPD_RADIOLIST_3: IDList { IDC_PRINTQUALITY_RADIO_STANDARD IDC_PRINTQUALITY_RADIO_DTP }\n"
                  "*DefaultKPD_RADIOLIST_3: IDC_PRINTQUALITY_RADIO_STANDARD\n"
                  "*CloseUI: *KPD_RADIOLIST_3\n"
                  "*OpenUI *KPD_RADIOLIST_4: PickOne\n"
                  "*KPD_RADIOLIST_4: IDList { IDC_PRINTQUALITY_RADIO_FINE IDC_PRINTQUALITY_RADIO_FAST }\n"
                  "*DefaultKPD_RADIOLIST_4: IDC_PRINTQUALITY_RADIO_FINE\n"
                  "*CloseUI: *KPD_RADIOLIST_4\n");
  uint32_t id = Open(16, "Macros");
  ASSERT_GT(api_.GetCaps(id, 266, nullptr), 0);
  ASSERT_GT(api_.GetCaps(id, 268, nullptr), 0);
  constexpr uint32_t kDtp = 2, kFast = 17, kFirstSet = 32, kThirdSet = 34;
  ASSERT_EQ(SetMacros(id, 0, 0, kThirdSet, 1), 0) << api_.GetLastError(id);
  ASSERT_EQ(SetMacros(id, kDtp, kFast, 0, 0), 0) << api_.GetLastError(id);
  SwitchRecord got = Macros(id);
  EXPECT_EQ(got.value, kDtp);
  EXPECT_EQ(got.second, kFast);
  EXPECT_EQ(got.third, kFirstSet);
  EXPECT_EQ(got.on, 0u);
  for (auto [print, balance] : {std::pair{7u, kFast}, std::pair{kDtp, 5u}}) {
    EXPECT_EQ(SetMacros(id, print, balance, 0, 0), -1) << print << " " << balance;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  EXPECT_EQ(Macros(id).value, kDtp);
}

// With balance macros but no print macros offered, the user macros read as off while any set other than the
// interface's own is chosen; the settings keep them on.
TEST_F(PresetItemsTest, WithOnlyBalanceMacrosTheSwitchReadsOnOnlyForTheOwnQualitySet) {
  InstallWithItem("Balance",
                  "*OpenUI *KPD_RADIOLIST_4: PickOne\n"
                  "*KPD_RADIOLIST_4: IDList { IDC_PRINTQUALITY_RADIO_FINE IDC_PRINTQUALITY_RADIO_FAST }\n"
                  "*DefaultKPD_RADIOLIST_4: IDC_PRINTQUALITY_RADIO_FINE\n"
                  "*CloseUI: *KPD_RADIOLIST_4\n",
                  "", {"KPD_RADIOLIST_3"});
  WritePrivateProfileStringW(u"Balance", u"QualityList128", u"C:\\own.rsq", kUserIni);
  uint32_t id = Open(16, "Balance");
  ASSERT_LE(api_.GetCaps(id, 266, nullptr), 0);
  ASSERT_GT(api_.GetCaps(id, 268, nullptr), 0);
  constexpr uint32_t kSecondSet = 33, kOwnQuality = 160;
  ASSERT_EQ(SetMacros(id, 0, 0, kSecondSet, 1), 0) << api_.GetLastError(id);
  SwitchRecord got = Macros(id);
  EXPECT_EQ(got.third, kSecondSet);
  EXPECT_EQ(got.on, 0u);
  EXPECT_EQ(Field(Devmode(id), Setting::pdmUseUserMacro), 1);
  ASSERT_EQ(SetMacros(id, 0, 0, kOwnQuality, 1), 0) << api_.GetLastError(id);
  got = Macros(id);
  EXPECT_EQ(got.third, kOwnQuality);
  EXPECT_EQ(got.on, 1u);
}

}  // namespace
}  // namespace hlcs::test
