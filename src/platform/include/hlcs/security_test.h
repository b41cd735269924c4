// Test controls of the security service: which user this process runs as.
#pragma once

#include "win/types.h"

// The identity of the current process, which tokens, access checks and named-object
// security answer from. Precedence, highest first:
//   1. HlcsSetProcessUser(user, admin) (user NULL clears it);
//   2. the environment: HLCS_USER (user name) and HLCS_ADMIN ("1" administrator, "0" not; any
//      other value it is set to, "" too, makes no administrator), each on its own;
//   3. the machine facts "user" and "admin" (machine-wide: every process sees a change).
// A forked test child calls HlcsSetProcessUser (or setenv) to act as a second user without
// changing the machine for its parent. Tokens opened earlier keep the identity they had.
// A user name no user can have (HlcsUserNameValid) is refused: FALSE, and the identity stays as it was.
HLCSAPI BOOL HlcsSetProcessUser(const char* user, int admin);
// HlcsUserNameValid - a UTF-8 name a user can have: one path component, that of the user's profile folder (1 to 256
// characters, no \ or /, not dots and blanks alone, none of the characters the file system refuses in a name). A
// process whose user name is not one has no profile folders.
HLCSAPI BOOL HlcsUserNameValid(const char* user);
