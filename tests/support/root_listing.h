// A checksum listing of a machine root: what a refused input must leave exactly as it was.
#pragma once

#include <string>

namespace hlcs::test {

// RootListing - every folder and file below root, one a line in path order: the relative path, then for a file
// its size and a 64-bit FNV-1a checksum of its bytes, for a link its target. Two listings are equal when nothing
// below root was made, removed, renamed or written.
std::string RootListing(const std::string& root);

}  // namespace hlcs::test
