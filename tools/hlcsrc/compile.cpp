// Manifest, string-file and bitmap parsing, and encoding of the resource table.
#include "compile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "module/resource_format.h"

namespace hlcsrc {
namespace resfmt = hlcs::resfmt;
namespace {

// Turns a manifest of resource statements into one binary table, and that table into C++ source.
// Compile walks the manifest line by line, hands each input to the reader for its kind and
// collects Resource records. String texts wait in a map per language until the whole manifest is
// read, because one string block can draw on several files. EncodeTable then lays the records out
// as header, entries, names and data, and EmitSource prints those bytes as an array. Bad input
// ends in a thrown Error, so a caller gets either a whole result or none.
constexpr uint16_t kRtBitmap = 2, kRtString = 6, kRtRcdata = 10, kRtVersion = 16;

// The error names the place that asked for the file, `from` and its line, so that a wrong path can
// be found in the manifest.
std::string ReadFile(const std::string& path, const std::string& from, int line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(from, line, "cannot read input file '" + path + "'");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A string of nothing but blanks gives an empty one, which the callers rely on to spot blank lines
// and absent arguments.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The lines of a text file, without CR and without a leading UTF-8 byte-order mark.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  // A search from the end limited to position 0 can match only at the start, so this is a prefix
  // test.
  size_t from = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (char c : std::string_view(text).substr(from)) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A last line without a newline still counts, while a text that ends in a newline gets no extra
  // empty line.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// "<dir of manifest>/<relative>" unless relative is absolute.
std::string Relative(const std::string& manifest, const std::string& rel) {
  if (!rel.empty() && rel[0] == '/') return rel;
  size_t slash = manifest.rfind('/');
  // The slash stays with the directory: "res/app.txt" and "logo.bmp" give "res/logo.bmp".
  return slash == std::string::npos ? rel : manifest.substr(0, slash + 1) + rel;
}

ResId ParseId(const std::string& file, int line, const std::string& s) {
  ResId id;
  if (s.empty()) Fail(file, line, "missing resource id");
  // A leading digit commits the id to being a number, so "12abc" is an error and not a name. Zero
  // is refused because it marks a ResId whose number is not set.
  if (s[0] >= '0' && s[0] <= '9') {
    uint32_t n = 0;
    if (!ParseNumber(s, n) || n == 0 || n > 0xFFFF) Fail(file, line, "bad resource id '" + s + "' (1 to 65535 or a name)");
    id.number = uint16_t(n);
    return id;
  }
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!ok) Fail(file, line, "bad resource id '" + s + "' (letters, digits, '_', '.', '-')");
    // Storing names in upper case makes SameId blind to case: "logo" and "LOGO" count as the same
    // resource.
    id.name.push_back(char16_t(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  if (id.name.size() > 255) Fail(file, line, "resource name longer than 255 characters");
  return id;
}

// One string file into the id -> text map of its language.
void ReadStrings(const std::string& path, const std::string& text, std::map<uint16_t, std::u16string>& out) {
  int n = 0;
  for (const std::string& raw : Lines(text)) {
    ++n;
    if (raw.empty() || raw[0] == '#') continue;
    size_t tab = raw.find('\t');
    if (tab == std::string::npos) Fail(path, n, "expected '<id><TAB><text>'");
    uint32_t id = 0;
    std::string idText = Trim(raw.substr(0, tab));
    // The digits are checked first because ParseNumber alone would also take the 0x form.
    if (idText.empty() || !std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !ParseNumber(idText, id) || id > 0xFFFF)
      Fail(path, n, "bad string id '" + idText + "' (0 to 65535)");
    std::string value;
    // The text is not trimmed: blanks after the first tab, and further tabs, belong to the string.
    const std::string body = raw.substr(tab + 1);
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] != '\\') {
        value += body[i];
        continue;
      }
      if (++i >= body.size()) Fail(path, n, "'\\' at the end of the line");
      switch (body[i]) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case '\\': value += '\\'; break;
        default: Fail(path, n, std::string("unknown escape '\\") + body[i] + "'");
      }
    }
    std::u16string wide = Utf8ToUtf16(path, n, value);
    // StringBlock writes the length as 16 bits, counted in UTF-16 units, so a longer text could
    // not be stored.
    if (wide.size() > 0xFFFF) Fail(path, n, "string longer than 65535 characters");
    // emplace keeps the first entry and reports the clash. The map is shared by all string files
    // of one language, so a repeat in another file is caught too.
    if (!out.emplace(uint16_t(id), wide).second) Fail(path, n, "string id " + idText + " given twice");
  }
}

// Does no bounds check: the caller must know that four bytes follow `at`.
uint32_t Le32(const std::string& b, size_t at) {
  return resfmt::Get32(reinterpret_cast<const uint8_t*>(b.data() + at));
}

// A .bmp file as Windows keeps a bitmap resource: the DIB without its 14-byte file header,
// the pixels right after the colour table.
std::vector<uint8_t> ReadBitmap(const std::string& path, const std::string& bytes) {
  // The 14-byte file header and the 40-byte info header must both be there; the fixed offsets read
  // below all lie within these 54 bytes.
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') Fail(path, 0, "not a BMP file");
  uint32_t offBits = Le32(bytes, 10), hdr = Le32(bytes, 14);
  if (hdr < 40 || 14 + size_t(hdr) > bytes.size()) Fail(path, 0, "unsupported BMP header (needs BITMAPINFOHEADER or later)");
  int32_t width = int32_t(Le32(bytes, 18)), height = int32_t(Le32(bytes, 22));
  uint16_t bpp = resfmt::Get16(reinterpret_cast<const uint8_t*>(bytes.data() + 28));
  uint32_t compression = Le32(bytes, 30), clrUsed = Le32(bytes, 46);
  // A negative height is valid and means rows stored top down. INT32_MIN is refused because it has
  // no positive counterpart.
  if (width <= 0 || height == 0 || height == INT32_MIN) Fail(path, 0, "bad BMP dimensions");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Fail(path, 0, "bad BMP bit count");
  // A zero colour count means the full palette up to 8 bits a pixel: 4 bits give 16 colours, a
  // table of 64 bytes. Deeper bitmaps then have no table.
  size_t colours = clrUsed ? clrUsed : (bpp <= 8 ? (1u << bpp) : 0);
  // With compression 3 (BI_BITFIELDS) a 40-byte header is followed by three 4-byte colour masks;
  // longer headers hold the masks themselves.
  size_t table = colours * 4 + (compression == 3 && hdr == 40 ? 12 : 0);
  size_t head = 14 + size_t(hdr) + table;
  // Pixels may start later than the end of the table but not inside it. A gap between the two is
  // dropped, since the copy takes the head and the pixels separately.
  if (head > bytes.size() || offBits < head || offBits > bytes.size()) Fail(path, 0, "truncated BMP file");
  std::vector<uint8_t> out(bytes.begin() + 14, bytes.begin() + head);
  out.insert(out.end(), bytes.begin() + offBits, bytes.end());
  // Only uncompressed pixels have a size that follows from the dimensions, so other formats go
  // without this check.
  if (compression == 0) {
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes of which 30 carry pixels.
    size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    size_t rows = size_t(height < 0 ? -int64_t(height) : height);
    if (out.size() < hdr + table + stride * rows) Fail(path, 0, "truncated BMP pixels");
  }
  return out;
}

// A block holds 16 consecutive ids and blocks count from 1. Id 1000 falls in block 1000 / 16 + 1 =
// 63, which starts at 62 * 16 = 992, so its text is in slot 8. An id without text still writes a
// zero length, because a reader finds a slot by stepping over the ones before it.
std::vector<uint8_t> StringBlock(const std::map<uint16_t, std::u16string>& strings, uint16_t block) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 16; ++i) {
    uint32_t id = uint32_t(block - 1) * 16 + i;
    auto it = strings.find(uint16_t(id));
    std::u16string s = (id <= 0xFFFF && it != strings.end()) ? it->second : u"";
    Put16(out, uint32_t(s.size()));
    for (char16_t c : s) Put16(out, c);
  }
  return out;
}

bool SameId(const ResId& a, const ResId& b) { return a.number == b.number && a.name == b.name; }

}  // namespace

void Fail(const std::string& file, int line, const std::string& message) {
  throw Error(file + (line ? ":" + std::to_string(line) : std::string()) + ": " + message);
}

bool ParseNumber(const std::string& s, uint32_t& out) {
  if (s.empty()) return false;
  int base = 10;
  size_t i = 0;
  // Needing more than two characters makes a bare "0x" fail on its 'x'. A leading zero alone does
  // not mean octal: "010" is 10.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, i = 2;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) return false;
    v = v * base + d;
    // Testing after each digit keeps v within 32 bits, so the next multiplication cannot overflow
    // the 64-bit value however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  out = uint32_t(v);
  return true;
}

std::u16string Utf8ToUtf16(const std::string& file, int line, const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Refuses a byte that cannot start a sequence, and a sequence that runs past the end of the
    // text, before the loop below reads its other bytes.
    if (extra < 0 || i + extra >= s.size() + (extra ? 0 : 1)) Fail(file, line, "bad UTF-8 text");
    uint32_t c = extra ? b & (0x3F >> extra) : b;
    for (int k = 1; k <= extra; ++k) {
      uint8_t t = uint8_t(s[i + k]);
      if ((t & 0xC0) != 0x80) Fail(file, line, "bad UTF-8 text");
      c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses values written with more bytes than needed (C0 80 decodes to 0, below the 0x80
    // minimum for two bytes), values beyond Unicode and lone surrogates.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Fail(file, line, "bad UTF-8 text");
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
      // lower bits 0x200 give DE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

std::vector<Resource> Compile(const std::string& manifestPath, std::vector<std::string>& inputs) {
  inputs.push_back(manifestPath);
  std::string text = ReadFile(manifestPath, manifestPath, 0);
  std::map<uint16_t, std::map<uint16_t, std::u16string>> strings;  // language -> id -> text
  std::vector<Resource> out;
  bool haveVersion = false;
  uint16_t nextIcon = 1, nextCursor = 1;  // image ids of icon and cursor files
  int n = 0;
  for (const std::string& raw : Lines(text)) {
    ++n;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb, arg;
    words >> verb >> arg;
    std::string file;
    // The rest of the line is the path, so it may contain blanks. VERSION and DIALOGS take theirs
    // from the single word after the verb, so a blank there is an error.
    std::getline(words, file);
    file = Trim(file);
    static const std::set<std::string> verbs = {"STRINGS", "BITMAP", "RCDATA", "VERSION", "DIALOGS", "ICON", "CURSOR"};
    if (!verbs.count(verb))
      Fail(manifestPath, n, "unknown statement '" + verb + "' (STRINGS, BITMAP, RCDATA, VERSION, DIALOGS, ICON or CURSOR)");
    if (verb == "VERSION" || verb == "DIALOGS") {
      if (arg.empty() || !file.empty()) Fail(manifestPath, n, "expected '" + verb + " <file>'");
      file = arg;
    } else if (arg.empty() || file.empty()) {
      Fail(manifestPath, n, "expected '" + verb + (verb == "STRINGS" ? " <language-hex> <file>'" : " <id> <file>'"));
    }
    std::string path = Relative(manifestPath, file);
    std::string bytes = ReadFile(path, manifestPath, n);
    inputs.push_back(path);
    if (verb == "STRINGS") {
      uint32_t lang = 0;
      // The language is hex with or without a prefix: "0409" becomes "0x0409", which is 1033.
      std::string hex = arg.rfind("0x", 0) == 0 || arg.rfind("0X", 0) == 0 ? arg : "0x" + arg;
      if (!ParseNumber(hex, lang) || lang > 0xFFFF) Fail(manifestPath, n, "bad language id '" + arg + "' (hex, e.g. 0409)");
      // Statements for the same language add to one map, so they may share a block between them.
      ReadStrings(path, bytes, strings[uint16_t(lang)]);
    } else if (verb == "DIALOGS") {
      for (Resource& r : CompileDialogs(path, bytes)) {
        for (const Resource& o : out)
          if (SameId(o.type, r.type) && SameId(o.name, r.name)) Fail(path, 0, "a dialog or menu given twice");
        out.push_back(std::move(r));
      }
    } else if (verb == "ICON" || verb == "CURSOR") {
      bool cursor = verb == "CURSOR";
      ResId group = ParseId(manifestPath, n, arg);
      // The counter goes in by reference, so a later icon file carries on with fresh image ids;
      // cursors have their own count.
      for (Resource& r : CompileIconFile(path, bytes, cursor, group, cursor ? nextCursor : nextIcon)) {
        for (const Resource& o : out)
          if (SameId(o.type, r.type) && SameId(o.name, r.name)) Fail(manifestPath, n, verb + " " + arg + " given twice");
        out.push_back(std::move(r));
      }
    } else if (verb == "VERSION") {
      if (haveVersion) Fail(manifestPath, n, "a second VERSION statement");
      haveVersion = true;
      Resource r;
      r.type.number = kRtVersion;
      r.name.number = 1;
      // BuildVersionInfo also sets the language of the record, from the translation in the file.
      r.data = BuildVersionInfo(path, bytes, r.language);
      out.push_back(std::move(r));
    } else {
      Resource r;
      r.type.number = verb == "BITMAP" ? kRtBitmap : kRtRcdata;
      r.name = ParseId(manifestPath, n, arg);
      for (const Resource& o : out)
        if (SameId(o.type, r.type) && SameId(o.name, r.name)) Fail(manifestPath, n, verb + " " + arg + " given twice");
      r.data = verb == "BITMAP" ? ReadBitmap(path, bytes) : std::vector<uint8_t>(bytes.begin(), bytes.end());
      out.push_back(std::move(r));
    }
  }
  for (const auto& [lang, table] : strings) {
    std::set<uint16_t> blocks;
    // The set reduces the ids to the blocks that hold at least one text; blocks without one are
    // not written.
    for (const auto& entry : table) blocks.insert(uint16_t(entry.first / 16 + 1));
    for (uint16_t block : blocks) {
      Resource r;
      r.type.number = kRtString;
      r.name.number = block;
      r.language = lang;
      r.data = StringBlock(table, block);
      out.push_back(std::move(r));
    }
  }
  return out;
}

std::vector<uint8_t> EncodeTable(const std::vector<Resource>& resources) {
  std::vector<uint8_t> names, data;
  std::vector<uint8_t> out;
  // The entries have a fixed size, so the place of the names is known before anything is written.
  const uint32_t namesAt = resfmt::kHeaderSize + resfmt::kEntrySize * uint32_t(resources.size());
  // Names first, so that the entries can point at them.
  std::vector<uint32_t> typeRef, nameRef;
  auto ref = [&](const ResId& id) -> uint32_t {
    if (id.name.empty()) return id.number;
    uint32_t at = namesAt + uint32_t(names.size());
    Put16(names, uint32_t(id.name.size()));
    for (char16_t c : id.name) Put16(names, c);
    // The flag tells an offset to a name from a plain number in the same 32-bit field.
    return resfmt::kNameFlag | at;
  };
  for (const Resource& r : resources) {
    typeRef.push_back(ref(r.type));
    nameRef.push_back(ref(r.name));
  }
  uint32_t dataAt = namesAt + uint32_t(names.size());
  // Rounds the start of the data up to the alignment. Each resource is then aligned within `data`,
  // and so in the whole table as well.
  dataAt = (dataAt + resfmt::kDataAlign - 1) / resfmt::kDataAlign * resfmt::kDataAlign;
  std::vector<uint32_t> offsets;
  for (const Resource& r : resources) {
    while (data.size() % resfmt::kDataAlign) data.push_back(0);
    offsets.push_back(dataAt + uint32_t(data.size()));
    data.insert(data.end(), r.data.begin(), r.data.end());
  }
  // Added in 64 bits, so that a sum too large for the 32-bit size field is seen here and not cut
  // off.
  uint64_t total = uint64_t(dataAt) + data.size();
  if (total > 0x7FFFFFFF) throw Error("resource table larger than 2 GB");
  out.insert(out.end(), resfmt::kMagic, resfmt::kMagic + 4);
  Put32(out, uint32_t(resources.size()));
  Put32(out, uint32_t(total));
  Put32(out, 0);
  for (size_t i = 0; i < resources.size(); ++i) {
    Put32(out, typeRef[i]);
    Put32(out, nameRef[i]);
    Put16(out, resources[i].language);
    Put16(out, 0);
    Put32(out, offsets[i]);
    Put32(out, uint32_t(resources[i].data.size()));
    Put32(out, 0);
  }
  out.insert(out.end(), names.begin(), names.end());
  while (out.size() < dataAt) out.push_back(0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::string EmitSource(const std::vector<uint8_t>& table, const std::string& manifestPath) {
  std::string s;
  // A byte takes at most four characters ("255,") and each 24 bytes one newline, so five a byte is
  // enough.
  s.reserve(table.size() * 5 + 512);
  s += "// Resource table of a module, generated by hlcsrc from " + manifestPath + ".\n";
  // A const array in C++ is local to its source file by default; extern "C" makes it visible to
  // the linker under its plain name.
  s += "extern \"C\" __attribute__((visibility(\"default\"), aligned(16))) const unsigned char ";
  s += resfmt::kResourceSymbol;
  s += "[" + std::to_string(table.size()) + "] = {\n";
  char buf[8];
  for (size_t i = 0; i < table.size(); ++i) {
    snprintf(buf, sizeof buf, "%u,", table[i]);
    s += buf;
    if (i % 24 == 23) s += '\n';
  }
  s += "\n};\n";
  return s;
}

}  // namespace hlcsrc
