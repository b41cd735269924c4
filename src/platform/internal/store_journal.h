// The store journal: while a host runs it, the INI keys, printer-data values and whole store files this process's
// writes change, so that a command that fails can take its writes back (HlcsJournalStores, HlcsUndoJournaledStores).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hlcs {

// JournalNotes - one store's notes under a lock of their own.
template <class Note>
struct JournalNotes {
  std::mutex lock;
  std::vector<Note> notes;
  // Take - the notes, leaving none.
  std::vector<Note> Take() {
    std::vector<Note> taken;
    std::lock_guard<std::mutex> hold(lock);
    taken.swap(notes);
    return taken;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    notes.clear();
  }
};

// StoreJournalOn - whether the writes of this process are noted now.
bool StoreJournalOn();

// Each store's part: Undo puts back what it noted (true, or false with the last error when a store could not be
// edited: it goes on with the others), Forget drops the notes.
bool UndoProfileJournal();
void ForgetProfileJournal();
bool UndoPrinterDataJournal();
void ForgetPrinterDataJournal();
bool UndoFileJournal();
void ForgetFileJournal();

// The first word of each store's note lines.
constexpr char kProfileNoteWord[] = "ini";
constexpr char kPrinterDataNoteWord[] = "data";

// StoreNoteSinkSet - whether the host takes the notes of each write (HlcsSetStoreNoteSink); GiveStoreNote - one
// write's notes given to it before the write is made: true without a sink; false, with the sink's last error, when it
// refuses them.
bool StoreNoteSinkSet();
bool GiveStoreNote(const std::string& line);
// Each store's part of HlcsPutBackStoreNotes: the lines that begin with its word, in the order they were given, put
// back latest first (true, or false with the last error when a store could not be edited: it goes on with the others).
bool PutBackProfileNotes(const std::vector<std::string_view>& lines);
bool PutBackPrinterDataNotes(const std::vector<std::string_view>& lines);

// NoteLine - a note's line as it is made: words separated by one blank, a text as "=" and its bytes in hex (never an
// empty word), a missing text as "-".
class NoteLine {
 public:
  explicit NoteLine(std::string_view first) : line_(first) {}
  void Word(std::string_view word);
  void Number(size_t n) { Word(std::to_string(n)); }
  void Text(const void* bytes, size_t size);
  void Text(const std::u16string& text) { Text(text.data(), text.size() * sizeof(char16_t)); }
  void Text(const std::string& text) { Text(text.data(), text.size()); }
  void Text(const std::optional<std::u16string>& text);
  std::string& str() { return line_; }

 private:
  std::string line_;
};

// NoteWords - a note's line as it is read, word by word after its first; each read is false once the line does not
// hold what it asks for.
class NoteWords {
 public:
  explicit NoteWords(std::string_view line);
  bool Number(size_t* n);
  // Text - a text into bytes; with there, a missing one ("-") too.
  bool Text(std::string* bytes, bool* there = nullptr);
  bool Text(std::u16string* text);
  bool Text(std::optional<std::u16string>* text);
  bool AtEnd() const { return at_ >= line_.size(); }

 private:
  bool Next(std::string_view* word);
  std::string_view line_;
  size_t at_ = 0;
};

}  // namespace hlcs
