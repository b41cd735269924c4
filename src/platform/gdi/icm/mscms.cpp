// Colour management of the layer (mscms.dll): memory profiles with a checked header, and colour transforms that
// keep their profiles. Transforms convert nothing here: the printer matches colours itself.
#include <cstring>
#include <memory>
#include <vector>

#include "internal/handle.h"
#include "win/icm.h"
#include "win/kernel.h"

namespace hlcs::icm {
namespace {

// Keeps colour profiles and transforms as reference-counted objects behind handles.
// OpenColorProfileW checks the header of a caller's memory buffer and registers a private copy;
// CreateColorTransformW looks such profiles up by handle and registers an object that shares them.
// Both kinds of handle are closed through one template, which looks the handle up as the expected
// type before unregistering it.
constexpr DWORD kHeaderBytes = 128;
constexpr DWORD kSignatureOffset = 36;
constexpr char kSignature[4] = {'a', 'c', 's', 'p'};

struct Profile : KernelObject {
  std::vector<BYTE> bytes;
};
struct Transform : KernelObject {
  std::shared_ptr<Profile> dest, target;
  LOGCOLORSPACEW space{};
  DWORD flags = 0;
};

// The header stores numbers high byte first: the bytes 00 00 02 0C give 0x20C, which is 524.
DWORD BigEndian32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]; }

// The profile's header read only within the buffer: its declared size and signature.
bool HeaderHolds(const BYTE* data, DWORD size) {
  if (!data || size < kHeaderBytes) return false;
  DWORD declared = BigEndian32(data);
  // The declared size must cover the header and fit the buffer, because OpenColorProfileW copies
  // that many bytes.
  return declared >= kHeaderBytes && declared <= size && std::memcmp(data + kSignatureOffset, kSignature, 4) == 0;
}

template <class T>
BOOL Close(HANDLE h) {
  if (!LookupHandle<T>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  UnregisterHandle(h);
  return TRUE;
}

}  // namespace
}  // namespace hlcs::icm

using namespace hlcs::icm;

HLCSAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD access, DWORD, DWORD) {
  try {
    if (!profile || (access != PROFILE_READ && access != PROFILE_READWRITE)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (profile->dwType != PROFILE_MEMBUFFER) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const auto* data = static_cast<const BYTE*>(profile->pProfileData);
    if (!HeaderHolds(data, profile->cbDataSize)) {
      SetLastError(ERROR_INVALID_PROFILE);
      return nullptr;
    }
    auto p = std::make_shared<Profile>();
    // Copies the declared size, not the buffer size: a 600-byte buffer declaring 524 keeps 524
    // bytes, and the caller's buffer is not needed afterwards.
    p->bytes.assign(data, data + BigEndian32(data));
    return hlcs::RegisterHandle(p);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI BOOL WINAPI CloseColorProfile(HPROFILE profile) { return Close<Profile>(profile); }

HLCSAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW colorSpace, HPROFILE dest, HPROFILE target,
                                                DWORD flags) {
  try {
    auto d = hlcs::LookupHandle<Profile>(dest);
    auto t = target ? hlcs::LookupHandle<Profile>(target) : nullptr;
    // A null target is allowed, but a target handle that finds no profile is refused rather than
    // treated as absent.
    if (!colorSpace || !d || (target && !t)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto x = std::make_shared<Transform>();
    // Shared ownership keeps both profiles alive for the transform even after their own handles
    // are closed.
    x->dest = d;
    x->target = t;
    x->space = *colorSpace;
    x->flags = flags;
    return hlcs::RegisterHandle(x);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM transform) { return Close<Transform>(transform); }
