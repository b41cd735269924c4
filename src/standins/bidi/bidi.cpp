// Stand-in of the bidirectional-communication library: a printer's device answers from its
// description file, through the operation table its entry point fills.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "bidi_abi.h"
#include "bidi_script.h"
#include "device.h"
#include "standin_common.h"
#include "win/kernel.h"
#include "win/module.h"

namespace hlcs::standin::bidi {
namespace {

// Serves printer queries from descriptions held in memory, each read once when its printer is
// opened. A caller copies the operation table, opens a printer, makes a request for a result
// handle and may trade that for a values result. Both kinds of result are read through
// ResultBytes, which copies the bytes out under the lock. Printer and result handles are keys in
// the two maps of one shared State, guarded by its mutex, and closing a printer ends all its
// results.
constexpr size_t kMaxPrinterChars = 260;

// One answer set of a printer: the configuration of a request, or a value category.
struct Result {
  // Key of the owning printer. ResultBytes looks it up with at(), which relies on BidiClose
  // removing results together with their printer.
  BIDI_PRINTER printer;
  // True for a result of BidiRequestValues, false for one of BidiRequest; a read of the other kind
  // is refused.
  bool values;
  WORD category;
};

// An open printer: its device as it was when opened, and the result handles it gave.
struct OpenPrinter {
  std::u16string name;
  Device device;
  // Held through pointers so that a Result keeps its address when the vector grows, as that
  // address is the handle given out. Entries stay until the printer is closed.
  std::vector<std::unique_ptr<Result>> results;
};

// The printers map owns everything. The results map only points into the lists of those printers,
// so its entries must go before their OpenPrinter is destroyed.
struct State {
  std::mutex mu;
  std::map<BIDI_PRINTER, std::unique_ptr<OpenPrinter>> printers;
  std::map<BIDI_RESULT, Result*> results;
};

// The state is built on the first call, and the language makes concurrent first calls build it
// just once.
State& Global() {
  static State state;
  return state;
}

// Fail - a failed call: its last error set, logged with the call.
template <class R>
R Fail(R failure, DWORD error, const std::string& line) {
  // Logging comes before SetLastError because its file calls can change the thread's last error.
  LogCall(kLibrary, line + " -> failed " + std::to_string(error));
  SetLastError(error);
  return failure;
}

BOOL Done(const std::string& line) {
  LogCall(kLibrary, line + " -> ok");
  return TRUE;
}

// FindPrinter - the open printer of a handle; null for an unknown one. Call with the lock held.
OpenPrinter* FindPrinter(State& s, BIDI_PRINTER handle) {
  // The handle is only compared as a key, not dereferenced, so a value outside the map simply
  // gives null.
  auto it = s.printers.find(handle);
  return it == s.printers.end() ? nullptr : it->second.get();
}

// NewResult - a result handle of an open printer, given out into *out. Call with the lock held.
BIDI_RESULT NewResult(State& s, BIDI_PRINTER handle, OpenPrinter& p, bool values, WORD category) {
  p.results.push_back(std::make_unique<Result>(Result{handle, values, category}));
  BIDI_RESULT r = p.results.back().get();
  s.results[r] = p.results.back().get();
  return r;
}

// ResultBytes - the bytes a result handle has for a code (answer or value item) and the
// device's failure of that read; false for a handle of the other kind or none.
bool ResultBytes(BIDI_RESULT handle, bool values, DWORD code, std::vector<BYTE>& bytes, DWORD& error, LONG& count) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.results.find(handle);
  if (it == s.results.end() || it->second->values != values) return false;
  // The reference points into the open printer, so it holds only under the lock; the bytes are
  // copied out for use after it.
  const Device& d = s.printers.at(it->second->printer)->device;
  const auto& source = values ? d.values : d.answers;
  auto found = source.find(code);
  // A code the description lacks is no failure: it gives empty bytes, and the caller reports a
  // needed size of 0.
  bytes = found == source.end() ? std::vector<BYTE>() : found->second;
  // Builds the name used in the script's error section, so code 20 of an answers result is looked
  // up as "Answer:20".
  error = d.Error((values ? "Value:" : "Answer:") + std::to_string(code));
  count = values ? 0 : d.Count(code);
  return true;
}

BOOL WINAPI BidiOpen(LPCWSTR printerName, BIDI_PRINTER* printer, LPDWORD ready) {
  return NoThrow(FALSE, [&]() -> BOOL {
    if (!printerName || !printer || !ready) return Fail(FALSE, ERROR_INVALID_PARAMETER, "BidiOpen");
    *printer = nullptr;
    *ready = 0;
    // Counting stops at 261, which bounds the read of an unterminated name: 260 characters pass,
    // 261 are refused.
    size_t length = 0;
    while (length <= kMaxPrinterChars && printerName[length]) ++length;
    if (length == 0 || length > kMaxPrinterChars) return Fail(FALSE, ERROR_INVALID_PRINTER_NAME, "BidiOpen");
    auto p = std::make_unique<OpenPrinter>();
    p->name.assign(printerName, length);
    std::string line = Words("BidiOpen", WideToUtf8(p->name));
    // The description is loaded before the lock is taken, so file reading does not hold up calls
    // on other printers.
    if (!LoadDevice(p->name, p->device)) return Fail(FALSE, ERROR_FILE_NOT_FOUND, line);
    // On this path the outputs stay null and 0, and the unregistered printer is freed with p.
    if (DWORD error = p->device.Error(kOpenError)) return Fail(FALSE, error, line);
    *ready = p->device.ready ? 1 : 0;
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    *printer = p.get();
    // std::move is only a cast here; ownership passes inside the assignment, after p.get() has
    // given the key.
    s.printers[p.get()] = std::move(p);
    return Done(line + " ready=" + std::to_string(*ready));
  });
}

BOOL WINAPI BidiClose(BIDI_PRINTER printer) {
  return NoThrow(FALSE, [&]() -> BOOL {
    // Keeps the printer alive past its map entry, for the loop over its results and for the
    // device's close error read after the lock.
    std::unique_ptr<OpenPrinter> closed;
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.printers.find(printer);
      if (it == s.printers.end()) return Fail(FALSE, ERROR_INVALID_HANDLE, "BidiClose");
      closed = std::move(it->second);
      s.printers.erase(it);
      // Without this, the global map would keep pointers to results that are freed when closed
      // goes out of scope.
      for (const auto& r : closed->results) s.results.erase(r.get());
    }
    // A scripted failure is reported, but the printer is closed all the same.
    if (DWORD error = closed->device.Error(kCloseError)) return Fail(FALSE, error, "BidiClose");
    return Done("BidiClose");
  });
}

// The mask is only logged; whatever it holds, the new result reads all answers of the device.
BOOL WINAPI BidiRequest(BIDI_PRINTER printer, BIDI_RESULT* result, DWORD mask, LPDWORD reserved) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::string line = Words("BidiRequest", "mask=" + HexNumber(mask));
    if (!result) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    *result = nullptr;
    if (reserved) *reserved = 0;
    State& s = Global();
    std::unique_lock<std::mutex> lock(s.mu);
    OpenPrinter* p = FindPrinter(s, printer);
    if (!p) return Fail(FALSE, ERROR_INVALID_HANDLE, line);
    *result = NewResult(s, printer, *p, false, 0);
    // Read under the lock, since another thread may close the printer once it is released. The
    // result handle is already given out, so a scripted failure leaves it usable.
    DWORD error = p->device.Error(kRequestError);
    lock.unlock();
    return error ? Fail(FALSE, error, line) : Done(line);
  });
}

// *result is both input and output: it must arrive holding a result of this printer and leaves
// holding a new values result. The earlier handle stays valid until the printer is closed.
BOOL WINAPI BidiRequestValues(BIDI_PRINTER printer, BIDI_RESULT* result, WORD category, DWORD count) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::string line = Words("BidiRequestValues", category, count);
    if (!result || count != 1) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    State& s = Global();
    std::unique_lock<std::mutex> lock(s.mu);
    OpenPrinter* p = FindPrinter(s, printer);
    auto in = s.results.find(*result);
    // Either kind of result is accepted as input; only its printer has to match.
    if (!p || in == s.results.end() || in->second->printer != printer) return Fail(FALSE, ERROR_INVALID_HANDLE, line);
    if (category != kBidiValueCategory) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    *result = NewResult(s, printer, *p, true, category);
    DWORD error = p->device.Error(kRequestValuesError);
    lock.unlock();
    return error ? Fail(FALSE, error, line) : Done(line);
  });
}

BOOL WINAPI BidiGetModelName(BIDI_PRINTER printer, DWORD reserved, LPWSTR buffer, DWORD capacity) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::string line = Words("BidiGetModelName", capacity);
    if (!buffer || capacity == 0) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    std::u16string model;
    DWORD error;
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      OpenPrinter* p = FindPrinter(s, printer);
      if (!p) return Fail(FALSE, ERROR_INVALID_HANDLE, line);
      // Copied under the lock, so the checks and the copy to the caller need no access to the open
      // printer.
      model = p->device.model;
      error = p->device.Error(kModelNameError);
    }
    if (error) return Fail(FALSE, error, line);
    // The capacity counts characters and must include the zero: a model of 10 characters fails
    // with 10 and fits with 11.
    if (model.size() >= capacity) return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER, line);
    memcpy(buffer, model.c_str(), (model.size() + 1) * sizeof(WCHAR));
    return Done(line);
  });
}

LONG WINAPI BidiGetAnswer(BIDI_RESULT result, DWORD code, LPVOID buffer, DWORD bufferSize, LPDWORD needed) {
  // For the memory answer, -1 sets a failure apart from the 0 of a size query; for other codes
  // both return 0.
  const LONG failure = code == kBidiAnswerMemory ? -1 : 0;
  return NoThrow(failure, [&]() -> LONG {
    std::string line = Words("BidiGetAnswer", code, "size=" + std::to_string(bufferSize));
    if (!needed) return Fail(failure, ERROR_INVALID_PARAMETER, line);
    *needed = 0;
    std::vector<BYTE> bytes;
    DWORD error = 0;
    LONG count = 0;
    if (!ResultBytes(result, false, code, bytes, error, count)) return Fail(failure, ERROR_INVALID_HANDLE, line);
    *needed = static_cast<DWORD>(bytes.size());
    line += " needed=" + std::to_string(bytes.size());
    if (error) return Fail(failure, error, line);
    // A null buffer asks for the size only. An empty answer also returns 0 here, even when the
    // script states a count for it.
    if (!buffer || bytes.empty()) {
      LogCall(kLibrary, line + " -> 0");
      return 0;
    }
    // Nothing is copied in part: 12 bytes into a buffer of 8 fails, with 12 in *needed.
    if (bufferSize < bytes.size()) return Fail(failure, ERROR_INSUFFICIENT_BUFFER, line);
    memcpy(buffer, bytes.data(), bytes.size());
    LogCall(kLibrary, line + " -> " + std::to_string(count));
    // This is a count of entries, not bytes; three tray numbers fill 12 bytes and return 3 unless
    // the script states otherwise.
    return count;
  });
}

BOOL WINAPI BidiGetValue(BIDI_RESULT result, WORD category, DWORD item, LPVOID buffer, DWORD bufferSize, LPDWORD needed) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::string line = Words("BidiGetValue", category, item, "size=" + std::to_string(bufferSize));
    if (!needed) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    *needed = 0;
    std::vector<BYTE> bytes;
    DWORD error = 0;
    LONG count = 0;
    if (!ResultBytes(result, true, item, bytes, error, count)) return Fail(FALSE, ERROR_INVALID_HANDLE, line);
    // Checked after the handle, so an unknown handle is reported first, and a wrong category
    // leaves *needed at 0.
    if (category != kBidiValueCategory) return Fail(FALSE, ERROR_INVALID_PARAMETER, line);
    *needed = static_cast<DWORD>(bytes.size());
    line += " needed=" + std::to_string(bytes.size());
    if (error) return Fail(FALSE, error, line);
    // A null buffer or an empty value still succeeds, with the size in *needed.
    if (buffer && !bytes.empty()) {
      if (bufferSize < bytes.size()) return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER, line);
      memcpy(buffer, bytes.data(), bytes.size());
    }
    return Done(line);
  });
}

// The header carries the table's own size. Designated initializers must keep the order in which
// the structure declares its fields.
constexpr BidiApiTable kOperations = {
    .header = sizeof(BidiApiTable),
    .BidiOpen = BidiOpen,
    .BidiClose = BidiClose,
    .BidiRequest = BidiRequest,
    .BidiRequestValues = BidiRequestValues,
    .BidiGetModelName = BidiGetModelName,
    .reserved5 = nullptr,
    .BidiGetAnswer = BidiGetAnswer,
    .BidiGetValue = BidiGetValue,
};

}  // namespace
}  // namespace hlcs::standin::bidi

using namespace hlcs::standin;

// DllMain - the detach logs the printers its callers left open.
HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return NoThrow(TRUE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_DETACH) {
      auto& s = bidi::Global();
      std::lock_guard<std::mutex> lock(s.mu);
      LogCall(bidi::kLibrary, Words("DllMain detach", "printers=" + std::to_string(s.printers.size())));
    }
    return TRUE;
  });
}

// The assignment overwrites a whole BidiApiTable, so the caller must provide room for all of it.
// Repeated calls write the same contents.
HLCS_EXPORT BOOL WINAPI TalvoInitializeBidiApiV2W(BidiApiTable* table) {
  if (!table) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *table = bidi::kOperations;
  return TRUE;
}

// Stops the build when the entry point's signature and its declared pointer type drift apart.
static_assert(std::is_same_v<decltype(&TalvoInitializeBidiApiV2W), PFN_TalvoInitializeBidiApiV2W>);
