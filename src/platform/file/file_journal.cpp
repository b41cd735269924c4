// The store journal's part for whole files: per file a store library rewrites in place, what it held before this
// process's first rewrite and what the last left; the undo puts back the files that still hold this process's bytes.
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/host.h"
#include "internal/export_guard.h"
#include "internal/store_journal.h"
#include "win/file.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

// One file as the journal holds it.
struct FileNote {
  std::u16string path;
  std::optional<std::string> first;  // before the first rewrite (none: there was no file)
  std::string last;                  // what the last rewrite left
};

using Journal = JournalNotes<FileNote>;
Journal& TheJournal() {
  static Journal* journal = new Journal;
  return *journal;
}

// How long the undo waits for a writer that holds the file (the writers' own locks are opens without sharing).
constexpr DWORD kHeldWaitMs = 5000;
constexpr DWORD kHeldRetryMs = 2;

// OpenHeld - the file opened to be read and written with only its delete shared, so that no writer gets in between
// the look at it and its undo; waits while another open holds it.
HANDLE OpenHeld(const std::u16string& path) {
  for (DWORD waited = 0;; waited += kHeldRetryMs) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || waited >= kHeldWaitMs) return h;
    Sleep(kHeldRetryMs);
  }
}

// Holds - whether the open file holds exactly these bytes.
bool Holds(HANDLE h, const std::string& bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size) || static_cast<unsigned long long>(size.QuadPart) != bytes.size()) return false;
  std::string now(bytes.size(), '\0');
  DWORD got = 0;
  return now.empty() || (ReadFile(h, now.data(), static_cast<DWORD>(now.size()), &got, nullptr) &&
                         got == now.size() && now == bytes);
}

// PutBack - the file as it was before this process's first rewrite (removed when there was none), where it still
// holds what the last left: true when done, or when it holds something else or is gone (another process changed it
// since); false with the last error when it could not be looked at or put back.
bool PutBack(const FileNote& note) {
  HANDLE h = OpenHeld(note.path);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  bool done = true;
  if (Holds(h, note.last)) {
    DWORD written = 0;
    if (!note.first) done = DeleteFileW(note.path.c_str()) != FALSE;
    else
      done = SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 &&
             WriteFile(h, note.first->data(), static_cast<DWORD>(note.first->size()), &written, nullptr) &&
             written == note.first->size() && SetEndOfFile(h);
  }
  const DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(error);
  return done;
}

}  // namespace

bool UndoFileJournal() {
  const std::vector<FileNote> files = TheJournal().Take();
  DWORD error = ERROR_SUCCESS;
  for (const FileNote& note : files) {
    bool done = false;
    try {
      done = PutBack(note);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (!done) error = GetLastError();
  }
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS;
}

void ForgetFileJournal() { TheJournal().Forget(); }

}  // namespace hlcs

HLCSAPI BOOL HlcsJournalFileRewrite(LPCWSTR path, BOOL existed, const void* was, size_t wasBytes, const void* is,
                                    size_t isBytes) {
  if (!path || !*path || (wasBytes && !was) || (isBytes && !is)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!hlcs::StoreJournalOn()) return TRUE;
  return hlcs::Guarded<BOOL>(FALSE, [&] {
    // Everything is copied before the notes change: memory that fails leaves them as they were.
    std::string last(static_cast<const char*>(is), isBytes);
    hlcs::Journal& j = hlcs::TheJournal();
    std::lock_guard<std::mutex> hold(j.lock);
    for (hlcs::FileNote& note : j.notes)
      if (hlcs_wcsicmp(note.path.c_str(), path) == 0) {
        note.last.swap(last);
        return TRUE;
      }
    hlcs::FileNote note{path, std::nullopt, std::move(last)};
    if (existed) note.first.emplace(static_cast<const char*>(was), wasBytes);
    j.notes.push_back(std::move(note));
    return TRUE;
  });
}
