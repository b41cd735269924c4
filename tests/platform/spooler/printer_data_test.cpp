// Printer data: value types, sizes, keys, enumeration, deletion, access and visibility across processes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "spooler_fixture.h"

namespace hlcs::test {
namespace {

using PrinterDataTest = SpoolerTest;

// The plain calls take a writable LPWSTR where the Ex calls take a const one, so literals pass
// through this cast. The result may point to read-only memory and must not be written to.
LPWSTR Name(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Works on its own copy of the string and folds just A to Z by adding 32, so u'H' (72) becomes
// u'h' (104). Letters outside ASCII stay as they are.
std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

// Copies exactly n bytes, so a caller that passes sizeof of a string array keeps the terminator
// too: u"HLCSus.chm" is 11 units, 22 bytes.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  auto* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

TEST_F(PrinterDataTest, ValuesKeepTypeAndBytesAndReportNeededSize) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  DWORD dword = 0x12345678;
  const char16_t sz[] = u"HLCSus.chm";
  // The literal's own terminator closes the list after the written \0 that ends "two", which makes
  // 9 units or 18 bytes.
  const char16_t multi[] = u"one\0two\0";
  BYTE binary[300];
  // The product wraps at 256 (i = 37 gives 259, stored as 3). As 7 is odd, the first 256 entries
  // already hold every byte value, zeros included, so a binary value cut at a zero would show.
  for (int i = 0; i < 300; ++i) binary[i] = static_cast<BYTE>(i * 7);
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {u"HelpFileName", REG_SZ, Bytes(sz, sizeof sz)},
      {u"Logging", REG_DWORD, Bytes(&dword, 4)},
      {u"LockDefaultData", REG_BINARY, Bytes(binary, sizeof binary)},
      {u"Names", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"Empty", REG_BINARY, {}},
  };
  // All values are stored before the first is read back, so one that overwrote or disturbed
  // another would be noticed below.
  for (auto& c : cases)
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(h, Name(c.name), c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
  for (auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    DWORD type = 99, needed = 0;
    // 0xEE marks untouched bytes. None of the cases begins with that byte, so out[0] tells whether
    // a refused call copied something. 400 bytes also leave room for the largest case, 300.
    std::vector<BYTE> out(400, 0xEE);
    // Too small (where there is anything to return): ERROR_MORE_DATA with the size, nothing copied.
    if (!c.bytes.empty()) {
      // Offers one byte too few, such as 3 for the DWORD, and expects the full 4 in needed. An
      // empty value has to be skipped here: its size less one would wrap round to a huge buffer
      // size.
      EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA),
                GetPrinterDataW(h, Name(c.name), &type, out.data(), static_cast<DWORD>(c.bytes.size() - 1), &needed));
      EXPECT_EQ(c.bytes.size(), needed);
      EXPECT_EQ(0xEE, out[0]);
    }
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(h, Name(c.name), &type, out.data(), static_cast<DWORD>(out.size()), &needed));
    EXPECT_EQ(c.type, type);
    // After a successful call needed is the count of bytes returned, so it bounds the comparison.
    // For the empty value it is 0 and both sides are empty vectors.
    EXPECT_EQ(c.bytes, std::vector<BYTE>(out.begin(), out.begin() + needed));
    // The plain functions use the key PrinterDriverData; names ignore case.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataExW(h, u"printerdriverdata", Lower(c.name).c_str(), &type, out.data(),
                                static_cast<DWORD>(out.size()), &needed));
  }
  DWORD needed = 0;
  // A name that is not stored is reported as such even with a zero-size buffer, not as
  // ERROR_MORE_DATA.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetPrinterDataW(h, Name(u"Missing"), nullptr, nullptr, 0, &needed));
  ClosePrinter(h);
}

TEST_F(PrinterDataTest, ExFormsKeepKeysApart) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  const char16_t name[] = u"Server01";
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataExW(h, u"DsSpooler", u"shortServerName", REG_SZ, (LPBYTE)name, sizeof name));
  // The 4 bytes are the letter and its terminator. The key already holds a printerName, which this
  // replaces, so the enumeration below still finds two values.
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataExW(h, u"DsSpooler", u"printerName", REG_SZ, (LPBYTE)u"Q", 4));
  BYTE buf[260];
  DWORD type = 0, needed = 0;
  // The plain call looks under PrinterDriverData, so a value stored under DsSpooler is not found
  // there, while the Ex call that names the key gets it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataW(h, Name(u"shortServerName"), &type, buf, sizeof buf, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataExW(h, u"DsSpooler", u"shortServerName", &type, buf, sizeof buf, &needed));
  EXPECT_EQ(std::u16string(name), std::u16string(reinterpret_cast<LPCWSTR>(buf)));
  // An empty key name is a bad argument, unlike a well-formed key that does not exist, which gives
  // ERROR_FILE_NOT_FOUND further down.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
            GetPrinterDataExW(h, u"", u"printerName", &type, buf, sizeof buf, &needed));

  // EnumPrinterDataExW: the two-call pattern gives an array with names and data after it.
  DWORD count = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), EnumPrinterDataExW(h, u"DsSpooler", nullptr, 0, &needed, &count));
  // The structures hold pointers, so the block is made of 8-byte elements to align them. Adding
  // one covers the remainder: 100 bytes needed give 13 elements, 104 bytes.
  std::vector<uint64_t> block(needed / 8 + 1);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            EnumPrinterDataExW(h, u"DsSpooler", reinterpret_cast<LPBYTE>(block.data()), needed, &needed, &count));
  ASSERT_EQ(2u, count);
  auto* values = reinterpret_cast<PRINTER_ENUM_VALUESW*>(block.data());
  // The spooler's own printerName came first, when the printer was added.
  EXPECT_EQ(u"printerName", std::u16string(values[0].pValueName));
  EXPECT_EQ(u"shortServerName", std::u16string(values[1].pValueName));
  // Name sizes are in bytes and count the terminator: 15 letters and the null make 32.
  EXPECT_EQ(sizeof(u"shortServerName"), values[1].cbValueName);
  EXPECT_EQ(sizeof name, values[1].cbData);
  EXPECT_EQ(0, memcmp(values[1].pData, name, sizeof name));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), EnumPrinterDataExW(h, u"NoKey", nullptr, 0, &needed, &count));

  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataExW(h, u"DsSpooler", u"printerName"));
  // The second deletion fails because the first one really removed the value.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), DeletePrinterDataExW(h, u"DsSpooler", u"printerName"));
  ClosePrinter(h);
}

TEST_F(PrinterDataTest, EnumPrinterDataWalksThePlainKey) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // The walk expects exactly A and LongerName, so whatever the key held before has to go first.
  ClearPrinterDriverData(h);
  DWORD a = 1;
  BYTE big[40] = {};
  ASSERT_EQ(0u, SetPrinterDataW(h, Name(u"A"), REG_DWORD, (LPBYTE)&a, 4));
  ASSERT_EQ(0u, SetPrinterDataW(h, Name(u"LongerName"), REG_BINARY, big, sizeof big));
  // Stored under another key, this value must not turn up in the walk.
  ASSERT_EQ(0u, SetPrinterDataExW(h, u"OtherKey", u"Hidden", REG_DWORD, (LPBYTE)&a, 4));
  // Both sizes zero: the largest name and data.
  DWORD cbName = 0, cbData = 0, type = 0;
  // LongerName supplies both maxima: 11 units, so 22 bytes of name, and 40 bytes of data, against
  // 4 and 4 for A.
  ASSERT_EQ(0u, EnumPrinterDataW(h, 0, nullptr, 0, &cbName, &type, nullptr, 0, &cbData));
  EXPECT_EQ(sizeof(u"LongerName"), cbName);
  EXPECT_EQ(sizeof big, cbData);
  std::vector<std::u16string> names;
  WCHAR name[64];
  BYTE data[64];
  DWORD i = 0, rc;
  // The name buffer's size is passed in bytes (128), not characters. The index moves on after each
  // success, and index 2, past the last value, ends the loop with ERROR_NO_MORE_ITEMS.
  while ((rc = EnumPrinterDataW(h, i, name, sizeof name, &cbName, &type, data, sizeof data, &cbData)) == 0) {
    names.push_back(name);
    ++i;
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_ITEMS), rc);
  EXPECT_EQ((std::vector<std::u16string>{u"A", u"LongerName"}), names);
  // Four bytes hold one character and its terminator, too few for LongerName, while the data
  // buffer is large enough. The name alone therefore causes the refusal, and cbName still reports
  // the 22 bytes.
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), EnumPrinterDataW(h, 1, name, 4, &cbName, &type, data, 64, &cbData));
  EXPECT_EQ(sizeof(u"LongerName"), cbName);
  // Deleting by the lower-case name removes A, as the failing second call confirms.
  EXPECT_EQ(0u, DeletePrinterDataW(h, Name(u"a")));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), DeletePrinterDataW(h, Name(u"A")));
  ClosePrinter(h);
}

TEST_F(PrinterDataTest, WritesNeedAdministerAccessAndReadsDoNot) {
  HANDLE admin = OpenSample(PRINTER_ALL_ACCESS);
  HANDLE use = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, admin);
  ASSERT_NE(nullptr, use);
  DWORD v = 7, got = 0, needed = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), SetPrinterDataW(use, Name(u"Permission"), REG_DWORD, (LPBYTE)&v, 4));
  // The error is both the return value and the thread's last error.
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  ASSERT_EQ(0u, SetPrinterDataW(admin, Name(u"Permission"), REG_DWORD, (LPBYTE)&v, 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), DeletePrinterDataW(use, Name(u"Permission")));
  // Reading 7 through the lesser handle shows that the refused deletion left the value in place.
  // The type pointer may be null when the type is not wanted.
  EXPECT_EQ(0u, GetPrinterDataW(use, Name(u"Permission"), nullptr, (LPBYTE)&got, 4, &needed));
  EXPECT_EQ(7u, got);
  ClosePrinter(admin);
  ClosePrinter(use);
}

// The reserved name ChangeID answers a DWORD that stays while the printer stays as it is and changes with any
// change of it, by this process or another.
TEST_F(PrinterDataTest, TheChangeIdChangesWithEveryChangeOfThePrinter) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // Asks in lower case, so each use also checks that the reserved name ignores case.
  auto changeId = [&] {
    DWORD id = 0, type = 0, needed = 0;
    EXPECT_EQ(0u, GetPrinterDataW(h, Name(u"changeid"), &type, (LPBYTE)&id, 4, &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(4u, needed);
    return id;
  };
  DWORD small = 0, needed = 0;
  // The computed value follows the same size rule as stored ones: 2 bytes are too few, and needed
  // says 4.
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetPrinterDataW(h, Name(u"ChangeID"), nullptr, (LPBYTE)&small, 2, &needed));
  EXPECT_EQ(4u, needed);
  const DWORD first = changeId();
  EXPECT_EQ(first, changeId()) << "nothing changed";
  DWORD v = 1;
  ASSERT_EQ(0u, SetPrinterDataW(h, Name(u"Option"), REG_DWORD, (LPBYTE)&v, 4));
  const DWORD set = changeId();
  EXPECT_NE(first, set);
  v = 2;
  // Same name and type with new data: overwriting a value has to move the id just as adding one
  // does.
  ASSERT_EQ(0u, SetPrinterDataW(h, Name(u"Option"), REG_DWORD, (LPBYTE)&v, 4));
  const DWORD changed = changeId();
  EXPECT_NE(set, changed);
  // The child opens a handle of its own, while the parent asks again through the one it opened
  // before the change.
  ASSERT_EQ(0, RunInChild([] {
    HANDLE other = SpoolerTest::OpenSample();
    DWORD one = 1;
    return other && SetPrinterDataW(other, Name(u"Option"), REG_DWORD, (LPBYTE)&one, 4) == 0 ? 0 : 1;
  }));
  EXPECT_NE(changed, changeId()) << "a change by another process";
  ClosePrinter(h);
}

TEST_F(PrinterDataTest, DataWrittenByOneProcessIsReadByAnotherAtOnce) {
  // The reader's handle is open before the writer writes: it sees the value all the same.
  HANDLE reader = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, reader);
  HANDLE admin = OpenSample();
  ASSERT_NE(nullptr, admin);
  // Emptied so that the count at the end of the test can be exact.
  ClearPrinterDriverData(admin);
  ClosePrinter(admin);
  int rc = RunInChild([] {
    HANDLE h = SpoolerTest::OpenSample();
    DWORD v = 42;
    return h && SetPrinterDataW(h, Name(u"DiskLimit"), REG_DWORD, (LPBYTE)&v, 4) == 0 ? 0 : 1;
  });
  ASSERT_EQ(0, rc);
  DWORD got = 0, needed = 0, type = 0;
  ASSERT_EQ(0u, GetPrinterDataW(reader, Name(u"DiskLimit"), &type, (LPBYTE)&got, 4, &needed));
  EXPECT_EQ(42u, got);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);

  // Two processes writing at the same time lose none of each other's values.
  auto writer = [](const char16_t* prefix) {
    // Captures the pointer by value; it points to a literal, so it outlives this call. The inner
    // function's result becomes the child's exit code: 1 for a failed open, 2 for a failed write.
    return [prefix] {
      HANDLE h = SpoolerTest::OpenSample();
      if (!h) return 1;
      for (DWORD i = 0; i < 25; ++i) {
        // Index 0 gives Xa and 24 gives Xy. The two prefixes keep the writers' names apart, so a
        // missing value means a lost write, not an overwritten one.
        std::u16string n = prefix + std::u16string(1, static_cast<char16_t>(u'a' + i));
        if (SetPrinterDataW(h, n.data(), REG_DWORD, (LPBYTE)&i, 4) != 0) return 2;
      }
      return 0;
    };
  };
  // A forked child inherits unflushed output, which could then be printed twice.
  fflush(stdout);
  pid_t children[2];
  const char16_t* prefixes[2] = {u"X", u"Y"};
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    // _exit ends the child here, so it neither goes on with the test nor runs the parent's exit
    // handlers.
    if (children[k] == 0) _exit(writer(prefixes[k])());
    ASSERT_GT(children[k], 0);
  }
  // Waiting starts after both children are forked; waiting inside the fork loop would run the
  // writers one after the other.
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD count = 0;
  // Called for the size alone, so its error is ignored. Both writers have ended, so the size still
  // fits at the second call.
  EnumPrinterDataExW(reader, u"PrinterDriverData", nullptr, 0, &needed, &count);
  std::vector<uint64_t> block(needed / 8 + 1);
  ASSERT_EQ(0u, EnumPrinterDataExW(reader, u"PrinterDriverData", reinterpret_cast<LPBYTE>(block.data()), needed,
                                   &needed, &count));
  EXPECT_EQ(51u, count);  // DiskLimit and 25 values from each writer
  ClosePrinter(reader);
}

}  // namespace
}  // namespace hlcs::test
