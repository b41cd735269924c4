// The journal that makes a restore's stores one change across a failure or a kill.
#include "restore_journal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "host_root.h"
#include "settings_file_ops.h"
#include "storage/global_mutex.h"
#include "user_defaults.h"
#include "win/windows.h"

namespace hlcs::tool {
namespace {

// Lines: "hlcs-restore 2", "pid N", "state begun" or "state user", "user NAME", "found HEX" (the user's DEVMODE as
// the restore found it, or "found none"), in the second state "printer NAME" and "devmode HEX"; "end". After it the
// lines the restore added: "copy PATH" (its copy of its file), and in the first state the notes of its writes
// (HlcsPutBackStoreNotes), each ended by an LF.
constexpr char kJournalMagic[] = "hlcs-restore 2";
constexpr char kBegun[] = "begun";
constexpr char kUser[] = "user";
constexpr char kCopy[] = "copy ";
constexpr char kNone[] = "none";  // the user had no DEVMODE of their own
constexpr char kEnd[] = "end\n";
constexpr char16_t kJournalHead[] = u"hlcs-restore-";
constexpr char16_t kJournalTail[] = u".journal";
constexpr char16_t kJournalAside[] = u".new";  // a journal written aside, then moved over it
constexpr DWORD kUserDevmodeLevel = 9;          // the printer information that carries the user's DEVMODE

// JournalFolder - the machine's own temporary folder (the Windows folder's Temp), with its closing backslash; empty
// when the Windows folder cannot be named.
std::u16string JournalFolder() {
  WCHAR windows[MAX_PATH] = {};
  const UINT chars = GetWindowsDirectoryW(windows, MAX_PATH);
  return chars && chars < MAX_PATH ? std::u16string(windows) + u"\\Temp\\" : std::u16string();
}

// UserName - the calling user's name; empty when it cannot be had.
std::u16string UserName() {
  WCHAR user[UNLEN + 1] = {};
  DWORD chars = UNLEN + 1;
  return GetUserNameW(user, &chars) ? std::u16string(user) : std::u16string();
}

// JournalPath - the calling user's journal (the name's ASCII letters in lower case, as users' names are compared);
// empty when it cannot be named.
std::u16string JournalPath() {
  const std::u16string folder = JournalFolder();
  std::u16string user = UserName();
  if (folder.empty() || user.empty()) return {};
  for (char16_t& c : user)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folder + kJournalHead + user + kJournalTail;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

bool FromHex(const std::string& hex, std::string* bytes) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  if (hex.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high << 4 | low));
  }
  return true;
}

// JournalHead - a journal's lines up to and with its "end": its first line, this process, the state, the calling user,
// what the restore found and what the state adds.
std::string JournalHead(const char* state, const std::string& found, const std::string& more) {
  return std::string(kJournalMagic) + "\npid " + std::to_string(getpid()) + "\nstate " + state + "\nuser " +
         Narrow(UserName().c_str()) + "\n" + found + more + kEnd;
}

// A journal read back: the "key value" lines of its head (none when it is not one whole: its first line and its
// "end"), and the lines after it.
struct JournalText {
  std::map<std::string, std::string> fields;
  std::string after;
  std::string Field(const char* key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

JournalText ReadJournal(const std::string& text) {
  JournalText j;
  const size_t end = text.find(std::string("\n") + kEnd);
  if (end == std::string::npos) return j;
  const size_t afterAt = end + 1 + strlen(kEnd);
  bool whole = false;
  const std::vector<std::string> lines = JournalLines(text.substr(0, afterAt - 1), kJournalMagic, &whole);
  if (!whole) return j;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) j.fields[line.substr(0, space)] = line.substr(space + 1);
  }
  j.after = text.substr(afterAt);
  return j;
}

// CopyLines - the whole lines (each ended by an LF, here without it) of a journal's lines after its head that name a
// copy of the restore's file.
std::vector<std::string_view> CopyLines(std::string_view after) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < after.size();) {
    const size_t lf = after.find('\n', at);
    if (lf == std::string_view::npos) break;
    const std::string_view line = after.substr(at, lf - at);
    at = lf + 1;
    if (line.substr(0, strlen(kCopy)) == kCopy) lines.push_back(line);
  }
  return lines;
}

// RemoveCopies - the restore's copies of its file that the lines after a journal's head name, removed.
void RemoveCopies(const std::string& after) {
  for (const std::string_view line : CopyLines(after)) {
    std::string path;
    std::u16string copy;
    if (FromHex(std::string(line.substr(strlen(kCopy))), &path) && Wide(path, &copy) && !copy.empty())
      DeleteFileW(copy.c_str());
  }
}

// SettleJournal - what a killed restore's journal asks for, done; the journal removed once it is (or when it is no
// whole journal). A journal of a process that still runs, or another user's decided one, stays.
void SettleJournal(const std::u16string& path) {
  std::string text, found, devmode;
  if (!ReadMachineFile(path, &text)) return;
  const JournalText j = ReadJournal(text);
  const long pid = strtol(j.Field("pid").c_str(), nullptr, 10);
  if (pid > 0 && !HlcsProcessEnded(pid)) return;  // it runs
  std::u16string user, printer;
  bool settled = true;  // a journal that is none whole tells nothing for sure: it goes, and nothing with it
  if (j.Field("state") == kBegun) {
    // Each value the restore wrote, where it still holds what the restore wrote: another process's since stays.
    settled = HlcsPutBackStoreNotes(j.after.c_str()) != FALSE;
  } else if (j.Field("state") == kUser && Wide(j.Field("user"), &user) && Wide(j.Field("printer"), &printer) &&
             FromHex(j.Field("devmode"), &devmode) &&
             (j.Field("found") == kNone || FromHex(j.Field("found"), &found))) {
    if (lstrcmpiW(user.c_str(), UserName().c_str()) != 0) return;  // that user's next command stores it
    HANDLE h = nullptr;
    if (OpenPrinterW(printer.data(), &h, nullptr)) {
      // A DEVMODE the user stored since the restore stays.
      if (DevmodeBytes(PrinterDevmode(h, kUserDevmodeLevel)) == found) settled = StoreUserDevmode(h, devmode);
      ClosePrinter(h);
    } else {
      settled = GetLastError() == ERROR_INVALID_PRINTER_NAME;  // the printer is gone, and its settings with it
    }
  }
  RemoveCopies(j.after);
  if (settled) DeleteFileW(path.c_str());
}

}  // namespace

void StopRestoreIfAsked(const char* point) {
  char value[32] = {};
  if (HlcsGetMachineValue(HLCS_RESTORE_STOP_KEY, value, sizeof value) > 0 && strcmp(value, point) == 0) raise(SIGKILL);
}

bool RestoreJournal::Begin(HANDLE printer) {
  try {
    reserve_.reset(new char[kUndoReserveBytes]);
    path_ = JournalPath();
    if (path_.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    const std::string devmode = DevmodeBytes(PrinterDevmode(printer, kUserDevmodeLevel));
    found_ = "found " + (devmode.empty() ? std::string(kNone) : Hex(devmode)) + "\n";
    if (!ReplaceMachineFile(path_, JournalHead(kBegun, found_, ""), kJournalAside)) return false;
    written_ = true;
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      Undo();
      SetLastError(error);
      return false;
    }
    HlcsJournalStores(TRUE);
    HlcsSetStoreNoteSink(&RestoreJournal::Note, this);
    return true;
  } catch (const std::bad_alloc&) {
    Undo();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

BOOL RestoreJournal::Note(const char* line, void* context) {
  try {
    return static_cast<RestoreJournal*>(context)->Append(std::string(line) + "\n") ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

bool RestoreJournal::Append(const std::string& line) {
  notes_ += line;
  // A decided journal keeps the writes whatever comes: it takes no more notes.
  if (decided_) return true;
  DWORD done = 0;
  if (file_ == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (SetFilePointer(file_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
      !WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &done, nullptr))
    return false;
  if (done != line.size()) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

bool RestoreJournal::NameCopy(const std::u16string& copy) {
  try {
    return Append(kCopy + Hex(Narrow(copy.c_str())) + "\n");
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool RestoreJournal::Decide(const std::string& printer, const std::string& devmode) {
  try {
    // The copy stays named; the writes' notes go, as they are kept now.
    std::string copies;
    for (const std::string_view line : CopyLines(notes_)) (copies += line) += '\n';
    const std::string text =
        JournalHead(kUser, found_, "printer " + printer + "\ndevmode " + Hex(devmode) + "\n") + copies;
    // The journal is replaced whole: the notes' handle on it goes first (a write after it would be refused).
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    decided_ = ReplaceMachineFile(path_, text, kJournalAside);
    return decided_;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

void RestoreJournal::Stop() {
  HlcsSetStoreNoteSink(nullptr, nullptr);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

bool RestoreJournal::Undo() noexcept {
  if (!written_) return true;
  reserve_.reset();
  Stop();
  try {
    // Undecided first, so that a kill on the way leaves the journal for the next command to put the values back.
    if (decided_ && !ReplaceMachineFile(path_, JournalHead(kBegun, found_, "") + notes_, kJournalAside)) {
      HlcsJournalStores(FALSE);  // the user's next command completes the restore
      return false;
    }
    decided_ = false;
    if (!HlcsUndoJournaledStores()) return false;
    DeleteFileW(path_.c_str());
    written_ = false;
    return true;
  } catch (const std::bad_alloc&) {
    HlcsJournalStores(FALSE);
    return false;
  }
}

void RestoreJournal::Close() {
  Stop();
  HlcsJournalStores(FALSE);
  if (written_) DeleteFileW(path_.c_str());
  written_ = decided_ = false;
  reserve_.reset();
}

void FinishKilledRestores() {
  const std::u16string folder = JournalFolder();
  if (folder.empty()) return;
  const std::u16string pattern = folder + kJournalHead + u"*" + kJournalTail;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FindClose(find);
  // Looked at again under the mutex, which a restore holds while its journal is there; without the mutex they are
  // left for the next command.
  core::GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return;
  std::vector<std::u16string> journals;
  find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) journals.push_back(folder + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::u16string& journal : journals) SettleJournal(journal);
}

}  // namespace hlcs::tool
