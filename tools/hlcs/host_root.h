// Shared pieces of the host command: exit codes, opening the emulated machine, texts.
#pragma once

#include <string>
#include <string_view>

#include "host_text.h"

namespace hlcs::tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// OpenRoot - makes the emulated machine current: $HLCS_SYSROOT, else
// $HOME/.local/share/hlcs/root. With create, a missing root is created and initialised;
// without it, a missing root is an error. False after printing a one-line error.
bool OpenRoot(bool create);

// ReadHostFile - a whole host file (a regular file, a pipe or a device) of at most maxBytes bytes into out;
// false with a one-line reason ("cannot read F: ...", "F is larger than N MiB") when it cannot be read whole.
bool ReadHostFile(const char* path, size_t maxBytes, std::string* out, std::string* why);
// CheckHostTarget - whether a host file can be written whole: its folder is there and may be written, and the file,
// when there, is a regular file; false with a one-line reason ("cannot write F: ...") otherwise.
bool CheckHostTarget(const std::string& path, std::string* why);
// WriteHostFileWhole - replaces a host file by the bytes: written aside in its folder, flushed, then renamed over
// it, so that a reader (or a kill) leaves the old file or the new one, whole. A failure leaves the old file as it
// was and nothing aside; false with a one-line reason.
bool WriteHostFileWhole(const std::string& path, const std::string& bytes, std::string* why);
// A size limit as people write it: "64 MiB", "1 MiB", "512 KiB".
std::string SizeText(size_t bytes);

// A one-line text for a Win32 error code the layer answered.
std::string ErrorText(unsigned long code);

// IsUtf8 - whether a command-line text is valid UTF-8 (names that are not are refused as bad usage).
bool IsUtf8(std::string_view text);

}  // namespace hlcs::tool
