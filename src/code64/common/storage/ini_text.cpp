// The in-memory INI text: reading a settings file whole, finding a section and its keys in file order,
// and building a section in memory.
#include "storage/ini_text.h"

#include <atomic>
#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

// The text form of a file:
//   bytes in the system code page; lines end with LF (a CR before it belongs to the line);
//   "[" name "]" starts a section; "key=value" is a key line (no blanks, comments or quotes);
//   names and keys match byte by byte without regard to ASCII case.

char FoldByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// FoldUnit - a byte or a seven-bit UTF-16 character, folded, as an unsigned code.
unsigned FoldUnit(char c) { return static_cast<uint8_t>(FoldByte(c)); }
unsigned FoldUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32u : c; }

// Matches - whether the bytes at p begin with the name (case folded), within end; a UTF-16 name is seven-bit text,
// which every system code page writes as the same bytes.
template <typename Unit>
bool Matches(const char* p, const char* end, const Unit* name, size_t length) {
  if (static_cast<size_t>(end - p) < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (FoldUnit(p[i]) != FoldUnit(name[i])) return false;
  return true;
}

// NextLine - the start of the line after the one at p (end when it is the last).
const char* NextLine(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
  return lf ? static_cast<const char*>(lf) + 1 : end;
}

// A name converted to the system code page; empty when it does not fit or does not convert.
struct AnsiName {
  char bytes[1040];
  size_t length;
  explicit AnsiName(const char16_t* text) {
    int n = WideToAnsi(text, bytes, static_cast<int>(sizeof bytes) - 1);
    length = n > 0 ? static_cast<size_t>(n) : 0;
    bytes[length] = 0;
  }
};

constinit std::atomic<void (*)(const char16_t*)> g_readHook{nullptr};

}  // namespace

void SetWholeFileReadHook(void (*hook)(const char16_t* path)) { g_readHook.store(hook); }

IniText ReadWholeFile(const char16_t* path, int largeOnly) {
  IniText out;
  if (!path || !path[0]) return out;
  if (auto hook = g_readHook.load(std::memory_order_relaxed)) hook(path);
  // An existing file only: a read never creates one, so a missing file stays unreadable.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return out;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  const bool fits = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxIniTextBytes;
  if (fits && !(largeOnly && size < kLargeIniTextBytes)) {
    out.text = static_cast<char*>(AllocZero(static_cast<size_t>(size) + 1));
    DWORD read = 0;
    if (out.text && size && (!ReadFile(file, out.text, size, &read, nullptr) || read != size)) {
      FreeMem(out.text);
      out.text = nullptr;
    }
    if (out.text) out.size = size;
  }
  CloseHandle(file);
  return out;
}

IniText LoadIniText(const char16_t* path, int largeOnly) {
  if (!path || !path[0] || path[1] != u':') return {};
  return ReadWholeFile(path, largeOnly);
}

void FreeIniText(IniText* text) {
  if (!text) return;
  FreeMem(text->text);
  *text = {};
}

IniTextSection FindIniTextSection(const char16_t* section, const IniText& text) {
  IniTextSection out;
  if (!section || !text.text) return out;
  const AnsiName name(section);
  if (!name.length && section[0]) return out;
  const char* end = text.text + std::strlen(text.text);  // a zero byte in a file ends its text
  for (const char* p = text.text; p < end; p = NextLine(p, end)) {
    if (*p != '[' || !Matches(p + 1, end, name.bytes, name.length) || p[1 + name.length] != ']') continue;
    out.body = NextLine(p, end);
    out.end = end;
    return out;
  }
  return out;
}

IniKeyIndex::~IniKeyIndex() { FreeMem(lines_); }

namespace {
// KeyHash - the length and the case-folded first four and last eight units: a constant cost, as keys often share
// their start and differ in their end.
template <typename Unit>
uint32_t KeyHash(const Unit* key, size_t length) {
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(length);
  auto mix = [&](size_t i) { h = (h ^ FoldUnit(key[i])) * 16777619u; };
  for (size_t i = 0; i < length && i < 4; ++i) mix(i);
  for (size_t i = length > 8 ? length - 8 : 0; i < length; ++i) mix(i);
  return h;
}
}  // namespace

bool IniKeyIndex::Build(const IniTextSection& section) {
  FreeMem(lines_);
  lines_ = nullptr;
  buckets_ = nullptr;
  body_ = section.body;
  if (!body_ || !section.end || section.end < body_) return false;
  const char* end = section.end;
  uint32_t count = 0;
  const char* p = body_;
  for (; p < end && *p != '['; p = NextLine(p, end)) ++count;
  sectionEnd_ = static_cast<uint32_t>(p - body_);
  uint32_t buckets = 16;
  while (buckets < 2 * count) buckets *= 2;
  void* block = AllocZero(static_cast<size_t>(count) * sizeof(Line) + static_cast<size_t>(buckets) * sizeof(int32_t));
  if (!block) return false;
  lines_ = static_cast<Line*>(block);
  buckets_ = reinterpret_cast<int32_t*>(lines_ + count);
  bucketMask_ = buckets - 1;
  for (uint32_t b = 0; b < buckets; ++b) buckets_[b] = -1;
  int32_t n = 0;
  for (p = body_; p < end && *p != '['; p = NextLine(p, end)) {
    const char* next = NextLine(p, end);
    const void* equals = std::memchr(p, '=', static_cast<size_t>(next - p));
    if (!equals) continue;  // a line without "=" holds no key
    Line& line = lines_[n];
    line.offset = static_cast<uint32_t>(p - body_);
    line.keyLength = static_cast<uint32_t>(static_cast<const char*>(equals) - p);
    line.hash = KeyHash(p, line.keyLength);
    int32_t& head = buckets_[line.hash & bucketMask_];
    line.next = head;
    head = n++;
  }
  return true;
}

bool IniKeyIndex::Covers(const IniTextSection& section) const {
  return lines_ && section.body == body_ && section.cursor <= sectionEnd_;
}

template <typename Unit>
int64_t IniKeyIndex::Find(const Unit* key, uint32_t length, uint32_t cursor) const {
  if (!lines_ || length == 0) return -1;
  const uint32_t h = KeyHash(key, length);
  int64_t after = -1, first = -1;
  for (int32_t i = buckets_[h & bucketMask_]; i >= 0; i = lines_[i].next) {
    const Line& line = lines_[i];
    if (line.hash != h || line.keyLength != length || !Matches(body_ + line.offset, body_ + sectionEnd_, key, length))
      continue;
    if (line.offset >= cursor && (after < 0 || line.offset < after)) after = line.offset;
    if (first < 0 || line.offset < first) first = line.offset;
  }
  return after >= 0 ? after : first;
}

template int64_t IniKeyIndex::Find(const char* key, uint32_t length, uint32_t cursor) const;
template int64_t IniKeyIndex::Find(const char16_t* key, uint32_t length, uint32_t cursor) const;

namespace {
// SevenBitKeyLength - the length of a key of seven-bit characters without "=" that converts whole, else -1.
int64_t SevenBitKeyLength(const char16_t* key) {
  constexpr size_t kLongest = 1024;  // well within the converted name's buffer
  size_t n = 0;
  for (; key[n]; ++n)
    if (key[n] >= 0x80 || key[n] == u'=' || n == kLongest) return -1;
  return static_cast<int64_t>(n);
}
}  // namespace

uint32_t IniTextGetString(const char16_t* key, const char16_t* defaultValue, char16_t* buffer, uint32_t capacity,
                          IniTextSection* section, bool* found) {
  if (found) *found = false;
  if (!buffer || capacity == 0) return 0;
  auto useDefault = [&] {
    uint32_t n = 0;
    while (defaultValue && defaultValue[n] && n + 1 < capacity) buffer[n] = defaultValue[n], ++n;
    buffer[n] = 0;
    return 0u;
  };
  if (!section || !section->body || !key) {
    if (section) section->cursor = 0;
    return useDefault();
  }
  const char* body = section->body;
  const char* end = section->end;
  if (section->cursor > static_cast<uint32_t>(end - body)) section->cursor = 0;
  auto take = [&](const char* line, size_t keyLength) {
    const char* value = line + keyLength + 1;
    const char* stop = value;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    uint32_t bytes = static_cast<uint32_t>(stop - value);
    if (bytes > capacity - 1) bytes = capacity - 1;
    buffer[0] = 0;
    AnsiToWide(value, static_cast<int>(bytes), buffer, static_cast<int>(capacity));
    section->cursor = static_cast<uint32_t>(NextLine(stop, end) - body);
    if (found) *found = true;
    return bytes;
  };
  const int64_t sevenBit = section->index && section->index->Covers(*section) ? SevenBitKeyLength(key) : -1;
  if (sevenBit >= 0) {
    // Keys are mostly read in the file's order: the line at the cursor first, then the index.
    const auto length = static_cast<uint32_t>(sevenBit);
    const char* at = body + section->cursor;
    if (section->cursor < section->index->SectionEnd() && length && Matches(at, end, key, length) &&
        at + length < end && at[length] == '=')
      return take(at, length);
    const int64_t line = section->index->Find(key, length, section->cursor);
    if (line >= 0) return take(body + line, length);
    // As the search line by line leaves it: a search that began at the section's end starts over next time.
    if (section->cursor >= section->index->SectionEnd()) section->cursor = 0;
    return useDefault();
  }
  const AnsiName name(key);
  const char* start = body + section->cursor;
  const char* p = start;
  bool secondPass = false;
  for (;;) {
    if (p >= end || *p == '[') {
      if (secondPass) {
        section->cursor = 0;
        return useDefault();
      }
      secondPass = true;
      p = body;
    }
    if (secondPass && p == start) return useDefault();
    if (name.length && Matches(p, end, name.bytes, name.length) && p + name.length < end && p[name.length] == '=')
      return take(p, name.length);
    p = NextLine(p, end);
  }
}

int IniTextGetInt(const char16_t* key, int defaultValue, IniTextSection* section) {
  char16_t value[11];
  IniTextGetString(key, u"", value, 11, section);
  if (!value[0]) return defaultValue;
  const int64_t v = ParseDecimalText(value);  // at most 10 characters: within 64 bits
  return static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

int64_t ParseDecimalText(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) v = v < (UINT64_MAX - 9) / 10 ? v * 10 + static_cast<unsigned>(*p - u'0') : v;
  const auto magnitude = static_cast<int64_t>(v > INT64_MAX ? INT64_MAX : v);
  return negative ? -magnitude : magnitude;
}

IniSectionWriter::~IniSectionWriter() { FreeMem(text_); }

bool IniSectionWriter::Reserve(uint32_t more) {
  if (more > UINT32_MAX / 2 - length_) return false;
  const uint32_t need = length_ + more + 1;  // and the terminating zero
  if (need <= capacity_) return true;
  uint32_t grown = capacity_ ? capacity_ : 32768;
  while (grown < need) grown *= 2;
  auto* bigger = static_cast<char*>(AllocZero(grown));
  if (!bigger) return false;
  if (text_) std::memcpy(bigger, text_, length_);
  FreeMem(text_);
  text_ = bigger;
  capacity_ = grown;
  return true;
}

bool IniSectionWriter::AppendKey(const char16_t* key, const char16_t* value) {
  if (!key || !value) return false;
  if (!key[0]) return true;
  const AnsiName name(key);
  // A value may convert to up to two bytes a character in a double-byte code page.
  size_t chars = 0;
  while (value[chars]) ++chars;
  const size_t valueBytes = chars * 2;
  if (!name.length || valueBytes > UINT32_MAX / 4 || !Reserve(static_cast<uint32_t>(name.length + valueBytes + 3)))
    return false;
  char* p = text_ + length_;
  std::memcpy(p, name.bytes, name.length);
  p += name.length;
  *p++ = '=';
  if (chars) {
    int n = WideToAnsi(value, p, static_cast<int>(valueBytes + 1));
    for (int i = 0; i < n; ++i)
      if (p[i] == '\r' || p[i] == '\n') p[i] = ' ';
    p += n;
  }
  *p++ = '\r';
  *p++ = '\n';
  *p = 0;
  length_ = static_cast<uint32_t>(p - text_);
  return true;
}

char16_t* IniSectionWriter::ToSectionList() const {
  // UTF-16 never needs more characters than the code page has bytes; two more for the final zeros.
  auto* list = static_cast<char16_t*>(AllocZero((static_cast<size_t>(length_) + 2) * sizeof(char16_t)));
  if (!list) return nullptr;
  int n = length_ ? MultiByteToWideChar(CP_ACP, 0, text_, static_cast<int>(length_), reinterpret_cast<LPWSTR>(list),
                                        static_cast<int>(length_))
                  : 0;
  uint32_t chars = LinesToSectionList(list, n > 0 ? static_cast<uint32_t>(n) : 0);
  list[chars] = 0;
  list[chars + 1] = 0;
  return list;
}

uint32_t LinesToSectionList(char16_t* text, uint32_t length) {
  if (!text) return 0;
  uint32_t out = 0;
  for (uint32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      text[out++] = 0;
      if (i + 1 < length && (text[i + 1] == u'\r' || text[i + 1] == u'\n')) ++i;
      continue;
    }
    text[out++] = c;
  }
  return out;
}

}  // namespace hlcs::core
