// The machine's fonts: the font files of C:\Windows\Fonts in the system root, one list that the
// graphics engine, the window system and font enumeration read, and Windows face names mapped onto it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "win/gdi.h"

namespace hlcs::font {

// One face of one font file.
struct FontFace {
  std::string hostPath;
  std::u16string family;  // "Liberation Sans"
  std::u16string style;   // "Bold Italic"
  bool bold = false;
  bool italic = false;
  bool fixedPitch = false;
  bool serif = false;
};

// A face opened with FreeType. FreeType faces are not thread-safe: hold `lock` while using `face`.
struct OpenFace {
  FontFace info;
  FT_Face face = nullptr;
  std::mutex lock;
  ~OpenFace();
};

// The faces of the current root's C:\Windows\Fonts, read once per root (an empty list without a root).
HLCS_LAYER_API std::shared_ptr<const std::vector<FontFace>> Fonts();

// The font a request names: the family the face-name table maps the name to (or the name itself),
// else one chosen by pitch and family (FF_ROMAN serif, fixed pitch or FF_MODERN mono, else sans);
// then the closest weight and slant. Bold or italic the family lacks is simulated.
struct Match {
  std::shared_ptr<OpenFace> face;  // null only when the machine has no fonts
  bool simBold = false;
  bool simItalic = false;
};
HLCS_LAYER_API Match FindFont(std::u16string_view faceName, LONG weight, bool italic, BYTE pitchAndFamily);

// The family name a Windows face name maps to ("Arial" gives "Liberation Sans"), or the name.
HLCS_LAYER_API std::u16string MapFaceName(std::u16string_view faceName);

// Metrics of a face scaled to an em of emPixels device pixels (rounded as GDI rounds them).
HLCS_LAYER_API void ScaledMetrics(OpenFace& f, double emPixels, TEXTMETRICW& tm);
// The advance of a character in device pixels at emPixels (unhinted), 0 when the face lacks it.
HLCS_LAYER_API double Advance(OpenFace& f, FT_UInt glyph, double emPixels);

// Puts the machine's font files into a root's C:\Windows\Fonts: hard links, else symbolic links, else copies.
HLCS_LAYER_API bool InstallFonts(const std::string& root);

}  // namespace hlcs::font
