// hlcsui's job check as the spooler asks it: the job's paper matched to the spooler's forms by size, number or
// name and written into the job's DEVMODE, fields beyond its dmSize never touched, and a job whose settings cannot be
// merged held.
#include <cstring>

#include "../ui_printer_fixture.h"
#include "hlcs/platform_test.h"

namespace hlcs::test {
namespace {

class JobCheck : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    query_ = Export<PFN_DevQueryPrintEx>("DevQueryPrintEx");
    ASSERT_NE(query_, nullptr);
    AddForm(u"Card 100x150", 100000, 150000);
    AddForm(u"A form whose name is 31 chars!!", 50000, 50000);
    AddForm(u"Huge", 5000000, 5000000);
    DWORD needed = 0, count = 0;
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<uint64_t> buf(needed / 8 + 1);
    ASSERT_TRUE(EnumFormsW(printer_, 1, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
    forms_ = count;
    first_ = reinterpret_cast<const FORM_INFO_1W*>(buf.data())->pName;
  }
  void AddForm(const char16_t* name, LONG cx, LONG cy) {
    std::u16string n = name;
    FORM_INFO_1W f{FORM_USER, n.data(), {cx, cy}, {0, 0, cx, cy}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&f))) << GetLastError();
  }
  // A public DEVMODE in storage filled with 0xEE, so that what was not written shows.
  struct Job {
    std::vector<uint64_t> store = std::vector<uint64_t>(64, 0xEEEEEEEEEEEEEEEEull);
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(store.data()); }
  };
  static Job MakeJob(DWORD fields, short paper, short width, short length, const char16_t* form = u"") {
    Job j;
    DEVMODEW* dm = j.dm();
    std::memset(dm, 0, sizeof *dm);
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmFields = fields;
    dm->dmPaperSize = paper;
    dm->dmPaperWidth = width;
    dm->dmPaperLength = length;
    std::memcpy(dm->dmFormName, form, std::char_traits<char16_t>::length(form) * 2);
    return j;
  }
  BOOL Query(DEVMODEW* dm) {
    WCHAR error[16] = u"untouched";
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer_, dm, error, 16, 77};
    BOOL ok = query_(&info);
    EXPECT_EQ(std::u16string(error), u"untouched");
    EXPECT_EQ(info.cchNeeded, 77u);
    return ok;
  }

  PFN_DevQueryPrintEx query_ = nullptr;
  DWORD forms_ = 0;
  std::u16string first_;
};

TEST_F(JobCheck, TheJobsPaperTakesTheMatchingFormsNameNumberAndSize) {
  const DWORD size = DM_PAPERWIDTH | DM_PAPERLENGTH;
  const short card = short(forms_ - 2), huge = short(forms_);
  struct {
    const char* what;
    DWORD fields;
    short paper, width, length;
    const char16_t* form;
    // expected
    short paperOut, widthOut, lengthOut;
    std::u16string formOut;
  } cases[] = {
      {"the form's size", size, 0, 1000, 1500, u"", card, 1000, 1500, u"Card 100x150"},
      {"1 mm from the form", size, 0, 1010, 1510, u"", card, 1000, 1500, u"Card 100x150"},
      {"the first form within 1 mm", size, 0, 1005, 1485, u"", 43, 1000, 1480, u"Japanese Postcard"},
      {"1.1 mm from every form: custom", size | DM_PAPERSIZE | DM_FORMNAME, 1, 1011, 1500, u"Card 100x150", 1, 1011,
       1500, u"Card 100x150"},
      {"by number", DM_PAPERSIZE, 1, 0, 0, u"", 1, 2159, 2794, first_},
      {"number 0", DM_PAPERSIZE, 0, 0, 0, u"", 0, 0, 0, u""},
      {"number beyond the forms", DM_PAPERSIZE, short(forms_ + 1), 0, 0, u"", short(forms_ + 1), 0, 0, u""},
      {"by name", DM_FORMNAME, 0, 0, 0, u"Card 100x150", card, 1000, 1500, u"Card 100x150"},
      {"a name of another case", DM_FORMNAME, 0, 0, 0, u"card 100x150", 0, 0, 0, u"card 100x150"},
      {"a 31-character name", DM_FORMNAME, 0, 0, 0, u"A form whose name is 31 chars!!", short(forms_ - 1), 500, 500,
       u"A form whose name is 31 chars!!"},
      {"a form larger than the fields", DM_FORMNAME, 0, 0, 0, u"Huge", huge, 32767, 32767, u"Huge"},
      {"a size of zero goes by number", size | DM_PAPERSIZE, 1, 0, 1500, u"", 1, 2159, 2794, first_},
  };
  for (const auto& c : cases) {
    Job job = MakeJob(c.fields, c.paper, c.width, c.length, c.form);
    EXPECT_TRUE(Query(job.dm())) << c.what;
    EXPECT_EQ(job.dm()->dmPaperSize, c.paperOut) << c.what;
    EXPECT_EQ(job.dm()->dmPaperWidth, c.widthOut) << c.what;
    EXPECT_EQ(job.dm()->dmPaperLength, c.lengthOut) << c.what;
    EXPECT_EQ(std::u16string(job.dm()->dmFormName), c.formOut) << c.what;
  }
}

TEST_F(JobCheck, FieldsBeyondTheDevmodesSizeAreNeverTouched) {
  // A DEVMODE that ends before the form name: the size is matched, the name and its field bit are left.
  Job job = MakeJob(DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1000, 1500);
  job.dm()->dmSize = offsetof(DEVMODEW, dmFormName);
  std::memset(job.dm()->dmFormName, 0xEE, sizeof job.dm()->dmFormName);
  EXPECT_TRUE(Query(job.dm()));
  EXPECT_EQ(job.dm()->dmPaperSize, short(forms_ - 2));
  EXPECT_EQ(job.dm()->dmFields, DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
  EXPECT_EQ(uint16_t(job.dm()->dmFormName[0]), 0xEEEE);
  // One that ends before its paper size: nothing is read or written.
  Job tiny = MakeJob(DM_PAPERSIZE, 1, 0, 0);
  tiny.dm()->dmSize = offsetof(DEVMODEW, dmPaperSize);
  EXPECT_TRUE(Query(tiny.dm()));
  EXPECT_EQ(tiny.dm()->dmPaperWidth, 0);
  // No information: refused; no DEVMODE: accepted.
  EXPECT_FALSE(query_(nullptr));
  DEVQUERYPRINT_INFO none{sizeof none, 1, printer_, nullptr, nullptr, 0, 0};
  EXPECT_TRUE(query_(&none));
}

// Every allocation of the check refused in turn: the one the merge of the job's settings cannot go on without holds
// the job and leaves its DEVMODE as it was.
TEST_F(JobCheck, AJobWhoseSettingsCannotBeMergedIsHeld) {
  int held = 0;
  for (unsigned after = 0;; ++after) {
    ASSERT_LT(after, 200u) << "the check never ran to its end";
    Job job = MakeJob(DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1000, 1500);
    HlcsFailAllocations(after, 1);
    const BOOL ok = Query(job.dm());
    const unsigned refused = HlcsRefusedAllocations();
    HlcsFailAllocations(0, 0);
    if (!refused) break;
    if (ok) continue;
    ++held;
    EXPECT_EQ(job.dm()->dmPaperSize, 0) << after;
    EXPECT_EQ(std::u16string(job.dm()->dmFormName), u"") << after;
  }
  EXPECT_GT(held, 0);
}

}  // namespace
}  // namespace hlcs::test
