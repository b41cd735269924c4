// FindResource, LoadResource, LoadString: lookups in a module's resource table.
#include <algorithm>
#include <string>

#include "internal/machine.h"
#include "module/registry.h"
#include "module/resource_format.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/resource.h"

namespace hlcs::mod {
namespace {

using resfmt::Get16;
using resfmt::Get32;

// Resource look-ups run over a module's flat table: a type, name and language select one 24-byte
// entry, and the address of that entry serves as the HRSRC. FindModuleEntry gets the table through
// ResourceTable and picks an entry with FindEntry; LoadResource and SizeofResource turn the handle
// back into an entry through EntryOf. The string loaders take the same path, then walk a block of
// counted strings. The readers do no bounds checks on table offsets, so a table must have passed
// ValidTable first. The owner shared_ptr handed back with a table keeps its Module alive while the
// table is read.
uint32_t EntryCount(const uint8_t* table) { return Get32(table + 4); }
const uint8_t* EntryAt(const uint8_t* table, uint32_t i) { return table + resfmt::kHeaderSize + i * resfmt::kEntrySize; }

// Whether a stored id (number, or kNameFlag | name offset) is the one asked for. A string
// "#123" asks for the number 123, as on Windows; names compare without regard to case.
bool IdMatches(const uint8_t* table, uint32_t ref, LPCWSTR want) {
  // A stored name carries kNameFlag, so it can never equal a number.
  if (IS_INTRESOURCE(want)) return !(ref & resfmt::kNameFlag) && ref == LOWORD(reinterpret_cast<ULONG_PTR>(want));
  if (want[0] == u'#') {
    uint32_t n = 0;
    const WCHAR* p = want + 1;
    if (!*p) return false;
    for (; *p; ++p) {
      // The range test runs before the multiplication, so n stays at or below 655359 and cannot
      // wrap round to a valid id. A value above 0xFFFF matches nothing, since ValidTable admits no
      // larger number.
      if (*p < u'0' || *p > u'9' || n > 0xFFFF) return false;
      n = n * 10 + uint32_t(*p - u'0');
    }
    return !(ref & resfmt::kNameFlag) && ref == n;
  }
  if (!(ref & resfmt::kNameFlag)) return false;
  const uint8_t* name = table + (ref & ~resfmt::kNameFlag);
  uint16_t len = Get16(name);
  for (uint16_t i = 0; i < len; ++i, ++want) {
    char16_t a = char16_t(Get16(name + 2 + 2 * i)), b = *want;
    // Only the wanted side is folded, because the table stores names in upper case. The folding
    // covers a to z; other letters must match exactly.
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    // The test for zero stops at the end of the wanted string, so a longer stored name cannot
    // carry the read past its terminator.
    if (!b || a != b) return false;
  }
  // The stored name is used up here; a wanted string that goes on is a different name, so "ICONS"
  // does not match a stored "ICON".
  return *want == 0;
}

// The machine's user and system languages as this thread last read them, kept while the machine's facts are
// unchanged: a session looks up many resources in the user's language.
struct MachineLanguages {
  uint64_t version = 0;
  WORD user = 0, system = 0;
};

// 0 and 0x0400 give the user's language and 0x0800 the system's; other values come back unchanged
// without touching the cache. The cache is per thread, so it needs no lock.
WORD EffectiveLanguage(WORD language) {
  if (language != 0 && language != 0x0400 && language != 0x0800) return language;
  thread_local MachineLanguages languages;
  const uint64_t version = MachineFactsVersion();
  if (languages.version != version) {
    languages.user = LANGIDFROMLCID(DWORD(MachineInt("lcid")));
    languages.system = LANGIDFROMLCID(DWORD(MachineInt("system_lcid")));
    languages.version = version;  // taken before the values: a change between makes the next call read them again
  }
  return language == 0x0800 ? languages.system : languages.user;
}

// The entry behind a resource handle of a module, or null (last error set); `owner` is the module.
const uint8_t* EntryOf(HMODULE module, HRSRC resource, const uint8_t*& table, std::shared_ptr<Module>& owner) {
  auto& m = owner = FindModule(module);
  uint32_t size = 0;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!ResourceTable(m, table, size)) return nullptr;
  auto* p = reinterpret_cast<const uint8_t*>(resource);
  const uint8_t* first = EntryAt(table, 0);
  // Accepts only the exact start of an entry in this module's table: a null handle, one from
  // another module's table or an address inside an entry fails with ERROR_INVALID_HANDLE.
  if (!p || p < first || p >= EntryAt(table, EntryCount(table)) || (p - first) % resfmt::kEntrySize) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return p;
}

}  // namespace

// Without a data image the offset at entry + 12 counts from the table's start. With one, the image
// supplies the bytes, and a failure is noted together with the module's path.
const uint8_t* ResourceBytes(const Module& m, const uint8_t* table, const uint8_t* entry) {
  if (!m.data) return table + Get32(entry + 12);
  const uint8_t* bytes = m.data->Bytes(entry);
  if (!bytes) NoteResourceFailure(m.winPath, GetLastError());
  return bytes;
}

// Each check makes the next read possible: the header must fit before its fields are read, and the
// stated total must fit before entries are visited. Offsets are then held against the total, not
// against the larger available size.
bool ValidTable(const uint8_t* table, size_t available) {
  if (!table || available < resfmt::kHeaderSize || !std::equal(resfmt::kMagic, resfmt::kMagic + 4, table)) return false;
  uint32_t total = Get32(table + 8), count = Get32(table + 4);
  // The product is taken in 64 bits: a count of 0x0AAAAAAB times 24 would wrap to 8 in 32 bits and
  // pass.
  if (total > available || uint64_t(count) * resfmt::kEntrySize + resfmt::kHeaderSize > total) return false;
  auto nameOk = [&](uint32_t ref) {
    if (!(ref & resfmt::kNameFlag)) return ref <= 0xFFFF;
    uint64_t at = ref & ~resfmt::kNameFlag;
    // The two length bytes must lie inside the block before Get16 reads them, so the order of
    // these tests matters.
    return at % 2 == 0 && at + 2 <= total && at + 2 + 2ull * Get16(table + at) <= total;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = EntryAt(table, i);
    uint64_t off = Get32(e + 12), size = Get32(e + 16);
    if (!nameOk(Get32(e)) || !nameOk(Get32(e + 4)) || off % 4 || off + size > total) return false;
  }
  return true;
}

// Scans the whole table once and remembers the first match for each language preference, so the
// best language wins wherever its entry stands. The error is set only when nothing matches.
const uint8_t* FindEntry(const uint8_t* table, LPCWSTR type, LPCWSTR name, WORD language, DWORD& error) {
  const uint32_t count = EntryCount(table);
  bool typeSeen = false;
  const uint8_t* byLanguage[5] = {};
  const WORD lang = EffectiveLanguage(language);
  // In order of preference: for 0x0C07 the list is 0x0C07, 0x0007, 0, 0x0409.
  const WORD wanted[4] = {lang, WORD(MAKELANGID(PRIMARYLANGID(lang), 0)), 0, 0x0409};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = EntryAt(table, i);
    if (!IdMatches(table, Get32(e), type)) continue;
    typeSeen = true;
    if (!IdMatches(table, Get32(e + 4), name)) continue;
    WORD l = Get16(e + 8);
    for (int k = 0; k < 4; ++k)
      if (l == wanted[k] && !byLanguage[k]) byLanguage[k] = e;
    // The last slot takes the first match in any language, so a type and name that exist are found
    // whatever language was asked for.
    if (!byLanguage[4]) byLanguage[4] = e;
  }
  for (const uint8_t* e : byLanguage)
    if (e) return e;
  error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return nullptr;
}

std::vector<uint64_t> BuildResourceIndex(const uint8_t* table) {
  std::vector<uint64_t> index;
  const uint32_t count = EntryCount(table);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = EntryAt(table, i);
    const uint32_t type = Get32(e), name = Get32(e + 4);
    // Named entries stay out of the index; look-ups by string go through the full scan.
    if ((type | name) & resfmt::kNameFlag) continue;
    // Type and name each fit 16 bits in a checked table, so the key is exact: type 6, name 7,
    // entry 3 gives 0x0006000700000003.
    index.push_back(uint64_t(type << 16 | name) << 32 | i);
  }
  // Sorted by key, then by entry number: the entries of one key stay in table order.
  std::sort(index.begin(), index.end());
  return index;
}

const uint8_t* FindEntry(const uint8_t* table, const std::vector<uint64_t>* index, LPCWSTR type, LPCWSTR name,
                         WORD language, DWORD& error) {
  if (!index || !IS_INTRESOURCE(type) || !IS_INTRESOURCE(name)) return FindEntry(table, type, name, language, error);
  const uint64_t key = uint64_t(uint32_t(LOWORD(reinterpret_cast<ULONG_PTR>(type))) << 16 |
                                LOWORD(reinterpret_cast<ULONG_PTR>(name)))
                       << 32;
  // The key's low half is zero, so this lands on the lowest entry number of the pair.
  auto at = std::lower_bound(index->begin(), index->end(), key);
  // The full scan on a miss is what tells an unknown type from an unknown name for the error code.
  if (at == index->end() || (*at >> 32) != (key >> 32)) return FindEntry(table, type, name, language, error);
  const WORD lang = EffectiveLanguage(language);
  const WORD wanted[4] = {lang, WORD(MAKELANGID(PRIMARYLANGID(lang), 0)), 0, 0x0409};
  const uint8_t* byLanguage[5] = {};
  for (; at != index->end() && (*at >> 32) == (key >> 32); ++at) {
    // The cast keeps the low 32 bits, which are the entry number.
    const uint8_t* e = EntryAt(table, uint32_t(*at));
    WORD l = Get16(e + 8);
    for (int k = 0; k < 4; ++k)
      if (l == wanted[k] && !byLanguage[k]) byLanguage[k] = e;
    if (!byLanguage[4]) byLanguage[4] = e;
  }
  for (const uint8_t* e : byLanguage)
    if (e) return e;
  return nullptr;  // not reached: the range holds at least one entry
}

}  // namespace hlcs::mod

using namespace hlcs;
using namespace hlcs::mod;

namespace {

// FindModuleEntry - FindResourceExW's work: the entry and the table that holds it, or null (last error set); `owner`
// is the module.
const uint8_t* FindModuleEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, const uint8_t*& table,
                               std::shared_ptr<Module>& owner) {
  // MAKEINTRESOURCE(0) is also null, so id 0 is refused here as well.
  if (!type || !name) {
    SetLastError(!type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto& m = owner = FindModule(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint32_t size = 0;
  const std::vector<uint64_t>* index = nullptr;
  if (!ResourceTable(m, table, size, index)) return nullptr;
  DWORD error = 0;
  const uint8_t* e = FindEntry(table, index, type, name, language, error);
  if (!e) SetLastError(error);
  return e;
}

}  // namespace

HLCSAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  const uint8_t* table = nullptr;
  std::shared_ptr<Module> owner;
  return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(FindModuleEntry(module, type, name, language, table, owner)));
}

HLCSAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // The argument order differs: name comes before type here, type before name in FindResourceExW.
  return FindResourceExW(module, type, name, 0);
}

HLCSAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  std::u16string t, n;
  if (type && !IS_INTRESOURCE(type)) t = AnsiToWide(type);
  if (name && !IS_INTRESOURCE(name)) n = AnsiToWide(name);
  // Numbers and null pass through as they are, so the wide function reports the null case. The
  // converted strings live in t and n until the call returns.
  LPCWSTR wt = !type || IS_INTRESOURCE(type) ? reinterpret_cast<LPCWSTR>(type) : t.c_str();
  LPCWSTR wn = !name || IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : n.c_str();
  return FindResourceExW(module, wt, wn, language);
}

HLCSAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindResourceExA(module, type, name, 0);
}

HLCSAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  const uint8_t* table = nullptr;
  std::shared_ptr<Module> owner;
  const uint8_t* e = EntryOf(module, resource, table, owner);
  // The handle is the data's own address, which is why LockResource can return its argument.
  return e ? const_cast<uint8_t*>(ResourceBytes(*owner, table, e)) : nullptr;
}

HLCSAPI LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

HLCSAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  const uint8_t* table = nullptr;
  std::shared_ptr<Module> owner;
  const uint8_t* e = EntryOf(module, resource, table, owner);
  return e ? resfmt::Get32(e + 16) : 0;
}

HLCSAPI BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }  // nothing to free: the data is the image's

namespace {

// The counted text of string id in its RT_STRING block; false when the block is missing
// or damaged.
bool FindString(HINSTANCE instance, UINT id, const WCHAR*& text, int& length) {
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // The block's entry and data found with one look-up of the module (a session reads many texts).
  const uint8_t* table = nullptr;
  std::shared_ptr<Module> owner;
  // A block holds 16 strings, and block names start at 1: id 100 is in block 7, at position 4.
  const uint8_t* e = FindModuleEntry(instance, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), 0, table, owner);
  const uint8_t* p = e ? ResourceBytes(*owner, table, e) : nullptr;
  if (!p) return false;
  const uint8_t* end = p + resfmt::Get32(e + 16);
  // Strings have no index, so each earlier one is stepped over by its length. Both the length and
  // the text are checked against the block's end before use; an empty string is found, with length
  // 0.
  for (UINT i = 0; i <= (id & 15); ++i) {
    if (end - p < 2) return false;
    uint16_t len = resfmt::Get16(p);
    if (end - p - 2 < 2 * ptrdiff_t(len)) return false;
    if (i == (id & 15)) {
      text = reinterpret_cast<const WCHAR*>(p + 2);
      length = len;
      return true;
    }
    p += 2 + 2 * size_t(len);
  }
  return false;
}

}  // namespace

HLCSAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  int length = 0;
  bool found = FindString(instance, id, text, length);
  // With size 0 the buffer is a place for a pointer: the caller gets the address of the text
  // inside the block. That text is not zero-terminated, so the returned length is needed to read
  // it.
  if (bufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = found ? text : nullptr;
    return found ? length : 0;
  }
  // One unit is kept for the terminator. A missing string leaves an empty buffer and returns 0,
  // just as an empty one does.
  int n = found ? std::min(length, bufferMax - 1) : 0;
  if (n > 0) std::copy(text, text + n, buffer);
  buffer[n] = 0;
  return n;
}

HLCSAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  // Unlike LoadStringW, a size of 0 is refused here.
  if (!buffer || bufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  const WCHAR* text = nullptr;
  int length = 0;
  if (!FindString(instance, id, text, length) || length == 0) return 0;
  auto bytes = [&](int chars) { return WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr); };
  int chars = length;
  if (bytes(chars) > bufferMax - 1) {  // the longest prefix that fits, never half a character
    int lo = 0, hi = length;
    while (lo < hi) {
      // Rounding up lets the search end: with lo 0 and hi 1, mid is 1, so either lo rises or hi
      // falls.
      int mid = (lo + hi + 1) / 2;
      if (bytes(mid) <= bufferMax - 1) lo = mid;
      else hi = mid - 1;
    }
    chars = lo;
    // A cut after a high surrogate would split a pair, so that unit is dropped too.
    if (chars > 0 && text[chars - 1] >= 0xD800 && text[chars - 1] <= 0xDBFF) --chars;
  }
  // The conversion is skipped for zero characters. With bufferMax 1 it would be passed a size of
  // 0, which asks WideCharToMultiByte for the needed length instead of writing.
  int n = chars ? WideCharToMultiByte(CP_ACP, 0, text, chars, buffer, bufferMax - 1, nullptr, nullptr) : 0;
  if (n < 0) n = 0;
  buffer[n] = 0;
  return n;
}
