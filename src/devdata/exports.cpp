// The thirteen exports of lumdat64: argument checks, the size exchange and last-error reporting.
#include <cstring>

#include "convert.h"
#include "lists.h"
#include "module_state.h"
#include "picture.h"
#include "pjl_query.h"
#include "reply_apply.h"
#include "status_select.h"
#include "status_text.h"
#include "version_info.h"

using namespace lumdat;

namespace {

// Returns FALSE so that an export can set the error and leave in one statement.
BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}
// Resets the last error, so a caller does not read a value left by an earlier call.
BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The size exchange of the text exports: the needed size is written back; the text is copied
// only when the buffer is there and large enough.
BOOL HandOutText(const char* text, char* buf, DWORD* size) {
  DWORD needed = DWORD(strlen(text) + 1);
  // The caller's size must be read before the needed size overwrites it. For a text of 5
  // characters needed is 6, as the terminator counts.
  DWORD had = *size;
  *size = needed;
  // A call with a null buffer is the way to ask for the size: it fails with this error, but the
  // size is already written.
  if (!buf || had < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(buf, text, needed);
  return Succeed();
}

// Only the low byte is compared, so 0x0103 passes as version 3.
bool VersionByte(DWORD v, BYTE want) { return (v & 0xFF) == want; }

}  // namespace

HLCS_EXPORT BOOL LumSetLocale(const char* code) {
  if (!code) return Fail(ERROR_INVALID_PARAMETER);
  if (!SelectLanguage(code)) return Fail(kErrUnknownLocale);
  return Succeed();
}

HLCS_EXPORT BOOL LumGetStatusString(DWORD kind, CentroData* tree, DWORD version, DWORD textKind, char* buf,
                                    DWORD* size) {
  if (!tree || !size || !VersionByte(version, 3)) return Fail(ERROR_INVALID_PARAMETER);
  PrnInfoEx merged;
  DWORD err = MergeStatusRecords(kind, tree, &merged);
  if (err != ERROR_SUCCESS) return Fail(err);
  // Each thread has its own buffer, so parallel calls do not mix their texts. The text is built
  // anew on each call, also on the one that only asks for the size.
  static thread_local char text[kStatusTextRoom];
  err = BuildStatusString(StatusContext{kind, &merged}, textKind & 0xFF, text, sizeof(text));
  if (err != ERROR_SUCCESS) return Fail(err);
  return HandOutText(text, buf, size);
}

HLCS_EXPORT BOOL LumGetDeviceName(DWORD nameKind, const void* key, DWORD marker, char* buf, DWORD* size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  char name[kDeviceNameRoom];
  DWORD err = LookupDeviceName(nameKind, key, marker, name, sizeof(name));
  if (err != ERROR_SUCCESS) return Fail(err);
  return HandOutText(name, buf, size);
}

// Merges the status records, collects the picture layers in a byte buffer, orders them and hands
// the bytes over in a BitmapLayerInfo. The caller owns the result and gives it back through
// LumDisposeBitmapInfo.
HLCS_EXPORT BitmapLayerInfo* LumCreateBitmapInfo(DWORD kind, CentroData* tree, DWORD version) {
  if (!tree || !VersionByte(version, 3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PrnInfoEx merged;
  DWORD err = MergeStatusRecords(kind, tree, &merged);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return nullptr;
  }
  // With 0 steps no data block exists yet; AppendBytes allocates it in multiples of 960 bytes.
  ByteBuffer* list = CreateByteBuffer(960, 0);
  if (!list) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  err = BuildDevicePicture(StatusContext{kind, &merged}, list);
  if (err != ERROR_SUCCESS) {
    FreeByteBuffer(list);
    SetLastError(err);
    return nullptr;
  }
  ByteBuffer* ordered = OrderBitmapLayers(list);
  FreeByteBuffer(list);
  // A failed ordering and a failed allocation end in the same branch below, which works because
  // FreeByteBuffer accepts null.
  auto* info = ordered ? static_cast<BitmapLayerInfo*>(GlobalAlloc(GPTR, sizeof(BitmapLayerInfo))) : nullptr;
  if (!info) {
    FreeByteBuffer(ordered);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  info->signature = kLayerInfoSignature;
  // The count must be taken before DetachBytes, which sets used to 0.
  info->count = ordered->used / sizeof(BitmapLayer);
  info->entrySize = sizeof(BitmapLayer);
  // The layer bytes now belong to info, so the FreeByteBuffer that follows frees only the emptied
  // buffer header.
  info->layers = reinterpret_cast<BitmapLayer*>(DetachBytes(ordered));
  FreeByteBuffer(ordered);
  SetLastError(ERROR_SUCCESS);
  return info;
}

HLCS_EXPORT BOOL LumDisposeBitmapInfo(BitmapLayerInfo* info) {
  // The signature tells a block made by LumCreateBitmapInfo from other memory, but reading it
  // already needs a readable pointer.
  if (!info || info->signature != kLayerInfoSignature) return Fail(ERROR_INVALID_PARAMETER);
  // The layers go first, because their pointer is inside info.
  if (info->layers) GlobalFree(info->layers);
  GlobalFree(info);
  return Succeed();
}

HLCS_EXPORT HBITMAP LumLoadBitmap(const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP bitmap = LoadDeviceBitmap(name);
  // On failure the last error is left as LoadDeviceBitmap set it.
  if (bitmap) SetLastError(ERROR_SUCCESS);
  return bitmap;
}

namespace {

// Makes the root item, lets build fill it and returns the tree. If build fails, FreeDataTree also
// frees the children added up to then, so the caller gets either a whole tree or null.
template <typename Build>
CentroData* CreateQuery(Build build) {
  CentroData* root = AddDataItem(nullptr, kItemQuery, nullptr, 0);
  if (!root) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD err = build(root);
  if (err != ERROR_SUCCESS) {
    FreeDataTree(root);
    SetLastError(err);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return root;
}

}  // namespace

HLCS_EXPORT CentroData* LumCreateQueryInfo(PrnInfoEx* rec, DWORD version, DWORD groups) {
  if (!rec || !VersionByte(version, 2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateQuery([&](CentroData* root) { return BuildPjlQuery(rec, groups, root); });
}

// The last argument is accepted but not used.
HLCS_EXPORT CentroData* LumCreateEmulUniqQueryInfo(PrnInfoEx* rec, DWORD version, DWORD emulation, DWORD) {
  if (!rec || !VersionByte(version, 2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateQuery([&](CentroData* root) { return BuildEmulUniqQuery(rec, emulation, root); });
}

HLCS_EXPORT BOOL LumSetCentroDataTo(CentroData* reply, DWORD required, PrnInfoEx* rec, DWORD version) {
  // Only the root of a reply tree is accepted, so a query tree passed by mistake is refused here.
  if (!reply || !rec || !VersionByte(version, 2) || (reply->id != kItemReply && reply->id != kItemEmulReply))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD err = ApplyCentroData(reply, required, rec);
  return err == ERROR_SUCCESS ? Succeed() : Fail(err);
}

HLCS_EXPORT BOOL LumPMInfoToPrnInfoEx(DWORD kind, const void* pm, DWORD checkLetter, DWORD flags, PrnInfoEx* rec) {
  if (!pm || !rec) return Fail(ERROR_INVALID_PARAMETER);
  DWORD err = ConvertPmInfo(kind, pm, checkLetter, flags, rec);
  return err == ERROR_SUCCESS ? Succeed() : Fail(err);
}

HLCS_EXPORT BOOL LumPrnInfoExToPrnInfo(const PrnInfoEx* rec, void* out, DWORD groups) {
  if (!rec || !out || rec->version < kMinRecordVersion) return Fail(ERROR_INVALID_PARAMETER);
  // The result can be ignored, since the line above has already ruled out the conditions under
  // which ConvertToPrnInfo fails.
  ConvertToPrnInfo(rec, out, groups);
  return Succeed();
}

HLCS_EXPORT BOOL LumGetDllVersion(void* info) {
  // The caller must put the size of its structure, at least 32, into the first field. That field
  // is kept and the 28 bytes after it are cleared.
  if (!info || Get32(info, 0) < 32) return Fail(ERROR_INVALID_PARAMETER);
  memset(static_cast<BYTE*>(info) + 4, 0, 28);
  DWORD fileVersion = 0;
  DWORD err = ReadModuleFileVersion(&fileVersion);
  if (err != ERROR_SUCCESS) return Fail(err);
  Put32(info, 4, fileVersion);
  Put32(info, 8, 0x02000000);
  Put32(info, 12, 0x03040000);
  return Succeed();
}

HLCS_EXPORT BOOL LumGetPeripheralProfile(DWORD kind, void* profile, DWORD* size) {
  if (!size || !profile) return Fail(ERROR_INVALID_PARAMETER);
  // The size is checked before the kind, so a short buffer learns the needed 20 bytes even with an
  // invalid kind. Unlike in the text exports, a null buffer is an invalid parameter here.
  if (*size < 20) {
    *size = 20;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  if (!IsValidKind(kind)) return Fail(ERROR_INVALID_PARAMETER);
  const uint32_t k = kind & 0xFFFF;
  Put32(profile, 0, 0x00020000);
  Put32(profile, 4, 1);
  Put32(profile, 8, k == 0x8000 ? 66 : 3);
  Put32(profile, 12, k == 1 ? 2 : 0);
  *size = 20;
  return Succeed();
}
