// Who the calling thread or a token stands for: the user whose name, profile and folders the layer answers.
#pragma once

#include <string>
#include <string_view>

#include "internal/sysroot.h"

namespace hlcs {

// ThreadUserName - the user the calling thread acts as (its impersonation, else the
// process's user: HlcsSetProcessUser, HLCS_USER, or the machine fact "user").
HLCS_LAYER_API std::u16string ThreadUserName();

// TokenUserName - the user a token stands for; false with ERROR_INVALID_HANDLE when
// the handle is no token.
HLCS_LAYER_API bool TokenUserName(HANDLE token, std::u16string& user);

// ValidUserName - a name a user can have: one path component, that of the user's profile folder. 1 to 256
// characters, no separator, not ending in a dot or a blank (which a path drops: "x." names x's folder; "." and ".."
// among them), and none of the characters the file system refuses in a name (controls, < > : " | ? *).
HLCS_LAYER_API bool ValidUserName(std::u16string_view user);

// ProfileDirOf - "C:\Users\<user>", or the system profile for the SYSTEM account; empty for a name no user can have
// (ValidUserName), so that no per-user path is made of it.
HLCS_LAYER_API std::u16string ProfileDirOf(const std::u16string& user);

}  // namespace hlcs
