// System folders, environment expansion per user, user and computer names, profile and shell folders.
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;

// Checks which paths the Windows folder, environment and shell functions name for a user, and how
// they answer buffers that are too small. The fixture sets the machine's user to u1 before each
// test; a test changes identity by writing the "user" value again, and later calls must follow it.
// Paths are compared as Windows text, while HostDirExists looks on the host side of the test root,
// which separates a folder that was merely named from one that was really made.
bool HostDirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Folders : public SysRootTest {
 protected:
  void SetUp() override { HlcsSetMachineValue("user", "u1"); }
};

TEST_F(Folders, SystemFoldersAndTooSmallBuffers) {
  WCHAR buf[MAX_PATH];
  // On success the count leaves out the terminator: C:\Windows is 10 characters and \System32 adds
  // 9, giving 19.
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  EXPECT_EQ(GetSystemWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");

  // Too small (no room for the terminator) answers the size with it and writes nothing.
  WCHAR small[10] = {u'x', 0};
  // Ten slots would hold the ten letters of C:\Windows but not the terminator, so the call must
  // refuse and ask for 11.
  EXPECT_EQ(GetWindowsDirectoryW(small, 10), 11u);
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(GetWindowsDirectoryW(small, 11 - 1), 11u);
  EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
  // Eleven slots are the smallest buffer that works, and the answer drops back to 10 because a
  // success doesn't count the terminator. A caller tells the two cases apart by comparing the
  // result with the size it passed.
  WCHAR exact[11];
  EXPECT_EQ(GetWindowsDirectoryW(exact, 11), 10u);

  char a[MAX_PATH];
  EXPECT_EQ(GetSystemDirectoryA(a, sizeof a), 19u);
  EXPECT_STREQ(a, "C:\\Windows\\System32");
  EXPECT_EQ(GetWindowsDirectoryA(a, 5), 11u);

  // The folders the layer names exist in a fresh root.
  EXPECT_TRUE(HostDirExists(root_.Host("c/Windows/System32")));
}

TEST_F(Folders, EnvironmentFollowsTheUser) {
  struct Case {
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", u"C:\\Windows"},
      {u"WINDIR", u"C:\\Windows"},  // names ignore case
      {u"ProgramData", u"C:\\ProgramData"},
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"USERPROFILE", u"C:\\Users\\u1"},
      {u"APPDATA", u"C:\\Users\\u1\\AppData\\Roaming"},
      {u"LOCALAPPDATA", u"C:\\Users\\u1\\AppData\\Local"},
      {u"TEMP", u"C:\\Users\\u1\\AppData\\Local\\Temp"},
      {u"TMP", u"C:\\Users\\u1\\AppData\\Local\\Temp"},
      {u"USERNAME", u"u1"},
  };
  WCHAR buf[MAX_PATH];
  for (const auto& c : cases) {
    std::u16string want = c.value;
    // The length is compared as well as the text, because a success counts characters without the
    // terminator: 2 for USERNAME, which is u1.
    EXPECT_EQ(GetEnvironmentVariableW(c.name, buf, MAX_PATH), want.size()) << hlcs::test::U8(c.name);
    EXPECT_EQ(std::u16string(buf), want);
  }
  // The fixture sets no computer name, so the test can only ask that there is one.
  EXPECT_GT(GetEnvironmentVariableW(u"COMPUTERNAME", buf, MAX_PATH), 0u);

  // Too small: the size with the terminator. Unknown: 0 and ERROR_ENVVAR_NOT_FOUND.
  EXPECT_EQ(GetEnvironmentVariableW(u"USERPROFILE", buf, 11), 12u);
  EXPECT_EQ(GetEnvironmentVariableW(u"USERPROFILE", nullptr, 0), 12u);
  // Clearing the last error first proves that the code checked below was set by this call and is
  // not left over from an earlier one.
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(u"NOSUCHVAR", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);

  // Another user, another profile.
  HlcsSetMachineValue("user", "u2");
  EXPECT_EQ(GetEnvironmentVariableW(u"APPDATA", buf, MAX_PATH), 27u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\u2\\AppData\\Roaming");
  // The spooler's account has its profile under the system folder.
  HlcsSetMachineValue("user", "SYSTEM");
  GetEnvironmentVariableW(u"USERPROFILE", buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32\\config\\systemprofile");
}

// Names are matched from left to right. In %NOPE%windir% the first two percent signs enclose the
// unknown NOPE and are both copied, so windir% has no opening sign left and stays text.
TEST_F(Folders, ExpansionTable) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"%SystemDrive%\\_hlcs", u"C:\\_hlcs"},
      {u"%systemroot%\\System32\\spool", u"C:\\Windows\\System32\\spool"},
      {u"%USERPROFILE%\\_hlcs\\%USERNAME%.ini", u"C:\\Users\\u1\\_hlcs\\u1.ini"},
      {u"%NOPE%\\x", u"%NOPE%\\x"},                 // unknown names stay as written
      {u"%NOPE%windir%", u"%NOPE%windir%"},         // ... and their closing '%' is theirs
      {u"50% of %windir%", u"50% of %windir%"},     // "% of %" is an unknown name
      {u"trailing %", u"trailing %"},
      {u"%%", u"%%"},
      {u"", u""},
  };
  WCHAR buf[MAX_PATH];
  for (const auto& c : cases) {
    std::u16string want = c.out;
    // Unlike GetEnvironmentVariableW, a successful expansion counts the terminator: %% gives 3 and
    // the empty string gives 1.
    EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, MAX_PATH), want.size() + 1) << hlcs::test::U8(c.in);
    EXPECT_EQ(std::u16string(buf), want) << hlcs::test::U8(c.in);
  }

  // Sizes count the terminator; too small leaves the buffer alone and asks for more.
  WCHAR small[8] = {u'x', 0};
  // The expanded C:\Windows\a has 12 characters, 13 with the terminator. The required size comes
  // from the result, not from the 10 characters of the input.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%\\a", small, 8), 13u);
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%\\a", nullptr, 0), 13u);

  char a[MAX_PATH];
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%\\a", a, sizeof a), 13u);
  EXPECT_STREQ(a, "C:\\Windows\\a");
  EXPECT_EQ(ExpandEnvironmentStringsA("%USERPROFILE%", a, 3), 12u);
}

TEST_F(Folders, UserAndComputerNames) {
  WCHAR buf[UNLEN + 1];
  // Two slots hold u1 but not its terminator, so the call fails and puts the needed 3 into size.
  DWORD size = 2;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 3u);
  size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(size, 3u);  // with the terminator
  EXPECT_EQ(std::u16string(buf), u"u1");

  char a[UNLEN + 1];
  DWORD aSize = 1;
  EXPECT_FALSE(GetUserNameA(a, &aSize));
  EXPECT_EQ(aSize, 3u);
  aSize = sizeof a;
  ASSERT_TRUE(GetUserNameA(a, &aSize));
  EXPECT_STREQ(a, "u1");

  HlcsSetMachineValue("computer", "PRINTSRV");
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = 3;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(name, &n));
  // The error differs from the one GetUserNameW gives for a short buffer, so a caller that retries
  // on one code can't share that check between the two functions.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
  // The count changes meaning with the outcome: a failure reports the 8 letters of PRINTSRV plus
  // the terminator, while the success below reports 8.
  EXPECT_EQ(n, 9u);
  n = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(name, &n));
  EXPECT_EQ(n, 8u);  // without the terminator
  EXPECT_EQ(std::u16string(name), u"PRINTSRV");
}

TEST_F(Folders, ProfileDirectoryByExportedNameCreatesNothing) {
  // Callers find the function by name in the module that answers for UserEnv.dll.
  using Fn = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
  // dlsym matches the plain exported name, so the function must keep C linkage and stay visible to
  // the dynamic linker. The cast is unchecked, which means Fn has to match the real signature.
  auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "GetUserProfileDirectoryW"));
  ASSERT_NE(fn, nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));

  DWORD size = 0;
  SetLastError(0);
  // A null buffer with size 0 is the size query: it fails by design and leaves the needed 12 in
  // size.
  EXPECT_FALSE(fn(token, nullptr, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 12u);
  WCHAR buf[MAX_PATH];
  size = 11;
  EXPECT_FALSE(fn(token, buf, &size));
  EXPECT_EQ(size, 12u);
  size = MAX_PATH;
  ASSERT_TRUE(fn(token, buf, &size));
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\u1");
  // On success the size still counts the terminator, so it equals the size the query asked for.
  EXPECT_EQ(size, 12u);
  CloseHandle(token);
  // The path was answered several times by now, and asking for it must not have made the
  // directory.
  EXPECT_FALSE(HostDirExists(root_.Host("c/Users/u1")));

  SetLastError(0);
  size = MAX_PATH;
  EXPECT_FALSE(fn(nullptr, buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(fn(token, buf, nullptr));
}

// A user name that is no single path component has no profile, whichever source names it: no per-user folder is made
// of it, so that none leads elsewhere (the driver folder).
TEST_F(Folders, AUserNameThatIsNoPathComponentHasNoProfileFolders) {
  // The first name, joined to C:\Users, would climb out and land in
  // C:\Windows\System32\spool\drivers\x64\3. The others cover a slash, a bare parent step, a
  // colon, and a trailing dot or space.
  for (const char* user : {"..\\Windows\\System32\\spool\\drivers\\x64\\3", "a/b", "..", "a:b", "x.", "x "}) {
    SCOPED_TRACE(user);
    EXPECT_FALSE(HlcsUserNameValid(user));
    EXPECT_FALSE(HlcsSetProcessUser(user, 0));
    // The machine value accepts a name that HlcsSetProcessUser refuses, so the folder functions
    // below have to reject it themselves when they use it.
    ASSERT_TRUE(HlcsSetMachineValue("user", user));
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(GetTempPathW(MAX_PATH, path), 0u);
    // The create flag makes this the call that would leave a directory behind if the name got
    // through.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(GetEnvironmentVariableW(u"APPDATA", path, MAX_PATH), 0u);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = MAX_PATH;
    EXPECT_FALSE(GetUserProfileDirectoryW(token, path, &size));
    CloseHandle(token);
  }
  // This is where the per-user AppData of the first name would have ended up.
  EXPECT_FALSE(HostDirExists(root_.Host("c/Windows/System32/spool/drivers/x64/3/AppData")));
  // A hyphen, an apostrophe and a space inside the name are fine; among the refused names above,
  // the space was at the end.
  EXPECT_TRUE(HlcsUserNameValid("Anna-Maria O'Brien"));
}

TEST_F(Folders, ShellFoldersByCsidl) {
  struct Case {
    int csidl;
    const char16_t* path;
  } cases[] = {
      {CSIDL_PERSONAL, u"C:\\Users\\u1\\Documents"},
      {CSIDL_APPDATA, u"C:\\Users\\u1\\AppData\\Roaming"},
      {CSIDL_LOCAL_APPDATA, u"C:\\Users\\u1\\AppData\\Local"},
      {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
      {CSIDL_WINDOWS, u"C:\\Windows"},
      {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
      {CSIDL_PROFILE, u"C:\\Users\\u1"},
      {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
  };
  WCHAR buf[MAX_PATH];
  for (const auto& c : cases) {
    // CSIDL_FLAG_DONT_VERIFY asks for the path alone, which lets the table name folders such as
    // Documents that the fresh root doesn't have yet.
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
    EXPECT_EQ(std::u16string(buf), c.path) << c.csidl;
  }

  // Folders of a fresh root exist; a missing one fails unless asked to create it.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, buf), S_OK);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buf), E_FAIL);
  EXPECT_FALSE(HostDirExists(root_.Host("c/Users/u1/Documents")));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, buf), S_OK);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\u1\\Documents");
  EXPECT_TRUE(HostDirExists(root_.Host("c/Users/u1/Documents")));
  // The same call failed with E_FAIL above; it succeeds now only because the directory has been
  // created in between.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buf), S_OK);

  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, buf), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST_F(Folders, KnownFolders) {
  struct Case {
    const KNOWNFOLDERID* id;
    const char16_t* path;
  } cases[] = {
      {&FOLDERID_Documents, u"C:\\Users\\u1\\Documents"},
      {&FOLDERID_RoamingAppData, u"C:\\Users\\u1\\AppData\\Roaming"},
      {&FOLDERID_LocalAppData, u"C:\\Users\\u1\\AppData\\Local"},
      {&FOLDERID_LocalAppDataLow, u"C:\\Users\\u1\\AppData\\LocalLow"},
      {&FOLDERID_ProgramData, u"C:\\ProgramData"},
      {&FOLDERID_Windows, u"C:\\Windows"},
      {&FOLDERID_System, u"C:\\Windows\\System32"},
      {&FOLDERID_Profile, u"C:\\Users\\u1"},
      {&FOLDERID_ProgramFiles, u"C:\\Program Files"},
  };
  for (const auto& c : cases) {
    // The function allocates the string and the caller owns it, so each pass must release its path
    // with CoTaskMemFree.
    PWSTR path = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(*c.id, KF_FLAG_DONT_VERIFY, nullptr, &path), S_OK);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path), c.path);
    CoTaskMemFree(path);
  }

  // The driver's call: flags 0, no token. Missing folder: failure and no path.
  PWSTR path = reinterpret_cast<PWSTR>(1);
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(path, nullptr);
  CoTaskMemFree(path);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_TRUE(HostDirExists(root_.Host("c/Users/u1/AppData/LocalLow")));
  CoTaskMemFree(path);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\u1\\AppData\\LocalLow");
  CoTaskMemFree(path);

  // Another identity's token, and an unknown id.
  HlcsSetMachineValue("user", "u2");
  HANDLE token = nullptr;
  // The token is opened after the user changed to u2, so it carries that identity and the profile
  // path follows it.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, token, &path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\u2");
  CoTaskMemFree(path);
  CloseHandle(token);
  // With verification off, a missing folder can't be the reason for failure; the made-up handle
  // is.
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, reinterpret_cast<HANDLE>(0x1234), &path),
            E_INVALIDARG);
  // Flipping a single bit gives an id that differs from a known one in Data1 alone, so a lookup
  // that compared only the later fields would wrongly accept it.
  GUID unknown = FOLDERID_Profile;
  unknown.Data1 ^= 1;
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
}

}  // namespace
