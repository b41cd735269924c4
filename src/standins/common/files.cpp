// The stand-ins' folders in the system root, per-printer file names, whole-file reads and writes, and the call log.
#include "standin_common.h"
#include "hlcs/server_tree.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs::standin {
namespace {

constexpr char16_t kMakerFolder[] = u"\\TALVO\\";
// Room left in a path for the name of the file written aside before it replaces the file.
constexpr size_t kAsideRoom = 20;

bool IsFileNameChar(char16_t c) {
  if (c < 0x20 || c == u'%') return false;
  for (char16_t bad : u"\"*/:<>?\\|")
    if (bad && c == bad) return false;
  return true;
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::u16string FolderOf(int csidl, std::u16string_view library) {
  WCHAR base[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, base) != 0) return {};
  return base + std::u16string(kMakerFolder) + std::u16string(library);
}

// ScriptPath - a path in the stand-ins' common folder, where their scripts, server scripts and call logs lie.
bool ScriptPath(const std::u16string& path) {
  const std::u16string common = FolderOf(CSIDL_COMMON_APPDATA, u"");
  if (common.empty() || path.size() < common.size()) return false;
  for (size_t i = 0; i < common.size(); ++i) {
    char16_t a = path[i], b = common[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// ScriptTree - scripts and call logs are the test's, kept in this machine's own tree also while a print server's
// work runs on the thread; any other file stays in the tree the thread maps to.
class ScriptTree {
 public:
  explicit ScriptTree(const std::u16string& path) {
    if (ScriptPath(path)) cookie_ = HlcsEnterServerTree(nullptr);
  }
  ~ScriptTree() {
    if (cookie_ >= 0) HlcsLeaveServerTree(cookie_);
  }
  ScriptTree(const ScriptTree&) = delete;
  ScriptTree& operator=(const ScriptTree&) = delete;

 private:
  int cookie_ = -1;
};

}  // namespace

FileHandle::~FileHandle() {
  if (ok()) CloseHandle(h_);
}

std::u16string LibraryFolder(std::u16string_view library) { return FolderOf(CSIDL_COMMON_APPDATA, library); }

std::u16string UserLibraryFolder(std::u16string_view library) { return FolderOf(CSIDL_APPDATA, library); }

std::u16string LibraryScriptPath(std::u16string_view library) {
  std::u16string folder = LibraryFolder(library);
  return folder.empty() ? folder : folder + u"\\library.ini";
}

std::u16string CallLogPath(std::u16string_view library) {
  std::u16string folder = LibraryFolder(library);
  return folder.empty() ? folder : folder + u"\\calls.log";
}

std::u16string FileNameOf(std::u16string_view name) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  for (char16_t c : name) {
    if (IsFileNameChar(c)) {
      out += c;
      continue;
    }
    out += u'%';
    if (c > 0xff) {
      out += u'u';
      out += kDigits[c >> 12];
      out += kDigits[(c >> 8) & 15];
    }
    out += kDigits[(c >> 4) & 15];
    out += kDigits[c & 15];
  }
  return out;
}

std::u16string FilePathFor(const std::u16string& folder, std::u16string_view name, std::u16string_view extension,
                           size_t room) {
  if (folder.empty() || name.empty()) return {};
  const std::u16string file = FileNameOf(name);
  const size_t fixed = folder.size() + 1 + extension.size() + room;  // the folder, its '\\', the extension, room
  if (fixed + file.size() < MAX_PATH) return folder + u"\\" + file + std::u16string(extension);
  // Too long whole: the name's start, '~' and a digest of the whole name (ASCII case folded, as printer names
  // compare), so that each name still has a file of its own.
  constexpr size_t kDigestChars = 1 + 16;
  if (fixed + kDigestChars >= MAX_PATH) return {};
  uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a
  for (char16_t c : name) {
    const char16_t folded = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    for (int shift : {0, 8}) digest = (digest ^ ((folded >> shift) & 0xff)) * 0x100000001b3ull;
  }
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string tail = u"~";
  for (int shift = 60; shift >= 0; shift -= 4) tail += kDigits[(digest >> shift) & 15];
  const size_t keep = MAX_PATH - 1 - fixed - kDigestChars;
  return folder + u"\\" + file.substr(0, keep) + tail + std::u16string(extension);
}

std::u16string EntryFilePath(std::u16string_view library, std::u16string_view group, std::u16string_view name) {
  const std::u16string folder = LibraryFolder(library);
  if (folder.empty()) return {};
  return FilePathFor(folder + u"\\" + std::u16string(group), name, u".ini", kAsideRoom);
}

bool ReadWholeFile(const std::u16string& path, size_t limit, std::string& out) {
  out.clear();
  ScriptTree tree(path);
  DWORD missing = 0;
  switch (LookKept(path, &out, &missing)) {
    case KeptLook::kMissing: SetLastError(missing); return false;
    case KeptLook::kSame:
      if (out.size() <= limit) return true;
      out.clear();
      return false;
    case KeptLook::kUnknown: break;
  }
  KeptRead read(path);
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > limit) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t got = 0;
  while (got < out.size()) {
    DWORD n = 0;
    if (!ReadFile(h.get(), out.data() + got, static_cast<DWORD>(out.size() - got), &n, nullptr)) return false;
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  read.Keep(out);
  return true;
}

bool MakeFoldersFor(const std::u16string& filePath) {
  size_t last = filePath.find_last_of(u'\\');
  if (last == std::u16string::npos || last < 3) return false;
  for (size_t at = filePath.find(u'\\', 3); at != std::u16string::npos && at <= last; at = filePath.find(u'\\', at + 1)) {
    std::u16string folder = filePath.substr(0, at);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

bool WriteWholeFile(const std::u16string& path, std::string_view bytes) {
  ScriptTree tree(path);
  if (path.empty() || !MakeFoldersFor(path)) return false;
  // Aside under a name of this thread's own, so that concurrent writers do not meet.
  const DWORD ids[2] = {GetCurrentProcessId(), GetCurrentThreadId()};
  std::u16string aside = path + u"." + Utf8ToWide(HexOf(ids, sizeof ids));
  {
    FileHandle h(CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) return false;
    if (!WriteAll(h.get(), bytes)) {
      DeleteFileW(aside.c_str());
      return false;
    }
  }
  if (!MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(aside.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(const std::u16string& path) {
  ScriptTree tree(path);
  return !path.empty() && (DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES);
}

void LogCall(std::u16string_view library, std::string_view line) {
  std::u16string path = CallLogPath(library);
  if (path.empty()) return;
  ScriptTree tree(path);
  // A log found missing is known missing from one look while its folder stays unchanged.
  if (LookKept(path, nullptr, nullptr) == KeptLook::kMissing) return;
  FileHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return;
  if (SetFilePointer(h.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return;
  std::string text(line);
  text += '\n';
  WriteAll(h.get(), text);
}

}  // namespace hlcs::standin
