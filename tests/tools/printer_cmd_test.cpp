// hlcs printer add|list|remove run as a process: output, errors and exit codes.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "hlcs/platform_test.h"
#include "hlcs/spooler_test.h"
#include "root_listing.h"
#include "tool_runner.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

// Runs the hlcs tool as a separate process against a system root on the host and checks its
// output, error text and exit code. A typical test adds a printer, brings about one fault or
// conflict, runs a further command, and then checks that its files or listing are as they were.
// The tool and the calls made inside the test process, such as HlcsGetPrinterStoreFile or
// OpenPrinterW, work on the same root, so a test can damage a file the tool wrote or read back
// what it installed. Exit code 0 means success, 1 a well-formed command that failed, and 2 a
// command line or environment value that is refused. The model path given here comes from the
// source tree, so tests that need other bytes or another file name write a copy.
std::string Model() { return SourceDir() + "/samples/models/TV15C170.dat"; }

using PrinterCommandTest = SysRootTest;

// Each step builds on the printers left by the one before: two with a named model, one without
// --model, a refused duplicate, then a removal and a second removal of the same name. The steps
// cannot be reordered without changing the expected listings.
TEST_F(PrinterCommandTest, AddListRemove) {
  ToolRun add = RunTool({"printer", "add", "Office HLCS 1", "--model", Model()});
  ASSERT_EQ(0, add.code) << add.err;
  ASSERT_EQ(0, RunTool({"printer", "add", "Office HLCS 2", "--model", Model(), "--port", root_.Host("c/out.prn")}).code);
  ToolRun list = RunTool({"printer", "list"});
  EXPECT_EQ(0, list.code);
  EXPECT_EQ("Office HLCS 1\nOffice HLCS 2\n", list.out);

  ToolRun sample = RunTool({"printer", "add", "Sample Printer"});
  EXPECT_EQ(sample.code, 0) << sample.err;
  // The name differs from the installed "Office HLCS 1" in case alone, so this holds the rule that
  // printer names are compared without regard to case.
  ToolRun dup = RunTool({"printer", "add", "office hlcs 1", "--model", Model()});
  EXPECT_EQ(1, dup.code);
  EXPECT_NE(std::string::npos, dup.err.find("exists already")) << dup.err;
  // One newline in the error text means one complete line. The other tests count newlines in the
  // same way, so a message that gains a second line or loses its ending fails them.
  EXPECT_EQ(1, std::count(dup.err.begin(), dup.err.end(), '\n'));

  EXPECT_EQ(0, RunTool({"printer", "remove", "Office HLCS 1"}).code);
  // "Sample Printer" was added without a model, and it shows here like the others; the refused
  // duplicate left no entry.
  EXPECT_EQ("Office HLCS 2\nSample Printer\n", RunTool({"printer", "list"}).out);
  ToolRun gone = RunTool({"printer", "remove", "Office HLCS 1"});
  EXPECT_EQ(1, gone.code);
  EXPECT_EQ("hlcs printer: no printer named 'Office HLCS 1'\n", gone.err);
}

// A table of command lines, each with the environment changes, the exit code and a piece of the
// error text it must give. Bad usage gives 2, while a command that is well formed but meets a
// missing model or an unusable system root gives 1.
TEST_F(PrinterCommandTest, UsageErrorsAndFailuresHaveOneLineAndTheirExitCode) {
  // A plain file given as the system root further down, to get the refusal of a root that is not a
  // folder. The string must outlive the table, which keeps a pointer to its characters.
  std::string notADir = root_.Host("plain-file");
  WriteHostFile(notADir, "x");
  struct Case {
    std::vector<std::string> args;
    // Pairs of variable name and value for the run. The case with null for both HLCS_SYSROOT and
    // HOME expects the tool to find no system root, so neither may reach it with a value.
    std::vector<std::pair<std::string, const char*>> env;
    int code;
    const char* text;
  } cases[] = {
      {{}, {}, 2, "usage: hlcs"},
      {{"bogus"}, {}, 2, "unknown command 'bogus'"},
      {{"printer"}, {}, 2, "missing subcommand"},
      {{"printer", "frob"}, {}, 2, "unknown subcommand 'frob'"},
      {{"printer", "add", "P", "--model"}, {}, 2, "--model needs a file"},
      {{"printer", "add", "P", "--port", ""}, {}, 2, "--port needs a file"},  // not the default port
      {{"printer", "add", "P", "--model", Model(), "--colour"}, {}, 2, "unknown option '--colour'"},
      {{"printer", "list", "extra"}, {}, 2, "unexpected argument 'extra'"},
      {{"printer", "remove"}, {}, 2, "needs a printer name"},
      {{"printer", "add", "P", "--model", "/no/such/model.dat"}, {}, 1, "model file /no/such/model.dat not found"},
      {{"printer", "add", "P", "--model", Model()}, {{"HLCS_SYSROOT", notADir.c_str()}}, 1, "is not a folder"},
      {{"printer", "list"}, {{"HLCS_SYSROOT", nullptr}, {"HOME", nullptr}}, 1, "no system root"},
      {{"printer", "show", "P"}, {{"HLCS_SYSROOT", "/no/such/root"}}, 1, "no system root at /no/such/root"},
      {{"printer", "add", "a\\b", "--model", Model()}, {}, 2, "holds a '\\' or ','"},
      {{"printer", "add", ""}, {}, 2, "the printer name is empty"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    ToolRun r = RunTool(c.args, c.env);
    EXPECT_EQ(c.code, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
    // A run without arguments prints the usage text, which is not held to one line; the other
    // cases are.
    if (!c.args.empty()) {
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
  }
  // Help that is asked for goes to standard output with code 0, unlike the usage text of an empty
  // command line, which goes to standard error with code 2.
  ToolRun help = RunTool({"--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.out.find("printer add NAME [--model FILE]"));
}

// One damaged store file must not hide the other printers or block its own removal. The test goes
// from a damaged file, through its removal, to a store whose whole printer folder is unusable.
TEST_F(PrinterCommandTest, DamagedPrintersAreNamedListedAroundAndRemovable) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P", "--model", Model()}).code);
  ASSERT_EQ(0, RunTool({"printer", "add", "Q", "--model", Model()}).code);
  char path[1024];
  // The call runs in the test process and gives the host path of the file that holds P; a result
  // of 0 or less means no path was written, and the test must stop before it uses the buffer.
  ASSERT_GT(HlcsGetPrinterStoreFile(nullptr, "P", path, sizeof path), 0);
  WriteHostFile(path, "garbage\n");
  ToolRun list = RunTool({"printer", "list"});
  EXPECT_EQ(1, list.code);
  // The intact printer is still listed on standard output although the command fails with 1, so a
  // caller gets both the partial list and the sign that it is partial.
  EXPECT_EQ("Q\n", list.out);
  // The printer was added as "P" but is named 'p' here, so the expected text must keep the lower
  // case.
  EXPECT_NE(std::string::npos, list.err.find("printer 'p' is damaged")) << list.err;
  EXPECT_EQ(1, std::count(list.err.begin(), list.err.end(), '\n')) << list.err;
  // Listing only reports the damage: it neither repairs nor deletes the file, whose content is
  // still the garbage written above.
  EXPECT_EQ("garbage\n", ReadHostFile(path));
  // Removal has to work without readable content in the store file, or a damaged printer could
  // never be cleared with the tool.
  ToolRun remove = RunTool({"printer", "remove", "P"});
  EXPECT_EQ(0, remove.code) << remove.err;
  EXPECT_FALSE(std::filesystem::exists(path));
  list = RunTool({"printer", "list"});
  EXPECT_EQ(0, list.code) << list.err;
  EXPECT_EQ("Q\n", list.out);
  // A printer folder that is a file is a damaged store, not an empty one.
  std::filesystem::remove_all(root_.Host("spooler/printers"));
  // The folder is removed first because a file cannot be written at a path where a folder stands.
  WriteHostFile(root_.Host("spooler/printers"), "x");
  list = RunTool({"printer", "list"});
  EXPECT_EQ(1, list.code);
  EXPECT_NE(std::string::npos, list.err.find("damaged")) << list.err;
}

// Puts a folder where the lock file belongs, so the lock cannot be taken whatever rights the user
// has. The message must then name the lock file and not send the user to an administrator.
TEST_F(PrinterCommandTest, AStoreThatCannotBeLockedIsNotBlamedOnTheUser) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P", "--model", Model()}).code);
  // The file goes first, since create_directory does not replace an existing file.
  std::filesystem::remove(root_.Host("spooler/store.lock"));
  std::filesystem::create_directory(root_.Host("spooler/store.lock"));
  ToolRun r = RunTool({"printer", "remove", "P"});
  EXPECT_EQ(1, r.code);
  EXPECT_EQ(std::string::npos, r.err.find("administrator")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("its lock file " + root_.Host("spooler/store.lock") + " is a folder"))
      << r.err;
}

// Invalid bytes are refused as bad usage in a printer name, a model path, a port path and a
// setting's value, before they are taken for some other text.
TEST_F(PrinterCommandTest, NamesThatAreNotUtf8AreRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A", "--model", Model()}).code);
  // The bytes c1 81 show why strictness matters: a lax decoder computes (1 << 6) | 1 = 0x41, which
  // is "A", and would remove the printer added above. The bytes ed a0 80 would decode to U+D800, a
  // surrogate that UTF-8 does not allow, and a lone e9 starts a sequence that never ends.
  const std::vector<std::string> cases[] = {
      {"printer", "remove", "\xc1\x81"},  // an overlong "A"
      {"printer", "add", "Caf\xe9"},
      {"printer", "add", "P", "--model", root_.Host("m\xff.dat")},
      {"printer", "add", "P", "--port", root_.Host("out\xed\xa0\x80.prn")},
      {"settings", "\xc1\x81"},
      {"settings", "A", "dmFormName=\xe9"},
  };
  // The model really exists under its invalid name, so the refusal cannot come from a missing
  // file.
  WriteHostFile(root_.Host("m\xff.dat"), ReadHostFile(Model()));
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    ToolRun r = RunTool(args);
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("not valid UTF-8")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
  // The list proves both directions: the overlong name did not remove "A", and none of the refused
  // adds left a printer.
  EXPECT_EQ("A\n", RunTool({"printer", "list"}).out);
}

// A port that could not take a job, or whose jobs would replace the machine's own files, is refused with one line
// naming why: a port in a missing folder or in one whose path goes round a loop of links, a folder, a file in the
// machine's Windows folder (also through a link to a
// folder of it), in the driver's settings folder, among the machine's files beside its drives or in the host's system
// folders. The driver's library and the settings INI stay whole, and no folder is made.
TEST_F(PrinterCommandTest, APortInAMissingFolderOrAmongTheDriversFilesIsRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A", "--model", Model()}).code);
  // The folder "c" below the root is the machine's drive C:, so this host path and
  // C:\Windows\System32\spool\drivers\x64\3\hlcsui.dll are one file. The cases below use both
  // forms.
  const std::string library = root_.Host("c/Windows/System32/spool/drivers/x64/3/hlcsui.dll");
  const std::string ini = root_.Host("c/_hlcs/TV15D170.ini");
  // Contents are kept before any refused add, to be compared at the end.
  const std::string bytes = ReadHostFile(library), iniBytes = ReadHostFile(ini);
  const std::string missing = root_.Host("missing/x.prn"), store = root_.Host("spooler/x.prn");
  // The message about the machine's own files names the root with its links resolved, while the
  // port is repeated as it was given. Without canonical the expected text would differ wherever
  // the temporary folder is reached through a link.
  const std::string root = std::filesystem::canonical(root_.path()).string();
  std::filesystem::create_directories(root_.Host("c/Jobs"));
  std::filesystem::create_symlink(root_.Host("c/Windows/System32/spool/drivers/x64/3"), root_.Host("c/link"));
  // The two links point at each other, so resolving either never ends. The first can be made
  // before its target exists because a symbolic link does not need one.
  std::filesystem::create_symlink(root_.Host("c/loop2"), root_.Host("c/loop"));
  std::filesystem::create_symlink(root_.Host("c/loop"), root_.Host("c/loop2"));
  // These folders are made beforehand so that ports in them are refused for whose folder it is and
  // not because the folder is missing.
  for (const char* folder : {"c/Users/bob/_hlcs", "c/Users/bob/AppData/Roaming/TALVO/JobCode"})
    std::filesystem::create_directories(root_.Host(folder));
  // Read after the set-up above, so that the comparison at the end covers only what the refused
  // adds do.
  const std::string attributes = ReadHostFile(root_.Host("c/.hlcs-attrs"));
  const std::string cannot = "hlcs printer: cannot add printer 'P': its port ";
  const std::string windows = " is in the machine's system folder C:\\Windows, whose files it would replace\n";
  const struct {
    std::string port;
    std::string err;
  } cases[] = {
      {missing, cannot + missing + " is in a folder that does not exist: " + root_.Host("missing") + "\n"},
      {"C:\\loop\\x.prn",
       cannot + "C:\\loop\\x.prn is in a folder whose path goes round a loop of symbolic links: C:\\loop\n"},
      {library, cannot + "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll" + windows},
      {root_.Host("c/link/hlcsui.dll"), cannot + "C:\\link\\hlcsui.dll" + windows},
      {"C:\\_hlcs\\TV15D170.ini", cannot + "C:\\_hlcs\\TV15D170.ini is in the driver's settings folder C:\\_hlcs, whose "
                                    "files it would replace\n"},
      {store, cannot + store + " is among the machine's own files in " + root + ", which it would replace\n"},
      {"/etc/hlcs-port.prn", cannot + "/etc/hlcs-port.prn is in the host's system folder /etc, whose files it would "
                             "replace\n"},
      {root_.Host("c/Jobs"), cannot + "C:\\Jobs is a folder\n"},
      {"C:\\.hlcs-attrs", cannot + "C:\\.hlcs-attrs is the file in which the machine keeps the attributes of its "
                           "folder's files, which it would replace\n"},
      {"C:\\Users\\bob\\_hlcs\\TV15D170.ini", cannot + "C:\\Users\\bob\\_hlcs\\TV15D170.ini is in C:\\Users\\bob\\_hlcs, "
                                          "a folder the driver keeps for a user, whose files it would replace\n"},
      {"C:\\Users\\bob\\AppData\\Roaming\\TALVO\\JobCode\\store.key",
       cannot + "C:\\Users\\bob\\AppData\\Roaming\\TALVO\\JobCode\\store.key is in C:\\Users\\bob\\AppData\\Roaming\\TALVO, "
                "a folder the driver keeps for a user, whose files it would replace\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool({"printer", "add", "P", "--model", Model(), "--port", c.port});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(c.err, r.err);
  }
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole libraries into the
  // test output.
  EXPECT_TRUE(bytes == ReadHostFile(library));
  EXPECT_EQ(iniBytes, ReadHostFile(ini));
  EXPECT_FALSE(std::filesystem::exists(root_.Host("missing")));
  EXPECT_FALSE(std::filesystem::exists(store));
  EXPECT_TRUE(std::filesystem::is_empty(root_.Host("c/Jobs")));
  EXPECT_EQ(ReadHostFile(root_.Host("c/.hlcs-attrs")), attributes);
  EXPECT_TRUE(std::filesystem::is_empty(root_.Host("c/Users/bob/_hlcs")));
  EXPECT_EQ("A\n", RunTool({"printer", "list"}).out);
}

// Models are installed under their own file name in one driver folder shared by the printers, so a
// second file of the same name with other bytes would change the model under printer A.
TEST_F(PrinterCommandTest, ADifferentModelUnderAnInstalledNameIsRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A", "--model", Model()}).code);
  std::string sample = ReadHostFile(Model());
  std::string other = root_.Host("elsewhere/TV15C170.dat");
  // The appended line makes the bytes differ while the file name stays TV15C170.dat, which is the
  // conflict wanted here.
  WriteHostFile(other, sample + "*% another model of the same file name\n");
  ToolRun c = RunTool({"printer", "add", "C", "--model", other});
  EXPECT_EQ(1, c.code);
  EXPECT_NE(std::string::npos, c.err.find("printer 'A' uses a different model file named TV15C170.dat")) << c.err;
  EXPECT_EQ(1, std::count(c.err.begin(), c.err.end(), '\n')) << c.err;
  EXPECT_TRUE(sample == ReadHostFile(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV15C170.dat")));
  EXPECT_EQ("A\n", RunTool({"printer", "list"}).out);
  // The same bytes from another folder are the same model.
  WriteHostFile(other, sample);
  ToolRun same = RunTool({"printer", "add", "C", "--model", other});
  EXPECT_EQ(0, same.code) << same.err;
  EXPECT_EQ("A\nC\n", RunTool({"printer", "list"}).out);
}

// A model is judged before anything is installed, so a refusal leaves neither a printer nor the
// driver's modules behind.
TEST_F(PrinterCommandTest, AModelThatDoesNotCompileIsNotInstalled) {
  std::string fixtures = SourceDir() + "/tests/fixtures/models/";
  std::string huge = root_.Host("huge.dat");
  WriteHostFile(huge, "");
  // Extends the empty file to 68 * 1024 * 1024 = 71303168 bytes without writing them, which is
  // over the limit of 64 MiB = 67108864 bytes.
  ASSERT_EQ(0, truncate(huge.c_str(), 68ll << 20));
  struct Case {
    std::string model;
    const char* text;
  } cases[] = {
      {fixtures + "empty.dat", "is empty"},
      {fixtures + "binary.dat", "holds no items"},
      {fixtures + "unterminated_block.dat", "the statement of line 6 is not finished"},
      {huge, "is larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ToolRun r = RunTool({"printer", "add", "P", "--model", c.model});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("cannot add printer 'P'")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    // No printer has been added in this test, so even the driver's own library must be absent: the
    // modules are not copied ahead of the model check.
    EXPECT_FALSE(std::filesystem::exists(root_.Host("c/Windows/System32/spool/drivers/x64/3/hlcsgr.dll")));
  }
  EXPECT_EQ("", RunTool({"printer", "list"}).out);
}

// At every limit of address space below the one at which it succeeds, down to where the command starts, an add fails
// with one line naming memory and leaves the machine as it was: nothing of its model, modules or driver stays.
TEST_F(PrinterCommandTest, AnAddThatRunsOutOfMemoryNamesItAndLeavesNothing) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  // With one printer installed the machine already exists, so the sweep measures an add to a
  // working machine and not the making of a new one.
  ASSERT_EQ(0, RunTool({"printer", "add", "Office"}).code);
  // Both paths lie beside the root, not in it. They therefore stay out of the listings and survive
  // putBack, which deletes the whole root, and they have to be removed separately at the end.
  const std::string model = root_.path() + "-other.dat", kept = root_.path() + "-kept";
  WriteHostFile(model, ReadHostFile(Model()));
  // A machine an add changed is put back from a copy kept of it.
  std::filesystem::copy(root_.path(), kept, std::filesystem::copy_options::recursive);
  // The root is deleted before the copy so that files the add created disappear too; copying over
  // it would restore old files but leave the new ones.
  auto putBack = [&] {
    std::filesystem::remove_all(root_.path());
    std::filesystem::copy(kept, root_.path(), std::filesystem::copy_options::recursive);
  };
  auto add = [&](size_t limit) { return FinishTool(StartTool({"printer", "add", "K", "--model", model}, {}, limit)); };
  // A successful probe is undone at once, so the next one again adds "K" to a machine without it.
  // A failed probe is not undone, because it must have left nothing; the sweep below checks
  // exactly that.
  const size_t lowest = LowestLimitWhere([&](size_t limit) {
    const bool added = add(limit).code == 0;
    if (added) putBack();
    return added;
  });
  ASSERT_GT(lowest, 0u);
  // Taken after the search, when the last successful probe has been put back, so it describes the
  // state from which each add of the sweep starts.
  const std::string before = RootListing(root_.path());
  MemorySweep(lowest, [&](size_t limit) {
    const ToolRun r = add(limit);
    if (r.code == 0) return putBack();  // added here as well: near its lowest limit memory does not fail in one order
    EXPECT_TRUE(NamesMemory(r, limit));
    EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
  });
  std::filesystem::remove_all(kept);
  std::filesystem::remove(model);
}

// An add whose set-up cannot run, the driver's named mutex not to be made, fails with one line naming why and leaves
// the machine as it was; once the mutex can be made, the add sets the printer up as any add does.
TEST_F(PrinterCommandTest, AnAddWhoseSetUpCannotRunFailsAndLeavesNoPrinter) {
  ASSERT_EQ(0, RunTool({"printer", "add", "Office"}).code);
  // Set from the test process but meant for the tool, which runs as another process on the same
  // machine. It must be set before the listing is taken, so that the setting itself does not count
  // as a change.
  ASSERT_TRUE(HlcsSetMachineValue("sync.mutex_fault", "HlcsMutexTse"));
  const std::string before = RootListing(root_.path());
  ToolRun failed = RunTool({"printer", "add", "K"});
  EXPECT_EQ(1, failed.code);
  // The failure of the mutex is reported as lack of memory, and the whole line is compared.
  EXPECT_EQ("hlcs printer: cannot add printer 'K': out of memory\n", failed.err);
  EXPECT_EQ(RootListing(root_.path()), before);
  EXPECT_EQ("Office\n", RunTool({"printer", "list"}).out);
  // A null value takes the fault away again, after which the same add has to succeed.
  ASSERT_TRUE(HlcsSetMachineValue("sync.mutex_fault", nullptr));
  ASSERT_EQ(0, RunTool({"printer", "add", "K"}).code);
  // Two settings whose values in "K" must equal those in "Office", which was added without a
  // fault. An add that installed the printer but left out its set-up would show here.
  const std::vector<std::string> defaults = {"pdmHFFontPoint", "wdmLock007Info"};
  ToolRun office = RunTool({"settings", "Office", defaults[0], defaults[1]});
  EXPECT_EQ(RunTool({"settings", "K", defaults[0], defaults[1]}).out, office.out);
}

// Refused names must change nothing on the machine and must not spoil the error line themselves:
// breaking characters are shown escaped and long names are cut short.
TEST_F(PrinterCommandTest, NamesThatBreakALineOrRunTooLongAreRefusedShortly) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A", "--model", Model()}).code);
  const std::string longName(5000, 'x');
  const auto before = RootListing(root_.path());
  struct Case {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"printer", "add", "a\x7f" "b"}, "holds a control or line-breaking character"},
      {{"printer", "add", "a\xc2\x85" "b"}, "holds a control or line-breaking character"},
      {{"printer", "add", "a\xe2\x80\xa8" "b"}, "'a\\u2028b' holds"},
      {{"printer", "add", "a\xe2\x80\xa9" "b"}, "holds a control or line-breaking character"},
      {{"printer", "add", "a\xe2\x80\xae" "b"}, "holds a control or line-breaking character"},
      {{"printer", "add", "a\xe2\x81\xa6" "b"}, "holds a control or line-breaking character"},
      {{"printer", "add", "two\nlines"}, "'two\\x0Alines' holds"},
      {{"printer", "add", "a\xe2\x80\x8e" "b"}, "'a\\u200Eb' holds"},  // the bidirectional marks
      {{"printer", "add", "a\xe2\x80\x8f" "b"}, "'a\\u200Fb' holds"},
      {{"printer", "add", "a\xd8\x9c" "b"}, "'a\\u061Cb' holds"},
      {{"printer", "rename", "A", "a\xe2\x80\xae" "b"}, "holds a control or line-breaking character"},
      // The device names the system reserves, alone or with an extension, and names of only blanks.
      {{"printer", "add", "CON"}, "'CON' is a device name the system reserves"},
      {{"printer", "add", "lpt1"}, "'lpt1' is a device name the system reserves"},
      {{"printer", "add", "Nul.txt"}, "'Nul.txt' is a device name the system reserves"},
      {{"printer", "add", "CONOUT$"}, "'CONOUT$' is a device name the system reserves"},
      {{"printer", "add", "lpt0"}, "'lpt0' is a device name the system reserves"},
      {{"printer", "add", "COM\xc2\xb2"}, "'COM\xc2\xb2' is a device name the system reserves"},
      {{"printer", "add", " "}, "' ' is only blanks"},
      {{"printer", "rename", "A", "com3"}, "'com3' is a device name the system reserves"},
      {{"printer", "rename", "A", "   "}, "'   ' is only blanks"},
      {{"printer", "add", longName}, "too long (at most 220 characters)"},
      {{"printer", "remove", longName}, "too long (at most 220 characters)"},
      {{"settings", longName}, "too long (at most 220 characters)"},
      {{"print", longName, "--test-page"}, "too long (at most 220 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.text);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_LT(r.err.size(), 200u) << r.err;  // the name is quoted by its first 60 characters
  }
  // One listing after the loop covers all the refused commands together, including the renames of
  // "A".
  EXPECT_EQ(before, RootListing(root_.path()));
  EXPECT_EQ("A\n", RunTool({"printer", "list"}).out);
}

// The limit counts characters as the spooler does, whatever their UTF-8 length: 220 CJK characters name a printer that
// is added, listed and removed; one more is bad usage.
TEST_F(PrinterCommandTest, TwoHundredTwentyCharactersOfAnyScriptNameAPrinter) {
  std::string name;
  // Each character takes three bytes, so the name is 220 characters but 660 bytes long. A limit
  // that counted bytes would already refuse it at the 74th character, with 222 bytes.
  for (int i = 0; i < 220; ++i) name += "\xe5\x8d\xb0";
  ToolRun add = RunTool({"printer", "add", name});
  ASSERT_EQ(0, add.code) << add.err;
  EXPECT_EQ(name + "\n", RunTool({"printer", "list"}).out);
  const auto before = RootListing(root_.path());
  ToolRun longer = RunTool({"printer", "add", name + "\xe5\x8d\xb0"});
  EXPECT_EQ(2, longer.code);
  EXPECT_NE(std::string::npos, longer.err.find("too long (at most 220 characters)")) << longer.err;
  EXPECT_EQ(before, RootListing(root_.path()));
  ToolRun removed = RunTool({"printer", "remove", name});
  EXPECT_EQ(0, removed.code) << removed.err;
  EXPECT_EQ("", RunTool({"printer", "list"}).out);
}

// A user name is one path component: a name that would lead a per-user path elsewhere is refused before the machine
// is touched.
TEST_F(PrinterCommandTest, AUserNameThatIsNoPathComponentIsRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A"}).code);
  const auto before = RootListing(root_.path());
  // Put in place of a user's folder name, the leading ".." would climb out of the folder of users
  // and end in the driver's folder, so files kept for the user would land among the driver's
  // libraries.
  const std::string intoDriverFolder = "..\\Windows\\System32\\spool\\drivers\\x64\\3";
  struct Case {
    std::string user;
    std::vector<std::string> args;
  } cases[] = {
      {intoDriverFolder, {"printer", "show", "A"}},
      {intoDriverFolder, {"settings", "A", "dmCopies=2"}},
      {intoDriverFolder, {"print", "A", "--test-page"}},
      {"a/b", {"printer", "show", "A"}},
      {"..", {"printer", "show", "A"}},
      {" . ", {"printer", "show", "A"}},
      // A path drops a name's last dots and blanks: these would share the folder of "x".
      {"x.", {"settings", "A", "dmCopies=2"}},
      {"x ", {"printer", "show", "A"}},
      {"a:b", {"printer", "show", "A"}},
      {"a*b", {"printer", "show", "A"}},
      {"tab\tname", {"printer", "show", "A"}},
  };
  // The command varies as well as the name, because show, settings and print must refuse it alike,
  // with code 2 and an unchanged machine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " " + c.args[0]);
    ToolRun r = RunTool(c.args, {{"HLCS_USER", c.user.c_str()}});
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("is no user name: a user name is one path component")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
  }
  // The counterpart to the refusals: a hyphen, an apostrophe and a blank inside the name are
  // allowed, so the check must not be narrowed to letters and digits.
  ToolRun named = RunTool({"printer", "show", "A"}, {{"HLCS_USER", "Anna-Maria O'Brien"}});
  EXPECT_EQ(0, named.code) << named.err;
}

// Whether the user is an administrator is said by HLCS_ADMIN as "1" or "0": any other value is refused with one line
// before the machine is touched; with "0" no printer may be added, with "1" it may.
TEST_F(PrinterCommandTest, AnAdministratorValueOtherThanOneOrZeroIsRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A"}).code);
  const auto before = RootListing(root_.path());
  // Near misses of the two valid values: empty, with a blank on either side, with a leading zero,
  // or another spelling of yes and no. The value must match as text, so reading it as a number
  // would wrongly accept "01" and " 1".
  const char* const refused[] = {"", "2", "-1", " 1", "1 ", "01", "0x1", "yes", "true", "no"};
  for (const char* value : refused) {
    SCOPED_TRACE(std::string("'") + value + "'");
    ToolRun r = RunTool({"printer", "add", "B"}, {{"HLCS_ADMIN", value}});
    EXPECT_EQ(2, r.code);
    EXPECT_EQ("hlcs: HLCS_ADMIN '" + std::string(value) +
                  "' is neither 1 (the user is an administrator) nor 0 (the user is not)\n",
              r.err);
  }
  EXPECT_EQ(before, RootListing(root_.path()));
  // "0" is a valid value, so the refusal is an ordinary failure with code 1 and not bad usage with
  // code 2.
  ToolRun notAdministrator = RunTool({"printer", "add", "B"}, {{"HLCS_ADMIN", "0"}});
  EXPECT_EQ(1, notAdministrator.code);
  EXPECT_NE(std::string::npos, notAdministrator.err.find("access denied")) << notAdministrator.err;
  ToolRun administrator = RunTool({"printer", "add", "B"}, {{"HLCS_ADMIN", "1"}});
  EXPECT_EQ(0, administrator.code) << administrator.err;
}

// Printers added at once by several processes all install, each on a port file of its own, though their names share
// one default port file.
TEST_F(PrinterCommandTest, PrintersAddedAtOnceAllInstallOnPortsOfTheirOwn) {
  // A new machine: every process copies the driver's files.
  const std::vector<std::string> names = {"Office (1)", "Office [1]", "Office {1}", "Office <1>"};
  // The processes are started directly and not through RunTool, which returns only with a finished
  // run's exit code; here they must overlap to compete for the same files and port name.
  std::vector<pid_t> adders;
  // Each process writes its errors to a numbered file of its own, so messages do not mix and a
  // failure can be shown next to the name it belongs to.
  const std::string err = root_.Host("err-");
  for (size_t i = 0; i < names.size(); ++i) {
    // Empties the stdio buffers before the fork, so that a child does not inherit output still
    // waiting in the parent.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open((err + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      // execv takes pointers to characters that are not const, so the arguments are held in
      // strings of the child's own. The list has to end with a null pointer.
      std::string tool = HLCS_TOOL_PATH, add = "printer", sub = "add", name = names[i];
      char* argv[] = {tool.data(), add.data(), sub.data(), name.data(), nullptr};
      execv(tool.c_str(), argv);
      // Reached only if execv fails. _exit leaves at once without running the test program's exit
      // handlers in the child, and 127 makes the parent report the add as failed.
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    adders.push_back(pid);
  }
  // Waiting starts only after all the processes are running; waiting inside the first loop would
  // run them one after another.
  for (size_t i = 0; i < adders.size(); ++i) {
    int status = -1;
    ASSERT_EQ(adders[i], waitpid(adders[i], &status, 0));
    // A process ended by a signal has no exit code, so WIFEXITED is checked before WEXITSTATUS is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << names[i] << ": " << ReadHostFile(err + std::to_string(i));
  }
  std::vector<std::u16string> ports;
  for (const std::string& name : names) {
    std::u16string wide = W(name);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(wide.data(), &h, nullptr)) << name;
    DWORD needed = 0;
    // The first call has no buffer and serves only to put the required size in bytes into needed.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    // Elements of eight bytes align the buffer for the pointers in the structure. The division is
    // rounded up by the added one: 100 bytes give 13 elements, or 104 bytes.
    std::vector<uint64_t> info(needed / 8 + 1);
    ASSERT_TRUE(GetPrinterW(h, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
    // The port name points into the buffer, which ends with this pass of the loop, so it is copied
    // into a string here.
    ports.push_back(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName);
    ClosePrinter(h);
  }
  // Which process gets which number depends on who comes first, so the ports are compared sorted.
  // The four names become "Office _1_" once their brackets are replaced, and the plain name sorts
  // last because the blank before "(2)" is lower than the dot of ".prn".
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(ports, (std::vector<std::u16string>{u"C:\\ProgramData\\HLCS\\Ports\\Office _1_ (2).prn",
                                                u"C:\\ProgramData\\HLCS\\Ports\\Office _1_ (3).prn",
                                                u"C:\\ProgramData\\HLCS\\Ports\\Office _1_ (4).prn",
                                                u"C:\\ProgramData\\HLCS\\Ports\\Office _1_.prn"}));
}

// A model must not change under another printer: names the file system takes for one file, and another model file
// under the same driver name, are the same conflict.
TEST_F(PrinterCommandTest, AModelOfAnotherPrinterIsNotReplacedUnderAnyNameOfIt) {
  ASSERT_EQ(0, RunTool({"printer", "add", "A", "--model", Model()}).code);
  const std::string sample = ReadHostFile(Model()), other = sample + "*% another model\n";
  // Pairs a file name with the bytes written to it. TV15C170.txt is refused even with the same
  // bytes, since its driver name is already tied to TV15C170.dat, while the name with a final dot
  // is accepted when the bytes match.
  struct Case {
    const char* file;
    const std::string* bytes;
    const char* refusal;  // none: the same model again
  } cases[] = {
      {"TV15C170.dat.", &other, "printer 'A' uses a different model file named TV15C170.dat"},
      {"TV15C170.dat ", &other, "printer 'A' uses a different model file named TV15C170.dat"},
      {"tv15c170.DAT", &other, "printer 'A' uses a different model file named TV15C170.dat"},
      {"TV15C170.txt", &other, "printer 'A' uses the driver HLCS TV15C170 with the model file TV15C170.dat"},
      {"TV15C170.txt", &sample, "printer 'A' uses the driver HLCS TV15C170 with the model file TV15C170.dat"},
      {"TV15C170.dat.", &sample, nullptr},
  };
  // Counts the cases tried, refused ones included, so that each gets its own folder and printer
  // name: models/0 with B0 up to models/5 with B5.
  int added = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.file + "'");
    const std::string file = root_.Host("models/" + std::to_string(added) + "/" + c.file);
    WriteHostFile(file, *c.bytes);
    // Taken after the model file is written, because that file lies in the root too and would
    // otherwise count as a change.
    const auto before = RootListing(root_.path());
    const std::string name = "B" + std::to_string(added);
    ToolRun r = RunTool({"printer", "add", name, "--model", file});
    if (c.refusal) {
      EXPECT_EQ(1, r.code);
      EXPECT_NE(std::string::npos, r.err.find(c.refusal)) << r.err;
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
      EXPECT_EQ(before, RootListing(root_.path()));
    } else {
      EXPECT_EQ(0, r.code) << r.err;
    }
    ++added;
  }
  EXPECT_TRUE(sample == ReadHostFile(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV15C170.dat")));
}

// The main job's printer: a module folder without a library the driver loads is refused by name, and a printer
// installed from one before is repaired from a complete folder.
TEST_F(PrinterCommandTest, AnIncompleteModuleFolderIsRefusedAndAPrinterFromOneIsRepaired) {
  // A copy of the module folder inside the root, from which libraries can be taken away without
  // touching the real one.
  const std::string modules = root_.Host("partial-modules");
  std::filesystem::create_directories(modules);
  for (const auto& e : std::filesystem::directory_iterator(ModuleDir()))
    if (e.is_regular_file()) std::filesystem::copy_file(e.path(), modules + "/" + e.path().filename().string());
  ASSERT_EQ(0, RunTool({"printer", "add", "Seed", "--model", Model()}).code);  // the machine exists
  for (const char* missing : {"hlcsgr.dll", "TV15C124.DLL", "HLCSRSus.DLL"}) {
    SCOPED_TRACE(missing);
    // The library is only renamed and gets its name back at the end of the pass, so the folder
    // lacks one library at a time and the message can name just that one.
    const std::string kept = modules + "/" + missing + ".kept";
    std::filesystem::rename(modules + "/" + missing, kept);
    // The module copy is part of the root, so the listing must follow the rename or it would
    // differ for that reason alone.
    const auto before = RootListing(root_.path());
    ToolRun r = RunTool({"printer", "add", "P", "--model", Model()}, {{"HLCS_MODULE_DIR", modules.c_str()}});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("the module folder " + modules + " lacks " + missing)) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
    std::filesystem::rename(kept, modules + "/" + missing);
  }

  // A printer installed as earlier versions did from a folder of the driver's modules alone.
  for (const char* library : {"TV15C124.DLL", "HLCSRSus.DLL"}) std::filesystem::remove(modules + "/" + library);
  // Called directly because the command refuses such a folder, as the loop above has shown.
  ASSERT_TRUE(InstallPrinter("Half", Model().c_str(), nullptr, modules.c_str())) << GetLastError();
  // The add of "Seed" put the complete set into the driver folder, which "Half" shares, so the two
  // libraries must be deleted there as well for its printing to fail.
  std::filesystem::remove(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV15C124.DLL"));
  std::filesystem::remove(root_.Host("c/Windows/System32/spool/drivers/x64/3/HLCSRSus.DLL"));
  ToolRun broken = RunTool({"print", "Half", "--test-page"});
  EXPECT_EQ(1, broken.code);
  EXPECT_NE(std::string::npos, broken.err.find("TV15C124.DLL")) << broken.err;
  ToolRun refused = RunTool({"printer", "repair", "Half"}, {{"HLCS_MODULE_DIR", modules.c_str()}});
  EXPECT_EQ(1, refused.code);
  EXPECT_NE(std::string::npos, refused.err.find("lacks TV15C124.DLL")) << refused.err;
  // Run without HLCS_MODULE_DIR, so the tool takes its modules from its usual folder, which has
  // the missing libraries.
  ToolRun repaired = RunTool({"printer", "repair", "Half"});
  ASSERT_EQ(0, repaired.code) << repaired.err;
  EXPECT_NE(std::string::npos, repaired.out.find("of its driver's files installed again")) << repaired.out;
  ToolRun printed = RunTool({"print", "Half", "--test-page"});
  EXPECT_EQ(0, printed.code) << printed.err;
  // A second repair finds nothing left to install, and its output says so.
  ToolRun whole = RunTool({"printer", "repair", "Half"});
  EXPECT_EQ("printer 'Half': its driver's files are whole\n", whole.out);
}

// Listing only reads: a root that does not exist yet counts as a machine without printers, gives
// code 0 and no output, and must not be created on the way.
TEST_F(PrinterCommandTest, ANewMachineListsNoPrintersAndIsNotMade) {
  const std::string fresh = root_.Host("not-yet");
  ToolRun list = RunTool({"printer", "list"}, {{"HLCS_SYSROOT", fresh.c_str()}});
  EXPECT_EQ(0, list.code) << list.err;
  EXPECT_EQ("", list.out + list.err);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A connection whose printer's store file on the server is damaged is named, as a damaged local printer is.
TEST_F(PrinterCommandTest, ADamagedPrinterOfAServerIsNamedWithItsFile) {
  // The order is fixed by what each step refers to: the server first, then its printer, then the
  // local connection to that printer.
  ASSERT_EQ(0, RunTool({"server", "add", "SRV"}).code);
  ASSERT_EQ(0, RunTool({"printer", "add", "Q", "--server", "SRV", "--model", Model()}).code);
  ASSERT_EQ(0, RunTool({"printer", "connect", "\\\\SRV\\Q"}).code);
  char path[1024];
  // The first argument selects the server's store; a local printer is asked for with null. The
  // damage is thus done to the server's file and not to the connection.
  ASSERT_GT(HlcsGetPrinterStoreFile("SRV", "Q", path, sizeof path), 0);
  WriteHostFile(path, "garbage\n");
  ToolRun list = RunTool({"printer", "list"});
  EXPECT_EQ(1, list.code);
  EXPECT_NE(std::string::npos, list.err.find("printer '\\\\SRV\\Q' is damaged: its store file " + std::string(path)))
      << list.err;
  // The advice names disconnect and not remove, since the entry in this list is a connection to
  // the printer.
  EXPECT_NE(std::string::npos, list.err.find("hlcs printer disconnect '\\\\SRV\\Q' removes it")) << list.err;
  EXPECT_EQ(1, std::count(list.err.begin(), list.err.end(), '\n')) << list.err;
}

}  // namespace
}  // namespace hlcs::test
