// The deliverables' variant tables, and each library's form of the core for the tests of its differences.
#pragma once

#include "record/variant.h"

namespace hlcs::ui {
extern const core::CoreVariant kCoreVariant;
}
namespace hlcs::gr {
extern const core::CoreVariant kCoreVariant;
}
namespace hlcs::exc {
extern const core::CoreVariant kCoreVariant;
}

namespace hlcs::test {

enum class Library { Core, UserInterface, Graphics, Constraint };

// LibraryForm - the data fields of a library's table without its services, so that a test sees the library's
// own form of the core and none of its hooks.
core::CoreVariant LibraryForm(const core::CoreVariant& v);

// FormOf - the form of a library, from its deliverable's table (the core's own for Library::Core).
const core::CoreVariant& FormOf(Library library);

// LibraryScope - the core attached in one library's form for the life of the object, detached after.
class LibraryScope {
 public:
  explicit LibraryScope(Library library);
  ~LibraryScope();
  LibraryScope(const LibraryScope&) = delete;
  LibraryScope& operator=(const LibraryScope&) = delete;
};

}  // namespace hlcs::test
