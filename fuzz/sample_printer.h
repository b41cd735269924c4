// The fuzz targets' printer: the sample model installed on the run's machine.
#pragma once

#include <stdlib.h>

#include <string>

#include "fuzz_root.h"
#include "printer_install.h"

namespace hlcs::fuzz {

// InstallSamplePrinter - the sample model installed under the name with the build's driver files; aborts when it
// cannot be, as every input would be run against nothing.
inline void InstallSamplePrinter(const char* name = "Fuzz") {
  const std::string model = Env("HLCS_SOURCE_DIR", ".") + "/samples/models/TV15C170.dat";
  if (hlcs::install::InstallPrinter(name, model.c_str(), nullptr, Env("HLCS_MODULE_DIR", ".").c_str()) !=
      ERROR_SUCCESS)
    abort();
}

}  // namespace hlcs::fuzz
