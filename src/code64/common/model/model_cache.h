// The process's model images: compile, cache file beside the model file, and the list shared by sessions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// CompileModelFile - read the text, parse, pack with the source record of the text read, write the cache
// file when allowed, relocate; nullptr on failure.
uint8_t* CompileModelFile(const SettingsSession* s, const char16_t* path, bool writeAllowed);
// CompileModelBytes - the same over model text held in memory; no cache file.
uint8_t* CompileModelBytes(const void* bytes, size_t size);
// LoadModelCacheFile - an unrelocated copy of a cache file that passes the time and size tests and whose
// source record matches the model text exactly (size, last-write time and checksum).
uint8_t* LoadModelCacheFile(const char16_t* path, size_t* size);
// LoadModelCacheFileAndVersion - the same, and when it gives a block, the text's version read into
// `version` (16 characters, left as it is when the text has none) from the text that was checked against
// the cache file: what a process does to open its model from the cache file.
uint8_t* LoadModelCacheFileAndVersion(const char16_t* path, size_t* size, char16_t* version);
// LoadModelCacheBytes - the size tests and the copy over bytes in memory.
uint8_t* LoadModelCacheBytes(const void* bytes, size_t size);
void WriteModelCacheFile(const uint8_t* image, const char16_t* path);
void DeleteModelCacheFile(const char16_t* path);
// GetModelCacheFileName - the path with everything after its last '.' replaced by "BCS" (264 characters).
bool GetModelCacheFileName(char16_t* out, size_t outChars, const char16_t* path);
const uint8_t* FindCachedModelImage(const char16_t* path);
void AddCachedModelImage(const uint8_t* image, const char16_t* path);
// GetModelImage - the session's model image, from the process list, the cache file or a compile.
const uint8_t* GetModelImage(const SettingsSession* s);
// The lists the layers above derive from a model image alone, each made once for a listed image and freed with it.
enum class ImageList { ItemIndex, AssignedSettings, RepairSteps, Count };
// SharedImageList - the list `which` of a listed image: the one kept already, else what `make(context)` gives (none
// on failure), kept from then on and given to `release` when the image is freed. Made outside the list's lock, so
// that making one list may ask for another; of two threads making it at once, the first to keep it wins. Nullptr
// for an image the process list does not hold: its sessions make lists of their own.
void* SharedImageList(const void* image, ImageList which, void* (*make)(void* context), void* context,
                      void (*release)(void* list));
// FreeModelImageCache - frees every listed image and its lists (process detach).
void FreeModelImageCache();
void FreeModelImage(uint8_t* image);

}  // namespace hlcs::core
