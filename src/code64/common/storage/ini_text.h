// The in-memory INI text: a settings file read in one piece and searched without rescanning, and the
// writer that builds one section in memory for a single profile call.
#pragma once

#include <cstdint>

namespace hlcs::core {

// The largest file read whole: anything larger is refused as unreadable.
constexpr uint32_t kMaxIniTextBytes = 1u << 20;
// With the large-only flag, files below this size are not read.
constexpr uint32_t kLargeIniTextBytes = 65536;

// An INI file's bytes, read as text in the system code page, followed by one zero byte (text[size] == 0). A file of
// another encoding is held as its bytes: a UTF-16 file's first zero byte ends its text before any section.
struct IniText {
  char* text = nullptr;
  uint32_t size = 0;
};

// ReadWholeFile - an existing file's bytes in a zero-filled block of size + 1 bytes; none (text null)
// when the file cannot be opened or read whole, is larger than kMaxIniTextBytes, or (large-only) is
// smaller than kLargeIniTextBytes. Never creates the file.
IniText ReadWholeFile(const char16_t* path, int largeOnly);
// SetWholeFileReadHook - a test's hook (nullptr: none) that ReadWholeFile calls with the path of each file it is
// about to open, so that a test can count the reads of a file.
void SetWholeFileReadHook(void (*hook)(const char16_t* path));
// LoadIniText - ReadWholeFile of a drive-letter path (second character ':'); none for any other path.
IniText LoadIniText(const char16_t* path, int largeOnly);
void FreeIniText(IniText* text);

class IniKeyIndex;

// One section of a text: the body from the line after its header to the end of the text, and the
// reader's cursor, the offset of the line after the last key found (relative to the body). With an index
// of the section's keys, a key is found in one probe; the answers are those of the search line by line.
struct IniTextSection {
  const char* body = nullptr;
  const char* end = nullptr;  // the text's terminating zero
  uint32_t cursor = 0;
  const IniKeyIndex* index = nullptr;  // not owned
};

// IniKeyIndex - the key lines of one section (up to the next section's header) by the case-folded key before
// their first "=", built in one pass over the section so that a read of many keys does not search each.
class IniKeyIndex {
 public:
  IniKeyIndex() = default;
  ~IniKeyIndex();
  IniKeyIndex(const IniKeyIndex&) = delete;
  IniKeyIndex& operator=(const IniKeyIndex&) = delete;

  // Build - the index of the section's lines; false (and no index) for a missing section or when memory runs out.
  bool Build(const IniTextSection& section);
  // Covers - whether this is the index of that section's body and the cursor lies within the section.
  bool Covers(const IniTextSection& section) const;
  // Find - the offset (from the body) of the line of key (bytes, or seven-bit UTF-16; no "=" in it) that the search
  // line by line from the cursor finds: the first at or after the cursor, else the first before it; -1 when the
  // section has none.
  template <typename Unit>
  int64_t Find(const Unit* key, uint32_t length, uint32_t cursor) const;
  // SectionEnd - the offset (from the body) of the section's end: the next header line or the text's end.
  uint32_t SectionEnd() const { return sectionEnd_; }

 private:
  struct Line {
    uint32_t offset;     // the line's start, from the body
    uint32_t keyLength;  // the bytes before the line's first "="
    uint32_t hash;
    int32_t next;        // the next line of the bucket, -1 for none
  };
  const char* body_ = nullptr;
  Line* lines_ = nullptr;
  int32_t* buckets_ = nullptr;
  uint32_t bucketMask_ = 0;
  uint32_t sectionEnd_ = 0;
};

// FindIniTextSection - the first section whose header line is "[" section "]" (case-insensitive bytes);
// body none when there is no such line.
IniTextSection FindIniTextSection(const char16_t* section, const IniText& text);
// IniTextGetString - the key's value as UTF-16 (at most capacity - 1 bytes of its line, converted), or
// the default (at most capacity - 1 characters); the bytes copied, 0 for the default. The search starts at
// the cursor, wraps once to the start of the body, and leaves the cursor after the line found.
// *found (when given) tells whether the key was there.
uint32_t IniTextGetString(const char16_t* key, const char16_t* defaultValue, char16_t* buffer, uint32_t capacity,
                          IniTextSection* section, bool* found = nullptr);
// IniTextGetInt - the value read into 11 characters and converted as _wtoi does, or the default when
// the value is empty or missing.
int IniTextGetInt(const char16_t* key, int defaultValue, IniTextSection* section);

// ParseDecimalText - as _wtol and _wtoi read: leading blanks, an optional sign, then digits up to the first other
// character; a number beyond 64 bits stays at the largest. Callers keep the bits their field holds.
int64_t ParseDecimalText(const char16_t* text);

// IniSectionWriter - one section's "key=value" lines in the system code page, in a buffer that grows
// as keys are appended (no bound but memory). A line break in a value is written as a blank, so a value
// can never add a key or end the section.
class IniSectionWriter {
 public:
  IniSectionWriter() = default;
  ~IniSectionWriter();
  IniSectionWriter(const IniSectionWriter&) = delete;
  IniSectionWriter& operator=(const IniSectionWriter&) = delete;

  // AppendKey - key, "=", the value (omitted when empty) and CR LF; an empty key appends nothing.
  // false for a missing key or value, or when memory runs out.
  bool AppendKey(const char16_t* key, const char16_t* value);
  const char* text() const { return text_; }
  uint32_t length() const { return length_; }
  // ToSectionList - the lines as UTF-16 texts each ended by a zero, and a final zero (the form
  // WritePrivateProfileSectionW takes), in a block from AllocZero; none when memory runs out.
  char16_t* ToSectionList() const;

 private:
  bool Reserve(uint32_t more);
  char* text_ = nullptr;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
};

// LinesToSectionList - in place over UTF-16 text: each line end (a CR or LF, or two such characters in a
// row) becomes one zero; the characters the list then holds.
uint32_t LinesToSectionList(char16_t* text, uint32_t length);

}  // namespace hlcs::core
