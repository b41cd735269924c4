// Registry hives: the key tree, its text form on disk, and locked access shared between processes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/sysroot.h"
#include "win/types.h"

namespace hlcs::reg {

struct Value {
  std::u16string name;  // case of creation kept
  DWORD type = 0;
  std::vector<BYTE> data;  // the bytes as given to RegSetValueExW
};

struct Key {
  std::u16string name;     // one path component, case of creation kept; empty for the hive root
  uint64_t id = 0;         // identity: a handle to a deleted key never finds a recreated one
  uint64_t writeTime = 0;  // FILETIME of the last change of the key's values or subkeys
  std::vector<Value> values;  // in creation order
  std::vector<Key> subkeys;   // sorted by name without regard to case
};

// Limits of names (characters), and of the levels of keys below a hive root: code that walks the tree
// by recursion (copies, the file form) relies on the depth limit.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxKeyDepth = 512;

// SameName - names compared without regard to case.
HLCS_LAYER_API bool SameName(std::u16string_view a, std::u16string_view b);

// Lookups within one key; null when absent.
Key* FindSubkey(Key& key, std::u16string_view name);
const Key* FindSubkey(const Key& key, std::u16string_view name);
Value* FindValue(Key& key, std::u16string_view name);
const Value* FindValue(const Key& key, std::u16string_view name);

// Follows a path of components from key; null when a component is missing.
HLCS_LAYER_API Key* Walk(Key& root, const std::vector<std::u16string>& path);
HLCS_LAYER_API const Key* Walk(const Key& root, const std::vector<std::u16string>& path);

// AddSubkey - inserts a new empty subkey in order and returns it (name must be absent).
HLCS_LAYER_API Key& AddSubkey(Key& key, std::u16string name, uint64_t writeTime);

// A fresh key identity, never 0.
uint64_t NewKeyId();

// SerializeHive / ParseHive - the text form of a hive file (described in hive.cpp).
// ParseHive returns false for any damage; root then holds a partial tree.
HLCS_LAYER_API std::string SerializeHive(const Key& root);
HLCS_LAYER_API bool ParseHive(std::string_view text, Key& root);

// ReadHive - runs op on the current tree of the hive stored in file, under a shared lock.
// A missing file is an empty hive. Returns op's result, or ERROR_REGISTRY_CORRUPT for a
// damaged file, ERROR_CANTREAD / ERROR_CANTOPEN when it cannot be read.
LONG ReadHive(const std::string& file, const std::function<LONG(const Key& root)>& op);

// WriteHive - runs op on a copy of the tree under an exclusive lock; when op succeeds and
// sets changed, the copy replaces the file atomically. A damaged file is never replaced:
// the call fails with ERROR_REGISTRY_CORRUPT and op does not run.
LONG WriteHive(const std::string& file, const std::function<LONG(Key& root, bool& changed)>& op);

// FlushHive - forces the hive file to stable storage.
LONG FlushHive(const std::string& file);

}  // namespace hlcs::reg
