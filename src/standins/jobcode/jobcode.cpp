// Stand-in of the job-code library: versioned operation tables over the encrypted item store of
// each printer and user, with the failures and answers its script asks for.
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "item_store.h"
#include "jobcode_abi.h"
#include "jobcode_script.h"
#include "standin_common.h"
#include "win/module.h"

namespace hlcs::standin::jobcode {
namespace {

// The longest text an item takes, in characters.
constexpr size_t kMaxTextChars = 1024;
// The longest printer name JobCodeOpen takes, in characters.
constexpr size_t kMaxPrinterChars = 260;
// Handles count up from here, so that a stray small number is never a handle.
constexpr JOBCODE_HANDLE kFirstHandle = 0x4a430001;

// ItemKind - the kind of an item's value; 0 for a number that is no item.
DWORD ItemKind(DWORD item) {
  // A range test: every number from kJobCodeItemUserCode to kJobCodeItemAuthNetworkKey counts as a
  // text item, so a non-text item must not be numbered between them.
  if (item >= kJobCodeItemUserCode && item <= kJobCodeItemAuthNetworkKey) return kJobCodeKindText;
  if (item == kJobCodeItemDriverName || item == kJobCodeItemDriverVersion) return kJobCodeKindText;
  if (item == kJobCodeItemLanguageId) return kJobCodeKindDword;
  return 0;
}

// Uses sodium_memzero because a plain memset of memory about to be freed may be optimized away.
// The vector keeps its size; its bytes become zero.
void Wipe(std::vector<BYTE>& bytes) {
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

// Script - the library-wide script as it was when read.
class Script {
 public:
  struct ItemAnswer {
    // The defaults describe an item that has a value. needed is kept apart from bytes because a
    // script may report a size that differs from the bytes it gives.
    DWORD flags = kJobCodeItemHasValue;
    std::vector<BYTE> bytes;
    DWORD needed = 0;
  };

  Script() { file_.Load(LibraryScriptPath(kLibrary)); }

  bool RefusesLoad() const { return file_.Number(kLibrarySection, kRefuseLoadKey, 0) != 0; }
  bool Offers(WORD version) const {
    // A missing key and a list are different cases: without Versions nothing is held back, while
    // with Versions=517 a request for any other version gets false.
    if (!file_.Find(kLibrarySection, kVersionsKey)) return true;
    auto versions = file_.Numbers(kLibrarySection, kVersionsKey);
    return std::find(versions.begin(), versions.end(), version) != versions.end();
  }
  DWORD Attribute9() const { return file_.Number(kLibrarySection, kAttribute9Key, 0); }

  // Error - the code an operation answers in place of its work (for number n when given); 0 for none.
  DWORD Error(std::string_view operation, std::optional<DWORD> n = std::nullopt) const {
    // The numbered entry wins even when its code is 0, which exempts one number from a general
    // failure. With JobCodeGetItem=5 and JobCodeGetItem:3=0, item 3 works and the other items
    // answer 5.
    if (n) {
      std::string key = std::string(operation) + ":" + std::to_string(*n);
      if (auto code = file_.OptionalNumber(kErrorsSection, key)) return *code;
    }
    return file_.Number(kErrorsSection, operation, 0);
  }

  // Answer - the scripted reading of an item (or, with the transform prefix, the scripted output of a context
  // type), when the script has one.
  std::optional<ItemAnswer> Answer(DWORD item, const char* prefix = kItemSectionPrefix) const {
    std::string section = prefix + std::to_string(item);
    // A section without entries counts as no answer, so the caller falls back to its real work.
    if (file_.Section(section).empty()) return std::nullopt;
    ItemAnswer a;
    a.flags = file_.Number(section, kFlagsKey, kJobCodeItemHasValue);
    a.bytes = file_.Bytes(section, kBytesKey).value_or(std::vector<BYTE>());
    // Without a Needed entry the size is that of the bytes: Bytes of three bytes report 3. With
    // Needed=7 the reader repeats those three bytes to fill 7.
    a.needed = file_.Number(section, kNeededKey, static_cast<uint32_t>(a.bytes.size()));
    return a;
  }

 private:
  KeyFile file_;
};

// An open handle: the printer's store for the calling user.
struct OpenStore {
  std::u16string printer;
  Script script;
  // Changes after the open, so it is read and written under State::mu. printer and script are set
  // before the handle is published and then only read, which needs no lock.
  DWORD accessMode = 0;
};

// A transform context: its type, the script as it was when it was made, and its key once parameters are set.
struct Context {
  DWORD type = 0;
  Script script;
  bool keyed = false;
  BYTE key[crypto_generichash_KEYBYTES] = {};
  // Runs when the last shared_ptr goes, which may be after the release if a transform still holds
  // the context.
  ~Context() { sodium_memzero(key, sizeof key); }
};

// The library's process state: open handles and contexts, and the tables given out.
struct State {
  std::mutex mu;
  // Shared ownership lets an operation finish on a store or context that another thread closes or
  // releases meanwhile.
  std::map<JOBCODE_HANDLE, std::shared_ptr<OpenStore>> stores;
  std::map<JOBCODE_CONTEXT, std::shared_ptr<Context>> contexts;
  // One counter numbers both handles and contexts, so a context's number is not found among the
  // stores, nor a handle's among the contexts. An open followed by a context creation gives
  // 0x4a430001 and 0x4a430002.
  JOBCODE_HANDLE next = kFirstHandle;
  // Keyed by the address of the copy it owns, which is the same pointer the caller got from
  // GetInterface.
  std::map<const void*, std::unique_ptr<void*[]>> tables;
};

State& Global() {
  // Built on the first call, and C++ makes that safe when several threads arrive at once.
  static State state;
  return state;
}

// Holds the lock for the lookup alone and returns a reference of its own. The operations then read
// files and scripts without blocking other handles; null means the handle is not open.
std::shared_ptr<OpenStore> FindStore(JOBCODE_HANDLE handle) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.stores.find(handle);
  return it == s.stores.end() ? nullptr : it->second;
}

// Returns rc unchanged, so a return statement can log the call and answer it in one step.
DWORD Logged(DWORD rc, const std::string& line) {
  LogCall(kLibrary, line + " -> " + std::to_string(rc));
  return rc;
}

// ---- the operations of JobCodeOps ----

DWORD WINAPI JobCodeOpen(LPCWSTR printerName, JOBCODE_HANDLE* handle) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (!handle || !printerName) return Logged(ERROR_INVALID_PARAMETER, "JobCodeOpen");
    *handle = 0;
    // The count stops at kMaxPrinterChars + 1, so a text without a zero is read for at most 261
    // characters. A name of 260 characters passes; a longer one stops at 261 and is refused.
    size_t length = 0;
    while (length <= kMaxPrinterChars && printerName[length]) ++length;
    if (length == 0 || length > kMaxPrinterChars) return Logged(ERROR_INVALID_PRINTER_NAME, "JobCodeOpen");
    auto store = std::make_shared<OpenStore>();
    store->printer.assign(printerName, length);
    std::string line = Words("JobCodeOpen", WideToUtf8(store->printer));
    // The script was read when the OpenStore was made just above. A scripted failure leaves
    // *handle at 0 and uses up no handle number.
    if (DWORD rc = store->script.Error("JobCodeOpen")) return Logged(rc, line);
    // An empty path means there is no root folder to keep items in. Checking here makes the open
    // fail, rather than the first read or write.
    if (StorePath(store->printer).empty()) return Logged(ERROR_PATH_NOT_FOUND, line);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    *handle = s.next++;
    s.stores[*handle] = std::move(store);
    return Logged(kJobCodeOk, line);
  });
}

DWORD WINAPI JobCodeClose(JOBCODE_HANDLE handle) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    // Declared outside the locked block so that the store, if this is its last reference, is
    // destroyed after the lock is released.
    std::shared_ptr<OpenStore> store;
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.stores.find(handle);
      if (it == s.stores.end()) return Logged(ERROR_INVALID_HANDLE, "JobCodeClose");
      store = std::move(it->second);
      s.stores.erase(it);
    }
    // The handle is already gone when a scripted code is answered. Closing it again gives
    // ERROR_INVALID_HANDLE, whatever this call returned.
    return Logged(store->script.Error("JobCodeClose"), "JobCodeClose");
  });
}

DWORD WINAPI JobCodeGetItem(JOBCODE_HANDLE handle, DWORD item, DWORD kind, LPVOID buffer, DWORD bufferSize,
                            LPDWORD needed) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeGetItem", item, "kind=" + std::to_string(kind), "size=" + std::to_string(bufferSize));
    // needed is required and is set to 0 first, so the early failures below leave a defined size.
    if (!needed) return Logged(ERROR_INVALID_PARAMETER, line);
    *needed = 0;
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    DWORD itemKind = ItemKind(item);
    if (!itemKind) return Logged(ERROR_INVALID_PARAMETER, line);

    // The value: the scripted answer, else the stored one (text with its zero).
    std::vector<BYTE> bytes;
    DWORD need = 0;
    // A scripted answer is taken before the kind is compared and without reading the store file,
    // so it serves whatever kind the caller names.
    if (auto answer = store->script.Answer(item)) {
      bytes = std::move(answer->bytes);
      need = answer->needed;
    } else {
      if (kind != itemKind) return Logged(ERROR_INVALID_PARAMETER, line);
      StoredItems items;
      if (DWORD rc = ReadItems(store->printer, items)) return Logged(rc, line);
      auto it = items.find(item);
      // A stored value of another kind, or an empty one, counts as absent: need stays 0 and the
      // call ends in kJobCodeNoValue.
      if (it != items.end() && it->second.kind == kind && !it->second.bytes.empty()) {
        bytes = std::move(it->second.bytes);
        // The store keeps text without its zero, so the two zero bytes are added here and counted.
        // A stored "ab" has 4 bytes and is reported as 6.
        if (kind == kJobCodeKindText) bytes.insert(bytes.end(), 2, 0);
        need = static_cast<DWORD>(bytes.size());
      }
      // ReadItems decrypts the whole list to serve one item, so the values of the other items are
      // wiped too.
      for (auto& [n, v] : items) Wipe(v.bytes);
    }
    line += " needed=" + std::to_string(need);

    // The answer: its size always, its bytes when the buffer holds them, repeated to the size.
    *needed = need;
    // The order of these tests sets which answer wins: the scripted code, then no value, then a
    // buffer that is too small. *needed is already written, so the caller learns the size in all
    // three cases.
    DWORD rc = store->script.Error("JobCodeGetItem", item);
    if (!rc && need == 0) rc = kJobCodeNoValue;
    // A null buffer is the way to ask for the size. For "ab" a buffer of 4 bytes gets
    // kJobCodeMoreData with *needed at 6, and nothing is copied.
    if (!rc && (!buffer || bufferSize < need)) rc = kJobCodeMoreData;
    if (!rc) {
      auto* out = static_cast<BYTE*>(buffer);
      // The index wraps around the bytes: 01 02 03 with a needed size of 7 gives 01 02 03 01 02 03
      // 01. A scripted size without bytes gives zeros, and the test for empty avoids a division by
      // zero.
      for (DWORD i = 0; i < need; ++i) out[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
    }
    Wipe(bytes);
    return Logged(rc, line);
  });
}

DWORD WINAPI JobCodeSetItem(JOBCODE_HANDLE handle, DWORD item, DWORD kind, LPCVOID buffer, DWORD bufferSize) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeSetItem", item, "kind=" + std::to_string(kind), "size=" + std::to_string(bufferSize));
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    // The test for an unknown item comes first because ItemKind gives 0 for it, which a caller
    // passing kind 0 would otherwise match. A null buffer is accepted with size 0, which removes a
    // text item.
    if (!ItemKind(item) || kind != ItemKind(item) || (!buffer && bufferSize)) return Logged(ERROR_INVALID_PARAMETER, line);
    if (DWORD rc = store->script.Error("JobCodeSetItem", item)) return Logged(rc, line);

    // The value: text up to its zero or the buffer's end, or the 32-bit value.
    StoredValue value{kind, {}};
    const auto* in = static_cast<const BYTE*>(buffer);
    if (kind == kJobCodeKindText) {
      // Counts byte pairs, so the buffer needs no UTF-16 alignment and an odd last byte is
      // ignored: a size of 7 gives at most 3 characters.
      size_t chars = 0;
      while (chars < bufferSize / 2 && (in[2 * chars] | in[2 * chars + 1])) ++chars;
      // 1024 characters make 2048 bytes, which stays within the store's kMaxValueBytes of 4096.
      if (chars > kMaxTextChars) return Logged(ERROR_INVALID_PARAMETER, line);
      value.bytes.assign(in, in + 2 * chars);
    } else {
      // A number must come as exactly four bytes. With that size the earlier check has already
      // ruled out a null buffer.
      if (bufferSize != sizeof(DWORD)) return Logged(ERROR_INVALID_PARAMETER, line);
      value.bytes.assign(in, in + sizeof(DWORD));
    }
    // Empty text becomes a null value, which removes the item. The number 0 still has four bytes,
    // so it is stored as a value.
    DWORD rc = WriteItem(store->printer, item, value.bytes.empty() ? nullptr : &value);
    Wipe(value.bytes);
    return Logged(rc, line);
  });
}

DWORD WINAPI JobCodeNotify(JOBCODE_HANDLE handle, DWORD code) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeNotify", code);
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    // The code has no effect on the handle or the store; it is logged and serves as the number for
    // a scripted failure.
    return Logged(store->script.Error("JobCodeNotify", code), line);
  });
}

DWORD WINAPI JobCodeSetLanguage(JOBCODE_HANDLE handle, DWORD item, const JobCodeLanguageRecord* record) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeSetLanguage", item);
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    // The size is compared before the other fields are read, so a record of another layout is
    // refused without using its contents.
    if (!ItemKind(item) || !record || record->size != sizeof(JobCodeLanguageRecord))
      return Logged(ERROR_INVALID_PARAMETER, line);
    // The languages go into the log line and nowhere else: neither the store nor the handle
    // changes.
    line = Words(line, "primary=" + std::to_string(record->primaryLanguage), "sub=" + std::to_string(record->subLanguage));
    return Logged(store->script.Error("JobCodeSetLanguage", item), line);
  });
}

DWORD WINAPI JobCodeSetAccessMode(JOBCODE_HANDLE handle, DWORD setBits, DWORD clearBits) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeSetAccessMode", setBits, clearBits);
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    if (DWORD rc = store->script.Error("JobCodeSetAccessMode")) return Logged(rc, line);
    State& s = Global();
    // The lock covers the whole read, change and write, so two threads changing different bits of
    // one handle do not undo each other.
    std::lock_guard<std::mutex> lock(s.mu);
    // Clearing comes last, so a bit named in both arguments ends up clear: from 0, setBits 3 and
    // clearBits 1 leave 2.
    store->accessMode = (store->accessMode | setBits) & ~clearBits;
    return Logged(kJobCodeOk, line);
  });
}

DWORD WINAPI JobCodeGetAttribute(JOBCODE_HANDLE handle, DWORD attribute, DWORD count, DWORD kind, LPVOID buffer,
                                 DWORD bufferSize, LPDWORD needed) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeGetAttribute", attribute);
    if (!needed) return Logged(ERROR_INVALID_PARAMETER, line);
    *needed = 0;
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    // The call serves a single DWORD, so any other count or kind is refused before the attribute
    // is looked at.
    if (count != 1 || kind != kJobCodeKindDword) return Logged(ERROR_INVALID_PARAMETER, line);
    if (attribute != kJobCodeAttributeItemLocks) return Logged(ERROR_NOT_SUPPORTED, line);
    if (DWORD rc = store->script.Error("JobCodeGetAttribute", attribute)) return Logged(rc, line);
    DWORD mode;
    {
      // Copies the mode under the lock and tests the copy after it, which keeps logging outside
      // the lock.
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      mode = store->accessMode;
    }
    // The caller must first set kJobCodeAccessAttributes with JobCodeSetAccessMode on the same
    // handle. Until then the answer is ERROR_ACCESS_DENIED and *needed stays 0.
    if (!(mode & kJobCodeAccessAttributes)) return Logged(ERROR_ACCESS_DENIED, line);
    *needed = sizeof(DWORD);
    if (!buffer || bufferSize < sizeof(DWORD)) return Logged(kJobCodeMoreData, line);
    // Comes from the script read at JobCodeOpen, so a later edit of the file shows up in new
    // handles and not in this one.
    DWORD value = store->script.Attribute9();
    memcpy(buffer, &value, sizeof value);
    return Logged(kJobCodeOk, line);
  });
}

DWORD WINAPI JobCodeGetItemInfo(JOBCODE_HANDLE handle, DWORD item, LPDWORD flags) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeGetItemInfo", item);
    if (!flags) return Logged(ERROR_INVALID_PARAMETER, line);
    *flags = 0;
    auto store = FindStore(handle);
    if (!store) return Logged(ERROR_INVALID_HANDLE, line);
    if (!ItemKind(item)) return Logged(ERROR_INVALID_PARAMETER, line);
    // Unlike JobCodeGetItem, a scripted failure is answered before anything is looked up, so
    // *flags stays 0.
    if (DWORD rc = store->script.Error("JobCodeGetItemInfo", item)) return Logged(rc, line);
    if (auto answer = store->script.Answer(item)) {
      *flags = answer->flags;
    } else {
      StoredItems items;
      if (DWORD rc = ReadItems(store->printer, items)) return Logged(rc, line);
      auto it = items.find(item);
      // An absent or empty item is no error here: the call succeeds with flags 0.
      if (it != items.end() && !it->second.bytes.empty()) *flags = kJobCodeItemHasValue;
      for (auto& [n, v] : items) Wipe(v.bytes);
    }
    return Logged(kJobCodeOk, line + " flags=" + std::to_string(*flags));
  });
}

// GetInterface copies this table as an array of pointers, so JobCodeOps must hold nothing but
// function pointers. The initializers have to follow the order in which the struct declares them.
constexpr JobCodeOps kJobCodeOps = {
    .JobCodeOpen = JobCodeOpen,
    .JobCodeClose = JobCodeClose,
    .JobCodeGetItem = JobCodeGetItem,
    .JobCodeSetItem = JobCodeSetItem,
    .JobCodeNotify = JobCodeNotify,
    .JobCodeSetLanguage = JobCodeSetLanguage,
    .JobCodeSetAccessMode = JobCodeSetAccessMode,
    .JobCodeGetAttribute = JobCodeGetAttribute,
    .JobCodeGetItemInfo = JobCodeGetItemInfo,
};

// ---- the operations of JobCodeContextOps ----
//
// A context of type 2 or 3 hashes its input keyed by its parameters (type 2: the user name and network key;
// type 3: the parameter block), type 4 hashes it without a key; type 1 writes its input as base64 text.

std::shared_ptr<Context> FindContext(JOBCODE_CONTEXT context) {
  // Works as FindStore does: the returned reference keeps the context and its key alive if another
  // thread releases it during a transform.
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.contexts.find(context);
  return it == s.contexts.end() ? nullptr : it->second;
}

DWORD WINAPI JobCodeCreateContext(DWORD type, JOBCODE_CONTEXT* context) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeCreateContext", type);
    if (!context) return Logged(ERROR_INVALID_PARAMETER, line);
    *context = 0;
    // A range test that relies on the context types being numbered without gaps from
    // kJobCodeContextText to kJobCodeContextPlain.
    if (type < kJobCodeContextText || type > kJobCodeContextPlain) return Logged(ERROR_NOT_SUPPORTED, line);
    auto made = std::make_shared<Context>();
    made->type = type;
    // The script is read anew for each context, so contexts made before and after an edit of the
    // file can answer differently.
    if (DWORD rc = made->script.Error("JobCodeCreateContext", type)) return Logged(rc, line);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    *context = s.next++;
    s.contexts[*context] = std::move(made);
    return Logged(kJobCodeOk, line);
  });
}

DWORD WINAPI JobCodeReleaseContext(JOBCODE_CONTEXT context) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    // erase returns the number of entries removed, so an unknown or already released context gives
    // ERROR_INVALID_HANDLE.
    return Logged(s.contexts.erase(context) ? kJobCodeOk : static_cast<DWORD>(ERROR_INVALID_HANDLE),
                  "JobCodeReleaseContext");
  });
}

// WideBytes - the bytes of a UTF-16 text up to its zero, at most kMaxTextChars characters; false when longer.
bool WideBytes(LPCWSTR text, std::vector<BYTE>& out) {
  if (!text) return false;
  // Reads at most 1025 characters: a text of exactly 1024 passes and a longer one is refused. The
  // bytes are appended to out, so what it already holds is kept.
  size_t n = 0;
  while (n <= kMaxTextChars && text[n]) ++n;
  if (n > kMaxTextChars) return false;
  const auto* p = reinterpret_cast<const BYTE*>(text);
  out.insert(out.end(), p, p + 2 * n);
  return true;
}

DWORD WINAPI JobCodeSetParameters(JOBCODE_CONTEXT context, DWORD code, LPCVOID data, DWORD length) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeSetParameters", code, "length=" + std::to_string(length));
    auto c = FindContext(context);
    if (!c) return Logged(ERROR_INVALID_HANDLE, line);
    if (DWORD rc = c->script.Error("JobCodeSetParameters", code)) return Logged(rc, line);
    std::vector<BYTE> material;
    // The context's type decides which code and data layout it takes. Types that use no parameters
    // fall through to ERROR_INVALID_PARAMETER.
    if (c->type == kJobCodeContextSecure && code == kJobCodeParameterUserKey && data &&
        length == sizeof(JobCodeUserKeyParameters)) {
      JobCodeUserKeyParameters p;
      // Copied because data need not be aligned for the struct. This copies the two text pointers;
      // WideBytes then reads the texts themselves.
      memcpy(&p, data, sizeof p);
      std::vector<BYTE> key;
      if (!WideBytes(p.userName, material) || !WideBytes(p.networkKey, key)) return Logged(ERROR_INVALID_PARAMETER, line);
      material.insert(material.end(), 2, 0);  // the user name's zero keeps "ab"+"c" apart from "a"+"bc"
      material.insert(material.end(), key.begin(), key.end());
      Wipe(key);
    } else if (c->type == kJobCodeContextParameters && code == kJobCodeParameterBlock && data && length) {
      material.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    } else {
      return Logged(ERROR_INVALID_PARAMETER, line);
    }
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      // Hashing turns material of any length into a key of the fixed size that crypto_generichash
      // takes. A second call replaces the earlier key.
      crypto_generichash(c->key, sizeof c->key, material.data(), material.size(), nullptr, 0);
      c->keyed = true;
    }
    Wipe(material);
    return Logged(kJobCodeOk, line);
  });
}

// Encoded - the context's transform of the input.
std::vector<BYTE> Encoded(const Context& c, const BYTE* in, size_t length) {
  std::vector<BYTE> out;
  if (c.type == kJobCodeContextText) {
    // The encoded length includes the closing zero that sodium_bin2base64 writes. Five input bytes
    // give 9, and 8 once the zero is dropped; no input gives 1 and then 0.
    out.resize(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(reinterpret_cast<char*>(out.data()), out.size(), in, length, sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the text goes without its zero
  } else {
    out.resize(crypto_generichash_BYTES);
    // A null key of length 0 selects the unkeyed hash. The output has crypto_generichash_BYTES
    // bytes whatever the input's length.
    crypto_generichash(out.data(), out.size(), in, length, c.keyed ? c.key : nullptr, c.keyed ? sizeof c.key : 0);
  }
  return out;
}

DWORD WINAPI JobCodeTransform(JOBCODE_CONTEXT context, LPCVOID input, DWORD inputLength, LPVOID output,
                              DWORD outputSize, LPDWORD length) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    std::string line = Words("JobCodeTransform", "input=" + std::to_string(inputLength), "size=" + std::to_string(outputSize));
    if (!length || (!input && inputLength)) return Logged(ERROR_INVALID_PARAMETER, line);
    *length = 0;
    auto c = FindContext(context);
    if (!c) return Logged(ERROR_INVALID_HANDLE, line);
    // Input is limited to 2048 bytes, which also bounds the result: as base64 text that is at most
    // 2732 characters.
    if (inputLength > 2 * kMaxTextChars) return Logged(ERROR_INVALID_PARAMETER, line);
    std::vector<BYTE> bytes;
    DWORD need = 0;
    // A scripted answer replaces the work before the key is checked, so it also serves a context
    // that has no parameters yet.
    if (auto answer = c->script.Answer(c->type, kTransformSectionPrefix)) {
      bytes = std::move(answer->bytes);
      need = answer->needed;
    } else {
      // Only this type insists on its parameters; for other hashing types Encoded chooses by
      // keyed.
      if (c->type == kJobCodeContextSecure && !c->keyed) return Logged(kJobCodeNotKeyed, line);
      bytes = Encoded(*c, static_cast<const BYTE*>(input), inputLength);
      need = static_cast<DWORD>(bytes.size());
    }
    *length = need;
    // *length is already set, so the size reaches the caller along with a scripted failure or
    // kJobCodeMoreData.
    DWORD rc = c->script.Error("JobCodeTransform", c->type);
    if (!rc && (!output || outputSize < need)) rc = kJobCodeMoreData;
    if (!rc) {
      auto* out = static_cast<BYTE*>(output);
      for (DWORD i = 0; i < need; ++i) out[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
    }
    Wipe(bytes);
    return Logged(rc, line + " length=" + std::to_string(need));
  });
}

constexpr JobCodeContextOps kJobCodeContextOps = {
    .JobCodeCreateContext = JobCodeCreateContext,
    .JobCodeReleaseContext = JobCodeReleaseContext,
    .JobCodeSetParameters = JobCodeSetParameters,
    .JobCodeTransform = JobCodeTransform,
};

// The interface table: each version and the operation table it gives.
struct Interface {
  WORD version;
  const void* table;
  // The number of pointers in the table, which GetInterface needs to copy it, since table has lost
  // its type.
  size_t slots;
};
// Each JOBCODE_INTERFACE line in interfaces.def becomes one entry, with its slot count worked out
// from the table's size. Several versions may name the same table.
constexpr Interface kInterfaces[] = {
#define JOBCODE_INTERFACE(version, table) {version, &table, sizeof(table) / sizeof(void*)},
#include "interfaces.def"
#undef JOBCODE_INTERFACE
};

DWORD GetInterface(WORD version, const void** table) {
  std::string line = Words("JCGetInterface", version);
  if (!table) return Logged(ERROR_INVALID_PARAMETER, line);
  *table = nullptr;
  // Read at each request, so an edit of Versions or Errors applies to the next call without
  // loading the library again.
  Script script;
  if (DWORD rc = script.Error("JCGetInterface", version)) return Logged(rc, line);
  const Interface* found = nullptr;
  for (const auto& i : kInterfaces)
    if (i.version == version) found = &i;
  // A version must both exist in kInterfaces and be offered by the script; listing an unknown one
  // under Versions does not create it.
  if (!found || !script.Offers(version)) return Logged(ERROR_NOT_SUPPORTED, line);
  // Each caller gets a table of its own, so that a table given back twice is noticed.
  auto copy = std::make_unique<void*[]>(found->slots);
  memcpy(copy.get(), found->table, found->slots * sizeof(void*));
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  *table = copy.get();
  // std::move is just a cast here. The pointer moves in the assignment, after copy.get() has
  // supplied the key, so the entry is filed under the right address.
  s.tables[copy.get()] = std::move(copy);
  return Logged(kJobCodeOk, line);
}

DWORD DisposeInterface(const void* table) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  // Erasing the entry frees the copy, so the caller must not use the table afterwards. A second
  // return of it finds nothing and gives ERROR_INVALID_PARAMETER. Open handles and contexts are
  // not touched.
  return Logged(s.tables.erase(table) ? kJobCodeOk : static_cast<DWORD>(ERROR_INVALID_PARAMETER), "JCDisposeInterface");
}

}  // namespace
}  // namespace hlcs::standin::jobcode

using namespace hlcs::standin;

// DllMain - refuses the attach when the script says so; the detach logs what its callers left open.
HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return NoThrow(FALSE, [&]() -> BOOL {
    // The reason is tested first, so the script is read on process attach and not on thread
    // notifications. Returning FALSE there makes Windows fail the load.
    if (reason == DLL_PROCESS_ATTACH && jobcode::Script().RefusesLoad()) {
      LogCall(jobcode::kLibrary, "DllMain attach refused");
      return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
      auto& s = jobcode::Global();
      std::lock_guard<std::mutex> lock(s.mu);
      // Counts above 0 point to a missing JobCodeClose, JobCodeReleaseContext or
      // JCDisposeInterface in the calling program.
      LogCall(jobcode::kLibrary, Words("DllMain detach", "handles=" + std::to_string(s.stores.size()),
                                       "contexts=" + std::to_string(s.contexts.size()),
                                       "interfaces=" + std::to_string(s.tables.size())));
    }
    return TRUE;
  });
}

HLCS_EXPORT DWORD WINAPI JCGetInterface(WORD version, const void** table) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&] { return jobcode::GetInterface(version, table); });
}

HLCS_EXPORT DWORD WINAPI JCDisposeInterface(const void* table) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&] { return jobcode::DisposeInterface(table); });
}

// Callers reach the exports through these pointer types, so a changed signature must stop the
// build rather than break calls at run time.
static_assert(std::is_same_v<decltype(&JCGetInterface), PFN_JCGetInterface>);
static_assert(std::is_same_v<decltype(&JCDisposeInterface), PFN_JCDisposeInterface>);
