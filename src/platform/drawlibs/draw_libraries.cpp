// Opening the drawing libraries on first use and finding their functions.
#include "drawlibs/draw_libraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>

#include "internal/load_memory.h"

namespace hlcs::drawlibs {
namespace {

constexpr const char* kFiles[] = {
#define DRAW_LIBRARY(id, file) file,
#include "drawlibs/libraries.def"
#undef DRAW_LIBRARY
};

// The open libraries, never closed: the functions found in them stay valid for the life of the process.
std::atomic<void*> g_handles[std::size(kFiles)];

// FailureText - the line that names a library or function that cannot be had, and why (memory, when the loader
// could not have it).
std::string FailureText(const char* file, const char* name) {
  const char* why = dlerror();
  const std::string text = why ? why : "not found";
  return std::string("drawing library ") + file + (name ? std::string(", function ") + name : std::string()) + ": " +
         (LoadFailedForMemory(why, nullptr) ? "out of memory (" + text + ")" : text);
}

// Fail - the process ends as a command that cannot go on: its one line, and exit status 1. It ends at once, as a
// killed process would: what it was writing is written aside and left for the next command to clear.
[[noreturn]] void Fail(const char* file, const char* name) {
  const std::string line = FailureText(file, name) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  _exit(1);
}

// TryHandle - the library's handle; with `open` false only when the process has it already. nullptr for a library
// that is not open or cannot be opened.
void* TryHandle(Library library, bool open) {
  const auto index = static_cast<size_t>(library);
  void* handle = g_handles[index].load(std::memory_order_acquire);
  if (handle) return handle;
  // Two threads may both open it: the loader counts the second open, and both get the same handle.
  handle = dlopen(kFiles[index], RTLD_LAZY | RTLD_LOCAL | (open ? 0 : RTLD_NOLOAD));
  if (handle) g_handles[index].store(handle, std::memory_order_release);
  return handle;
}

// Handle - TryHandle, ending the process for a library that cannot be opened.
void* Handle(Library library, bool open) {
  void* handle = TryHandle(library, open);
  if (!handle && open) Fail(kFiles[static_cast<size_t>(library)], nullptr);
  return handle;
}

}  // namespace

void* Symbol(Library library, const char* name) {
  void* function = dlsym(Handle(library, true), name);
  if (!function) Fail(kFiles[static_cast<size_t>(library)], name);
  return function;
}

bool OpenAll(std::string* why) {
  for (size_t i = 0; i < std::size(kFiles); ++i) {
    if (TryHandle(static_cast<Library>(i), true)) continue;
    if (why) *why = FailureText(kFiles[i], nullptr);
    return false;
  }
  return true;
}

void* SymbolIfOpen(Library library, const char* name) {
  void* handle = Handle(library, false);
  return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace hlcs::drawlibs
