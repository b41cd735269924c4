// The spooler's store: record files under <root>/spooler, their format, locking and atomic replacement.
//
// Layout:
//   <root>/spooler/store.lock                       writers' lock (flock, exclusive)
//   <root>/spooler/printers/<file name>.prn         one file per printer of this machine
//   <root>/spooler/servers/<server>/printers/...    printers of an emulated server (connections)
//   <root>/spooler/drivers/<file name>.drv          one file per driver
//   <root>/spooler/forms.db                         forms added by users
//   <folder>/.tmp.<pid>                             a writer's new file, renamed over its file; the next write into
//                                                   the folder removes one whose writer ended before it renamed it
// A file name is the UTF-8 of the lower-cased name with every byte outside [a-z0-9_-]
// written as %XX (so names that differ only in case share one file).
//
// Record file format (UTF-8 text, lines ending in "\n"):
//   line 1       magic: "hlcs-printer 1", "hlcs-driver 1" or "hlcs-forms 1"
//   lines 2..n   "<field> <token> <token> ..." separated by single spaces
//   last line    "crc32 <8 lower-case hex digits>": CRC-32 (IEEE) of every byte before this line
// A token is text with every byte <= 0x20, '%', '~' and 0x7F written as %XX; the empty
// text is "~". Numbers are decimal tokens (0..4294967295); byte strings are lower-case hex.
//
// Printer fields (each once, in this order; "userdevmode" and "value" repeat):
//   server S          emulated server ("~" for this machine)
//   name S            printer name as given
//   share S / port S / driver S / comment S / location S / sepfile S / printprocessor S /
//   datatype S / parameters S
//   attributes N / priority N / defaultpriority N / starttime N / untiltime N / status N
//   devmode HEX       the printer's DEVMODEW with its private part ("~": none)
//   userdevmode USER HEX       per-user DEVMODEW (lower-case user name)
//   value KEY NAME TYPE HEX    printer data: key, value name, REG_ type, bytes
// Driver fields: name, environment, version N, driverpath, datafile, configfile, helpfile,
//   dependent S (repeats), monitor, defaultdatatype.
// Forms fields: form NAME FLAGS CX CY LEFT TOP RIGHT BOTTOM (repeats; sizes in 1/1000 mm).
//
// A file that breaks any of these rules (magic, field names, counts, CRC) is damaged: loads
// answer ERROR_FILE_CORRUPT and no writer replaces it.
#include "spooler/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "hlcs/spooler_test.h"
#include "internal/root_files.h"
#include "spooler/printer_handle.h"
#include "win/kernel.h"

namespace hlcs::spl {
namespace {

constexpr char kPrinterMagic[] = "hlcs-printer 1";
constexpr char kDriverMagic[] = "hlcs-driver 1";
constexpr char kFormsMagic[] = "hlcs-forms 1";
constexpr size_t kMaxFileName = 240;

// The CRC-32 (IEEE, reflected) of each byte value, for the byte-at-a-time form.
struct Crc32Table {
  uint32_t entry[256];
  constexpr Crc32Table() : entry() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t crc = b;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
      entry[b] = crc;
    }
  }
};
constexpr Crc32Table kCrc32Table;

uint32_t Crc32(const std::string& s, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kCrc32Table.entry[(crc ^ static_cast<unsigned char>(s[i])) & 0xffu];
  return ~crc;
}

// --- tokens ---

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char c) {
  if (c <= 0x20 || c == '%' || c == '~' || c == 0x7F) {
    const char escaped[3] = {'%', kHexUpper[c >> 4], kHexUpper[c & 15]};
    out.append(escaped, sizeof escaped);
  } else {
    out += static_cast<char>(c);
  }
}

// AppendEscaped - the token of a text, appended to out.
void AppendEscaped(std::string& out, std::string_view s) {
  if (s.empty()) out += '~';
  for (unsigned char c : s) AppendEscapedByte(out, c);
}

std::string EscapeBytes(std::string_view s) {
  std::string out;
  AppendEscaped(out, s);
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> UnescapeBytes(std::string_view t) {
  if (t == "~") return std::string();
  if (t.empty()) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '~') return std::nullopt;
    if (t[i] != '%') {
      out += t[i];
      continue;
    }
    if (i + 2 >= t.size()) return std::nullopt;
    int hi = HexDigit(t[i + 1]), lo = HexDigit(t[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string Tok(std::u16string_view s) { return EscapeBytes(ToUtf8(s)); }
std::string Tok(DWORD n) { return std::to_string(n); }

// AppendHex - the token of a byte string, appended to out.
void AppendHex(std::string& out, const std::vector<BYTE>& b) {
  if (b.empty()) {
    out += '~';
    return;
  }
  const size_t at = out.size();
  out.resize(at + b.size() * 2);
  char* d = out.data() + at;
  for (BYTE c : b) {
    *d++ = kHexLower[c >> 4];
    *d++ = kHexLower[c & 15];
  }
}

// A parsed record: its fields in file order, each the list of its tokens (the field name first).
using Line = std::vector<std::string>;
using Record = std::vector<Line>;

struct Reader {
  const Line& line;
  bool ok = true;
  std::u16string Str(size_t i) {
    if (i >= line.size()) { ok = false; return {}; }
    auto s = UnescapeBytes(line[i]);
    if (!s) { ok = false; return {}; }
    return FromUtf8(*s);
  }
  DWORD Num(size_t i) {
    if (i >= line.size() || line[i].empty() || line[i].size() > 10) { ok = false; return 0; }
    uint64_t v = 0;
    for (char c : line[i]) {
      if (c < '0' || c > '9') { ok = false; return 0; }
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) { ok = false; return 0; }
    return static_cast<DWORD>(v);
  }
  std::vector<BYTE> Hex(size_t i) {
    std::vector<BYTE> out;
    if (i >= line.size()) { ok = false; return out; }
    const std::string& t = line[i];
    if (t == "~") return out;
    if (t.empty() || t.size() % 2) { ok = false; return out; }
    out.reserve(t.size() / 2);
    for (size_t k = 0; k < t.size(); k += 2) {
      int hi = HexDigit(t[k]), lo = HexDigit(t[k + 1]);
      if (hi < 0 || lo < 0) { ok = false; return {}; }
      out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return out;
  }
  bool Arity(size_t n) {
    if (line.size() != n) ok = false;
    return ok;
  }
};

// RecordText - a record file written field by field: the magic line, then each field's line, then the checksum.
class RecordText {
 public:
  RecordText(const char* magic, size_t sizeHint) {
    text_.reserve(sizeHint);
    text_ = magic;
  }
  // Field - starts the next line with the field's name; the tokens that follow go on it.
  RecordText& Field(std::string_view name) {
    text_ += '\n';
    text_ += name;
    return *this;
  }
  RecordText& Token(std::string_view token) {
    text_ += ' ';
    text_ += token;
    return *this;
  }
  RecordText& Text(std::u16string_view s, bool* inexact) {
    text_ += ' ';
    // Names and values are mostly ASCII: escaped as they stand, without a UTF-8 copy.
    if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; })) {
      if (s.empty()) text_ += '~';
      for (char16_t c : s) AppendEscapedByte(text_, static_cast<unsigned char>(c));
    } else {
      AppendEscaped(text_, ToUtf8(s, inexact));
    }
    return *this;
  }
  RecordText& Number(DWORD n) {
    char digits[16];
    const int len = snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(n));
    return Token(std::string_view(digits, static_cast<size_t>(len)));
  }
  RecordText& Bytes(const std::vector<BYTE>& b) {
    text_ += ' ';
    AppendHex(text_, b);
    return *this;
  }
  std::string Finish() {
    text_ += '\n';
    char crc[32];
    snprintf(crc, sizeof crc, "crc32 %08x\n", Crc32(text_, text_.size()));
    text_ += crc;
    return std::move(text_);
  }

 private:
  std::string text_;
};

std::string Serialize(const char* magic, const Record& rec) {
  RecordText out(magic, 256);
  for (const Line& line : rec) {
    if (line.empty()) continue;
    out.Field(line[0]);
    for (size_t i = 1; i < line.size(); ++i) out.Token(line[i]);
  }
  return out.Finish();
}

// ParseRecord - splits a record file into lines of tokens; false when it is damaged.
bool ParseRecord(const std::string& text, const char* magic, Record& out) {
  if (text.empty() || text.back() != '\n') return false;
  size_t lastStart = text.rfind('\n', text.size() - 2);
  if (lastStart == std::string::npos) return false;
  ++lastStart;
  std::string last = text.substr(lastStart, text.size() - 1 - lastStart);
  char expect[32];
  snprintf(expect, sizeof expect, "crc32 %08x", Crc32(text, lastStart));
  if (last != expect) return false;
  size_t pos = 0;
  bool first = true;
  while (pos < lastStart) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      if (line != magic) return false;
      first = false;
      continue;
    }
    Line tokens;
    size_t s = 0;
    while (true) {
      size_t sp = line.find(' ', s);
      tokens.push_back(line.substr(s, sp == std::string::npos ? std::string::npos : sp - s));
      if (sp == std::string::npos) break;
      s = sp + 1;
    }
    for (const auto& t : tokens)
      if (t.empty()) return false;
    out.push_back(std::move(tokens));
  }
  return !first;
}

// --- files ---

// StoreErrorOf - what a host error means for the store: a store the host does not let us write, or one
// whose files and folders are not what they should be.
DWORD StoreErrorOf(int error) {
  switch (error) {
    case EROFS:
    case EACCES:
    case EPERM: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_FILE_CORRUPT;
  }
}

}  // namespace

ReadResult ReadStoreFile(const std::string& path, std::string& out, FileIdentity* identity) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kError;
  out.clear();
  struct stat st;
  if (identity) *identity = fstat(fd, &st) == 0 ? IdentityOf(st) : FileIdentity{};
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return n < 0 ? ReadResult::kError : ReadResult::kOk;
}

namespace {

// --- decoded files kept while they stay the same ---

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

int64_t NowNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return Nanoseconds(t);
}

// A file's times come in ticks of the host's clock, or in whole seconds on some file systems: a file
// rewritten within one tick of a read can keep every field of its identity. A decoded copy is taken on
// its identity alone once it was read this long after the file's last change; before that the file is
// read again and compared with the text the copy was made from.
constexpr int64_t kSettledFineNs = 50'000'000;       // file times with a fraction of a second
constexpr int64_t kSettledCoarseNs = 2'100'000'000;  // file times in whole seconds

// DecodedFiles - the decoded record of each store file read lately, by host path. Every writer of this
// process drops the copy of the file it replaces; another process's write shows in the identity.
template <typename T>
class DecodedFiles {
 public:
  // Load - the file's decoded record: the copy while the file is the same, else read and decoded again
  // (decode answers false for a damaged text). ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_READ_FAULT or
  // ERROR_FILE_CORRUPT.
  template <typename Decode>
  DWORD Load(const std::string& path, std::shared_ptr<const T>& out, Decode decode) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      std::lock_guard<std::mutex> hold(mutex_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.identity == IdentityOf(st) && Settled(it->second)) {
        out = it->second.value;
        return ERROR_SUCCESS;
      }
    }
    std::string text;
    FileIdentity identity;
    switch (ReadStoreFile(path, text, &identity)) {
      case ReadResult::kMissing: Drop(path); return ERROR_FILE_NOT_FOUND;
      case ReadResult::kError: Drop(path); return ERROR_READ_FAULT;
      case ReadResult::kOk: break;
    }
    const int64_t now = NowNanoseconds();
    {
      std::lock_guard<std::mutex> hold(mutex_);
      auto it = entries_.find(path);
      // The same text as the copy's (one this process wrote, say): the copy stands for this version.
      if (it != entries_.end() && it->second.text == text) {
        it->second.identity = identity;
        it->second.readAt = now;
        out = it->second.value;
        return ERROR_SUCCESS;
      }
    }
    auto value = std::make_shared<T>();
    if (!decode(text, *value)) {
      Drop(path);
      return ERROR_FILE_CORRUPT;
    }
    Put(path, Entry{identity, now, std::move(text), value});
    out = std::move(value);
    return ERROR_SUCCESS;
  }

  // Keep - the record a writer of this process just wrote as text. Its identity stays unknown: the next
  // load reads the file and takes the copy only while the file still holds that text.
  void Keep(const std::string& path, std::string text, std::shared_ptr<const T> value) {
    Put(path, Entry{FileIdentity{}, 0, std::move(text), std::move(value)});
  }

  void Drop(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.erase(path);
  }

 private:
  static constexpr size_t kMaxEntries = 64;
  struct Entry {
    FileIdentity identity;
    int64_t readAt = 0;
    std::string text;
    std::shared_ptr<const T> value;
  };
  // Put - the file's copy, in place of any before it; a full list starts again.
  void Put(const std::string& path, Entry entry) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[path] = std::move(entry);
  }
  static bool Settled(const Entry& e) {
    const int64_t window = e.identity.mtime.tv_nsec || e.identity.ctime.tv_nsec ? kSettledFineNs : kSettledCoarseNs;
    const int64_t changed = std::max(Nanoseconds(e.identity.mtime), Nanoseconds(e.identity.ctime));
    return e.readAt - changed > window;
  }
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// WriteFileAtomic - replaces path by the text: written aside, flushed, then renamed over it.
DWORD WriteFileAtomic(const std::string& path, const std::string& text) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || !MakeHostDirs(path.substr(0, slash))) return ERROR_PATH_NOT_FOUND;
  // The new text goes aside first; what a writer that ended left there goes.
  constexpr std::string_view kAside = ".tmp.";
  ClearEndedAsides(path.substr(0, slash), kAside);
  std::string tmp = path.substr(0, slash + 1) + std::string(kAside) + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return StoreErrorOf(errno);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

std::string StoreDir() {
  std::string root = SysRoot();
  return root.empty() ? std::string() : root + "/spooler";
}

// EscapeFileName - a name's store file name: its escaped form, or for a name whose escaped form runs past a host file
// name's length (a long name of characters outside ASCII), the head of that form and a hash of the whole ('~' never
// stands in an escaped form, so the two kinds never meet).
std::string EscapeFileName(std::u16string_view name) {
  return FitHostName(EscapeHostName(name), kMaxFileName, kMaxFileName - 17);
}

// The same names are looked up call after call (a printer's and its driver's for every value read): each thread
// keeps its last few escaped names.
std::string FileNameOf(std::u16string_view name) {
  struct Kept {
    std::u16string name;
    std::string file;
  };
  constexpr size_t kKept = 4;
  thread_local Kept kept[kKept];
  thread_local size_t next = 0;
  for (const Kept& k : kept)
    if (!k.file.empty() && k.name == name) return k.file;
  std::string file = EscapeFileName(name);
  if (file.empty() || name.size() > kMaxFileName) return file;
  kept[next] = Kept{std::u16string(name), file};
  next = (next + 1) % kKept;
  return file;
}

std::string PrinterDir(std::u16string_view server) {
  std::string dir = StoreDir();
  if (dir.empty()) return dir;
  if (server.empty()) return dir + "/printers";
  std::string s = FileNameOf(server);
  if (s.size() > kMaxFileName) return {};
  return dir + "/servers/" + s + "/printers";
}

// ListDir - the names in a folder that end in the suffix, in byte order; a missing folder is empty.
DWORD ListDir(const std::string& dir, const char* suffix, std::vector<std::string>& out) {
  out.clear();
  DIR* d = opendir(dir.c_str());
  if (!d) return errno == ENOENT ? ERROR_SUCCESS : errno == ENOTDIR ? ERROR_FILE_CORRUPT : StoreErrorOf(errno);
  size_t sl = strlen(suffix);
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > sl && n[0] != '.' && n.compare(n.size() - sl, sl, suffix) == 0) out.push_back(n);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return ERROR_SUCCESS;
}

// --- printers ---

bool DecodePrinter(const Record& rec, Printer& p) {
  static const char* const kOrder[] = {"server", "name", "share", "port", "driver", "comment", "location",
                                       "sepfile", "printprocessor", "datatype", "parameters", "attributes",
                                       "priority", "defaultpriority", "starttime", "untiltime", "status",
                                       "devmode"};
  constexpr size_t kFixed = sizeof kOrder / sizeof kOrder[0];
  if (rec.size() < kFixed) return false;
  std::u16string* strs[] = {&p.server, &p.name, &p.share, &p.port, &p.driver, &p.comment, &p.location,
                            &p.sepFile, &p.printProcessor, &p.datatype, &p.parameters};
  DWORD* nums[] = {&p.attributes, &p.priority, &p.defaultPriority, &p.startTime, &p.untilTime, &p.status};
  for (size_t i = 0; i < kFixed; ++i) {
    Reader r{rec[i]};
    if (rec[i].empty() || rec[i][0] != kOrder[i] || !r.Arity(2)) return false;
    if (i < 11) *strs[i] = r.Str(1);
    else if (i < 17) *nums[i - 11] = r.Num(1);
    else p.devMode = r.Hex(1);
    if (!r.ok) return false;
  }
  for (size_t i = kFixed; i < rec.size(); ++i) {
    Reader r{rec[i]};
    if (rec[i][0] == "userdevmode" && r.Arity(3)) {
      std::u16string user = r.Str(1);
      p.userDevModes[user] = r.Hex(2);
    } else if (rec[i][0] == "value" && r.Arity(5)) {
      DataValue v;
      v.key = r.Str(1);
      v.name = r.Str(2);
      v.type = r.Num(3);
      v.bytes = r.Hex(4);
      p.data.push_back(std::move(v));
    } else {
      return false;
    }
    if (!r.ok) return false;
  }
  return !p.name.empty();
}

// EncodePrinterText - the printer's file text; *inexact is set when a text of it reads back otherwise.
std::string EncodePrinterText(const Printer& p, bool* inexact) {
  size_t size = 512 + p.devMode.size() * 2;
  for (const auto& [user, dm] : p.userDevModes) size += 32 + user.size() * 3 + dm.size() * 2;
  for (const auto& v : p.data) size += 32 + (v.key.size() + v.name.size()) * 3 + v.bytes.size() * 2;
  RecordText out(kPrinterMagic, size);
  const std::pair<const char*, const std::u16string*> texts[] = {
      {"server", &p.server},     {"name", &p.name},         {"share", &p.share},
      {"port", &p.port},         {"driver", &p.driver},     {"comment", &p.comment},
      {"location", &p.location}, {"sepfile", &p.sepFile},   {"printprocessor", &p.printProcessor},
      {"datatype", &p.datatype}, {"parameters", &p.parameters}};
  for (const auto& [field, text] : texts) out.Field(field).Text(*text, inexact);
  const std::pair<const char*, DWORD> numbers[] = {
      {"attributes", p.attributes}, {"priority", p.priority},   {"defaultpriority", p.defaultPriority},
      {"starttime", p.startTime},   {"untiltime", p.untilTime}, {"status", p.status}};
  for (const auto& [field, n] : numbers) out.Field(field).Number(n);
  out.Field("devmode").Bytes(p.devMode);
  for (const auto& [user, dm] : p.userDevModes) out.Field("userdevmode").Text(user, inexact).Bytes(dm);
  for (const auto& v : p.data)
    out.Field("value").Text(v.key, inexact).Text(v.name, inexact).Number(v.type).Bytes(v.bytes);
  return out.Finish();
}

DecodedFiles<Printer>& PrinterFiles() {
  static DecodedFiles<Printer> files;
  return files;
}

DecodedFiles<Driver>& DriverFiles() {
  static DecodedFiles<Driver> files;
  return files;
}

// ChangeIdOf - the change identifier of a printer file's text (32-bit FNV-1a).
DWORD ChangeIdOf(const std::string& text) {
  constexpr uint32_t kOffsetBasis = 2166136261u, kPrime = 16777619u;
  uint32_t h = kOffsetBasis;
  for (unsigned char c : text) h = (h ^ c) * kPrime;
  return h;
}

DWORD LoadPrinterFile(const std::string& path, std::shared_ptr<const Printer>& out) {
  return PrinterFiles().Load(path, out, [](const std::string& text, Printer& p) {
    Record rec;
    if (!ParseRecord(text, kPrinterMagic, rec) || !DecodePrinter(rec, p)) return false;
    p.changeId = ChangeIdOf(text);
    return true;
  });
}

DWORD LoadPrinterFile(const std::string& path, Printer& out) {
  std::shared_ptr<const Printer> p;
  DWORD rc = LoadPrinterFile(path, p);
  if (rc == ERROR_SUCCESS) out = *p;
  return rc;
}

// --- drivers ---

bool DecodeDriver(const Record& rec, Driver& d) {
  static const char* const kBefore[] = {"name", "environment", "version", "driverpath", "datafile",
                                        "configfile", "helpfile"};
  if (rec.size() < 9) return false;
  std::u16string* strs[] = {&d.name, &d.environment, nullptr, &d.driverPath, &d.dataFile, &d.configFile,
                            &d.helpFile};
  for (size_t i = 0; i < 7; ++i) {
    Reader r{rec[i]};
    if (rec[i][0] != kBefore[i] || !r.Arity(2)) return false;
    if (strs[i]) *strs[i] = r.Str(1);
    else d.version = r.Num(1);
    if (!r.ok) return false;
  }
  size_t i = 7;
  for (; i < rec.size() && rec[i][0] == "dependent"; ++i) {
    Reader r{rec[i]};
    if (!r.Arity(2)) return false;
    d.dependentFiles.push_back(r.Str(1));
    if (!r.ok) return false;
  }
  if (rec.size() != i + 2 || rec[i][0] != "monitor" || rec[i + 1][0] != "defaultdatatype") return false;
  Reader m{rec[i]}, t{rec[i + 1]};
  if (!m.Arity(2) || !t.Arity(2)) return false;
  d.monitor = m.Str(1);
  d.defaultDatatype = t.Str(1);
  return m.ok && t.ok && !d.name.empty();
}

Record EncodeDriver(const Driver& d) {
  Record rec = {{"name", Tok(d.name)},           {"environment", Tok(d.environment)},
                {"version", Tok(d.version)},     {"driverpath", Tok(d.driverPath)},
                {"datafile", Tok(d.dataFile)},   {"configfile", Tok(d.configFile)},
                {"helpfile", Tok(d.helpFile)}};
  for (const auto& f : d.dependentFiles) rec.push_back({"dependent", Tok(f)});
  rec.push_back({"monitor", Tok(d.monitor)});
  rec.push_back({"defaultdatatype", Tok(d.defaultDatatype)});
  return rec;
}

}  // namespace

DataValue* Printer::FindValue(std::u16string_view key, std::u16string_view name) {
  // The names tell values apart; most values share the key.
  for (auto& v : data)
    if (SameName(v.name, name) && SameName(v.key, key)) return &v;
  return nullptr;
}

const DataValue* Printer::FindValue(std::u16string_view key, std::u16string_view name) const {
  return const_cast<Printer*>(this)->FindValue(key, name);
}

namespace {
char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = LowerChar(c);
  return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly spelt alike (every value under one key): compared whole first.
  if (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

std::string PrinterFilePath(std::u16string_view server, std::u16string_view name) {
  // Each thread keeps its last answers, with the root they were made under.
  struct Kept {
    uint64_t root = 0;
    std::u16string server, name;
    std::string path;
  };
  constexpr size_t kKept = 4;
  thread_local Kept kept[kKept];
  thread_local size_t next = 0;
  const uint64_t root = SysRootGeneration();
  for (const Kept& k : kept)
    if (!k.path.empty() && k.root == root && k.name == name && k.server == server) return k.path;
  std::string dir = PrinterDir(server);
  std::string file = FileNameOf(name);
  if (dir.empty() || file.empty() || file.size() > kMaxFileName) return {};
  std::string path = dir + "/" + file + ".prn";
  kept[next] = Kept{root, std::u16string(server), std::u16string(name), path};
  next = (next + 1) % kKept;
  return path;
}

DWORD LoadPrinterShared(std::u16string_view server, std::u16string_view name, std::shared_ptr<const Printer>& out) {
  if (SysRoot().empty()) return ERROR_PATH_NOT_FOUND;
  std::string path = PrinterFilePath(server, name);
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  std::shared_ptr<const Printer> p;
  DWORD rc = LoadPrinterFile(path, p);
  if (rc != ERROR_SUCCESS) return rc;
  // A file whose recorded name is another printer's is no file of this printer.
  if (!SameName(p->name, name) || !SameName(p->server, server)) return ERROR_FILE_CORRUPT;
  out = std::move(p);
  return ERROR_SUCCESS;
}

DWORD LoadPrinter(std::u16string_view server, std::u16string_view name, Printer& out) {
  std::shared_ptr<const Printer> p;
  DWORD rc = LoadPrinterShared(server, name, p);
  if (rc == ERROR_SUCCESS) out = *p;
  return rc;
}

DWORD ListPrinters(std::u16string_view server, std::vector<Printer>& out) {
  out.clear();
  std::string dir = PrinterDir(server);
  if (dir.empty()) return SysRoot().empty() ? ERROR_PATH_NOT_FOUND : ERROR_SUCCESS;
  std::vector<std::string> files;
  if (DWORD rc = ListDir(dir, ".prn", files); rc != ERROR_SUCCESS) return rc;
  for (const auto& f : files) {
    Printer p;
    std::string stem = f.substr(0, f.size() - 4);
    DWORD rc = LoadPrinterFile(dir + "/" + f, p);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // removed meanwhile
    // A file whose recorded name is another printer's is damaged, as LoadPrinter finds it.
    if (rc == ERROR_SUCCESS && (FileNameOf(p.name) != stem || !SameName(p.server, server))) rc = ERROR_FILE_CORRUPT;
    if (rc != ERROR_SUCCESS) {
      // Listed under the name its file stands for (lower-case), so that it can be named and removed.
      auto name = UnescapeBytes(stem);
      p = Printer();
      p.server = std::u16string(server);
      p.name = FromUtf8(name ? *name : stem);
      p.damaged = rc;
    }
    out.push_back(std::move(p));
  }
  return ERROR_SUCCESS;
}

DWORD SavePrinter(const Printer& p) {
  std::string path = PrinterFilePath(p.server, p.name);
  if (path.empty()) return SysRoot().empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PRINTER_NAME;
  PrinterFiles().Drop(path);
  bool inexact = false;
  std::string text = EncodePrinterText(p, &inexact);
  DWORD rc = WriteFileAtomic(path, text);
  // The next load of the file this process wrote takes the printer as saved instead of decoding it again
  // (a printer is written value by value while it is set up), when its text reads back as the same printer.
  if (rc == ERROR_SUCCESS && !inexact) {
    auto kept = std::make_shared<Printer>(p);
    kept->damaged = ERROR_SUCCESS;
    kept->changeId = ChangeIdOf(text);
    PrinterFiles().Keep(path, std::move(text), std::move(kept));
  }
  return rc;
}

DWORD RemovePrinterFile(std::u16string_view server, std::u16string_view name) {
  std::string path = PrinterFilePath(server, name);
  if (path.empty()) return ERROR_INVALID_PRINTER_NAME;
  PrinterFiles().Drop(path);
  if (unlink(path.c_str()) != 0) return errno == ENOENT ? ERROR_INVALID_PRINTER_NAME : StoreErrorOf(errno);
  return ERROR_SUCCESS;
}

DWORD LoadDriver(std::u16string_view name, Driver& out) {
  std::shared_ptr<const Driver> d;
  DWORD rc = LoadDriverShared(name, d);
  if (rc == ERROR_SUCCESS) out = *d;
  return rc;
}

DWORD LoadDriverShared(std::u16string_view name, std::shared_ptr<const Driver>& out) {
  std::string dir = StoreDir();
  if (dir.empty()) return ERROR_PATH_NOT_FOUND;
  std::string file = FileNameOf(name);
  if (file.empty() || file.size() > kMaxFileName) return ERROR_FILE_NOT_FOUND;
  std::shared_ptr<const Driver> d;
  DWORD rc = DriverFiles().Load(dir + "/drivers/" + file + ".drv", d, [](const std::string& text, Driver& v) {
    Record rec;
    return ParseRecord(text, kDriverMagic, rec) && DecodeDriver(rec, v);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (!SameName(d->name, name)) return ERROR_FILE_CORRUPT;
  out = std::move(d);
  return ERROR_SUCCESS;
}

DWORD SaveDriver(const Driver& d) {
  std::string dir = StoreDir();
  std::string file = FileNameOf(d.name);
  if (dir.empty()) return ERROR_PATH_NOT_FOUND;
  if (file.empty() || file.size() > kMaxFileName) return ERROR_INVALID_PARAMETER;
  const std::string path = dir + "/drivers/" + file + ".drv";
  DriverFiles().Drop(path);
  return WriteFileAtomic(path, Serialize(kDriverMagic, EncodeDriver(d)));
}

DWORD RemoveDriverFile(std::u16string_view name) {
  const std::string dir = StoreDir();
  const std::string file = FileNameOf(name);
  if (dir.empty()) return ERROR_PATH_NOT_FOUND;
  if (file.empty() || file.size() > kMaxFileName) return ERROR_UNKNOWN_PRINTER_DRIVER;
  const std::string path = dir + "/drivers/" + file + ".drv";
  DriverFiles().Drop(path);
  if (unlink(path.c_str()) != 0) return errno == ENOENT ? ERROR_UNKNOWN_PRINTER_DRIVER : StoreErrorOf(errno);
  return ERROR_SUCCESS;
}

DWORD LoadUserForms(std::vector<Form>& out) {
  out.clear();
  std::string dir = StoreDir();
  if (dir.empty()) return ERROR_PATH_NOT_FOUND;
  std::string text;
  switch (ReadStoreFile(dir + "/forms.db", text)) {
    case ReadResult::kMissing: return ERROR_SUCCESS;
    case ReadResult::kError: return ERROR_READ_FAULT;
    case ReadResult::kOk: break;
  }
  Record rec;
  if (!ParseRecord(text, kFormsMagic, rec)) return ERROR_FILE_CORRUPT;
  for (const Line& line : rec) {
    Reader r{line};
    if (line[0] != "form" || !r.Arity(9)) return ERROR_FILE_CORRUPT;
    Form f;
    f.name = r.Str(1);
    f.flags = r.Num(2);
    f.size.cx = static_cast<LONG>(r.Num(3));
    f.size.cy = static_cast<LONG>(r.Num(4));
    f.area.left = static_cast<LONG>(r.Num(5));
    f.area.top = static_cast<LONG>(r.Num(6));
    f.area.right = static_cast<LONG>(r.Num(7));
    f.area.bottom = static_cast<LONG>(r.Num(8));
    if (!r.ok || f.name.empty()) return ERROR_FILE_CORRUPT;
    out.push_back(std::move(f));
  }
  return ERROR_SUCCESS;
}

DWORD SaveUserForms(const std::vector<Form>& forms) {
  std::string dir = StoreDir();
  if (dir.empty()) return ERROR_PATH_NOT_FOUND;
  Record rec;
  for (const auto& f : forms)
    rec.push_back({"form", Tok(f.name), Tok(f.flags), Tok(static_cast<DWORD>(f.size.cx)),
                   Tok(static_cast<DWORD>(f.size.cy)), Tok(static_cast<DWORD>(f.area.left)),
                   Tok(static_cast<DWORD>(f.area.top)), Tok(static_cast<DWORD>(f.area.right)),
                   Tok(static_cast<DWORD>(f.area.bottom))});
  return WriteFileAtomic(dir + "/forms.db", Serialize(kFormsMagic, rec));
}

// --- renames ---

namespace {

// A rename saves the printer's file under its new name, then removes the file of its old name. Its journal, written
// before the first and removed after the second, names the printer's server, both names and the old file as it
// stood; the next writer to take the store lock finishes a rename killed between the two, so that a printer is never
// left under both names: the old file goes while it is still the one the journal saw and a file of the new name
// stands. Every store write takes that lock first, so nothing changes either file in between.
constexpr char kRenameMagic[] = "hlcs-rename 1";
void (*g_renameHook)() = nullptr;

std::string RenameJournalPath() {
  const std::string dir = StoreDir();
  return dir.empty() ? dir : dir + "/rename.journal";
}

// FileIdentityText - the identity of the file standing at path ("" when none does), as the journal keeps it.
std::string FileIdentityText(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  char text[128];
  snprintf(text, sizeof text, "%llu.%llu.%lld.%lld.%ld", static_cast<unsigned long long>(st.st_dev),
           static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
           static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
  return text;
}

// FinishKilledRename - settles the journal a killed rename left (with the store lock held); nothing without one.
void FinishKilledRename() {
  const std::string journal = RenameJournalPath();
  std::string text;
  if (journal.empty() || ReadStoreFile(journal, text) != ReadResult::kOk) return;
  Record rec;
  if (ParseRecord(text, kRenameMagic, rec) && rec.size() == 1 && rec[0][0] == "rename") {
    Reader r{rec[0]};
    if (r.Arity(5)) {
      const std::u16string server = r.Str(1), from = r.Str(2), to = r.Str(3);
      const auto identity = UnescapeBytes(rec[0][4]);
      const std::string oldPath = PrinterFilePath(server, from);
      std::shared_ptr<const Printer> renamed;
      if (r.ok && identity && !SameName(from, to) && !oldPath.empty() && FileIdentityText(oldPath) == *identity &&
          LoadPrinterShared(server, to, renamed) == ERROR_SUCCESS)
        RemovePrinterFile(server, from);
    }
  }
  unlink(journal.c_str());
}

DWORD BeginPrinterRename(std::u16string_view server, std::u16string_view from, std::u16string_view to) {
  RecordText text(kRenameMagic, 256);
  bool inexact = false;
  text.Field("rename").Text(server, &inexact).Text(from, &inexact).Text(to, &inexact);
  text.Token(EscapeBytes(FileIdentityText(PrinterFilePath(server, from))));
  return WriteFileAtomic(RenameJournalPath(), text.Finish());
}

}  // namespace

DWORD RenamePrinterFiles(const Printer& renamed, std::u16string_view oldName) {
  if (DWORD rc = BeginPrinterRename(renamed.server, oldName, renamed.name); rc != ERROR_SUCCESS) return rc;
  DWORD rc = SavePrinter(renamed);
  if (rc == ERROR_SUCCESS) {
    if (g_renameHook) g_renameHook();
    RemovePrinterFile(renamed.server, oldName);
  }
  unlink(RenameJournalPath().c_str());
  return rc;
}

StoreLock::StoreLock() {
  std::string dir = StoreDir();
  if (dir.empty()) {
    error_ = ERROR_PATH_NOT_FOUND;
    return;
  }
  if (!MakeHostDirs(dir)) {
    error_ = StoreErrorOf(errno);
    return;
  }
  fd_ = OpenLockFile(dir + "/store.lock", O_RDWR | O_CREAT);
  if (fd_ < 0) {
    error_ = StoreErrorOf(errno);
  } else if (flock(fd_, LOCK_EX) != 0) {
    error_ = StoreErrorOf(errno);
    close(fd_);
    fd_ = -1;
  } else {
    FinishKilledRename();
  }
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
  }
}

}  // namespace hlcs::spl

HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size) {
  if (!printerName || !out || size == 0) return -1;
  std::string path = hlcs::spl::PrinterFilePath(hlcs::FromUtf8(server ? server : ""), hlcs::FromUtf8(printerName));
  if (path.empty() || path.size() >= size) return -1;
  memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

HLCSAPI void HlcsSetRenameHook(void (*hook)(void)) { hlcs::spl::g_renameHook = hook; }

HLCSAPI int HlcsGetDriverStoreFile(const char* driverName, char* out, size_t size) {
  if (!driverName || !out || size == 0) return -1;
  const std::string dir = hlcs::spl::StoreDir();
  const std::string file = hlcs::spl::FileNameOf(hlcs::FromUtf8(driverName));
  if (dir.empty() || file.empty() || file.size() > hlcs::spl::kMaxFileName) return -1;
  const std::string path = dir + "/drivers/" + file + ".drv";
  if (path.size() >= size) return -1;
  memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

HLCSAPI DWORD HlcsAddPrintServer(const char* server) {
  std::u16string name = hlcs::FromUtf8(server ? server : "");
  if (name.empty() || name.size() > 15 || name.find_first_of(u"\\/,") != std::u16string::npos)
    return ERROR_INVALID_NAME;
  // Making a print server is an administrator's work, as adding a printer is.
  if (!hlcs::spl::UserIsAdmin()) return ERROR_ACCESS_DENIED;
  std::string dir = hlcs::spl::PrinterDir(name);
  if (dir.empty()) return hlcs::SysRoot().empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
  hlcs::spl::StoreLock lock;
  if (!lock.ok()) return lock.error();
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_CORRUPT;
  // The server's own machine: its system drive with the Windows folders, beside its spooler's printers.
  std::string tree;
  if (!hlcs::ServerTreeHost(name, tree)) return ERROR_INVALID_NAME;
  for (const char* folder : {"/c/Windows/System32", "/c/Windows/Temp", "/c/ProgramData"})
    if (!hlcs::MakeHostDirs(tree + folder)) return ERROR_PATH_NOT_FOUND;
  return hlcs::MakeHostDirs(dir) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

HLCSAPI int HlcsEnumPrintServers(char* out, size_t size) {
  return hlcs::spl::Guarded<int>(-1, [&]() -> int {
    const std::string dir = hlcs::spl::StoreDir();
    if (dir.empty()) return -1;
    // Each server's folder is its escaped name; one without its printers folder is no server.
    DIR* d = opendir((dir + "/servers").c_str());
    if (!d && errno != ENOENT) return -1;
    std::vector<std::string> names;
    while (dirent* e = d ? readdir(d) : nullptr) {
      if (e->d_name[0] == '.') continue;
      auto name = hlcs::spl::UnescapeBytes(e->d_name);
      struct stat st;
      if (name && !name->empty() && name->find('\0') == std::string::npos &&
          stat((dir + "/servers/" + e->d_name + "/printers").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        names.push_back(std::move(*name));
    }
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& n : names) list.append(n).push_back('\0');
    list.push_back('\0');
    if (list.size() > static_cast<size_t>(INT_MAX)) return -1;
    if (out && list.size() <= size) memcpy(out, list.data(), list.size());
    return static_cast<int>(list.size());
  });
}

HLCSAPI BOOL HlcsPrintServerExists(const char* server) {
  std::string dir = hlcs::spl::PrinterDir(hlcs::FromUtf8(server ? server : ""));
  struct stat st;
  return server && *server && !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
