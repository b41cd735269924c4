// Test interface of the job-code stand-in (TALJC64.DLL): refusals, failures and scripted item answers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobcode_abi.h"

namespace hlcs::standin::test {

// A scripted reading of an item, in place of its stored value: the flags JobCodeGetItemInfo
// answers, the value's bytes as they are (no zero added), and the needed size JobCodeGetItem
// reports (none: the bytes' size; a larger one is filled by repeating the bytes).
struct JobCodeItemAnswer {
  DWORD flags = kJobCodeItemHasValue;
  std::vector<BYTE> bytes{};
  std::optional<DWORD> needed{};
};

// The library-wide script. Errors are keyed by operation ("JobCodeOpen", "JobCodeGetItem", the
// slot names of JobCodeOps and JobCodeContextOps, and "JCGetInterface"), or by operation and number
// ("JobCodeGetItem:7", "JCGetInterface:517", "JobCodeTransform:2" by context type): the operation
// answers the code instead of working.
struct JobCodeScript {
  bool refuseLoad = false;                      // the library does not load (ERROR_DLL_INIT_FAILED)
  std::optional<std::vector<WORD>> versions{};  // the versions JCGetInterface gives; none: all it has
  DWORD attribute9 = 0;                         // attribute 9 of every handle
  std::map<std::string, DWORD> errors{};
  std::map<DWORD, JobCodeItemAnswer> items{};  // by item number
  // Scripted transform outputs by context type (flags unused): oversized or invalid answers.
  std::map<DWORD, JobCodeItemAnswer> transforms{};
};

// ScriptJobCode - replaces the library's script. The load refusal applies to the next load, the
// versions and errors of JCGetInterface to its next call, the rest to handles opened afterwards.
bool ScriptJobCode(const JobCodeScript& script);
// ClearJobCodeScript - the library answers from its store again, without failures.
bool ClearJobCodeScript();

// JobCodeStorePath - the file that holds a printer's items for the calling user.
std::u16string JobCodeStorePath(std::u16string_view printer);

// Utf16Bytes - a text's bytes as the library exchanges them, with its zero unless told otherwise.
std::vector<BYTE> Utf16Bytes(std::u16string_view text, bool withZero = true);

}  // namespace hlcs::standin::test
