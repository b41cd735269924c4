// The store journal's part for INI files: per file, each key this process's writes changed, with the value it held
// before the first of them and the value the last left; the undo puts back the keys that still hold this process's
// values.
#include "file/profile_journal.h"

#include <unistd.h>

#include <sys/stat.h>

#include <mutex>
#include <optional>

#include "internal/store_journal.h"
#include "win/kernel.h"

namespace hlcs::file {
namespace {

bool Same(const std::u16string& a, const std::u16string& b) { return hlcs_wcsicmp(a.c_str(), b.c_str()) == 0; }

std::optional<std::u16string> ValueOf(const ini::Document& doc, const std::u16string& section,
                                      const std::u16string& key) {
  std::u16string value;
  if (!ini::GetValue(doc, section, key, value)) return std::nullopt;
  return value;
}

// One key of a file as the journal holds it.
struct KeyNote {
  std::u16string section, key;
  std::optional<std::u16string> first, last;  // before the first write, after the last
};

// One file: its keys, and the sections its writes changed with whether each was there before them.
struct FileNote {
  std::u16string name;
  std::string host;
  bool existed = false;
  std::vector<KeyNote> keys;
  std::vector<std::pair<std::u16string, bool>> sections;
};

using Journal = JournalNotes<FileNote>;
Journal& TheJournal() {
  static Journal* journal = new Journal;
  return *journal;
}

FileNote* FindFile(Journal& j, const std::string& host) {
  for (auto& f : j.notes)
    if (f.host == host) return &f;
  return nullptr;
}

}  // namespace

void ProfileEditNote::Prepare(const std::u16string& name, const std::string& host, bool existed,
                              const ini::Document& before, const ini::Document& after) {
  name_ = name;
  host_ = host;
  existed_ = existed;
  ini::Changes changes = ini::Diff(before, after);
  changes_ = std::move(changes.keys);
  sections_ = std::move(changes.sections);
  // Room for every note, so that Commit allocates nothing.
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> hold(j.lock);
  if (!FindFile(j, host_)) {
    j.notes.reserve(j.notes.size() + 1);
    j.notes.push_back(FileNote{name_, host_, existed_, {}, {}});
  }
  FileNote* f = FindFile(j, host_);
  f->keys.reserve(f->keys.size() + changes_.size());
  f->sections.reserve(f->sections.size() + sections_.size());
  prepared_ = true;
}

// A write's line: "ini", the file's name and host path, whether it was there, the keys (section, key, value before,
// value after) and the sections changed (each with whether it was there).
bool ProfileEditNote::Give() const {
  if (!prepared_ || (changes_.empty() && sections_.empty()) || !StoreNoteSinkSet()) return true;
  NoteLine line(kProfileNoteWord);
  line.Text(name_);
  line.Text(host_);
  line.Number(existed_ ? 1 : 0);
  line.Number(changes_.size());
  for (const ini::KeyChange& c : changes_) {
    line.Text(c.section);
    line.Text(c.key);
    line.Text(c.was);
    line.Text(c.is);
  }
  line.Number(sections_.size());
  for (const auto& [section, there] : sections_) {
    line.Text(section);
    line.Number(there ? 1 : 0);
  }
  return GiveStoreNote(line.str());
}

void ProfileEditNote::Commit() noexcept {
  if (!prepared_) return;
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> hold(j.lock);
  FileNote* f = FindFile(j, host_);
  if (!f) return;
  for (auto& c : changes_) {
    KeyNote* k = nullptr;
    for (auto& kept : f->keys)
      if (Same(kept.section, c.section) && Same(kept.key, c.key)) k = &kept;
    if (k) k->last = std::move(c.is);
    else f->keys.push_back(KeyNote{std::move(c.section), std::move(c.key), std::move(c.was), std::move(c.is)});
  }
  for (auto& [section, there] : sections_) {
    bool seen = false;
    for (const auto& kept : f->sections) seen = seen || Same(kept.first, section);
    if (!seen) f->sections.emplace_back(std::move(section), there);
  }
}

}  // namespace hlcs::file

namespace hlcs {

namespace {

// UndoFiles - each file's noted keys put back where they still hold what the notes say its writes left, in the order
// of the files.
bool UndoFiles(const std::vector<file::FileNote>& files) {
  using namespace hlcs::file;
  bool all = true;
  DWORD error = ERROR_SUCCESS;
  for (const FileNote& f : files) {
    const BOOL edited = EditProfile(f.name, [&](ini::Document& doc) {
      bool changed = false;
      for (const KeyNote& k : f.keys) {
        if (ValueOf(doc, k.section, k.key) != k.last) continue;  // changed since by someone else
        if (k.first) ini::SetValue(doc, k.section, k.key, *k.first);
        else ini::DeleteKey(doc, k.section, k.key);
        changed = true;
      }
      for (const auto& [section, there] : f.sections)
        if (!there && ini::HasSection(doc, section) && ini::SectionLines(doc, section).empty())
          changed = ini::DeleteSection(doc, section) || changed;
      return changed;
    });
    if (!edited) {
      all = false;
      error = GetLastError();
      continue;
    }
    // A file the writes made, left empty, goes.
    struct stat st;
    if (!f.existed && lstat(f.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
      unlink(f.host.c_str());
  }
  if (!all) SetLastError(error);
  return all;
}

// FileNoteOf - a write's line read back (ProfileEditNote::Give); false for a line that is no whole note.
bool FileNoteOf(std::string_view line, file::FileNote* f) {
  NoteWords words(line);
  size_t existed = 0, keys = 0, sections = 0;
  if (!words.Text(&f->name) || !words.Text(&f->host) || !words.Number(&existed) || !words.Number(&keys)) return false;
  f->existed = existed != 0;
  for (size_t i = 0; i < keys; ++i) {
    file::KeyNote k;
    if (!words.Text(&k.section) || !words.Text(&k.key) || !words.Text(&k.first) || !words.Text(&k.last)) return false;
    f->keys.push_back(std::move(k));
  }
  if (!words.Number(&sections)) return false;
  for (size_t i = 0; i < sections; ++i) {
    std::u16string section;
    size_t there = 0;
    if (!words.Text(&section) || !words.Number(&there)) return false;
    f->sections.emplace_back(std::move(section), there != 0);
  }
  return words.AtEnd();
}

}  // namespace

bool UndoProfileJournal() { return UndoFiles(file::TheJournal().Take()); }

void ForgetProfileJournal() { file::TheJournal().Forget(); }

bool PutBackProfileNotes(const std::vector<std::string_view>& lines) {
  std::vector<file::FileNote> files;  // latest first
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    file::FileNote f;
    if (FileNoteOf(*line, &f)) files.push_back(std::move(f));
  }
  return UndoFiles(files);
}

}  // namespace hlcs
