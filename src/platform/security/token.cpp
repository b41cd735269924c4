// Access tokens of the emulated user: process and thread tokens, impersonation, token queries.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "hlcs/security_test.h"
#include "internal/handle.h"
#include "internal/machine.h"
#include "security/security_internal.h"
#include "sysinfo/identity.h"
#include "win/kernel.h"
#include "win/winddiui.h"

namespace hlcs {
namespace {

// The process-wide identity set by HlcsSetProcessUser. An empty `who` means no override, and
// CurrentIdentity then asks the environment and the machine facts. Threads share this object, so
// `who` is read and written only under `lock`.
struct Override {
  std::mutex lock;
  std::optional<Identity> who;
};
Override& TheOverride() {
  // Allocated once and never deleted, so it stays usable for code that still runs while static
  // objects are destroyed at exit.
  static Override* o = new Override;
  return *o;
}

// The impersonation a thread holds after ImpersonateSelf, until RevertToSelf.
struct Impersonation {
  Identity who;
  SECURITY_IMPERSONATION_LEVEL level;
};
// Per thread, hence without a lock; empty means the thread acts as the process. The identity is a
// copy, so a later HlcsSetProcessUser does not change a thread that is already impersonating.
thread_local std::optional<Impersonation> tImpersonation;

// What a token handle refers to: a copy of an identity taken at opening, with the rights granted
// then. `access` holds specific rights only, since TokenAccess has mapped the generic ones.
struct TokenObject : KernelObject {
  Identity who;
  bool processIdentity = false;  // RevertToPrinterSelf: the thread acted as the process, not by impersonation
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  DWORD access = 0;
};

// The pseudo handles that GetCurrentProcess and GetCurrentThread return on Windows.
// OpenProcessToken and OpenThreadToken accept no other value.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// The access a token handle is opened with; generic rights map to the token's rights.
DWORD TokenAccess(DWORD desired) {
  static GENERIC_MAPPING mapping = {TOKEN_READ, STANDARD_RIGHTS_WRITE | 0xE0, STANDARD_RIGHTS_EXECUTE,
                                    TOKEN_ALL_ACCESS};
  // Tested before the mapping: with this bit set the other requested bits no longer matter.
  if (desired & MAXIMUM_ALLOWED) return TOKEN_ALL_ACCESS;
  // GENERIC_READ, for example, becomes TOKEN_READ, which contains TOKEN_QUERY, so such a handle
  // later passes Token(h, TOKEN_QUERY).
  MapGenericMask(&desired, &mapping);
  return desired;
}

BOOL OpenToken(Identity who, TOKEN_TYPE type, SECURITY_IMPERSONATION_LEVEL level, DWORD desired,
               PHANDLE out) {
  auto token = std::make_shared<TokenObject>();
  token->who = std::move(who);
  token->type = type;
  token->level = level;
  token->access = TokenAccess(desired);
  *out = RegisterHandle(std::move(token));
  return TRUE;
}

// Token - the token behind a handle when it grants `need`, else null with the last error set.
std::shared_ptr<TokenObject> Token(HANDLE h, DWORD need) {
  auto token = LookupHandle<TokenObject>(h);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Every bit of `need` must have been granted at opening; a `need` of 0 accepts any token handle.
  if ((token->access & need) != need) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return token;
}

}  // namespace

Identity CurrentIdentity() {
  {
    Override& o = TheOverride();
    std::lock_guard<std::mutex> hold(o.lock);
    // The copy is made while the lock is held, so a concurrent HlcsSetProcessUser cannot change
    // the string halfway through.
    if (o.who) return *o.who;
  }
  Identity who;
  const char* user = getenv("HLCS_USER");
  who.user = user && *user ? std::string(user) : MachineString("user");
  // HLCS_ADMIN "1" makes an administrator; any other value it holds (set to "0", or to no value it takes) does not.
  const char* admin = getenv("HLCS_ADMIN");
  who.admin = admin ? strcmp(admin, "1") == 0 : MachineInt("admin") != 0;
  return who;
}

Identity CallerIdentity() { return tImpersonation ? tImpersonation->who : CurrentIdentity(); }

// The order is relied on: GetTokenInformation reports entry 0 as the user and everything after it
// as groups. An administrator has four entries, anyone else three.
Principal PrincipalOf(const Identity& who) {
  Principal p;
  p.sids.push_back(UserSid(who.user));
  p.sids.push_back(WorldSid());
  p.sids.push_back(UsersSid());
  if (who.admin) p.sids.push_back(AdministratorsSid());
  return p;
}

bool Principal::Has(const SID* sid) const {
  size_t len = CheckedSidLength(sid, SECURITY_MAX_SID_SIZE);
  // A null or malformed SID has length 0 and matches nothing. Below, lengths are compared before
  // bytes, so memcmp never reads past either SID.
  if (!len) return false;
  for (const SidBytes& s : sids)
    if (s.size() == len && memcmp(s.data(), sid, len) == 0) return true;
  return false;
}

}  // namespace hlcs

// Null is judged like an empty name, and bytes that are not valid UTF-8 are refused whatever
// ValidUserName says of the converted text.
HLCSAPI BOOL HlcsUserNameValid(const char* user) {
  bool invalid = false;
  const std::u16string name = hlcs::FromUtf8(user ? user : "", &invalid);
  return !invalid && hlcs::ValidUserName(name);
}

HLCSAPI BOOL HlcsSetProcessUser(const char* user, int admin) {
  // Checked before anything is touched, so a refused name leaves the earlier override in force.
  if (user && !HlcsUserNameValid(user)) return FALSE;
  hlcs::Override& o = hlcs::TheOverride();
  std::lock_guard<std::mutex> hold(o.lock);
  if (!user) {
    // A null user drops the override, and `admin` is ignored.
    o.who.reset();
    return TRUE;
  }
  o.who = hlcs::Identity{user, admin != 0};
  return TRUE;
}

HLCSAPI BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  if (ProcessHandle != hlcs::kCurrentProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Uses the process's identity even while the calling thread impersonates; OpenThreadToken gives
  // the thread's.
  return hlcs::OpenToken(hlcs::CurrentIdentity(), TokenPrimary, SecurityAnonymous, DesiredAccess,
                         TokenHandle);
}

HLCSAPI BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf,
                                   PHANDLE TokenHandle) {
  (void)OpenAsSelf;  // the thread and the process act as the same user here
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  if (ThreadHandle != hlcs::kCurrentThread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // There is no fallback to the process token: a caller that gets ERROR_NO_TOKEN has to turn to
  // OpenProcessToken itself.
  if (!hlcs::tImpersonation) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  if (hlcs::tImpersonation->level == SecurityAnonymous) {
    SetLastError(ERROR_CANT_OPEN_ANONYMOUS);
    return FALSE;
  }
  return hlcs::OpenToken(hlcs::tImpersonation->who, TokenImpersonation, hlcs::tImpersonation->level,
                         DesiredAccess, TokenHandle);
}

HLCSAPI BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel) {
  if (ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Starts from the process's identity, not the thread's current one, so a second call replaces
  // the first instead of nesting, and one RevertToSelf ends both.
  hlcs::tImpersonation = hlcs::Impersonation{hlcs::CurrentIdentity(), ImpersonationLevel};
  return TRUE;
}

HLCSAPI BOOL WINAPI RevertToSelf(void) {
  hlcs::tImpersonation.reset();
  return TRUE;
}

// RevertToPrinterSelf - the thread goes on as the spooler's own account (the local system); the token returned
// stands for the client it acted for, for ImpersonatePrinterClient.
HLCSAPI HANDLE WINAPI RevertToPrinterSelf(void) {
  HANDLE token = nullptr;
  // This and the client's identity must be read before tImpersonation is overwritten below;
  // afterwards both would describe the SYSTEM identity.
  const bool impersonating = hlcs::tImpersonation.has_value();
  hlcs::OpenToken(hlcs::CallerIdentity(), TokenImpersonation, SecurityImpersonation, TOKEN_ALL_ACCESS, &token);
  if (auto object = hlcs::LookupHandle<hlcs::TokenObject>(token)) object->processIdentity = !impersonating;
  hlcs::tImpersonation = hlcs::Impersonation{hlcs::Identity{"SYSTEM", true}, SecurityImpersonation};
  return token;
}

// ImpersonatePrinterClient - the thread acts for the client of the token again; the token is closed.
HLCSAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE token) {
  auto object = hlcs::Token(token, 0);
  if (!object) return FALSE;
  // A client that was the process itself gets its thread state cleared rather than a copied
  // identity, so the thread follows later changes of the process user again.
  if (object->processIdentity) hlcs::tImpersonation.reset();
  else hlcs::tImpersonation = hlcs::Impersonation{object->who, SecurityImpersonation};
  // The handle is used up on success, so each token from RevertToPrinterSelf serves one call.
  // `object` still holds its own reference here.
  CloseHandle(token);
  return TRUE;
}

HLCSAPI BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                       LPVOID TokenInformation, DWORD TokenInformationLength,
                                       PDWORD ReturnLength) {
  if (!ReturnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto token = hlcs::Token(TokenHandle, TOKEN_QUERY);
  if (!token) return FALSE;
  if (TokenInformationClass != TokenUser && TokenInformationClass != TokenGroups) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The answer: the structure, then the SIDs its entries point at.
  hlcs::Principal p = hlcs::PrincipalOf(token->who);
  // For TokenGroups of an administrator, `first` is 1 and `count` 3. With 64-bit pointers the head
  // is 8 + 3 * 16 = 56 bytes and the SIDs take 12 + 16 + 16, so `need` is 100.
  size_t first = TokenInformationClass == TokenUser ? 0 : 1;
  size_t count = TokenInformationClass == TokenUser ? 1 : p.sids.size() - 1;
  size_t head = TokenInformationClass == TokenUser ? sizeof(TOKEN_USER)
                                                   : offsetof(TOKEN_GROUPS, Groups) + count * sizeof(SID_AND_ATTRIBUTES);
  size_t need = head;
  for (size_t i = first; i < first + count; ++i) need += p.sids[i].size();
  *ReturnLength = static_cast<DWORD>(need);
  // The needed length is already stored, so a caller can ask with a null buffer first, allocate
  // that much and call again.
  if (!TokenInformation || TokenInformationLength < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* out = static_cast<BYTE*>(TokenInformation);
  memset(out, 0, head);
  SID_AND_ATTRIBUTES* entries;
  if (TokenInformationClass == TokenUser) {
    entries = &reinterpret_cast<TOKEN_USER*>(out)->User;
  } else {
    DWORD n = static_cast<DWORD>(count);
    memcpy(out, &n, sizeof n);
    entries = reinterpret_cast<TOKEN_GROUPS*>(out)->Groups;
  }
  size_t at = head;
  for (size_t i = 0; i < count; ++i) {
    const hlcs::SidBytes& sid = p.sids[first + i];
    memcpy(out + at, sid.data(), sid.size());
    // Points into the caller's own buffer, so the entries hold only as long as that buffer stays
    // where it is.
    entries[i].Sid = out + at;
    entries[i].Attributes =
        first == 0 ? 0 : SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    at += sid.size();
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, LPBOOL IsMember) {
  if (!IsMember) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *IsMember = FALSE;
  if (!IsValidSid(SidToCheck)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  hlcs::Identity who;
  // Without a token the calling thread's identity is checked, impersonated or not; a given token
  // must be an impersonation token opened for TOKEN_QUERY.
  if (TokenHandle) {
    auto token = hlcs::Token(TokenHandle, TOKEN_QUERY);
    if (!token) return FALSE;
    if (token->type != TokenImpersonation) {
      SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
      return FALSE;
    }
    who = token->who;
  } else {
    who = hlcs::CallerIdentity();
  }
  *IsMember = hlcs::PrincipalOf(who).Has(static_cast<const SID*>(SidToCheck)) ? TRUE : FALSE;
  return TRUE;
}

namespace hlcs {

TokenCheck LookupTokenForCheck(HANDLE h) {
  TokenCheck out;
  auto token = Token(h, TOKEN_QUERY);
  if (!token) return out;
  if (token->type != TokenImpersonation) {
    SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
    return out;
  }
  // The levels are ordered, so this refuses just SecurityAnonymous.
  if (token->level < SecurityIdentification) {
    SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
    return out;
  }
  out.ok = true;
  out.who = token->who;
  return out;
}

// Who the calling thread and a token stand for, for the user's name, profile and folders.
std::u16string ThreadUserName() { return FromUtf8(CallerIdentity().user); }

// Needs no particular access right on the handle, unlike the queries that go through Token. `user`
// is left unchanged on failure.
bool TokenUserName(HANDLE token, std::u16string& user) {
  auto object = LookupHandle<TokenObject>(token);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  user = FromUtf8(object->who.user);
  return true;
}

}  // namespace hlcs
