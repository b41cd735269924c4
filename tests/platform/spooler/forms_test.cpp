// Forms: the built-in table, the two-call listing, and users' forms added, changed and removed.
#include <cstring>

#include "spooler_fixture.h"

namespace hlcs::test {
namespace {

using FormsTest = SpoolerTest;

// The returned entries are copies, but their pName pointers lead into storage. The caller must
// keep storage alive and unchanged while it uses the names.
std::vector<FORM_INFO_1W> ListForms(HANDLE h, std::vector<uint64_t>& storage) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // Whole 8-byte words give the alignment the structures need, and the extra one covers any
  // remainder: 20 bytes give 20 / 8 + 1 = 3 words.
  storage.assign(needed / 8 + 1, 0);
  EXPECT_TRUE(EnumFormsW(h, 1, reinterpret_cast<LPBYTE>(storage.data()), needed, &needed, &count));
  auto* f = reinterpret_cast<FORM_INFO_1W*>(storage.data());
  return std::vector<FORM_INFO_1W>(f, f + count);
}

TEST_F(FormsTest, BuiltInFormsStandInPaperNumberOrder) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  std::vector<uint64_t> storage;
  auto forms = ListForms(h, storage);
  // An ASSERT, because the rows below index the list directly, up to entry 19.
  ASSERT_GE(forms.size(), 41u);
  // Position + 1 is the DMPAPER number: callers match a form by size and write that number.
  struct Row {
    size_t paper;
    const char16_t* name;
    // Sizes are in thousandths of a millimetre: Letter is 8.5 inches wide, and 8.5 * 25.4 mm gives
    // 215900.
    LONG cx, cy;
  } rows[] = {
      {1, u"Letter", 215900, 279400},  {3, u"Tabloid", 279400, 431800}, {4, u"Ledger", 431800, 279400},
      {5, u"Legal", 215900, 355600},   {7, u"Executive", 184150, 266700}, {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},      {11, u"A5", 148000, 210000},     {12, u"B4 (JIS)", 257000, 364000},
      {13, u"B5 (JIS)", 182000, 257000}, {20, u"Envelope #10", 104775, 241300},
  };
  for (const auto& r : rows) {
    // Paper numbers start at 1, so A4, number 9, is read from index 8.
    const FORM_INFO_1W& f = forms[r.paper - 1];
    EXPECT_EQ(std::u16string(r.name), std::u16string(f.pName));
    EXPECT_EQ(r.cx, f.Size.cx);
    EXPECT_EQ(r.cy, f.Size.cy);
  }
  // Table invariants: built-in flag, unique names that fit a DEVMODE, whole sheet imageable.
  for (size_t i = 0; i < forms.size(); ++i) {
    const auto& f = forms[i];
    EXPECT_EQ(static_cast<DWORD>(FORM_BUILTIN), f.Flags);
    // Strictly less, because a DEVMODE form name holds CCHFORMNAME characters including the
    // terminator.
    EXPECT_LT(hlcs_wcslen(f.pName), static_cast<size_t>(CCHFORMNAME));
    EXPECT_GT(f.Size.cx, 0);
    EXPECT_GT(f.Size.cy, 0);
    EXPECT_EQ(0, f.ImageableArea.left);
    EXPECT_EQ(f.Size.cx, f.ImageableArea.right);
    EXPECT_EQ(f.Size.cy, f.ImageableArea.bottom);
    // Comparing with earlier entries only covers each pair once. Case is ignored, so names
    // differing only in case count as duplicates.
    for (size_t k = 0; k < i; ++k) EXPECT_NE(0, lstrcmpiW(f.pName, forms[k].pName)) << i;
  }
  ClosePrinter(h);
}

TEST_F(FormsTest, UserFormsAreAddedChangedRemovedAndSeenByOtherProcesses) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // A mutable string, since pName is a non-const pointer.
  std::u16string name = u"Receipt 80";
  FORM_INFO_1W form{FORM_USER, name.data(), {80000, 200000}, {0, 0, 80000, 200000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());

  // The child opens its own handle and asks in lower case, which shows that the form is shared
  // between processes and found without regard to case. It returns 1 if the form cannot be read
  // and 2 if its width is wrong.
  EXPECT_EQ(0, RunInChild([] {
    HANDLE c = SpoolerTest::OpenSample(PRINTER_ACCESS_USE);
    std::u16string n = u"receipt 80";
    DWORD needed = 0;
    GetFormW(c, n.data(), 1, nullptr, 0, &needed);
    std::vector<uint64_t> buf(needed / 8 + 1);
    if (!GetFormW(c, n.data(), 1, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return 1;
    return reinterpret_cast<FORM_INFO_1W*>(buf.data())->Size.cx == 80000 ? 0 : 2;
  }));

  // Sheet and imageable area are changed together, so the whole sheet stays imageable.
  form.Size.cy = 300000;
  form.ImageableArea.bottom = 300000;
  ASSERT_TRUE(SetFormW(h, name.data(), 1, reinterpret_cast<LPBYTE>(&form)));
  std::vector<uint64_t> storage;
  auto forms = ListForms(h, storage);
  // The added form is listed after the built-in ones, so their positions still match the paper
  // numbers.
  EXPECT_EQ(u"Receipt 80", std::u16string(forms.back().pName));
  EXPECT_EQ(300000, forms.back().Size.cy);
  EXPECT_EQ(static_cast<DWORD>(FORM_USER), forms.back().Flags);

  ASSERT_TRUE(DeleteFormW(h, name.data()));
  // The second delete shows that the first took effect, and that an unknown name is an error.
  EXPECT_FALSE(DeleteFormW(h, name.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FORM_NAME), GetLastError());
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(h, name.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FORM_NAME), GetLastError());
  ClosePrinter(h);
}

TEST_F(FormsTest, BadFormsAndBuiltInChangesAreRefused) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // tooLong has exactly CCHFORMNAME characters, which leaves no room for the terminator and makes
  // it the shortest name that must fail.
  std::u16string a4 = u"A4", ok = u"Custom", tooLong(CCHFORMNAME, u'x');
  struct Case {
    LPWSTR name;
    SIZEL size;
    RECTL area;
    DWORD error;
  } cases[] = {
      {a4.data(), {1000, 1000}, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
      {tooLong.data(), {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
      {nullptr, {1000, 1000}, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
      {ok.data(), {0, 1000}, {0, 0, 0, 1000}, ERROR_INVALID_FORM_SIZE},
      {ok.data(), {1000, 1000}, {0, 0, 1001, 1000}, ERROR_INVALID_FORM_SIZE},
      {ok.data(), {1000, 1000}, {500, 0, 400, 1000}, ERROR_INVALID_FORM_SIZE},
  };
  // Each case breaks one rule: a name already taken, too long or null, a sheet of zero width, an
  // area reaching 1001 on a sheet of 1000, and an area whose left edge 500 lies beyond its right
  // edge 400.
  for (auto& c : cases) {
    FORM_INFO_1W form{FORM_USER, c.name, c.size, c.area};
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_EQ(c.error, GetLastError());
  }
  FORM_INFO_1W change{FORM_USER, a4.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  // The new size is valid, and the handle is of the same kind that adds and deletes users' forms
  // elsewhere, so it is the built-in form that is protected.
  EXPECT_FALSE(SetFormW(h, a4.data(), 1, reinterpret_cast<LPBYTE>(&change)));
  EXPECT_FALSE(DeleteFormW(h, a4.data()));
  // The handle was opened before this change, so the refusal below shows that the administrator
  // value is consulted when the form is added and not only when the printer is opened.
  ASSERT_TRUE(HlcsSetMachineValue("admin", "0"));
  // Valid in name, size and area, so only the missing rights can cause the failure.
  FORM_INFO_1W fine{FORM_USER, ok.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&fine)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  ClosePrinter(h);
}

}  // namespace
}  // namespace hlcs::test
