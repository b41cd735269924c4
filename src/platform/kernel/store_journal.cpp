// The store journal's switch and its host interface.
#include "internal/store_journal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "hlcs/host.h"
#include "internal/export_guard.h"
#include "win/kernel.h"

namespace hlcs {
namespace {
// Keeps the switch that tells whether store changes are noted, hands note lines to a sink the host
// sets, and writes and reads the words of those lines. NoteLine appends words, with texts in hex,
// and NoteWords takes them apart in the same order, so the two must agree on marks and blanks. The
// host's calls at the end start the journal, undo it or put notes back, and the last two turn the
// switch off before they write.
std::atomic<bool> g_journalOn{false};
}  // namespace

bool StoreJournalOn() { return g_journalOn.load(std::memory_order_acquire); }

namespace {

// The host's sink of notes and its context.
struct NoteSink {
  std::mutex lock;
  HLCS_STORE_NOTE_SINK sink = nullptr;
  void* context = nullptr;
};
NoteSink& TheSink() {
  // Made on first use and never deleted, so the lock is still valid for a note given while static
  // objects are being destroyed.
  static NoteSink* sink = new NoteSink;
  return *sink;
}

constexpr char kHexDigits[] = "0123456789abcdef";
// An empty text is the mark = alone and an absent one is -, so the two stay apart.
constexpr char kTextMark = '=', kNoTextMark = '-';

int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

}  // namespace

bool StoreNoteSinkSet() {
  NoteSink& s = TheSink();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.sink != nullptr;
}

// The sink and its context are copied under the lock and called outside it, so a sink may itself
// set another without deadlock. A call under way keeps the old pair, so the old context must stay
// valid until it returns.
bool GiveStoreNote(const std::string& line) {
  HLCS_STORE_NOTE_SINK sink;
  void* context;
  {
    NoteSink& s = TheSink();
    std::lock_guard<std::mutex> hold(s.lock);
    sink = s.sink;
    context = s.context;
  }
  if (!sink) return true;
  if (sink(line.c_str(), context)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

void NoteLine::Word(std::string_view word) {
  line_ += ' ';
  line_ += word;
}

// Hex keeps blanks and line feeds out of the text, where they would split the word or the note.
// The bytes 41 00 become =4100.
void NoteLine::Text(const void* bytes, size_t size) {
  line_.reserve(line_.size() + 2 + size * 2);
  line_ += ' ';
  line_ += kTextMark;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = static_cast<const unsigned char*>(bytes)[i];
    line_ += kHexDigits[b >> 4];
    line_ += kHexDigits[b & 15];
  }
}

void NoteLine::Text(const std::optional<std::u16string>& text) {
  if (text) Text(*text);
  else Word(std::string_view(&kNoTextMark, 1));
}

NoteWords::NoteWords(std::string_view line) : line_(line) {
  at_ = std::min(line_.size(), line_.find(' '));  // past the first word
}

// Between calls at_ stands on the blank before the next word or at the line's end. The line x 12
// =41 gives 12, then =41, then false; two blanks in a row give false as well.
bool NoteWords::Next(std::string_view* word) {
  if (at_ >= line_.size() || line_[at_] != ' ') return false;
  const size_t from = at_ + 1, end = std::min(line_.size(), line_.find(' ', from));
  *word = line_.substr(from, end - from);
  at_ = end;
  return !word->empty();
}

bool NoteWords::Number(size_t* n) {
  std::string_view word;
  // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit size_t.
  if (!Next(&word) || word.size() > 18) return false;
  *n = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    *n = *n * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

bool NoteWords::Text(std::string* bytes, bool* there) {
  std::string_view word;
  if (!Next(&word)) return false;
  if (word.size() == 1 && word[0] == kNoTextMark && there) {
    *there = false;
    bytes->clear();
    return true;
  }
  // The mark and two digits per byte make an odd length: =4100 has five characters and passes,
  // =410 has four and is refused.
  if (word[0] != kTextMark || word.size() % 2 == 0) return false;
  bytes->clear();
  for (size_t i = 1; i < word.size(); i += 2) {
    const int high = HexDigit(word[i]), low = HexDigit(word[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high << 4 | low));
  }
  if (there) *there = true;
  return true;
}

bool NoteWords::Text(std::u16string* text) {
  std::string bytes;
  if (!Text(&bytes) || bytes.size() % sizeof(char16_t)) return false;
  text->resize(bytes.size() / sizeof(char16_t));
  if (!bytes.empty()) memcpy(text->data(), bytes.data(), bytes.size());
  return true;
}

bool NoteWords::Text(std::optional<std::u16string>* text) {
  std::string bytes;
  bool there = false;
  if (!Text(&bytes, &there) || bytes.size() % sizeof(char16_t)) return false;
  if (!there) {
    text->reset();
    return true;
  }
  std::u16string value(bytes.size() / sizeof(char16_t), u'\0');
  if (!bytes.empty()) memcpy(value.data(), bytes.data(), bytes.size());
  *text = std::move(value);
  return true;
}

}  // namespace hlcs

// Noting stops before the journals are emptied and starts only afterwards. Switching on while
// already on drops what was noted so far.
HLCSAPI void HlcsJournalStores(BOOL on) {
  hlcs::g_journalOn.store(false, std::memory_order_release);
  hlcs::ForgetProfileJournal();
  hlcs::ForgetPrinterDataJournal();
  hlcs::ForgetFileJournal();
  hlcs::g_journalOn.store(on != FALSE, std::memory_order_release);
}

HLCSAPI BOOL HlcsUndoJournaledStores(void) {
  // The undo's own writes are not noted.
  hlcs::g_journalOn.store(false, std::memory_order_release);
  const BOOL done = hlcs::Guarded<BOOL>(FALSE, [] {
    // Each undo runs even when one before it failed; the last failure's error is reported.
    DWORD error = ERROR_SUCCESS;
    if (!hlcs::UndoProfileJournal()) error = GetLastError();
    if (!hlcs::UndoPrinterDataJournal()) error = GetLastError();
    if (!hlcs::UndoFileJournal()) error = GetLastError();
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
  });
  // The error is kept over the clearing, which could change it. The journals are emptied even
  // after a failed undo, so it cannot be tried again.
  const DWORD error = GetLastError();
  hlcs::ForgetProfileJournal();
  hlcs::ForgetPrinterDataJournal();
  hlcs::ForgetFileJournal();
  SetLastError(error);
  return done;
}

HLCSAPI void HlcsSetStoreNoteSink(HLCS_STORE_NOTE_SINK sink, void* context) {
  hlcs::NoteSink& s = hlcs::TheSink();
  std::lock_guard<std::mutex> hold(s.lock);
  s.sink = sink;
  s.context = context;
}

HLCSAPI BOOL HlcsPutBackStoreNotes(const char* lines) {
  if (!lines) return TRUE;
  // The put-back's own writes are not noted; the journal runs on after it as it ran before.
  const bool on = hlcs::g_journalOn.exchange(false, std::memory_order_acq_rel);
  const BOOL done = hlcs::Guarded<BOOL>(FALSE, [lines] {
    // Notes keep their order within each list, and lines with another first word are passed over.
    std::vector<std::string_view> profile, data;
    const std::string_view text(lines);
    for (size_t at = 0; at < text.size();) {
      const size_t lf = text.find('\n', at);
      if (lf == std::string_view::npos) break;  // a line without its LF is no whole note
      const std::string_view line = text.substr(at, lf - at);
      at = lf + 1;
      const std::string_view word = line.substr(0, line.find(' '));
      if (word == hlcs::kProfileNoteWord) profile.push_back(line);
      else if (word == hlcs::kPrinterDataNoteWord) data.push_back(line);
    }
    DWORD error = ERROR_SUCCESS;
    if (!hlcs::PutBackProfileNotes(profile)) error = GetLastError();
    if (!hlcs::PutBackPrinterDataNotes(data)) error = GetLastError();
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
  });
  const DWORD error = GetLastError();
  if (on) hlcs::g_journalOn.store(true, std::memory_order_release);
  SetLastError(error);
  return done;
}
