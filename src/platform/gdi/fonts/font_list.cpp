// The font list of the system root: scanning C:\Windows\Fonts with FreeType, matching requests, installing fonts.
#include "gdi/fonts/font_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include FT_TRUETYPE_TABLES_H

#include "internal/sysroot.h"

namespace hlcs::font {
namespace {

struct FaceNameRow {
  const char16_t* windows;
  const char16_t* family;
};
constexpr FaceNameRow kFaceNames[] = {
#define HLCS_FACE_NAME(w, f) {w, f},
#include "gdi/fonts/face_names.def"
#undef HLCS_FACE_NAME
};

struct FontFileRow {
  const char* folder;
  const char* file;
};
constexpr FontFileRow kFontFiles[] = {
#define HLCS_FONT_FILE(d, f) {d, f},
#include "gdi/fonts/font_files.def"
#undef HLCS_FONT_FILE
};

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::u16string Latin(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out += char16_t(static_cast<unsigned char>(*s));
  return out;
}

struct Library {
  std::mutex mu;
  FT_Library lib = nullptr;
  std::string root;  // the root the list was read from
  std::shared_ptr<const std::vector<FontFace>> list;
  std::map<std::string, std::weak_ptr<OpenFace>> open;
  // The faces used last, kept open while drawing changes between a few fonts (newest first).
  std::vector<std::shared_ptr<OpenFace>> recent;
};

// How many faces stay open after their last user lets them go.
constexpr size_t kKeptFaces = 8;

// Keep - `f` made the newest of the kept faces; the face that falls out goes to `dropped`, to be let go after
// the lock (closing a face takes the lock).
void Keep(Library& l, const std::shared_ptr<OpenFace>& f, std::shared_ptr<OpenFace>& dropped) {
  auto at = std::find(l.recent.begin(), l.recent.end(), f);
  if (at == l.recent.end()) {
    if (l.recent.size() == kKeptFaces) {
      dropped = std::move(l.recent.back());
      l.recent.pop_back();
    }
    l.recent.insert(l.recent.begin(), f);
  } else {
    std::rotate(l.recent.begin(), at, at + 1);
  }
}

Library& L() {
  static Library* l = new Library;  // faces may close during exit
  return *l;
}

std::vector<FontFace> Scan(FT_Library lib, const std::string& folder) {
  std::vector<FontFace> out;
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    std::string path = folder + "/" + n;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &f) != 0) continue;
    if (f->family_name && FT_IS_SCALABLE(f)) {
      FontFace face;
      face.hostPath = path;
      face.family = Latin(f->family_name);
      face.style = Latin(f->style_name);
      face.bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
      face.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      face.fixedPitch = FT_IS_FIXED_WIDTH(f);
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
      face.serif = os2 ? (os2->sFamilyClass >> 8) >= 1 && (os2->sFamilyClass >> 8) <= 7
                       : face.family.find(u"Serif") != std::u16string::npos;
      out.push_back(std::move(face));
    }
    FT_Done_Face(f);
  }
  return out;
}

// The list and library, read again when the root changed (the kept faces go to `dropped`). Called with the
// lock held.
void Refresh(Library& l, std::vector<std::shared_ptr<OpenFace>>& dropped) {
  if (!l.lib && FT_Init_FreeType(&l.lib) != 0) l.lib = nullptr;
  std::string root = SysRoot();
  if (l.list && root == l.root) return;
  l.root = root;
  dropped.swap(l.recent);
  std::string folder;
  auto list = std::make_shared<std::vector<FontFace>>();
  if (l.lib && !root.empty() && MapPath(u"C:\\Windows\\Fonts", folder)) *list = Scan(l.lib, folder);
  l.list = std::move(list);
}

}  // namespace

OpenFace::~OpenFace() {
  if (face) {
    std::lock_guard<std::mutex> hold(L().mu);
    FT_Done_Face(face);
  }
}

std::shared_ptr<const std::vector<FontFace>> Fonts() {
  Library& l = L();
  std::vector<std::shared_ptr<OpenFace>> dropped;
  std::lock_guard<std::mutex> hold(l.mu);
  Refresh(l, dropped);
  return l.list;
}

std::u16string MapFaceName(std::u16string_view faceName) {
  // A leading '@' asks for vertical writing of the same face.
  if (!faceName.empty() && faceName[0] == u'@') faceName.remove_prefix(1);
  for (const auto& row : kFaceNames)
    if (SameName(row.windows, faceName)) return row.family;
  return std::u16string(faceName);
}

Match FindFont(std::u16string_view faceName, LONG weight, bool italic, BYTE pitchAndFamily) {
  Match m;
  auto list = Fonts();
  if (list->empty()) return m;
  std::u16string family = MapFaceName(faceName);
  auto has = [&](std::u16string_view fam) {
    for (const auto& f : *list)
      if (SameName(f.family, fam)) return true;
    return false;
  };
  if (!has(family)) {
    // A family named without its spaces ("LiberationSerif") is that family.
    auto squeeze = [](std::u16string_view n) {
      std::u16string out;
      for (char16_t c : n)
        if (c != u' ') out += c;
      return out;
    };
    std::u16string want = squeeze(family);
    for (const auto& f : *list)
      if (!want.empty() && SameName(squeeze(f.family), want)) {
        family = f.family;
        break;
      }
  }
  if (!has(family)) {
    BYTE ff = pitchAndFamily & 0xF0;
    if ((pitchAndFamily & 3) == FIXED_PITCH || ff == FF_MODERN) family = u"Liberation Mono";
    else if (ff == FF_ROMAN) family = u"Liberation Serif";
    else family = u"Liberation Sans";
    if (!has(family)) family = (*list)[0].family;
  }
  bool wantBold = weight >= FW_SEMIBOLD;
  const FontFace* best = nullptr;
  int bestScore = -1;
  for (const auto& f : *list) {
    if (!SameName(f.family, family)) continue;
    int score = (f.bold == wantBold ? 2 : 0) + (f.italic == italic ? 1 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = &f;
    }
  }
  m.simBold = wantBold && !best->bold;
  m.simItalic = italic && !best->italic;
  Library& l = L();
  std::shared_ptr<OpenFace> dropped;
  std::lock_guard<std::mutex> hold(l.mu);
  auto it = l.open.find(best->hostPath);
  if (it != l.open.end()) m.face = it->second.lock();
  if (!m.face) {
    auto f = std::make_shared<OpenFace>();
    if (!l.lib || FT_New_Face(l.lib, best->hostPath.c_str(), 0, &f->face) != 0) {
      f->face = nullptr;
      return Match{};
    }
    f->info = *best;
    l.open[best->hostPath] = f;
    m.face = f;
  }
  Keep(l, m.face, dropped);
  return m;
}

void ScaledMetrics(OpenFace& f, double em, TEXTMETRICW& tm) {
  tm = TEXTMETRICW{};
  FT_Face face = f.face;
  double units = face->units_per_EM ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double ascent = os2 ? os2->usWinAscent : face->ascender;
  double descent = os2 ? os2->usWinDescent : -face->descender;
  tm.tmAscent = LONG(std::lround(ascent * em / units));
  tm.tmDescent = LONG(std::lround(descent * em / units));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(em)));
  tm.tmExternalLeading = os2 ? std::max<LONG>(0, LONG(std::lround((os2->sTypoLineGap + os2->sTypoAscender -
                                                                   os2->sTypoDescender - ascent - descent) *
                                                                  em / units)))
                             : 0;
  tm.tmAveCharWidth = os2 ? LONG(std::lround(os2->xAvgCharWidth * em / units)) : LONG(em / 2);
  tm.tmMaxCharWidth = LONG(std::lround(face->max_advance_width * em / units));
  tm.tmWeight = f.info.bold ? FW_BOLD : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = f.info.italic;
  // The low bit set means variable pitch, as GDI reports it.
  tm.tmPitchAndFamily = BYTE((f.info.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                             (f.info.fixedPitch ? FF_MODERN : f.info.serif ? FF_ROMAN : FF_SWISS));
  tm.tmCharSet = ANSI_CHARSET;
}

double Advance(OpenFace& f, FT_UInt glyph, double em) {
  if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  double units = f.face->units_per_EM ? f.face->units_per_EM : 2048;
  return f.face->glyph->advance.x * em / units;
}

bool InstallFonts(const std::string& root) {
  std::string dir = root + "/c/Windows/Fonts";
  if (!MakeHostDirs(dir)) return false;
  for (const auto& row : kFontFiles) {
    std::string from = std::string(row.folder) + "/" + row.file, to = dir + "/" + row.file;
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || stat(to.c_str(), &st) == 0) continue;  // missing package, or there already
    // A hard link where the root shares the file system, else a symbolic link: both cost nothing.
    if (link(from.c_str(), to.c_str()) == 0 || symlink(from.c_str(), to.c_str()) == 0) continue;
    std::error_code ec;
    std::filesystem::copy_file(from, to, ec);
    if (ec) return false;
  }
  return true;
}

namespace {

// Every new root gets the machine's font files as it is made.
[[maybe_unused]] const bool g_fontsInNewRoots = AddRootSetUp(InstallFonts);

}  // namespace

}  // namespace hlcs::font
