// Who the calling thread or a token stands for: the user whose name, profile and folders the layer answers.
#pragma once

#include <string>

#include "internal/sysroot.h"

namespace hlcs {

// ThreadUserName - the user the calling thread acts as. The built-in answer is the
// machine's current user (machine fact "user"); the security service may supply a
// stronger definition that follows impersonation.
HLCS_LAYER_API std::u16string ThreadUserName();

// TokenUserName - the user a token stands for; false with the last error set when
// the handle is no token. The built-in answer takes any handle other than NULL and
// INVALID_HANDLE_VALUE for a token of the current user; the security service may
// supply a stronger definition.
HLCS_LAYER_API bool TokenUserName(HANDLE token, std::u16string& user);

// ProfileDirOf - "C:\Users\<user>", or the system profile for the SYSTEM account.
HLCS_LAYER_API std::u16string ProfileDirOf(const std::u16string& user);

}  // namespace hlcs
