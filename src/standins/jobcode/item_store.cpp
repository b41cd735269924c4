// The job-code stand-in's encrypted per-printer, per-user item store.
#include "item_store.h"

#include <sodium.h>

#include <cstring>

#include "hlcs/host.h"
#include "jobcode_script.h"
#include "standin_common.h"
#include "win/file.h"
#include "win/kernel.h"

namespace hlcs::standin::jobcode {
namespace {

constexpr char kMagic[4] = {'H', 'J', 'C', '1'};
constexpr size_t kHeaderBytes = sizeof kMagic + crypto_secretbox_NONCEBYTES;
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr char16_t kKeyFile[] = u"\\store.key";
// How long a reader or writer waits for another one to release the file.
constexpr DWORD kLockWaitMs = 5000;
constexpr DWORD kLockRetryMs = 2;

// SecretBytes - a byte buffer wiped when it goes.
struct SecretBytes {
  std::vector<BYTE> bytes;
  ~SecretBytes() {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  }
};
using Key = SecretBytes;

// OpenLocked - the store file opened for reading and writing with no sharing, waiting while
// another reader or writer holds it.
HANDLE OpenLocked(const std::u16string& path, DWORD disposition) {
  for (DWORD waited = 0;; waited += kLockRetryMs) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || waited >= kLockWaitMs) return h;
    Sleep(kLockRetryMs);
  }
}

bool ReadAll(HANDLE h, size_t limit, std::vector<BYTE>& out) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > limit) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  return out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size());
}

bool WriteAll(HANDLE h, const std::vector<BYTE>& bytes) {
  DWORD written = 0;
  return SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 &&
         WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && SetEndOfFile(h);
}

// UserKey - the calling user's key, made when the user has none. The key file is published
// whole (written aside, then moved in without replacing), so two processes making it at once
// agree on the one that arrived first.
DWORD UserKey(const std::u16string& folder, Key& key) {
  if (sodium_init() < 0) return ERROR_NOT_SUPPORTED;
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string path = folder + kKeyFile;
  std::string text;
  if (!ReadWholeFile(path, crypto_secretbox_KEYBYTES, text)) {
    SecretBytes fresh;
    fresh.bytes.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    std::u16string aside = path + u".new" + Utf8ToWide(std::to_string(GetCurrentThreadId()));
    if (!MakeFoldersFor(path)) return ERROR_PATH_NOT_FOUND;
    {
      FileHandle f(CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
      if (!f.ok() || !WriteAll(f.get(), fresh.bytes)) return ERROR_WRITE_FAULT;
    }
    MoveFileExW(aside.c_str(), path.c_str(), 0);
    DeleteFileW(aside.c_str());
    if (!ReadWholeFile(path, crypto_secretbox_KEYBYTES, text)) return ERROR_READ_FAULT;
  }
  if (text.size() != crypto_secretbox_KEYBYTES) return ERROR_FILE_CORRUPT;
  key.bytes.assign(text.begin(), text.end());
  sodium_memzero(text.data(), text.size());
  return ERROR_SUCCESS;
}

uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Decode - the item list of a file's bytes; nothing when they are damaged or of another key.
StoredItems Decode(const std::vector<BYTE>& file, const Key& key) {
  StoredItems items;
  if (file.size() < kHeaderBytes + crypto_secretbox_MACBYTES || memcmp(file.data(), kMagic, sizeof kMagic) != 0)
    return items;
  SecretBytes plain;
  plain.bytes.resize(file.size() - kHeaderBytes - crypto_secretbox_MACBYTES);
  if (crypto_secretbox_open_easy(plain.bytes.data(), file.data() + kHeaderBytes, file.size() - kHeaderBytes,
                                 file.data() + sizeof kMagic, key.bytes.data()) != 0)
    return items;
  const BYTE* p = plain.bytes.data();
  size_t left = plain.bytes.size();
  if (left < 4) return items;
  uint32_t count = Get32(p);
  p += 4, left -= 4;
  for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
    if (left < 12) return {};
    uint32_t item = Get32(p), kind = Get32(p + 4), size = Get32(p + 8);
    p += 12, left -= 12;
    if (size > kMaxValueBytes || size > left) return {};
    items[item] = StoredValue{kind, std::vector<BYTE>(p, p + size)};
    p += size, left -= size;
  }
  return items;
}

std::vector<BYTE> Encode(const StoredItems& items, const Key& key) {
  SecretBytes plain;
  Put32(plain.bytes, static_cast<uint32_t>(items.size()));
  for (const auto& [item, value] : items) {
    Put32(plain.bytes, item);
    Put32(plain.bytes, value.kind);
    Put32(plain.bytes, static_cast<uint32_t>(value.bytes.size()));
    plain.bytes.insert(plain.bytes.end(), value.bytes.begin(), value.bytes.end());
  }
  std::vector<BYTE> file(kHeaderBytes + crypto_secretbox_MACBYTES + plain.bytes.size());
  memcpy(file.data(), kMagic, sizeof kMagic);
  randombytes_buf(file.data() + sizeof kMagic, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(file.data() + kHeaderBytes, plain.bytes.data(), plain.bytes.size(), file.data() + sizeof kMagic,
                        key.bytes.data());
  return file;
}

}  // namespace

DWORD ReadItems(std::u16string_view printer, StoredItems& out) {
  out.clear();
  const std::u16string folder = UserLibraryFolder(kLibrary);
  std::u16string path = StorePathIn(folder, printer);
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  Key key;
  if (DWORD rc = UserKey(folder, key)) return rc;
  // The store as last read, while one look shows it unchanged; else read under the lock that keeps writers out.
  SecretBytes file;
  {
    std::string kept;
    switch (LookKept(path, &kept, nullptr)) {
      case KeptLook::kMissing: return ERROR_SUCCESS;
      case KeptLook::kSame:
        file.bytes.assign(kept.begin(), kept.end());
        sodium_memzero(kept.data(), kept.size());
        out = Decode(file.bytes, key);
        return ERROR_SUCCESS;
      case KeptLook::kUnknown: break;
    }
  }
  KeptRead read(path);
  FileHandle f(OpenLocked(path, OPEN_EXISTING));
  if (!f.ok()) {
    DWORD rc = GetLastError();
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
  }
  if (ReadAll(f.get(), kMaxFileBytes, file.bytes)) {
    out = Decode(file.bytes, key);
    read.Keep(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  }
  return ERROR_SUCCESS;
}

DWORD WriteItem(std::u16string_view printer, DWORD item, const StoredValue* value) {
  const std::u16string folder = UserLibraryFolder(kLibrary);
  std::u16string path = StorePathIn(folder, printer);
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  Key key;
  if (DWORD rc = UserKey(folder, key)) return rc;
  if (!MakeFoldersFor(path)) return ERROR_PATH_NOT_FOUND;
  FileHandle f(OpenLocked(path, OPEN_ALWAYS));
  if (!f.ok()) return GetLastError();
  // Whether the open made the file: a command that fails then takes it away again.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  std::vector<BYTE> file;
  StoredItems items;
  const bool read = ReadAll(f.get(), kMaxFileBytes, file);
  if (read) items = Decode(file, key);
  if (value)
    items[item] = *value;
  else
    items.erase(item);
  if (items.size() > kMaxItems) return ERROR_NOT_ENOUGH_MEMORY;
  const std::vector<BYTE> sealed = Encode(items, key);
  // The host's store journal notes the rewrite, so that a command that fails keeps none of what it stored. A file that
  // could not be read held no item: taking the rewrite back removes it, which reads the same.
  if (!HlcsJournalFileRewrite(path.c_str(), existed && read, file.data(), file.size(), sealed.data(), sealed.size()))
    return GetLastError();
  return WriteAll(f.get(), sealed) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

}  // namespace hlcs::standin::jobcode
