// The 16-bit style file calls (_lopen, _lclose, _llseek, _lread) over the handle-based ones.
#include <cstdint>

#include "win/windows.h"

namespace {

HANDLE HandleOf(HFILE f) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(f)); }

}  // namespace

HLCSAPI HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
  DWORD access;
  switch (iReadWrite & 0x3) {
    case OF_READ: access = GENERIC_READ; break;
    case OF_WRITE: access = GENERIC_WRITE; break;
    case OF_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return HFILE_ERROR;
  }
  DWORD share;
  switch (iReadWrite & 0x70) {
    case OF_SHARE_EXCLUSIVE: share = 0; break;
    case OF_SHARE_DENY_WRITE: share = FILE_SHARE_READ; break;
    case OF_SHARE_DENY_READ: share = FILE_SHARE_WRITE; break;
    case OF_SHARE_COMPAT:  // compatibility mode lets other openers in as the deny-none mode does
    case OF_SHARE_DENY_NONE: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return HFILE_ERROR;
  }
  HANDLE h = CreateFileA(lpPathName, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  return static_cast<HFILE>(reinterpret_cast<intptr_t>(h));
}

HLCSAPI HFILE WINAPI _lclose(HFILE hFile) { return CloseHandle(HandleOf(hFile)) ? 0 : HFILE_ERROR; }

HLCSAPI LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
  if (iOrigin != FILE_BEGIN && iOrigin != FILE_CURRENT && iOrigin != FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  DWORD pos = SetFilePointer(HandleOf(hFile), lOffset, nullptr, DWORD(iOrigin));
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return HFILE_ERROR;
  if (pos > 0x7FFFFFFF) {  // past what the answer can say
    SetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  return LONG(pos);
}

HLCSAPI UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
  DWORD got = 0;
  if (!ReadFile(HandleOf(hFile), lpBuffer, uBytes, &got, nullptr)) return UINT(HFILE_ERROR);
  return got;
}
