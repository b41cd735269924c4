// The errors hlcsgr leaves as the thread's last error when it cancels a job for a reason of its own: codes with
// the application bit (29) set, which a host reads back to name the cause.
#pragma once

#include <cstdint>

namespace hlcs::gr {

// A command group of the model writes a setting that the model has no item for (a statement the model reader did
// not accept, say): the low 16 bits carry the setting's model key.
constexpr uint32_t kErrorNoModelItem = 0x20010000;
// The bits that tell the kind of a driver error; the others carry its detail.
constexpr uint32_t kDriverErrorKindMask = 0xFFFF0000;

}  // namespace hlcs::gr
