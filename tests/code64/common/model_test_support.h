// Test helpers for the model compiler: parsing texts, and a text description of a relocated image.
#pragma once

#include <memory>
#include <string>

#include "model/model_cache.h"
#include "model/model_reader.h"

namespace hlcs::test {

inline std::unique_ptr<core::ModelParseContext> Parse(const std::string& text) {
  return core::ParseModelBytes(text.data(), text.size());
}

// The sample model description's text.
std::string SampleModelText();

// DescribeImage - every item, option, rule and string reachable in a relocated image, one line each.
std::string DescribeImage(const uint8_t* image);

// Owns an image block.
struct ImageHolder {
  uint8_t* p = nullptr;
  explicit ImageHolder(uint8_t* image = nullptr) : p(image) {}
  ~ImageHolder() { core::FreeModelImage(p); }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;
};

}  // namespace hlcs::test
