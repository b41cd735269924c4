// Paper, command-group and font statements: printable areas, paper sizes and lists, command groups, font lists.
#pragma once

#include <cstdint>

#include "model/model_parse.h"

namespace hlcs::core {

int OnPageValue(ModelParseContext&, ModelStatement&);
int OnPageMMValue(ModelParseContext&, ModelStatement&);
int OnSlotPaper(ModelParseContext&, ModelStatement&);
int OnTTFS(ModelParseContext&, ModelStatement&);
int OnCommandGroup(ModelParseContext&, ModelStatement&);
int OnCommandString(ModelParseContext&, ModelStatement&);
int OnDeviceFonts(ModelParseContext&, ModelStatement&);
int OnFontCartridge(ModelParseContext&, ModelStatement&);

}  // namespace hlcs::core
