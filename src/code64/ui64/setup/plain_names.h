// File names taken from files others may write (server INIs, shared and per-user INIs, bundles): a plain name
// stays in the folder it is joined to.
#pragma once

#include "base/file_names.h"

namespace hlcs::ui {

// IsInvalidNameChar - '"', '*', '/', '<', '>', '?', '\' and '|'.
int IsInvalidNameChar(char16_t c);
// IsPlainFileName - a name of one file of its folder (base/file_names.h).
using core::IsPlainFileName;

}  // namespace hlcs::ui
