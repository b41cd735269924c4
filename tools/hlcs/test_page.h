// The test page hlcs print draws: every kind of drawing a printer's graphics library takes.
#pragma once

#include <string>

#include "win/windows.h"

namespace hlcs::tool {

// DrawTestPage - a frame round the printable area, a title, colour bars, pictures, lines and shapes drawn on a
// page of `dc`; false when a drawing call failed.
bool DrawTestPage(HDC dc, const std::u16string& printer);

}  // namespace hlcs::tool
