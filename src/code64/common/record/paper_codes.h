// Paper codes the core gives a meaning of its own, beside the standard codes of win/devmode.h.
#pragma once

#include <cstdint>

#include "win/devmode.h"

namespace hlcs::core {

constexpr uint32_t kPaperUserSize = DMPAPER_USER;  // the paper user size (pdmPaperFreeSize...)
constexpr uint32_t kPaperCustomFirst = 384;        // the ten custom-size slots
constexpr uint32_t kPaperCustomLast = 393;
constexpr uint32_t kPaperPrintUserSize = 448;  // the print user size (pdmPrintFreeSize...)
// Output papers (pdmOutPaperSize) beyond the paper codes.
constexpr uint32_t kPaperSameAsSource = 1024;   // the source paper
constexpr uint32_t kPaperStandardFirst = 1025;  // fit to the standard paper
constexpr uint32_t kPaperStandardLast = 1028;

}  // namespace hlcs::core
