// hlcs settings - opens a settings session for an installed printer, shows its settings by field name,
// merges field=value changes or an application's request block into it through a copy of its DEVMODE, shows the
// choices block, and saves (with its bundle, as a sheet does), restores or deletes a whole-settings file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "devmode/install_presets.h"
#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "core_variant.h"
#include "hlcs/host.h"
#include "host_root.h"
#include "job_prediction.h"
#include "job_settings.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "repair_causes.h"
#include "rules/resource_library.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "setup/application_block.h"
#include "setup/bundles.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/ini.h"
#include "storage/ini_text.h"
#include "storage/setting_fields.h"
#include "storage/settings_files.h"
#include "user_defaults.h"
#include "win/windows.h"

using hlcs::tool::CheckHostOutput;
using hlcs::tool::ErrorText;
using hlcs::tool::WriteHostFileWhole;
using hlcs::tool::ReadHostFile;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::DecidingFieldText;
using hlcs::tool::FieldChange;
using hlcs::tool::FindSettingByName;
using hlcs::tool::IsShown;
using hlcs::tool::KeptAsGiven;
using hlcs::tool::SettingValueText;
using hlcs::tool::ShowSetting;
using hlcs::tool::ShownText;
using hlcs::tool::ParseFieldChanges;
using hlcs::tool::RecordWithChanges;
using hlcs::tool::ShowRepair;
using namespace hlcs::core;

namespace {

// The flags of a document-properties conversion.
constexpr uint32_t kConversionMergeFlags = kMergeConversion | kMergeDevmode;

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs settings: %s (see hlcs settings --help)\n", message.c_str());
  return kExitUsage;
}

int OutOfMemory() {
  fputs("hlcs: out of memory\n", stderr);
  return kExitFailed;
}

// DisplayStringsProblem - why the display strings that name the session's values cannot be read: "" when they are
// loaded, or absent from the driver (a model that names no resource library, or a library file that is missing, has
// its values named by their symbols); "cannot load LIBRARY: out of memory" when memory ran out loading them.
std::string DisplayStringsProblem(const SettingsSession* s) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  HlcsClearLastLoadFailure();
  if (LoadResourceDll(s) || HlcsGetMemoryFailures() == memoryFailures) return {};
  WCHAR library[MAX_PATH] = {};
  const bool named = HlcsGetLastLoadFailure(library, MAX_PATH) == ERROR_NOT_ENOUGH_MEMORY && library[0];
  return (named ? "cannot load " + Narrow(library) + ": " : std::string()) + ErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

// DisplayStringsReady - whether DisplayStringsProblem finds none; false after the command's line naming it.
bool DisplayStringsReady(const SettingsSession* s, const char* printerArg) {
  const std::string problem = DisplayStringsProblem(s);
  if (problem.empty()) return true;
  fprintf(stderr, "hlcs: the display strings of printer '%s' cannot be read: %s\n", printerArg, problem.c_str());
  return false;
}


// DevmodeWithChanges - the session's DEVMODE with the changes written into it, as an application hands it in.
int DevmodeWithChanges(SettingsSession* s, const std::vector<FieldChange>& changes, std::vector<uint8_t>* devmode) {
  SettingsRecord* copy = RecordWithChanges(s, changes);
  if (!copy) {
    return OutOfMemory();
  }
  devmode->assign(copy->bytes, copy->bytes + kDevmodeSize);
  FreeMem(copy);
  return kExitOk;
}

// What a whole-settings file does to the session: save it, or restore it.
enum class FileAction { None, Save, Restore, Presets, Delete, Request, Choices };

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

// RefusedHeaderText - what a restore refused for its header says. The loader reads a key at the start of a line (lines
// end at an LF, a CR before it belonging to the line) with its "=" right after it: a file with the settings header so
// was saved for another model, language or version. One whose header key stands only after a CR (lines that end in LF
// CR, or in CR alone) or beside blanks is refused for those; one without it (empty, another kind of file, or text that
// the loader ends at a NUL byte before any header) is no settings file.
std::string RefusedHeaderText(const std::string& bytes) {
  const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
  const char* lineEnds = nullptr;
  bool blanks = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const size_t lineAt = at;
    at = end + 1;
    const size_t keyAt = std::min(line.size(), line.find_first_not_of(" \t"));
    const std::string_view written = line.substr(keyAt, line.substr(keyAt).find('='));
    std::string_view key = written;
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (!SameKey(key, kHeaderKey)) continue;
    const bool spaced = keyAt > 0 || key.size() < written.size();
    if (lineAt > 0 && text[lineAt - 1] == '\r') {
      lineEnds = lineAt > 1 && text[lineAt - 2] == '\n' ? "LF CR" : "CR alone";
      continue;
    }
    if (!spaced) return LoadResultText(LoadResult::HeaderRefused);
    blanks = true;
  }
  if (lineEnds)
    return std::string("refused: its lines end in ") + lineEnds +
           ", not CR LF or LF: the reader ends a line at LF and finds no key or section after a CR";
  if (blanks)
    return "refused: a blank stands before its header key " + std::string(kHeaderKey) +
           " or its '=', which the reader does not take";
  if (bytes.empty()) return "refused: it is empty, no settings file";
  return "refused: it is no settings file (no line holds its header key " + std::string(kHeaderKey) + ")";
}

// A settings file inside the machine, where the driver reads and writes files; removed with the object.
class RootFile {
 public:
  RootFile() {
    WCHAR folder[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) && (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS))
      ok_ = GetTempFileNameW(folder, u"hst", 0, path_) != 0;
  }
  ~RootFile() {
    if (ok_) DeleteFileW(path_);
  }
  RootFile(const RootFile&) = delete;
  RootFile& operator=(const RootFile&) = delete;
  bool ok() const { return ok_; }
  const char16_t* path() const { return path_; }

  bool Write(const std::string& bytes) {
    HANDLE h = CreateFileW(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool written = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(h);
    return written;
  }
  bool Read(std::string* out) {
    out->clear();
    HANDLE h = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char chunk[65536];
    DWORD n = 0;
    bool ok = true;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr) != FALSE) && n) out->append(chunk, n);
    CloseHandle(h);
    return ok;
  }

 private:
  WCHAR path_[MAX_PATH] = {};
  bool ok_ = false;
};

// ExtensionAt - where a file name's extension starts (after its last "."), or npos: a name without a "." past its
// first character has none.
template <class Text>
size_t ExtensionAt(const Text& name) {
  const size_t dot = name.find_last_of(typename Text::value_type('.'));
  return dot == Text::npos || dot == 0 ? Text::npos : dot + 1;
}

// The host file's name as a settings file of the machine's temporary folder, where the sheet-style save and
// delete work; empty when the name is not a plain file name. A name without an extension is given the settings
// files' own, so that the list file beside it is named after it.
std::u16string MachineTwin(const char* file) {
  std::string name = file;
  const size_t cut = name.find_last_of('/');
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::u16string wide;
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos ||
      !Wide(name, &wide))
    return {};
  if (ExtensionAt(wide) == std::u16string::npos) wide += u".rst";
  WCHAR folder[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return {};
  CreateDirectoryW(folder, nullptr);
  const std::u16string path = std::u16string(folder) + wide;
  return path.size() < MAX_PATH - 4 ? path : std::u16string();
}

// The list file beside a settings file: its extension replaced by "lst", or "lst" added to a name without one (host
// or machine path).
template <class Text>
Text ListFileOf(const Text& path) {
  const size_t slash = path.find_last_of(typename Text::value_type('/')) == Text::npos
                           ? path.find_last_of(typename Text::value_type('\\'))
                           : path.find_last_of(typename Text::value_type('/'));
  const size_t nameAt = slash == Text::npos ? 0 : slash + 1;
  const size_t ext = ExtensionAt(path.substr(nameAt));
  Text base = ext == Text::npos ? path : path.substr(0, nameAt + ext - 1);
  for (const char c : {'.', 'l', 's', 't'}) base.push_back(typename Text::value_type(c));
  return base;
}

bool ReadMachineFile(const std::u16string& path, std::string* out) {
  out->clear();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr) != FALSE) && n) out->append(chunk, n);
  CloseHandle(h);
  return ok;
}

bool WriteMachineFile(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok;
}

// A save's journal: what the save of one name is about to change, written before it makes its bundle and removed when
// it ends, so that the next save of that name (under the same mutex) clears what a save killed midway left: a bundle
// folder that no list names, or the former bundle that the save replaced in the host list without removing it.
// Lines: "hlcs-save 1", "pid N", "list HOSTPATH" (the host list the save writes), "former MAINPATH" (the bundle that
// list named before, when it is the user's own of this name), "kept NAME" for each bundle folder there before the
// save, and "end".
constexpr char kJournalMagic[] = "hlcs-save 1";
constexpr char16_t kBundleHeader[] = u"ScenarioInstallData";

std::u16string JournalOf(const std::u16string& twin) { return twin + u".saving"; }

// The folder of the printer's bundle folders (the data folder's "hlcs"); empty when the data folder cannot be named.
std::u16string BundleFolders(SettingsSession* s) {
  WCHAR data[MAX_PATH] = {};
  return GetDataFolder(s, data, MAX_PATH) ? std::u16string(data) + u"\\hlcs" : std::u16string();
}

// FolderEntries - the names of the folders (or of the files) in a folder.
std::vector<std::u16string> FolderEntries(const std::u16string& folder, bool folders) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = found.cFileName;
    if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders && name != u"." && name != u"..")
      names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// The names of the folders in a folder.
std::vector<std::u16string> FolderNames(const std::u16string& folder) { return FolderEntries(folder, true); }

// FolderPart, NamePart - a Windows path up to its last backslash, and the name after it.
std::u16string FolderPart(const std::u16string& path) {
  const size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}
std::u16string NamePart(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

// ListedMain - the main file a list's text names, read through a copy beside the journal (never the twin's own list,
// which a save left there would mean a killed save's); empty when it names none.
std::u16string ListedMain(const std::u16string& twin, const std::string& list) {
  const std::u16string copy = JournalOf(twin) + u".lst";
  WCHAR main[MAX_PATH] = {};
  if (WriteMachineFile(copy, list))
    GetPrivateProfileStringW(kBundleHeader, u"DefaultRst", u"", main, MAX_PATH, copy.c_str());
  DeleteFileW(copy.c_str());
  return main;
}

// IsBundleFolderOf - whether a folder name is one a save of the twin gives its bundle: 14 digits of its time, then the
// twin's name without its extension (cut short where the path leaves no room for all of it).
bool IsBundleFolderOf(const std::u16string& name, const std::u16string& twin) {
  constexpr size_t kStampDigits = 14;
  std::u16string stem = NamePart(twin);
  if (const size_t ext = ExtensionAt(stem); ext != std::u16string::npos) stem.resize(ext - 1);
  if (name.size() < kStampDigits || name.size() > kStampDigits + stem.size()) return false;
  for (size_t i = 0; i < kStampDigits; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return name.compare(kStampDigits, std::u16string::npos, stem, 0, name.size() - kStampDigits) == 0;
}

// SavedWith - what a bundle folder's main file says it was saved with and by whom; empty where it says nothing (no
// main file, or one cut short before its header).
std::pair<std::u16string, std::u16string> SavedWith(const std::u16string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\T???????.rsb").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return {};
  const std::u16string main = folder + u"\\" + found.cFileName;
  FindClose(find);
  WCHAR with[MAX_PATH] = {}, by[MAX_PATH] = {};
  GetPrivateProfileStringW(kBundleHeader, u"DefaultRstName", u"", with, MAX_PATH, main.c_str());
  GetPrivateProfileStringW(kBundleHeader, u"SavedBy", u"", by, MAX_PATH, main.c_str());
  return {with, by};
}

// IsOwnBundle - whether a bundle folder is the user's own of the twin's name, as a save replaces it: among the bundle
// folders, named as a save of the twin names it, and saved with the twin by the user.
bool IsOwnBundle(const std::u16string& folder, const std::u16string& folders, const std::u16string& twin) {
  WCHAR user[MAX_PATH] = {};
  DWORD chars = MAX_PATH;
  const auto [with, by] = SavedWith(folder);
  return lstrcmpiW(FolderPart(folder).c_str(), folders.c_str()) == 0 && IsBundleFolderOf(NamePart(folder), twin) &&
         lstrcmpiW(with.c_str(), twin.c_str()) == 0 && GetUserNameW(user, &chars) && !by.empty() &&
         lstrcmpiW(by.c_str(), user) == 0;
}

// RemoveBundleFolder - a bundle folder with every file in it.
void RemoveBundleFolder(const std::u16string& folder) {
  hlcs::ui::RemoveFileFolder((folder + u"\\T").c_str());
  RemoveDirectoryW(folder.c_str());  // one made before anything was written in it
}

// RemoveBundlesMade - the bundle folders of the twin's name that were not there when a save wrote its journal (kept),
// other than the one the host list names (named): those the save made. Those another save wrote stay (their main
// files say so). True when the named one is among them.
bool RemoveBundlesMade(const std::u16string& folders, const std::vector<std::u16string>& kept,
                       const std::u16string& twin, const std::u16string& named) {
  bool found = false;
  for (const std::u16string& name : FolderNames(folders)) {
    const std::u16string folder = folders + u"\\" + name;
    if (std::find(kept.begin(), kept.end(), name) != kept.end() || !IsBundleFolderOf(name, twin)) continue;
    if (lstrcmpiW(folder.c_str(), named.c_str()) == 0) {
      found = true;  // the host list names the bundle the save made
      continue;
    }
    const std::u16string with = SavedWith(folder).first;
    if (with.empty() || lstrcmpiW(with.c_str(), twin.c_str()) == 0) RemoveBundleFolder(folder);
  }
  return found;
}

// ClearKilledSave - what a save of the twin's name that was killed midway left, told by its journal once its process no
// longer runs: the bundle folders it made that the host list it was writing does not name (those another save wrote
// are kept: their main files say so), and, when that list names its new bundle, the former bundle it replaced.
void ClearKilledSave(SettingsSession* s, const std::u16string& twin) {
  const std::u16string journal = JournalOf(twin);
  // What a killed save was writing or reading beside the journal.
  DeleteFileW((journal + u".new").c_str());
  DeleteFileW((journal + u".lst").c_str());
  std::string text;
  if (!ReadMachineFile(journal, &text)) return;
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  long pid = 0;
  std::string list;
  std::u16string former;
  std::vector<std::u16string> kept;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    std::u16string wide;
    if (key == "pid") pid = strtol(value.c_str(), nullptr, 10);
    else if (key == "list") list = value;
    else if (key == "former" && Wide(value, &wide)) former = wide;
    else if (key == "kept" && Wide(value, &wide)) kept.push_back(wide);
  }
  if (pid > 0 && !HlcsProcessEnded(pid)) return;  // it runs
  // A journal cut short tells nothing for sure: it goes, and nothing with it.
  const std::u16string folders = BundleFolders(s);
  std::string listed, why;
  if (lines.size() >= 3 && lines.front() == kJournalMagic && lines.back() == "end" && !folders.empty()) {
    const std::u16string named = !list.empty() && ReadHostFile(list.c_str(), kMaxIniTextBytes, &listed, &why)
                                     ? FolderPart(ListedMain(twin, listed))
                                     : std::u16string();
    const bool replaced = RemoveBundlesMade(folders, kept, twin, named);
    const std::u16string formerFolder = FolderPart(former);
    if (replaced && !former.empty() && lstrcmpiW(formerFolder.c_str(), named.c_str()) != 0 &&
        IsOwnBundle(formerFolder, folders, twin))
      RemoveBundleFolder(formerFolder);
  }
  DeleteFileW(journal.c_str());
}

// SaveJournal - a save's journal, written when the save begins (aside, then moved in, so that it is there whole or
// not at all) and removed when the save ends, however it ends, unless Leave asks the next save of the name to finish
// what this one could not.
class SaveJournal {
 public:
  SaveJournal(SettingsSession* s, const std::u16string& twin, const std::string& hostList, const std::string& former)
      : path_(JournalOf(twin)), folders_(BundleFolders(s)) {
    std::string text = std::string(kJournalMagic) + "\npid " + std::to_string(getpid()) + "\nlist " + hostList + "\n";
    if (!former.empty())
      if (const std::u16string main = ListedMain(twin, former); !main.empty() && !folders_.empty() &&
                                                               IsOwnBundle(FolderPart(main), folders_, twin))
        text += "former " + Narrow(main.c_str()) + "\n";
    if (!folders_.empty()) kept_ = FolderNames(folders_);
    for (const std::u16string& name : kept_) text += "kept " + Narrow(name.c_str()) + "\n";
    text += "end\n";
    const std::u16string aside = path_ + u".new";
    written_ = WriteMachineFile(aside, text) && MoveFileExW(aside.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!written_) DeleteFileW(aside.c_str());
  }
  ~SaveJournal() { Close(); }
  SaveJournal(const SaveJournal&) = delete;
  SaveJournal& operator=(const SaveJournal&) = delete;

  // The folder of the bundle folders, and the bundle folders there when the journal was written.
  const std::u16string& folders() const { return folders_; }
  const std::vector<std::u16string>& kept() const { return kept_; }
  void Leave() { left_ = written_; }
  // Close - the journal removed now (unless left).
  void Close() {
    if (written_ && !left_) DeleteFileW(path_.c_str());
    written_ = left_;
  }

 private:
  std::u16string path_, folders_;
  std::vector<std::u16string> kept_;
  bool written_ = false, left_ = false;
};

// MachineFileState - a machine file's bytes, or that it is not there.
struct MachineFileState {
  std::u16string path;
  bool there = false;
  std::string bytes;
};

// The files of a folder, by Windows path.
std::vector<std::u16string> FolderFiles(const std::u16string& folder) {
  std::vector<std::u16string> files = FolderEntries(folder, false);
  for (std::u16string& file : files) file = folder + u"\\" + file;
  return files;
}

// SaveUndo - what a save changes in the machine beside the bundle folders it makes, noted before it changes it, so
// that a save that fails (memory included) takes it back with those folders: the folders it made where none stood
// (the data folder and its folder of bundle folders), its copies in the temporary folder (a folder the system makes
// when it is first asked for, as Windows always has it), the settings snapshot file, and the files of the name's
// bundle folders that were there (a save within the same second as the one before writes into that one's folder).
// Revert runs once the failure's memory is given back, with a reserve of memory the undo kept from the start given
// back too (memory the save ran out of would fail the undo's own steps), and goes on past a step that fails; a
// bundle folder it could not remove stays named by the journal, for the next save of the name to clear as a killed
// save's.
class SaveUndo {
 public:
  explicit SaveUndo(SettingsSession* s) : reserve_(new char[kReserveBytes]) {
    WCHAR path[MAX_PATH] = {};
    if (GetDataFolder(s, path, MAX_PATH)) NoteFolder(path);
    if (const std::u16string folders = BundleFolders(s); !folders.empty()) NoteFolder(folders);
    char16_t snapshot[kPathChars] = {};
    if (hlcs::ui::SettingsSnapshotPath(s, snapshot)) files_.push_back(StateOf(snapshot));
  }

  // NoteBundles - the files of the twin's bundle folders that the journal found there (a folder once all its files
  // are noted).
  void NoteBundles(const SaveJournal& journal, const std::u16string& twin) {
    for (const std::u16string& name : journal.kept()) {
      if (!IsBundleFolderOf(name, twin)) continue;
      const std::u16string folder = journal.folders() + u"\\" + name;
      for (const std::u16string& file : FolderFiles(folder)) files_.push_back(StateOf(file));
      kept_.push_back(folder);
    }
  }

  // Revert - the save's copies of the twin, the bundle folders made since the journal was written (when it was), the
  // files noted as they were, and the folders made; each step on its own, so that one memory fails does not keep the
  // others from being taken. A journal whose bundle folders could not all be told or taken back stays.
  void Revert(const std::u16string& twin, SaveJournal* journal) noexcept {
    reserve_.reset();
    bool whole = true;
    const auto step = [&whole](const auto& take) {
      try {
        take();
      } catch (const std::bad_alloc&) {
        whole = false;
      }
    };
    step([&] {
      DeleteFileW(twin.c_str());
      DeleteFileW(ListFileOf(twin).c_str());
    });
    if (journal && !journal->folders().empty())
      step([&] {
        RemoveBundlesMade(journal->folders(), journal->kept(), twin, u"");
        for (const std::u16string& name : FolderNames(journal->folders()))
          if (IsBundleFolderOf(name, twin) &&
              std::find(journal->kept().begin(), journal->kept().end(), name) == journal->kept().end())
            whole = false;  // still there
      });
    // A bundle folder that was there holds its files again (a failed export removes the folder it wrote into).
    for (const std::u16string& folder : kept_)
      step([&] {
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const std::u16string& file : FolderFiles(folder))
          if (std::none_of(files_.begin(), files_.end(), [&](const MachineFileState& f) { return f.path == file; }))
            DeleteFileW(file.c_str());
      });
    for (const MachineFileState& file : files_) step([&] { PutBack(file); });
    if (journal) {
      if (!whole) journal->Leave();
      journal->Close();
    }
    // The folders go last, innermost first, each only when the save made it and it is empty.
    for (auto f = made_.rbegin(); f != made_.rend(); ++f) RemoveDirectoryW(f->c_str());
  }

 private:
  void NoteFolder(const std::u16string& folder) {
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) made_.push_back(folder);
  }
  static MachineFileState StateOf(const std::u16string& path) {
    MachineFileState state;
    state.path = path;
    state.there = ReadMachineFile(path, &state.bytes);
    return state;
  }
  // PutBack - a machine file as it was: its bytes written aside and moved over it, or the file removed where there was
  // none.
  static void PutBack(const MachineFileState& state) {
    if (!state.there) {
      DeleteFileW(state.path.c_str());
      return;
    }
    const std::u16string aside = state.path + u".undo";
    if (!WriteMachineFile(aside, state.bytes) ||
        !MoveFileExW(aside.c_str(), state.path.c_str(), MOVEFILE_REPLACE_EXISTING))
      DeleteFileW(aside.c_str());
  }

  static constexpr size_t kReserveBytes = size_t(256) << 10;
  std::unique_ptr<char[]> reserve_;
  std::vector<std::u16string> made_, kept_;
  std::vector<MachineFileState> files_;
};

// SaveInMachine - SaveFile's work under the mutex once the twin is named: the copies and the bundle made in the
// machine, then the settings file and its list written aside beside the host file and put in place (*stored once
// they are), and the former bundle replaced. The journal is the caller's, for its undo. kExitOk or a failure said in
// one line.
int SaveInMachine(SettingsSession* s, const char* file, const std::string& hostList, const std::u16string& twin,
                  SaveUndo* undo, std::optional<SaveJournal>* journal, bool* stored) {
  const std::u16string twinList = ListFileOf(twin);
  // Copies left there are a killed save's, and so is the bundle their list names: no host list names it.
  std::string list, why;
  if (ReadMachineFile(twinList, &list)) hlcs::ui::DeleteBundle(twin.c_str(), s);
  DeleteFileW(twin.c_str());
  DeleteFileW(twinList.c_str());
  ClearKilledSave(s, twin);
  std::string formerList;
  const bool replaces = ReadHostFile(hostList.c_str(), kMaxIniTextBytes, &formerList, &why);
  journal->emplace(s, twin, hostList, replaces ? formerList : std::string());
  undo->NoteBundles(**journal, twin);
  // The lists a sheet's session has from the printer's set-up: seeded when the printer has none yet.
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* model = hlcs::ui::GetModelIniPathEx(s, nullptr);
  if (ini && model) {
    const std::u16string target(ini), source(model);
    const size_t cut = target.rfind(u'\\');
    if (cut != std::u16string::npos) CreateDirectoryW(target.substr(0, cut).c_str(), nullptr);
    hlcs::ui::SeedUserLists(target.c_str(), source.c_str(), s, nullptr);
  }
  std::string bytes;
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  const bool saved = hlcs::ui::SaveSettingsFileWithBundle(s, twin.c_str()) && ReadMachineFile(twin, &bytes);
  const bool bundled = ReadMachineFile(twinList, &list);
  WCHAR bundle[MAX_PATH] = {}, former[MAX_PATH] = {};
  if (bundled) hlcs::ui::BundleOfSettingsFile(twin.c_str(), s, bundle);
  // The copies go before the host files are written, so that copies a killed save leaves name a bundle that no host
  // list names.
  DeleteFileW(twin.c_str());
  DeleteFileW(twinList.c_str());
  if (!saved) {
    if (HlcsGetMemoryFailures() != memoryFailures) throw std::bad_alloc();  // named as the command's memory
    fprintf(stderr, "hlcs: cannot save the settings into '%s'\n", file);
    return kExitFailed;
  }
  // Both are written aside before either goes in place; the file goes first, so that a list that could not follow
  // leaves the former list naming the former bundle.
  hlcs::tool::HostFileAside fileAside(file), listAside(hostList);
  if (!fileAside.Write(bytes, &why) || (bundled && !listAside.Write(list, &why)) || !fileAside.Commit(&why) ||
      (bundled && !listAside.Commit(&why))) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  *stored = true;
  // The bundle the former list named goes (unless that is this save's own, saved within the same second).
  if (replaces && WriteMachineFile(twinList, formerList) &&
      hlcs::ui::BundleOfSettingsFile(twin.c_str(), s, former) > 0 && std::u16string(former) != bundle)
    hlcs::ui::DeleteBundle(twin.c_str(), s);
  DeleteFileW(twinList.c_str());
  if (!bundled) fputs("hlcs: the settings were saved without their bundle\n", stderr);
  return kExitOk;
}

// SaveFile - the session's whole settings into a settings file at a host path, saved as a sheet saves: the bundle
// folder in the data folder and the list file, written beside the file, that names it. The host files are checked
// before anything is saved and written whole. A save that fails, memory included, takes back what it made in the
// machine (SaveUndo) and says why in one line. A save replaces the bundle the file's former list named, and clears
// what a killed save of the same name left.
int SaveFile(SettingsSession* s, const char* file) {
  const std::string hostList = ListFileOf(std::string(file));
  // Both are written aside and renamed into place: a symbolic link there is refused, not replaced by a file.
  std::string why, target = file, listTarget = hostList;
  if (!CheckHostOutput(&target, nullptr, false, &why) || !CheckHostOutput(&listTarget, nullptr, false, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  // Saves of one name share their copies in the machine's temporary folder: one save at a time.
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s': %s\n", file, ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  const std::u16string twin = MachineTwin(file);
  if (twin.empty()) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s'\n", file);
    return kExitFailed;
  }
  SaveUndo undo(s);
  std::optional<SaveJournal> journal;
  bool stored = false, outOfMemory = false;
  int code = kExitFailed;
  try {
    code = SaveInMachine(s, file, hostList, twin, &undo, &journal, &stored);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (stored) {
    // Saved: a former bundle that memory kept from going stays named by the journal, for the next save to remove.
    if (outOfMemory && journal) journal->Leave();
    return kExitOk;
  }
  if (code != kExitOk || outOfMemory) undo.Revert(twin, journal ? &*journal : nullptr);
  if (outOfMemory) throw std::bad_alloc();  // named as the command's memory
  return code;
}

// DeleteFile - a settings file at a host path deleted as a sheet deletes it: the bundle its list file names (when
// the list is one the driver wrote) and the list file go too.
int DeleteSettingsFile(SettingsSession* s, const char* file) {
  const std::u16string twin = MachineTwin(file);
  if (twin.empty()) return UsageError("--delete needs a file name");
  const std::string hostList = ListFileOf(std::string(file));
  std::string list, why;
  const bool listed = ReadHostFile(hostList.c_str(), kMaxIniTextBytes, &list, &why);
  if (listed && !WriteMachineFile(ListFileOf(twin), list)) return kExitFailed;
  // A bundle that another user or another settings file saved is not the caller's: nothing is deleted.
  if (listed && hlcs::ui::BundleOfSettingsFile(twin.c_str(), s, nullptr) < 0) {
    DeleteFileW(ListFileOf(twin).c_str());
    fprintf(stderr, "hlcs: '%s' names a bundle that is not yours to delete; nothing is deleted\n", hostList.c_str());
    return kExitFailed;
  }
  if (remove(file) != 0) {
    fprintf(stderr, "hlcs: cannot delete '%s': %s\n", file, strerror(errno));
    DeleteFileW(ListFileOf(twin).c_str());
    return kExitFailed;
  }
  if (!listed) return kExitOk;  // no bundle
  const int deleted = hlcs::ui::DeleteBundle(twin.c_str(), s);
  DeleteFileW(ListFileOf(twin).c_str());
  if (deleted <= 0) {
    fprintf(stderr, "hlcs: '%s' names no bundle of this printer; it is kept\n", hostList.c_str());
    return kExitOk;
  }
  remove(hostList.c_str());
  return kExitOk;
}

// Request - a copy of the session's DEVMODE carrying the request block (64 hexadecimal digits) merged back in.
int Request(SettingsSession* s, const char* hex) {
  uint8_t block[hlcs::ui::kApplicationBlockBytes] = {};
  const size_t length = strlen(hex);
  if (length != 2 * sizeof block) return UsageError("--request needs 64 hexadecimal digits");
  for (size_t i = 0; i < sizeof block; ++i) {
    unsigned value = 0;
    if (sscanf(hex + 2 * i, "%2x", &value) != 1 || !isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      return UsageError("--request needs 64 hexadecimal digits");
    block[i] = static_cast<uint8_t>(value);
  }
  SettingsRecord* copy = AllocRecord();
  if (!copy) {
    return OutOfMemory();
  }
  std::memcpy(copy->bytes, s->record->bytes, kDevmodeSize);
  std::memcpy(copy->bytes + kOffApplicationBlock, block, sizeof block);
  const int merged = MergeSettings(s, copy->bytes, kDevmodeSize, kConversionMergeFlags);
  FreeMem(copy);
  if (!merged) {
    fputs("hlcs: the merge failed (out of memory, or the device could not be asked)\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// Choices - the choices block the printer hands back to applications, as 32 hexadecimal bytes.
int Choices(SettingsSession* s) {
  uint8_t block[hlcs::ui::kApplicationBlockBytes];
  if (!hlcs::ui::BuildChoicesBlock(s, block)) {
    return OutOfMemory();
  }
  for (uint8_t b : block) printf("%02x", b);
  printf("\n");
  return kExitOk;
}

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
// prints it, is 2100), why that is not the text as written (empty where it is), and whether the loader does not read
// it at all (after a NUL byte, which ends what it reads of a file, or a setting a restore does not take from a file).
struct FileValue {
  std::string given;
  FieldChange read;
  std::string misread;
  bool unread = false;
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
std::string WithoutJobNotes(const SettingsSession* s, const std::string& text) {
  const std::string head = std::string(" (") + hlcs::tool::kJobTakesHead, tail = hlcs::tool::kJobTakesTail + std::string(")");
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at), end = lf == std::string::npos ? text.size() : lf + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    const size_t eq = line.find('='), valueEnd = std::min(line.find_first_of("\r\n"), line.size());
    std::u16string key;
    const SettingRow* row = eq < valueEnd && line.find('\0') == std::string::npos && Wide(line.substr(0, eq), &key)
                                ? FindSettingByName(s, key)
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

// FileValues - the settings a settings file's text gives values for, each as ReadFileValue reads it (the first of a
// setting named twice). Lines end at an LF and their text at its first CR, as the loader reads them: a line ended by
// CR LF, or by the CR CR LF of a file whose line ends were converted twice, gives what one ended by LF does. The
// loader's text ends at the file's first NUL byte: a value it cuts is read up to it, and those after it are lost.
std::vector<FileValue> FileValues(SettingsSession* s, const std::string& text) {
  std::vector<FileValue> out;
  std::vector<const SettingRow*> seen;
  const size_t nul = text.find('\0');
  const std::string nulCause =
      nul == std::string::npos
          ? std::string()
          : "a NUL byte on line " + std::to_string(std::count(text.begin(), text.begin() + nul, '\n') + 1) +
                " ends what is read of the file";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const size_t lineAt = at;
    at = end + 1;
    line.resize(std::min(line.size(), line.find('\r')));
    const size_t eq = line.find('=');
    std::u16string key;
    if (eq == std::string::npos || line[0] == '[' || line[0] == ';' || !Wide(line.substr(0, eq), &key)) continue;
    SettingRow* row = FindSettingByName(s, key);
    // The authentication modes a restore reads besides its walk of the rows go to the printer's data where it has
    // its bidi flag.
    if (!row || !IsShown(row) || std::find(seen.begin(), seen.end(), row) != seen.end() ||
        row->Id() == Setting::pdmPrnFuncAuthenticationMode || row->Id() == Setting::pdmPrnFuncAuthenticationSecureMode)
      continue;
    seen.push_back(row);
    // A key without a value leaves its setting as it was: the file gives it none; nor does "****", which the host
    // prints for a secret (that a restore does not read).
    const std::string value = line.substr(eq + 1);
    if (value.empty() || (IsSecretSetting(row->Id()) && value == ShownText(row->Id(), value))) continue;
    const size_t valueAt = lineAt + eq + 1;
    const bool lost = nul < valueAt, cut = !lost && nul < valueAt + value.size();
    FileValue v = ReadFileValue(s, row, value, cut ? nul - valueAt : std::string::npos, nulCause);
    v.unread = lost || !IsReadByWholeRestore(s, row);
    if (v.unread) v.misread = lost ? nulCause : "a restore does not read it from a settings file";
    out.push_back(std::move(v));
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

// ListRestore - the listing of a restore from the session as the file left it and its record before; false when
// memory runs out making it.
bool ListRestore(SettingsSession* s, SettingsRecord* before, const std::string& bytes, RestoreListing* out) {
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
    for (const FileValue& value : FileValues(s, bytes)) {
      std::optional<std::string> cause;
      if (KeptAsGiven(s, value.read) || value.unread) {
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

// KeepRestored - keeps what a restore made of the session: the user's settings, and for an administrator of the
// printer its printer-wide ones. False after the command's line saying what was kept.
bool KeepRestored(SettingsSession* s, HANDLE printer, bool printerWide, const char* printerArg) {
  const std::string kept(reinterpret_cast<const char*>(s->record->bytes), kDevmodeSize);
  if (!hlcs::tool::StoreUserDevmode(printer, kept)) {
    const DWORD rc = GetLastError();
    fprintf(stderr, "hlcs: the settings of printer '%s' were not kept: %s\n", printerArg, ErrorText(rc).c_str());
    return false;
  }
  if (!printerWide) return true;
  // The printer-wide settings are written one by one: memory that runs out on the way may leave some unwritten.
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SavePrinterDataSettings(s, printer);
  if (HlcsGetMemoryFailures() == memoryFailures) return true;
  fprintf(stderr,
          "hlcs: the user's settings of printer '%s' were kept, its printer-wide settings perhaps only in part: %s\n",
          printerArg, ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str());
  return false;
}

// RestoreFile - a settings file at a host path restored as the application interface does, into the settings the
// user has (those `settings PRINTER` shows), and kept as the user's default settings; an administrator of the
// printer also keeps its printer-wide settings (the settings INI's), as the application interface keeps them.
// What can fail for memory comes before they are kept, which a failure then leaves as they were; once kept, memory
// that runs out listing them is said with them kept. Prints what ShowRestored prints.
int RestoreFile(SettingsSession* s, HANDLE printer, const char* file, bool printerWide, const char* printerArg) {
  std::string bytes, why;
  if (!ReadHostFile(file, kMaxIniTextBytes, &bytes, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  // What `settings` prints after a job field's text is no part of it.
  std::string text;
  try {
    text = WithoutJobNotes(s, bytes);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  RootFile temp;
  if (!temp.ok() || !temp.Write(text)) {
    fputs("hlcs: cannot place the settings file in the machine\n", stderr);
    return kExitFailed;
  }
  SettingsRecord* before = AllocRecord();
  if (!before) {
    return OutOfMemory();
  }
  // The user's settings are read and kept again as one step, so that a sheet stored meanwhile is not undone.
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) {
    FreeMem(before);
    fprintf(stderr, "hlcs: settings file '%s' was not restored: %s\n", file, ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  if (!hlcs::tool::MergeUserDefaults(s, printer)) {
    FreeMem(before);
    return OutOfMemory();
  }
  *before = *s->record;
  const int loaded = RestoreSettingsFile(s, printer, temp.path(), 0);
  const uint32_t result = GetLoadResult(s);
  if (result != LoadResult::Loaded) {
    FreeMem(before);
    const std::string why = result == LoadResult::HeaderRefused ? RefusedHeaderText(bytes) : LoadResultText(result);
    fprintf(stderr, "hlcs: settings file '%s' %s\n", file, why.c_str());
    return kExitFailed;
  }
  if (!DisplayStringsReady(s, printerArg)) {
    FreeMem(before);
    return kExitFailed;
  }
  RestoreListing listing;
  const bool listed = ListRestore(s, before, text, &listing);
  FreeMem(before);
  if (!listed) return OutOfMemory();
  const std::string said =
      std::string(LoadResultText(result)) + (loaded ? "" : " (settings the file lacks kept their values)");
  if (!KeepRestored(s, printer, printerWide, printerArg)) return kExitFailed;
  hold.Release();
  if (!ShowRestored(s, printer, said, listing))
    fprintf(stderr, "hlcs: settings file '%s' was restored and kept; what it changed cannot be listed: %s\n", file,
            ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str());
  return kExitOk;
}

// ListPresets - the installer presets imported as the application interface imports them, then the preset
// list one entry a line: file, name and comment, separated by tabs.
int ListPresets(SettingsSession* s) {
  const int imported = ImportInstallPresets(s, 0);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  const int count = ini && section ? IniGetInt(section, u"Count", 0, ini) : 0;
  for (int i = 0; i < count && i < kPresetListMostEntries; ++i) {
    std::string line;
    for (const char16_t* suffix : {u"", u"Name", u"Comment"}) {
      char16_t key[48], text[1025] = {};
      hlcs_snwprintf(key, 48, u"PresetList%d%s", i, suffix);
      IniGetString(section, key, u"", text, 1025, ini);
      line += (suffix[0] ? "\t" : "") + Narrow(text);
    }
    printf("%s\n", line.c_str());
  }
  if (!imported) {
    fputs("hlcs: the installer presets were not imported (no default-presets file, or a faulty one)\n", stderr);
    return kExitFailed;
  }
  return kExitOk;
}

// What the command shows of a session's settings: those named (ids), or every one, or the DEVMODE's fields only;
// with defaults only those that differ from them; with jobFields the job fields a job takes otherwise noted (the
// session is no job's).
struct ShowFilter {
  std::vector<uint32_t> ids;
  bool devmodeOnly = false;
  const SettingsRecord* defaults = nullptr;
  bool jobFields = false;
};

// ShowSettings - the settings the filter asks for, one "field=value" line each.
void ShowSettings(SettingsSession* s, const ShowFilter& filter) {
  // What the job-code library remembers, read once when a job field is shown.
  SettingsRecord* remembered = nullptr;
  bool read = false;
  auto show = [&](const SettingRow* row) {
    if (filter.defaults) {
      SettingsRecord* current = s->record;
      s->record = const_cast<SettingsRecord*>(filter.defaults);
      const std::string byDefault = SettingValueText(s, row);
      s->record = current;
      if (SettingValueText(s, row) == byDefault) return;
    }
    if (filter.jobFields && !read && hlcs::gr::JobCredentialsSetting(row->Id())) {
      remembered = hlcs::tool::WithRememberedJobFields(s);
      read = true;
    }
    ShowSetting(s, row, hlcs::tool::JobTakesNote(s, remembered, row));
  };
  if (!filter.ids.empty()) {
    for (uint32_t id : filter.ids)
      if (const SettingRow* row = FindSettingById(s, id)) show(row);
    FreeMem(remembered);
    return;
  }
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow* row = &s->rows[i];
    const bool devmode = row->Block() == RecordBlock::Devmode;
    if (!GetSettingName(s, row->Id()) || !IsShown(row) || (filter.devmodeOnly && !devmode)) continue;
    show(row);
  }
  FreeMem(remembered);
}

// ShowJob - the settings a job printed on the DEVMODE starts with (the DEVMODE's fields, or those named), and on
// standard error each change the job does not keep as given.
int ShowJob(HANDLE printer, const char* printerArg, const std::vector<uint8_t>& devmode,
            const std::vector<std::string>& pairs, ShowFilter filter) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  hlcs::tool::JobSettings job(printer, devmode.data(), devmode.size());
  if (!job.session()) {
    fprintf(stderr, "hlcs: %s\n", hlcs::tool::SettingsOpenText(printerArg, memoryFailures).c_str());
    return kExitFailed;
  }
  if (!DisplayStringsReady(job.session(), printerArg)) return kExitFailed;
  filter.devmodeOnly = true;
  ShowSettings(job.session(), filter);
  hlcs::tool::ShowRepairs(job.session(), pairs);
  return kExitOk;
}

int Run(const char* printerArg, const std::vector<std::string>& names, const std::vector<std::string>& pairs,
        FileAction action, const char* file, bool nonDefault) {
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string printerName;
  Wide(printerArg, &printerName);  // checked with the arguments
  HANDLE printer = nullptr;
  // A restore keeps the printer-wide settings only for a user who may administer the printer.
  bool administer = false;
  const bool opened = action == FileAction::Restore
                          ? hlcs::tool::OpenPrinterAsUser(printerName, &printer, &administer)
                          : OpenPrinterW(printerName.data(), &printer, nullptr) != FALSE;
  if (!opened) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", printerArg);
    else fprintf(stderr, "hlcs: cannot open printer '%s': %s\n", printerArg, ErrorText(rc).c_str());
    return kExitFailed;
  }
  // Requests and choices are the user-interface library's.
  const bool ui = action == FileAction::Request || action == FileAction::Choices;
  CoreProcessAttach(nullptr, ui ? &hlcs::ui::kCoreVariant : nullptr);
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, ui ? kKindUserInterface : kKindApplication, 0,
                                             nullptr, nullptr);
  int code = kExitOk;
  if (!s || !s->record) {
    fprintf(stderr, "hlcs: %s\n", hlcs::tool::SettingsOpenText(printerArg, memoryFailures).c_str());
    code = kExitFailed;
  } else if ((action == FileAction::None || action == FileAction::Save) && !hlcs::tool::MergeUserDefaults(s, printer)) {
    // An application's settings start from the user's default ones, and a save holds what they show.
    fputs("hlcs: the merge ran out of memory\n", stderr);
    code = kExitFailed;
  }

  // The printer's own settings, as the session opened them, are its defaults.
  SettingsRecord* defaults = code == kExitOk && nonDefault ? AllocRecord() : nullptr;
  if (defaults) *defaults = *s->record;
  else if (code == kExitOk && nonDefault) code = OutOfMemory();
  ShowFilter filter;
  filter.defaults = defaults;
  for (const std::string& n : names) {
    if (code != kExitOk) break;
    std::u16string wide;
    Wide(n, &wide);
    SettingRow* row = FindSettingByName(s, wide);
    if (!row || !IsShown(row)) code = UsageError("no setting named '" + n + "'");
    else filter.ids.push_back(row->Id());
  }
  std::vector<FieldChange> changes;
  std::string why;
  if (code == kExitOk && !ParseFieldChanges(s, pairs, &changes, &why)) code = UsageError(why);

  // Changes make the DEVMODE a job would be printed on; the job's settings are shown once this session is gone.
  std::vector<uint8_t> devmode;
  if (code == kExitOk && action == FileAction::Save) code = SaveFile(s, file);
  else if (code == kExitOk && action == FileAction::Restore)
    code = RestoreFile(s, printer, file, administer, printerArg);
  else if (code == kExitOk && action == FileAction::Presets) code = ListPresets(s);
  else if (code == kExitOk && action == FileAction::Delete) code = DeleteSettingsFile(s, file);
  else if (code == kExitOk && action == FileAction::Request) code = Request(s, file);
  else if (code == kExitOk && action == FileAction::Choices) code = Choices(s);
  else if (code == kExitOk && !changes.empty()) code = DevmodeWithChanges(s, changes, &devmode);
  if (code == kExitOk && (action == FileAction::None || action == FileAction::Request) && devmode.empty()) {
    filter.devmodeOnly = action == FileAction::Request;  // after a merge the resulting DEVMODE's fields
    filter.jobFields = true;
    if (DisplayStringsReady(s, printerArg)) ShowSettings(s, filter);
    else code = kExitFailed;
  }
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
  if (code == kExitOk && !devmode.empty()) code = ShowJob(printer, printerArg, devmode, pairs, filter);
  FreeMem(defaults);
  ClosePrinter(printer);
  return code;
}

}  // namespace

// RunSettingsCommand - argv[0] is "settings".
int RunSettingsCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("settings needs a printer name");
  if (argv[1][0] == '-') return UsageError(std::string("unknown option '") + argv[1] + "'");
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[1], false); !problem.empty()) return UsageError(problem);
  for (int i = 1; i < argc; ++i)
    if (!hlcs::tool::IsUtf8(argv[i])) return UsageError("an argument is not valid UTF-8");
  if (argc >= 3 && (strcmp(argv[2], "--save") == 0 || strcmp(argv[2], "--restore") == 0)) {
    if (argc != 4) return UsageError(std::string(argv[2]) + " needs one file and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 's' ? FileAction::Save : FileAction::Restore, argv[3], false);
  }
  if (argc >= 3 && (strcmp(argv[2], "--delete") == 0 || strcmp(argv[2], "--request") == 0)) {
    if (argc != 4) return UsageError(std::string(argv[2]) + " needs one argument and nothing else");
    return Run(argv[1], {}, {}, argv[2][2] == 'd' ? FileAction::Delete : FileAction::Request, argv[3], false);
  }
  if (argc >= 3 && strcmp(argv[2], "--choices") == 0) {
    if (argc != 3) return UsageError("--choices takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Choices, nullptr, false);
  }
  if (argc >= 3 && strcmp(argv[2], "--presets") == 0) {
    if (argc != 3) return UsageError("--presets takes nothing else");
    return Run(argv[1], {}, {}, FileAction::Presets, nullptr, false);
  }
  std::vector<std::string> names, pairs;
  bool nonDefault = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--non-default") {
      nonDefault = true;
      continue;
    }
    if (a.empty() || a[0] == '=') return UsageError("'" + a + "' names no setting");
    if (a[0] == '-') return UsageError("unknown option '" + a + "'");
    (a.find('=') == std::string::npos ? names : pairs).push_back(a);
  }
  return Run(argv[1], names, pairs, FileAction::None, nullptr, nonDefault);
}
