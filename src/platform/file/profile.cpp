// The INI profile functions: GetPrivateProfile* and WritePrivateProfile* over files in the root.
#include "win/profile.h"

#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file/file_internal.h"
#include "file/ini_doc.h"
#include "file/profile_journal.h"
#include "hlcs/platform_test.h"
#include "internal/call_counts.h"
#include "internal/settled_time.h"
#include "internal/store_journal.h"
#include "win/kernel.h"
#include "win/nls.h"

using namespace hlcs::file;
namespace ini = hlcs::ini;

namespace {

// The machine value that names a key whose writes fail, and the longest name it is compared as.
constexpr char kProfileWriteFaultFact[] = "profile.write_fault";
constexpr size_t kMaxFaultKeyChars = 256;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The Windows name of a profile file: a bare name lives in the Windows folder.
std::u16string ProfileName(LPCWSTR file) {
  std::u16string name = file ? std::u16string(file) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\Windows\\" + name;
  return name;
}

bool ReadAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
}

std::string FolderOf(const std::string& host) { return host.substr(0, host.find_last_of('/')); }

// Profile files read or written lately, by their host path, for names whose every component is spelt as stored (so
// the path as written is the answer without a look at the disk). A file is kept parsed with its bytes. It serves
// without a read while it keeps its device, inode, size and modification and change times to the nanosecond, once
// those times are settled (SettledTime): file times come from a coarse clock, and a change within the tick of the
// read could keep them. A file changed that recently is read again, and its parse serves only when its bytes are the
// same. A missing file is remembered while its folder keeps its identity and modification time, which any entry made
// or removed there changes. So a change by anyone, inside the layer or not, is seen at the next read.
class ReadProfileCache {
 public:
  // Find - the parsed file, or an empty document with *missing set for a file known to be absent; null when the
  // file must be read.
  std::shared_ptr<const ini::Document> Find(const std::string& host, UINT codePage, bool* missing) {
    *missing = false;
    std::unique_lock<std::mutex> hold(lock_);
    auto it = entries_.find(host);
    if (it == entries_.end() || !it->second.settled || it->second.codePage != codePage) return nullptr;
    const bool wasMissing = it->second.missing;
    const struct stat kept = it->second.st;
    auto doc = it->second.doc;
    hold.unlock();
    struct stat st;
    if (stat(wasMissing ? FolderOf(host).c_str() : host.c_str(), &st) != 0 || !Same(st, kept, wasMissing)) {
      return nullptr;
    }
    *missing = wasMissing;
    return doc;
  }
  // Parsed - the kept parse of exactly these bytes, or null.
  std::shared_ptr<const ini::Document> Parsed(const std::string& host, UINT codePage, const std::string& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(host);
    if (it == entries_.end() || it->second.missing || it->second.codePage != codePage || it->second.bytes != bytes)
      return nullptr;
    return it->second.doc;
  }
  // Listing - a section's entries as last listed from doc (kept with the file's entry), or null.
  std::shared_ptr<const std::u16string> Listing(const std::string& host, const ini::Document* doc,
                                                std::u16string_view section) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(host);
    if (it == entries_.end() || it->second.doc.get() != doc) return nullptr;
    for (const auto& kept : it->second.listings)
      if (kept.first == section) return kept.second;
    return nullptr;
  }
  // KeepListing - keeps a section's listing made from doc while the file's entry still holds that document. An
  // entry holds one unchanged document: an edit drops the entry first, and a new entry starts with no listings.
  void KeepListing(const std::string& host, const ini::Document* doc, std::u16string_view section,
                   std::shared_ptr<const std::u16string> listing) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(host);
    if (it == entries_.end() || it->second.doc.get() != doc) return;
    auto& listings = it->second.listings;
    if (listings.size() >= kListings) listings.erase(listings.begin());
    listings.emplace_back(std::u16string(section), std::move(listing));
  }
  // Forget - drops a file's entry (its document is about to be edited in place).
  void Forget(const std::string& host) {
    std::shared_ptr<const ini::Document> doc;  // released after the lock
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(host);
    if (it == entries_.end()) return;
    doc = std::move(it->second.doc);
    entries_.erase(it);
  }
  // Keep - a file as read or written (st its state then), or a missing one (st its folder's state before the look).
  void Keep(const std::string& host, UINT codePage, const struct stat& st, const timespec& readStart, bool missing,
            std::string bytes, std::shared_ptr<const ini::Document> doc) {
    const bool settled =
        hlcs::SettledTime(st.st_mtim, readStart) && (missing || hlcs::SettledTime(st.st_ctim, readStart));
    if (missing) {  // the folder must still be as it was before the file was looked for
      struct stat now;
      if (!settled || stat(FolderOf(host).c_str(), &now) != 0 || !Same(now, st, true)) return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kEntries && !entries_.count(host)) entries_.clear();
    entries_[host] = Entry{std::move(doc), std::move(bytes), codePage, st, missing, settled, {}};
  }

 private:
  static constexpr size_t kEntries = 64;
  static constexpr size_t kListings = 8;
  struct Entry {
    std::shared_ptr<const ini::Document> doc;
    std::string bytes;
    UINT codePage;
    struct stat st;
    bool missing, settled;
    // Section listings made from doc, by the section name as asked for.
    std::vector<std::pair<std::u16string, std::shared_ptr<const std::u16string>>> listings;
  };
  static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
  static bool Same(const struct stat& a, const struct stat& b, bool folder) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && SameTime(a.st_mtim, b.st_mtim) &&
           (folder || (a.st_size == b.st_size && SameTime(a.st_ctim, b.st_ctim) && S_ISREG(a.st_mode)));
  }
  std::mutex lock_;
  std::unordered_map<std::string, Entry> entries_;
};

ReadProfileCache& ReadProfiles() {
  static ReadProfileCache cache;
  return cache;
}

// Reads a profile file under a shared lock. A missing or unreadable file reads as empty
// (false, with the last error of the failed open). keptHost, when given, receives the host path under which the
// read cache keeps the document (left empty when it is not kept).
bool Load(LPCWSTR file, std::shared_ptr<const ini::Document>& out, std::string* keptHost = nullptr) {
  const UINT codePage = GetACP();
  auto empty = [&] {
    auto doc = std::make_shared<ini::Document>();
    doc->codePage = codePage;
    out = std::move(doc);
  };
  const std::u16string name = ProfileName(file);
  std::string written, host;
  const bool haveWritten = MapFilePath(name.c_str(), written, true);
  if (haveWritten) {
    bool missing = false;
    if ((out = ReadProfiles().Find(written, codePage, &missing))) {
      if (!missing) {
        if (keptHost) *keptHost = written;
        return true;
      }
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
  }
  // A file spelt as stored stands at the written path, which is MapPath's answer after the same look.
  struct stat spelt;
  if (haveWritten && lstat(written.c_str(), &spelt) == 0) {
    host = written;
  } else if (!MapFilePath(name.c_str(), host)) {
    empty();
    return false;
  }
  // Only a path spelt as stored is kept: its answer needs no look at the folders above.
  const bool keep = haveWritten && host == written;
  timespec readStart{};
  clock_gettime(CLOCK_REALTIME, &readStart);
  struct stat folder;
  const bool folderKnown = keep && stat(FolderOf(host).c_str(), &folder) == 0;
  bool existed = false;
  auto f = OpenFileObject(host, GENERIC_READ, kShareAll, OPEN_EXISTING, 0, existed);
  if (!f) {
    const DWORD error = GetLastError();
    empty();
    if (folderKnown && error == ERROR_FILE_NOT_FOUND)
      ReadProfiles().Keep(host, codePage, folder, readStart, true, std::string(), out);
    SetLastError(error);
    return false;
  }
  if (f->isDir) {
    empty();
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  flock(f->fd, LOCK_SH);
  std::string bytes;
  bool ok = ReadAll(f->fd, bytes);
  // The file's state as read: writers in the layer change it only under the exclusive lock.
  struct stat st;
  const bool known = ok && fstat(f->fd, &st) == 0;
  flock(f->fd, LOCK_UN);
  if (!ok) {
    empty();
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  std::shared_ptr<const ini::Document> doc = keep ? ReadProfiles().Parsed(host, codePage, bytes) : nullptr;
  if (!doc) doc = std::make_shared<ini::Document>(ini::Parse(bytes, codePage));
  if (known && keep) {
    ReadProfiles().Keep(host, codePage, st, readStart, false, std::move(bytes), doc);
    if (keptHost) *keptHost = host;
  }
  out = std::move(doc);
  return true;
}

// The parsed form of the profile file edited last, with the bytes it was parsed from (or written as): a file
// written key by key is parsed once, not once a key. It serves only a file whose bytes are still exactly these, so
// whatever another process wrote in between is read and parsed anew. The document is shared with the read cache.
class ParsedProfileCache {
 public:
  // Take - the cached document of the file when its bytes and code page match; the cache is emptied either way.
  std::shared_ptr<const ini::Document> Take(const std::string& host, const std::string& bytes, UINT codePage) {
    std::shared_ptr<const ini::Document> doc;
    std::lock_guard<std::mutex> hold(lock_);
    if (doc_ && host_ == host && codePage_ == codePage && bytes_ == bytes) doc = std::move(doc_);
    doc_.reset();
    host_.clear();
    bytes_.clear();
    return doc;
  }
  void Keep(const std::string& host, std::string bytes, UINT codePage, std::shared_ptr<const ini::Document> doc) {
    std::lock_guard<std::mutex> hold(lock_);
    host_ = host;
    bytes_ = std::move(bytes);
    codePage_ = codePage;
    doc_ = std::move(doc);
  }

 private:
  std::mutex lock_;
  std::string host_, bytes_;
  UINT codePage_ = 0;
  std::shared_ptr<const ini::Document> doc_;
};

ParsedProfileCache& ParsedProfiles() {
  static ParsedProfileCache cache;
  return cache;
}

// Unshare - a document to edit: the kept one itself when nobody else holds it (every document is made non-const, so
// the cast is sound), else a copy.
std::shared_ptr<ini::Document> Unshare(std::shared_ptr<const ini::Document> doc) {
  if (doc.use_count() == 1) {
    // Pairs with the release of the last other holder, whose reads then happen before our writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return std::const_pointer_cast<ini::Document>(std::move(doc));
  }
  return std::make_shared<ini::Document>(*doc);
}

// Edit - read-modify-write of a profile file under an exclusive lock. edit changes the document
// and answers whether it changed; create tells whether a missing file is made.
template <class EditFn>
BOOL Edit(LPCWSTR file, bool create, EditFn edit) {
  const std::u16string name = ProfileName(file);
  std::string host, asWritten;
  const bool haveWritten = MapFilePath(name.c_str(), asWritten, true);
  struct stat spelt;
  if (haveWritten && lstat(asWritten.c_str(), &spelt) == 0) host = asWritten;
  else if (!MapFilePath(name.c_str(), host)) return FALSE;
  const bool keepForReads = haveWritten && asWritten == host;
  timespec writeStart{};
  clock_gettime(CLOCK_REALTIME, &writeStart);
  bool existed = false;
  auto f = OpenFileObject(host, GENERIC_READ | GENERIC_WRITE, kShareAll, create ? OPEN_ALWAYS : OPEN_EXISTING, 0,
                          existed);
  if (!f) {
    // Deleting from a file that is not there leaves nothing to do.
    return (!create && GetLastError() == ERROR_FILE_NOT_FOUND) ? TRUE : FALSE;
  }
  flock(f->fd, LOCK_EX);
  std::string bytes;
  if (!ReadAll(f->fd, bytes)) {
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  const UINT codePage = GetACP();
  std::shared_ptr<const ini::Document> cached = ParsedProfiles().Take(host, bytes, codePage);
  if (!cached && keepForReads) cached = ReadProfiles().Parsed(host, codePage, bytes);
  std::shared_ptr<ini::Document> doc;
  if (cached) {
    ReadProfiles().Forget(host);  // kept again below, as edited
    doc = Unshare(std::move(cached));
  } else {
    doc = std::make_shared<ini::Document>(ini::Parse(bytes, codePage));
  }
  // The reads that follow find the document by the file's bytes, written or not.
  auto keep = [&](std::string fileBytes) {
    std::shared_ptr<const ini::Document> kept = std::move(doc);
    struct stat now;
    if (keepForReads && fstat(f->fd, &now) == 0)
      ReadProfiles().Keep(host, codePage, now, writeStart, false, fileBytes, kept);
    ParsedProfiles().Keep(host, std::move(fileBytes), codePage, std::move(kept));
  };
  // The store journal notes what the write changes; a write it cannot note is not made.
  std::optional<ini::Document> before;
  hlcs::file::ProfileEditNote note;
  try {
    if (hlcs::StoreJournalOn()) before.emplace(*doc);
    if (!edit(*doc)) {
      keep(std::move(bytes));
      return TRUE;
    }
    if (before) note.Prepare(name, host, existed, *before, *doc);
    if (before && !note.Give()) return FALSE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::string out = ini::Serialize(*doc);
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = pwrite(f->fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetErrnoError(n < 0 ? errno : EIO, host);
      return FALSE;
    }
    done += static_cast<size_t>(n);
  }
  // The writes covered every byte the file had; only a shorter text leaves a tail to cut.
  if (out.size() < bytes.size() && ftruncate(f->fd, static_cast<off_t>(out.size())) != 0) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  note.Commit();
  keep(std::move(out));
  SetLastError(ERROR_SUCCESS);
  return TRUE;  // the lock goes with the descriptor
}

// WriteFaultAsked - whether the machine asks the writes of the key to fail (its value "profile.write_fault" names it,
// without regard to ASCII case).
bool WriteFaultAsked(std::u16string_view key) {
  char named[kMaxFaultKeyChars] = {};
  const int length = HlcsGetMachineValue(kProfileWriteFaultFact, named, sizeof named);
  if (length <= 0 || static_cast<size_t>(length) != key.size()) return false;
  const auto lower = [](char32_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  for (size_t i = 0; i < key.size(); ++i)
    if (lower(key[i]) != lower(static_cast<unsigned char>(named[i]))) return false;
  return true;
}

bool HasLineBreak(LPCWSTR s) {
  for (; s && *s; ++s)
    if (*s == u'\r' || *s == u'\n') return true;
  return false;
}

// Copies one string, cut to the buffer: returns the characters copied.
DWORD CopyString(std::u16string_view s, LPWSTR buf, DWORD size) {
  DWORD n = static_cast<DWORD>(std::min<size_t>(s.size(), size - 1));
  std::copy(s.begin(), s.begin() + n, buf);
  buf[n] = 0;
  if (n < s.size()) SetLastError(ERROR_MORE_DATA);
  return n;
}

// Copies a list, given as strings each ended by a null, then a final null. A list that does not fit is
// cut at size-2 characters and ended by two nulls, and size-2 is returned.
DWORD CopyJoined(const std::u16string& all, LPWSTR buf, DWORD size) {
  if (size < 2) {
    if (size == 1) buf[0] = 0;
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::copy(all.begin(), all.end(), buf);
    buf[all.size()] = 0;
    if (all.empty()) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  std::copy(all.begin(), all.begin() + (size - 2), buf);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// The same for a list of strings.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buf, DWORD size) {
  std::u16string all;
  for (const auto& s : items) {
    all += s;
    all += u'\0';
  }
  return CopyJoined(all, buf, size);
}

}  // namespace

namespace hlcs::file {

BOOL EditProfile(const std::u16string& name, const std::function<bool(ini::Document&)>& edit) {
  try {
    return Edit(name.c_str(), false, edit);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // namespace hlcs::file

HLCSAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  hlcs::CountCall(hlcs::CountedCall::ProfileRead);
  if (!lpReturnedString || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<const ini::Document> loadedDoc;
  bool loaded = Load(lpFileName, loadedDoc);
  const ini::Document& doc = *loadedDoc;
  DWORD error = loaded ? ERROR_SUCCESS : GetLastError();
  SetLastError(error);
  if (!lpAppName) return CopyList(ini::SectionNames(doc), lpReturnedString, nSize);
  if (!lpKeyName && ini::HasSection(doc, lpAppName))
    return CopyList(ini::Keys(doc, lpAppName), lpReturnedString, nSize);
  std::u16string value;
  if (lpKeyName && ini::GetValue(doc, lpAppName, lpKeyName, value)) return CopyString(value, lpReturnedString, nSize);
  // A missing key (or section, when keys are listed) gives the default, without its trailing blanks.
  std::u16string_view def = lpDefault ? std::u16string_view(lpDefault) : std::u16string_view();
  while (!def.empty() && def.back() == u' ') def.remove_suffix(1);
  return CopyString(def, lpReturnedString, nSize);
}

HLCSAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  std::shared_ptr<const ini::Document> loadedDoc;
  Load(lpFileName, loadedDoc);
  const ini::Document& doc = *loadedDoc;
  std::u16string value;
  if (!ini::GetValue(doc, lpAppName, lpKeyName, value)) return static_cast<UINT>(nDefault);
  // The leading decimal digits; anything else reads as 0, and so does a negative number.
  UINT result = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') break;
    result = result * 10u + static_cast<UINT>(c - u'0');
  }
  return result;
}

HLCSAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                               LPCWSTR lpFileName) {
  if (!lpAppName || !lpReturnedString || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<const ini::Document> loadedDoc;
  std::string keptHost;
  Load(lpFileName, loadedDoc, &keptHost);
  const std::u16string_view section(lpAppName);
  // A kept document lists a section once; its later listings are copies.
  std::shared_ptr<const std::u16string> listing =
      keptHost.empty() ? nullptr : ReadProfiles().Listing(keptHost, loadedDoc.get(), section);
  if (!listing) {
    auto made = std::make_shared<std::u16string>();
    ini::AppendSectionLines(*loadedDoc, section, *made);
    listing = made;
    if (!keptHost.empty()) ReadProfiles().KeepListing(keptHost, loadedDoc.get(), section, listing);
  }
  return CopyJoined(*listing, lpReturnedString, nSize);
}

HLCSAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<const ini::Document> loadedDoc;
  Load(lpFileName, loadedDoc);
  const ini::Document& doc = *loadedDoc;
  return CopyList(ini::SectionNames(doc), lpszReturnBuffer, nSize);
}

HLCSAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                               LPCWSTR lpFileName) {
  hlcs::CountCall(hlcs::CountedCall::ProfileWrite);
  if (!lpAppName) {
    if (!lpKeyName && !lpString) return TRUE;  // flush: every write is already on disk
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A line break would add lines, keys or sections the caller never wrote.
  if (HasLineBreak(lpAppName) || HasLineBreak(lpKeyName) || HasLineBreak(lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view app(lpAppName);
  if (!lpKeyName) return Edit(lpFileName, false, [&](ini::Document& d) { return ini::DeleteSection(d, app); });
  std::u16string_view key(lpKeyName);
  if (!lpString) return Edit(lpFileName, false, [&](ini::Document& d) { return ini::DeleteKey(d, app, key); });
  std::u16string_view value(lpString);
  if (WriteFaultAsked(key)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return Edit(lpFileName, true, [&](ini::Document& d) {
    ini::SetValue(d, app, key, value);
    return true;
  });
}

HLCSAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName || HasLineBreak(lpAppName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view app(lpAppName);
  if (!lpString) return Edit(lpFileName, false, [&](ini::Document& d) { return ini::DeleteSection(d, app); });
  std::vector<std::u16string> lines;
  for (LPCWSTR p = lpString; *p; p += lines.back().size() + 1) {
    lines.emplace_back(p);
    if (HasLineBreak(p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return Edit(lpFileName, true, [&](ini::Document& d) {
    ini::ReplaceSection(d, app, lines);
    return true;
  });
}
