// The process's module list: loaded files, the layer's system libraries, fakes and the executable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module/datafile.h"
#include "win/module.h"

namespace hlcs::mod {

enum class Kind { File, System, Fake, Exe, Data };  // Data: a file loaded as a data file

struct Module {
  Kind kind = Kind::File;
  HMODULE handle = nullptr;       // the load address for files, a token address otherwise
  std::string hostPath;           // the file as loaded (files)
  std::string realPath;           // identity of a file
  uint64_t device = 0, inode = 0;  // the file hostPath named when it was loaded (files the loader mapped)
  std::u16string winPath;         // GetModuleFileNameW's answer
  std::u16string baseName;        // lower-case file name, for bare-name matches
  void* dl = nullptr;             // the layer's dlopen handle while refs > 0
  unsigned refs = 0;              // LoadLibrary references
  bool selfRegistered = false;    // the module's own constructor runs DllMain
  bool attached = false;
  bool attachFailed = false;
  PDLL_ENTRY entry = nullptr;
  std::map<std::string, FARPROC> exports;  // fakes
  std::unique_ptr<char> token;    // the storage a token handle points at
  const uint8_t* resources = nullptr;      // resource table, once looked up
  bool resourcesLooked = false;
  std::shared_ptr<const DataImage> data;   // the table of a data file, shared by the loads of its file
  // The entries named by number in type and name, as (type << 16 | name) << 32 | entry number, sorted; built
  // with the table's first look-up and unchanged after.
  std::vector<uint64_t> resourceIndex;
  bool resourceIndexBuilt = false;
};

// The module behind a handle (NULL is the executable), or null.
std::shared_ptr<Module> FindModule(HMODULE handle);

// The module's resource table and its size; false (last error ERROR_RESOURCE_DATA_NOT_FOUND)
// when it has none.
bool ResourceTable(const std::shared_ptr<Module>& m, const uint8_t*& table, uint32_t& size);
// The same, with the module's index of the entries named by number (see Module::resourceIndex).
bool ResourceTable(const std::shared_ptr<Module>& m, const uint8_t*& table, uint32_t& size,
                   const std::vector<uint64_t>*& index);

// ResourceBytes - where the bytes of a checked entry of a module's table lie (a data file's are read at their first
// use); null with the last error set when they cannot be read.
const uint8_t* ResourceBytes(const Module& m, const uint8_t* table, const uint8_t* entry);

// BuildResourceIndex - the index of a checked table's entries named by number.
std::vector<uint64_t> BuildResourceIndex(const uint8_t* table);

// Checks a table block (magic, sizes, every entry inside the block).
bool ValidTable(const uint8_t* table, size_t available);

// Lower-case ASCII, as Windows folds module names.
std::u16string LowerName(std::u16string_view s);

}  // namespace hlcs::mod

namespace hlcs::mod {

// ANSI (CP_ACP) text to UTF-16.
std::u16string AnsiToWide(LPCSTR s);

// The host file a module name means: a path with a folder mapped into the root, a bare
// name searched in C:\Windows\System32 then C:\Windows. False when no such file exists.
bool ResolveModuleFile(LPCWSTR fileName, std::string& host);

// FindEntry - the table entry of (type, name) in the best language for `language`
// (fall-back order in win/resource.h), or null with error set to the ERROR_RESOURCE_ code.
const uint8_t* FindEntry(const uint8_t* table, LPCWSTR type, LPCWSTR name, WORD language, DWORD& error);
// The same, through the table's index when type and name are numbers (a miss is looked up in full).
const uint8_t* FindEntry(const uint8_t* table, const std::vector<uint64_t>* index, LPCWSTR type, LPCWSTR name,
                         WORD language, DWORD& error);

}  // namespace hlcs::mod
