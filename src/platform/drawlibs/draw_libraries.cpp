// Opening the drawing libraries on first use and finding their functions.
#include "drawlibs/draw_libraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace hlcs::drawlibs {
namespace {

constexpr const char* kFiles[] = {
#define DRAW_LIBRARY(id, file) file,
#include "drawlibs/libraries.def"
#undef DRAW_LIBRARY
};

// The open libraries, never closed: the functions found in them stay valid for the life of the process.
std::atomic<void*> g_handles[std::size(kFiles)];

[[noreturn]] void Fail(const char* file, const char* name) {
  const char* why = dlerror();
  std::fprintf(stderr, "drawing library %s%s%s: %s\n", file, name ? ", function " : "", name ? name : "",
               why ? why : "not found");
  std::abort();
}

// Handle - the library's handle; with `open` false only when the process has it already, else nullptr.
void* Handle(Library library, bool open) {
  const auto index = static_cast<size_t>(library);
  void* handle = g_handles[index].load(std::memory_order_acquire);
  if (handle) return handle;
  // Two threads may both open it: the loader counts the second open, and both get the same handle.
  handle = dlopen(kFiles[index], RTLD_LAZY | RTLD_LOCAL | (open ? 0 : RTLD_NOLOAD));
  if (!handle) {
    if (!open) return nullptr;
    Fail(kFiles[index], nullptr);
  }
  g_handles[index].store(handle, std::memory_order_release);
  return handle;
}

}  // namespace

void* Symbol(Library library, const char* name) {
  void* function = dlsym(Handle(library, true), name);
  if (!function) Fail(kFiles[static_cast<size_t>(library)], name);
  return function;
}

void* SymbolIfOpen(Library library, const char* name) {
  void* handle = Handle(library, false);
  return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace hlcs::drawlibs
