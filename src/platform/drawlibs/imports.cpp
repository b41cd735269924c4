// The drawing libraries' functions as this program's own: each finds the library's function on its first call
// (opening the library then) and passes every call on to it.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <pixman.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <atomic>
#include <cstdarg>

#include "drawlibs/draw_libraries.h"

// The file names of libraries.def name these major versions.
static_assert(CAIRO_VERSION_MAJOR == 1, "libcairo.so.2 is cairo 1");
static_assert(PIXMAN_VERSION_MAJOR == 0, "libpixman-1.so.0 is pixman 0");
static_assert(FREETYPE_MAJOR == 2, "libfreetype.so.6 is FreeType 2");
static_assert(FC_MAJOR == 2, "libfontconfig.so.1 is fontconfig 2");

namespace {

using hlcs::drawlibs::Library;

// Find - the library's function `name`, kept in `slot` from its first call on.
template <class Function>
Function Find(std::atomic<void*>& slot, Library library, const char* name) {
  void* function = slot.load(std::memory_order_acquire);
  if (!function) {
    function = hlcs::drawlibs::Symbol(library, name);
    slot.store(function, std::memory_order_release);
  }
  return reinterpret_cast<Function>(function);
}

}  // namespace

// The slot's name stays clear of the parameters' names.
#define DRAW_IMPORT(library, result, name, params, args)                              \
  extern "C" result name params {                                                     \
    static constinit std::atomic<void*> found_{nullptr};                              \
    return Find<decltype(&name)>(found_, Library::library, #name) args;               \
  }
#include "drawlibs/imports.def"
#undef DRAW_IMPORT

// The variadic builder passes its arguments on as the list form.
extern "C" FcObjectSet* FcObjectSetBuild(const char* first, ...) {
  static constinit std::atomic<void*> slot{nullptr};
  auto build = Find<decltype(&FcObjectSetVaBuild)>(slot, Library::Fontconfig, "FcObjectSetVaBuild");
  va_list rest;
  va_start(rest, first);
  FcObjectSet* set = build(first, rest);
  va_end(rest);
  return set;
}

// The calls that give back the caches of earlier drawing do nothing in a process that never opened the library.
extern "C" void cairo_debug_reset_static_data(void) {
  if (void* f = hlcs::drawlibs::SymbolIfOpen(Library::Cairo, "cairo_debug_reset_static_data"))
    reinterpret_cast<void (*)()>(f)();
}

extern "C" void FcFini(void) {
  if (void* f = hlcs::drawlibs::SymbolIfOpen(Library::Fontconfig, "FcFini")) reinterpret_cast<void (*)()>(f)();
}
