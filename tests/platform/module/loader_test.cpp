// Module loading: load paths and search, DllMain attach/detach, system libraries, fakes, file names.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "hlcs/module_test.h"
#include "internal/load_memory.h"
#include "module_fixture.h"

namespace hlcs::test {
namespace {

using Strings = std::vector<std::string>;
typedef int (*AnswerFn)();
typedef HMODULE (*SelfFn)();

TEST_F(ModuleTest, LoadsByWindowsPathAndRunsDllMainOnceEach) {
  std::u16string path = Install("testmod.dll");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryW(path.c_str()), h);
  auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(h, "TestmodAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(reinterpret_cast<SelfFn>(GetProcAddress(h, "TestmodSelf"))(), h);
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(h, name, MAX_PATH), path.size());
  EXPECT_EQ(std::u16string(name), path);
  EXPECT_EQ(GetModuleHandleW(path.c_str()), h);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), Strings({"attach"}));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), Strings({"attach", "detach"}));
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(ModuleTest, ModulesFreedUnderAHoldStayLoadedUntilItEnds) {
  const std::u16string path = Install("testmod.dll"), other = Install("plainmod.dll");
  HlcsHoldModules(TRUE);
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(h, "TestmodAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
  // The module stays: neither detached nor unmapped, and a next load takes it up again.
  EXPECT_EQ(Log(), Strings({"attach"}));
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(LoadLibraryW(path.c_str()), h);
  EXPECT_EQ(Log(), Strings({"attach"}));
  EXPECT_TRUE(FreeLibrary(h));
  HMODULE inUse = LoadLibraryW(other.c_str());
  ASSERT_NE(inUse, nullptr);
  // The hold's end unloads what only it kept; a module still in use stays until its own last free.
  HlcsHoldModules(FALSE);
  EXPECT_EQ(Log(), Strings({"attach", "attach", "detach"}));
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleW(other.c_str()), inUse);
  EXPECT_TRUE(FreeLibrary(inUse));
  EXPECT_EQ(Log(), Strings({"attach", "attach", "detach", "detach"}));
}

TEST_F(ModuleTest, DirectDlopenAndLoadLibraryAttachAndDetachOnce) {
  std::u16string path = Install("testmod.dll");
  // dlopen first, then LoadLibraryW; and LoadLibraryW first, then dlopen.
  for (bool dlopenFirst : {true, false}) {
    std::filesystem::remove(log_);
    void* dl = nullptr;
    HMODULE h = nullptr;
    if (dlopenFirst) dl = dlopen(HostOf(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    h = LoadLibraryW(path.c_str());
    if (!dlopenFirst) dl = dlopen(HostOf(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dl, nullptr);
    ASSERT_NE(h, nullptr);
    auto self = reinterpret_cast<SelfFn>(dlsym(dl, "TestmodSelf"));
    EXPECT_EQ(self(), h);
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(h, name, MAX_PATH), path.size());
    // The last free detaches, as on Windows, even while the direct dlopen keeps the module
    // mapped; the module stays known until it unmaps and detaches no second time.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), Strings({"attach", "detach"}));
    EXPECT_NE(GetModuleHandleW(u"testmod.dll"), nullptr) << "still mapped by the direct dlopen";
    dlclose(dl);
    EXPECT_EQ(Log(), Strings({"attach", "detach"}));
  }
}

TEST_F(ModuleTest, ModuleWithoutEntryMacroGetsDllMainFromTheLoader) {
  std::u16string path = Install("plainmod.dll");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<SelfFn>(GetProcAddress(h, "TestmodSelf"))(), h);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), Strings({"attach", "detach"}));
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoadAndDetaches) {
  for (const char* name : {"testmod.dll", "plainmod.dll"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(log_);
    std::u16string path = Install(name);
    setenv("HLCS_TESTMOD_FAIL", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    unsetenv("HLCS_TESTMOD_FAIL");
    EXPECT_EQ(Log(), Strings({"attach", "detach"}));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
  }
}

TEST_F(ModuleTest, BareNamesSearchSystemThenWindowsFolder) {
  Install("plainmod.dll", u"C:\\Windows");
  std::u16string inSystem = Install("testmod.dll", u"C:\\Windows\\System32");
  HMODULE h = LoadLibraryW(u"TESTMOD");  // ".dll" is added
  ASSERT_NE(h, nullptr);
  WCHAR name[MAX_PATH];
  GetModuleFileNameW(h, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), inSystem);
  EXPECT_EQ(GetModuleHandleW(u"testmod.dll"), h);
  HMODULE plain = LoadLibraryA("plainmod.dll");
  EXPECT_NE(plain, nullptr);
  FreeLibrary(plain);
  FreeLibrary(h);
}

TEST_F(ModuleTest, MissingModulesAndEntriesFailWithTheirCodes) {
  std::u16string path = Install("testmod.dll");
  WriteHostFile(root_.Host("c/Windows/System32/notelf.dll"), "MZ not a module");
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"C:\\Nowhere\\testmod.dll", ERROR_MOD_NOT_FOUND},
      {u"missing.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\Windows\\System32", ERROR_MOD_NOT_FOUND},  // a folder
      {u"notelf.dll", ERROR_BAD_EXE_FORMAT},
      {u"", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr) << U8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.name);
  }
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  for (LPCSTR proc : {"NoSuchEntry", "GetLastError" /* the layer's, not the module's */, "malloc",
                      reinterpret_cast<LPCSTR>(1) /* ordinal */}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, proc), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  }
  FreeLibrary(h);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "TestmodAnswer"), nullptr) << "freed";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
}

// An ASCII library name reads the same in every ANSI code page: loaded by its ANSI name on a machine whose ANSI code
// page cannot be had (here one this machine lacks), it is found, and a name that is not is noted as asked for.
TEST_F(ModuleTest, AnAsciiNameLoadsWithoutTheAnsiCodePage) {
  Install("testmod.dll", u"C:\\Windows\\System32");
  ASSERT_TRUE(HlcsSetMachineValue("acp", "59999"));
  HMODULE h = LoadLibraryA("testmod.dll");
  EXPECT_NE(h, nullptr);
  if (h) FreeLibrary(h);
  HlcsClearLastLoadFailure();
  EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  WCHAR name[MAX_PATH] = {};
  EXPECT_EQ(HlcsGetLastLoadFailure(name, MAX_PATH), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(std::u16string(name), u"missing.dll");
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

// The program loader's text of a failed load tells memory it could not have from a missing or bad file; a segment it
// could not map is memory only where the file may be mapped to run.
TEST_F(ModuleTest, ALoadThatFailedForMemoryIsToldFromTheLoadersText) {
  const std::string module = HostOf(Install("testmod.dll"));
  const struct {
    const char* why;
    const char* file;
    bool memory;
  } cases[] = {
      {"libstdc++.so.6: failed to map segment from shared object", nullptr, true},
      {"x.dll: failed to map segment from shared object", module.c_str(), true},
      {"x.dll: cannot map zero-fill pages", nullptr, true},
      {"x.dll: cannot create shared object descriptor: Cannot allocate memory", nullptr, true},
      {"x.dll: cannot open shared object file: No such file or directory", nullptr, false},
      {"x.dll: undefined symbol: Entry", module.c_str(), false},
      {"x.dll: failed to map segment from shared object", "/nonexistent/x.dll", false},
      {nullptr, nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadFailedForMemory(c.why, c.file), c.memory) << (c.why ? c.why : "none");
}

// A module missing from a folder that has not changed for long is answered from what the last look found; another
// process that puts the module there is seen at the next load, by its full path and by a bare name alike.
TEST_F(ModuleTest, AMissingModuleIsFoundOnceAnotherProcessPutsItThere) {
  struct Case {
    const char16_t* load;    // the name loaded
    const char16_t* folder;  // where the other process puts testmod.dll
  } cases[] = {
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TESTMOD.DLL", kDriverDir},
      {u"testmod", u"C:\\Windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.load));
    for (const char16_t* folder : {kDriverDir, u"C:\\Windows\\System32", u"C:\\Windows"}) {
      const std::string host = HostOf(folder);
      ASSERT_TRUE(MakeHostDirs(host));
      const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};  // changed long ago
      ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    }
    usleep(50'000);  // the folders' change times, set just now, settle
    for (int i = 0; i < 2; ++i) {  // looked for, then answered from the look
      SetLastError(0);
      EXPECT_EQ(LoadLibraryW(c.load), nullptr);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    const std::string target = HostOf(std::u16string(c.folder) + u"\\testmod.dll");
    ASSERT_EQ(RunInChild([&] {
                std::error_code ec;
                std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/testmod.dll", target,
                                           ec);
                return ec ? 1 : 0;
              }),
              0);
    HMODULE h = LoadLibraryW(c.load);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(h));
    ASSERT_EQ(unlink(target.c_str()), 0);
  }
}

TEST_F(ModuleTest, SystemLibraryNamesAreTheLayer) {
  for (const char16_t* name : {u"KERNEL32.DLL", u"kernel32", u"C:\\Windows\\System32\\UserEnv.dll", u"winspool.drv",
                               u"gdi32.dll", u"D:\\elsewhere\\compstui.dll"}) {
    HMODULE h = LoadLibraryW(name);
    ASSERT_NE(h, nullptr) << U8(name);
    EXPECT_EQ(GetProcAddress(h, "GetLastError"), reinterpret_cast<FARPROC>(&GetLastError)) << U8(name);
    EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr) << "only the layer's own exports";
    EXPECT_TRUE(FreeLibrary(h));
  }
  HMODULE k = GetModuleHandleW(u"kernel32.dll");
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(k, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\System32\\kernel32.dll");
  EXPECT_NE(k, GetModuleHandleW(u"user32.dll"));

  ASSERT_TRUE(HlcsSetSystemModuleAbsent("UserEnv.dll", TRUE));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"userenv.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(u"USERENV"), nullptr);
  EXPECT_NE(LoadLibraryW(u"kernel32.dll"), nullptr);
  ASSERT_TRUE(HlcsSetSystemModuleAbsent("userenv.dll", FALSE));
  EXPECT_NE(LoadLibraryW(u"userenv.dll"), nullptr);
  EXPECT_FALSE(HlcsSetSystemModuleAbsent("notasystem.dll", TRUE));
}

int FakeOpen() { return 7; }

TEST_F(ModuleTest, FakeModulesExportExactlyTheirEntries) {
  HLCS_FAKE_EXPORT exports[] = {{"JCGetInterface", reinterpret_cast<FARPROC>(&FakeOpen)}};
  ASSERT_TRUE(HlcsRegisterFakeModule("TALJC64.DLL", exports, 1));
  std::u16string path = std::u16string(kDriverDir) + u"\\taljc64.dll";
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibraryW(u"TalJC64.dll"), h);
  EXPECT_EQ(GetProcAddress(h, "JCGetInterface"), reinterpret_cast<FARPROC>(&FakeOpen));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "JCDisposeInterface"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  WCHAR name[MAX_PATH];
  GetModuleFileNameW(h, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), path);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(u"taljc64.dll"), nullptr);
  EXPECT_TRUE(HlcsUnregisterFakeModule("taljc64.dll"));
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
}

TEST_F(ModuleTest, ModuleFileNameTruncatesLikeWindows) {
  std::u16string path = Install("testmod.dll");
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  const DWORD len = DWORD(path.size());
  WCHAR wide[MAX_PATH];
  char narrow[MAX_PATH];
  for (DWORD size : {len + 1, len, DWORD(5)}) {
    SetLastError(0);
    DWORD n = GetModuleFileNameW(h, wide, size);
    DWORD a = GetModuleFileNameA(h, narrow, size);
    DWORD want = size > len ? len : size;
    EXPECT_EQ(n, want);
    EXPECT_EQ(a, want);
    DWORD kept = size > len ? len : size - 1;
    EXPECT_EQ(std::u16string(wide), path.substr(0, kept));
    EXPECT_EQ(std::string(narrow), U8(path.substr(0, kept)));
    EXPECT_EQ(GetLastError(), size > len ? 0u : DWORD(ERROR_INSUFFICIENT_BUFFER));
  }
  EXPECT_GT(GetModuleFileNameW(nullptr, wide, MAX_PATH), 0u);  // the executable
  EXPECT_TRUE(DisableThreadLibraryCalls(h));
  FreeLibrary(h);
}

}  // namespace
}  // namespace hlcs::test
