// Reading a module file's resource table without loading the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlcs::mod {

// ReadResourceTableOfFile - the resource table of a module file, copied out of its bytes and checked; false when
// the file is not a module or carries no valid table. Nothing of the file runs.
bool ReadResourceTableOfFile(const std::string& host, std::vector<uint8_t>& table);

}  // namespace hlcs::mod
