// The drawing libraries (cairo, pixman, FreeType, fontconfig), opened on the first call into each, so that a process
// that draws nothing never loads them.
#pragma once

#include <string>

namespace hlcs::drawlibs {

enum class Library {
#define DRAW_LIBRARY(id, file) id,
#include "drawlibs/libraries.def"
#undef DRAW_LIBRARY
};

// Symbol - the address of `name` in the library, opening the library on first use. A library or function that cannot
// be had ends the process (exit status 1) with one line naming it, as the program loader would have at start; a
// command that draws opens them all (OpenAll) before it writes anything, so that it fails before.
void* Symbol(Library library, const char* name);

// OpenAll - opens every drawing library; false with one line naming the first that cannot be opened ("drawing
// library F: why") in *why.
bool OpenAll(std::string* why);

// SymbolIfOpen - the address of `name` in the library when the process has the library open already, else nullptr:
// for the calls that only give back what earlier use of the library took.
void* SymbolIfOpen(Library library, const char* name);

}  // namespace hlcs::drawlibs
