// An INI file held as its lines, edited line by line so that untouched lines keep their bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"

namespace hlcs::ini {

enum class Encoding { Ansi, Utf16LE, Utf16BE };

// One line: its bytes as in the file (terminator included) and its text without the terminator.
struct Line {
  std::string raw;
  std::u16string text;
};

// The file: an optional byte-order mark, then lines. Text of an ANSI file is in codePage.
struct Document {
  Encoding encoding = Encoding::Ansi;
  UINT codePage = 0;
  std::string bom;
  std::vector<Line> lines;
  std::string tail;  // an odd last byte of a UTF-16 file, kept until lines are added
  std::u16string newline = u"\r\n";  // the terminator new lines get: the file's own
};

// Parse - splits file bytes into lines; a UTF-16 byte-order mark selects UTF-16.
Document Parse(const std::string& bytes, UINT codePage);
std::string Serialize(const Document& doc);

// Reading. Names match without regard to case; the first section of a name counts.
std::vector<std::u16string> SectionNames(const Document& doc);
bool HasSection(const Document& doc, std::u16string_view section);
// The keys of a section in file order.
std::vector<std::u16string> Keys(const Document& doc, std::u16string_view section);
// The entries of a section as "key=value" (or the bare text of a line without '=').
std::vector<std::u16string> SectionLines(const Document& doc, std::u16string_view section);
// The same entries, each followed by a null, appended to out.
void AppendSectionLines(const Document& doc, std::u16string_view section, std::u16string& out);
// A key's value, trimmed of blanks and of one pair of surrounding quotes.
bool GetValue(const Document& doc, std::u16string_view section, std::u16string_view key, std::u16string& value);

// Changes - what an edit changed, as reads see it: each key whose value differs, and each section whose entries
// differ with whether it was there before.
struct KeyChange {
  std::u16string section, key;
  std::optional<std::u16string> was, is;  // the value before and after (none: absent)
};
struct Changes {
  std::vector<KeyChange> keys;
  std::vector<std::pair<std::u16string, bool>> sections;
};
// Diff - the changes from before to after; an edit whose lines lie within one section costs about the lines of the
// document, as one lookup does.
Changes Diff(const Document& before, const Document& after);

// Editing; each returns whether the document changed.
void SetValue(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value);
bool DeleteKey(Document& doc, std::u16string_view section, std::u16string_view key);
bool DeleteSection(Document& doc, std::u16string_view section);
// Replaces the entries of a section (its blank lines before the next section stay), or appends it.
void ReplaceSection(Document& doc, std::u16string_view section, const std::vector<std::u16string>& lines);

}  // namespace hlcs::ini
