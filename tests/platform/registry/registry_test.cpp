// Registry functions: value round trips, size patterns, keys, enumeration, deletion and access rights.
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;

using Bytes = std::vector<BYTE>;

// Copies n raw bytes, so n counts bytes and not elements. The result owns its copy and does not
// depend on p afterwards.
Bytes BytesOf(const void* p, size_t n) { return Bytes(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); }
// Two bytes for each UTF-16 unit the view counts. A NUL is included only when the caller counts
// it: u"abc" gives 6 bytes, while a string built with length 4 from the same literal would give 8.
Bytes Utf16Bytes(std::u16string_view s) { return BytesOf(s.data(), s.size() * 2); }

// Opens (creating) a key for full access.
HKEY Create(HKEY root, const char16_t* path) {
  HKEY k = nullptr;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a handle. After a failure the test runs on with whatever k holds; the caller
  // closes the handle.
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  return k;
}

// Returns the registry's code unchecked, so the same helper serves tests that expect success and
// tests that expect a refusal. The size is that of the vector, so empty data stores a value of
// zero bytes.
LONG SetValue(HKEY k, const char16_t* name, DWORD type, const Bytes& data) {
  return RegSetValueExW(k, name, 0, type, data.data(), DWORD(data.size()));
}

class Registry : public SysRootTest {};

// Writes a table of values, closes the key and compares name, type and bytes from a child process.
// The table holds the awkward cases: a string without its NUL, embedded NULs, empty data, the
// unnamed default value, and names with a percent sign, tab, line break and non-ASCII letters.
TEST_F(Registry, ValuesOfEachTypeRoundTripAsStored) {
  DWORD dw = 0x12345678;
  ULONGLONG qw = 0x1122334455667788ull;
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"Sz", REG_SZ, Utf16Bytes(std::u16string(u"D:\\hlcsdata", 12))},  // with its NUL
      {u"SzNoNul", REG_SZ, Utf16Bytes(u"abc")},                           // kept without one
      {u"Expand", REG_EXPAND_SZ, Utf16Bytes(std::u16string(u"%SystemRoot%\\x", 15))},
      {u"Dword", REG_DWORD, BytesOf(&dw, 4)},
      {u"Qword", REG_QWORD, BytesOf(&qw, 8)},
      {u"Binary", REG_BINARY, Bytes{0, 1, 0xFF, '\n', '%', 0}},
      {u"Multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0bc\0\0", 6))},
      {u"None", REG_NONE, Bytes{}},
      {u"", REG_SZ, Utf16Bytes(std::u16string(u"default", 8))},
      {u"odd %name\twith\nbreaks \u00e9\u4e2d", REG_DWORD, BytesOf(&dw, 4)},
  };
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv");
  ASSERT_NE(k, nullptr);
  for (const auto& c : cases) ASSERT_EQ(SetValue(k, c.name, c.type, c.data), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);

  // Read back through a fresh handle, in another process, so the stored file is what answers.
  int rc = hlcs::test::RunInChild([&] {
    HKEY r = nullptr;
    // The path is spelled in another case than at creation, so this also checks that key lookup
    // ignores case. Exit code 1 means the key did not open, which keeps it apart from the 2 of a
    // wrong value.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\talvo\\HLCSDRV", 0, KEY_READ, &r) != ERROR_SUCCESS) return 1;
    int bad = 0;
    for (const auto& c : cases) {
      BYTE buf[64];
      // Both are set again for each value: size goes in as the room in buf and comes back as the
      // bytes stored, and 99 is a type no case uses, so a type left unwritten is noticed. The
      // longest data here is 15 units, 30 bytes, well within the 64.
      DWORD type = 99, size = sizeof buf;
      if (RegQueryValueExW(r, c.name, nullptr, &type, buf, &size) != ERROR_SUCCESS || type != c.type ||
          Bytes(buf, buf + size) != c.data)
        bad |= 2;
    }
    RegCloseKey(r);
    return bad;
  });
  EXPECT_EQ(rc, 0);
}

TEST_F(Registry, QueryValueSizePattern) {
  HKEY k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\DRIVER\\SETTINGS");
  // Sixteen characters and the NUL make 17 units, so the size expected below is 34 bytes.
  Bytes text = Utf16Bytes(std::u16string(u"longer than four", 17));
  ASSERT_EQ(SetValue(k, u"Text", REG_SZ, text), ERROR_SUCCESS);

  // No buffer: the size.
  DWORD type = 0, size = 0;
  // The value was stored as "Text"; asking for "TEXT" checks that value names ignore case as well.
  EXPECT_EQ(RegQueryValueExW(k, u"TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(type, (DWORD)REG_SZ);

  // Too small: ERROR_MORE_DATA, the size needed, the type, and the buffer untouched.
  BYTE small[4] = {7, 7, 7, 7};
  // size is both input and output. It still holds 34 from the query above, and without this reset
  // the call would be told that the 4-byte buffer has room for 34.
  size = sizeof small;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(small[0], 7);

  // Exactly large enough.
  std::vector<BYTE> buf(text.size());
  size = DWORD(buf.size());
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(buf, text);

  // Missing value, and bad argument combinations.
  size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"Enabled", nullptr, &type, small, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
  // Four bytes are announced but the pointer is null, which gives ERROR_NOACCESS and not
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  RegCloseKey(k);
}

TEST_F(Registry, CreateOpenAndPathRules) {
  HKEY k = nullptr;
  DWORD how = 0;
  // One call creates the missing parent keys too, and the backslash at the end of the path is
  // accepted. The next call relies on those parents.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\talvo", 0, nullptr, 0, KEY_READ, nullptr, &k, &how),
            ERROR_SUCCESS);
  EXPECT_EQ(how, (DWORD)REG_OPENED_EXISTING_KEY);  // created above as an intermediate key
  // Case of creation is kept.
  WCHAR name[32];
  DWORD cch = 32;
  HKEY sw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software", 0, KEY_READ, &sw), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKeyExW(sw, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"TALVO");
  RegCloseKey(sw);
  RegCloseKey(k);

  // Starts as a non-null dummy, so that the null check after the failed open proves the call
  // cleared it.
  HKEY out = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
  // A single component of 256 characters, one over the limit, is refused as a bad argument before
  // it counts as a missing key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(256, u'x').c_str(), 0, KEY_READ, &out),
            ERROR_INVALID_PARAMETER);
  // Components: empty ones are skipped, each may have 255 characters.
  const std::u16string longest = u"Software\\" + std::u16string(255, u'x'), tooLong = longest + u"x\\y";
  // The two codes show which check answered: the 255-character component passes the length check
  // and is then not found, while the extra x makes it 256 and the path is refused, although a
  // further component follows.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, longest.c_str(), 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, tooLong.c_str(), 0, KEY_READ, &out), ERROR_INVALID_PARAMETER);
  for (const char16_t* doubled : {u"Software\\\\TALVO\\", u"software\\talvo\\\\"}) {
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, doubled, 0, KEY_READ, &out), ERROR_SUCCESS);
    RegCloseKey(out);
  }

  // RegOpenKeyW / RegCreateKeyW with no subkey give the same handle back.
  EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, nullptr, &out), ERROR_SUCCESS);
  EXPECT_EQ(out, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"", &out), ERROR_SUCCESS);
  EXPECT_EQ(out, HKEY_CURRENT_USER);

  // Predefined keys close as no-ops; a closed or made-up handle is invalid.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software", &out), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(out), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(out), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(out, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationAndKeyInfo) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter");
  // Created out of order and in mixed case, so that the sorted listing below cannot come from
  // creation order. Each handle is closed at once; the keys remain.
  for (auto* id : {u"zeta", u"Alpha", u"beta"}) RegCloseKey(Create(k, id));
  DWORD one = 1;
  ASSERT_EQ(SetValue(k, u"First", REG_DWORD, BytesOf(&one, 4)), ERROR_SUCCESS);
  // Parentheses matter here: this is ten bytes of value 1, where braces would give the two bytes
  // 10 and 1.
  ASSERT_EQ(SetValue(k, u"LongerName", REG_BINARY, Bytes(10, 1)), ERROR_SUCCESS);

  DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 3u);
  // Name lengths are in characters without the NUL: 5 for "Alpha" and 10 for "LongerName". The
  // data maximum is in bytes, here the 10 of the binary value against the 4 of the DWORD.
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 10u);
  EXPECT_EQ(maxData, 10u);

  // Subkeys come sorted without regard to case, then ERROR_NO_MORE_ITEMS.
  std::vector<std::u16string> names;
  WCHAR name[251];
  // The loop has no bound of its own. It ends at ERROR_NO_MORE_ITEMS, and any other failure stops
  // the test through the assertion instead of looping on.
  for (DWORD i = 0;; ++i) {
    // Must be set on each pass: it goes in as the buffer's room including the NUL and comes back
    // as the name's length without it, so "Alpha" would leave only 5 for the next name.
    DWORD cch = 251;
    LONG rc = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(cch, std::u16string(name).size());
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"zeta"}));
  DWORD cch = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Values in creation order; short name or data buffers give ERROR_MORE_DATA.
  BYTE data[16];
  DWORD type = 0, cb = sizeof data;
  cch = 251;
  ASSERT_EQ(RegEnumValueW(k, 1, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"LongerName");
  EXPECT_EQ(cb, 10u);
  // "LongerName" has 10 characters and needs 11 with its NUL, so this is short by exactly one.
  cch = 10;
  EXPECT_EQ(RegEnumValueW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 251;
  // The name fits this time and only the data is too short; cb must then report the 10 bytes
  // needed, not the 4 offered.
  cb = 4;
  EXPECT_EQ(RegEnumValueW(k, 1, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 10u);
  cch = 251;
  EXPECT_EQ(RegEnumValueW(k, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(k);
}

TEST_F(Registry, DeletePrefixedValuesByRestartingAtZero) {
  // The clean-up pattern of the driver: enumerate from 0, delete the first match, restart.
  HKEY k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\JOBCODE\\JCUserID");
  DWORD v = 1;
  // The two values to delete differ in the case of their prefix, and "Keep" stands between them in
  // creation order.
  for (auto* n : {u"\\\\CSR|P1", u"Keep", u"\\\\csr|P2"}) ASSERT_EQ(SetValue(k, n, REG_DWORD, BytesOf(&v, 4)), 0);
  for (;;) {
    bool deleted = false;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
      DWORD cch = 64;
      if (RegEnumValueW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Compares the first 6 characters, two backslashes, CSR and the bar, without regard to case,
      // so both P1 and P2 match.
      if (hlcs_wcsnicmp(name, u"\\\\CSR|", 6) == 0) {
        ASSERT_EQ(RegDeleteValueW(k, name), ERROR_SUCCESS);
        deleted = true;
        // Enumeration must not go on after a deletion: the values behind the deleted one can move
        // down an index, and the next i would then step over one. Starting again at 0 avoids that.
        break;
      }
    }
    // Ends after a full pass without a match. Here that is the third pass: the first deletes P1,
    // the second P2, and the third finds only "Keep".
    if (!deleted) break;
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(RegDeleteValueW(k, u"\\\\CSR|P1"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(Registry, DeleteKeyRules) {
  // This handle stays open across the deletions below, which is what the later ERROR_KEY_DELETED
  // checks need.
  HKEY leaf = Create(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Parent\\Leaf");
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Parent"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  // The order matters: the parent was refused while it had a subkey, and once the leaf is gone the
  // same call on the parent succeeds. The open handle to the leaf does not prevent its deletion.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"software\\talvo\\parent\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Parent"), ERROR_SUCCESS);

  // A handle to a deleted key stays dead, even when a key of that name comes back.
  DWORD v = 1;
  EXPECT_EQ(SetValue(leaf, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_KEY_DELETED);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Parent\\Leaf"));
  // The path exists again by now, so this shows that the handle is bound to the key it opened and
  // not to the path. Closing such a handle still succeeds.
  EXPECT_EQ(SetValue(leaf, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
}

TEST_F(Registry, NonAdministratorCannotWriteMachineKeys) {
  // Has to come before the switch below, as creating a key under HKEY_LOCAL_MACHINE is refused
  // once the user is no administrator.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\p1"));
  ASSERT_TRUE(HlcsSetMachineValue("admin", "0"));

  // Pairs the rights asked for with the result of the open. A request holding any write right is
  // refused as a whole, not cut down to reading; the 64-bit view flag added to KEY_READ does not
  // count as writing.
  struct Case {
    REGSAM sam;
    LONG expect;
  } cases[] = {
      {KEY_ALL_ACCESS, ERROR_ACCESS_DENIED}, {KEY_WRITE, ERROR_ACCESS_DENIED},
      {KEY_SET_VALUE, ERROR_ACCESS_DENIED},  {KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
      {GENERIC_WRITE, ERROR_ACCESS_DENIED},  {KEY_READ, ERROR_SUCCESS},
      {KEY_QUERY_VALUE, ERROR_SUCCESS},      {KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    // Set to null for each case, so that the close below is skipped when the open was refused.
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter", 0, c.sam, &k),
              c.expect)
        << std::hex << c.sam;
    if (k) RegCloseKey(k);
  }

  // The default and maximum rights read; every HKLM write path is refused.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins", &k), ERROR_SUCCESS);
  DWORD subkeys = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);
  DWORD v = 1;
  // The open without stated rights succeeded, so the refusal comes only at the write.
  EXPECT_EQ(SetValue(k, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  // The predefined root needs no open call, so the write itself has to be checked here too.
  EXPECT_EQ(SetValue(HKEY_LOCAL_MACHINE, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsDrv", &k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\p1"),
            ERROR_ACCESS_DENIED);
  // The user's own hive stays writable.
  k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\DRIVER\\SETTINGS");
  EXPECT_EQ(SetValue(k, u"Enabled", REG_DWORD, BytesOf(&v, 4)), ERROR_SUCCESS);
  RegCloseKey(k);
}

// The rights given at open time bind the handle, even in the user's own hive where the same user
// may write.
TEST_F(Registry, ReadHandleRefusesWrites) {
  HKEY k = nullptr;
  RegCloseKey(Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\R"));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\R", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(SetValue(k, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(k, u"x"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  // The new key is asked for with KEY_READ only; the refusal comes from the parent handle, which
  // lacks the right to create subkeys.
  EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  // A write-only handle cannot read.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\R", 0, KEY_SET_VALUE, &k), ERROR_SUCCESS);
  EXPECT_EQ(SetValue(k, u"x", REG_DWORD, BytesOf(&v, 4)), ERROR_SUCCESS);
  DWORD size = 0;
  // Asking for the size alone already counts as reading the value.
  EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

TEST_F(Registry, CurrentUserHiveFollowsTheUser) {
  DWORD v = 7;
  ASSERT_TRUE(HlcsSetMachineValue("user", "Alice"));
  HKEY k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO");
  ASSERT_EQ(SetValue(k, u"Who", REG_DWORD, BytesOf(&v, 4)), ERROR_SUCCESS);
  RegCloseKey(k);

  DWORD size = 4;
  ASSERT_TRUE(HlcsSetMachineValue("user", "../Bob"));
  // Another user has another hive, so the key made for Alice is not found here.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // Creates the key to make this user's hive file exist for the last check. The name "../Bob"
  // becomes "..%2Fbob" in the file name: the slash is escaped and the letters are lower-cased.
  k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO");
  RegCloseKey(k);
  ASSERT_TRUE(HlcsSetMachineValue("user", "ALICE"));  // user names ignore case
  DWORD got = 0;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO", 0, KEY_READ, &k), ERROR_SUCCESS);
  // Finding the 7 written as "Alice" proves that "ALICE" leads to the same hive and not to a new,
  // empty one.
  EXPECT_EQ(RegQueryValueExW(k, u"Who", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  RegCloseKey(k);
  // The odd user name stayed inside the registry folder.
  EXPECT_FALSE(hlcs::test::ReadHostFile(root_.Host("registry/user-..%2Fbob.hive")).empty());
}

TEST_F(Registry, AnsiFormsConvertNamesAndStrings) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\Filter1");
  // Stored as 11 UTF-16 units, 22 bytes; the ANSI query below must report 11 for the same value,
  // so its size is that of the converted text.
  ASSERT_EQ(SetValue(k, u"InstallPath", REG_SZ, Utf16Bytes(std::u16string(u"plug\\f.dll", 11))), ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(SetValue(k, u"ForceRAW", REG_DWORD, BytesOf(&one, 4)), ERROR_SUCCESS);
  RegCloseKey(k);

  HKEY cat = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\TALVO\\HlcsPlugins\\iHLCSFilter", 0, KEY_READ, &cat),
            ERROR_SUCCESS);
  DWORD subkeys = 0;
  ASSERT_EQ(RegQueryInfoKeyA(cat, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);
  char id[251];
  DWORD cch = sizeof id;
  ASSERT_EQ(RegEnumKeyExA(cat, 0, id, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(id, "Filter1");
  // As in the wide form, the length that comes back leaves out the NUL: "Filter1" is 7.
  EXPECT_EQ(cch, 7u);
  HKEY plug = nullptr;
  ASSERT_EQ(RegOpenKeyExA(cat, id, 0, KEY_READ, &plug), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(plug, "InstallPath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);  // ANSI bytes with the NUL
  char path[16];
  size = sizeof path;
  ASSERT_EQ(RegQueryValueExA(plug, "InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(path, "plug\\f.dll");
  DWORD got = 0;
  size = 4;
  // Only string data is converted. A DWORD keeps its 4 bytes in the ANSI form, while its name is
  // still matched without regard to case.
  ASSERT_EQ(RegQueryValueExA(plug, "forceraw", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);
  RegCloseKey(plug);
  RegCloseKey(cat);
}

}  // namespace
