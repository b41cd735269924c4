// A library loaded from a path for the life of the object, and its entry points by name.
#pragma once

#include "win/windows.h"

namespace hlcs::core {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char16_t* path) : module_(path && path[0] ? LoadLibraryW(path) : nullptr) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  explicit operator bool() const { return module_ != nullptr; }
  template <typename T>
  T Entry(const char* name) const {
    return module_ ? reinterpret_cast<T>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

}  // namespace hlcs::core
