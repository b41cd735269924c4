// The INI document: line splitting, encodings, lookups and line-preserving edits.
#include "file/ini_doc.h"

#include <unordered_map>
#include <unordered_set>

#include "win/nls.h"

namespace hlcs::ini {
namespace {

enum class Kind { Blank, Comment, Header, Entry };

struct Parsed {
  Kind kind = Kind::Blank;
  std::u16string_view name;   // section name or key
  std::u16string_view value;  // entry value
  bool hasEquals = false;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// A value without one pair of surrounding quotes.
std::u16string_view Unquote(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// The form of a name under which names that match compare equal.
std::u16string NameKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) c = Upper(c);
  return key;
}

// Classify - what a line is: "[name]" headers, ";" comments, "key=value" entries.
Parsed Classify(std::u16string_view text) {
  Parsed p;
  std::u16string_view t = Trim(text);
  if (t.empty()) return p;
  if (t.front() == u';') {
    p.kind = Kind::Comment;
  } else if (t.front() == u'[') {
    p.kind = Kind::Header;
    std::u16string_view rest = t.substr(1);
    size_t close = rest.find(u']');
    p.name = Trim(close == std::u16string_view::npos ? rest : rest.substr(0, close));
  } else {
    p.kind = Kind::Entry;
    size_t eq = t.find(u'=');
    p.hasEquals = eq != std::u16string_view::npos;
    p.name = p.hasEquals ? Trim(t.substr(0, eq)) : t;
    if (p.hasEquals) p.value = Trim(t.substr(eq + 1));
  }
  return p;
}

// A section's lines: its header and the lines up to the next header (end is exclusive).
struct Range {
  size_t header;
  size_t end;
};

// IsHeader - whether a line is a section header: its first non-blank character is '['.
bool IsHeader(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsBlank(c)) return c == u'[';
  return false;
}

std::vector<Range> Sections(const Document& doc, std::u16string_view section) {
  std::vector<Range> found;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    if (!IsHeader(doc.lines[i].text)) continue;
    Parsed p = Classify(doc.lines[i].text);
    if (!found.empty() && found.back().end == doc.lines.size()) found.back().end = i;
    if (SameName(p.name, section)) found.push_back({i, doc.lines.size()});
  }
  return found;
}

bool FirstSection(const Document& doc, std::u16string_view section, Range& r) {
  bool found = false;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    if (!IsHeader(doc.lines[i].text)) continue;
    if (found) {
      r.end = i;
      return true;
    }
    if (SameName(Classify(doc.lines[i].text).name, section)) {
      r = {i, doc.lines.size()};
      found = true;
    }
  }
  return found;
}

std::u16string Decode(const char* data, size_t size, UINT codePage) {
  if (size == 0) return {};
  int n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), nullptr, 0);
  std::u16string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), out.data(), n);
  }
  if (n <= 0) {  // an unknown code page: bytes as Latin-1
    out.assign(size, u'\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(data[i]);
  }
  return out;
}

std::string Encode(const Document& doc, std::u16string_view text) {
  std::string out;
  if (doc.encoding == Encoding::Ansi) {
    if (text.empty()) return out;
    int n = WideCharToMultiByte(doc.codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) {
      for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
      return out;
    }
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(doc.codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
  }
  bool le = doc.encoding == Encoding::Utf16LE;
  for (char16_t c : text) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out.push_back(le ? lo : hi);
    out.push_back(le ? hi : lo);
  }
  return out;
}

// The byte length of a line's terminator (CR LF, LF or none).
size_t TerminatorBytes(const Document& doc, const std::string& raw) {
  if (doc.encoding == Encoding::Ansi) {
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) return 2;
    return (!raw.empty() && raw.back() == '\n') ? 1 : 0;
  }
  std::string lf = Encode(doc, u"\n"), crlf = Encode(doc, u"\r\n");
  if (raw.size() >= 4 && raw.compare(raw.size() - 4, 4, crlf) == 0) return 4;
  return (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, lf) == 0) ? 2 : 0;
}

Line MakeLine(const Document& doc, std::u16string text) {
  Line line;
  line.raw = Encode(doc, text) + Encode(doc, doc.newline);
  line.text = std::move(text);
  return line;
}

// Gives a line a terminator before another line is put after it.
void Terminate(Document& doc, size_t index) {
  Line& line = doc.lines[index];
  if (TerminatorBytes(doc, line.raw) == 0) line.raw += Encode(doc, doc.newline);
}

void AppendLines(Document& doc, std::vector<Line> lines) {
  doc.tail.clear();  // an odd byte would shift every UTF-16 unit after it
  if (!doc.lines.empty()) Terminate(doc, doc.lines.size() - 1);
  for (auto& l : lines) doc.lines.push_back(std::move(l));
}

// The last line of a section that is not blank (the header when it has none).
size_t LastContent(const Document& doc, const Range& r) {
  size_t last = r.header;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (Classify(doc.lines[i].text).kind != Kind::Blank) last = i;
  return last;
}

// Each key of a section once, in file order, with the value a lookup reads for it (its first entry's).
std::vector<std::pair<std::u16string, std::u16string>> Values(const Document& doc, std::u16string_view section) {
  std::vector<std::pair<std::u16string, std::u16string>> values;
  Range r;
  if (!FirstSection(doc, section, r)) return values;
  std::unordered_set<std::u16string> seen;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind == Kind::Entry && seen.insert(NameKey(p.name)).second)
      values.emplace_back(std::u16string(p.name), std::u16string(Unquote(p.value)));
  }
  return values;
}

}  // namespace

Document Parse(const std::string& bytes, UINT codePage) {
  Document doc;
  doc.codePage = codePage;
  size_t pos = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    doc.encoding = Encoding::Utf16LE;
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
             static_cast<unsigned char>(bytes[1]) == 0xFF) {
    doc.encoding = Encoding::Utf16BE;
  }
  bool newlineSeen = false;
  if (doc.encoding == Encoding::Ansi) {
    while (pos < bytes.size()) {
      size_t lf = bytes.find('\n', pos);
      size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
      size_t content = lf == std::string::npos ? bytes.size() : lf;
      bool cr = content > pos && bytes[content - 1] == '\r' && lf != std::string::npos;
      if (cr) --content;
      if (lf != std::string::npos && !newlineSeen) {
        doc.newline = cr ? u"\r\n" : u"\n";
        newlineSeen = true;
      }
      doc.lines.push_back({bytes.substr(pos, end - pos), Decode(bytes.data() + pos, content - pos, codePage)});
      pos = end;
    }
    return doc;
  }
  doc.bom = bytes.substr(0, 2);
  pos = 2;
  bool le = doc.encoding == Encoding::Utf16LE;
  size_t units = (bytes.size() - 2) / 2;
  std::u16string text;
  size_t lineStart = pos;
  for (size_t u = 0; u < units; ++u) {
    unsigned char a = bytes[2 + 2 * u], b = bytes[3 + 2 * u];
    char16_t c = le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    if (c != u'\n') {
      text.push_back(c);
      continue;
    }
    bool cr = !text.empty() && text.back() == u'\r';
    if (cr) text.pop_back();
    if (!newlineSeen) {
      doc.newline = cr ? u"\r\n" : u"\n";
      newlineSeen = true;
    }
    size_t end = 4 + 2 * u;
    doc.lines.push_back({bytes.substr(lineStart, end - lineStart), std::move(text)});
    text.clear();
    lineStart = end;
  }
  size_t evenEnd = 2 + 2 * units;
  if (lineStart < evenEnd) doc.lines.push_back({bytes.substr(lineStart, evenEnd - lineStart), std::move(text)});
  doc.tail = bytes.substr(evenEnd);
  return doc;
}

std::string Serialize(const Document& doc) {
  std::string out = doc.bom;
  for (const auto& l : doc.lines) out += l.raw;
  out += doc.tail;
  return out;
}

std::vector<std::u16string> SectionNames(const Document& doc) {
  std::vector<std::u16string> names;
  for (const auto& l : doc.lines) {
    Parsed p = Classify(l.text);
    if (p.kind != Kind::Header) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, p.name);
    if (!seen) names.emplace_back(p.name);
  }
  return names;
}

bool HasSection(const Document& doc, std::u16string_view section) {
  Range r;
  return FirstSection(doc, section, r);
}

std::vector<std::u16string> Keys(const Document& doc, std::u16string_view section) {
  std::vector<std::u16string> keys;
  Range r;
  if (!FirstSection(doc, section, r)) return keys;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind == Kind::Entry) keys.emplace_back(p.name);
  }
  return keys;
}

std::vector<std::u16string> SectionLines(const Document& doc, std::u16string_view section) {
  std::vector<std::u16string> lines;
  Range r;
  if (!FirstSection(doc, section, r)) return lines;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind != Kind::Entry) continue;
    std::u16string line(p.name);
    if (p.hasEquals) {
      line += u'=';
      line += p.value;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void AppendSectionLines(const Document& doc, std::u16string_view section, std::u16string& out) {
  Range r;
  if (!FirstSection(doc, section, r)) return;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind != Kind::Entry) continue;
    out += p.name;
    if (p.hasEquals) {
      out += u'=';
      out += p.value;
    }
    out += u'\0';
  }
}

bool GetValue(const Document& doc, std::u16string_view section, std::u16string_view key, std::u16string& value) {
  Range r;
  if (!FirstSection(doc, section, r)) return false;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind != Kind::Entry || !SameName(p.name, key)) continue;
    value.assign(Unquote(p.value));
    return true;
  }
  return false;
}

Changes Diff(const Document& before, const Document& after) {
  Changes changes;
  // The lines that differ: those between the longest common head and tail.
  const size_t n = before.lines.size(), m = after.lines.size();
  size_t head = 0, tail = 0;
  while (head < n && head < m && before.lines[head].text == after.lines[head].text) ++head;
  while (tail < n - head && tail < m - head && before.lines[n - 1 - tail].text == after.lines[m - 1 - tail].text)
    ++tail;
  bool headers = false, entries = false;
  for (const Document* doc : {&before, &after})
    for (size_t i = head; i < doc->lines.size() - tail; ++i) {
      headers = headers || IsHeader(doc->lines[i].text);
      entries = entries || Classify(doc->lines[i].text).kind == Kind::Entry;
    }
  if (!headers) {
    // Within one section (or before the first): only the keys of the lines that differ can read otherwise, and only
    // when the section is the first of its name.
    size_t header = head;
    while (header > 0 && !IsHeader(before.lines[header - 1].text)) --header;
    if (header == 0 || !entries) return changes;
    const std::u16string section(Classify(before.lines[header - 1].text).name);
    Range first;
    if (!FirstSection(before, section, first) || first.header != header - 1) return changes;
    changes.sections.emplace_back(section, true);
    std::unordered_set<std::u16string> seen;
    for (const Document* doc : {&before, &after})
      for (size_t i = head; i < doc->lines.size() - tail; ++i) {
        Parsed p = Classify(doc->lines[i].text);
        if (p.kind != Kind::Entry || !seen.insert(NameKey(p.name)).second) continue;
        KeyChange c{section, std::u16string(p.name), std::nullopt, std::nullopt};
        std::u16string value;
        if (GetValue(before, section, c.key, value)) c.was = value;
        if (GetValue(after, section, c.key, value)) c.is = value;
        if (c.was != c.is) changes.keys.push_back(std::move(c));
      }
    return changes;
  }
  // Sections added, removed or split: every section is compared, each key matched by name once.
  std::vector<std::u16string> sections = SectionNames(before);
  for (auto& name : SectionNames(after)) {
    bool seen = false;
    for (const auto& s : sections) seen = seen || SameName(s, name);
    if (!seen) sections.push_back(std::move(name));
  }
  for (const auto& section : sections) {
    if (SectionLines(before, section) == SectionLines(after, section)) continue;
    changes.sections.emplace_back(section, HasSection(before, section));
    auto was = Values(before, section), is = Values(after, section);
    std::unordered_map<std::u16string, size_t> byName;
    for (size_t i = 0; i < is.size(); ++i) byName.emplace(NameKey(is[i].first), i);
    std::vector<bool> matched(is.size(), false);
    for (auto& [key, value] : was) {
      auto at = byName.find(NameKey(key));
      if (at == byName.end()) {
        changes.keys.push_back(KeyChange{section, std::move(key), std::move(value), std::nullopt});
        continue;
      }
      matched[at->second] = true;
      if (is[at->second].second != value)
        changes.keys.push_back(KeyChange{section, std::move(key), std::move(value), std::move(is[at->second].second)});
    }
    for (size_t i = 0; i < is.size(); ++i)
      if (!matched[i]) changes.keys.push_back(KeyChange{section, std::move(is[i].first), std::nullopt, std::move(is[i].second)});
  }
  return changes;
}

void SetValue(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  Range r;
  if (!FirstSection(doc, section, r)) {
    std::vector<Line> add;
    add.push_back(MakeLine(doc, u"[" + std::u16string(section) + u"]"));
    add.push_back(MakeLine(doc, std::u16string(key) + u"=" + std::u16string(value)));
    AppendLines(doc, std::move(add));
    return;
  }
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Line& line = doc.lines[i];
    Parsed p = Classify(line.text);
    if (p.kind != Kind::Entry || !SameName(p.name, key)) continue;
    // Rewrite this line only, keeping the key as the file spells it and the line's terminator.
    std::u16string text = std::u16string(p.name) + u"=" + std::u16string(value);
    std::string terminator = line.raw.substr(line.raw.size() - TerminatorBytes(doc, line.raw));
    line.raw = Encode(doc, text) + terminator;
    line.text = std::move(text);
    return;
  }
  size_t last = LastContent(doc, r);
  if (last + 1 == doc.lines.size()) doc.tail.clear();
  Terminate(doc, last);
  doc.lines.insert(doc.lines.begin() + static_cast<long>(last + 1),
                   MakeLine(doc, std::u16string(key) + u"=" + std::u16string(value)));
}

bool DeleteKey(Document& doc, std::u16string_view section, std::u16string_view key) {
  Range r;
  if (!FirstSection(doc, section, r)) return false;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    Parsed p = Classify(doc.lines[i].text);
    if (p.kind == Kind::Entry && SameName(p.name, key)) {
      doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

bool DeleteSection(Document& doc, std::u16string_view section) {
  std::vector<Range> all = Sections(doc, section);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    doc.lines.erase(doc.lines.begin() + static_cast<long>(it->header), doc.lines.begin() + static_cast<long>(it->end));
  return !all.empty();
}

void ReplaceSection(Document& doc, std::u16string_view section, const std::vector<std::u16string>& lines) {
  std::vector<Line> made;
  for (const auto& l : lines) made.push_back(MakeLine(doc, l));
  Range r;
  if (!FirstSection(doc, section, r)) {
    made.insert(made.begin(), MakeLine(doc, u"[" + std::u16string(section) + u"]"));
    AppendLines(doc, std::move(made));
    return;
  }
  size_t last = LastContent(doc, r);
  if (last + 1 == doc.lines.size()) doc.tail.clear();
  doc.lines.erase(doc.lines.begin() + static_cast<long>(r.header + 1), doc.lines.begin() + static_cast<long>(last + 1));
  Terminate(doc, r.header);
  doc.lines.insert(doc.lines.begin() + static_cast<long>(r.header + 1), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
}

}  // namespace hlcs::ini
