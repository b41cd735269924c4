// The public DEVMODE: version and copy rules, field validation, merge, transfer into settings, library variants.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/units.h"
#include "condition_fixture.h"
#include "devmode/public_apply.h"
#include "devmode/public_devmode.h"
#include "devmode/public_fields.h"
#include "devmode/public_merge.h"
#include "devmode/public_validate.h"
#include "library_variants.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/custom_sizes.h"
#include "rules/public_acceptance.h"
#include "session/process.h"
#include "session/session_cache.h"

namespace hlcs::test {
namespace {

using namespace core;

// ---- versions and copies ---------------------------------------------------------------------------------

// A DEVMODE as an application hands it over: exactly `bytes` long (its declared extent unless cut short),
// public bytes 0x10 + i, private bytes 0x80 + i, and block bases that lie.
std::vector<uint8_t> SourceDevmode(uint16_t size, uint16_t extra, uint16_t spec, uint16_t driver, uint32_t bytes = 0) {
  // A length of 0 stands for the declared extent, size + extra, so the buffer ends exactly where
  // the header says it does. Another value makes it shorter or longer than declared without
  // touching the header fields.
  std::vector<uint8_t> v(bytes ? bytes : size + extra);
  // The cast wraps at 256 and i counts from the start of the buffer in both parts. Over 220 public
  // bytes the values run from 0x10 to 0xEB, so a copied public byte can't be mistaken for the 0xEE
  // fill of Destination.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i < size ? 0x10 + i : 0x80 + i);
  // A field that doesn't fit completely is dropped, which keeps the writes inside a buffer that
  // was cut short. With 70 bytes the size at 68 still fits (68 + 2 = 70), while the extra at 70
  // does not.
  auto put = [&v](size_t at, uint16_t x) {
    if (at + 2 <= v.size()) std::memcpy(v.data() + at, &x, 2);
  };
  put(64, spec);
  put(66, driver);
  put(68, size);
  put(70, extra);
  // The private part starts at `size` here but at 220 in a settings record, so each base offset is
  // shifted by the difference. For a size of 188 that is 32 bytes lower. The value 0x7777 differs
  // from the fixed bases, so a base taken over from the source would show up.
  for (uint32_t at : {kOffBase1, kOffBase2, kOffBase3}) put(size + at - kPublicDevmodeSize, 0x7777);
  return v;
}

// A destination record of this driver: its first 1,236 bytes 0xEE, the rest 0xDD, its own header fields.
struct Destination {
  SettingsRecord r{};
  Destination() {
    // The two fills tell the regions apart: 0xEE that survives means the DEVMODE byte was not
    // copied, and a changed 0xDD means a write went beyond the DEVMODE.
    std::memset(r.bytes, 0xEE, kDevmodeSize);
    std::memset(r.bytes + kDevmodeSize, 0xDD, kSettingsRecordSize - kDevmodeSize);
    StoreU16(&r, 64, 0x0401);
    StoreU16(&r, 66, 0x0400);
    StoreU16(&r, 68, 220);
    StoreU16(&r, 70, 1016);
    // The bases have to be right before the copy as well, because the copy test checks them in the
    // refused cases too, where nothing may have been written.
    RestampBlockBases(&r);
  }
};

TEST(PublicDevmodeVersion, SizeImpliesTheVersionElseTheStoredOne) {
  // The stored 0x0999 shows that for 188, 212 and 220 bytes the size alone decides. A size of 300
  // falls back to the stored version, and 96 with a stored 0 gives 0, meaning no version could be
  // determined.
  struct Case { uint16_t size, stored, expect; } cases[] = {
      {188, 0x0999, 0x0320}, {212, 0x0999, 0x0400}, {220, 0x0999, 0x0401}, {300, 0x0500, 0x0500}, {96, 0, 0}};
  for (const auto& c : cases) {
    // The buffer is 220 bytes for every size, so the header fields are present even for the
    // 96-byte case.
    auto dm = SourceDevmode(c.size, 0, c.stored, 0, 220);
    EXPECT_EQ(GetDevmodeSpecVersion(dm.data()), c.expect) << c.size;
  }
  EXPECT_EQ(GetDevmodeSpecVersion(nullptr), 0);
}

// The result is the number of bytes copied, public plus private, or -1. The private part is capped
// at 1016: a 3.20 source with 2000 extra bytes gives 188 + 1016 = 1204. A size of 300 gives 220 +
// 1016 = 1236, since no more than the current public part is taken.
TEST(PublicDevmodeCopy, VersionsSizesAndExtentsDecideWhatIsCopied) {
  enum Fn { kConvert, kCopy };
  struct Case {
    const char* what;
    // The two entry points differ in what they accept. The conversion refuses the 212-byte layout
    // that the copy takes, and it accepts a private part that is cut short: 600 bytes with a
    // public size of 188 leave 412 private bytes, and the result is 600.
    Fn fn;
    uint16_t size, extra, spec, driver;
    uint32_t bytes;  // length of the caller's buffer; 0: exactly the declared extent, not passed
    int32_t result;
    // These are checked separately from the result, because -1 doesn't mean that nothing was
    // written. A foreign driver version or private part size returns -1 after the 220 public bytes
    // have been copied.
    uint32_t publicCopied, privateCopied;
  } cases[] = {
      {"3.20 layout", kConvert, 188, 0, 0x0320, 0x0300, 0, 188, 188, 0},
      {"3.20 layout through the copy", kCopy, 188, 1016, 0x0320, 0x0300, 0, 1204, 188, 1016},
      {"3.20 layout with a larger private part", kConvert, 188, 2000, 0x0320, 0x0300, 0, 1204, 188, 1016},
      {"current size converted", kConvert, 220, 1016, 0x0401, 0x0400, 0, 1236, 220, 1016},
      {"4.00 size refused by the conversion", kConvert, 212, 1016, 0x0400, 0x0400, 0, -1, 0, 0},
      {"4.00 size copied", kCopy, 212, 1016, 0x0400, 0x0400, 0, 1228, 212, 1016},
      {"this driver", kCopy, 220, 1016, 0x0401, 0x0400, 0, 1236, 220, 1016},
      {"foreign driver version", kCopy, 220, 1016, 0x0401, 0x0301, 0, -1, 220, 0},
      {"foreign private part", kCopy, 220, 500, 0x0401, 0x0400, 0, -1, 220, 0},
      {"another driver without private part", kCopy, 220, 0, 0x0401, 0x0001, 0, -1, 220, 0},
      {"odd size with its own version", kCopy, 300, 1016, 0x0500, 0x0400, 0, 1236, 220, 1016},
      {"odd size without version", kCopy, 300, 1016, 0, 0x0400, 0, -1, 0, 0},
      {"buffer longer than the extent", kCopy, 220, 1016, 0x0401, 0x0400, 1500, 1236, 220, 1016},
      {"cut short in the private part", kCopy, 220, 1016, 0x0401, 0x0400, 600, -1, 220, 0},
      {"cut short in the private part, converted", kConvert, 188, 1016, 0x0320, 0x0400, 600, 600, 188, 412},
      {"cut short in the public part", kCopy, 220, 1016, 0x0401, 0x0400, 150, -1, 0, 0},
      {"too short for its size fields", kCopy, 220, 1016, 0x0401, 0x0400, 70, -1, 0, 0},
      {"declares less than its size fields", kCopy, 40, 20, 0x0401, 0x0400, 72, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = SourceDevmode(c.size, c.extra, c.spec, c.driver, c.bytes);
    Destination dst;
    // An untouched twin supplies the expected value of each byte that must not change, including
    // the header fields and bases stamped by the constructor.
    const Destination before;
    const int32_t got = c.fn == kConvert ? ConvertDevmodeFromOld(src.data(), &dst.r, c.bytes)
                                         : CopyDevmodeInto(src.data(), &dst.r, c.bytes);
    EXPECT_EQ(got, c.result);

    // The destination keeps its own version, size and extra fields whatever was copied.
    EXPECT_EQ(LoadU16(&dst.r, 64), 0x0401);
    EXPECT_EQ(LoadU16(&dst.r, 66), 0x0400);
    EXPECT_EQ(LoadU16(&dst.r, 68), 220);
    EXPECT_EQ(LoadU16(&dst.r, 70), 1016);
    for (uint32_t i = 0; i < kPublicDevmodeSize; ++i) {
      // Bytes 64 to 71 hold the version, driver version, size and extra fields. They stay the
      // destination's own, so they are checked above and can't be compared with the source.
      if (i >= 64 && i < 72) continue;
      // The fatal form ends the whole test at the first wrong byte, so one misplaced copy doesn't
      // print hundreds of mismatches.
      ASSERT_EQ(dst.r.bytes[i], i < c.publicCopied ? src[i] : before.r.bytes[i]) << "public byte " << i;
    }
    for (uint32_t i = 0; i < kPrivateDevmodeSize; ++i) {
      const uint32_t at = kPublicDevmodeSize + i;
      // The range from the first base to the end of the two-byte third one is restamped rather
      // than copied, so it matches neither the source nor a plain byte comparison.
      if (at >= kOffBase1 && at < kOffBase3 + 2) continue;
      // The source index starts at the source's own public size and the destination index at 220.
      // For a 188-byte layout, source byte 188 must land at destination byte 220; a copy in one
      // run would put the private part 32 bytes too low.
      ASSERT_EQ(dst.r.bytes[at], i < c.privateCopied ? src[c.size + i] : before.r.bytes[at]) << "private byte " << i;
    }
    // The block bases are always the fixed ones, and nothing beyond the DEVMODE is written.
    EXPECT_EQ(LoadU16(&dst.r, kOffBase1), 0);
    EXPECT_EQ(LoadU16(&dst.r, kOffBase2), 1236);
    EXPECT_EQ(LoadU16(&dst.r, kOffBase3), 6500);
    EXPECT_EQ(std::memcmp(dst.r.bytes + kDevmodeSize, before.r.bytes + kDevmodeSize, kSettingsRecordSize - kDevmodeSize), 0);
  }
}

// The length argument is left out here, so these calls also cover its default. The source is one
// that the table above accepts, which leaves the missing pointer or the destination's header as
// the reason for the refusal.
TEST(PublicDevmodeCopy, MissingDevmodesAreRefused) {
  auto src = SourceDevmode(220, 1016, 0x0401, 0x0400);
  Destination dst;
  EXPECT_EQ(CopyDevmodeInto(nullptr, &dst.r), -1);
  EXPECT_EQ(CopyDevmodeInto(src.data(), nullptr), -1);
  EXPECT_EQ(ConvertDevmodeFromOld(nullptr, &dst.r), -1);
  EXPECT_EQ(ConvertDevmodeFromOld(src.data(), nullptr), -1);
  StoreU16(&dst.r, 68, 96);  // a destination of an odd size without a version
  StoreU16(&dst.r, 64, 0);
  // A size of 96 with a stored version of 0 yields version 0, as in the version test, so the
  // destination can't be matched to a layout and nothing is accepted into it.
  EXPECT_EQ(CopyDevmodeInto(src.data(), &dst.r), -1);
}

// ---- validation of a record built from defaults ---------------------------------------------------------

// The public items of a small model: list items for orientation, paper, tray and colour, Numeric items for
// copies and the paper sides, and dmPrintQuality as a Numeric item (300-1200, default 1200) or, together with
// the sort choices, a PickOne one.
std::string PublicModel(bool pickOneQuality) {
  // Both variants share the rest of the model, so a difference between the two sessions comes from
  // the quality item or from the sort choices. The sort choices are also what HasOption119 reports
  // for the PickOne session.
  std::string quality =
      pickOneQuality ? "*OpenUI *KPD_PrintQuality: PickOne\n"
                       "*KPD_PrintQuality IDS_RESOLUTION_600: \"600\"\n"
                       "*KPD_PrintQuality IDS_RESOLUTION_1200: \"1200\"\n"
                       "*DefaultKPD_PrintQuality: IDS_RESOLUTION_600\n"
                       "*CloseUI: *KPD_PrintQuality\n"
                       "*OpenUI *KPD_RADIOLIST_7: PickOne\n"
                       "*KPD_RADIOLIST_7: IDList { IDC_SORT_RADIO_STANDARD IDC_SORT_RADIO_SHIFT }\n"
                       "*DefaultKPD_RADIOLIST_7: IDC_SORT_RADIO_STANDARD\n"
                       "*CloseUI: *KPD_RADIOLIST_7\n"
                     : "*OpenUI *KPD_PrintQuality: Numeric\n"
                       "*NumericValue: 0 \"1 1200 300 1200 1 1 1 1\"\n"
                       "*CloseUI: *KPD_PrintQuality\n";
  // The Numeric lines read like the quality one, as default, minimum and maximum: copies default
  // to 1 within 1 to 999, the length to 0 within 0 to 4320, the width to 0 within 0 to 3000. The
  // page values give width before length in tenths of a millimetre, so A4 is 2100 by 2970.
  return "*FileVersion: 9.00\n"
         "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
         "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
         "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"A3\"\n"
         "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"2100 2970\"\n"
         "*PageMMValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"2970 4200\"\n"
         "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
         "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
         "*OpenUI *KPD_RADIOLIST_1: PickOne\n"
         "*KPD_RADIOLIST_1: IDList { {IDC_PRESET_RADIO_PORTRAIT \"P\"} {IDC_PRESET_RADIO_LANDSCAPE \"L\"} }\n"
         "*DefaultKPD_RADIOLIST_1: IDC_PRESET_RADIO_PORTRAIT\n"
         "*CloseUI: *KPD_RADIOLIST_1\n"
         "*OpenUI *KPD_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
         "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_AUTO: \"AUTO\"\n"
         "*KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
         "*DefaultKPD_IDC_PRESET_CHOICE_SOURCETRAY: IDS_SOURCE_AUTO\n"
         "*CloseUI: *KPD_IDC_PRESET_CHOICE_SOURCETRAY\n"
         "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
         "*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
         "*CloseUI: *KPD_IDC_PRESET_EDIT_COPIES\n"
         "*OpenUI *KPD_SrcPaperLengthMM: Numeric\n"
         "*NumericValue: 0 \"1 0 0 4320 1 1 1 1\"\n"
         "*CloseUI: *KPD_SrcPaperLengthMM\n"
         "*OpenUI *KPD_SrcPaperWidthMM: Numeric\n"
         "*NumericValue: 0 \"1 0 0 3000 1 1 1 1\"\n"
         "*CloseUI: *KPD_SrcPaperWidthMM\n"
         "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
         "*KPD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
         "*KPD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"GRAYSCALE\"\n"
         "*DefaultKPD_IDC_PRESET_CHOICE_COLOR: IDS_COLOR\n"
         "*CloseUI: *KPD_IDC_PRESET_CHOICE_COLOR\n" +
         quality;
}
// With no items at all, each field falls back to what the code supplies itself instead of a model
// default.
const char kBareModel[] = "*FileVersion: 9.00\n";

// A two-byte row is sign-extended, so a quality class of -4 reads back as -4 and not as 65532.
// Wider rows keep their low 32 bits.
int32_t Field(const SettingsSession* s, uint32_t id) {
  SettingRow* row = nullptr;
  const uint64_t v = GetSetting(s, id, &row);
  return row && row->Size() == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}
uint32_t Fields(const SettingsSession* s) { return LoadU32(s->record, 72); }
// The name starts at byte 102 and is read up to its first zero character, with no other limit, so
// the record must hold a terminated name when this is called.
std::u16string FormName(const SettingsSession* s) {
  const char16_t* p = reinterpret_cast<const char16_t*>(s->record->bytes + 102);
  return std::u16string(p, std::char_traits<char16_t>::length(p));
}

class PublicDevmodeModel : public SysRootTest {
 protected:
  // The fixture is built anew for each test, so changes to a session's rows, tables or private
  // settings don't reach the next test. Within one test the sessions are shared by all cases.
  ModelSession numeric{PublicModel(false)};
  ModelSession pickOne{PublicModel(true)};
  ModelSession bare{kBareModel};
  void SetUp() override { ASSERT_TRUE(numeric.ok() && pickOne.ok() && bare.ok()); }
};

// Each case: one field's value before validation, and what validation leaves in it and in its dmFields bit.
// dmFields has no item in any model, so every validation starts from the word 0x7F03.
TEST_F(PublicDevmodeModel, ValidatorKeepsOrDefaultsEveryField) {
  // The same field can end differently depending on the model: a quality of 1200 is kept by the
  // Numeric item, and becomes 600 in the bare model, which has no quality item.
  enum Model { kNumeric, kPickOne, kBare };
  enum Bit { kClear, kSet };
  struct Case {
    const char* what;
    Model model;
    uint32_t id;
    int32_t value;
    int32_t expect;
    Bit bitAfter;
    // A bit of 0 marks a field whose dmFields state is not checked, as for the pels and panning
    // rows.
    uint32_t bit;
  } cases[] = {
      {"orientation kept", kNumeric, Setting::dmOrientation, 2, 2, kSet, kDmOrientation},
      {"orientation 3", kNumeric, Setting::dmOrientation, 3, 1, kSet, kDmOrientation},
      {"orientation without item", kBare, Setting::dmOrientation, 2, 1, kSet, kDmOrientation},
      {"paper code kept", kNumeric, Setting::dmPaperSize, 8, 8, kSet, kDmPaperSize},
      {"user paper kept", kNumeric, Setting::dmPaperSize, 256, 256, kSet, kDmPaperSize},
      {"paper code 119", kNumeric, Setting::dmPaperSize, 119, 9, kSet, kDmPaperSize},
      {"paper length 0 stays", kNumeric, Setting::dmPaperLength, 0, 0, kClear, kDmPaperLength},
      {"paper length -5", kNumeric, Setting::dmPaperLength, -5, 0, kClear, kDmPaperLength},
      {"paper length with a width", kNumeric, Setting::dmPaperLength, 2970, 2970, kSet, kDmPaperLength},
      {"paper length without a width", kNumeric, Setting::dmPaperLength, 2970, 2970, kClear, kDmPaperLength},
      {"paper length without item", kBare, Setting::dmPaperLength, 2970, 0, kClear, kDmPaperLength},
      {"scale without item", kNumeric, Setting::dmScale, 50, 100, kClear, kDmScale},
      {"copies kept", kNumeric, Setting::dmCopies, 5, 5, kSet, kDmCopies},
      {"copies 0", kNumeric, Setting::dmCopies, 0, 1, kSet, kDmCopies},
      {"copies above the range", kNumeric, Setting::dmCopies, 1000, 1, kSet, kDmCopies},
      {"tray kept", kNumeric, Setting::dmDefaultSource, 15, 15, kSet, kDmDefaultSource},
      {"tray 16", kNumeric, Setting::dmDefaultSource, 16, 7, kSet, kDmDefaultSource},
      {"tray 256", kNumeric, Setting::dmDefaultSource, 256, 256, kSet, kDmDefaultSource},
      {"quality class of a PickOne item", kPickOne, Setting::dmPrintQuality, -2, -2, kSet, kDmPrintQuality},
      {"quality class of a Numeric item", kNumeric, Setting::dmPrintQuality, -4, -4, kSet, kDmPrintQuality},
      {"quality within the range", kNumeric, Setting::dmPrintQuality, 1200, 1200, kSet, kDmPrintQuality},
      {"quality above the range", kNumeric, Setting::dmPrintQuality, 2400, 600, kSet, kDmPrintQuality},
      {"quality without item", kBare, Setting::dmPrintQuality, 1200, 600, kSet, kDmPrintQuality},
      {"colour kept", kNumeric, Setting::dmColor, 2, 2, kSet, kDmColor},
      {"colour 0", kNumeric, Setting::dmColor, 0, 1, kSet, kDmColor},
      {"duplex without item", kNumeric, Setting::dmDuplex, 2, 1, kSet, kDmDuplex},
      {"true-type option without item", kNumeric, Setting::dmTTOption, 2, 3, kSet, kDmTTOption},
      {"ICM method without item", kNumeric, Setting::dmICMMethod, 4, 1, kClear, kDmICMMethod},
      {"media type without item", kNumeric, Setting::dmMediaType, 300, 1, kClear, kDmMediaType},
      {"dither type without item", kNumeric, Setting::dmDitherType, 4, 1, kClear, kDmDitherType},
      {"pels width always kept", kBare, Setting::dmPelsWidth, 1234, 1234, kClear, 0},
      {"panning height always kept", kBare, Setting::dmPanningHeight, 77, 77, kClear, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the standard DM_ bits, 0x7F03 covers orientation, paper size, copies, tray, quality,
    // colour, duplex, y resolution and the true-type option. That is why the scale, ICM, media and
    // dither rows expect a clear bit although the field itself receives a default.
    SettingsSession* s = (c.model == kNumeric ? numeric : c.model == kPickOne ? pickOne : bare).get();
    // The sessions are reused from case to case, so the public part is cleared first. Otherwise a
    // value or dmFields bit left by an earlier row could make a later one pass.
    std::memset(s->record->bytes, 0, kPublicDevmodeSize);
    SetSetting(s, c.id, static_cast<uint32_t>(c.value));
    // The length's bit depends on the width too. A length of 2970 with a width of 2100 sets it;
    // the same length with a width of 0 keeps the value but leaves the bit clear. The two rows
    // share id and value, so the description tells them apart.
    if (c.id == Setting::dmPaperLength)
      SetSetting(s, Setting::dmPaperWidth, c.what == std::string("paper length without a width") ? 0 : 2100);
    ValidatePublicDevmode(s);
    EXPECT_EQ(Field(s, c.id), c.expect);
    if (c.bit) { EXPECT_EQ((Fields(s) & c.bit) != 0, c.bitAfter == kSet); }
  }
}

TEST_F(PublicDevmodeModel, ValidatorWholeRecordRules) {
  // Without items for the header fields, they describe the DEVMODE of this driver, and dmFields starts
  // from 0x7F03 and ends there once every field has its default.
  SettingsSession* s = numeric.get();
  // The record starts from values that validation has to replace: all dmFields bits set, and
  // dmCollate, at byte 100, set to 1. Passing therefore shows that the old word is discarded and
  // not merged with the new one.
  std::memset(s->record->bytes, 0, kPublicDevmodeSize);
  StoreU32(s->record, 72, 0xFFFFFFFF);
  StoreU16(s->record, 100, 1);
  ValidatePublicDevmode(s);
  EXPECT_EQ(Field(s, Setting::dmSpecVersion), 0x0401);
  EXPECT_EQ(Field(s, Setting::dmDriverVersion), 0x0400);
  // 220 public and 1016 private bytes add up to the 1236 bytes of the DEVMODE in a settings
  // record.
  EXPECT_EQ(Field(s, Setting::dmSize), 220);
  EXPECT_EQ(Field(s, Setting::dmDriverExtra), 1016);
  // The application interface always offers sorting, so DM_COLLATE joins them and dmCollate follows the
  // sort function (off).
  EXPECT_EQ(Fields(s), 0x7F03u | kDmCollate);
  // No item for the form name: "A4" with DM_FORMNAME cleared.
  EXPECT_EQ(FormName(s), u"A4");
  // The record came in with dmCollate at 1, so the 0 comes from the sort function and not from a
  // kept value.
  EXPECT_EQ(Field(s, Setting::dmCollate), 0);

  // dmYResolution without an item of its own takes the validated quality, or 600 without a quality item.
  struct Case { const char* what; SettingsSession* s; int32_t quality, expectQuality, expectY; } cases[] = {
      {"Numeric quality kept", numeric.get(), 1200, 1200, 1200},
      {"Numeric quality out of range", numeric.get(), 2400, 600, 600},
      {"resolution class of a PickOne quality", pickOne.get(), -3, -3, -3},
      {"no quality item", bare.get(), 1200, 600, 600},
  };
  // The y resolution starts at 0 and has to follow the quality after validation, not before: an
  // incoming 2400 is first replaced by 600 and then gives 600. A class such as -3 is carried over
  // as it is, sign included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(c.s->record->bytes, 0, kPublicDevmodeSize);
    SetSetting(c.s, Setting::dmPrintQuality, static_cast<uint32_t>(c.quality));
    SetSetting(c.s, Setting::dmYResolution, 0);
    ValidatePublicDevmode(c.s);
    EXPECT_EQ(Field(c.s, Setting::dmPrintQuality), c.expectQuality);
    EXPECT_EQ(Field(c.s, Setting::dmYResolution), c.expectY);
  }
}

// The collate value in each case is the opposite of the sort setting, so the expected result can't
// come from simply keeping what was stored.
TEST_F(PublicDevmodeModel, ValidatorCollationFollowsTheSortFunctionWhenTheModelSorts) {
  SettingsSession* s = pickOne.get();
  // This is the precondition of the whole test: without the sort choices of this model the cases
  // would exercise a different path.
  ASSERT_EQ(HasOption119(s), 1);
  struct Case { bool sortOn; int32_t collate; int32_t expect; } cases[] = {{true, 0, 1}, {false, 1, 0}};
  for (const auto& c : cases) {
    std::memset(s->record->bytes, 0, kPublicDevmodeSize);
    SetSetting(s, Setting::pdmFuncSelectSort, c.sortOn);
    SetSetting(s, Setting::dmCollate, static_cast<uint32_t>(c.collate));
    ValidatePublicDevmode(s);
    EXPECT_EQ(Field(s, Setting::dmCollate), c.expect) << c.sortOn;
    EXPECT_TRUE(Fields(s) & kDmCollate);
  }
}

// ---- merge -----------------------------------------------------------------------------------------------

// A merge into the session's record from an incoming record that carries the given fields and dmFields.
class PublicMerge : public PublicDevmodeModel {
 protected:
  // The incoming side of a merge. Reset makes it a copy of the validated record, and Set and Ask
  // then change only what a case is about.
  SettingsRecord in{};
  // Clears only the public part. Private settings changed by an earlier case stay, so a case that
  // depends on one has to set it after this call. Such a setting then differs only in the
  // session's record, because the incoming copy has been taken already.
  void Reset(SettingsSession* s) {
    std::memset(s->record->bytes, 0, kPublicDevmodeSize);
    ValidatePublicDevmode(s);
    // Some tests set merge flags on the session, and they would otherwise carry over to the next
    // case.
    s->work->mergeFlags = 0;
    in = *s->record;
    // With no bits set the incoming record asks for nothing, although its fields still hold valid
    // values. A merge then acts only on the bits a case adds with Ask.
    StoreU32(&in, 72, 0);
  }
  // Writes the value without its dmFields bit, so a case can carry a field that it doesn't ask
  // for.
  void Set(uint32_t id, int32_t v) { SetPublicField(&in, id, v); }
  // Bits are added to those already there, so several calls add up.
  void Ask(uint32_t bits) { StoreU32(&in, 72, LoadU32(&in, 72) | bits); }
  void Merge(SettingsSession* s) { MergePublicFields(s, s->record, &in); }
};

// The merge is stricter than validation in places: a tray of 256 or a quality class of -4 survives
// validation but is replaced here by the model default, 7 and 1200. Copies follow the item's range
// of 1 to 999, so 500 is taken and 1000 becomes 1.
TEST_F(PublicMerge, EachFieldIsAcceptedOrReplaced) {
  struct Case {
    const char* what;
    uint32_t id, bit;
    int32_t incoming, expect;
    // After a refusal, fields such as orientation and duplex still end with their bit set, while
    // the true-type option, ICM method and ICM intent get their fallback value and no bit.
    bool bitAfter;
  } cases[] = {
      {"orientation", Setting::dmOrientation, kDmOrientation, 2, 2, true},
      {"orientation refused: model default", Setting::dmOrientation, kDmOrientation, 3, 1, true},
      {"tray refused: model default", Setting::dmDefaultSource, kDmDefaultSource, 256, 7, true},
      {"scale merged, bit never kept", Setting::dmScale, kDmScale, 50, 50, false},
      {"scale out of bounds", Setting::dmScale, kDmScale, 2000, 100, false},
      {"copies within the item's range", Setting::dmCopies, kDmCopies, 500, 500, true},
      {"copies above the item's range", Setting::dmCopies, kDmCopies, 1000, 1, true},
      {"copies 0", Setting::dmCopies, kDmCopies, 0, 1, true},
      {"media type of the static list", Setting::dmMediaType, kDmMediaType, 300, 300, false},
      {"media type refused", Setting::dmMediaType, kDmMediaType, 303, 1, false},
      {"quality offered", Setting::dmPrintQuality, kDmPrintQuality, 600, 600, true},
      {"resolution class: model default", Setting::dmPrintQuality, kDmPrintQuality, -1, 1200, true},
      {"resolution class -4: model default", Setting::dmPrintQuality, kDmPrintQuality, -4, 1200, true},
      {"duplex", Setting::dmDuplex, kDmDuplex, 3, 3, true},
      {"duplex refused: fallback", Setting::dmDuplex, kDmDuplex, 4, 1, true},
      {"colour refused", Setting::dmColor, kDmColor, 7, 1, true},
      {"true-type option", Setting::dmTTOption, kDmTTOption, 4, 4, true},
      {"true-type option refused: 3, bit left", Setting::dmTTOption, kDmTTOption, 5, 3, false},
      {"ICM method", Setting::dmICMMethod, kDmICMMethod, 2, 2, true},
      {"ICM method refused: 1, bit left", Setting::dmICMMethod, kDmICMMethod, 9, 1, false},
      {"ICM intent refused", Setting::dmICMIntent, kDmICMIntent, 3, 1, false},
      {"dither type 10", Setting::dmDitherType, kDmDitherType, 10, 10, true},
  };
  SettingsSession* s = numeric.get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(s);
    // Validation has already set many of these bits. Clearing the case's bit first means that a
    // bit found afterwards was set by the merge and not left over.
    StoreU32(s->record, 72, LoadU32(s->record, 72) & ~c.bit);
    // Scale is the exception: its bit is set beforehand, so that finding it clear proves that the
    // merge removes it.
    StoreU32(s->record, 72, LoadU32(s->record, 72) | (c.bit == kDmScale ? kDmScale : 0));
    Set(c.id, c.incoming);
    Ask(c.bit);
    Merge(s);
    EXPECT_EQ(Field(s, c.id), c.expect);
    EXPECT_EQ((Fields(s) & c.bit) != 0, c.bitAfter);
    // Whatever was merged: dmYResolution is the quality, DM_SCALE is clear, and collation follows the sort
    // function (off).
    EXPECT_EQ(Field(s, Setting::dmYResolution), Field(s, Setting::dmPrintQuality));
    EXPECT_TRUE(Fields(s) & kDmYResolution);
    EXPECT_FALSE(Fields(s) & kDmScale);
    EXPECT_EQ(Field(s, Setting::dmCollate), 0);
    EXPECT_TRUE(Fields(s) & kDmCollate);
  }
}

TEST_F(PublicMerge, CollationFollowsTheRequestOrTheSortFunction) {
  SettingsSession* s = pickOne.get();
  // When collation is asked for, only 1 turns it on: 2 and 0 both give 0 even with sorting on.
  // When it isn't asked for, the incoming value is ignored and the sort function decides, as the
  // last two cases show with the same incoming 1.
  struct Case { bool asked; int32_t incoming; bool sortOn; int32_t expect; } cases[] = {
      {true, 1, false, 1}, {true, 2, true, 0}, {true, 0, true, 0}, {false, 1, true, 1}, {false, 1, false, 0}};
  for (const auto& c : cases) {
    Reset(s);
    // Set after Reset, so only the session has the new value; the incoming copy still has the one
    // from the case before. The last case expects 0 although its incoming record carries sorting
    // switched on.
    SetSetting(s, Setting::pdmFuncSelectSort, c.sortOn);
    Set(Setting::dmCollate, c.incoming);
    if (c.asked) Ask(kDmCollate);
    Merge(s);
    // On failure the three values print as adjoining digits, for example 121 for asked, incoming 2
    // and sorting on.
    EXPECT_EQ(Field(s, Setting::dmCollate), c.expect) << c.asked << c.incoming << c.sortOn;
    EXPECT_TRUE(Fields(s) & kDmCollate);
  }
}

// A user size and an offered code treat the sides in opposite ways. Code 256 takes the incoming
// 2000 by 1500, sets the side bits and drops the paper bit unless hidden24 is on. Code 9 brings
// back the model's 2970 by 2100 even if sides were sent. With oversize on, the incoming sides stay
// but get no bits, and 256 turns into 9.
TEST_F(PublicMerge, PaperCodesCustomSizesOrientationAndFormNames) {
  SettingsSession* s = numeric.get();
  // The two side bits are handled as a pair: in each case below they are expected both set or both
  // clear.
  const uint32_t sides = kDmPaperLength | kDmPaperWidth;
  struct Case {
    const char* what;
    uint32_t asked;
    int32_t code, length, width;
    bool oversize, hidden24, landscape;
    int32_t expectCode, expectLength, expectWidth;
    uint32_t expectBits;  // of DM_PAPERSIZE and the sides
    // A user size with a length of 0 is copied into the public fields but not passed on, so this
    // is false there.
    bool freeSize;        // the free-size settings took the sides
  } cases[] = {
      {"user size without side bits", kDmPaperSize, 256, 2000, 1500, false, false, false, 256, 2000, 1500, sides, true},
      {"user size, paper bit kept", kDmPaperSize, 256, 2000, 1500, false, true, false, 256, 2000, 1500,
       sides | kDmPaperSize, true},
      {"sides of length 0: copied, not taken", sides, 9, 0, 1500, false, false, false, 9, 0, 1500, kDmPaperSize, false},
      {"offered code with sides", kDmPaperSize | sides, 9, 2000, 1500, false, false, false, 9, 2970, 2100,
       kDmPaperSize, false},
      {"offered code, oversize", kDmPaperSize | sides, 9, 2000, 1500, true, false, false, 9, 2000, 1500,
       kDmPaperSize, false},
      {"user size, oversize", kDmPaperSize | sides, 256, 2000, 1500, true, false, false, 9, 2000, 1500,
       kDmPaperSize, false},
      {"A3", kDmPaperSize, 8, 0, 0, false, false, false, 8, 4200, 2970, kDmPaperSize, false},
      {"code the model lacks", kDmPaperSize, 11, 0, 0, false, false, false, 9, 2970, 2100, kDmPaperSize, false},
      {"orientation alone", kDmOrientation, 0, 0, 0, false, false, true, 9, 2100, 2970, kDmPaperSize, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset(s);
    SetSetting(s, Setting::pdmFuncSelectFreeShortOver, c.oversize);
    SetSetting(s, Setting::pdmHidden2Func24, c.hidden24);
    // The 1 is a marker that no case's size converts to, so the check at the end can tell an
    // untouched free-size setting from one that the merge wrote.
    SetSetting(s, Setting::pdmPaperFreeSizeWidth, 1);
    SetSetting(s, Setting::pdmPaperFreeSizeLength, 1);
    // The record holds A4 at its model size; the incoming DEVMODE asks for the case's paper.
    SetPublicField(s->record, Setting::dmPaperLength, 2970);
    SetPublicField(s->record, Setting::dmPaperWidth, 2100);
    // Code, sides and orientation are written in each case, but only those named in `asked` may
    // take effect. The orientation case carries a code and sides of 0, and the held A4 must
    // survive with its sides swapped from 2970 by 2100 to 2100 by 2970.
    Set(Setting::dmPaperSize, c.code);
    Set(Setting::dmPaperLength, c.length);
    Set(Setting::dmPaperWidth, c.width);
    Set(Setting::dmOrientation, c.landscape ? 2 : 1);
    Ask(c.asked);
    Merge(s);
    EXPECT_EQ(Field(s, Setting::dmPaperSize), c.expectCode);
    EXPECT_EQ(Field(s, Setting::dmPaperLength), c.expectLength);
    EXPECT_EQ(Field(s, Setting::dmPaperWidth), c.expectWidth);
    EXPECT_EQ(Fields(s) & (kDmPaperSize | sides), c.expectBits);
    // The public sides are tenths of a millimetre and the free-size settings are dots at 1200 per
    // inch. A length of 2000 is 200 mm or 7.87 inches, about 9449 dots.
    EXPECT_EQ(GetSetting(s, Setting::pdmPaperFreeSizeLength), c.freeSize ? ConvertUserToDots(1, 2000, 1200) : 1u);
    EXPECT_EQ(GetSetting(s, Setting::pdmPaperFreeSizeWidth), c.freeSize ? ConvertUserToDots(1, 1500, 1200) : 1u);
  }
}

// A custom size code stays the paper code in both runs and keeps its paper bit, unlike the user
// size 256. Only the sides depend on oversize: either they come from the slot or the record keeps
// its 2970 by 2100.
TEST_F(PublicMerge, CustomSizeCodeTakesItsSlotUnlessOversize) {
  SettingsSession* s = numeric.get();
  const uint32_t code = 385;
  // Guards the index computed below, which is only meaningful for a code that belongs to this
  // model's custom sizes.
  ASSERT_TRUE(IsModelCustomSizeCode(s, code));
  SyncCustomSizes(s);
  // The entry is changed in place after the sync, so the slot holds the test's own size when the
  // merge looks it up.
  CustomSizeEntry* entry = GetCustomSizeTable(s) + CustomSizeIndexOfCode(s, code);
  entry->width = 12000;   // 1/1200 inch
  entry->length = 24000;
  for (bool oversize : {false, true}) {
    Reset(s);
    SetSetting(s, Setting::pdmFuncSelectFreeShortOver, oversize);
    SetPublicField(s->record, Setting::dmPaperLength, 2970);
    SetPublicField(s->record, Setting::dmPaperWidth, 2100);
    Set(Setting::dmPaperSize, static_cast<int32_t>(code));
    Ask(kDmPaperSize);
    Merge(s);
    EXPECT_EQ(Field(s, Setting::dmPaperSize), static_cast<int32_t>(code));
    // The slot is in dots and the public field in tenths of a millimetre: 24000 dots are 20
    // inches, about 5080, and 12000 dots are 10 inches, about 2540.
    EXPECT_EQ(Field(s, Setting::dmPaperLength),
              oversize ? 2970 : static_cast<int32_t>(ConvertDotsToUser(1, 24000, 1200)));
    EXPECT_EQ(Field(s, Setting::dmPaperWidth),
              oversize ? 2100 : static_cast<int32_t>(ConvertDotsToUser(1, 12000, 1200)));
    // The side bits tell the reader of the record that the sides were taken from the slot. With
    // oversize they stay clear, since the sides are merely those the record had before.
    EXPECT_EQ(Fields(s) & (kDmPaperLength | kDmPaperWidth), oversize ? 0u : kDmPaperLength | kDmPaperWidth);
    EXPECT_TRUE(Fields(s) & kDmPaperSize);
  }
}

// The name is taken only when it is asked for alone and the record already holds one. An empty
// incoming name is copied but clears the bit, and an empty current name stays empty.
TEST_F(PublicMerge, FormNameOnlyWithoutPaperOrOrientationRequests) {
  SettingsSession* s = numeric.get();
  struct Case {
    uint32_t asked;
    const char16_t *current, *incoming, *expect;
    bool bit;
  } cases[] = {
      {kDmFormName, u"A4", u"Letter", u"Letter", true},
      {kDmFormName | kDmOrientation, u"A4", u"Letter", u"A4", false},
      {kDmFormName | kDmPaperSize, u"A4", u"Letter", u"A4", false},
      {kDmFormName, u"A4", u"", u"", false},
      {kDmFormName, u"", u"Letter", u"", false},
      {kDmFormName, u"A4", u"A name of exactly thirty-two ch.", u"A name of exactly thirty-two ch", true},
  };
  for (const auto& c : cases) {
    Reset(s);
    // The field is 64 bytes, 32 characters. Clearing it first leaves nothing of an earlier, longer
    // name behind a short one, and it supplies the terminator that FormName needs.
    std::memset(s->record->bytes + 102, 0, 64);
    std::memcpy(s->record->bytes + 102, c.current, std::char_traits<char16_t>::length(c.current) * 2);
    std::memset(in.bytes + 102, 0, 64);
    // The last case fills all 32 characters, so the incoming field has no terminator. The merged
    // name must end after 31 characters to leave room for one, which is why the expected text
    // lacks the final full stop.
    std::memcpy(in.bytes + 102, c.incoming, std::min<size_t>(32, std::char_traits<char16_t>::length(c.incoming)) * 2);
    Ask(c.asked);
    Merge(s);
    EXPECT_EQ(FormName(s), std::u16string(c.expect)) << c.asked;
    EXPECT_EQ((Fields(s) & kDmFormName) != 0, c.bit) << c.asked;
  }
}

// ---- resolution proposals and the module traffic of a merge ---------------------------------------------

// What the first module row sees: events as themselves, commands as 1000 + command. Event 32 is answered
// here with g_proposalAnswer when it is not 0; otherwise the table's own module answers with the model default.
std::vector<int> g_traffic;
// These are globals because the row's handlers are plain functions with no place for test state.
// WatchFirstRow resets them, so one test doesn't see the traffic of another.
int32_t g_proposalAnswer = 0;
std::vector<int64_t> g_proposals;

int FirstRowEvent(SettingsSession*, int event, void* parameter, void*) {
  g_traffic.push_back(event);
  if (event == 32 && parameter) {
    auto* block = static_cast<RowDefaultParameter*>(parameter);
    // The refused value is noted before an answer can overwrite it, so the list shows what was
    // proposed and not what came back.
    g_proposals.push_back(static_cast<int32_t>(block->value));
    if (g_proposalAnswer) {
      block->value = static_cast<uint32_t>(g_proposalAnswer);
      // A return of 1 counts as an answer and ends the proposal with this value. The 0 below lets
      // the table's own module have its turn.
      return 1;
    }
  }
  return 0;
}
int FirstRowCommand(SettingsSession*, uint16_t command, void*) {
  // The offset keeps commands apart from events in the same list, so their relative order can be
  // checked: command 124 appears as 1124.
  g_traffic.push_back(1000 + command);
  return 0;
}
// Replaces the handlers of the first row only, so the other rows keep working as usual. Everything
// raised after this call is recorded, including what a later Reset causes.
void WatchFirstRow(SettingsSession* s) {
  auto* list = static_cast<RuleModuleList*>(s->work->ruleModules);
  // In a helper the fatal form returns from the helper only; the calling test goes on, with the
  // failure recorded and the handlers not installed.
  ASSERT_TRUE(list && list->count > 0);
  list->rows[0].event = FirstRowEvent;
  list->rows[0].command = FirstRowCommand;
  g_traffic.clear();
  g_proposals.clear();
  g_proposalAnswer = 0;
}

TEST_F(PublicMerge, RefusedQualityIsProposedToTheModules) {
  // The numeric model with a device resolution item of 600 (default) and 1200 dpi.
  ModelSession m{PublicModel(false) +
                 "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
                 "*KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
                 "*KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
                 "*DefaultKPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: IDS_RESOLUTION_600\n"
                 "*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"};
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  // The handlers go into the list of this session, which has a model of its own, so the fixture's
  // sessions are not affected.
  WatchFirstRow(s);
  struct Case { int32_t incoming, answer, expect; bool proposed; } cases[] = {
      {2400, 0, 600, true},      // the table's module proposes the device resolution's default
      {2400, 1200, 1200, true},  // a module of its own answers first
      {1200, 600, 1200, false},  // an offered quality is never proposed
  };
  for (const auto& c : cases) {
    Reset(s);
    // Has to follow Reset, which sets the flags back to 0. The proposals are emptied at this point
    // for a similar reason: only those of the merge itself should count.
    s->work->mergeFlags = kMergeNoStored;
    g_proposals.clear();
    g_proposalAnswer = c.answer;
    Set(Setting::dmPrintQuality, c.incoming);
    Ask(kDmPrintQuality);
    Merge(s);
    // The quality item defaults to 1200 and the device resolution to 600, so 600 for a refused
    // 2400 can only come from the proposal. In the last case the prepared answer of 600 must have
    // no effect, because 1200 is offered and is kept.
    EXPECT_EQ(Field(s, Setting::dmPrintQuality), c.expect) << c.incoming;
    EXPECT_EQ(Field(s, Setting::dmYResolution), c.expect);
    EXPECT_EQ(g_proposals, c.proposed ? std::vector<int64_t>{c.incoming} : std::vector<int64_t>{});
  }
}

// Without a device-resolution item nobody proposes a resolution: a refused quality is not left at 0.
TEST_F(PublicMerge, RefusedQualityWithoutDeviceResolutionItemFallsBack) {
  // Compare the test above, where a refused quality ends at the device resolution's default of
  // 600. Here the numeric model gives 1200 from its quality item, and the bare model gives 600
  // without any item.
  struct Case { SettingsSession* s; int32_t expect; } cases[] = {
      {numeric.get(), 1200},  // the quality item's default
      {bare.get(), 600},      // no quality item either
  };
  for (const auto& c : cases) {
    Reset(c.s);
    c.s->work->mergeFlags = kMergeNoStored;
    Set(Setting::dmPrintQuality, 9999);  // neither in the model's range nor a known print quality
    Ask(kDmPrintQuality);
    MergePublicFields(c.s, c.s->record, &in);
    EXPECT_EQ(Field(c.s, Setting::dmPrintQuality), c.expect);
    EXPECT_EQ(Field(c.s, Setting::dmYResolution), c.expect);
  }
}

TEST_F(PublicMerge, CustomSizeIsAnnouncedToTheModules) {
  SettingsSession* s = numeric.get();
  WatchFirstRow(s);
  Reset(s);
  Set(Setting::dmPaperSize, 256);
  Set(Setting::dmPaperLength, 2000);
  Set(Setting::dmPaperWidth, 1500);
  Ask(kDmPaperSize);
  Merge(s);
  // The count covers Reset as well as the merge, so the event must come exactly once for both
  // together.
  EXPECT_EQ(std::count(g_traffic.begin(), g_traffic.end(), 44), 1);
}

TEST_F(PublicMerge, TransferRaisesItsEventsThenTheCommandInOrder) {
  SettingsSession* s = numeric.get();
  WatchFirstRow(s);
  Reset(s);
  // The incoming record asks for nothing, so the events and the command are raised even when there
  // is no field to carry over.
  ApplyPublicToSettings(s, s->record, &in);
  std::vector<int> seen;
  // Other traffic of the transfer is left out. The check fixes the order of these three, and that
  // each occurs once, but not what happens between them.
  for (int x : g_traffic)
    if (x == 36 || x == 13 || x == 1124) seen.push_back(x);
  EXPECT_EQ(seen, (std::vector<int>{36, 13, 1124}));
}

// ---- transfer into the private settings ------------------------------------------------------------------

TEST_F(PublicMerge, DuplexFollowsThePublicDuplexAndOrientation) {
  SettingsSession* s = numeric.get();
  struct Case {
    int32_t duplex;
    bool landscape, on;
    uint32_t type;
    bool expectOn;
    uint32_t expectType;
  } cases[] = {
      {2, true, false, 0, true, 1},    // off: switched on, long edge of a landscape sheet
      {2, false, false, 0, true, 3},
      {3, false, false, 0, true, 1},
      {3, true, false, 0, true, 3},
      {2, true, true, 17, true, 17},   // on: a type of the right kind stays
      {2, true, true, 18, true, 17},   // list 9 -> 17
      {2, true, true, 22, true, 20},   // list 10 -> 20
      {2, true, true, 2, true, 1},     // anything else -> 1
      {3, false, true, 19, true, 17},
      {2, false, true, 22, true, 22},
      {2, false, true, 17, true, 19},  // list 11 -> 19
      {3, true, true, 20, true, 22},   // list 12 -> 22
      {3, true, true, 1, true, 3},
      {1, false, true, 3, false, 3},   // simplex switches duplex off
  };
  for (const auto& c : cases) {
    Reset(s);
    SetSetting(s, Setting::pdmFuncSelectDuplex, c.on);
    SetSetting(s, Setting::pdmDuplexType, c.type);
    // The value goes into the session's record only. The incoming copy still has the simplex that
    // validation left, so the results show that the record's value counts and the incoming side
    // only supplies the request bit.
    SetPublicField(s->record, Setting::dmDuplex, c.duplex);
    SetPublicField(s->record, Setting::dmOrientation, c.landscape ? 2 : 1);
    StoreU32(s->record, 72, Fields(s) | kDmDuplex);
    Ask(kDmDuplex);
    ApplyPublicToSettings(s, s->record, &in);
    EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectDuplex) != 0, c.expectOn)
        << c.duplex << c.landscape << c.on << c.type;
    EXPECT_EQ(GetSetting(s, Setting::pdmDuplexType), c.expectType) << c.duplex << c.landscape << c.on << c.type;
  }
  // Not asked for by both DEVMODEs: the private duplex stays.
  Reset(s);
  // The record wants duplex 2 but lacks the bit, while the incoming side has it. One bit out of
  // two is not enough, so the private setting stays off.
  SetSetting(s, Setting::pdmFuncSelectDuplex, 0);
  SetPublicField(s->record, Setting::dmDuplex, 2);
  StoreU32(s->record, 72, Fields(s) & ~kDmDuplex);
  Ask(kDmDuplex);
  ApplyPublicToSettings(s, s->record, &in);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectDuplex), 0u);
}

TEST_F(PublicMerge, TransferCarriesMediaTypeAndRefreshesDerivedFields) {
  SettingsSession* s = numeric.get();
  Reset(s);
  // The value needs more than 16 bits, and the private media type ends as 2, its low word.
  SetPublicField(s->record, Setting::dmMediaType, 0x10002);
  StoreU32(s->record, 72, Fields(s) | kDmMediaType);
  Ask(kDmMediaType);
  // Each of these starts from a value that the transfer has to replace or read: the mode change
  // must show up as the present mode, the start value 3 must go back to 0, and the empty text must
  // be filled in.
  SetSetting(s, Setting::pdmUIModeChange, 1);
  SetSetting(s, Setting::wdmUIStart, 3);
  WriteSettingString(s, FindSettingById(s, Setting::pdmOther), u"");
  ApplyPublicToSettings(s, s->record, &in);
  EXPECT_EQ(GetSetting(s, Setting::pdmMediaType), 2u);
  EXPECT_EQ(GetPdmPresentUIMode(s), 1);
  EXPECT_EQ(GetSetting(s, Setting::wdmUIStart), 0u);
  // For a text setting the returned number is the address of its bytes, so a first byte other than
  // 0 means that the text isn't empty.
  EXPECT_NE(*reinterpret_cast<const uint8_t*>(GetSetting(s, Setting::pdmOther)), 0);  // the driver-type text
}

TEST_F(PublicMerge, DerivedSettingsByKind) {
  SettingsSession* s = numeric.get();
  WatchFirstRow(s);
  // Both kinds refresh the spool setting and the present mode and raise event 53 once. Only kind 1
  // also writes the driver-type text, so the text is emptied before each run.
  for (int kind : {1, 2}) {
    Reset(s);
    WriteSettingString(s, FindSettingById(s, Setting::pdmOther), u"");
    SetSetting(s, Setting::pdmExtOutputEMFSpool, 0);
    SetSetting(s, Setting::pdmUIModeChange, 0);
    // Emptied after Reset, so that the single event 53 counted below comes from the sync alone.
    g_traffic.clear();
    SyncDerivedSettings(s, s->record, kind);
    EXPECT_EQ(GetSetting(s, Setting::pdmExtOutputEMFSpool), 1u);
    EXPECT_EQ(GetPdmPresentUIMode(s), 0);
    EXPECT_EQ(std::count(g_traffic.begin(), g_traffic.end(), 53), 1);
    const bool typed = *reinterpret_cast<const uint8_t*>(GetSetting(s, Setting::pdmOther)) != 0;
    EXPECT_EQ(typed, kind == 1) << kind;
  }
  // The public media type follows the private one.
  SetSetting(s, Setting::pdmMediaType, 3);
  // Covers the opposite direction to the transfer: the private 3 must reach the public field.
  SyncPublicFromSettings(s, s->record, 2);
  EXPECT_EQ(Field(s, Setting::dmMediaType), 3);

  // Finishing a default record: the derived settings of kind 1, then the header texts.
  Reset(s);
  SetSetting(s, Setting::pdmExtOutputEMFSpool, 0);
  // Clears the 16 bytes of the ini name, so the name found afterwards was written by the finishing
  // step and not left by the session's creation.
  std::memset(s->record->bytes + 228, 0, 16);
  WriteSettingString(s, FindSettingById(s, Setting::pdmOther), u"");
  FinishDefaultRecord(s);
  EXPECT_EQ(GetSetting(s, Setting::pdmExtOutputEMFSpool), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->record->bytes + 228)), "TV15D170.ini");
  EXPECT_NE(*reinterpret_cast<const uint8_t*>(GetSetting(s, Setting::pdmOther)), 0);
}

// ---- library variants ------------------------------------------------------------------------------------

class PublicVariants : public SysRootTest {
 protected:
  // Kept as a member because its address is handed to the attach call; it stays valid for as long
  // as the fixture exists, including TearDown.
  CoreVariant variant_{};
  void Attach(Library library) {
    variant_ = FormOf(library);
    CoreProcessAttach(nullptr, &variant_);
  }
  // Also runs when a fatal check leaves the test body before its own detach. The cached sessions
  // are purged first, while the process state they belong to is still attached.
  void TearDown() override {
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
};

// The length is bounded by the row's size, so a text that fills its field without a terminator
// doesn't read on into the next one.
std::string Ansi(const SettingsSession* s, uint32_t id) {
  SettingRow* row = FindSettingById(s, id);
  const char* p = reinterpret_cast<const char*>(GetSettingAddress(s, row));
  return std::string(p, strnlen(p, row->Size()));
}

TEST_F(PublicVariants, HeaderTextsAndTheUserInterfaceCommonBlock) {
  for (Library library : {Library::Core, Library::UserInterface, Library::Graphics}) {
    Attach(library);
    const bool ui = library == Library::UserInterface;
    {
      // The inner block ends the session before the detach that follows it, so the session isn't
      // torn down after its process state has gone.
      ModelSession m{kBareModel};
      ASSERT_TRUE(m.ok());
      SettingsSession* s = m.get();
      // The 0x41 fill covers bytes 228 to 348. A text or block that the stamping skipped would
      // read back as a run of A characters instead of the empty strings and zeros expected outside
      // the user interface library.
      std::memset(s->record->bytes + 228, 0x41, 121);  // the header texts and the common block
      StampPrivateHeaderTexts(s);
      EXPECT_EQ(Ansi(s, Setting::pdmIniFileName), "TV15D170.ini");
      EXPECT_EQ(Ansi(s, Setting::pdmiCDCVerStr), "01.00");
      EXPECT_EQ(Ansi(s, Setting::pdmiTPJLVerStr), "01.00");
      EXPECT_EQ(Ansi(s, Setting::pdmTcomMark), ui ? "TCOMMON" : "");
      EXPECT_EQ(GetSetting(s, Setting::pdmTcomVersion), ui ? 5u : 0u);
      EXPECT_EQ(Ansi(s, Setting::pdmTcomMember), "");
      EXPECT_EQ(Ansi(s, Setting::pdmTcomCaps), "");
      // Each text is zero-filled behind its end.
      for (uint32_t at = 228; at < 276; ++at) {
        // The three texts start at 228, 244 and 260 and have 12, 5 and 5 characters. The bytes
        // that must be zero are therefore 240 to 243, 249 to 259 and 265 to 275.
        const uint32_t end = at < 244 ? 228 + 12 : at < 260 ? 244 + 5 : 260 + 5;
        if (at >= end) { ASSERT_EQ(s->record->bytes[at], 0) << "zero fill at " << at; }
      }
    }
    CoreProcessDetach();
  }
}

// The same request gives swapped sides in the graphics library: 2000 by 1500 in landscape becomes
// 1500 by 2000, and the free-size settings follow. In the core library the sides stay as sent, and
// a change of orientation alone doesn't touch a custom size that the record already holds.
TEST_F(PublicVariants, GraphicsKeepsCustomSizesInThePageOrientation) {
  const uint32_t sides = kDmPaperLength | kDmPaperWidth;
  struct Case {
    const char* what;
    Library library;
    uint32_t asked;
    int32_t code;
    // Selects whether the record holds a user size before the merge, so the orientation request
    // meets a custom size that it didn't bring along.
    bool recordHoldsCustom;
    int32_t expectLength, expectWidth;
    bool freeSizeWritten;
  } cases[] = {
      {"user size in landscape", Library::Core, kDmPaperSize | kDmOrientation, 256, false, 2000, 1500, true},
      {"user size in landscape", Library::Graphics, kDmPaperSize | kDmOrientation, 256, false, 1500, 2000, true},
      {"orientation over a held custom size", Library::Core, kDmOrientation, 0, true, 2000, 1500, false},
      {"orientation over a held custom size", Library::Graphics, kDmOrientation, 0, true, 1500, 2000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.library == Library::Graphics ? " (graphics)" : " (core)"));
    Attach(c.library);
    {
      ModelSession m{PublicModel(false)};
      ASSERT_TRUE(m.ok());
      SettingsSession* s = m.get();
      std::memset(s->record->bytes, 0, kPublicDevmodeSize);
      ValidatePublicDevmode(s);
      // As in the paper test, 1 marks a setting that the merge did not write.
      SetSetting(s, Setting::pdmPaperFreeSizeWidth, 1);
      SetSetting(s, Setting::pdmPaperFreeSizeLength, 1);
      if (c.recordHoldsCustom) {
        SetPublicField(s->record, Setting::dmPaperSize, 256);
        SetPublicField(s->record, Setting::dmPaperLength, 2000);
        SetPublicField(s->record, Setting::dmPaperWidth, 1500);
        // Side bits without the paper bit are the state that merging a user size leaves behind, so
        // the case starts from a record as it looks after such a merge.
        StoreU32(s->record, 72, (LoadU32(s->record, 72) & ~kDmPaperSize) | sides);
      }
      SettingsRecord in = *s->record;
      // Replaces the copied word completely. The code and sides stored below are present in each
      // case, but the orientation cases don't ask for them, so they must be ignored there.
      StoreU32(&in, 72, c.asked);
      SetPublicField(&in, Setting::dmOrientation, 2);
      SetPublicField(&in, Setting::dmPaperSize, c.code);
      SetPublicField(&in, Setting::dmPaperLength, 2000);
      SetPublicField(&in, Setting::dmPaperWidth, 1500);
      MergePublicFields(s, s->record, &in);
      EXPECT_EQ(Field(s, Setting::dmPaperLength), c.expectLength);
      EXPECT_EQ(Field(s, Setting::dmPaperWidth), c.expectWidth);
      // The expected dots are derived from the expected public sides, so the private settings must
      // have the same orientation as the public ones. For graphics the length 1500 is 150 mm,
      // about 7087 dots.
      EXPECT_EQ(GetSetting(s, Setting::pdmPaperFreeSizeLength),
                c.freeSizeWritten ? ConvertUserToDots(1, c.expectLength, 1200) : 1u);
      EXPECT_EQ(GetSetting(s, Setting::pdmPaperFreeSizeWidth),
                c.freeSizeWritten ? ConvertUserToDots(1, c.expectWidth, 1200) : 1u);
    }
    // Each case attaches its own library, so the current one has to be detached before the next
    // begins, and only after the session above has been destroyed.
    CoreProcessDetach();
  }
}

}  // namespace
}  // namespace hlcs::test
