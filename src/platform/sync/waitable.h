// Kernel objects that WaitForSingleObject can wait on.
#pragma once

#include "internal/handle.h"

namespace hlcs {

struct WaitableObject : KernelObject {
  // Wait - the WaitForSingleObject answer for this object; sets the last error on WAIT_FAILED.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace hlcs
