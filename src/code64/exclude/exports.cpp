// The item interface's exports: argument checks, then the workers.
#include "caps_items.h"
#include "devmode_export.h"
#include "item_api.h"
#include "query_helpers.h"
#include "status_items.h"
#include "storage/global_mutex.h"

using hlcs::exc::SettingsSession;
namespace exc = hlcs::exc;

// HLCSDrvCheckAPIVer - the highest interface version of a printer; 0 for no name.
HLCS_EXPORT int32_t WINAPI HLCSDrvCheckAPIVer(const char* printer) { return exc::CheckApiVersion(printer); }

// HLCSDrvEnable - a session for a printer, the supported-item bitmaps built for its highest version; 0 on failure.
HLCS_EXPORT uint32_t WINAPI HLCSDrvEnable(const char* printer) {
  if (!printer || !*printer) return 0;
  // Version 0 is a printer whose interface supports nothing: the session opens with empty bitmaps.
  exc::CheckApiVersion(printer);
  exc::BuildSupportedItemBitmaps(exc::GetHighestApiVersion());
  return exc::OpenApiSession(printer);
}

// HLCSDrvDisable - frees a session; 1 always.
HLCS_EXPORT int32_t WINAPI HLCSDrvDisable(uint32_t session) {
  exc::CloseApiSession(session);
  return 1;
}

// HLCSDrvInit - the process-wide version from the caller's record; 0 for a zero switch or no record.
HLCS_EXPORT int32_t WINAPI HLCSDrvInit(int32_t enable, const void* record) {
  return exc::InitApiVersion(enable, static_cast<const exc::ApiInitRecord*>(record));
}

// HLCSDrvGetLastError - the session's last error; -1 for no session or below version 9.
HLCS_EXPORT int32_t WINAPI HLCSDrvGetLastError(uint32_t session) {
  return exc::GetApiLastError(exc::FindApiSession(session));
}

// HLCSDrvGetCaps - a capability under the global settings mutex; -1 (an internal error) when the mutex cannot be had.
HLCS_EXPORT int32_t WINAPI HLCSDrvGetCaps(uint32_t session, uint32_t id, void* buffer) {
  SettingsSession* s = exc::FindApiSession(session);
  if (!s) return -1;
  hlcs::core::GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return exc::SetApiLastError(s, exc::ApiError::Internal), -1;
  return exc::DispatchGetCaps(s, id, buffer);
}

// HLCSDrvGetStatus - a status item's record (its size without one); -1 on failure.
HLCS_EXPORT int32_t WINAPI HLCSDrvGetStatus(uint32_t session, uint32_t id, void* record, int32_t version) {
  SettingsSession* s = exc::FindApiSession(session);
  if (!s) return -1;
  if (!exc::IsApiItemSupported(exc::kStatusKind, id)) return exc::SetApiLastError(s, exc::ApiError::NotSupported), -1;
  return exc::GetStatusItem(s, id, static_cast<uint8_t*>(record), version);
}

// HLCSDrvSetStatus - a status item set as one transaction; -1 on failure.
HLCS_EXPORT int32_t WINAPI HLCSDrvSetStatus(uint32_t session, uint32_t id, void* record, uint8_t* changed, int32_t mode) {
  SettingsSession* s = exc::FindApiSession(session);
  if (!s) return -1;
  if (!exc::IsApiItemSupported(exc::kStatusKind, id)) return exc::SetApiLastError(s, exc::ApiError::NotSupported), -1;
  return exc::SetStatusItem(s, id, static_cast<uint8_t*>(record), changed, mode);
}

// HLCSDrvGetDevmode / HLCSDrvGetDevmodeEx - the session's job settings record (1,236 bytes), or -1.
HLCS_EXPORT int32_t WINAPI HLCSDrvGetDevmode(uint32_t session, uint32_t flags, void* out) {
  return exc::GetDevmodeForApi(exc::FindApiSession(session), flags, out);
}
HLCS_EXPORT int32_t WINAPI HLCSDrvGetDevmodeEx(uint32_t session, uint32_t flags, void* out, const void* in) {
  return exc::GetDevmodeExForApi(exc::FindApiSession(session), flags, out, in);
}

// HLCSDrvSaveQualityData / HLCSDrvRestoreQualityData - the session's quality copy; 1, or 0 without one.
HLCS_EXPORT int32_t WINAPI HLCSDrvSaveQualityData(uint32_t session) {
  return exc::SaveQualityData(exc::FindApiSession(session));
}
HLCS_EXPORT int32_t WINAPI HLCSDrvRestoreQualityData(uint32_t session) {
  return exc::RestoreQualityData(exc::FindApiSession(session));
}
