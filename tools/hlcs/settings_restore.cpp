// hlcs settings --restore: a settings file at a host path restored into the settings the user has, kept as the
// user's default settings, with what it changed and each value of the file not kept as written said.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory.h"
#include "devmode/stored_settings.h"
#include "hlcs/host.h"
#include "host_root.h"
#include "job_prediction.h"
#include "job_settings.h"
#include "record/access.h"
#include "repair_causes.h"
#include "restore_journal.h"
#include "session/session_open.h"
#include "settings_file_ops.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini_text.h"
#include "storage/setting_fields.h"
#include "storage/settings_files.h"
#include "user_defaults.h"

using hlcs::tool::ErrorText;
using hlcs::tool::ReadHostFile;
using hlcs::tool::Narrow;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::DecidingFieldText;
using hlcs::tool::FieldChange;
using hlcs::tool::IsShown;
using hlcs::tool::KeptAsGiven;
using hlcs::tool::SettingValueText;
using hlcs::tool::ShowSetting;
using hlcs::tool::ShownText;
using hlcs::tool::ShowRepair;
using hlcs::tool::SettingsOutOfMemory;
using hlcs::tool::DisplayStringsReady;
using hlcs::tool::DisplayStringsProblem;
using hlcs::tool::RestoreJournal;
using namespace hlcs::core;

namespace {

// The load result of a restore, as the command says it.
const char* LoadResultText(uint32_t result) {
  switch (result) {
    case LoadResult::Loaded: return "loaded";
    case LoadResult::HeaderRefused: return "refused: it was saved for another model, language or version";
    case LoadResult::Unreadable: return "cannot be read";
    case LoadResult::LockRefused: return "refused: a setting the administrator locked differs";
    default: return "not loaded";
  }
}

// The key every settings file's header starts with, whatever its model, language or version.
constexpr std::string_view kHeaderKey = "RstVersion";

// SameKey - INI keys match without regard to ASCII case.
bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// RefusedHeaderText - what a restore refused for its header says. The loader reads a file's bytes as text of the
// system code page up to its first NUL byte, and a key at the start of a line with its "=" right after it: a file with
// the settings header so was saved for another model, language or version. A UTF-16 file (told by its byte-order
// mark) ends at its first NUL byte before any section; one whose header key stands beside blanks is refused for
// those; one without it (empty, another kind of file, or text that the loader ends at a NUL byte before any header)
// is no settings file. (Lines that end in LF CR, or a file whose lines end in CR alone, are refused before the file is
// loaded: LineEndsText.)
std::string RefusedHeaderText(const std::string& bytes) {
  static constexpr struct {
    const char *mark, *order, *shown;
  } kUtf16[] = {{"\xff\xfe", "little", "FF FE"}, {"\xfe\xff", "big", "FE FF"}};
  for (const auto& u : kUtf16)
    if (bytes.compare(0, 2, u.mark) == 0)
      return std::string("refused: it is UTF-16 ") + u.order + "-endian text (its byte-order mark " + u.shown +
             "), which the reader does not take: it reads bytes of the system code page and finds no section in it";
  const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
  bool blanks = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const size_t keyAt = std::min(line.size(), line.find_first_not_of(" \t"));
    const std::string_view written = line.substr(keyAt, line.substr(keyAt).find('='));
    std::string_view key = written;
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (!SameKey(key, kHeaderKey)) continue;
    if (keyAt == 0 && key.size() == written.size()) return LoadResultText(LoadResult::HeaderRefused);
    blanks = true;
  }
  if (blanks)
    return "refused: a blank stands before its header key " + std::string(kHeaderKey) +
           " or its '=', which the reader does not take";
  if (bytes.empty()) return "refused: it is empty, no settings file";
  return "refused: it is no settings file (no line holds its header key " + std::string(kHeaderKey) + ")";
}

// LineEndsText - the refusal of a file whose line ends the reader would read otherwise than they stand, before it is
// loaded: lines that end in LF CR, whose CR (one that neither ends the text the reader reads, up to the first NUL
// byte, nor comes before a CR or LF) starts the next line, or a file without an LF whose lines end in CR alone. The
// reader ends a line only at an LF, a CR before it belonging to the line: it would find no key or section after such
// a CR. Names the line of the first LF CR, or the line ends of the whole file where every line ends so; empty for any
// other file (a CR inside a line that ends in LF ends what the reader reads of that line: FileValues).
std::string LineEndsText(const std::string& bytes) {
  const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
  constexpr size_t npos = std::string_view::npos;
  size_t first = npos;
  bool inside = false;  // a CR inside a line
  for (size_t at = text.find('\r'); at != npos && first == npos; at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] == '\r' || text[at + 1] == '\n') continue;
    if (at > 0 && text[at - 1] == '\n') first = at;
    else inside = true;
  }
  const std::string reason = ", not CR LF or LF: the reader ends a line at LF and finds no key or section after a CR";
  if (first == npos)
    return inside && text.find('\n') == npos ? "refused: its lines end in CR alone" + reason : std::string();
  // Every line so: each LF followed by a CR.
  bool whole = true;
  for (size_t lf = text.find('\n'); lf != npos && whole; lf = text.find('\n', lf + 1))
    whole = lf + 1 == text.size() || text[lf + 1] == '\r';
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n');
  return "refused: " + (whole ? std::string("its lines end") : "line " + std::to_string(line) + " ends") +
         " in LF CR" + reason;
}

// A settings file inside the machine, where the driver reads and writes files, in the user's temporary folder;
// removed with the object, and the folder with it where the object made it, unless the restore is kept (KeepFolder).
class RootFile {
 public:
  RootFile() {
    const std::u16string& folder = temp_.Path();
    ok_ = !folder.empty() && GetTempFileNameW(folder.c_str(), u"hst", 0, path_) != 0;
  }
  ~RootFile() {
    if (ok_) DeleteFileW(path_);
  }
  RootFile(const RootFile&) = delete;
  RootFile& operator=(const RootFile&) = delete;
  bool ok() const { return ok_; }
  const char16_t* path() const { return path_; }
  void KeepFolder() { temp_.Keep(); }
  bool Write(const std::string& bytes) { return hlcs::tool::WriteMachineFile(path_, bytes); }

 private:
  hlcs::tool::MachineTempFolder temp_;  // declared first: it goes after the file
  WCHAR path_[MAX_PATH] = {};
  bool ok_ = false;
};

// The note of a restore's listing on a setting the next session does not hold (NotKeptNote).
constexpr char kNotKeptNote[] = "not kept by the printer";
// The notes the host prints after a value in brackets, after its name where it has one: a job field a job takes
// otherwise (settings), a setting the next session does not hold (a restore's listing).
constexpr const char* kValueNotes[] = {hlcs::tool::kJobTakesHead, kNotKeptNote};

// PrintedAfter - whether a text is what the host prints after the number in a "field=value" line: its name in
// brackets where it has one, a note of the host's own after it, or the note alone for a number without a name.
bool PrintedAfter(const SettingsSession* s, const SettingRow* row, int64_t number, const std::string& text) {
  if (text.size() < 4 || text.compare(0, 2, " (") != 0 || text.back() != ')') return false;
  const std::string bracket = text.substr(2, text.size() - 3);
  const std::string name = hlcs::tool::ValueNameOf(s, row, static_cast<uint32_t>(number));
  const std::string named = name == std::to_string(number) ? std::string() : name;
  if (!named.empty() && bracket == named) return true;
  std::string note = bracket;
  if (!named.empty()) {
    if (bracket.compare(0, named.size() + 2, named + "; ") != 0) return false;
    note = bracket.substr(named.size() + 2);
  }
  for (const char* head : kValueNotes)
    if (note.rfind(head, 0) == 0) return true;
  return false;
}

// EscapedText - a value's text as a line can show it: a control byte (a NUL among them) by its code.
std::string EscapedText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    char code[8];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) snprintf(code, sizeof code, "\\x%02X", byte);
    out += byte < 0x20 || byte == 0x7f ? std::string(code) : std::string(1, c);
  }
  return out;
}

// A value a settings file gives a setting, as the restore's loader takes it: the text as the file gives it (shown
// escaped), what the loader reads of it (a number by the digits it starts with: "2100 (210.0 mm)", as `settings`
// prints it, is 2100), why that is not the text as written (empty where it is), whether the loader does not read it
// at all (after a NUL byte, which ends what it reads of a file, or a setting a restore does not take from a file),
// whether it passes over its line for another or for how it is written (the why says which), and whether the value
// is empty, which leaves the setting as it was.
struct FileValue {
  std::string given;
  FieldChange read;
  std::string misread;
  bool unread = false, passedOver = false, empty = false;
};

// SettingKeys - the settings by the key the loader finds them by: the field name, without regard to ASCII case.
class SettingKeys {
 public:
  explicit SettingKeys(const SettingsSession* s) {
    for (int i = 0; i < kSettingCount; ++i)
      if (const char16_t* name = GetSettingName(s, s->rows[i].Id())) rows_.emplace(Folded(Narrow(name)), &s->rows[i]);
  }
  SettingRow* Find(std::string_view key) const {
    const auto found = rows_.find(Folded(key));
    return found == rows_.end() ? nullptr : found->second;
  }

 private:
  static std::string Folded(std::string_view key) {
    std::string out(key);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    return out;
  }
  std::unordered_map<std::string, SettingRow*> rows_;
};

// ReadFileValue - a value's text as the loader reads it into its setting; nul is where a NUL byte cut the text
// (npos where none did).
FileValue ReadFileValue(const SettingsSession* s, SettingRow* row, const std::string& text, size_t nul,
                        const std::string& nulCause) {
  FileValue v{EscapedText(text), {row, text.substr(0, nul)}, nul == std::string::npos ? "" : nulCause};
  if (IsAddressType(row->Type())) return v;
  // As the loader converts a number: its first characters, blanks, a sign, then the digits up to another character.
  const std::string read = v.read.value;
  std::u16string head;
  for (const char c : read.substr(0, kNumberValueChars)) head.push_back(static_cast<unsigned char>(c));
  const int64_t number = ParseDecimalText(head.c_str());
  v.read.value = std::to_string(number);
  if (!v.misread.empty()) return v;
  // Where the number is written: after blanks, a sign, then its digits.
  const size_t from = std::min(read.size(), read.find_first_not_of(" \t"));
  const bool sign = from < read.size() && (read[from] == '-' || read[from] == '+');
  const size_t digitsAt = from + (sign ? 1 : 0);
  const size_t numberEnd = std::min(read.size(), read.find_first_not_of("0123456789", digitsAt));
  std::string after = read.substr(numberEnd);
  after.resize(after.find_last_not_of(" \t") + 1);
  if (digitsAt == numberEnd)
    v.misread = "it takes a number: what is none is 0";
  else if (numberEnd > kNumberValueChars)
    v.misread = "it takes a number of at most " + std::to_string(kNumberValueChars) + " characters";
  else if (after.empty() || PrintedAfter(s, row, number, after))
    v.given = read.substr(from, numberEnd - from);  // the number as written, without what the host prints after it
  else
    v.misread = "it takes a number: only the " + v.read.value + " it starts with is read";
  return v;
}

// WithoutJobNotes - a settings file's text without the note `settings` prints after the text of a job field that a
// job takes otherwise (" (a job takes VALUE, which the job-code library remembers)"), which the loader would read as
// part of the text: the field is read as the text before it. (The loader reads a number by its digits, whatever
// follows them.)
std::string WithoutJobNotes(const SettingKeys& keys, const std::string& text) {
  const std::string head = std::string(" (") + hlcs::tool::kJobTakesHead, tail = hlcs::tool::kJobTakesTail + std::string(")");
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at), end = lf == std::string::npos ? text.size() : lf + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    const size_t eq = line.find('='), valueEnd = std::min(line.find_first_of("\r\n"), line.size());
    const SettingRow* row = eq < valueEnd && line.find('\0') == std::string::npos
                                ? keys.Find(std::string_view(line).substr(0, eq))
                                : nullptr;
    if (row && IsAddressType(row->Type()) && hlcs::gr::JobCredentialsSetting(row->Id())) {
      const std::string value = line.substr(eq + 1, valueEnd - eq - 1);
      const size_t note = value.rfind(head);
      if (note != std::string::npos && value.size() >= note + head.size() + tail.size() &&
          value.compare(value.size() - tail.size(), tail.size(), tail) == 0)
        line.erase(eq + 1 + note, value.size() - note);
    }
    out += line;
  }
  return out;
}

// LineKey - the setting a line's text gives a value as the listing follows it, with the key as written before its '='
// (blanks included) and the value after it; no row for text that names none (no '=', no key, a setting not shown, or
// an authentication mode that a restore reads besides its walk of the rows).
struct LineKey {
  SettingRow* row = nullptr;
  std::string written, key, value;
};
LineKey FindLineKey(const SettingKeys& keys, const std::string& line) {
  LineKey out;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return out;
  out.written = line.substr(0, eq);
  const size_t keyAt = out.written.find_first_not_of(" \t");
  if (keyAt == std::string::npos) return out;
  out.key = out.written.substr(keyAt, out.written.find_last_not_of(" \t") + 1 - keyAt);
  out.value = line.substr(eq + 1);
  SettingRow* row = keys.Find(out.key);
  // The authentication modes a restore reads besides its walk of the rows go to the printer's data where it has
  // its bidi flag.
  if (row && IsShown(row) && row->Id() != Setting::pdmPrnFuncAuthenticationMode &&
      row->Id() != Setting::pdmPrnFuncAuthenticationSecureMode)
    out.row = row;
  return out;
}

// FileValues - the values a settings file's text gives settings (named by their field names in any case of letters),
// each as the restore's loader takes it (WholeRestoreLines): the line it reads a setting from, as ReadFileValue reads
// it; a line after the file's first NUL byte, where the loader's text ends, or of a setting a restore does not read,
// unread; and a line it passes over, with why: outside the section it reads, a blank beside the key, or another line
// of the setting that it reads instead. Lines end at an LF, after the CRs before it (CR LF, or the CR CR LF of a file
// whose line ends were converted twice); a CR inside a line ends what the loader reads of it (lines that end in LF CR
// refuse the file): the text after it that names a setting is that setting's value passed over, and other text after
// it belongs to the value before it, which the loader reads up to the CR. A value the NUL byte cuts is read up to it.
std::vector<FileValue> FileValues(SettingsSession* s, const SettingKeys& keys, const std::string& text) {
  std::vector<FileValue> out;
  std::vector<int64_t> taken(kSettingCount);
  const IniText view{const_cast<char*>(text.c_str()), static_cast<uint32_t>(text.size())};
  const int64_t body = WholeRestoreLines(s, view, taken.data());
  std::vector<size_t> starts;  // the lines' offsets, for their numbers
  for (size_t at = 0; at < text.size(); at = std::min(text.size(), text.find('\n', at)) + 1) starts.push_back(at);
  const auto lineNumber = [&](size_t at) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
  };
  const size_t nul = text.find('\0');
  const std::string nulCause = nul == std::string::npos ? std::string()
                                                        : "a NUL byte on line " + std::to_string(lineNumber(nul)) +
                                                              " ends what is read of the file";
  // The header line of the section the loader reads.
  std::string section;
  if (const size_t header = body > 0 ? lineNumber(static_cast<size_t>(body) - 1) : 0; header > 0)
    section = text.substr(starts[header - 1], text.find_first_of("\r\n", starts[header - 1]) - starts[header - 1]);
  bool inSection = false;
  for (const size_t lineAt : starts) {
    std::string line = text.substr(lineAt, text.find('\n', lineAt) - lineAt);
    if (static_cast<int64_t>(lineAt) == body) inSection = true;
    else if (!line.empty() && line[0] == '[') inSection = false;
    line.resize(line.find_last_not_of('\r') + 1);
    // The line cut at each CR inside it: the first piece is what the loader reads, and each later one that names a
    // setting starts a value of its own, which takes the pieces after it up to the next such one.
    std::vector<std::string> pieces;
    for (size_t at = 0;;) {
      const size_t cr = line.find('\r', at);
      pieces.push_back(line.substr(at, cr == std::string::npos ? std::string::npos : cr - at));
      if (cr == std::string::npos) break;
      at = cr + 1;
    }
    const std::string crCause =
        "the text after a CR inside line " + std::to_string(lineNumber(lineAt)) + " is not read";
    std::vector<std::pair<LineKey, std::string>> values;  // each key with the text its value is given as
    for (size_t i = 0; i < pieces.size(); ++i) {
      LineKey found = FindLineKey(keys, pieces[i]);
      if (i == 0 || found.row) values.emplace_back(found, found.value);
      else values.back().second += "\r" + pieces[i];
    }
    // The value of the line's own key, as the loader reads it or passes it over; none where it names no setting.
    const auto lineValue = [&]() -> std::optional<FileValue> {
      const LineKey& head = values.front().first;
      SettingRow* row = head.row;
      if (!row) return std::nullopt;
      const std::string_view written = head.written, key = head.key;
      // "****", which the host prints for a secret (that a restore does not read), gives no value.
      const std::string& value = head.value;
      if (IsSecretSetting(row->Id()) && !value.empty() && value == ShownText(row->Id(), value)) return std::nullopt;
      const size_t valueAt = lineAt + written.size() + 1;
      const bool lost = nul < valueAt, cut = !lost && nul < valueAt + value.size();
      const size_t readEnd = cut ? nul - valueAt : std::string::npos;
      FileValue v = ReadFileValue(s, row, value, readEnd, nulCause);
      const int64_t from = taken[static_cast<size_t>(row - s->rows)];
      if (lost || from == kRowNotRead) {
        v.unread = true;
        v.misread = lost ? nulCause : "a restore does not read it from a settings file";
      } else if (static_cast<int64_t>(lineAt) == from) {
        // An empty value leaves the setting as it was (but for a text that the loader clears then).
        v.empty = value.substr(0, readEnd).empty();
        if (v.empty) {
          v.read.value.clear();
          v.misread = cut ? nulCause : "";
        }
        if (values.front().second != value) {
          v.given = EscapedText(values.front().second);
          v.misread = crCause + (v.misread.empty() ? "" : ", and " + v.misread);
        }
      } else if (!inSection) {
        v.passedOver = true;
        v.misread = "it stands outside the section " + section + " that the loader reads";
      } else if (key.size() < written.size()) {
        v.passedOver = true;
        v.misread = "the loader takes no blank before a key or between it and its '='";
      } else if (from >= 0) {
        v.passedOver = true;
        v.misread =
            "the loader takes line " + std::to_string(lineNumber(static_cast<size_t>(from))) + ", which names it too";
      } else {
        return std::nullopt;  // the loader finds every line of a key in its section
      }
      return v;
    };
    if (std::optional<FileValue> v = lineValue()) out.push_back(std::move(*v));
    // The values after a CR inside the line, which the loader does not read.
    for (size_t i = 1; i < values.size(); ++i) {
      const LineKey& passed = values[i].first;
      if (IsSecretSetting(passed.row->Id()) && !passed.value.empty() &&
          passed.value == ShownText(passed.row->Id(), passed.value))
        continue;
      FileValue v = ReadFileValue(s, passed.row, passed.value, std::string::npos, "");
      v.given = EscapedText(values[i].second);
      v.passedOver = true;
      v.misread = crCause;
      out.push_back(std::move(v));
    }
  }
  return out;
}

// KeptByPrinter - whether the settings the user has now (a fresh session of the printer with the user's default
// settings) hold the setting as the session does: what a restore kept comes back in the next session.
bool KeptByPrinter(SettingsSession* s, const SettingsSession* fresh, const SettingRow* row) {
  const SettingRow* again = fresh ? FindSettingById(fresh, row->Id()) : nullptr;
  return !again || SettingValueText(s, row) == SettingValueText(fresh, again);
}

// NotKeptNote - the mark of a setting the next session does not hold as the restore left it, with the public field
// that decides it there where one does.
std::string NotKeptNote(const SettingsSession* fresh, const SettingRow* row) {
  const SettingRow* again = fresh ? FindSettingById(fresh, row->Id()) : nullptr;
  const std::string cause = again ? DecidingFieldText(fresh, again) : std::string();
  return kNotKeptNote + (cause.empty() ? "" : ", as " + cause);
}

// EmptyValueCause - why a setting the file gives an empty value holds what it holds: the loader leaves it as the
// settings held it before (the record before), and what changed it from that where something did.
std::string EmptyValueCause(SettingsSession* s, SettingsRecord* before, SettingRow* row) {
  SettingsRecord* after = s->record;
  s->record = before;
  const FieldChange held{row, SettingValueText(s, row)};
  const std::string shown = hlcs::tool::NamedValueText(s, row);
  s->record = after;
  const std::string cause = "an empty value leaves the value held before";
  if (KeptAsGiven(s, held)) return cause;
  const std::optional<std::string> moved = hlcs::tool::FileValueCause(s, held);
  return cause + ", " + shown + (moved && !moved->empty() ? ", and " + *moved : "");
}

// What a restore prints of what it changed, made before the settings are kept, so that memory that runs out
// making it leaves them as they were: the settings the file changed, and the values of the file not kept as given
// (ShowRepair's field, given, kept and cause).
struct RestoreListing {
  struct Repair {
    const SettingRow* row;
    std::string given, cause;
  };
  std::vector<const SettingRow*> changed;
  std::vector<Repair> repairs;
};

// ListRestore - the listing of a restore from the session as the file left it, its record before and the file's text
// (its settings found by keys); false when memory runs out making it.
bool ListRestore(SettingsSession* s, SettingsRecord* before, const SettingKeys& keys, const std::string& bytes,
                 RestoreListing* out) {
  try {
    for (int i = 0; i < kSettingCount; ++i) {
      const SettingRow* row = &s->rows[i];
      if (!GetSettingName(s, row->Id()) || !IsShown(row)) continue;
      SettingsRecord* current = s->record;
      s->record = before;
      const std::string old = SettingValueText(s, row);
      s->record = current;
      if (SettingValueText(s, row) != old) out->changed.push_back(row);
    }
    // The loader reads a number by the digits it starts with and what is none as 0, and no value after a NUL byte;
    // the session keeps a number to its field and its range, and a public field, the paper or the model's rules
    // decide some settings: each value the file gives that is not kept as it is written, what was kept, and why.
    for (const FileValue& value : FileValues(s, keys, bytes)) {
      std::optional<std::string> cause;
      if (value.passedOver || value.empty) {
        // Said where the setting holds another value.
        if (KeptAsGiven(s, value.read)) continue;
        cause = value.passedOver ? value.misread
                                 : (value.misread.empty() ? "" : value.misread + ", and ") +
                                       EmptyValueCause(s, before, value.read.row);
      } else if (KeptAsGiven(s, value.read) || value.unread) {
        // A value the loader does not read is said where the file asked for another than the settings held.
        if (value.misread.empty() || (value.unread && (KeptAsGiven(s, value.read) ||
                                                       hlcs::tool::HeldBefore(s, before, value.read))))
          continue;
        cause = value.misread;
      } else {
        cause = hlcs::tool::FileValueCause(s, value.read);
        if (!value.misread.empty()) cause = value.misread + (cause && !cause->empty() ? ", and " + *cause : "");
        if (!cause) continue;
      }
      out->repairs.push_back({value.read.row, value.given, std::move(*cause)});
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// PrintRestored - prints the load result, the settings the restore changed (marked where the next session, fresh, does
// not have them) and, on standard error, the values not kept as given; false when memory runs out on the way.
bool PrintRestored(SettingsSession* s, const SettingsSession* fresh, const std::string& result,
                   const RestoreListing& listing) {
  try {
    printf("%s\n", result.c_str());
    for (const SettingRow* row : listing.changed)
      ShowSetting(s, row, KeptByPrinter(s, fresh, row) ? "" : NotKeptNote(fresh, row));
    for (const RestoreListing::Repair& r : listing.repairs) ShowRepair(s, r.row, r.given, r.cause);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ShowRestored - PrintRestored with the next session of the printer, which this opens with its display strings (its
// notes name values as the listing does). The settings are kept by now: false when memory runs out before all of it
// is printed.
bool ShowRestored(SettingsSession* s, HANDLE printer, const std::string& result, const RestoreListing& listing) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SettingsSession* fresh = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  if (fresh && (!fresh->record || !hlcs::tool::MergeUserDefaults(fresh, printer))) {
    DestroySettingsSession(fresh, CloseMode::Free);
    fresh = nullptr;
  }
  const bool ready = HlcsGetMemoryFailures() == memoryFailures && (!fresh || DisplayStringsProblem(fresh).empty());
  const bool printed = ready && PrintRestored(s, fresh, result, listing);
  if (fresh) DestroySettingsSession(fresh, CloseMode::Free);
  return printed;
}

// KeepRestored - keeps what a restore made of the session: the user's settings (their DEVMODE), and for an
// administrator of the printer its printer-wide ones (the settings INI's), as one change with what the restore stored
// before (the journal, begun before its first store). The printer-wide settings are written one by one, then the
// DEVMODE: a failure on the way (memory, or a value that cannot be written) takes back what the restore wrote, and a
// kill leaves the journal that has the next command do so, or, once the printer-wide settings are all written, the
// user's next command store the DEVMODE. False after the command's line saying the settings were not kept.
bool KeepRestored(SettingsSession* s, HANDLE printer, bool printerWide, const char* printerArg,
                  RestoreJournal& journal) {
  const std::string kept(reinterpret_cast<const char*>(s->record->bytes), kDevmodeSize);
  const auto notKept = [printerArg](DWORD rc) {
    fprintf(stderr, "hlcs: the settings of printer '%s' were not kept: %s\n", printerArg, ErrorText(rc).c_str());
    return false;
  };
  DWORD rc = ERROR_SUCCESS;
  if (!printerWide) {
    if (!hlcs::tool::StoreUserDevmode(printer, kept)) rc = GetLastError();
  } else if (!GetUserIniPath(s)) {
    rc = ERROR_PATH_NOT_FOUND;
  } else {
    const unsigned long long memoryFailures = HlcsGetMemoryFailures();
    const bool saved = SavePrinterDataSettings(s, printer, kSaveWritesChecked) != 0;
    if (!saved) rc = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    hlcs::tool::StopRestoreIfAsked("printer-wide");
    if (HlcsGetMemoryFailures() != memoryFailures) {
      rc = ERROR_NOT_ENOUGH_MEMORY;  // some may be unwritten
    } else if (rc == ERROR_SUCCESS && !journal.Decide(printerArg, kept)) {
      rc = GetLastError();
    } else if (rc == ERROR_SUCCESS) {
      hlcs::tool::StopRestoreIfAsked("decided");
      if (!hlcs::tool::StoreUserDevmode(printer, kept)) rc = GetLastError();
    }
  }
  if (rc == ERROR_SUCCESS) {
    hlcs::tool::StopRestoreIfAsked("user");
    journal.Close();
    return true;
  }
  if (journal.Undo() || !journal.decided()) return notKept(rc);
  fprintf(stderr,
          "hlcs: the printer-wide settings of printer '%s' were kept, and its user's settings are kept by the user's "
          "next command: %s\n",
          printerArg, ErrorText(rc).c_str());
  return false;
}

}  // namespace

namespace hlcs::tool {

// RestoreWholeSettings - a settings file at a host path restored as the application interface does, into the settings
// the user has (those `settings PRINTER` shows), and kept as the user's default settings; an administrator of the
// printer also keeps its printer-wide settings (the settings INI's), as the application interface keeps them, the two
// as one change (KeepRestored). What can fail for memory comes before they are kept, which a failure then leaves as
// they were; once kept, memory that runs out listing them is said with them kept. A restore that fails leaves no
// temporary folder it made. Prints what ShowRestored prints.
int RestoreWholeSettings(core::SettingsSession* s, HANDLE printer, const char* file, bool printerWide,
                         const char* printerArg) {
  std::string bytes, why;
  if (!ReadHostFile(file, kMaxIniTextBytes, &bytes, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  // What `settings` prints after a job field's text is no part of it.
  std::string text, lineEnds;
  std::optional<SettingKeys> keys;  // the listing finds the file's settings by them too
  try {
    lineEnds = LineEndsText(bytes);
    if (lineEnds.empty()) text = WithoutJobNotes(keys.emplace(s), bytes);
  } catch (const std::bad_alloc&) {
    return SettingsOutOfMemory();
  }
  if (!lineEnds.empty()) {
    fprintf(stderr, "hlcs: settings file '%s' %s\n", file, lineEnds.c_str());
    return kExitFailed;
  }
  SettingsRecord* before = AllocRecord();
  if (!before) {
    return SettingsOutOfMemory();
  }
  // The user's settings are read and kept again as one step, so that a sheet stored meanwhile is not undone.
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) {
    FreeMem(before);
    fprintf(stderr, "hlcs: settings file '%s' was not restored: %s\n", file, ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  // Every store from here on (the loader's into the printer's data among them) is one change, which the journal
  // takes back on every way out but the end of KeepRestored that keeps it; the copy of the file is named in it.
  RestoreJournal journal;
  if (!journal.Begin(printer)) {
    FreeMem(before);
    const DWORD rc = GetLastError();
    if (rc == ERROR_NOT_ENOUGH_MEMORY) return SettingsOutOfMemory();
    fprintf(stderr, "hlcs: settings file '%s' was not restored: %s\n", file, ErrorText(rc).c_str());
    return kExitFailed;
  }
  RootFile temp;
  if (!temp.ok() || !journal.NameCopy(temp.path()) || !temp.Write(text)) {
    FreeMem(before);
    fputs("hlcs: cannot place the settings file in the machine\n", stderr);
    return kExitFailed;
  }
  if (!hlcs::tool::MergeUserDefaults(s, printer)) {
    FreeMem(before);
    return SettingsOutOfMemory();
  }
  *before = *s->record;
  const unsigned long long loadFailures = HlcsGetMemoryFailures();
  const int loaded = RestoreSettingsFile(s, printer, temp.path(), 0);
  const uint32_t result = GetLoadResult(s);
  if (result != LoadResult::Loaded) {
    FreeMem(before);
    // A file the loader could not read for memory is no fault of the file's.
    if (result == LoadResult::Unreadable && HlcsGetMemoryFailures() != loadFailures) {
      fprintf(stderr, "hlcs: settings file '%s' cannot be read: %s\n", file,
              ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str());
      return kExitFailed;
    }
    const std::string why = result == LoadResult::HeaderRefused ? RefusedHeaderText(bytes) : LoadResultText(result);
    fprintf(stderr, "hlcs: settings file '%s' %s\n", file, why.c_str());
    return kExitFailed;
  }
  if (!DisplayStringsReady(s, printerArg)) {
    FreeMem(before);
    return kExitFailed;
  }
  RestoreListing listing;
  const bool listed = ListRestore(s, before, *keys, text, &listing);
  FreeMem(before);
  if (!listed) return SettingsOutOfMemory();
  const std::string said =
      std::string(LoadResultText(result)) + (loaded ? "" : " (settings the file lacks kept their values)");
  if (!KeepRestored(s, printer, printerWide, printerArg, journal)) return kExitFailed;
  temp.KeepFolder();
  hold.Release();
  if (!ShowRestored(s, printer, said, listing))
    fprintf(stderr, "hlcs: settings file '%s' was restored and kept; what it changed cannot be listed: %s\n", file,
            ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str());
  return kExitOk;
}

}  // namespace hlcs::tool
