// hlcs job decode FILE - reads a job file back into its records, PJL text and drawing commands.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_root.h"
#include "jobstream.h"

using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;

int RunJobCommand(int argc, char** argv) {
  if (argc != 3 || strcmp(argv[1], "decode") != 0) {
    fputs("usage: hlcs job decode FILE\n", stderr);
    return kExitUsage;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    fprintf(stderr, "hlcs job decode: cannot read %s\n", argv[2]);
    return kExitFailed;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string dump;
  hlcs::jobstream::Error err;
  if (!hlcs::jobstream::Decode(bytes.data(), bytes.size(), dump, err)) {
    fprintf(stderr, "hlcs job decode: %s: malformed at byte %llu: %s\n", argv[2], (unsigned long long)err.offset,
            err.message.c_str());
    return kExitFailed;
  }
  fwrite(dump.data(), 1, dump.size(), stdout);
  return kExitOk;
}
