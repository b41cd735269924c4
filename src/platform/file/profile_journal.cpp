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

bool UndoProfileJournal() {
  using namespace hlcs::file;
  const std::vector<FileNote> files = TheJournal().Take();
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

void ForgetProfileJournal() { file::TheJournal().Forget(); }

}  // namespace hlcs
