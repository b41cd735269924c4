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

// A font file's bytes mapped for FreeType, unmapped with the object.
class FontBytes {
 public:
  FontBytes() = default;
  ~FontBytes();
  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;
  // Map - the file's bytes; 0, or the errno of the failure (EINVAL for an empty file or one that is no regular file).
  int Map(const std::string& path);
  const FT_Byte* data() const { return static_cast<const FT_Byte*>(base_); }
  size_t size() const { return size_; }

 private:
  void* base_ = nullptr;
  size_t size_ = 0;
};

// A face opened with FreeType from the bytes it holds. FreeType faces are not thread-safe: hold `lock` while using
// `face`.
struct OpenFace {
  FontFace info;
  FontBytes bytes;
  FT_Face face = nullptr;
  std::mutex lock;
  ~OpenFace();
};

// The faces of the current root's C:\Windows\Fonts, read once per root (an empty list without a root, and one not
// kept when memory ran short while the folder was read). A file of the folder that cannot be read as a font is said
// once (OutputDebugString) as the folder is read; a face whose file turns out damaged when it is opened leaves the
// list.
HLCS_LAYER_API std::shared_ptr<const std::vector<FontFace>> Fonts();

// The font a request names: the family the face-name table maps the name to (or the name itself),
// else one chosen by pitch and family (FF_ROMAN serif, fixed pitch or FF_MODERN mono, else sans);
// then the closest weight and slant. Bold or italic the family lacks is simulated. A face whose file cannot be read as
// a font is said once (OutputDebugString) and left out: the next match is taken.
struct Match {
  std::shared_ptr<OpenFace> face;  // null when the machine has no fonts, or memory ran short
  bool simBold = false;
  bool simItalic = false;
  bool noMemory = false;  // the face, or the list, could not be had for lack of memory
};
HLCS_LAYER_API Match FindFont(std::u16string_view faceName, LONG weight, bool italic, BYTE pitchAndFamily);

// The family name a Windows face name maps to ("Arial" gives "Liberation Sans"), or the name.
HLCS_LAYER_API std::u16string MapFaceName(std::u16string_view faceName);

// Metrics of a face scaled to an em of emPixels device pixels (rounded as GDI rounds them).
HLCS_LAYER_API void ScaledMetrics(OpenFace& f, double emPixels, TEXTMETRICW& tm);
// FreeTypeAllocationsRefused - how many allocations FreeType was refused on the calling thread so far: compared before
// and after a FreeType call that failed, it tells a lack of memory from a damaged font (FreeType may call a font whose
// tables it had no memory for one of an unknown format).
HLCS_LAYER_API uint64_t FreeTypeAllocationsRefused();

// The advance of a character in device pixels at emPixels (unhinted), 0 when the face lacks it; with noMemory also 0,
// and *noMemory set, when FreeType had no memory to load it.
HLCS_LAYER_API double Advance(OpenFace& f, FT_UInt glyph, double emPixels, bool* noMemory = nullptr);

// The machine fact that makes the opening of one font file fail, as a test asks: "memory NAME" for a lack of memory,
// "damaged NAME" for a file that is no font (NAME the file's name in C:\Windows\Fonts). The folder's scan is not
// touched.
inline constexpr char kFontFaultFact[] = "gdi.font_fault";

// Puts the machine's font files into a root's C:\Windows\Fonts: hard links, else symbolic links, else copies, each
// placed whole under its name. A file another process placed meanwhile is taken when it holds the same bytes. False
// with the cause in why when a file cannot be placed.
HLCS_LAYER_API bool InstallFonts(const std::string& root, std::string& why);

}  // namespace hlcs::font
