// Reading and writing the stand-ins' INI-shaped scripts.
#include "standin_common.h"

namespace hlcs::standin {
namespace {

// 1,048,576 bytes; a larger script makes Load fail instead of being parsed in part.
constexpr size_t kScriptLimit = 1 << 20;

// Dropping '\r' lets files with CRLF line ends parse like those with LF. The result is a view into
// s, so Parse copies it into strings before storing it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Bytes outside A-Z compare exactly, so accented UTF-8 letters that differ in case do not match.
bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool KeyFile::Load(const std::u16string& path) {
  // Cleared before the read, so a failed load cannot leave the previous script's entries behind.
  entries_.clear();
  std::string text;
  if (!ReadWholeFile(path, kScriptLimit, text)) return false;
  Parse(text);
  return true;
}

void KeyFile::Parse(std::string_view text) {
  entries_.clear();
  // Keys that come before the first header are stored under an empty section name.
  std::string section;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a '\n'. Then end is npos and end + 1 would wrap to 0, removing
    // nothing and looping forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // For "[Trays]" close is 6, so 5 characters after the bracket are taken. Without a ']' the
      // rest of the line is the name.
      section = std::string(Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      continue;
    }
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    entries_.push_back({section, std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
  }
}

// The pointer refers into entries_ and is valid until the next Load or Parse, or the object's end.
const std::string* KeyFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& e : entries_)
    if (SameAsciiName(e.section, section) && SameAsciiName(e.key, key)) return &e.value;
  return nullptr;
}

// A missing key and a value that is no number look the same here, so Number uses its fallback for
// both.
std::optional<uint32_t> KeyFile::OptionalNumber(std::string_view section, std::string_view key) const {
  const std::string* v = Find(section, key);
  return v ? ParseNumber(*v) : std::nullopt;
}

uint32_t KeyFile::Number(std::string_view section, std::string_view key, uint32_t fallback) const {
  return OptionalNumber(section, key).value_or(fallback);
}

std::vector<uint32_t> KeyFile::Numbers(std::string_view section, std::string_view key) const {
  std::vector<uint32_t> out;
  const std::string* v = Find(section, key);
  if (!v) return out;
  std::string_view rest = *v;
  while (!rest.empty()) {
    size_t cut = rest.find_first_of(", \t");
    std::string_view part = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    // "1, 2" leaves an empty part between the comma and the blank; it is skipped, not taken as the
    // list's end.
    if (part.empty()) continue;
    auto n = ParseNumber(part);
    if (!n) break;
    out.push_back(*n);
  }
  return out;
}

std::optional<std::vector<BYTE>> KeyFile::Bytes(std::string_view section, std::string_view key) const {
  const std::string* v = Find(section, key);
  return v ? BytesOfHex(*v) : std::nullopt;
}

// Sections that appear several times are merged, and repeated keys are all returned, unlike Find,
// which stops at the first.
std::vector<std::pair<std::string, std::string>> KeyFile::Section(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : entries_)
    if (SameAsciiName(e.section, section)) out.emplace_back(e.key, e.value);
  return out;
}

KeyFileWriter& KeyFileWriter::Section(std::string_view name) {
  text_ += '[';
  text_ += name;
  text_ += "]\n";
  return *this;
}

KeyFileWriter& KeyFileWriter::Set(std::string_view key, std::string_view value) {
  text_ += key;
  text_ += '=';
  // A value is one line: line breaks would start keys of their own.
  for (char c : value) text_ += (c == '\n' || c == '\r') ? ' ' : c;
  text_ += '\n';
  return *this;
}

KeyFileWriter& KeyFileWriter::Number(std::string_view key, uint32_t value) { return Set(key, std::to_string(value)); }

// An empty list writes "key=", which KeyFile::Numbers reads back as an empty list.
KeyFileWriter& KeyFileWriter::Numbers(std::string_view key, const std::vector<uint32_t>& values) {
  std::string list;
  for (uint32_t v : values) {
    if (!list.empty()) list += ',';
    list += std::to_string(v);
  }
  return Set(key, list);
}

KeyFileWriter& KeyFileWriter::Bytes(std::string_view key, const std::vector<BYTE>& bytes) {
  return Set(key, HexOf(bytes.data(), bytes.size()));
}

}  // namespace hlcs::standin
