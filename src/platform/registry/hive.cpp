// Registry hives: the key tree and its text form on disk.
#include "registry/hive.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <random>

namespace hlcs::reg {
namespace {

// Fold - one UTF-16 unit in upper case: ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and full-width Latin, the letters registry names use in practice.
char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper ? (c % 2 == 0) : (c % 2 == 1)) return char16_t(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 32);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 32);
  return c;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<Key>::iterator LowerBound(Key& key, std::u16string_view name) {
  return std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                          [](const Key& k, std::u16string_view n) { return CompareNames(k.name, n) < 0; });
}

}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) == 0; }

Key* FindSubkey(Key& key, std::u16string_view name) {
  auto it = LowerBound(key, name);
  return (it != key.subkeys.end() && SameName(it->name, name)) ? &*it : nullptr;
}

const Key* FindSubkey(const Key& key, std::u16string_view name) {
  return FindSubkey(const_cast<Key&>(key), name);
}

Value* FindValue(Key& key, std::u16string_view name) {
  for (auto& v : key.values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

const Value* FindValue(const Key& key, std::u16string_view name) { return FindValue(const_cast<Key&>(key), name); }

Key* Walk(Key& root, const std::vector<std::u16string>& path) {
  Key* k = &root;
  for (const auto& part : path)
    if (!(k = FindSubkey(*k, part))) return nullptr;
  return k;
}

const Key* Walk(const Key& root, const std::vector<std::u16string>& path) {
  return Walk(const_cast<Key&>(root), path);
}

Key& AddSubkey(Key& key, std::u16string name, uint64_t writeTime) {
  auto it = LowerBound(key, name);
  Key k;
  k.name = std::move(name);
  k.id = NewKeyId();
  k.writeTime = writeTime;
  return *key.subkeys.insert(it, std::move(k));
}

uint64_t NewKeyId() {
  static std::mutex lock;
  static std::mt19937_64 gen{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
  std::lock_guard<std::mutex> hold(lock);
  uint64_t id;
  do id = gen(); while (id == 0);
  return id;
}

// ---------------------------------------------------------------------------
// The hive file.
//
// UTF-8 text of ASCII lines ending in "\n":
//   line 1   "hlcs-registry 1"                       format name and version
//   key      "K <id> <time> <path>"                  id: 16 hex digits, the key identity;
//                                                    time: 16 hex digits, the last-write FILETIME;
//                                                    path: the key's components below the hive
//                                                    root joined by "\", escaped; empty for the root
//   value    "V <type> <data> <name>"                type: 8 hex digits; data: the value's bytes as
//                                                    lower-case hex pairs, "-" when empty; name:
//                                                    escaped, empty for the default value
//   last     "end <crc>"                             crc: 8 hex digits, CRC-32 of every byte before
//                                                    this line
// The root key comes first; every other key follows its parent; a value belongs to the
// key line above it. Escaping keeps UTF-16 exactly: units 0x20-0x7E other than "%" stand
// for themselves, any other unit is "%" and 4 upper-case hex digits. Anything else in the
// file (a bad line, a duplicate key or value, a missing parent, a key deeper than
// kMaxKeyDepth, a wrong check sum or a missing last line) makes the hive damaged.
// ---------------------------------------------------------------------------

namespace {

constexpr char kHeader[] = "hlcs-registry 1\n";

uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

const char kHex[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 0xF];
}

void AppendEscaped(std::string& out, std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0x20 && c <= 0x7E && c != u'%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      for (int i = 3; i >= 0; --i) out += kHexUpper[(c >> (4 * i)) & 0xF];
    }
  }
}

void SerializeKey(const Key& key, std::u16string& path, std::string& out) {
  out += "K ";
  AppendHex(out, key.id, 16);
  out += ' ';
  AppendHex(out, key.writeTime, 16);
  out += ' ';
  AppendEscaped(out, path);
  out += '\n';
  for (const auto& v : key.values) {
    out += "V ";
    AppendHex(out, v.type, 8);
    out += ' ';
    if (v.data.empty()) out += '-';
    for (BYTE b : v.data) {
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
    out += ' ';
    AppendEscaped(out, v.name);
    out += '\n';
  }
  for (const auto& sub : key.subkeys) {
    size_t mark = path.size();
    if (!path.empty()) path += u'\\';
    path += sub.name;
    SerializeKey(sub, path, out);
    path.resize(mark);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexNumber(std::string_view s, size_t digits, uint64_t& out) {
  if (s.size() != digits) return false;
  out = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    out = (out << 4) | unsigned(d);
  }
  return true;
}

bool Unescape(std::string_view s, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c == '%') {
      uint64_t u;
      if (i + 5 > s.size() || !ParseHexNumber(s.substr(i + 1, 4), 4, u)) return false;
      out += static_cast<char16_t>(u);
      i += 4;
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char16_t>(c);
    } else {
      return false;
    }
  }
  return true;
}

// Splits "a b c rest" into n fields and the rest of the line (which may hold spaces).
bool SplitFields(std::string_view line, size_t n, std::vector<std::string_view>& fields, std::string_view& rest) {
  fields.clear();
  for (size_t i = 0; i < n; ++i) {
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos) {
      // The last field may end the line: then the rest is empty.
      if (i + 1 != n) return false;
      fields.push_back(line);
      rest = {};
      return true;
    }
    fields.push_back(line.substr(0, sp));
    line.remove_prefix(sp + 1);
  }
  rest = line;
  return true;
}

bool SplitPath(std::u16string_view path, std::vector<std::u16string>& parts) {
  parts.clear();
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t bs = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, bs == std::u16string_view::npos ? bs : bs - start);
    if (part.empty() || part.size() > kMaxKeyName) return false;
    parts.emplace_back(part);
    if (bs == std::u16string_view::npos) return true;
    start = bs + 1;
  }
}

}  // namespace

std::string SerializeHive(const Key& root) {
  std::string out = kHeader;
  std::u16string path;
  SerializeKey(root, path, out);
  uint32_t crc = Crc32(out);
  out += "end ";
  AppendHex(out, crc, 8);
  out += '\n';
  return out;
}

bool ParseHive(std::string_view text, Key& root) {
  root = Key{};
  // Check sum first: the last line covers everything before it.
  if (text.size() < sizeof kHeader || text.substr(0, sizeof kHeader - 1) != kHeader || text.back() != '\n')
    return false;
  size_t lastStart = text.rfind('\n', text.size() - 2);
  if (lastStart == std::string_view::npos) return false;
  std::string_view body = text.substr(0, lastStart + 1);
  std::string_view last = text.substr(lastStart + 1, text.size() - lastStart - 2);
  uint64_t crc;
  if (last.substr(0, 4) != "end " || !ParseHexNumber(last.substr(4), 8, crc) || crc != Crc32(body)) return false;

  // Key and value lines.
  body.remove_prefix(sizeof kHeader - 1);
  Key* current = nullptr;
  bool sawRoot = false;
  std::vector<std::string_view> fields;
  std::vector<std::u16string> parts;
  std::u16string text16;
  while (!body.empty()) {
    size_t nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    body.remove_prefix(nl + 1);
    std::string_view rest;
    if (line.size() > 2 && line.substr(0, 2) == "K ") {
      uint64_t id, time;
      if (!SplitFields(line.substr(2), 2, fields, rest) || !ParseHexNumber(fields[0], 16, id) ||
          !ParseHexNumber(fields[1], 16, time) || !Unescape(rest, text16) || !SplitPath(text16, parts) ||
          parts.size() > kMaxKeyDepth)
        return false;
      if (parts.empty()) {
        if (sawRoot) return false;
        sawRoot = true;
        current = &root;
      } else {
        if (!sawRoot) return false;
        std::u16string leaf = parts.back();
        parts.pop_back();
        Key* parent = Walk(root, parts);
        if (!parent || FindSubkey(*parent, leaf)) return false;
        current = &AddSubkey(*parent, std::move(leaf), time);
      }
      current->id = id;
      current->writeTime = time;
    } else if (line.size() > 2 && line.substr(0, 2) == "V ") {
      uint64_t type;
      if (!current || !SplitFields(line.substr(2), 2, fields, rest) || !ParseHexNumber(fields[0], 8, type) ||
          !Unescape(rest, text16) || text16.size() > kMaxValueName || FindValue(*current, text16))
        return false;
      Value v;
      v.name = text16;
      v.type = static_cast<DWORD>(type);
      std::string_view hex = fields[1];
      if (hex != "-") {
        if (hex.empty() || hex.size() % 2) return false;
        v.data.reserve(hex.size() / 2);
        for (size_t i = 0; i < hex.size(); i += 2) {
          int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
          if (hi < 0 || lo < 0) return false;
          v.data.push_back(static_cast<BYTE>(hi << 4 | lo));
        }
      }
      current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return sawRoot;
}

}  // namespace hlcs::reg
