// Fuzz target: arbitrary bytes as the plug-in INI beside the driver, listed for each plug-in category.
#include <stdlib.h>

#include <cstring>

#include "fuzz_root.h"
#include "storage/plugins.h"
#include "win/windows.h"

using namespace hlcs::core;

namespace {

bool g_ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_ready) {
    hlcs::fuzz::MakeRoot("plugins");
    CreateDirectoryW(u"C:\\drv", nullptr);
    g_ready = true;
  }
  const std::string path = hlcs::fuzz::RootPath() + "/c/drv/HLCSPLUG.ini";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  for (const char* category : {kFilterPluginCategory, kAuthPluginCategory, kUiControlPluginCategory}) {
    PluginList* list = EnumPlugins(category, "C:\\drv");
    for (uint32_t i = 0; list && i < list->count; ++i) {
      const PluginRecord* r = list->records[i];
      if (!r || !r->id || strlen(r->id) > 250) abort();
      // A path from the INI stays below the driver's directory.
      if (r->installPath && (std::strncmp(r->installPath, "C:\\drv\\", 7) != 0 ||
                             !IsLoadablePluginPath(r->installPath)))
        abort();
    }
    FreePluginList(list);
  }
  return 0;
}
