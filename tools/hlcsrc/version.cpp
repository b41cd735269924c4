// VS_VERSIONINFO blocks built from "key=value" version files.
#include <cstring>
#include <vector>

#include "compile.h"

namespace hlcsrc {
namespace {

using Bytes = std::vector<uint8_t>;

// Alignment is relative to the start of `b`. It still holds after nesting, because a parent pads
// to a multiple of 4 before it appends a child.
void Pad4(Bytes& b) { while (b.size() % 4) b.push_back(0); }

// One version node: wLength, wValueLength, wType, key, value, children, each part DWORD-aligned.
Bytes Node(const std::u16string& key, const Bytes& value, uint16_t valueLength, uint16_t type,
           const std::vector<Bytes>& children) {
  Bytes b;
  // Placeholder for wLength, which is known only once the value and children are in and is patched
  // at the end.
  Put16(b, 0);
  Put16(b, valueLength);
  Put16(b, type);
  for (char16_t c : key) Put16(b, c);
  Put16(b, 0);
  if (!value.empty()) {
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
  }
  for (const Bytes& child : children) {
    // Padding goes before a child, never after the last one, so it counts in the parent's length
    // and not in the child's own. The Translation node is 6 + 22 + 2 = 30 bytes, padded to 32,
    // plus a 4-byte value: wLength 36.
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  if (b.size() > 0xFFFF) throw Error("version information larger than 64 KB");
  b[0] = uint8_t(b.size());
  b[1] = uint8_t(b.size() >> 8);
  return b;
}

bool ParseQuad(const std::string& s, uint32_t& ms, uint32_t& ls) {
  uint32_t part[4] = {};
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = s.find('.', at);
    std::string p = s.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    // The digits-only test comes before ParseNumber, which is also used for text with a 0x prefix.
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || !ParseNumber(p, part[i]) || part[i] > 0xFFFF)
      return false;
    if (i < 3 && dot == std::string::npos) return false;
    if (i == 3 && dot != std::string::npos) return false;
    at = dot + 1;
  }
  ms = part[0] << 16 | part[1];
  ls = part[2] << 16 | part[3];
  return true;
}

}  // namespace

std::vector<uint8_t> BuildVersionInfo(const std::string& path, const std::string& text, uint16_t& language) {
  // VS_FIXEDFILEINFO fields, in order from dwSignature.
  uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000u, 0, 0, 0, 0, 0x3F, 0, 0x00040004u, 2, 0, 0, 0};
  uint32_t lang = 0x0409, codePage = 0x04B0;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
  int n = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Past the last line `at` becomes size + 1, which ends the loop. A text ending in a newline
    // yields one more empty line, skipped below.
    at = end == std::string::npos ? text.size() + 1 : end + 1;
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) Fail(path, n, "expected '<key>=<value>'");
    // Only the first '=' separates, so a value may itself contain '='.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "fixed.FileVersion" || key == "fixed.ProductVersion") {
      // Index of the first of two neighbouring words: 2 and 3 hold the file version, 4 and 5 the
      // product version.
      int i = key == "fixed.FileVersion" ? 2 : 4;
      if (!ParseQuad(value, fixed[i], fixed[i + 1])) Fail(path, n, "bad version '" + value + "' (a.b.c.d)");
    } else if (key.rfind("fixed.", 0) == 0) {
      static const char* kNames[] = {"fixed.FileFlagsMask", "fixed.FileFlags", "fixed.FileOS", "fixed.FileType", "fixed.FileSubtype"};
      int slot = -1;
      // The order of kNames must match slots 6 to 10 of `fixed`.
      for (int i = 0; i < 5; ++i) if (key == kNames[i]) slot = 6 + i;
      if (slot < 0) Fail(path, n, "unknown fixed field '" + key + "'");
      if (!ParseNumber(value, fixed[slot])) Fail(path, n, "bad number '" + value + "'");
    } else if (key == "translation") {
      size_t sp = value.find(' ');
      if (sp == std::string::npos || !ParseNumber("0x" + value.substr(0, sp), lang) ||
          !ParseNumber("0x" + value.substr(sp + 1), codePage) || lang > 0xFFFF || codePage > 0xFFFF)
        Fail(path, n, "bad translation '" + value + "' (hex language and code page, e.g. 0409 04b0)");
    } else {
      std::u16string v = Utf8ToUtf16(path, n, value);
      // With its terminator the value then counts at most 0x7FFF units, which fits the 16-bit
      // wValueLength.
      if (v.size() > 0x7FFE) Fail(path, n, "string too long");
      // Strings keep the file's order and repeated keys are all kept, whereas a repeated fixed or
      // translation line replaces the earlier one.
      strings.emplace_back(Utf8ToUtf16(path, n, key), v);
    }
  }
  language = uint16_t(lang);

  Bytes fixedBytes;
  for (uint32_t v : fixed) Put32(fixedBytes, v);
  std::vector<Bytes> stringNodes;
  for (const auto& [key, value] : strings) {
    Bytes v;
    for (char16_t c : value) Put16(v, c);
    Put16(v, 0);
    // For text nodes (type 1) the value length counts UTF-16 units including the terminator. The
    // binary nodes below count bytes.
    stringNodes.push_back(Node(key, v, uint16_t(value.size() + 1), 1, {}));
  }
  char tableKey[9];
  // Both numbers are at most 0xFFFF, so this is exactly eight digits and a terminator, "040904b0"
  // by default.
  snprintf(tableKey, sizeof tableKey, "%04x%04x", lang, codePage);
  std::u16string tableName(tableKey, tableKey + 8);
  Bytes table = Node(tableName, {}, 0, 1, stringNodes);
  Bytes stringInfo = Node(u"StringFileInfo", {}, 0, 1, {table});
  Bytes translation;
  // Language in the low word, code page in the high one: 0x04B00409 by default.
  Put32(translation, lang | codePage << 16);
  Bytes var = Node(u"Translation", translation, 4, 0, {});
  Bytes varInfo = Node(u"VarFileInfo", {}, 0, 1, {var});
  return Node(u"VS_VERSION_INFO", fixedBytes, uint16_t(fixedBytes.size()), 0, {stringInfo, varInfo});
}

}  // namespace hlcsrc
