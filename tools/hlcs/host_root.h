// Shared pieces of the host command: opening the emulated machine, bounded reads of host files, texts.
#pragma once

#include <string>
#include <string_view>

#include "host_error.h"
#include "host_text.h"

namespace hlcs::tool {

// OpenRoot - makes the emulated machine current: $HLCS_SYSROOT, else
// $HOME/.local/share/hlcs/root. With create, a missing root is created and initialised;
// without it, a missing root is an error. False after printing a one-line error.
bool OpenRoot(bool create);

// ReadHostFile - a whole host file (a regular file, a pipe or a device) of at most maxBytes bytes into out;
// false with a one-line reason ("cannot read F: ...", "F is larger than N MiB") when it cannot be read whole.
bool ReadHostFile(const char* path, size_t maxBytes, std::string* out, std::string* why);
// A size limit as people write it: "64 MiB", "1 MiB", "512 KiB".
std::string SizeText(size_t bytes);

// IsUtf8 - whether a command-line text is valid UTF-8 (names that are not are refused as bad usage).
bool IsUtf8(std::string_view text);

}  // namespace hlcs::tool
