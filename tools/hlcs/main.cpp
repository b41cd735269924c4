// hlcs - the host command: installs printers into the emulated machine and drives the driver.
#include <cstdio>
#include <cstring>

#include "hlcs/platform_test.h"

namespace {

void Usage(FILE* out) {
  fputs(
      "usage: hlcs COMMAND [ARGS]\n"
      "\n"
      "commands:\n"
      "  printer add NAME --model FILE [--port FILE]   install a printer from a model description\n"
      "  printer list                                  list the installed printers\n"
      "  printer remove NAME                           remove a printer\n"
      "\n"
      "The emulated machine lives in $HLCS_SYSROOT.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  fprintf(stderr, "hlcs: unknown command '%s' (see hlcs --help)\n", argv[1]);
  return 2;
}
