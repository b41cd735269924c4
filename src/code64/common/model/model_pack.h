// The packer: a parse context laid out as one image block with offsets for references.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/model_image.h"

namespace hlcs::core {

struct ModelParseContext;

OptionLayout OptionLayoutOf(uint16_t typeFlags);
// PackModelImage - packs a parse into a new zero-filled block (AllocZero) of exactly the image size,
// unrelocated; nullptr when memory runs out or the image would not fit the tagged form. The items and
// rules of the parse are released as they are packed.
uint8_t* PackModelImage(ModelParseContext& ctx, size_t* size);
// GetJudgeProgramLength - bytes of a program up to and including its end cell, 0 when none within max.
uint32_t GetJudgeProgramLength(const uint8_t* cells, size_t maxBytes);

}  // namespace hlcs::core
