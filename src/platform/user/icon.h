// Icon and cursor pictures: what DrawIconEx draws from.
#pragma once

#include <vector>

#include "user/user_internal.h"

namespace hlcs::user {

struct IconPicture {
  int width = 0;
  int height = 0;
  WORD systemId = 0;             // a standard icon (IDI_*) or cursor: drawn from its id
  bool cursor = false;
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, top row first (empty for a standard one)
};

// The picture of an icon or cursor handle; false for an unknown handle.
bool IconPictureOf(HICON icon, IconPicture& out);

}  // namespace hlcs::user
