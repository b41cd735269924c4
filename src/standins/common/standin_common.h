// Plumbing shared by the stand-in libraries and their test interface: the libraries' folders in the
// system root, per-printer file names, script files and the call log.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"

namespace hlcs::standin {

// NoThrow - runs an export's body; an exception (only an allocation failure can throw) gives
// failure instead of crossing the export.
template <class F>
auto NoThrow(decltype(std::declval<F&>()()) failure, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Text conversions. A text that does not convert gives an empty result.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::string WideToAnsi(std::u16string_view text);  // the system ANSI code page
std::u16string AnsiToWide(std::string_view text);

// LibraryFolder - C:\ProgramData\TALVO\<library>, where a stand-in keeps its scripts and log;
// empty when there is no machine root.
std::u16string LibraryFolder(std::u16string_view library);
// UserLibraryFolder - %APPDATA%\TALVO\<library> of the calling thread's user, where a stand-in
// keeps what it stores per user; empty when there is no machine root.
std::u16string UserLibraryFolder(std::u16string_view library);
// LibraryScriptPath - <library folder>\library.ini: the library-wide script.
std::u16string LibraryScriptPath(std::u16string_view library);
// FilePathFor - folder\<name in file-name form><extension>, with room characters to spare below MAX_PATH; a name
// too long for that keeps its start, cut, then '~' and 16 hex digits of a digest of the whole name. Empty when
// there is no folder or name, or not even the digest fits.
std::u16string FilePathFor(const std::u16string& folder, std::u16string_view name, std::u16string_view extension,
                           size_t room);
// EntryFilePath - <library folder>\<group>\<name in file-name form>.ini: the file of one printer
// (or plug-in) of a library, as FilePathFor makes it with room for a file written aside; empty when there is no
// root.
std::u16string EntryFilePath(std::u16string_view library, std::u16string_view group, std::u16string_view name);
// FileNameOf - a name as a file name: characters a Windows file name cannot hold, and '%', become
// %XX (%uXXXX above 0xFF).
std::u16string FileNameOf(std::u16string_view name);

// FileHandle - closes a file handle at the end of its scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Whole files through the platform. ReadWholeFile fails for a missing file and for one larger
// than limit. WriteWholeFile creates the folders and replaces the file at once.
bool ReadWholeFile(const std::u16string& path, size_t limit, std::string& out);
bool WriteWholeFile(const std::u16string& path, std::string_view bytes);
bool MakeFoldersFor(const std::u16string& filePath);
// RemoveFile - deletes a file; true when it is gone (also when it was not there).
bool RemoveFile(const std::u16string& path);

// Kept files: a file read whole, or found missing, is remembered by its Windows path while one look at the disk
// (a stat of the file, or of the nearest folder above a missing file) shows it as it was. A copy is kept only when
// every part of the path is spelt as stored and the file's times are older than the read by more than the clock's
// tick, so that whatever anyone changes since shows at the next look.
enum class KeptLook { kUnknown, kMissing, kSame };
// LookKept - kSame with the kept bytes; kMissing with the error an open would give (file or path not found), when
// the file is known missing or shown missing now in a way that can be kept; else kUnknown: read the file.
KeptLook LookKept(const std::u16string& path, std::string* bytes, DWORD* error);
// KeptRead - one read of a whole file: made before the file is opened, told the bytes once they are read.
class KeptRead {
 public:
  explicit KeptRead(const std::u16string& path);
  void Keep(std::string_view bytes);

 private:
  std::u16string path_;
  timespec start_{};
};

// Numbers: decimal or 0x hexadecimal, with an optional '-' (taken modulo 2^32).
std::optional<uint32_t> ParseNumber(std::string_view text);
std::string HexOf(const void* data, size_t size);
// HexNumber - "0x" and the value in hexadecimal.
std::string HexNumber(uint32_t value);
std::optional<std::vector<BYTE>> BytesOfHex(std::string_view hex);

// SameAsciiName - names equal without regard to ASCII case.
bool SameAsciiName(std::string_view a, std::string_view b);

// KeyFile - an INI-shaped script in UTF-8: "[Section]" lines, "Key=Value" lines, ';' and '#'
// comments. Names compare without regard to ASCII case; the first of repeated keys counts;
// blanks around names and values are dropped.
class KeyFile {
 public:
  // Load - false when the file is missing, unreadable or larger than 1 MiB (the file then
  // holds nothing).
  bool Load(const std::u16string& path);
  void Parse(std::string_view text);

  const std::string* Find(std::string_view section, std::string_view key) const;
  uint32_t Number(std::string_view section, std::string_view key, uint32_t fallback) const;
  std::optional<uint32_t> OptionalNumber(std::string_view section, std::string_view key) const;
  // Numbers separated by ',' or blanks; a part that is no number ends the list.
  std::vector<uint32_t> Numbers(std::string_view section, std::string_view key) const;
  std::optional<std::vector<BYTE>> Bytes(std::string_view section, std::string_view key) const;
  // Every key of a section, in file order.
  std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries_;
};

// KeyFileWriter - builds such a script.
class KeyFileWriter {
 public:
  KeyFileWriter& Section(std::string_view name);
  KeyFileWriter& Set(std::string_view key, std::string_view value);
  KeyFileWriter& Number(std::string_view key, uint32_t value);
  KeyFileWriter& Numbers(std::string_view key, const std::vector<uint32_t>& values);
  KeyFileWriter& Bytes(std::string_view key, const std::vector<BYTE>& bytes);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Words - the arguments as one line of words: texts as they are, numbers in decimal.
inline std::string Word(std::string_view s) { return std::string(s); }
inline std::string Word(const char* s) { return s ? std::string(s) : std::string(); }
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::string Word(T v) {
  return std::to_string(v);
}
template <class... A>
std::string Words(const A&... a) {
  std::string line;
  ((line += (line.empty() ? "" : " ") + Word(a)), ...);
  return line;
}

// LogCall - appends one line to <library folder>\calls.log when that file exists (the test
// interface creates it to start a log). Lines never hold secrets: callers log names, numbers
// and sizes, never item values.
void LogCall(std::u16string_view library, std::string_view line);
std::u16string CallLogPath(std::u16string_view library);

}  // namespace hlcs::standin
