// File names taken from files others may write (server INIs, shared and per-user INIs, bundles): a plain name
// stays in the folder it is joined to.
#pragma once

namespace hlcs::ui {

// IsInvalidNameChar - '"', '*', '/', '<', '>', '?', '\' and '|'.
int IsInvalidNameChar(char16_t c);
// IsPlainFileName - a name of one file of its folder: not empty, not "." or "..", no path or drive separator, no
// control character and no character a file name cannot hold.
int IsPlainFileName(const char16_t* name);

}  // namespace hlcs::ui
