// The process-wide handle table: every kernel object a HANDLE names lives here.
#pragma once

#include <memory>

#include "internal/sysroot.h"
#include "win/types.h"

namespace hlcs {

// A kernel object (file, mutex, token, mapping, find search, printer, ...).
// Close runs when the last handle to it is closed; its result is CloseHandle's.
struct KernelObject {
  virtual ~KernelObject() = default;
  virtual BOOL Close() { return TRUE; }
};

// How a new handle's value is chosen: Fresh never gives out a value twice in a process; Reused gives the value of
// the reusable handle closed last, as a handle that is the address of a freed record comes back at the next open.
enum class HandleValue { Fresh, Reused };

// Registers an object and returns a new handle to it, never NULL nor INVALID_HANDLE_VALUE.
HLCS_LAYER_API HANDLE RegisterHandle(std::shared_ptr<KernelObject> object, HandleValue kind = HandleValue::Fresh);

// The object behind a handle when it is live and of type T, else null
// (the caller sets ERROR_INVALID_HANDLE). The shared pointer keeps it alive during the call.
HLCS_LAYER_API std::shared_ptr<KernelObject> LookupObject(HANDLE h);
template <class T>
std::shared_ptr<T> LookupHandle(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupObject(h));
}

// Removes a handle from the table; returns the object so the caller can close it, or null.
HLCS_LAYER_API std::shared_ptr<KernelObject> UnregisterHandle(HANDLE h);

}  // namespace hlcs
