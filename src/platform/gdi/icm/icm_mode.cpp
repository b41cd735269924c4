// A DC's colour-management mode: a device that does its own colour management (GCAPS_ICM) makes the transform
// when the mode is switched on and deletes it when it is switched off or the DC goes.
#include <cstring>
#include <string>
#include <vector>

#include "gdi/dc/dc.h"
#include "win/file.h"
#include "win/icm_mode.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {

// Switches a DC's colour management on and off and, for a device with GCAPS_ICM, ties that state
// to a transform handle made by its driver. SetICMProfileW only stores a file name in the DC;
// SetMode reads that file when the mode goes on, hands the bytes to the driver's create hook and
// keeps the returned handle in the DC. Going off gives the handle back through
// DeleteDeviceTransform.
typedef HANDLE (*PFN_DrvIcmCreateColorTransform)(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID,
                                                         ULONG, DWORD);
typedef BOOL (*PFN_DrvIcmDeleteColorTransform)(DHPDEV, HANDLE);

// The largest output profile read.
constexpr DWORD kMaxProfileBytes = 4u << 20;

// Failures to open, size or fully read the file give an empty vector, which SetMode passes to the
// driver as a null pointer with size 0.
std::vector<BYTE> ReadProfile(const std::u16string& path) {
  std::vector<BYTE> bytes;
  if (path.empty()) return bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(f, nullptr), got = 0;
  // A file of exactly 4194304 bytes is still read; one byte more leaves the vector empty.
  if (size != INVALID_FILE_SIZE && size <= kMaxProfileBytes) {
    bytes.resize(size);
    if (!ReadFile(f, bytes.data(), size, &got, nullptr) || got != size) bytes.clear();
  }
  CloseHandle(f);
  return bytes;
}

int SetMode(DcObj& dc, int mode) {
  if (mode == ICM_QUERY) return dc.icmMode;
  if (mode != ICM_ON && mode != ICM_OFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Pdev* dev = dc.device ? dc.device->pdev.get() : nullptr;
  if (mode == ICM_OFF) {
    DeleteDeviceTransform(dc);
  } else if (dc.icmMode != ICM_ON && dev && (dev->dev.flGraphicsCaps & GCAPS_ICM)) {
    // Reached only on a change to on, so asking for on twice keeps the one handle instead of
    // overwriting it.
    auto create = dev->Hook<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
    if (!create) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
    }
    LOGCOLORSPACEW space{};
    space.lcsSignature = LCS_SIGNATURE;
    space.lcsVersion = 0x400;
    space.lcsSize = sizeof space;
    space.lcsCSType = LCS_sRGB;
    space.lcsIntent = LCS_GM_IMAGES;
    std::vector<BYTE> profile = ReadProfile(dc.icmProfile);
    HANDLE transform = create(dev->dhpdev, &space, nullptr, 0, profile.empty() ? nullptr : profile.data(),
                              ULONG(profile.size()), nullptr, 0, 0);
    // Returning before icmMode is stored leaves the DC in its former mode, so a later call can try
    // again.
    if (!transform) {
      SetLastError(ERROR_INVALID_PROFILE);
      return 0;
    }
    dc.icmTransform = transform;
  }
  dc.icmMode = mode;
  return 1;
}

}  // namespace

namespace hlcs::gdi {

void DeleteDeviceTransform(DcObj& dc) {
  Pdev* dev = dc.device ? dc.device->pdev.get() : nullptr;
  if (dc.icmTransform && dev) {
    auto remove = dev->Hook<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform);
    if (remove) remove(dev->dhpdev, dc.icmTransform);
  }
  // Cleared even when no hook ran, so a second call does not delete the same handle twice.
  dc.icmTransform = nullptr;
}

}  // namespace hlcs::gdi

HLCSAPI int WINAPI SetICMMode(HDC hdc, int mode) {
  try {
    auto dc = FindDc(hdc);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    return SetMode(*dc, mode);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

HLCSAPI BOOL WINAPI SetICMProfileW(HDC hdc, LPWSTR fileName) {
  try {
    auto dc = FindDc(hdc);
    if (!dc || !fileName) {
      SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dc->icmProfile = fileName;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
