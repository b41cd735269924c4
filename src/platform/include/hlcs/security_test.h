// Test controls of the security service: which user this process runs as.
#pragma once

#include "win/types.h"

// The identity of the current process, which tokens, access checks and named-object
// security answer from. Precedence, highest first:
//   1. HlcsSetProcessUser(user, admin) (user NULL clears it);
//   2. the environment: HLCS_USER (user name) and HLCS_ADMIN ("1" administrator, "0" not),
//      each on its own;
//   3. the machine facts "user" and "admin" (machine-wide: every process sees a change).
// A forked test child calls HlcsSetProcessUser (or setenv) to act as a second user without
// changing the machine for its parent. Tokens opened earlier keep the identity they had.
HLCSAPI void HlcsSetProcessUser(const char* user, int admin);
