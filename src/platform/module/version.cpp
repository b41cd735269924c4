// File version information: the VS_VERSIONINFO resource read from a module file, and VerQueryValueW.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "module/registry.h"
#include "module/resource_format.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace {

// Serves version queries from module files on disk, without loading them. ReadFileTable pulls the
// embedded resource table out of an ELF file, VersionBlock picks the version entry from it, and
// the size and copy exports each run that whole path anew, with no state kept between calls.
// VerQueryValueW never touches the file: it walks the copied block with ParseNode and returns
// pointers into the caller's buffer, so that buffer must outlive the results.
constexpr std::streamoff kMaxModuleFile = std::streamoff(1) << 30;

template <class T>
bool ReadAt(const std::vector<char>& f, uint64_t at, T& out) {
  // The size is subtracted only after `at` is known to be within the file, so a huge offset cannot
  // wrap the sum and pass.
  if (at > f.size() || f.size() - at < sizeof(T)) return false;
  std::memcpy(&out, f.data() + at, sizeof(T));
  return true;
}

// ReadFileTable - the resource table of a module file, read from its dynamic symbol table
// without loading it (no code of the module runs). Empty when the file has none.
std::vector<uint8_t> ReadFileTable(const std::string& host) {
  std::ifstream in(host, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which the first test catches; a file of exactly 1 GiB is still
  // accepted.
  if (size <= 0 || size > kMaxModuleFile) return {};
  std::vector<char> f(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(f.data(), size)) return {};
  Elf64_Ehdr eh;
  // The entry size must match because section() steps through the headers by sizeof(Elf64_Shdr).
  if (!ReadAt(f, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
    return {};
  auto section = [&](uint32_t i, Elf64_Shdr& sh) { return i < eh.e_shnum && ReadAt(f, eh.e_shoff + uint64_t(i) * sizeof sh, sh); };
  for (uint32_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr symtab, strtab;
    // A dynamic symbol section's sh_link is the index of the string table holding its names.
    if (!section(i, symtab) || symtab.sh_type != SHT_DYNSYM || !section(symtab.sh_link, strtab)) continue;
    for (uint64_t at = symtab.sh_offset; at + sizeof(Elf64_Sym) <= symtab.sh_offset + symtab.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      if (!ReadAt(f, at, sym)) break;
      // Undefined symbols and reserved section indexes have no section to read bytes from.
      if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE || sym.st_name >= strtab.sh_size) continue;
      uint64_t nameAt = strtab.sh_offset + sym.st_name;
      const char* want = hlcs::resfmt::kResourceSymbol;
      // The terminating null is compared too, so a longer name that merely starts with the wanted
      // one does not match.
      size_t len = std::strlen(want) + 1;
      if (nameAt > f.size() || f.size() - nameAt < len || std::memcmp(f.data() + nameAt, want, len) != 0) continue;
      Elf64_Shdr home;
      // The whole symbol must lie inside its section, and a NOBITS section occupies no bytes in
      // the file.
      if (!section(sym.st_shndx, home) || home.sh_type == SHT_NOBITS || sym.st_value < home.sh_addr ||
          sym.st_value - home.sh_addr > home.sh_size || home.sh_size - (sym.st_value - home.sh_addr) < sym.st_size)
        return {};
      // Turns a virtual address into a file offset: value 0x5040 in a section at address 0x5000
      // and file offset 0x4000 gives 0x4040.
      uint64_t off = home.sh_offset + (sym.st_value - home.sh_addr);
      if (off > f.size() || f.size() - off < sym.st_size) return {};
      std::vector<uint8_t> table(f.begin() + off, f.begin() + off + sym.st_size);
      if (!hlcs::mod::ValidTable(table.data(), table.size())) return {};
      return table;
    }
  }
  return {};
}

// The VS_VERSIONINFO block of a module file, or false with the last error set.
bool VersionBlock(LPCWSTR fileName, std::vector<uint8_t>& block) {
  std::string host;
  if (!fileName || !hlcs::mod::ResolveModuleFile(fileName, host)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::vector<uint8_t> table = ReadFileTable(host);
  if (table.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  DWORD error = 0;
  const uint8_t* e = hlcs::mod::FindEntry(table.data(), RT_VERSION, MAKEINTRESOURCEW(1), 0, error);
  if (!e) {
    // A missing version resource is reported as a missing type; other lookup errors pass through
    // unchanged.
    SetLastError(error == ERROR_RESOURCE_NAME_NOT_FOUND ? ERROR_RESOURCE_TYPE_NOT_FOUND : error);
    return false;
  }
  uint32_t off = hlcs::resfmt::Get32(e + 12), size = hlcs::resfmt::Get32(e + 16);
  // VerQueryValueW trusts the block's own length, so a block longer than its resource is refused.
  if (size < 6 || hlcs::resfmt::Get16(table.data() + off) < 6 || hlcs::resfmt::Get16(table.data() + off) > size) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  // Copied out because the table is local to this call.
  block.assign(table.begin() + off, table.begin() + off + size);
  return true;
}

// One node of a version block: wLength, wValueLength, wType, key, value, children.
struct VerNode {
  const uint8_t* start = nullptr;
  const uint8_t* end = nullptr;
  const char16_t* key = nullptr;
  size_t keyLength = 0;
  const uint8_t* value = nullptr;
  uint16_t valueLength = 0;  // bytes, or characters for text
  uint16_t type = 0;
  const uint8_t* children = nullptr;
};

// Rounds up relative to the block's start, not the memory address, so the caller's buffer may sit
// anywhere: offset 38 becomes 40, and 40 stays 40.
const uint8_t* Align4(const uint8_t* base, const uint8_t* p) { return base + ((p - base + 3) & ~ptrdiff_t(3)); }

// Reads the node at p, which must end by limit. On false, n may be partly filled and must not be
// used.
bool ParseNode(const uint8_t* base, const uint8_t* p, const uint8_t* limit, VerNode& n) {
  using hlcs::resfmt::Get16;
  if (limit - p < 6) return false;
  uint16_t length = Get16(p);
  if (length < 6 || length > limit - p) return false;
  n.start = p;
  n.end = p + length;
  n.valueLength = Get16(p + 2);
  n.type = Get16(p + 4);
  n.key = reinterpret_cast<const char16_t*>(p + 6);
  const uint8_t* q = p + 6;
  while (n.end - q >= 2 && Get16(q) != 0) q += 2;
  if (n.end - q < 2) return false;
  n.keyLength = size_t(q - (p + 6)) / 2;
  n.value = Align4(base, q + 2);
  // Text values count UTF-16 characters, so a length of 5 takes 10 bytes; for other types it is
  // already bytes.
  size_t valueBytes = n.type == 1 ? size_t(n.valueLength) * 2 : n.valueLength;
  if (n.value > n.end || size_t(n.end - n.value) < valueBytes) {
    // A node without a value may end before the padding that follows its key; only a node that
    // claims a value is refused here.
    if (valueBytes) return false;
    n.value = n.end;
  }
  // Clamped because a node's length may leave out its trailing padding.
  n.children = std::min(Align4(base, n.value + valueBytes), n.end);
  return true;
}

bool KeyIs(const VerNode& n, std::u16string_view want) {
  if (n.keyLength != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    char16_t a = char16_t(hlcs::resfmt::Get16(reinterpret_cast<const uint8_t*>(n.key + i))), b = want[i];
    // Only ASCII letters are folded; other characters must match exactly.
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

HLCSAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  // Cleared before the lookup, so it is zero on failure too.
  if (handle) *handle = 0;
  std::vector<uint8_t> block;
  if (!VersionBlock(fileName, block)) return 0;
  return DWORD(block.size());
}

HLCSAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> block;
  if (!VersionBlock(fileName, block)) return FALSE;
  // A cut block would let VerQueryValueW read past the buffer, so a short buffer fails.
  if (size < block.size()) {
    // The caller still gets the first `size` bytes, though the call fails.
    std::memcpy(data, block.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

HLCSAPI BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (length) *length = 0;
  if (!block || !subBlock || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* base = static_cast<const uint8_t*>(block);
  VerNode node;
  if (!ParseNode(base, base, base + hlcs::resfmt::Get16(base), node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string_view path(subBlock);
  size_t at = 0;
  while (at < path.size()) {
    size_t sep = path.find(u'\\', at);
    std::u16string_view part = path.substr(at, sep == std::u16string_view::npos ? std::u16string_view::npos : sep - at);
    at = sep == std::u16string_view::npos ? path.size() : sep + 1;
    // Empty parts are skipped, so "\" alone selects the root's value, and leading or doubled
    // separators do no harm.
    if (part.empty()) continue;
    bool found = false;
    for (const uint8_t* c = node.children; c < node.end;) {
      VerNode child;
      // A malformed child ends the scan, and the part counts as not found.
      if (!ParseNode(base, c, node.end, child)) break;
      if (KeyIs(child, part)) {
        node = child;
        found = true;
        break;
      }
      // A parsed child is at least 6 bytes long, so the scan moves forward each time; padding past
      // the parent's end just stops the loop.
      c = Align4(base, child.end);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  // A node that only groups children has no value to return, so naming it fails.
  if (node.valueLength == 0) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *buffer = const_cast<uint8_t*>(node.value);
  // Handed back in the node's own unit: characters for text, bytes otherwise.
  if (length) *length = node.valueLength;
  return TRUE;
}
