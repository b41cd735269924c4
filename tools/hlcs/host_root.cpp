// Shared pieces of the host command: the system root it works on and error texts.
#include "host_root.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hlcs/platform_test.h"
#include "win/windows.h"

namespace hlcs::tool {

bool OpenRoot(bool create) {
  std::string root;
  if (const char* env = getenv("HLCS_SYSROOT"); env && *env) {
    root = env;
  } else if (const char* home = getenv("HOME"); home && *home) {
    root = std::string(home) + "/.local/share/hlcs/root";
  } else {
    fputs("hlcs: no system root: set HLCS_SYSROOT\n", stderr);
    return false;
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(root, ec);
  if (!ec) root = absolute.lexically_normal().string();
  struct stat st;
  bool exists = stat(root.c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "hlcs: system root %s is not a folder\n", root.c_str());
    return false;
  }
  if (!exists && !create) {
    fprintf(stderr, "hlcs: no system root at %s (set HLCS_SYSROOT or add a printer first)\n", root.c_str());
    return false;
  }
  if (!exists && !std::filesystem::create_directories(root, ec)) {
    fprintf(stderr, "hlcs: cannot create the system root %s: %s\n", root.c_str(), ec.message().c_str());
    return false;
  }
  if (!HlcsSetSysRoot(root.c_str()) || (create && !HlcsInitSysRoot())) {
    fprintf(stderr, "hlcs: cannot use the system root %s\n", root.c_str());
    return false;
  }
  return true;
}

std::string ErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "folder not found";
    case ERROR_ACCESS_DENIED: return "access denied (the machine's user is not an administrator)";
    case ERROR_MOD_NOT_FOUND: return "a driver module is missing from the module folder (build it, or set HLCS_MODULE_DIR)";
    case ERROR_INVALID_PRINTER_NAME: return "no such printer, or a name that cannot be used";
    case ERROR_PRINTER_ALREADY_EXISTS: return "a printer of that name exists already";
    case ERROR_FILE_CORRUPT:
      return std::string("the printer store in ") + HlcsGetSysRoot() + "/spooler is damaged (left as it is)";
    case ERROR_WRITE_FAULT: return "cannot write into the system root";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace hlcs::tool
