// Who the calling thread or a token stands for: the user whose name, profile and folders the layer answers.
#pragma once

#include <string>

#include "internal/sysroot.h"

namespace hlcs {

// ThreadUserName - the user the calling thread acts as (its impersonation, else the
// process's user: HlcsSetProcessUser, HLCS_USER, or the machine fact "user").
HLCS_LAYER_API std::u16string ThreadUserName();

// TokenUserName - the user a token stands for; false with ERROR_INVALID_HANDLE when
// the handle is no token.
HLCS_LAYER_API bool TokenUserName(HANDLE token, std::u16string& user);

// ProfileDirOf - "C:\Users\<user>", or the system profile for the SYSTEM account.
HLCS_LAYER_API std::u16string ProfileDirOf(const std::u16string& user);

}  // namespace hlcs
