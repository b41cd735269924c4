// hlcs settings --save and --delete: the session's whole settings saved into a settings file at a host path, as a
// sheet saves them with their bundle, and such a file deleted with its bundle.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/host.h"
#include "host_root.h"
#include "settings_file_ops.h"
#include "setup/bundles.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini_text.h"
#include "storage/paths.h"

using hlcs::tool::CheckHostOutput;
using hlcs::tool::JournalLines;
using hlcs::tool::MachineTempFolder;
using hlcs::tool::PutBackMachineFile;
using hlcs::tool::ReadHostFile;
using hlcs::tool::ReadMachineFile;
using hlcs::tool::ReplaceMachineFile;
using hlcs::tool::WriteMachineFile;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::SettingsUsageError;
using namespace hlcs::core;

namespace {

// ExtensionAt - where a file name's extension starts (after its last "."), or npos: a name without a "." past its
// first character has none.
template <class Text>
size_t ExtensionAt(const Text& name) {
  const size_t dot = name.find_last_of(typename Text::value_type('.'));
  return dot == Text::npos || dot == 0 ? Text::npos : dot + 1;
}

// The host file's name as a settings file of the user's temporary folder, where the sheet-style save and
// delete work; empty when the name is not a plain file name. A name without an extension is given the settings
// files' own, so that the list file beside it is named after it.
std::u16string MachineTwin(const char* file, MachineTempFolder* temp) {
  std::string name = file;
  const size_t cut = name.find_last_of('/');
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::u16string wide;
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos ||
      !Wide(name, &wide))
    return {};
  if (ExtensionAt(wide) == std::u16string::npos) wide += u".rst";
  const std::u16string& folder = temp->Path();
  if (folder.empty()) return {};
  const std::u16string path = folder + wide;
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

// A save's journal: what the save of one name is about to change, written before it makes its bundle and removed when
// it ends, so that the next save of that name (under the same mutex) clears what a save killed midway left: a bundle
// folder that no list names, or the former bundle that the save replaced in the host list without removing it.
// Lines: "hlcs-save 1", "pid N", "list HOSTPATH" (the host list the save writes), "former MAINPATH" (the bundle that
// list named before, when it is the user's own of this name), "kept NAME" for each bundle folder there before the
// save, and "end".
constexpr char kJournalMagic[] = "hlcs-save 1";
constexpr char16_t kBundleHeader[] = u"ScenarioInstallData";

std::u16string JournalOf(const std::u16string& twin) { return twin + u".saving"; }
constexpr char16_t kJournalAside[] = u".new";  // the journal written aside, then moved over it

// The folder of the printer's bundle folders (the data folder's "hlcs"); empty when the data folder cannot be named.
std::u16string BundleFolders(SettingsSession* s) {
  WCHAR data[MAX_PATH] = {};
  return GetDataFolder(s, data, MAX_PATH) ? std::u16string(data) + u"\\hlcs" : std::u16string();
}

// FolderEntries - the names of the folders (or of the files) in a folder; a listing memory fails is the save's failure,
// never an empty folder (the undo would take the files it did not list for the save's own).
std::vector<std::u16string> FolderEntries(const std::u16string& folder, bool folders) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
    return names;
  }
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
// main file, or one cut short before its header). A folder memory kept from being listed says nothing for sure: the
// save fails rather than take it for one without a main file.
std::pair<std::u16string, std::u16string> SavedWith(const std::u16string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\T???????.rsb").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
    return {};
  }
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
  DeleteFileW((journal + kJournalAside).c_str());
  DeleteFileW((journal + u".lst").c_str());
  std::string text;
  if (!ReadMachineFile(journal, &text)) return;
  bool whole = false;
  const std::vector<std::string> lines = JournalLines(text, kJournalMagic, &whole);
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
  if (whole && !folders.empty()) {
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
    written_ = ReplaceMachineFile(path_, text, kJournalAside);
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
// (the data folder and its folder of bundle folders), its copies in the temporary folder (which, when the save made
// it, goes with the save's MachineTempFolder), the settings snapshot file, and the files of the name's bundle folders
// that were there (a save within the same second as the one before writes into that one's folder).
// Revert runs once the failure's memory is given back, with a reserve of memory the undo kept from the start given
// back too (memory the save ran out of would fail the undo's own steps), and goes on past a step that fails; a
// bundle folder it could not remove stays named by the journal, for the next save of the name to clear as a killed
// save's.
class SaveUndo {
 public:
  explicit SaveUndo(SettingsSession* s) : reserve_(new char[hlcs::tool::kUndoReserveBytes]) {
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

  // PutBackBundles - the bundle folders that were there, with their files as they were: a save whose export failed
  // keeps the former list, and the export removed the folder it wrote into, which may be the one that list names.
  void PutBackBundles() {
    for (const std::u16string& folder : kept_) {
      PutBackFolder(folder);
      for (const MachineFileState& file : files_)
        if (FolderPart(file.path) == folder) PutBackMachineFile(file.path, file.there, file.bytes);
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
    for (const std::u16string& folder : kept_) step([&] { PutBackFolder(folder); });
    for (const MachineFileState& file : files_) step([&] { PutBackMachineFile(file.path, file.there, file.bytes); });
    if (journal) {
      if (!whole) journal->Leave();
      journal->Close();
    }
    // The folders go last, innermost first, each only when the save made it and it is empty.
    for (auto f = made_.rbegin(); f != made_.rend(); ++f) RemoveDirectoryW(f->c_str());
  }

 private:
  // PutBackFolder - a bundle folder that was there, made again (a failed export removes the folder it wrote into) and
  // rid of the files the save wrote in it.
  void PutBackFolder(const std::u16string& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::u16string& file : FolderFiles(folder))
      if (std::none_of(files_.begin(), files_.end(), [&](const MachineFileState& f) { return f.path == file; }))
        DeleteFileW(file.c_str());
  }
  void NoteFolder(const std::u16string& folder) {
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) made_.push_back(folder);
  }
  static MachineFileState StateOf(const std::u16string& path) {
    MachineFileState state;
    state.path = path;
    state.there = ReadMachineFile(path, &state.bytes);
    return state;
  }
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
  // Memory that failed anywhere in the save fails the command, a file saved without its bundle included: the bundle
  // export that failed removed the folder it wrote into, which may be the former bundle saved within the same second.
  if (HlcsGetMemoryFailures() != memoryFailures) throw std::bad_alloc();  // named as the command's memory
  if (!saved) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s'\n", file);
    return kExitFailed;
  }
  if (!bundled) undo->PutBackBundles();
  // Both are written aside before either goes in place; the file goes first, so that a list that could not follow
  // leaves the former list naming the former bundle.
  hlcs::tool::HostFileAside fileAside(file), listAside(hostList);
  if (!fileAside.Write(bytes, &why) || (bundled && !listAside.Write(list, &why)) || !fileAside.Commit(&why) ||
      (bundled && !listAside.Commit(&why))) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  *stored = true;
  // The bundle the former list named goes (unless that is this save's own, saved within the same second); without a
  // bundle of its own the save left the former list, and so the bundle it names, in place.
  if (bundled && replaces && WriteMachineFile(twinList, formerList) &&
      hlcs::ui::BundleOfSettingsFile(twin.c_str(), s, former) > 0 && std::u16string(former) != bundle)
    hlcs::ui::DeleteBundle(twin.c_str(), s);
  DeleteFileW(twinList.c_str());
  if (!bundled) fputs("hlcs: the settings were saved without their bundle\n", stderr);
  return kExitOk;
}

}  // namespace

namespace hlcs::tool {

// SaveWholeSettings - the session's whole settings into a settings file at a host path, saved as a sheet saves: the
// bundle folder in the data folder and the list file, written beside the file, that names it. The host files are
// checked before anything is saved and written whole. A save that fails, memory included, takes back what it made in
// the machine (SaveUndo, and the temporary folder where it made it) and says why in one line. A save replaces the
// bundle the file's former list named, and clears what a killed save of the same name left.
int SaveWholeSettings(core::SettingsSession* s, const char* file) {
  const std::string hostList = ListFileOf(std::string(file));
  // Both are written aside and renamed into place: a symbolic link there is refused, not replaced by a file.
  std::string why, target = file, listTarget = hostList;
  if (!CheckHostOutput(&target, nullptr, false, &why) || !CheckHostOutput(&listTarget, nullptr, false, &why)) {
    fprintf(stderr, "hlcs: %s\n", why.c_str());
    return kExitFailed;
  }
  // Saves of one name share their copies in the user's temporary folder: one save at a time.
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) {
    fprintf(stderr, "hlcs: cannot save the settings into '%s': %s\n", file,
            hlcs::tool::ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  MachineTempFolder temp;
  const std::u16string twin = MachineTwin(file, &temp);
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
    temp.Keep();
    // Saved: a former bundle that memory kept from going stays named by the journal, for the next save to remove.
    if (outOfMemory && journal) journal->Leave();
    return kExitOk;
  }
  if (code != kExitOk || outOfMemory) undo.Revert(twin, journal ? &*journal : nullptr);
  if (outOfMemory) throw std::bad_alloc();  // named as the command's memory
  return code;
}

// DeleteWholeSettings - a settings file at a host path deleted as a sheet deletes it: the bundle its list file names
// (when the list is one the driver wrote) and the list file go too.
int DeleteWholeSettings(core::SettingsSession* s, const char* file) {
  MachineTempFolder temp;
  temp.Keep();
  const std::u16string twin = MachineTwin(file, &temp);
  if (twin.empty()) return SettingsUsageError("--delete needs a file name");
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

}  // namespace hlcs::tool
