// Host interface of the emulated print servers' file trees: a thread's drives mapped to a server's own tree while
// that server's work (its spooler calling a driver, its server product serving files) runs on the thread.
#pragma once

#include <stddef.h>

#include "win/types.h"

// HlcsEnterServerTree - maps the calling thread's drives (C:, D:, ...) to the tree of the emulated print server
// (1 to 15 characters without \, / or ,; any case), or back to this machine's own drives for NULL or "". UNC
// paths, the registry and the spooler's store are not affected. Answers a cookie for HlcsLeaveServerTree, or -1
// with the last error set (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND without a root, ERROR_NOT_ENOUGH_MEMORY).
HLCSAPI int HlcsEnterServerTree(const char* server);
// HlcsLeaveServerTree - puts back the mapping that was in force when the cookie was given; mappings entered
// after it go as well. A cookie already left does nothing; cookies belong to the thread that got them.
HLCSAPI void HlcsLeaveServerTree(int cookie);
// HlcsGetServerTree - the host folder that holds the server's drive folders ("<that>/c" is its C:), whether or
// not it exists yet; NULL or "" gives the root. Its length, or -1 for a bad name, no root or a short buffer.
HLCSAPI int HlcsGetServerTree(const char* server, char* out, size_t size);
// HlcsCurrentServerTree - the folder name of the server the calling thread's drives map to (lower case, other
// characters than letters, digits, '_' and '-' as %XX), "" for this machine's own; valid until the thread's
// next call.
HLCSAPI const char* HlcsCurrentServerTree(void);

#ifdef __cplusplus
namespace hlcs {

// ServerTreeScope - the thread's drives map to a server's tree (or this machine's own, for NULL or "") for the
// scope's life; however the scope ends, the mapping before it comes back.
class ServerTreeScope {
 public:
  explicit ServerTreeScope(const char* server) : cookie_(HlcsEnterServerTree(server)) {}
  ~ServerTreeScope() {
    if (cookie_ >= 0) HlcsLeaveServerTree(cookie_);
  }
  ServerTreeScope(const ServerTreeScope&) = delete;
  ServerTreeScope& operator=(const ServerTreeScope&) = delete;
  // False when the mapping could not be switched (the last error tells why); the thread then maps as before.
  bool ok() const { return cookie_ >= 0; }

 private:
  int cookie_;
};

}  // namespace hlcs
#endif
