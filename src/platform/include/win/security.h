// Security identifiers, ACLs, security descriptors, tokens and access checks.
#pragma once

#include "win/types.h"
