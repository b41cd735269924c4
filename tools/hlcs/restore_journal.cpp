// The journal that makes a restore's stores one change across a failure or a kill.
#include "restore_journal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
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

// Lines: "hlcs-restore 1", "pid N", "state printer-wide" or "state user", "user NAME", then in the first state
// "ini PATH" and "former HEX" (the INI's bytes, or "former none" where there was no INI), in the second "printer NAME"
// and "devmode HEX"; "end".
constexpr char kJournalMagic[] = "hlcs-restore 1";
constexpr char kPrinterWide[] = "printer-wide";
constexpr char kUser[] = "user";
constexpr char16_t kJournalHead[] = u"hlcs-restore-";
constexpr char16_t kJournalTail[] = u".journal";
constexpr char16_t kJournalAside[] = u".new";  // a journal written aside, then moved over it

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

// JournalHead - the lines a journal begins with in either state: its first line, this process, the state and the
// calling user.
std::string JournalHead(const char* state) {
  return std::string(kJournalMagic) + "\npid " + std::to_string(getpid()) + "\nstate " + state + "\nuser " +
         Narrow(UserName().c_str());
}

// JournalFields - a journal's "key value" lines; empty when it is not one whole (its first line and its "end").
std::map<std::string, std::string> JournalFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  bool whole = false;
  const std::vector<std::string> lines = JournalLines(text, kJournalMagic, &whole);
  if (!whole) return fields;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
  }
  return fields;
}

// SettleJournal - what a killed restore's journal asks for, done; the journal removed once it is (or when it is no
// whole journal). A journal of a process that still runs, or another user's decided one, stays.
void SettleJournal(const std::u16string& path) {
  std::string text, former, devmode;
  if (!ReadMachineFile(path, &text)) return;
  const std::map<std::string, std::string> fields = JournalFields(text);
  const auto field = [&fields](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  const long pid = strtol(field("pid").c_str(), nullptr, 10);
  if (pid > 0 && !HlcsProcessEnded(pid)) return;  // it runs
  std::u16string ini, user, printer;
  bool settled = true;  // a journal that is none whole tells nothing for sure: it goes, and nothing with it
  if (field("state") == kPrinterWide && Wide(field("ini"), &ini) && !ini.empty() &&
      (field("former") == "none" || FromHex(field("former"), &former)))
    settled = PutBackMachineFile(ini, field("former") != "none", former);
  else if (field("state") == kUser && Wide(field("user"), &user) && Wide(field("printer"), &printer) &&
           FromHex(field("devmode"), &devmode)) {
    if (lstrcmpiW(user.c_str(), UserName().c_str()) != 0) return;  // that user's next command stores it
    HANDLE h = nullptr;
    if (OpenPrinterW(printer.data(), &h, nullptr)) {
      settled = StoreUserDevmode(h, devmode);
      ClosePrinter(h);
    } else {
      settled = GetLastError() == ERROR_INVALID_PRINTER_NAME;  // the printer is gone, and its settings with it
    }
  }
  if (settled) DeleteFileW(path.c_str());
}

}  // namespace

void StopRestoreIfAsked(const char* point) {
  char value[32] = {};
  if (HlcsGetMachineValue(HLCS_RESTORE_STOP_KEY, value, sizeof value) > 0 && strcmp(value, point) == 0) raise(SIGKILL);
}

bool RestoreJournal::Begin(const std::u16string& ini) {
  try {
    reserve_.reset(new char[kUndoReserveBytes]);
    path_ = JournalPath();
    ini_ = ini;
    iniThere_ = GetFileAttributesW(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (path_.empty() || (iniThere_ && !ReadMachineFile(ini, &iniBytes_))) return false;
    begun_ = JournalHead(kPrinterWide) + "\nini " + Narrow(ini.c_str()) + "\nformer " +
             (iniThere_ ? Hex(iniBytes_) : "none") + "\nend";
    written_ = ReplaceMachineFile(path_, begun_, kJournalAside);
    return written_;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool RestoreJournal::Decide(const std::string& printer, const std::string& devmode) {
  try {
    const std::string text = JournalHead(kUser) + "\nprinter " + printer + "\ndevmode " + Hex(devmode) + "\nend";
    decided_ = ReplaceMachineFile(path_, text, kJournalAside);
    return decided_;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool RestoreJournal::Undo() noexcept {
  if (!written_) return true;
  reserve_.reset();
  try {
    // Undecided first, so that a kill on the way leaves the journal for the next command to put the INI back.
    if (decided_ && !ReplaceMachineFile(path_, begun_, kJournalAside)) return false;
    decided_ = false;
    if (!PutBackMachineFile(ini_, iniThere_, iniBytes_)) return false;
    DeleteFileW(path_.c_str());
    written_ = false;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void RestoreJournal::Close() {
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
