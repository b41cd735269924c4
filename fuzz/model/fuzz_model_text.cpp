// Fuzz target: model-description text through the reader, the statement handlers, the packer and the relocation.
#include <cstddef>
#include <cstdint>

#include "model/model_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* image = hlcs::core::CompileModelBytes(data, size);
  hlcs::core::FreeModelImage(image);
  return 0;
}
