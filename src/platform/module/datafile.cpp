// Modules loaded as data files: the resource table is read out of the module file's bytes, no code is mapped or run.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "module/datafile.h"
#include "module/registry.h"
#include "module/resource_format.h"

namespace hlcs::mod {
namespace {

constexpr long kMaxModuleFile = 64L << 20;  // a larger file is not taken for a module

template <class T>
bool At(const std::vector<uint8_t>& f, uint64_t offset, T& out) {
  if (offset > f.size() || f.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, f.data() + offset, sizeof(T));
  return true;
}

bool ReadWhole(const std::string& host, std::vector<uint8_t>& out) {
  FILE* f = fopen(host.c_str(), "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? ftell(f) : -1;
  ok = ok && size > 0 && size <= kMaxModuleFile && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(size));
    ok = fread(out.data(), 1, out.size(), f) == out.size();
  }
  fclose(f);
  return ok;
}

// The file bytes of a symbol of the dynamic symbol table: located through the section that holds its address.
bool FindSymbolBytes(const std::vector<uint8_t>& f, const char* name, uint64_t& offset, uint64_t& size) {
  Elf64_Ehdr eh;
  if (!At(f, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr))
    return false;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!At(f, eh.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return false;
  for (const Elf64_Shdr& symtab : sections) {
    if (symtab.sh_type != SHT_DYNSYM || symtab.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strtab = sections[symtab.sh_link];
    const size_t nameLen = std::strlen(name);
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symtab.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      if (!At(f, symtab.sh_offset + at, sym)) return false;
      if (sym.st_name >= strtab.sh_size || strtab.sh_size - sym.st_name <= nameLen) continue;
      const uint64_t nameAt = strtab.sh_offset + sym.st_name;
      if (nameAt + nameLen >= f.size() || std::memcmp(f.data() + nameAt, name, nameLen + 1) != 0) continue;
      if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size()) return false;
      const Elf64_Shdr& holder = sections[sym.st_shndx];
      if (holder.sh_type == SHT_NOBITS || sym.st_value < holder.sh_addr ||
          sym.st_value - holder.sh_addr > holder.sh_size || holder.sh_size - (sym.st_value - holder.sh_addr) < sym.st_size)
        return false;
      offset = holder.sh_offset + (sym.st_value - holder.sh_addr);
      size = sym.st_size;
      return offset <= f.size() && f.size() - offset >= size;
    }
  }
  return false;
}

}  // namespace

bool ReadResourceTableOfFile(const std::string& host, std::vector<uint8_t>& table) {
  std::vector<uint8_t> file;
  uint64_t offset = 0, size = 0;
  if (!ReadWhole(host, file) || !FindSymbolBytes(file, resfmt::kResourceSymbol, offset, size)) return false;
  table.assign(file.begin() + long(offset), file.begin() + long(offset + size));
  return ValidTable(table.data(), table.size());
}

}  // namespace hlcs::mod
