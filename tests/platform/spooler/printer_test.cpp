// Printers through the Win32 surface: the two-call size pattern, levels, SetPrinterW, enumeration, drivers.
#include <signal.h>

#include <cstring>
#include <filesystem>

#include "hlcs/security_test.h"
#include "spooler_fixture.h"
#include "win/sync.h"

namespace hlcs::test {
namespace {

using PrinterTest = SpoolerTest;

// A null field becomes the visible text "(null)", so a comparison with it fails with a readable
// message instead of constructing a string from a null pointer. The enumeration test relies on
// that text for local printers, whose server name is null.
std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// Every pointer an answer holds must point inside the caller's buffer.
void ExpectInside(const void* p, const BYTE* buf, DWORD size) {
  // Null passes, because a field without a value need not point anywhere.
  if (!p) return;
  auto* b = static_cast<const BYTE*>(p);
  EXPECT_GE(b, buf);
  // The end is exclusive: with a buffer of 100 bytes, offset 99 is accepted and offset 100 is not.
  // Only the start of the string is checked, not where its terminator lies.
  EXPECT_LT(b, buf + size);
}

// Each level goes through three sizes: no buffer, one byte too few, and the exact size. The level
// 2 and level 4 answers are then read for their contents as well.
TEST_F(PrinterTest, GetPrinterTwoCallPatternAtEveryLevel) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  for (DWORD level : {1u, 2u, 4u, 5u, 8u, 9u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0;
    // Clears the error first, so the code checked below must come from this call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    ASSERT_GT(needed, 0u);
    // 64-bit elements give the block the alignment that the pointers in the structures need.
    // Dividing rounds down, and the two extra elements more than make up for it: needed = 100
    // gives 12 + 2 elements, or 112 bytes.
    std::vector<uint64_t> buf(needed / 8 + 2);
    auto* bytes = reinterpret_cast<LPBYTE>(buf.data());
    DWORD again = 0;
    // One byte short has to fail just as an absent buffer does, and must still report the full
    // size, so that a caller can retry with the number it gets back.
    EXPECT_FALSE(GetPrinterW(h, level, bytes, needed - 1, &again));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, again);
    // Passes exactly the size reported, not the larger size of the vector, so a size reported too
    // small would show here.
    ASSERT_TRUE(GetPrinterW(h, level, bytes, needed, &again));
    if (level == 2) {
      auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(bytes);
      // A local printer has no server name. The connection test further down expects the server
      // here instead.
      EXPECT_EQ(nullptr, pi->pServerName);
      EXPECT_EQ(u"Office HLCS 1", Str(pi->pPrinterName));
      EXPECT_EQ(u"HLCS TV15C170", Str(pi->pDriverName));
      EXPECT_EQ(u"C:\\ProgramData\\HLCS\\Ports\\Office HLCS 1.prn", Str(pi->pPortName));
      EXPECT_EQ(u"winprint", Str(pi->pPrintProcessor));
      EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_LOCAL);
      for (LPWSTR s : {pi->pPrinterName, pi->pShareName, pi->pPortName, pi->pDriverName, pi->pComment,
                       pi->pLocation, pi->pSepFile, pi->pPrintProcessor, pi->pDatatype, pi->pParameters})
        ExpectInside(s, bytes, needed);
    }
    if (level == 4) {
      EXPECT_EQ(u"Office HLCS 1", Str(reinterpret_cast<PRINTER_INFO_4W*>(bytes)->pPrinterName));
    }
  }
  // Level 3 is refused for the level itself: although the buffer is missing too, the error is not
  // the one about its size.
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError());
  EXPECT_TRUE(ClosePrinter(h));
  // No printer is opened between the close and this call, so the closed value cannot have been
  // handed out again and must be refused.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// Looking up a name ignores case, but the answer carries the spelling the printer was installed
// with, not the one the caller typed.
TEST_F(PrinterTest, OpenPrinterFailsForMissingPrinterAndNamesAreCaseInsensitive) {
  EXPECT_EQ(nullptr, Open(u"No Such Printer", PRINTER_ACCESS_USE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  HANDLE h = Open(u"office hlcs 1", PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 4, b, n, need); });
  EXPECT_EQ(u"Office HLCS 1", Str(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->pPrinterName));
  ClosePrinter(h);
}

// A printer handle takes the value of the printer handle closed last, as a handle that is the address of a freed
// record does; open handles never share a value, and other kinds of handle do not take printer handles' values.
TEST_F(PrinterTest, AClosedPrinterHandlesValueComesBackAtTheNextOpen) {
  // Two handles on the same printer, open together, must still differ in value.
  HANDLE first = Open(u"Office HLCS 1", PRINTER_ACCESS_USE);
  HANDLE second = Open(u"Office HLCS 1", PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  ASSERT_TRUE(ClosePrinter(first));
  // Created while the value of the first handle is free, which is the moment when a handle of
  // another kind could take it.
  HANDLE event = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(nullptr, event);
  EXPECT_NE(first, event);
  HANDLE again = Open(u"Office HLCS 1", PRINTER_ACCESS_USE);
  EXPECT_EQ(first, again);
  DWORD needed = 0;
  // The return value is not looked at, since a call without a buffer fails either way. The error
  // tells the cases apart: a complaint about the size means the handle itself was accepted.
  GetPrinterW(again, 2, nullptr, 0, &needed);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "the new handle works";
  // The order of these two closes matters: the handle closed second must be the one that comes
  // back, so closing them the other way round would break the expectation below.
  ASSERT_TRUE(ClosePrinter(second));
  ASSERT_TRUE(ClosePrinter(again));
  EXPECT_EQ(again, Open(u"Office HLCS 1", PRINTER_ACCESS_USE)) << "the last closed comes back first";
  CloseHandle(event);
}

TEST_F(PrinterTest, SetPrinterKeepsDevmodeAttributesAndRename) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // A DEVMODE with a private part, as the driver keeps it.
  std::vector<BYTE> dmBlock(sizeof(DEVMODEW) + 16, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(dmBlock.data());
  // dmSize counts the public structure and dmDriverExtra the bytes straight after it, so the whole
  // block is sizeof(DEVMODEW) + 16 bytes, the size allocated above.
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 16;
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmFields = DM_ORIENTATION;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  // Marks the very last private byte, so a copy that stops at the public part, or one byte early,
  // fails the memcmp below.
  dmBlock[sizeof(DEVMODEW) + 15] = 0xAB;
  // Level 2 carries the whole record, so the test reads the current one, changes a few fields and
  // writes it back. The other pointers still point into buf, which must outlive the SetPrinterW
  // call.
  auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  pi->pDevMode = dm;
  pi->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  std::u16string comment = u"second floor";
  pi->pComment = comment.data();
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(pi), 0)) << GetLastError();

  auto after = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  auto* got = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
  ASSERT_NE(nullptr, got->pDevMode);
  // The DEVMODE is packed into the same buffer as the strings, whose lengths vary, so its offset
  // has to be rounded up to a multiple of 8.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(got->pDevMode) % 8);
  EXPECT_EQ(0, memcmp(got->pDevMode, dmBlock.data(), dmBlock.size()));
  // Compares the whole value, so a stray extra attribute fails as well as a lost one.
  EXPECT_EQ(PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL, got->Attributes);
  EXPECT_EQ(u"second floor", Str(got->pComment));

  // Per-user DEVMODE (level 9) is the user's own; level 8 is the printer's.
  dm->dmOrientation = DMORIENT_PORTRAIT;
  // Reuses the same block with the orientation changed. The two reads that follow must disagree,
  // portrait at level 9 and landscape at level 8, which shows that the user's setting did not
  // overwrite the printer's.
  PRINTER_INFO_9W nine{dm};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
  auto user = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 9, b, n, need); });
  EXPECT_EQ(DMORIENT_PORTRAIT, reinterpret_cast<PRINTER_INFO_9W*>(user.data())->pDevMode->dmOrientation);
  auto global = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 8, b, n, need); });
  EXPECT_EQ(DMORIENT_LANDSCAPE, reinterpret_cast<PRINTER_INFO_8W*>(global.data())->pDevMode->dmOrientation);

  // A DEVMODE whose size fields lie is refused.
  DEVMODEW bad{};
  // Claims 65535 bytes for a structure that is much smaller. Believing the field would mean
  // reading far past the end of this local variable.
  bad.dmSize = 0xFFFF;
  PRINTER_INFO_8W eight{&bad};
  EXPECT_FALSE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&eight), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  // Rename: the handle follows; the old name is gone.
  std::u16string newName = u"Office HLCS Renamed";
  // got still points into the answer read above, so apart from the name and the DEVMODE the record
  // goes back with the values it came with.
  got->pPrinterName = newName.data();
  got->pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(got), 0)) << GetLastError();
  EXPECT_EQ(nullptr, OpenSample(PRINTER_ACCESS_USE));
  HANDLE renamed = Open(newName, PRINTER_ACCESS_USE);
  EXPECT_NE(nullptr, renamed);
  ClosePrinter(renamed);
  ClosePrinter(h);
}

// The printers of this machine by name, in list order.
std::vector<std::u16string> LocalPrinterNames() {
  // The first call only asks for the size. On a machine without printers it leaves needed at 0,
  // and the extra element keeps the buffer from being empty for the second call.
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<uint64_t> buf(needed / 8 + 1);
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed,
                            &count));
  std::vector<std::u16string> out;
  // The structures lie at the front of the block as an array and their strings point into the same
  // block, so the names are copied out before buf goes away.
  for (DWORD i = 0; i < count; ++i) out.push_back(Str(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())[i].pPrinterName));
  return out;
}

// Rename - the printer of a handle renamed as the host command renames it; false with the last error set.
bool Rename(HANDLE h, std::u16string to) {
  // Reads the record through the same handle, so the handle must be able to read the printer as
  // well as administer it. The name is taken by value because pPrinterName needs writable text
  // that lives until SetPrinterW returns.
  auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  pi->pPrinterName = to.data();
  return SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(pi), 0);
}

TEST_F(PrinterTest, ARenameKilledBetweenItsTwoWritesIsFinishedByTheNextWriter) {
  // Killed after saving the printer under its new name, before removing the file of its old one.
  ASSERT_EQ(RunInChild([] {
              // The hook kills the child process between the two writes. SIGKILL cannot be caught,
              // so no cleanup runs. The lambda itself would give 0 or 1, so the expected -1 shows
              // that the child did not get to its return.
              HlcsSetRenameHook([] { raise(SIGKILL); });
              HANDLE h = OpenSample();
              return h && Rename(h, u"Office Moved") ? 0 : 1;
            }),
            -1);
  using V = std::vector<std::u16string>;
  // Both names are listed, so merely reading the list does not finish the interrupted rename.
  ASSERT_EQ((V{u"Office HLCS 1", u"Office Moved"}), LocalPrinterNames());  // as the kill left it
  // The next rename finishes it before its own: the old name is gone, the printer is the renamed one.
  HANDLE moved = Open(u"Office Moved", PRINTER_ALL_ACCESS);
  // The half-finished printer can already be opened under its new name with full access, which the
  // next rename needs.
  ASSERT_NE(nullptr, moved) << GetLastError();
  ASSERT_TRUE(Rename(moved, u"Office Final")) << GetLastError();
  ClosePrinter(moved);
  // One rename leaves a single printer: it clears the leftover old name and also moves the printer
  // from "Office Moved" to its final name.
  EXPECT_EQ(V{u"Office Final"}, LocalPrinterNames());
  EXPECT_EQ(nullptr, OpenSample(PRINTER_ACCESS_USE));
}

// The rights asked for at opening decide, not those of the user: the same user gets full access in
// the other tests, but this handle was opened for use only.
TEST_F(PrinterTest, SetPrinterNeedsAdministerAccess) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  // The record goes back unchanged, so the refusal cannot be due to its contents.
  EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(buf.data()), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  ClosePrinter(h);
}

TEST_F(PrinterTest, NonAdministratorIsRefusedAdministrativeRights) {
  // Takes away the administrator's role after the fixture has installed the sample printer, since
  // installing needs that role, as the end of this test shows.
  ASSERT_TRUE(HlcsSetMachineValue("admin", "0"));
  struct Case {
    ACCESS_MASK access;
    bool granted;
  } cases[] = {
      {PRINTER_ACCESS_USE, true},        {PRINTER_READ, true},
      {0, true},                         {PRINTER_ACCESS_ADMINISTER, false},
      {PRINTER_ALL_ACCESS, false},       {GENERIC_ALL, false},
  };
  // Asking for no rights at all succeeds, while a mask that includes administering is refused
  // outright rather than cut down to what the user may have.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    HANDLE h = OpenSample(c.access);
    EXPECT_EQ(c.granted, h != nullptr);
    if (h) ClosePrinter(h);
    else EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  }
  // MAXIMUM_ALLOWED gives a non-administrator a handle to use, not to write printer data.
  HANDLE h = OpenSample(MAXIMUM_ALLOWED);
  // Unlike the explicit full-access masks above, MAXIMUM_ALLOWED does not fail: it yields whatever
  // the user may have. The missing right shows up later, when the write is tried.
  ASSERT_NE(nullptr, h);
  DWORD v = 1;
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED),
            SetPrinterDataW(h, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4));
  ClosePrinter(h);
  EXPECT_FALSE(InstallPrinter("Another", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(PrinterTest, EnumPrintersListsLocalPrintersAndConnectionsSeparately) {
  // A second local printer, so the listing can show order and the combined count can tell the two
  // sources apart.
  ASSERT_TRUE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
  // A printer on the emulated server SRV1, reached by connection.
  ASSERT_TRUE(hlcs::test::AddServerQueue(u"\\\\SRV1", u"Queue")) << GetLastError();

  // Joins each name with its server as "name|server", so one comparison checks both fields. The
  // result of the sizing call is ignored because it differs: an empty list succeeds at once, a
  // filled one fails for lack of a buffer.
  auto names = [](DWORD flags) {
    std::vector<std::u16string> out;
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<uint64_t> buf(needed / 8 + 1);
    EXPECT_TRUE(EnumPrintersW(flags, nullptr, 4, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) out.push_back(Str(info[i].pPrinterName) + u"|" + Str(info[i].pServerName));
    return out;
  };
  using V = std::vector<std::u16string>;
  // The queue on SRV1 exists by now but does not appear among the local printers.
  EXPECT_EQ((V{u"Office HLCS 1|(null)", u"Office HLCS 2|(null)"}), names(PRINTER_ENUM_LOCAL));
  // Connections are the calling user's own: none until this user connects, and only this user sees it.
  EXPECT_EQ(V{}, names(PRINTER_ENUM_CONNECTIONS));
  // Written in lower case on purpose: the listing below must show the server's own spelling, SRV1
  // and Queue.
  std::u16string unc = u"\\\\srv1\\queue";
  // Removing a connection that was not made fails, even though the queue itself exists on the
  // server.
  EXPECT_FALSE(DeletePrinterConnectionW(unc.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  ASSERT_TRUE(AddPrinterConnectionW(unc.data())) << GetLastError();
  EXPECT_EQ((V{u"\\\\SRV1\\Queue|\\\\SRV1"}), names(PRINTER_ENUM_CONNECTIONS));
  // The flags add up: two local printers and one connection make three.
  EXPECT_EQ(3u, names(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS).size());
  // Switches the process to another user, who neither sees the connection nor can remove it.
  // Passing null below goes back to the default user, who made it and can.
  HlcsSetProcessUser("bob", 0);
  EXPECT_EQ(V{}, names(PRINTER_ENUM_CONNECTIONS));
  EXPECT_FALSE(DeletePrinterConnectionW(unc.data()));
  HlcsSetProcessUser(nullptr, 0);
  ASSERT_TRUE(DeletePrinterConnectionW(unc.data())) << GetLastError();
  EXPECT_EQ(V{}, names(PRINTER_ENUM_CONNECTIONS));

  // The connection opens by its UNC name and reports itself as a network printer.
  HANDLE h = Open(u"\\\\srv1\\queue", PRINTER_ACCESS_USE);
  // The connection was removed just above, so opening by the UNC name does not depend on having
  // one.
  ASSERT_NE(nullptr, h) << GetLastError();
  auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(u"\\\\SRV1", Str(pi->pServerName));
  EXPECT_EQ(u"\\\\SRV1\\Queue", Str(pi->pPrinterName));
  // Masks both bits and expects just one, so a printer marked as network and local at once would
  // fail.
  EXPECT_EQ(PRINTER_ATTRIBUTE_NETWORK, pi->Attributes & (PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL));
  ClosePrinter(h);
  EXPECT_EQ(nullptr, Open(u"\\\\OTHER\\Queue", PRINTER_ACCESS_USE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  // The bare queue name is looked up on this machine, where no printer has it.
  EXPECT_EQ(nullptr, Open(u"Queue", PRINTER_ACCESS_USE));
}

TEST(PrinterStoreEmpty, EnumPrintersOnAnEmptyMachineSucceedsWithNothing) {
  // A bare machine without the spooler fixture, so no sample printer is installed.
  TempSysRoot root;
  // Both start at 1, so the zeros checked below must have been written by the call.
  DWORD needed = 1, count = 1;
  // With nothing to return, a null buffer is large enough, so the sizing call succeeds instead of
  // reporting ERROR_INSUFFICIENT_BUFFER.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(0u, needed);
  EXPECT_EQ(0u, count);
}

TEST_F(PrinterTest, AddPrinterRefusesBadInput) {
  std::u16string port = u"C:\\x.prn", driver = u"HLCS TV15C170", missing = u"No Driver";
  std::u16string systemFile = u"C:\\Windows\\System32\\x.dll", folder = u"C:\\Windows";
  // Each row spoils one thing and keeps the rest valid, so the error points to its cause. The name
  // with \x7f is written as two literals because a hex escape would otherwise swallow the b as
  // another digit.
  struct Case {
    std::u16string name;
    LPWSTR port;
    LPWSTR driver;
    DWORD error;
  } cases[] = {
      {u"Office HLCS 1", port.data(), driver.data(), ERROR_PRINTER_ALREADY_EXISTS},
      {u"OFFICE hlcs 1", port.data(), driver.data(), ERROR_PRINTER_ALREADY_EXISTS},
      {u"a\\b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a,b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {std::u16string(221, u'x'), port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a\x7f" u"b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a\u0085b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a\u2028b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a\u202Eb", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"a\u2067b", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      // The names the system reserves for devices, and names of only blanks.
      {u"CON", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"lpt1", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"Nul.txt", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"com9 .log", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"AUX.", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"CONIN$", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"conout$.txt", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"COM0", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"Lpt0", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"COM\u00B9", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"lpt\u00B3.dat", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u" ", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"   ", port.data(), driver.data(), ERROR_INVALID_PRINTER_NAME},
      {u"New", nullptr, driver.data(), ERROR_UNKNOWN_PORT},
      // A port that no job may be written to: a file among the machine's own, a folder.
      {u"New", systemFile.data(), driver.data(), ERROR_BAD_PATHNAME},
      {u"New", folder.data(), driver.data(), ERROR_DIRECTORY},
      {u"New", port.data(), missing.data(), ERROR_UNKNOWN_PRINTER_DRIVER},
  };
  // Taken by non-const reference, because pPrinterName wants a writable pointer into the row's own
  // string.
  for (auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    PRINTER_INFO_2W add{};
    add.pPrinterName = c.name.data();
    add.pPortName = c.port;
    add.pDriverName = c.driver;
    EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&add)));
    EXPECT_EQ(c.error, GetLastError());
  }
  // None of the refused calls may leave a printer behind, not even a partly created one.
  EXPECT_EQ(LocalPrinterNames(), std::vector<std::u16string>{u"Office HLCS 1"});
  // Names like the reserved ones are taken.
  for (std::u16string name : {u"CONSOLE", u"COM10", u"LPT1x.prn", u" a "}) {
    // Near misses: CONSOLE merely begins with CON, COM10 has a second digit, LPT1x differs before
    // its extension, and " a " has something besides blanks. The name check is called directly, so
    // no printer has to be added.
    SCOPED_TRACE(U8(name));
    EXPECT_EQ(HlcsPrinterNameFault(name.c_str(), name.size()), HLCS_PRINTER_NAME_OK);
  }
}

// SetPrinterW takes no name that AddPrinterW refuses, and no port that no job may be written to: the printer stays as
// it was. The port it has is not asked about again (a rename keeps it).
TEST_F(PrinterTest, SetPrinterRefusesAReservedNameAndAPortAmongTheMachinesFiles) {
  // Opened with full access, so the refusals below come from the name or the port and not from
  // missing rights.
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  for (std::u16string name : {u"PRN", u"com1.txt", u"  "}) {
    SCOPED_TRACE(U8(name));
    EXPECT_FALSE(Rename(h, name));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  }
  // Creates the folder for real, so that C:\Jobs is refused as an existing directory.
  std::filesystem::create_directories(root_.Host("c/Jobs"));
  const struct {
    std::u16string port;
    DWORD error;
  } ports[] = {
      {u"C:\\_hlcs\\TV15D170.ini", ERROR_BAD_PATHNAME},
      {u"C:\\Jobs", ERROR_DIRECTORY},
  };
  for (const auto& c : ports) {
    SCOPED_TRACE(U8(c.port));
    // Reads the record afresh in each round, so the port is the one field that differs from what
    // the printer has.
    auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string port = c.port;
    pi->pPortName = port.data();
    EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(pi), 0));
    EXPECT_EQ(c.error, GetLastError());
  }
  // Checks that the refused calls changed neither the port nor the name before the valid rename is
  // tried.
  auto after = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  EXPECT_EQ(u"C:\\ProgramData\\HLCS\\Ports\\Office HLCS 1.prn",
            Str(reinterpret_cast<PRINTER_INFO_2W*>(after.data())->pPortName));
  EXPECT_EQ(LocalPrinterNames(), std::vector<std::u16string>{u"Office HLCS 1"});
  ASSERT_TRUE(Rename(h, u"Office HLCS Renamed")) << GetLastError();
  ClosePrinter(h);
}

TEST_F(PrinterTest, PrinterDriverLevelsAndDirectory) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  // A null environment must give the same answer as naming "Windows x64", so both rounds share one
  // set of expectations.
  for (LPCWSTR env : {static_cast<LPCWSTR>(nullptr), static_cast<LPCWSTR>(u"Windows x64")}) {
    // The API takes a writable string, hence the copy. For the null case the copy is not passed
    // on.
    std::u16string e = env ? env : u"";
    auto buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) {
      return GetPrinterDriverW(h, env ? e.data() : nullptr, 3, b, n, need);
    });
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
    // The driver version, 3, is also the name of the subfolder in the paths below.
    EXPECT_EQ(3u, di->cVersion);
    EXPECT_EQ(u"HLCS TV15C170", Str(di->pName));
    EXPECT_EQ(u"Windows x64", Str(di->pEnvironment));
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsgr.dll", Str(di->pDriverPath));
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.dat", Str(di->pDataFile));
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll", Str(di->pConfigFile));
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSus.chm", Str(di->pHelpFile));
    EXPECT_EQ(u"RAW", Str(di->pDefaultDataType));
    // MULTI_SZ: the other modules, each a full path, then an empty string.
    std::vector<std::u16string> deps;
    // Each step skips a string and its terminator. For "a", "b" and the closing empty string, s
    // goes from offset 0 to 2 to 4, where the empty string ends the loop with two entries.
    for (LPCWSTR s = di->pDependentFiles; *s; s += hlcs_wcslen(s) + 1) deps.push_back(s);
    // Stops the test here if there are fewer than two entries, since the lines below index the
    // first two.
    ASSERT_GE(deps.size(), 2u);
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsexc.dll", deps[0]);
    EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\lumdat64.dll", deps[1]);
  }
  auto two = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); });
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.dat",
            Str(reinterpret_cast<DRIVER_INFO_2W*>(two.data())->pDataFile));
  std::u16string x86 = u"Windows NT x86";
  DWORD needed = 0;
  // An environment without a driver is reported as such even though the buffer is missing too, so
  // the caller is not told to retry with a larger one.
  EXPECT_FALSE(GetPrinterDriverW(h, x86.data(), 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
  ClosePrinter(h);

  auto dir = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) {
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, n, need);
  });
  // The answer is a bare string, not a structure, and it names the environment's folder without
  // the version subfolder seen in the driver paths above.
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64", Str(reinterpret_cast<LPCWSTR>(dir.data())));
}

}  // namespace
}  // namespace hlcs::test
