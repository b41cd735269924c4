// Cursors and icons: group resources of modules, the system's standard ones, shared handles.
#include <cstring>
#include <map>
#include <tuple>

#include "module/resource_format.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

using hlcs::resfmt::Get16;
using hlcs::resfmt::Get32;

struct IconObject {
  bool cursor = false;
  int width = 0;
  int height = 0;
  POINT hotspot{};
  HMODULE module = nullptr;
  std::u16string name;
};

struct IconTable {
  std::map<HICON, IconObject> objects;
  std::map<std::tuple<HMODULE, bool, std::u16string>, HICON> shared;
  uintptr_t next = 0x40000;
};

IconTable& Icons() {
  static IconTable* t = new IconTable;
  return *t;
}

constexpr size_t kGroupHeader = 6, kGroupEntry = 14;

// The size (and for a cursor the hot spot) of an image resource: a DIB whose height counts
// the colour and the mask image, or a PNG.
bool ReadImage(const uint8_t* p, DWORD size, bool cursor, IconObject& out) {
  if (cursor) {
    if (size < 4) return false;
    out.hotspot = {LONG(Get16(p)), LONG(Get16(p + 2))};
    p += 4;
    size -= 4;
  }
  if (size >= 24 && std::memcmp(p, "\x89PNG", 4) == 0) {
    out.width = int(uint32_t(p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19]));
    out.height = int(uint32_t(p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23]));
    return out.width > 0 && out.height > 0;
  }
  if (size < 40 || Get32(p) < 40) return false;
  int32_t w = int32_t(Get32(p + 4)), h = int32_t(Get32(p + 8));
  if (w <= 0 || w > 256 || h <= 0 || h > 512) return false;
  out.width = w;
  out.height = h / 2;
  return true;
}

// Loads a group resource and its first image.
bool LoadGroup(HMODULE module, LPCWSTR name, bool cursor, IconObject& out) {
  HRSRC g = FindResourceW(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!g) return false;
  auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(module, g)));
  DWORD size = SizeofResource(module, g);
  if (!dir || size < kGroupHeader) return false;
  WORD type = Get16(dir + 2), count = Get16(dir + 4);
  if (type != (cursor ? 2 : 1) || count == 0 || kGroupHeader + size_t(count) * kGroupEntry > size) return false;
  WORD imageId = Get16(dir + kGroupHeader + 12);
  HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(imageId), cursor ? RT_CURSOR : RT_ICON);
  if (!r) return false;
  auto* img = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
  return img && ReadImage(img, SizeofResource(module, r), cursor, out);
}

HICON Load(HINSTANCE instance, LPCWSTR name, bool cursor) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconTable& t = Icons();
  std::u16string key = NameText(name);
  {
    Guard g(S().mu);
    auto it = t.shared.find({instance, cursor, key});
    if (it != t.shared.end()) return it->second;
  }
  IconObject obj;
  obj.cursor = cursor;
  obj.module = instance;
  obj.name = key;
  if (!instance) {
    // The standard cursors and icons exist only by their ids.
    WORD id = IS_INTRESOURCE(name) ? LOWORD(reinterpret_cast<ULONG_PTR>(name)) : 0;
    if (id < 32512 || id > 32651) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    obj.width = obj.height = 32;
  } else if (!LoadGroup(instance, name, cursor, obj)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  Guard g(S().mu);
  auto it = t.shared.find({instance, cursor, key});
  if (it != t.shared.end()) return it->second;
  t.next += 4;
  HICON h = reinterpret_cast<HICON>(t.next);
  t.objects[h] = obj;
  t.shared[{instance, cursor, key}] = h;
  return h;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) { return Load(instance, name, true); }

HLCSAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return Load(instance, name, false); }

HLCSAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (flags & LR_LOADFROMFILE) {
    // TODO: images from files come with the DC API's bitmap reader.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(instance, name);
    case IMAGE_ICON: return Load(instance, name, false);
    case IMAGE_CURSOR: return Load(instance, name, true);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Shared cursors and icons stay loaded: destroying one answers TRUE and keeps the handle valid.
HLCSAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  Guard g(S().mu);
  return Icons().objects.count(cursor) ? TRUE : FALSE;
}

HLCSAPI BOOL WINAPI DestroyIcon(HICON icon) { return DestroyCursor(icon); }
