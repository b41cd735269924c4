// The font list of the system root: scanning C:\Windows\Fonts with FreeType, matching requests, installing fonts.
#include "gdi/fonts/font_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include FT_ERRORS_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include "internal/machine.h"
#include "internal/sysroot.h"
#include "win/kernel.h"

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

// FreeType's memory: the C heap, with every allocation it is refused counted on the calling thread, so that a call that
// fails can be told apart as one memory failed for (FreeType itself may then say a font's format is unknown).
thread_local uint64_t t_refusedAllocations = 0;

void* FreeTypeAlloc(FT_Memory, long size) {
  void* block = malloc(size_t(size));
  if (!block) ++t_refusedAllocations;
  return block;
}
void FreeTypeFree(FT_Memory, void* block) { free(block); }
void* FreeTypeRealloc(FT_Memory, long, long size, void* block) {
  void* moved = realloc(block, size_t(size));
  if (!moved) ++t_refusedAllocations;
  return moved;
}
FT_MemoryRec_ g_freeTypeMemory{nullptr, FreeTypeAlloc, FreeTypeFree, FreeTypeRealloc};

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

// How a font file opened with FreeType.
enum class FaceOpen { kOpened, kNoMemory, kDamaged };

// InjectedFault - the fault the machine's font fault fact asks for the file at `path`, if any.
bool InjectedFault(const std::string& path, FaceOpen& fault) {
  const std::string fact = MachineString(kFontFaultFact);
  const size_t space = fact.find(' ');
  if (space == std::string::npos) return false;
  const std::string kind = fact.substr(0, space), name = fact.substr(space + 1);
  if (path.size() <= name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0 ||
      path[path.size() - name.size() - 1] != '/')
    return false;
  if (kind == "memory") fault = FaceOpen::kNoMemory;
  else if (kind == "damaged") fault = FaceOpen::kDamaged;
  else return false;
  return true;
}

// OpenFile - the first face of a font file, from its bytes mapped here (FreeType would say a file it had no memory to
// map or read as one of an unknown format); a failure for lack of memory told apart from a file that is no font.
FaceOpen OpenFile(FT_Library lib, const std::string& path, FontBytes& bytes, FT_Face& face) {
  face = nullptr;
  if (const int err = bytes.Map(path); err != 0) return err == ENOMEM ? FaceOpen::kNoMemory : FaceOpen::kDamaged;
  const uint64_t refused = FreeTypeAllocationsRefused();
  const FT_Error e = FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face);
  if (e == FT_Err_Ok) return FaceOpen::kOpened;
  face = nullptr;
  return e == FT_Err_Out_Of_Memory || FreeTypeAllocationsRefused() != refused ? FaceOpen::kNoMemory
                                                                               : FaceOpen::kDamaged;
}

// Scan - the faces of a fonts folder, and its files that cannot be read as fonts into `damaged`; false when memory ran
// short for one (the list would lack it).
bool Scan(FT_Library lib, const std::string& folder, std::vector<FontFace>& out, std::vector<std::string>& damaged) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && e->d_type != DT_DIR) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    std::string path = folder + "/" + n;
    FontBytes bytes;
    FT_Face f = nullptr;
    const FaceOpen opened = OpenFile(lib, path, bytes, f);
    if (opened == FaceOpen::kNoMemory) return false;
    if (opened != FaceOpen::kOpened) {
      damaged.push_back(path);
      continue;
    }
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
  return true;
}

// The list and library, read again when the root changed (the kept faces go to `dropped`, the files the new list's scan
// found damaged to `damaged`); false, with nothing kept, when memory ran short. Called with the lock held.
bool Refresh(Library& l, std::vector<std::shared_ptr<OpenFace>>& dropped, std::vector<std::string>& damaged) {
  if (!l.lib) {
    if (FT_New_Library(&g_freeTypeMemory, &l.lib) != FT_Err_Ok) {
      l.lib = nullptr;
      return false;
    }
    FT_Add_Default_Modules(l.lib);
    FT_Set_Default_Properties(l.lib);
  }
  std::string root = SysRoot();
  if (l.list && root == l.root) return true;
  dropped.swap(l.recent);
  l.list.reset();
  std::string folder;
  auto list = std::make_shared<std::vector<FontFace>>();
  std::vector<std::string> found;
  if (!root.empty() && MapPath(u"C:\\Windows\\Fonts", folder) && !Scan(l.lib, folder, *list, found)) return false;
  l.root = root;
  l.list = std::move(list);
  damaged = std::move(found);
  return true;
}

// Choose - the face of the list a request is matched to (the list is not empty).
const FontFace& Choose(const std::vector<FontFace>& list, std::u16string_view faceName, LONG weight, bool italic,
                       BYTE pitchAndFamily) {
  std::u16string family = MapFaceName(faceName);
  auto has = [&](std::u16string_view fam) {
    for (const auto& f : list)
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
    for (const auto& f : list)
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
    if (!has(family)) family = list[0].family;
  }
  bool wantBold = weight >= FW_SEMIBOLD;
  const FontFace* best = nullptr;
  int bestScore = -1;
  for (const auto& f : list) {
    if (!SameName(f.family, family)) continue;
    int score = (f.bold == wantBold ? 2 : 0) + (f.italic == italic ? 1 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = &f;
    }
  }
  return *best;
}

// LeaveOut - a face whose file is damaged taken off the list, so that no later match takes it. Called with the lock
// held.
void LeaveOut(Library& l, const std::string& hostPath) {
  auto list = std::make_shared<std::vector<FontFace>>(*l.list);
  std::erase_if(*list, [&](const FontFace& f) { return f.hostPath == hostPath; });
  l.list = std::move(list);
}

// SayDamaged - the one line about a font file that is no font, for the process's debugger.
void SayDamaged(const std::string& hostPath) {
  std::u16string win;
  if (!HostToWinPath(hostPath, win)) win = FromUtf8(hostPath);
  const std::u16string line = u"the font file " + win + u" cannot be read as a font: the next matching font is used";
  OutputDebugStringW(line.c_str());
}

// SaidAfterLock - the font files found damaged while the lock is held, each said once the lock is let go (declared
// before the lock's holder, it ends after it).
struct SaidAfterLock {
  std::vector<std::string> files;
  ~SaidAfterLock() {
    try {
      for (const std::string& f : files) SayDamaged(f);
    } catch (const std::bad_alloc&) {  // the line is not said
    }
  }
};

}  // namespace

uint64_t FreeTypeAllocationsRefused() { return t_refusedAllocations; }

FontBytes::~FontBytes() {
  if (base_) munmap(base_, size_);
}

int FontBytes::Map(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) || st.st_size <= 0 ? EINVAL : 0;
  if (err == 0) {
    void* base = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED) {
      err = errno;
    } else {
      base_ = base;
      size_ = size_t(st.st_size);
    }
  }
  close(fd);
  return err;
}

OpenFace::~OpenFace() {
  if (face) {
    std::lock_guard<std::mutex> hold(L().mu);
    FT_Done_Face(face);
  }
}

std::shared_ptr<const std::vector<FontFace>> Fonts() {
  Library& l = L();
  SaidAfterLock damaged;
  std::vector<std::shared_ptr<OpenFace>> dropped;
  std::lock_guard<std::mutex> hold(l.mu);
  if (!Refresh(l, dropped, damaged.files)) return std::make_shared<const std::vector<FontFace>>();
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
  Library& l = L();
  for (;;) {
    Match m;
    // Said once the lock is let go: a face damaged now is off the list, and the next match is looked for.
    SaidAfterLock damaged;
    {
      // Faces let go here close (taking the lock) once it is let go: declared before its holder, they end after it,
      // on an exception too.
      std::vector<std::shared_ptr<OpenFace>> dropped;
      std::shared_ptr<OpenFace> fellOut, made;
      std::lock_guard<std::mutex> hold(l.mu);
      if (!Refresh(l, dropped, damaged.files)) {
        m.noMemory = true;
        return m;
      }
      const std::shared_ptr<const std::vector<FontFace>> list = l.list;
      if (list->empty()) return m;
      const FontFace& best = Choose(*list, faceName, weight, italic, pitchAndFamily);
      m.simBold = weight >= FW_SEMIBOLD && !best.bold;
      m.simItalic = italic && !best.italic;
      auto it = l.open.find(best.hostPath);
      if (it != l.open.end()) m.face = it->second.lock();
      if (!m.face) {
        made = std::make_shared<OpenFace>();
        OpenFace* const f = made.get();
        FaceOpen opened = FaceOpen::kOpened;
        if (!InjectedFault(best.hostPath, opened)) opened = OpenFile(l.lib, best.hostPath, f->bytes, f->face);
        if (opened == FaceOpen::kNoMemory) {
          m = Match{};
          m.noMemory = true;
          return m;
        }
        if (opened == FaceOpen::kOpened) {
          f->info = best;
          l.open[best.hostPath] = made;
          m.face = made;
        } else {
          damaged.files.push_back(best.hostPath);
          LeaveOut(l, best.hostPath);
        }
      }
      if (m.face) {
        Keep(l, m.face, fellOut);
        return m;
      }
    }
  }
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

double Advance(OpenFace& f, FT_UInt glyph, double em, bool* noMemory) {
  const uint64_t refused = FreeTypeAllocationsRefused();
  if (const FT_Error e = FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING); e != FT_Err_Ok) {
    if (noMemory && (e == FT_Err_Out_Of_Memory || FreeTypeAllocationsRefused() != refused)) *noMemory = true;
    return 0;
  }
  double units = f.face->units_per_EM ? f.face->units_per_EM : 2048;
  return f.face->glyph->advance.x * em / units;
}

namespace {

// SameBytes - whether two files hold the same bytes (one file under two names does).
bool SameBytes(const std::string& a, const std::string& b) {
  struct File {
    int fd;
    ~File() {
      if (fd >= 0) close(fd);
    }
  } fa{open(a.c_str(), O_RDONLY | O_CLOEXEC)}, fb{open(b.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat sa {}, sb {};
  if (fa.fd < 0 || fb.fd < 0 || fstat(fa.fd, &sa) != 0 || fstat(fb.fd, &sb) != 0 || !S_ISREG(sa.st_mode) ||
      !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
    return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  constexpr size_t kPiece = size_t(64) << 10;
  std::vector<char> pa(kPiece), pb(kPiece);
  for (off_t at = 0; at < sa.st_size;) {
    const ssize_t na = pread(fa.fd, pa.data(), kPiece, at), nb = pread(fb.fd, pb.data(), kPiece, at);
    if (na <= 0 || na != nb || std::memcmp(pa.data(), pb.data(), size_t(na)) != 0) return false;
    at += na;
  }
  return true;
}

// Place - a font file put at `to` whole, in one step: a hard link where the root shares the file system, else a
// symbolic link (both cost nothing), else a copy written aside (under a dotted name, which the fonts scan skips) and
// linked into place. 0, or the errno of the failure (EEXIST: a file stands there already).
int Place(const std::string& from, const std::string& to, const std::string& dir, const char* file) {
  if (link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  if (symlink(from.c_str(), to.c_str()) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const std::string aside = dir + "/." + file + "." + std::to_string(getpid());
  std::error_code ec;
  std::filesystem::copy_file(from, aside, std::filesystem::copy_options::overwrite_existing, ec);
  int err = ec ? ec.value() : 0;
  if (!ec && link(aside.c_str(), to.c_str()) != 0) err = errno;
  unlink(aside.c_str());
  return err;
}

}  // namespace

bool InstallFonts(const std::string& root, std::string& why) {
  std::string dir = root + "/c/Windows/Fonts";
  errno = 0;
  if (!MakeHostDirs(dir)) {
    why = "cannot make the folder " + dir + ": " + (errno ? std::strerror(errno) : "a file stands in its way");
    return false;
  }
  for (const auto& row : kFontFiles) {
    std::string from = std::string(row.folder) + "/" + row.file, to = dir + "/" + row.file;
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || stat(to.c_str(), &st) == 0) continue;  // missing package, or there already
    const int err = Place(from, to, dir, row.file);
    // Another process making the same root may have placed the file first.
    if (err == 0 || (err == EEXIST && SameBytes(from, to))) continue;
    why = err == EEXIST ? to + " is in the way: it does not hold the bytes of " + from
                        : "cannot put the font file " + from + " at " + to + ": " + std::strerror(err);
    return false;
  }
  return true;
}

namespace {

// Every new root gets the machine's font files as it is made.
[[maybe_unused]] const bool g_fontsInNewRoots = AddRootSetUp(InstallFonts);

}  // namespace

}  // namespace hlcs::font
