// Copying, moving and deleting files; creating and removing folders.
//
// Links found in the root are never followed by a delete: DeleteFileW and RemoveDirectoryW remove
// the link itself, so a link cannot make them reach outside the folder they were given.
// Moves and deletes are what clean-ups and undos run, often in destructors: memory they cannot have fails them with
// ERROR_NOT_ENOUGH_MEMORY instead of an exception.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "file/file_internal.h"
#include "internal/export_guard.h"
#include "win/kernel.h"

using namespace hlcs::file;

namespace {

// True when the folder holds nothing but the attribute store.
bool FolderIsEmpty(const std::string& host) {
  DIR* d = opendir(host.c_str());
  if (!d) return false;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || strcmp(e->d_name, kAttrStoreName) == 0)
      continue;
    empty = false;
    break;
  }
  closedir(d);
  return empty;
}

// The host path a Windows name gets when created: its folder found as MapPath finds it, and the
// last component spelt as the caller spelt it (a rename that changes only the case needs this).
bool CallerSpelling(LPCWSTR name, const std::string& mapped, std::string& out) {
  std::u16string full;
  if (!hlcs::FullWinPath(name, full)) return false;
  size_t sep = full.find_last_of(u'\\');
  if (sep == std::u16string::npos || sep + 1 >= full.size()) return false;
  out = ParentOf(mapped) + "/" + hlcs::ToUtf8(full.substr(sep + 1));
  return true;
}

// Copies the bytes of one descriptor to another; false with the last error set.
bool CopyBytes(int from, int to, const std::string& toHost) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        SetErrnoError(w < 0 ? errno : EIO, toHost);
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

HLCSAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  std::string src, dst;
  if (!MapFilePath(lpExistingFileName, src) || !MapFilePath(lpNewFileName, dst)) return FALSE;
  bool existed = false;
  auto in = OpenFileObject(src, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, existed);
  if (!in) return FALSE;
  struct stat srcSt;
  if (fstat(in->fd, &srcSt) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD srcStored = StoredAttributes(src, false);
  bool srcReadOnly = IsReadOnlyMode(srcSt);

  // An existing target must be replaceable: not asked to be kept, not read-only, not hidden.
  struct stat dstSt;
  if (stat(dst.c_str(), &dstSt) == 0) {
    if (bFailIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(dstSt.st_mode) || IsReadOnlyMode(dstSt) ||
        (StoredAttributes(dst, false) & FILE_ATTRIBUTE_HIDDEN)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  DWORD createBits = srcStored & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
  auto out = OpenFileObject(dst, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                            createBits, existed);
  if (!out) return FALSE;
  if (!CopyBytes(in->fd, out->fd, dst)) {
    DWORD err = GetLastError();
    unlink(dst.c_str());
    MoveAttributes(dst, "");
    SetLastError(err);
    return FALSE;
  }
  // The copy carries the source's times and attributes.
  struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
  futimens(out->fd, times);
  StoreAttributes(dst, false, srcStored);
  if (srcReadOnly) fchmod(out->fd, srcSt.st_mode & 07555);
  return TRUE;
}

namespace {

BOOL MoveFileAt(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (dwFlags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string src, dst;
  if (!MapFilePath(lpExistingFileName, src) || !MapFilePath(lpNewFileName, dst)) return FALSE;
  struct stat srcSt, dstSt;
  if (lstat(src.c_str(), &srcSt) != 0) {
    SetErrnoError(errno, src);
    return FALSE;
  }
  bool srcIsDir = S_ISDIR(srcSt.st_mode);
  if (!srcIsDir && DeleteDenied(src)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (lstat(dst.c_str(), &dstSt) == 0) {
    if (dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino) {
      // The same entry under another case: rename to the caller's spelling.
      std::string spelt;
      if (!CallerSpelling(lpNewFileName, dst, spelt) || spelt == src) return TRUE;
      if (rename(src.c_str(), spelt.c_str()) != 0) {
        SetErrnoError(errno, spelt);
        return FALSE;
      }
      MoveAttributes(src, spelt);
      return TRUE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (srcIsDir || S_ISDIR(dstSt.st_mode) || IsReadOnlyMode(dstSt)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (DeleteDenied(dst)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  if (rename(src.c_str(), dst.c_str()) != 0) {
    SetErrnoError(errno == ENOENT ? ENOTDIR : errno, dst);
    return FALSE;
  }
  MoveAttributes(src, dst);
  return TRUE;
}

}  // namespace

HLCSAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return hlcs::Guarded<BOOL>(FALSE, [&] { return MoveFileAt(lpExistingFileName, lpNewFileName, dwFlags); });
}

HLCSAPI BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

namespace {

BOOL DeleteFileAt(LPCWSTR lpFileName) {
  std::string host;
  if (!MapFilePath(lpFileName, host)) return FALSE;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (DeleteDenied(host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(host.c_str()) != 0) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  MoveAttributes(host, "");
  return TRUE;
}

}  // namespace

HLCSAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  return hlcs::Guarded<BOOL>(FALSE, [&] { return DeleteFileAt(lpFileName); });
}

HLCSAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string host;
  if (!MapFilePath(lpPathName, host)) return FALSE;
  if (mkdir(host.c_str(), 0777) != 0) {
    if (errno == EEXIST)
      SetLastError(ERROR_ALREADY_EXISTS);
    else
      SetErrnoError(errno == ENOENT ? ENOTDIR : errno, host);
    return FALSE;
  }
  StoreAttributes(host, true, 0);  // forget a row left by an entry of that name removed outside the layer
  return TRUE;
}

namespace {

BOOL RemoveDirectoryAt(LPCWSTR lpPathName) {
  std::string host;
  if (!MapFilePath(lpPathName, host)) return FALSE;
  std::u16string win;
  if (hlcs::HostToWinPath(host, win) && win.size() <= 3) {
    SetLastError(ERROR_ACCESS_DENIED);  // a drive root
    return FALSE;
  }
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
      SetErrnoError(errno, host);
      return FALSE;
    }
    MoveAttributes(host, "");
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (!FolderIsEmpty(host)) {
    SetLastError(ERROR_DIR_NOT_EMPTY);
    return FALSE;
  }
  unlink((host + "/" + kAttrStoreName).c_str());
  if (rmdir(host.c_str()) != 0) {
    SetErrnoError(errno, host);
    return FALSE;
  }
  MoveAttributes(host, "");
  return TRUE;
}

}  // namespace

HLCSAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  return hlcs::Guarded<BOOL>(FALSE, [&] { return RemoveDirectoryAt(lpPathName); });
}
