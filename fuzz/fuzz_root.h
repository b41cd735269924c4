// The fuzz targets' machine: a fresh system root for the run, removed when the run ends, and the build's folders
// from the environment the fuzz tests set.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "hlcs/platform_test.h"

namespace hlcs::fuzz {

inline std::string& RootPath() {
  static std::string path;
  return path;
}

// MakeRoot - a new system root "/tmp/hlcs-fuzz-NAME-XXXXXX", made current and initialised; its path. Aborts
// when the machine cannot be made: every input would be run against nothing.
inline std::string MakeRoot(const char* name) {
  std::string tmpl = std::string("/tmp/hlcs-fuzz-") + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  RootPath() = tmpl;
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(RootPath(), ec);
  });
  HlcsSetSysRoot(tmpl.c_str());
  if (!HlcsInitSysRoot()) abort();
  return tmpl;
}

// Env - an environment variable, or the fallback when it is unset or empty.
inline std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace hlcs::fuzz
