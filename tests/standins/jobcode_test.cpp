// The job-code stand-in: the encrypted item store per printer and user, the size protocol, attribute 9,
// interface versions, and the refusals, failures and answers its test interface scripts.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "jobcode_abi.h"
#include "standin_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/jobcode.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

// Typed as DWORD, like the results it is compared with; the other ERROR_ codes are cast in place
// where they are expected.
constexpr DWORD kInvalidParameter = ERROR_INVALID_PARAMETER;

// Most tests start with Bind, which fills the four members, and then call the library through
// ops_. A test that loads a Module of its own leaves ops_ null, so TearDown gives nothing back for
// it and the test has to dispose of its tables itself.
class JobCodeLibrary : public StandinTest {
 protected:
  static std::u16string Path() { return std::u16string(kDriverDir) + kJobCodeLibraryFile; }

  // Loads the library and takes interface 517, as the driver does.
  void Bind() {
    // The entry points lead into the loaded module, so lib_ has to stay loaded for as long as
    // get_, dispose_ or ops_ is used.
    lib_ = std::make_unique<Module>(Path());
    // A failed ASSERT leaves just this function, not the test that called it. Callers therefore
    // wrap Bind in ASSERT_NO_FATAL_FAILURE; without that they would go on with a null ops_.
    ASSERT_TRUE(*lib_) << GetLastError();
    get_ = lib_->Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
    dispose_ = lib_->Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport);
    ASSERT_TRUE(get_ && dispose_);
    const void* table = nullptr;
    ASSERT_EQ(kJobCodeOk, get_(kJobCodeInterfaceOps, &table));
    ops_ = static_cast<const JobCodeOps*>(table);
  }
  void TearDown() override {
    // The table goes back before lib_ is unloaded, because dispose_ is code of that library. A
    // test that has already given ops_ back must set it to null, as a second return is answered
    // with kInvalidParameter.
    if (ops_) { EXPECT_EQ(kJobCodeOk, dispose_(ops_)); }
    lib_.reset();
  }

  // EXPECT is used since gtest's ASSERT needs a function returning void. After a failed open the
  // test goes on with whatever handle the call left, 0 if it wrote none.
  JOBCODE_HANDLE Open(const std::u16string& printer = u"Office") {
    JOBCODE_HANDLE h = 0;
    EXPECT_EQ(kJobCodeOk, ops_->JobCodeOpen(printer.c_str(), &h));
    return h;
  }
  DWORD SetText(JOBCODE_HANDLE h, DWORD item, const std::u16string& text) {
    // The size is in bytes and counts the closing zero: "Anna" is passed as (4 + 1) * 2 = 10, and
    // an empty text as 2.
    return ops_->JobCodeSetItem(h, item, kJobCodeKindText, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
  }
  // Reads a text item with the size probe and a buffer of the needed size; "" when it has none.
  std::u16string GetText(JOBCODE_HANDLE h, DWORD item) {
    DWORD needed = 0;
    DWORD rc = ops_->JobCodeGetItem(h, item, kJobCodeKindText, nullptr, 0, &needed);
    if (rc == kJobCodeNoValue) return u"";
    // An unexpected code comes back as text, so the caller's comparison fails and shows the
    // number. The check for less than 2 bytes also keeps the string below from being empty when
    // back() is called.
    if (rc != kJobCodeMoreData || needed < 2) return u"(failed " + W(std::to_string(rc)) + u")";
    // The needed size is in bytes and includes the zero, so 10 bytes give 5 units. The last one is
    // checked to be the zero and then dropped, leaving 4 characters.
    std::u16string text(needed / 2, u'?');
    EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItem(h, item, kJobCodeKindText, text.data(), needed, &needed));
    EXPECT_EQ(u'\0', text.back());
    text.pop_back();
    return text;
  }

  std::unique_ptr<Module> lib_;
  PFN_JCGetInterface get_ = nullptr;
  PFN_JCDisposeInterface dispose_ = nullptr;
  const JobCodeOps* ops_ = nullptr;
};

TEST_F(JobCodeLibrary, ItemsAreKeptPerPrinterAndUserAndNeverInClearText) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemUserCode, u"12345678"));
  ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemAuthPassword, u"s3cret-pass"));
  // MAKELANGID puts the sublanguage above the low 10 bits: (1 << 10) | 7 = 0x0407. It is stored as
  // a 4-byte number, not as text.
  DWORD language = MAKELANGID(0x07, 0x01);
  ASSERT_EQ(kJobCodeOk, ops_->JobCodeSetItem(h, kJobCodeItemLanguageId, kJobCodeKindDword, &language, 4));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeClose(h));

  // Another handle, and another process, read the same items.
  h = Open(u"OFFICE");
  // The values were set through "Office" and are read here through "OFFICE": the case of a printer
  // name does not lead to another store.
  EXPECT_EQ(u"12345678", GetText(h, kJobCodeItemUserCode));
  EXPECT_EQ(u"s3cret-pass", GetText(h, kJobCodeItemAuthPassword));
  DWORD value = 0, needed = 0;
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItem(h, kJobCodeItemLanguageId, kJobCodeKindDword, &value, 4, &needed));
  EXPECT_EQ(language, value);
  EXPECT_EQ(4u, needed);
  ops_->JobCodeClose(h);
  // The child loads the library and takes a table for itself, so it can find the value only in
  // what was stored. Each failing step returns its own number, which then shows in the failed
  // comparison.
  EXPECT_EQ(0, RunInChild([&] {
              Module lib(Path());
              const void* table = nullptr;
              auto get = lib.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
              if (!get || get(kJobCodeInterfaceOps, &table)) return 1;
              auto* ops = static_cast<const JobCodeOps*>(table);
              JOBCODE_HANDLE child = 0;
              char16_t text[16] = {};
              DWORD need = 0;
              if (ops->JobCodeOpen(u"Office", &child)) return 2;
              if (ops->JobCodeGetItem(child, kJobCodeItemUserCode, kJobCodeKindText, text, sizeof text, &need)) return 3;
              ops->JobCodeClose(child);
              lib.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport)(table);
              return std::u16string(text) == u"12345678" ? 0 : 4;
            }));

  // The store holds neither value in clear text, in UTF-16 or ANSI.
  std::string stored;
  {
    HANDLE f = CreateFileW(JobCodeStorePath(u"Office").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    char buffer[4096];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &got, nullptr));
    stored.assign(buffer, got);
    CloseHandle(f);
  }
  // The searches below would also pass on an empty or nearly empty file, so the store must first
  // prove to hold something.
  ASSERT_GT(stored.size(), 40u);
  for (const std::u16string& secret : {std::u16string(u"12345678"), std::u16string(u"s3cret-pass")}) {
    // The bytes are taken without the closing zero, so a match does not depend on what follows the
    // value in the file.
    auto wide = Utf16Bytes(secret, false);
    EXPECT_EQ(std::string::npos, stored.find(std::string(wide.begin(), wide.end())));
    EXPECT_EQ(std::string::npos, stored.find(U8(secret)));
  }

  // Another printer, and another user of the same printer, hold nothing.
  h = Open(u"Other");
  EXPECT_EQ(u"", GetText(h, kJobCodeItemUserCode));
  ops_->JobCodeClose(h);
  ASSERT_TRUE(HlcsSetMachineValue("user", "Second"));
  // The handle is opened after the user has changed; what a handle opened earlier would read is
  // not tested here.
  h = Open();
  EXPECT_EQ(u"", GetText(h, kJobCodeItemUserCode));
  ops_->JobCodeClose(h);
  ASSERT_TRUE(HlcsSetMachineValue("user", nullptr));
}

TEST_F(JobCodeLibrary, ReadsFollowTheSizeProtocol) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  // Both start at 9, so the zeros expected below must have been written by the calls and cannot be
  // left over from the initialisation.
  DWORD flags = 9, needed = 9;
  char16_t buffer[32];
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItemInfo(h, kJobCodeItemOwnerName, &flags));
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(kJobCodeNoValue, ops_->JobCodeGetItem(h, kJobCodeItemOwnerName, kJobCodeKindText, buffer, 64, &needed));
  EXPECT_EQ(0u, needed);

  ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemOwnerName, u"Anna"));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItemInfo(h, kJobCodeItemOwnerName, &flags));
  EXPECT_EQ(kJobCodeItemHasValue, flags);
  // "Anna" needs 10 bytes with its zero: 9 is one byte short, 10 fits exactly and 64 is the whole
  // buffer. Without a buffer the size given does not matter, and the answer is kJobCodeMoreData
  // even for 64.
  struct Case {
    bool withBuffer;
    DWORD size;
    DWORD rc;
  } cases[] = {{false, 0, kJobCodeMoreData}, {false, 64, kJobCodeMoreData}, {true, 9, kJobCodeMoreData},
               {true, 10, kJobCodeOk}, {true, 64, kJobCodeOk}};
  for (const auto& c : cases) {
    // Refilled for each row, so that a write shows. A refused read must leave even the first unit
    // alone, and a successful one ends at index 4 with the zero, so index 5 must still be '#'.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    needed = 0;
    EXPECT_EQ(c.rc, ops_->JobCodeGetItem(h, kJobCodeItemOwnerName, kJobCodeKindText, c.withBuffer ? buffer : nullptr,
                                         c.size, &needed))
        << c.size;
    EXPECT_EQ(10u, needed);
    if (c.rc == kJobCodeOk)
      EXPECT_EQ(u"Anna", std::u16string(buffer));
    else
      EXPECT_EQ(u'#', buffer[0]);
    EXPECT_EQ(u'#', buffer[5]);  // nothing past the value
  }

  // A text without its zero is taken up to the buffer's end; an empty text removes the item.
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  // Five bytes hold two whole units and half of the third. The odd byte is dropped, which leaves
  // "ab".
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeSetItem(h, kJobCodeItemUserId, kJobCodeKindText, unterminated, 5));
  EXPECT_EQ(u"ab", GetText(h, kJobCodeItemUserId));
  EXPECT_EQ(kJobCodeOk, SetText(h, kJobCodeItemUserId, u""));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItemInfo(h, kJobCodeItemUserId, &flags));
  EXPECT_EQ(0u, flags);
  ops_->JobCodeClose(h);
}

// Each refusal has its own code: kInvalidParameter for a wrong item, kind, size or pointer,
// ERROR_INVALID_HANDLE for a handle that is not open, and ERROR_INVALID_PRINTER_NAME for an empty
// or overlong name.
TEST_F(JobCodeLibrary, RefusesBadArguments) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  DWORD needed = 0, flags = 0, four = 4;
  EXPECT_EQ(kInvalidParameter, SetText(h, 12, u"x"));                              // no such item
  // The kind has to fit the item: the user code is a text, so a number is refused. The next line
  // gives the language id its right kind but only 2 of the 4 bytes.
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeSetItem(h, kJobCodeItemUserCode, kJobCodeKindDword, &four, 4));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeSetItem(h, kJobCodeItemLanguageId, kJobCodeKindDword, &four, 2));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeSetItem(h, kJobCodeItemUserCode, kJobCodeKindText, nullptr, 4));
  // The limit counts characters without the zero: 1024 of them, 2050 bytes in all, are accepted,
  // and one more is refused.
  EXPECT_EQ(kInvalidParameter, SetText(h, kJobCodeItemFaxNumber, std::u16string(1025, u'9')));
  EXPECT_EQ(kJobCodeOk, SetText(h, kJobCodeItemFaxNumber, std::u16string(1024, u'9')));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeGetItem(h, 300, kJobCodeKindText, nullptr, 0, &needed));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeGetItem(h, kJobCodeItemUserCode, kJobCodeKindText, nullptr, 0, nullptr));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeGetItemInfo(h, kJobCodeItemUserCode, nullptr));
  // One handle has been opened in this test, so this value was never handed out.
  const JOBCODE_HANDLE stale = h + 100;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ops_->JobCodeGetItemInfo(stale, kJobCodeItemUserCode, &flags));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ops_->JobCodeClose(stale));
  // The records differ only in their first field, so the refusal of the second one rests on the 12
  // in place of 8.
  JobCodeLanguageRecord record{8, 0x11, 0x01}, wrong{12, 0x11, 0x01};
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeSetLanguage(h, kJobCodeItemUserCode, &record));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeSetLanguage(h, kJobCodeItemUserCode, &wrong));
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeSetLanguage(h, kJobCodeItemUserCode, nullptr));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeNotify(h, 9));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeClose(h));
  // Closing ends the handle, and a second close is answered like one of an unknown handle.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ops_->JobCodeClose(h));

  // Starts at 7 to show that a failed open sets the caller's handle to 0 and does not leave the
  // old value behind.
  JOBCODE_HANDLE none = 7;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), ops_->JobCodeOpen(u"", &none));
  EXPECT_EQ(0u, none);
  EXPECT_EQ(kInvalidParameter, ops_->JobCodeOpen(nullptr, &none));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), ops_->JobCodeOpen(std::u16string(261, u'p').c_str(), &none));
}

TEST_F(JobCodeLibrary, Attribute9IsReadOnlyInTheAttributeAccessMode) {
  ASSERT_TRUE(ScriptJobCode({.attribute9 = kJobCodeLockAuthUserName}));
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  DWORD value = 0, needed = 0;
  // The value is cleared before each call, so that a number read earlier cannot pass for a new
  // answer. The arguments after the id are changed one at a time below to show that each of them
  // is checked.
  auto attribute = [&](DWORD id, DWORD count, DWORD kind, DWORD size) {
    value = 0;
    return ops_->JobCodeGetAttribute(h, id, count, kind, &value, size, &needed);
  };
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), attribute(9, 1, 4, 4));
  // The second argument names the modes to switch on and the third those to switch off. The same
  // read is denied before this call, allowed after it, and denied again once the mode is passed as
  // the third argument.
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeSetAccessMode(h, kJobCodeAccessAttributes, 0));
  EXPECT_EQ(kJobCodeOk, attribute(9, 1, 4, 4));
  EXPECT_EQ(kJobCodeLockAuthUserName, value);
  // Three bytes are one short of the number, so the answer follows the size protocol of the items:
  // more data, with 4 as the needed size.
  EXPECT_EQ(kJobCodeMoreData, attribute(9, 1, 4, 3));
  EXPECT_EQ(4u, needed);
  EXPECT_EQ(kInvalidParameter, attribute(9, 2, 4, 4));
  EXPECT_EQ(kInvalidParameter, attribute(9, 1, 1, 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), attribute(8, 1, 4, 4));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeSetAccessMode(h, kJobCodeAccessAuthentication, 0));
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeSetAccessMode(h, 0, kJobCodeAccessAttributes));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), attribute(9, 1, 4, 4));
  ops_->JobCodeClose(h);
}

// Loads its own Module in place of calling Bind, because the test needs refused and repeated
// requests for a table, and the fixture keeps only one.
TEST_F(JobCodeLibrary, InterfaceVersionsAndTheirTables) {
  Module lib(Path());
  auto get = lib.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
  auto dispose = lib.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport);
  const void* a = nullptr;
  const void* b = nullptr;
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), get(516, &a));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(kInvalidParameter, get(kJobCodeInterfaceOps, nullptr));
  ASSERT_EQ(kJobCodeOk, get(kJobCodeInterfaceOps, &a));
  ASSERT_EQ(kJobCodeOk, get(kJobCodeInterfaceOps, &b));
  // Each request gets a table of its own, to be given back exactly once. Returning the first
  // leaves the second valid, as its own return shows.
  EXPECT_NE(a, b);
  EXPECT_NE(nullptr, static_cast<const JobCodeOps*>(a)->JobCodeGetItemInfo);
  EXPECT_EQ(kJobCodeOk, dispose(a));
  EXPECT_EQ(kInvalidParameter, dispose(a));  // given back twice
  EXPECT_EQ(kJobCodeOk, dispose(b));

  // The library is already loaded here, so a script takes effect at the next call and needs no
  // reload. An empty version list refuses even the version that was handed out above.
  ASSERT_TRUE(ScriptJobCode({.versions = std::vector<WORD>{}}));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), get(kJobCodeInterfaceOps, &a));
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JCGetInterface:517", ERROR_REVISION_MISMATCH}}}));
  EXPECT_EQ(static_cast<DWORD>(ERROR_REVISION_MISMATCH), get(kJobCodeInterfaceOps, &a));
  ASSERT_TRUE(ClearJobCodeScript());
  ASSERT_EQ(kJobCodeOk, get(kJobCodeInterfaceOps, &a));
  EXPECT_EQ(kJobCodeOk, dispose(a));
}

// Interface 642: contexts transform their input; type 2 only once keyed by a user name and network key, and
// each key gives its own output. The script replaces outputs and fails the operations by context type.
TEST_F(JobCodeLibrary, ContextsTransformAsTheirTypeAndKeySay) {
  Module lib(Path());
  auto get = lib.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
  auto dispose = lib.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport);
  const void* table = nullptr;
  ASSERT_EQ(kJobCodeOk, get(kJobCodeInterfaceContext, &table));
  auto* ctx = static_cast<const JobCodeContextOps*>(table);
  // Each call makes a context, keys it if a user is given, transforms the input and releases the
  // context. Failures come back as "create N" or "transform N", so one string comparison covers
  // both the output and the failing step.
  auto transform = [&](DWORD type, const std::string& in, const char16_t* user = nullptr,
                       const char16_t* key = nullptr) -> std::string {
    JOBCODE_CONTEXT c = 0;
    if (DWORD rc = ctx->JobCodeCreateContext(type, &c)) return "create " + std::to_string(rc);
    if (user) {
      JobCodeUserKeyParameters p{reinterpret_cast<LPCWSTR>(user), reinterpret_cast<LPCWSTR>(key)};
      EXPECT_EQ(kJobCodeOk, ctx->JobCodeSetParameters(c, kJobCodeParameterUserKey, &p, sizeof p));
    }
    DWORD needed = 0;
    // The first call has no output buffer and only asks for the size; the second runs only if the
    // answer was kJobCodeMoreData. A code such as kJobCodeNotKeyed therefore stays in rc and is
    // what the caller sees.
    DWORD rc = ctx->JobCodeTransform(c, in.data(), DWORD(in.size()), nullptr, 0, &needed);
    std::string out(needed, '\0');
    if (rc == kJobCodeMoreData) rc = ctx->JobCodeTransform(c, in.data(), DWORD(in.size()), out.data(), needed, &needed);
    // Released whether or not the transform worked, so a refused one leaves no context open.
    EXPECT_EQ(kJobCodeOk, ctx->JobCodeReleaseContext(c));
    return rc ? "transform " + std::to_string(rc) : out;
  };
  // Plain Base64: the 6 bytes of "secret" become 8 characters, "sec" giving "c2Vj" and "ret"
  // giving "cmV0", with no padding.
  EXPECT_EQ("c2VjcmV0", transform(kJobCodeContextText, "secret"));
  EXPECT_EQ(32u, transform(kJobCodeContextPlain, "secret").size());
  EXPECT_EQ(transform(kJobCodeContextPlain, "secret"), transform(kJobCodeContextPlain, "secret"));
  EXPECT_EQ("transform " + std::to_string(kJobCodeNotKeyed), transform(kJobCodeContextSecure, "secret"));
  std::string alice = transform(kJobCodeContextSecure, "secret", u"alice", u"net");
  EXPECT_EQ(32u, alice.size());
  // Both pairs run together to "alicenet". The outputs must still differ, so the key has to depend
  // on where the name ends and not just on the joined letters.
  EXPECT_NE(alice, transform(kJobCodeContextSecure, "secret", u"alicen", u"et"));
  EXPECT_NE(alice, transform(kJobCodeContextPlain, "secret"));
  EXPECT_EQ("create " + std::to_string(ERROR_NOT_SUPPORTED), transform(7, "x"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ctx->JobCodeReleaseContext(12345));

  // The number after the colon in an error name is the context type. 2 hits the secure context
  // when it is created and 4 the plain one when it transforms, while the text context gets a
  // replaced output and no error.
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeCreateContext:2", ERROR_ACCESS_DENIED},
                                        {"JobCodeTransform:4", kJobCodeNoValue}},
                             .transforms = {{kJobCodeContextText, {.bytes = {'A', 'B'}, .needed = 5}}}}));
  EXPECT_EQ("create " + std::to_string(ERROR_ACCESS_DENIED), transform(kJobCodeContextSecure, "x"));
  EXPECT_EQ("transform 13", transform(kJobCodeContextPlain, "x"));
  // Two scripted bytes with a needed size of 5 are repeated to fill it: A, B, A, B, A.
  EXPECT_EQ("ABABA", transform(kJobCodeContextText, "x"));
  EXPECT_EQ(kJobCodeOk, dispose(table));
}

TEST_F(JobCodeLibrary, AScriptedRefusalKeepsTheLibraryFromLoading) {
  // Set before the Module is made, since the refusal is decided while the library loads. Once the
  // script is cleared, a new load in the same process succeeds.
  ASSERT_TRUE(ScriptJobCode({.refuseLoad = true}));
  Module lib(Path());
  EXPECT_FALSE(lib);
  EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), GetLastError());
  ASSERT_TRUE(ClearJobCodeScript());
  Module again(Path());
  EXPECT_TRUE(again);
}

TEST_F(JobCodeLibrary, ScriptedFailuresAnswerTheirCodes) {
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeOpen", 0x20000000}}}));
  ASSERT_NO_FATAL_FAILURE(Bind());
  // Starts nonzero, so the 0 expected after the failed open must come from the call.
  JOBCODE_HANDLE h = 5;
  EXPECT_EQ(0x20000000u, ops_->JobCodeOpen(u"Office", &h));
  EXPECT_EQ(0u, h);

  // A new script replaces the earlier one as a whole: the scripted failure of JobCodeOpen is gone,
  // and Open below succeeds. An entry with an item number goes before the one for the bare call
  // name, so item 3 can be written although JobCodeSetItem fails for the others.
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeGetItem:7", 13},
                                        {"JobCodeSetItem", ERROR_WRITE_FAULT},
                                        {"JobCodeSetItem:3", 0},
                                        {"JobCodeGetItemInfo:9", ERROR_ACCESS_DENIED}}}));
  h = Open();
  DWORD needed = 0, flags = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), SetText(h, kJobCodeItemFaxLine, u"12"));
  EXPECT_EQ(kJobCodeOk, SetText(h, kJobCodeItemJobPassword, u"1234"));  // its own entry: no failure
  EXPECT_EQ(13u, ops_->JobCodeGetItem(h, kJobCodeItemFaxLine, kJobCodeKindText, nullptr, 0, &needed));
  EXPECT_EQ(u"1234", GetText(h, kJobCodeItemJobPassword));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ops_->JobCodeGetItemInfo(h, kJobCodeItemAuthUserName, &flags));
  ops_->JobCodeClose(h);
}

TEST_F(JobCodeLibrary, ScriptedAnswersReplaceTheStoredValue) {
  // Item 1 answers a needed size far beyond any item buffer, item 2 a text without its zero,
  // item 5 flags without value bytes.
  ASSERT_TRUE(ScriptJobCode({.items = {{kJobCodeItemUserCode, {.bytes = Utf16Bytes(u"ABC", false), .needed = 300}},
                                       {kJobCodeItemOwnerName, {.bytes = Utf16Bytes(u"xyz", false)}},
                                       {kJobCodeItemDocumentName, {.flags = 0x3}}}}));
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  DWORD needed = 0, flags = 0;
  EXPECT_EQ(kJobCodeMoreData, ops_->JobCodeGetItem(h, kJobCodeItemUserCode, kJobCodeKindText, nullptr, 0, &needed));
  EXPECT_EQ(300u, needed);
  // 300 bytes are 150 units; the one extra unit shows whether anything is written beyond them.
  std::vector<char16_t> big(151, u'#');
  // 18 bytes would hold the three scripted characters, but the size is checked against the
  // scripted 300, so nothing is copied.
  EXPECT_EQ(kJobCodeMoreData, ops_->JobCodeGetItem(h, kJobCodeItemUserCode, kJobCodeKindText, big.data(), 18, &needed));
  EXPECT_EQ(u'#', big[0]);
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItem(h, kJobCodeItemUserCode, kJobCodeKindText, big.data(), 300, &needed));
  EXPECT_EQ(u"ABCABC", std::u16string(big.data(), 6));
  // The three characters repeat through the buffer, and index 149 leaves 2 when divided by 3,
  // which is the 'C'.
  EXPECT_EQ(u'C', big[149]);
  EXPECT_EQ(u'#', big[150]);  // never past the needed size

  // Has room for one unit more than the 6 bytes of the value. The last '#' must survive, as no
  // closing zero is added to a scripted text that lacks one.
  char16_t three[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItem(h, kJobCodeItemOwnerName, kJobCodeKindText, three, 8, &needed));
  EXPECT_EQ(6u, needed);
  EXPECT_EQ(u"xyz#", std::u16string(three, 4));

  // The flags and the value are answered separately: the scripted flags come back as given, while
  // a read of the same item finds no value.
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItemInfo(h, kJobCodeItemDocumentName, &flags));
  EXPECT_EQ(3u, flags);
  EXPECT_EQ(kJobCodeNoValue, ops_->JobCodeGetItem(h, kJobCodeItemDocumentName, kJobCodeKindText, three, 8, &needed));
  ops_->JobCodeClose(h);
}

TEST_F(JobCodeLibrary, TheCallLogNamesCallsWithoutValuesAndWhatWasLeftOpen) {
  // Started before Bind, so that the request for the interface is already in the log.
  ASSERT_TRUE(StartCallLog(kJobCodeLibrary));
  {
    ASSERT_NO_FATAL_FAILURE(Bind());
    JOBCODE_HANDLE h = Open();
    ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemJobPassword, u"9876"));
    EXPECT_EQ(u"9876", GetText(h, kJobCodeItemJobPassword));
    ops_->JobCodeSetAccessMode(h, 2, 0);
    // The handle is dropped on purpose; it is the one counted as handles=1 in the last log line.
    Open();  // left open
    ops_->JobCodeClose(h);
    // Done here and not in TearDown, because the detach line is written only when the library
    // unloads and the log is read right after. Setting ops_ to null keeps TearDown from giving the
    // table back again.
    dispose_(ops_);
    ops_ = nullptr;
    lib_.reset();
  }
  auto log = CallLog(kJobCodeLibrary);
  // A read through GetText logs two calls: the size probe, answered with 536870913, which is
  // kJobCodeMoreData in decimal, and the read itself. The size of 10 is four digits and the zero,
  // 2 bytes each.
  EXPECT_EQ((std::vector<std::string>{"JCGetInterface 517 -> 0", "JobCodeOpen Office -> 0",
                                      "JobCodeSetItem 3 kind=1 size=10 -> 0",
                                      "JobCodeGetItem 3 kind=1 size=0 needed=10 -> 536870913",
                                      "JobCodeGetItem 3 kind=1 size=10 needed=10 -> 0", "JobCodeSetAccessMode 2 0 -> 0",
                                      "JobCodeOpen Office -> 0", "JobCodeClose -> 0", "JCDisposeInterface -> 0",
                                      "DllMain detach handles=1 contexts=0 interfaces=0"}),
            log);
  for (const auto& line : log) EXPECT_EQ(std::string::npos, line.find("9876")) << line;
}

TEST_F(JobCodeLibrary, WritersInTwoProcessesLoseNothing) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  // Returns a function that writes every second item from the given one on. Started at 1 and at 2,
  // the two writers cover all items between them and never write the same one, so a missing value
  // means that one process overwrote the other's change.
  auto writer = [&](DWORD first) {
    return [first] {
      Module lib(Path());
      const void* table = nullptr;
      if (lib.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport)(kJobCodeInterfaceOps, &table)) return 1;
      auto* ops = static_cast<const JobCodeOps*>(table);
      JOBCODE_HANDLE h = 0;
      if (ops->JobCodeOpen(u"Office", &h)) return 2;
      for (DWORD item = first; item <= kJobCodeItemAuthNetworkKey; item += 2) {
        // Every item gets a text of its own, such as "value B" for item 1 and "value C" for item
        // 2, so a mix-up of items would show as well.
        std::u16string text = u"value " + std::u16string(1, static_cast<char16_t>(u'A' + item));
        if (ops->JobCodeSetItem(h, item, kJobCodeKindText, text.c_str(), static_cast<DWORD>(text.size() * 2 + 2))) return 3;
      }
      ops->JobCodeClose(h);
      lib.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport)(table);
      return 0;
    };
  };
  pid_t odd = fork();
  // _exit ends the child at once, so it does not run on into the rest of the test or the exit
  // handlers it inherited from the parent.
  if (odd == 0) _exit(writer(1)());
  EXPECT_EQ(0, RunInChild(writer(2)));
  int status = 0;
  // Waits for the first writer before the items are read back; the second has already finished
  // when RunInChild returns its result.
  ASSERT_EQ(odd, waitpid(odd, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  JOBCODE_HANDLE h = Open();
  for (DWORD item = kJobCodeItemUserCode; item <= kJobCodeItemAuthNetworkKey; ++item)
    EXPECT_EQ(u"value " + std::u16string(1, static_cast<char16_t>(u'A' + item)), GetText(h, item)) << item;
  ops_->JobCodeClose(h);
}

// The host path of a Windows path of the machine.
std::string HostPath(const std::u16string& path) {
  char host[4096];
  // A path that cannot be converted gives an empty string.
  return HlcsWinToHostPath(path.c_str(), host, sizeof host) < 0 ? std::string() : std::string(host);
}

// Gives a host file or folder old times, then waits past the clock ticks of its change time: its state is settled.
void Settle(const std::string& host) {
  const timespec old[2] = {{1'000'000'000, 5}, {1'000'000'000, 5}};
  // Setting the times also moves the change time to now, and that one cannot be set by hand. The
  // wait that follows gives the next change a later change time, even where the clock behind it
  // moves in coarse steps.
  ASSERT_EQ(0, utimensat(AT_FDCWD, host.c_str(), old, 0)) << host;
  usleep(40'000);
}

// A file that cannot be opened reads as empty, the same as one without content.
std::string ReadHost(const std::string& host) {
  std::string bytes;
  int fd = open(host.c_str(), O_RDONLY);
  char buffer[4096];
  for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  if (fd >= 0) close(fd);
  return bytes;
}

void WriteHost(const std::string& host, const std::string& bytes) {
  // Without O_CREAT the file must already exist. It is emptied and rewritten in place, so it stays
  // the same file with the same inode.
  int fd = open(host.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0) << host;
  ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
  close(fd);
}

// Opens of the files in a host folder, counted through the folder's events.
class OpenCounter {
 public:
  // Non-blocking, so that Take gets an error and stops when no events are left, instead of waiting
  // for the next one.
  explicit OpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  // The opens since the last call.
  int Take() {
    int opens = 0;
    // Events vary in length: each header is followed by len bytes of name, and the loop steps over
    // both. The alignment is needed because the buffer is read as inotify_event records.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        ++opens;
    return opens;
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// While the key and the item store stay as they were, items are answered without opening either file again; every
// change of either, by this process, another one or another program, is seen at the next call.
TEST_F(JobCodeLibrary, TheKeyAndStoreAreReadOnceWhileUnchangedAndEveryChangeIsSeen) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  JOBCODE_HANDLE h = Open();
  ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemUserCode, u"1111"));
  const std::string store = HostPath(JobCodeStorePath(u"Office"));
  // The key lies in the same folder as the store, so one counter on the folder sees opens of both.
  const std::string folder = store.substr(0, store.rfind('/'));
  const std::string key = folder + "/store.key";
  // Keeps the store's bytes while the item is "1111". The next value has the same length, so these
  // bytes can later be put back without changing the file's size.
  const std::string first = ReadHost(store);
  ASSERT_EQ(kJobCodeOk, SetText(h, kJobCodeItemUserCode, u"2222"));
  ASSERT_NO_FATAL_FAILURE(Settle(key));
  ASSERT_NO_FATAL_FAILURE(Settle(store));
  OpenCounter opens(folder);
  ASSERT_TRUE(opens.ok());
  // This read may still open the files, and Take then throws away what it counted. Only the reads
  // after it have to manage without an open.
  EXPECT_EQ(u"2222", GetText(h, kJobCodeItemUserCode));
  opens.Take();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(u"2222", GetText(h, kJobCodeItemUserCode));
  DWORD flags = 0;
  EXPECT_EQ(kJobCodeOk, ops_->JobCodeGetItemInfo(h, kJobCodeItemOwnerName, &flags));
  EXPECT_EQ(0, opens.Take());  // six reads of both files, none opened

  // Each row changes the files and gives the value the next read must answer.
  struct stat kept {};
  ASSERT_EQ(0, stat(store.c_str(), &kept));
  // The rows build on each other and must keep their order: the last one makes the store again
  // after the row before it has removed it, and the key replaced in the third row stays in place.
  const struct {
    const char* change;
    std::function<void()> make;
    std::u16string value;
  } rows[] = {
      {"the earlier store written back at the same size with the time put back", [&] {
         WriteHost(store, first);
         // With the content rewritten in place and size, access and modification time as before,
         // the change time is what still gives this change away.
         const timespec times[2] = {kept.st_atim, kept.st_mtim};
         utimensat(AT_FDCWD, store.c_str(), times, 0);
       }, u"1111"},
      {"written by another process", [&] {
         EXPECT_EQ(0, RunInChild([&] {
                     Module lib(Path());
                     const void* table = nullptr;
                     if (lib.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport)(kJobCodeInterfaceOps, &table)) return 1;
                     auto* ops = static_cast<const JobCodeOps*>(table);
                     JOBCODE_HANDLE child = 0;
                     if (ops->JobCodeOpen(u"Office", &child)) return 2;
                     const std::u16string text = u"3333";
                     // 10 bytes are the four digits and the zero. The result of the call is the
                     // child's own, so 0 means the value was written.
                     return int(ops->JobCodeSetItem(child, kJobCodeItemUserCode, kJobCodeKindText, text.c_str(), 10));
                   }));
       }, u"3333"},
      {"another key in place of the user's: the store is foreign", [&] {
         // A store that does not belong to the key counts as holding nothing. GetText gives ""
         // only for kJobCodeNoValue, so an error code here would fail the row.
         const std::string other(32, 'k');
         WriteHost(key, other);
       }, u""},
      {"the store removed", [&] { ASSERT_EQ(0, unlink(store.c_str())); }, u""},
      {"the store made again by this process", [&] { EXPECT_EQ(kJobCodeOk, SetText(h, kJobCodeItemUserCode, u"4444")); },
       u"4444"},
  };
  for (const auto& row : rows) {
    ASSERT_NO_FATAL_FAILURE(Settle(key));
    // The store is missing before the last row, and Settle would fail on it.
    if (access(store.c_str(), F_OK) == 0) { ASSERT_NO_FATAL_FAILURE(Settle(store)); }
    ASSERT_NO_FATAL_FAILURE(Settle(folder));
    // Without this read the library might hold nothing from before the change, and the row would
    // not show that an old state is given up.
    GetText(h, kJobCodeItemUserCode);  // read and kept as it is now
    stat(store.c_str(), &kept);           // the state the first row puts back
    row.make();
    EXPECT_EQ(row.value, GetText(h, kJobCodeItemUserCode)) << row.change;
  }
  ops_->JobCodeClose(h);
}

// A call log found missing, in folders whose state is settled, is written as soon as it is made: by the test
// interface in the library's own folder, or in another case by another program.
TEST_F(JobCodeLibrary, ALogMadeAfterCallsFoundItMissingGetsTheNextCalls) {
  const std::string log = HostPath(u"C:\\ProgramData\\TALVO\\JobCode\\calls.log");
  const std::string libraryFolder = log.substr(0, log.rfind('/'));
  const std::string programData = HostPath(u"C:\\ProgramData");
  ASSERT_NO_FATAL_FAILURE(Bind());
  // The first round has the test interface make the log; the second removes that log and makes one
  // under a name in capitals, as a host program could.
  for (bool otherCase : {false, true}) {
    if (otherCase) {
      ASSERT_EQ(0, unlink(log.c_str()));
      ASSERT_NO_FATAL_FAILURE(Settle(libraryFolder));
    } else {
      ASSERT_NO_FATAL_FAILURE(Settle(programData));
    }
    // These calls find no log. They must neither fail nor keep the library from looking again once
    // the log exists.
    for (int i = 0; i < 2; ++i) {
      JOBCODE_HANDLE h = Open();
      ops_->JobCodeClose(h);
    }
    if (otherCase) {
      // The host may hold "CALLS.LOG" and "calls.log" as two different files, but to the library
      // both are the same Windows name, so it has to write to the one that is there.
      int fd = open((libraryFolder + "/CALLS.LOG").c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    } else {
      ASSERT_TRUE(StartCallLog(kJobCodeLibrary));
    }
    JOBCODE_HANDLE h = Open(u"Next");
    ops_->JobCodeClose(h);
    const std::string written = ReadHost(otherCase ? libraryFolder + "/CALLS.LOG" : log);
    // Exactly the two calls made after the log appeared: the earlier ones are not added
    // afterwards, and the name "Next" sets these apart from them.
    EXPECT_EQ("JobCodeOpen Next -> 0\nJobCodeClose -> 0\n", written) << otherCase;
  }
}

}  // namespace
}  // namespace hlcs::test
