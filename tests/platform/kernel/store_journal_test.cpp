// The store journal: an undo puts back what this process's writes changed in INI files and printer data, keeps what
// another process changed since, and takes away what the writes made.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../spooler/spooler_fixture.h"
#include "hlcs/host.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

constexpr char16_t kKey[] = u"PrinterDriverData";
constexpr char16_t kIni[] = u"C:\\Windows\\journal.ini";

bool SetValue(HANDLE h, const char16_t* name, DWORD value) {
  return SetPrinterDataExW(h, kKey, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) == ERROR_SUCCESS;
}

// The printer's plain values in their order, as name=value.
std::vector<std::string> Values(HANDLE h) {
  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    BYTE data[512];
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    if (EnumPrinterDataW(h, i, name, sizeof name, &nameBytes, &type, data, sizeof data, &dataBytes) != ERROR_SUCCESS)
      break;
    values.push_back(U8(name) + "=" + std::to_string(dataBytes == 4 ? *reinterpret_cast<DWORD*>(data) : 0));
  }
  return values;
}

class StoreJournalTest : public SpoolerTest {
 protected:
  // StartingStores - the stores the tests start from: the INI with its keys at 0, and the sample printer (opened into
  // *h) with only its plain values V, Gone, Theirs and Last, each 0.
  static void StartingStores(const std::string& ini, HANDLE* h) {
    WriteHostFile(ini, "[s]\r\na=0\r\nb=0\r\ngone=0\r\n[other]\r\nz=0\r\n");
    *h = OpenSample();
    ASSERT_NE(*h, nullptr);
    ClearPrinterDriverData(*h);
    for (const char16_t* name : {u"V", u"Gone", u"Theirs", u"Last"}) ASSERT_TRUE(SetValue(*h, name, 0));
  }
};

TEST_F(StoreJournalTest, AnUndoPutsBackThisProcesssWritesAndKeepsAnotherProcesssChanges) {
  const std::string ini = root_.Host("c/Windows/journal.ini"), made = root_.Host("c/Windows/made.ini");
  HANDLE h = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartingStores(ini, &h));
  const std::vector<std::string> values = Values(h);

  HlcsJournalStores(TRUE);
  for (const char16_t* key : {u"a", u"b", u"new"}) ASSERT_TRUE(WritePrivateProfileStringW(u"s", key, u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"gone", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", u"x", u"1", kIni));                        // a section made
  ASSERT_TRUE(WritePrivateProfileStringW(u"m", u"k", u"1", u"C:\\Windows\\made.ini"));  // a file made
  ASSERT_TRUE(SetValue(h, u"V", 1));
  ASSERT_TRUE(SetValue(h, u"V", 2));
  ASSERT_TRUE(SetValue(h, u"New", 1));
  ASSERT_TRUE(SetValue(h, u"Theirs", 1));
  ASSERT_EQ(DeletePrinterDataExW(h, kKey, u"Gone"), static_cast<DWORD>(ERROR_SUCCESS));
  // Another process changes a key and a value this one wrote.
  ASSERT_EQ(0, RunInChild([] {
              HANDLE other = OpenSample();
              return other && WritePrivateProfileStringW(u"s", u"b", u"5", kIni) && SetValue(other, u"Theirs", 5) ? 0 : 1;
            }));

  EXPECT_TRUE(HlcsUndoJournaledStores());
  EXPECT_EQ(ReadHostFile(ini), "[s]\r\na=0\r\nb=5\r\ngone=0\r\n[other]\r\nz=0\r\n");
  EXPECT_FALSE(std::filesystem::exists(made));
  std::vector<std::string> expected = values;
  expected[2] = "Theirs=5";
  EXPECT_EQ(Values(h), expected);  // a value taken away is back where it stood
  // The undo ended the journal: what is written now stays.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"7", kIni));
  EXPECT_TRUE(HlcsUndoJournaledStores());
  EXPECT_NE(ReadHostFile(ini).find("a=7\r\n"), std::string::npos);
  ClosePrinter(h);
}

// Whole sections rewritten and taken away are put back key by key; a later section of the same name, which no read
// sees, is left as it was.
TEST_F(StoreJournalTest, AnUndoPutsBackSectionsRewrittenOrDeleted) {
  const std::string ini = root_.Host("c/Windows/journal.ini");
  WriteHostFile(ini, "[s]\r\na=0\r\nb=0\r\n[t]\r\nc=0\r\n[s]\r\nd=0\r\n");
  HlcsJournalStores(TRUE);
  ASSERT_TRUE(WritePrivateProfileSectionW(u"s", u"a=1\0e=1\0", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"2", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", nullptr, nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"u", u"x", u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"u", u"x", u"2", kIni));
  EXPECT_TRUE(HlcsUndoJournaledStores());
  auto read = [&](const char16_t* section, const char16_t* key) {
    WCHAR out[16];
    GetPrivateProfileStringW(section, key, u"-", out, 16, kIni);
    return U8(out);
  };
  EXPECT_EQ(read(u"s", u"a"), "0");
  EXPECT_EQ(read(u"s", u"b"), "0");
  EXPECT_EQ(read(u"s", u"e"), "-");
  EXPECT_EQ(read(u"t", u"c"), "0");
  EXPECT_EQ(read(u"u", u"x"), "-");
  EXPECT_NE(ReadHostFile(ini).find("[s]\r\nd=0\r\n"), std::string::npos) << ReadHostFile(ini);
  EXPECT_EQ(ReadHostFile(ini).find("[u]"), std::string::npos) << ReadHostFile(ini);
}

// The notes a sink takes before each write, put back by another process (as after this one was killed): each key and
// value that still holds what the writes left goes back, latest write first, and what a third process changed since
// stays; a line cut short is passed over. A sink that refuses a write's notes fails the write, which changes nothing.
TEST_F(StoreJournalTest, NotesASinkTookArePutBackByAnotherProcess) {
  const std::string ini = root_.Host("c/Windows/journal.ini"), made = root_.Host("c/Windows/made.ini");
  HANDLE h = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartingStores(ini, &h));
  const std::vector<std::string> values = Values(h);
  struct Sink {
    std::string lines;
    bool refuse = false;
  } sink;
  HlcsSetStoreNoteSink(
      [](const char* line, void* context) {
        auto* s = static_cast<Sink*>(context);
        if (s->refuse) {
          SetLastError(ERROR_DISK_FULL);
          return FALSE;
        }
        s->lines += std::string(line) + "\n";
        return TRUE;
      },
      &sink);
  HlcsJournalStores(TRUE);
  for (const char16_t* key : {u"a", u"b", u"a", u"new"}) ASSERT_TRUE(WritePrivateProfileStringW(u"s", key, u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"2", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"gone", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", u"x", u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"m", u"k", u"1", u"C:\\Windows\\made.ini"));
  ASSERT_TRUE(SetValue(h, u"V", 1));
  ASSERT_TRUE(SetValue(h, u"V", 2));
  ASSERT_TRUE(SetValue(h, u"New", 1));
  ASSERT_TRUE(SetValue(h, u"Theirs", 1));
  ASSERT_EQ(DeletePrinterDataExW(h, kKey, u"Gone"), static_cast<DWORD>(ERROR_SUCCESS));
  // Refused notes: neither store changes.
  sink.refuse = true;
  const std::string written = ReadHostFile(ini);
  const std::vector<std::string> set = Values(h);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"a", u"9", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_FALSE(SetValue(h, u"Last", 9));
  EXPECT_EQ(ReadHostFile(ini), written);
  EXPECT_EQ(Values(h), set);
  HlcsSetStoreNoteSink(nullptr, nullptr);
  HlcsJournalStores(FALSE);

  ASSERT_EQ(0, RunInChild([] {
              HANDLE other = OpenSample();
              const bool stored = other && WritePrivateProfileStringW(u"s", u"b", u"5", kIni) &&
                                  SetValue(other, u"Theirs", 5);
              return stored ? 0 : 1;
            }));
  const std::string lines = sink.lines + "ini =61";  // a line cut short by a kill
  ASSERT_EQ(0, RunInChild([&] { return HlcsPutBackStoreNotes(lines.c_str()) ? 0 : 1; }));
  EXPECT_EQ(ReadHostFile(ini), "[s]\r\na=0\r\nb=5\r\ngone=0\r\n[other]\r\nz=0\r\n");
  EXPECT_FALSE(std::filesystem::exists(made));
  std::vector<std::string> expected = values;
  expected[2] = "Theirs=5";
  EXPECT_EQ(Values(h), expected);
  ClosePrinter(h);
}

// The DEVMODEs a change of the printer stores, the printer's own and the user's, are put back alike: one that another
// process stored since keeps its value.
TEST_F(StoreJournalTest, AnUndoPutsBackTheStoredDevModes) {
  HANDLE h = OpenSample();
  ASSERT_NE(h, nullptr);
  // The DEVMODE of the level (8 the printer's, 9 the user's) given its copies, or taken away with 0; and its copies.
  const auto store = [](HANDLE printer, DWORD level, short copies) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_COPIES;
    dm.dmCopies = copies;
    PRINTER_INFO_8W info{copies ? &dm : nullptr};  // level 9 has the same layout
    return SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
  };
  const auto copies = [&](DWORD level) {
    std::vector<uint64_t> buf(512);
    DWORD needed = 0;
    if (!GetPrinterW(h, level, reinterpret_cast<LPBYTE>(buf.data()), buf.size() * 8, &needed)) return -1;
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(buf.data())->pDevMode;
    return dm ? static_cast<int>(dm->dmCopies) : 0;
  };
  const struct {
    DWORD level;
    short before;
    std::vector<short> ours;
    short theirs;  // stored by another process after ours (0: none)
    int after;
  } cases[] = {
      {8, 1, {2, 3}, 0, 1},
      {9, 0, {2}, 0, 0},
      {9, 1, {0}, 0, 1},
      {9, 0, {4}, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " from " << c.before);
    ASSERT_TRUE(store(h, c.level, c.before));
    HlcsJournalStores(TRUE);
    for (short n : c.ours) ASSERT_TRUE(store(h, c.level, n));
    if (c.theirs) {
      ASSERT_EQ(0, RunInChild([&] {
                  HANDLE other = OpenSample();
                  return other && store(other, c.level, c.theirs) ? 0 : 1;
                }));
    }
    EXPECT_TRUE(HlcsUndoJournaledStores());
    EXPECT_EQ(copies(c.level), c.after);
  }
  ClosePrinter(h);
}

// A store kept as one file is put back as it was before this process's first rewrite, or removed when the rewrites
// made it, where it still holds what this process's last rewrite left; what another writer left since stays.
TEST_F(StoreJournalTest, AnUndoPutsBackRewrittenFilesThatStillHoldThisProcesssBytes) {
  const struct {
    const char* name;
    const char* before;   // null: no file
    std::vector<const char*> rewrites;
    const char* theirs;   // what another writer leaves after them (null: nothing; "-": removes the file)
    const char* after;    // null: no file
  } cases[] = {
      {"rewritten", "A", {"B", "C"}, nullptr, "A"},
      {"made", nullptr, {"B", "C"}, nullptr, nullptr},
      {"emptied", "A", {""}, nullptr, "A"},
      {"rewritten since", "A", {"B"}, "D", "D"},
      {"made and rewritten since", nullptr, {"B"}, "D", "D"},
      {"removed since", "A", {"B"}, "-", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string host = root_.Host("c/Windows/store.bin");
    const std::u16string path = u"C:\\Windows\\STORE.bin";  // as the store names it, in its own spelling
    std::filesystem::remove(host);
    if (c.before) WriteHostFile(host, c.before);
    HlcsJournalStores(TRUE);
    std::string was = c.before ? c.before : "";
    for (const char* is : c.rewrites) {
      ASSERT_TRUE(HlcsJournalFileRewrite(path.c_str(), std::filesystem::exists(host), was.data(), was.size(), is,
                                         strlen(is)));
      WriteHostFile(host, is);
      was = is;
    }
    if (c.theirs && std::string(c.theirs) == "-") std::filesystem::remove(host);
    else if (c.theirs) WriteHostFile(host, c.theirs);
    EXPECT_TRUE(HlcsUndoJournaledStores());
    EXPECT_EQ(std::filesystem::exists(host), c.after != nullptr);
    EXPECT_EQ(ReadHostFile(host), c.after ? c.after : "");
  }
  // Without a journal nothing is noted, and nothing is taken back.
  ASSERT_TRUE(HlcsJournalFileRewrite(u"C:\\Windows\\store.bin", TRUE, "A", 1, "B", 1));
  WriteHostFile(root_.Host("c/Windows/store.bin"), "B");
  EXPECT_TRUE(HlcsUndoJournaledStores());
  EXPECT_EQ(ReadHostFile(root_.Host("c/Windows/store.bin")), "B");
}

}  // namespace
}  // namespace hlcs::test
