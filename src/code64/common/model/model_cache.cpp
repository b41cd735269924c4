// The process's model images: compile, cache file beside the model file, and the list shared by sessions.
#include "model/model_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "base/memory.h"
#include "model/model_files.h"
#include "model/model_image.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "model/model_reloc.h"
#include "record/session.h"
#include "storage/global_mutex.h"
#include "win/file.h"
#include "win/kernel.h"

namespace hlcs::core {
namespace {

constexpr size_t kCacheNameChars = 264;
constexpr size_t kVersionChars = 16;  // a model's version text, with its end
constexpr const char16_t* kExpectedVersion = u"9.00";

const char16_t* ExpectedVersion(const SettingsSession* s) {
  const char16_t* v = s && s->modelInfo ? s->modelInfo->Text(ModelSlot::ModelDataVersion) : nullptr;
  return v ? v : kExpectedVersion;
}

bool SameText(const char16_t* a, const char16_t* b) {
  return hlcs_wcsicmp(reinterpret_cast<LPCWSTR>(a), reinterpret_cast<LPCWSTR>(b)) == 0;
}

// ModelCacheEntry: one listed image, keyed by the model file's full path (compared without case), and the lists
// derived from it.
struct ModelCacheEntry {
  ModelCacheEntry* next;
  uint8_t* image;
  std::u16string key;
  struct Kept {
    void* list = nullptr;
    void (*release)(void* list) = nullptr;
  } lists[static_cast<int>(ImageList::Count)];
};
struct ModelCacheList {
  std::mutex lock;  // in-process guard for sessions that do not take the named mutex
  ModelCacheEntry* first = nullptr;
  ModelCacheEntry* last = nullptr;
  unsigned count = 0;
};
ModelCacheList& List() {
  static ModelCacheList list;
  return list;
}

std::u16string FoldCase(const char16_t* path) {
  std::u16string key(path);
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

HANDLE OpenForRead(const char16_t* path) {
  return CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool GetModelCacheFileName(char16_t* out, size_t outChars, const char16_t* path) {
  if (!out || outChars == 0) return false;
  out[0] = 0;
  if (!path) return false;
  size_t n = 0, dot = SIZE_MAX;
  for (; path[n]; ++n)
    if (path[n] == u'.') dot = n;
  size_t keep = dot == SIZE_MAX ? n : dot;
  if (keep + 5 > outChars) return false;  // the name does not fit: no cache file
  for (size_t i = 0; i < keep; ++i) out[i] = path[i];
  const char16_t* ext = u".BCS";
  for (size_t i = 0; i < 5; ++i) out[keep + i] = ext[i];
  return true;
}

uint8_t* LoadModelCacheBytes(const void* bytes, size_t size) {
  if (!bytes || size <= kModelHeaderSize || size > kMaxModelFileBytes) return nullptr;
  if (Load32(static_cast<const uint8_t*>(bytes) + kHdrImageSize) != size) return nullptr;
  return static_cast<uint8_t*>(AllocCopy(bytes, size));
}

namespace {

// ReadCacheFile - the cache file's bytes in one block, read with one call into the block from the
// handle that passed the time test (cheaper than a mapping and a copy, and safe from a file that
// changes underneath): into `into` when its `capacity` takes them, else into a block of their own.
uint8_t* ReadCacheFile(HANDLE cache, size_t* size, uint8_t* into, size_t capacity) {
  DWORD high = 0, bytes = GetFileSize(cache, &high);
  if (high != 0 || bytes == INVALID_FILE_SIZE || bytes <= kModelHeaderSize || bytes > kMaxModelFileBytes) return nullptr;
  const bool own = !into || capacity < bytes;
  auto* block = own ? static_cast<uint8_t*>(AllocForWrite(bytes)) : into;  // a read that does not fill its own frees it
  DWORD read = 0;
  if (block && !(ReadFile(cache, block, bytes, &read, nullptr) && read == bytes && Load32(block + kHdrImageSize) == bytes)) {
    if (own) FreeMem(block);
    block = nullptr;
  }
  if (block && size) *size = bytes;
  return block;
}

}  // namespace

namespace {

// SourceOf - the source record of an unrelocated image: present only as the image's last record.
bool SourceOf(const uint8_t* image, size_t size, ModelSource* out) {
  uint32_t at = Load32(image + kHdrSource);
  if (at < kModelHeaderSize || size < kSourceRecord || at != size - kSourceRecord) return false;
  *out = {Load64(image + at + kSourceSize), Load64(image + at + kSourceLastWrite), Load64(image + at + kSourceChecksum)};
  return true;
}

// AttachSource - the image moved into a block that ends with the source record of the text it was built
// from, so that its cache file is trusted for that text only; nullptr (the image freed) when memory runs out.
uint8_t* AttachSource(uint8_t* image, size_t* size, const ModelSource& source) {
  const size_t total = *size + kSourceRecord;
  auto* block = total <= UINT32_MAX ? static_cast<uint8_t*>(AllocZero(total)) : nullptr;
  if (block) {
    std::memcpy(block, image, *size);
    Store32(block + kHdrImageSize, static_cast<uint32_t>(total));
    Store32(block + kHdrSource, static_cast<uint32_t>(*size));
    Store64(block + *size + kSourceSize, source.size);
    Store64(block + *size + kSourceLastWrite, source.lastWrite);
    Store64(block + *size + kSourceChecksum, source.checksum);
    *size = total;
  }
  FreeMem(image);
  return block;
}

}  // namespace

uint8_t* LoadModelCacheFileAndVersion(const char16_t* path, size_t* size, char16_t* version) {
  char16_t name[kCacheNameChars];
  if (!GetModelCacheFileName(name, kCacheNameChars, path)) return nullptr;
  HANDLE cache = OpenForRead(name);
  if (cache == INVALID_HANDLE_VALUE) return nullptr;
  // The text is read into a block that can take the cache file's bytes after it, so that the image reuses the
  // pages the text's read took.
  DWORD high = 0;
  const DWORD cacheBytes = GetFileSize(cache, &high);
  const size_t reserve = high == 0 && cacheBytes != INVALID_FILE_SIZE && cacheBytes <= kMaxModelFileBytes ? cacheBytes : 0;
  ModelText text;
  if (!ReadModelText(path, &text, reserve)) {
    CloseHandle(cache);
    return nullptr;
  }
  // The cache file counts only when it is not older than the text and records exactly this text:
  // its size, its last-write time and the checksum of its bytes.
  FILETIME cacheTime{};
  bool fresh = GetFileTime(cache, nullptr, nullptr, &cacheTime) &&
               (uint64_t{cacheTime.dwHighDateTime} << 32 | cacheTime.dwLowDateTime) >= text.source.lastWrite;
  // What the image is checked against is taken from the text before the image's bytes take its block.
  const ModelSource textSource = text.source;
  char16_t textVersion[kVersionChars] = {};
  if (fresh && version) {
    std::copy(version, version + kVersionChars, textVersion);  // left as it is when the text has none
    // A version that could not be read says nothing of the cache file: it is not taken, and not judged either.
    fresh = GetModelTextVersion(text.bytes, text.size, textVersion);
  }
  size_t bytes = 0;
  uint8_t* block = fresh ? ReadCacheFile(cache, &bytes, text.bytes, std::max(text.size, reserve)) : nullptr;
  CloseHandle(cache);
  if (block == text.bytes) text.bytes = nullptr;  // the block is the image's now
  FreeModelText(&text);
  ModelSource source;
  if (block && !(SourceOf(block, bytes, &source) && source == textSource)) {
    FreeMem(block);
    block = nullptr;
  }
  if (block && size) *size = bytes;
  if (block && version) std::copy(textVersion, textVersion + kVersionChars, version);
  return block;
}

uint8_t* LoadModelCacheFile(const char16_t* path, size_t* size) { return LoadModelCacheFileAndVersion(path, size, nullptr); }

// WriteModelCacheFile - writes the image beside the model file through a temporary file that replaces
// the cache file only when complete, so that a failed write never leaves a damaged cache behind.
void WriteModelCacheFile(const uint8_t* image, const char16_t* path) {
  char16_t name[kCacheNameChars];
  if (!image || !GetModelCacheFileName(name, kCacheNameChars, path)) return;
  std::u16string temp = std::u16string(name) + u".tmp";
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(temp.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD size = Load32(image + kHdrImageSize), written = 0;
  BOOL ok = WriteFile(file, image, size, &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok || !MoveFileExW(reinterpret_cast<LPCWSTR>(temp.c_str()), reinterpret_cast<LPCWSTR>(name),
                          MOVEFILE_REPLACE_EXISTING))
    DeleteFileW(reinterpret_cast<LPCWSTR>(temp.c_str()));
}

void DeleteModelCacheFile(const char16_t* path) {
  char16_t name[kCacheNameChars];
  if (GetModelCacheFileName(name, kCacheNameChars, path)) DeleteFileW(reinterpret_cast<LPCWSTR>(name));
}

void FreeModelImage(uint8_t* image) { FreeMem(image); }

namespace {

uint8_t* FinishCompile(std::unique_ptr<ModelParseContext> ctx, const SettingsSession* s, const char16_t* path,
                       bool writeAllowed, const ModelSource* source) {
  if (!ctx) return nullptr;
  size_t size = 0;
  uint8_t* image = PackModelImage(*ctx, &size);
  ctx.reset();
  if (image && source) image = AttachSource(image, &size, *source);
  if (!image) return nullptr;
  if (writeAllowed && path && (!s || SameText(reinterpret_cast<const char16_t*>(image + kHdrFileVersion), ExpectedVersion(s))))
    WriteModelCacheFile(image, path);
  if (!RelocateModelImage(image, size)) {
    FreeMem(image);
    return nullptr;
  }
  return image;
}

}  // namespace

// CompileModelFile - the text is read into memory once; the image records what was read, so that a text
// replaced during the compile is never taken for the one compiled.
uint8_t* CompileModelFile(const SettingsSession* s, const char16_t* path, bool writeAllowed) {
  ModelText text;
  if (!ReadModelText(path, &text)) return nullptr;
  auto ctx = ParseModelBytes(text.bytes, text.size);
  ModelSource source = text.source;
  FreeModelText(&text);
  return FinishCompile(std::move(ctx), s, path, writeAllowed, &source);
}

uint8_t* CompileModelBytes(const void* bytes, size_t size) {
  return FinishCompile(ParseModelBytes(bytes, size), nullptr, nullptr, false, nullptr);
}

const uint8_t* FindCachedModelImage(const char16_t* path) {
  if (!path) return nullptr;
  std::u16string key = FoldCase(path);
  ModelCacheList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  for (ModelCacheEntry* e = list.first; e; e = e->next)
    if (e->key == key) return e->image;
  return nullptr;
}

void AddCachedModelImage(const uint8_t* image, const char16_t* path) {
  if (!image || !path) return;
  auto* e = new (std::nothrow) ModelCacheEntry{nullptr, const_cast<uint8_t*>(image), {}, {}};
  if (!e) return;
  try {
    e->key = FoldCase(path);
  } catch (const std::bad_alloc&) {
    delete e;
    return;
  }
  ModelCacheList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  if (list.last)
    list.last->next = e;
  else
    list.first = e;
  list.last = e;
  ++list.count;
}

void* SharedImageList(const void* image, ImageList which, void* (*make)(void* context), void* context,
                      void (*release)(void* list)) {
  if (!image) return nullptr;
  ModelCacheList& list = List();
  auto find = [&]() -> ModelCacheEntry::Kept* {
    for (ModelCacheEntry* e = list.first; e; e = e->next)
      if (e->image == image) return &e->lists[static_cast<int>(which)];
    return nullptr;
  };
  {
    std::lock_guard<std::mutex> hold(list.lock);
    const ModelCacheEntry::Kept* kept = find();
    if (!kept) return nullptr;
    if (kept->list) return kept->list;
  }
  void* made = make(context);
  if (!made) return nullptr;
  std::lock_guard<std::mutex> hold(list.lock);
  ModelCacheEntry::Kept* kept = find();
  if (kept && !kept->list) {
    kept->list = made;
    kept->release = release;
    return made;
  }
  release(made);
  return kept ? kept->list : nullptr;
}

void FreeModelImageCache() {
  ModelCacheList& list = List();
  std::lock_guard<std::mutex> hold(list.lock);
  for (ModelCacheEntry* e = list.first; e;) {
    ModelCacheEntry* next = e->next;
    for (const auto& kept : e->lists)
      if (kept.list) kept.release(kept.list);
    FreeMem(e->image);
    delete e;
    e = next;
  }
  list.first = list.last = nullptr;
  list.count = 0;
}

const uint8_t* GetModelImage(const SettingsSession* s) {
  if (!s) return nullptr;
  bool agree = true;
  GlobalMutexHold hold(s);
  if (!hold.ok()) return nullptr;
  // The path goes with the look-up, whether it ends or memory runs out on the way.
  struct PathHold {
    char16_t* p;
    ~PathHold() { FreeMem(p); }
  } held{GetSessionModelDataFilePath(s)};
  const char16_t* path = held.p;
  const uint8_t* result = nullptr;
  if (path) {
    result = FindCachedModelImage(path);
    if (!result) {
      size_t size = 0;
      char16_t version[kVersionChars] = {};
      if (uint8_t* block = LoadModelCacheFileAndVersion(path, &size, version)) {
        if (!SameText(ExpectedVersion(s), version)) agree = false;
        bool sameVersion = SameText(reinterpret_cast<const char16_t*>(block + kHdrFileVersion), version);
        if (sameVersion && agree && RelocateModelImage(block, size)) {
          result = block;
        } else {
          // A damaged cache file is compiled over; one of another version is removed.
          FreeMem(block);
          if (!(sameVersion && agree)) DeleteModelCacheFile(path);
        }
      }
      if (!result) {
        result = CompileModelFile(s, path, agree);
        // A model of another version has no cache file: one left by an earlier text goes.
        if (result && !SameText(reinterpret_cast<const char16_t*>(result + kHdrFileVersion), ExpectedVersion(s)))
          DeleteModelCacheFile(path);
      }
      AddCachedModelImage(result, path);
    }
  }
  return result;
}

}  // namespace hlcs::core
