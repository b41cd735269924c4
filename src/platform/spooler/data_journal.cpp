// The store journal's part for printer data: per printer, each value and DEVMODE this process's writes changed, with
// what it held before the first of them and what the last left; the undo puts back those that still hold this
// process's.
#include "spooler/data_journal.h"

#include <algorithm>
#include <mutex>

#include "internal/store_journal.h"
#include "win/kernel.h"

namespace hlcs::spl {
namespace {

bool SameValue(const DataValue* a, const DataValue* b) {
  if (!a || !b) return !a && !b;
  return a->type == b->type && a->bytes == b->bytes;
}
const DataValue* ValueIn(const std::optional<DataValue>& v) { return v ? &*v : nullptr; }

// One value of a printer as the journal holds it.
struct ValueNote {
  std::u16string key, name;
  std::optional<DataValue> first, last;  // before the first write, after the last (none: absent)
  size_t firstAt = 0;
};

// One DEVMODE of a printer as the journal holds it: the printer's own, or a user's.
struct DevModeNote {
  bool forUser = false;
  std::u16string user;
  std::optional<std::vector<BYTE>> first, last;  // none: no DEVMODE
};

struct PrinterNote {
  std::u16string server, name;
  std::vector<ValueNote> values;
  std::vector<DevModeNote> devModes;
};

// The printer's own DEVMODE, or the user's; none when there is none.
std::optional<std::vector<BYTE>> DevModeOf(const Printer& p, bool forUser, const std::u16string& user) {
  if (!forUser) return p.devMode.empty() ? std::nullopt : std::optional<std::vector<BYTE>>(p.devMode);
  const auto it = p.userDevModes.find(user);
  return it == p.userDevModes.end() ? std::nullopt : std::optional<std::vector<BYTE>>(it->second);
}

// SetDevMode - the printer's own DEVMODE, or the user's, made what it was (none: taken away).
void SetDevMode(Printer& p, bool forUser, const std::u16string& user, const std::optional<std::vector<BYTE>>& dm) {
  if (!forUser) p.devMode = dm ? *dm : std::vector<BYTE>();
  else if (dm) p.userDevModes[user] = *dm;
  else p.userDevModes.erase(user);
}

using Journal = JournalNotes<PrinterNote>;
Journal& TheJournal() {
  static Journal* journal = new Journal;
  return *journal;
}

PrinterNote* FindPrinter(Journal& j, const std::u16string& server, const std::u16string& name) {
  for (auto& p : j.notes)
    if (SameName(p.server, server) && SameName(p.name, name)) return &p;
  return nullptr;
}

// NoteOfPrinter - the printer's note, made when missing (under the journal's lock).
PrinterNote* NoteOfPrinter(const std::u16string& server, const std::u16string& name) {
  Journal& j = TheJournal();
  if (!FindPrinter(j, server, name)) {
    j.notes.reserve(j.notes.size() + 1);
    j.notes.push_back(PrinterNote{server, name, {}, {}});
  }
  return FindPrinter(j, server, name);
}

size_t IndexOf(const std::vector<DataValue>& data, const std::u16string& key, const std::u16string& name) {
  for (size_t i = 0; i < data.size(); ++i)
    if (SameName(data[i].key, key) && SameName(data[i].name, name)) return i;
  return data.size();
}

// NoteChanges - a prepared change of a printer noted (under the journal's lock): a note of a value or DEVMODE the
// journal holds already takes what the change leaves, another is added. The room was made when it was prepared.
template <class Note, class Change, class Same, class Make>
void NoteChanges(const std::u16string& server, const std::u16string& printer, std::vector<Change>& changes,
                 std::vector<Note> PrinterNote::*notes, Same same, Make make) noexcept {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> hold(j.lock);
  PrinterNote* note = FindPrinter(j, server, printer);
  if (!note) return;
  for (auto& c : changes) {
    Note* kept = nullptr;
    for (auto& n : note->*notes)
      if (same(n, c)) kept = &n;
    if (kept) kept->last = std::move(c.is);
    else (note->*notes).push_back(make(c));
  }
}

}  // namespace

void DataEditNote::Prepare(const Printer& p, const std::vector<DataValue>& before) {
  server_ = p.server;
  printer_ = p.name;
  for (size_t i = 0; i < before.size(); ++i) {
    const DataValue& v = before[i];
    const DataValue* now = p.FindValue(v.key, v.name);
    if (SameValue(&v, now)) continue;
    changes_.push_back(Change{v.key, v.name, v, now ? std::optional<DataValue>(*now) : std::nullopt, i});
  }
  for (const DataValue& v : p.data)
    if (IndexOf(before, v.key, v.name) == before.size()) changes_.push_back(Change{v.key, v.name, std::nullopt, v, 0});
  // Room for every note, so that Commit allocates nothing.
  std::lock_guard<std::mutex> hold(TheJournal().lock);
  PrinterNote* note = NoteOfPrinter(server_, printer_);
  note->values.reserve(note->values.size() + changes_.size());
  prepared_ = true;
}

namespace {

// A value in a note's line: its bytes and its type, or "-" for none.
void NoteValue(NoteLine& line, const std::optional<DataValue>& v) {
  if (!v) {
    line.Text(std::optional<std::u16string>());
    return;
  }
  line.Text(v->bytes.data(), v->bytes.size());
  line.Number(v->type);
}

bool ValueOfNote(NoteWords& words, const std::u16string& key, const std::u16string& name,
                 std::optional<DataValue>* v) {
  std::string bytes;
  bool there = false;
  size_t type = 0;
  if (!words.Text(&bytes, &there)) return false;
  if (!there) {
    v->reset();
    return true;
  }
  if (!words.Number(&type) || type > 0xffffffffu) return false;
  *v = DataValue{key, name, static_cast<DWORD>(type), std::vector<BYTE>(bytes.begin(), bytes.end())};
  return true;
}

}  // namespace

// A save's line: "data", the server and the printer, and each value changed (key, name, where it stood, its value
// before and after).
bool DataEditNote::Give() const {
  if (!prepared_ || changes_.empty() || !StoreNoteSinkSet()) return true;
  NoteLine line(kPrinterDataNoteWord);
  line.Text(server_);
  line.Text(printer_);
  line.Number(changes_.size());
  for (const Change& c : changes_) {
    line.Text(c.key);
    line.Text(c.name);
    line.Number(c.wasAt);
    NoteValue(line, c.was);
    NoteValue(line, c.is);
  }
  return GiveStoreNote(line.str());
}

void DataEditNote::Commit() noexcept {
  if (!prepared_) return;
  NoteChanges(
      server_, printer_, changes_, &PrinterNote::values,
      [](const ValueNote& v, const Change& c) { return SameName(v.key, c.key) && SameName(v.name, c.name); },
      [](Change& c) {
        return ValueNote{std::move(c.key), std::move(c.name), std::move(c.was), std::move(c.is), c.wasAt};
      });
}

void DevModeEditNote::Prepare(const Printer& before, const Printer& after) {
  server_ = after.server;
  printer_ = after.name;
  const auto note = [&](bool forUser, const std::u16string& user) {
    std::optional<std::vector<BYTE>> was = DevModeOf(before, forUser, user), is = DevModeOf(after, forUser, user);
    if (was != is) changes_.push_back(Change{forUser, user, std::move(was), std::move(is)});
  };
  note(false, u"");
  for (const auto& [user, dm] : before.userDevModes) note(true, user);
  for (const auto& [user, dm] : after.userDevModes)
    if (!before.userDevModes.count(user)) note(true, user);
  std::lock_guard<std::mutex> hold(TheJournal().lock);
  PrinterNote* printerNote = NoteOfPrinter(server_, printer_);
  printerNote->devModes.reserve(printerNote->devModes.size() + changes_.size());
  prepared_ = true;
}

void DevModeEditNote::Commit() noexcept {
  if (!prepared_) return;
  NoteChanges(
      server_, printer_, changes_, &PrinterNote::devModes,
      [](const DevModeNote& d, const Change& c) { return d.forUser == c.forUser && d.user == c.user; },
      [](Change& c) { return DevModeNote{c.forUser, std::move(c.user), std::move(c.was), std::move(c.is)}; });
}

}  // namespace hlcs::spl

namespace hlcs {

namespace {

// UndoPrinters - each printer's noted values put back where they still hold what the notes say its writes left, in
// the order of the printers.
bool UndoPrinters(const std::vector<spl::PrinterNote>& printers) {
  using namespace hlcs::spl;
  DWORD error = ERROR_SUCCESS;
  for (const PrinterNote& note : printers) {
    StoreLock lock;
    if (!lock.ok()) {
      error = lock.error();
      continue;
    }
    Printer p;
    DWORD rc = LoadPrinter(note.server, note.name, p);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // the printer is gone, and its data with it
    if (rc != ERROR_SUCCESS) {
      error = rc;
      continue;
    }
    bool changed = false;
    // Latest first, so that values taken away are put back where they stood.
    for (auto v = note.values.rbegin(); v != note.values.rend(); ++v) {
      const size_t at = IndexOf(p.data, v->key, v->name);
      const DataValue* now = at < p.data.size() ? &p.data[at] : nullptr;
      if (!SameValue(ValueIn(v->last), now)) continue;  // changed since by someone else
      if (!v->first) p.data.erase(p.data.begin() + static_cast<long>(at));
      else if (now) p.data[at] = *v->first;
      else p.data.insert(p.data.begin() + static_cast<long>(std::min(v->firstAt, p.data.size())), *v->first);
      changed = true;
    }
    for (const DevModeNote& d : note.devModes) {
      if (DevModeOf(p, d.forUser, d.user) != d.last) continue;  // changed since by someone else
      SetDevMode(p, d.forUser, d.user, d.first);
      changed = true;
    }
    if (changed && (rc = SavePrinter(p)) != ERROR_SUCCESS) error = rc;
  }
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS;
}

// PrinterNoteOf - a save's line read back (DataEditNote::Give); false for a line that is no whole note.
bool PrinterNoteOf(std::string_view line, spl::PrinterNote* p) {
  NoteWords words(line);
  size_t count = 0;
  if (!words.Text(&p->server) || !words.Text(&p->name) || !words.Number(&count)) return false;
  for (size_t i = 0; i < count; ++i) {
    spl::ValueNote v;
    if (!words.Text(&v.key) || !words.Text(&v.name) || !words.Number(&v.firstAt) ||
        !spl::ValueOfNote(words, v.key, v.name, &v.first) ||
        !spl::ValueOfNote(words, v.key, v.name, &v.last))
      return false;
    p->values.push_back(std::move(v));
  }
  return words.AtEnd();
}

}  // namespace

bool UndoPrinterDataJournal() { return UndoPrinters(spl::TheJournal().Take()); }

void ForgetPrinterDataJournal() { spl::TheJournal().Forget(); }

bool PutBackPrinterDataNotes(const std::vector<std::string_view>& lines) {
  std::vector<spl::PrinterNote> printers;  // latest first
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    spl::PrinterNote p;
    if (PrinterNoteOf(*line, &p)) printers.push_back(std::move(p));
  }
  return UndoPrinters(printers);
}

}  // namespace hlcs
