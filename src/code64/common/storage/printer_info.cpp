// Printer and driver information from the spooler, the session's cached printer facts and the
// operating-system, terminal-server and administrator tests.
#include "storage/printer_info.h"

#include <atomic>
#include <cstring>

#include "base/memory.h"
#include "storage/identity.h"
#include "storage/platform_services.h"
#include "win/security.h"

namespace hlcs::core {
namespace {

// Process-wide answers: 0 not yet asked, 1 yes, 2 no. Written with the same value by whichever
// thread asks first; atomic only so that such a race is well defined.
std::atomic<int> g_nt5{0};
std::atomic<int> g_terminalServer{0};

constexpr char16_t kProbeLibrary[] = u"TV00C150.dll";
constexpr char kProbeEntry[] = "_IsTSE_WMICOM_HLCS_Printer_Driver";

// FetchInfo - GetPrinterW's or GetPrinterDriverW's answer in a zero-filled block: one call when the answer fits
// a first block of kFirstTryBytes, else the size it asks for (again if it grew meanwhile).
constexpr DWORD kFirstTryBytes = 8192;
// The caller owns the returned block and frees it with FreeMem; null means the call failed or
// memory ran out.
template <typename Ask>
void* FetchInfo(Ask ask) {
  DWORD size = kFirstTryBytes;
  for (int attempt = 0; attempt < 4; ++attempt) {
    void* block = AllocZero(size);
    if (!block) return nullptr;
    DWORD needed = 0;
    if (ask(static_cast<LPBYTE>(block), size, &needed)) return block;
    FreeMem(block);
    // Only a "too small" answer that names a larger size is worth another try. If 8,192 bytes fail
    // and 9,000 are needed, the next block has 9,000; a needed size that does not grow would only
    // repeat the failure.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return nullptr;
    size = needed;
  }
  return nullptr;
}

// The suite test of older systems: VER_SUITE_TERMINAL under VER_AND.
int SuiteIsTerminal() {
  OSVERSIONINFOEXW info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  info.wSuiteMask = VER_SUITE_TERMINAL;
  // Only VER_SUITENAME is compared, so the zeroed version numbers in info play no part.
  DWORDLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&info, VER_SUITENAME, mask) ? 1 : 0;
}

// ProbeLibraryIn - loads the probe from a driver directory (ending in "\") and asks it.
int ProbeLibraryIn(const char16_t* directory) {
  char16_t path[kPathChars];
  size_t dir = 0, name = sizeof kProbeLibrary / sizeof kProbeLibrary[0];  // with the terminator
  while (directory && directory[dir]) ++dir;
  // The library name takes 13 characters with its terminator, so a directory of 247 characters
  // just fills the 260 and one of 248 is refused. An empty directory is refused too, because a
  // bare file name would send LoadLibraryW through its search path.
  if (dir == 0 || dir + name > kPathChars) return 0;
  std::memcpy(path, directory, dir * sizeof(char16_t));
  std::memcpy(path + dir, kProbeLibrary, name * sizeof(char16_t));
  HMODULE module = LoadLibraryW(path);
  if (!module) return 0;
  int answer = 0;
  // Only an answer of exactly 1 counts as yes; a missing entry leaves 0. The call must come before
  // FreeLibrary, which may unload the code it runs.
  if (auto probe = reinterpret_cast<int (*)()>(GetProcAddress(module, kProbeEntry))) answer = probe() == 1;
  FreeLibrary(module);
  return answer;
}

// Releases what the administrator test holds, on every way out.
struct AdminTestState {
  bool impersonated = false;
  HANDLE token = nullptr;
  PSID admins = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Each release is guarded by its member, so a return at any step frees just what was obtained by
  // then. The descriptor points at the ACL and the SID, so all three have to live until the access
  // check is over.
  ~AdminTestState() {
    if (acl) LocalFree(acl);
    if (sd) LocalFree(sd);
    if (admins) FreeSid(admins);
    if (token) CloseHandle(token);
    if (impersonated) RevertToSelf();
  }
};

// Builds a descriptor that grants access to the Administrators group alone and asks whether the
// token would get in. Unlike a plain look through the token's groups, this answers no when the
// group is present for denial only, as in a filtered token.
int RunAdminTest() {
  AdminTestState st;
  // AccessCheck accepts only an impersonation token, which this call gives the thread.
  st.impersonated = ImpersonateSelf(SecurityImpersonation) != FALSE;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &st.token)) {
    // Reset after a failure, so the destructor never closes a handle that was not obtained.
    st.token = nullptr;
    if (GetLastError() != ERROR_NO_TOKEN) return 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &st.token)) {
      st.token = nullptr;
      return 0;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &st.admins)) {
    st.admins = nullptr;
    return 0;
  }
  // The 16 bytes are the ACL header (8) plus the entry's header and access mask (8); the SID
  // follows them. This SID has two sub-authorities and takes 16 bytes, which makes 32 in all.
  DWORD aclSize = GetLengthSid(st.admins) + 16;
  st.acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  st.sd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  if (!st.acl || !st.sd) return 0;
  // Owner and group are set because AccessCheck rejects a descriptor without them.
  if (!InitializeSecurityDescriptor(st.sd, SECURITY_DESCRIPTOR_REVISION) ||
      !InitializeAcl(st.acl, aclSize, ACL_REVISION2) || !AddAccessAllowedAce(st.acl, ACL_REVISION2, 3, st.admins) ||
      !SetSecurityDescriptorDacl(st.sd, TRUE, st.acl, FALSE) ||
      !SetSecurityDescriptorOwner(st.sd, st.admins, FALSE) || !SetSecurityDescriptorGroup(st.sd, st.admins, FALSE) ||
      !IsValidSecurityDescriptor(st.sd))
    return 0;
  // Read is 1, write 2, execute 0 and all 3. The entry grants 3 and the check below asks for 1, so
  // a member of the group passes.
  GENERIC_MAPPING mapping = {1, 2, 0, 3};
  PRIVILEGE_SET privileges;
  std::memset(&privileges, 0, sizeof privileges);
  DWORD privilegesSize = sizeof privileges, granted = 0;
  BOOL status = FALSE;
  // The return value tells only whether the check could be made; the verdict is in status.
  if (!AccessCheck(st.sd, st.token, 1, &mapping, &privileges, &privilegesSize, &granted, &status)) return 0;
  return status ? 1 : 0;
}

}  // namespace

// The strings the structure points to lie in the same block, so they end when the caller frees it.
void* GetDriverInfo(HANDLE printer, DWORD level) {
  return FetchInfo([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(printer, nullptr, level, b, n, need); });
}

OpenDriverFacts::~OpenDriverFacts() { FreeMem(info); }

// The result is borrowed from the session's open facts and must not be freed; null when no such
// facts are set or the spooler gave none.
const DRIVER_INFO_3W* OpenDriverInfo(const SettingsSession* s) {
  OpenDriverFacts* facts = s && s->work ? s->work->openDriverFacts : nullptr;
  if (!facts) return nullptr;
  if (!facts->fetched) {
    facts->info = GetDriverInfo(facts->printer, 3);
    // Set even when the fetch failed, so the spooler is asked only once for these facts.
    facts->fetched = true;
  }
  return static_cast<const DRIVER_INFO_3W*>(facts->info);
}

void* GetPrinterInfo(HANDLE printer, DWORD level) {
  return FetchInfo([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, level, b, n, need); });
}

// The copy is the caller's to free with FreeMem. It is needed because the name lies inside the
// block released below.
char16_t* GetPrinterNameCopy(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (!info) return nullptr;
  char16_t* copy = nullptr;
  if (info->pPrinterName) {
    size_t n = 0;
    while (info->pPrinterName[n]) ++n;
    if ((copy = static_cast<char16_t*>(AllocZero((n + 1) * sizeof(char16_t)))))
      std::memcpy(copy, info->pPrinterName, n * sizeof(char16_t));
  }
  FreeMem(info);
  return copy;
}

// Fills a view of the session's copy without asking the spooler. Fields not assigned here are
// zero, and the pointers still belong to the session, so they must not be freed or used after it.
bool SessionPrinterInfo(const SettingsSession* s, PRINTER_INFO_2W* out) {
  if (!s || !s->work || !s->work->printerInfo || !out) return false;
  const PrinterInfoCopy* c = s->work->printerInfo;
  std::memset(out, 0, sizeof *out);
  out->pServerName = c->serverName;
  out->pPrinterName = c->printerName;
  out->pShareName = c->shareName;
  out->pDriverName = c->driverName;
  out->Attributes = c->attributes;
  out->pDevMode = reinterpret_cast<LPDEVMODEW>(c->devmode);
  return true;
}

// Works like SessionPrinterInfo, with only the driver, help and data file paths filled in.
bool SessionDriverInfo(const SettingsSession* s, DRIVER_INFO_3W* out) {
  if (!s || !s->work || !s->work->driverInfo || !out) return false;
  const DriverInfoCopy* c = s->work->driverInfo;
  std::memset(out, 0, sizeof *out);
  out->pDriverPath = c->driverPath;
  out->pHelpFile = c->helpFile;
  out->pDataFile = c->dataFile;
  return true;
}

// Returns the matching bits themselves, not 1. The first successful fetch is kept in the work
// area, so later changes to the printer go unseen; a failed fetch answers 0 and is tried again
// next time.
DWORD HasPrinterAttribute(SettingsSession* s, DWORD mask) {
  if (!s || !s->work) return 0;
  SessionWorkArea* w = s->work;
  if (!w->attributesKnown) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(s->printer, 2));
    if (!info) return 0;
    w->attributes = info->Attributes;
    w->attributesKnown = 1;
    // The identity is cached from the same fetch, before the block holding its strings is freed.
    CachePrinterIdentity(s, info);
    FreeMem(info);
  }
  return mask & w->attributes;
}

int IsBidiEnabledPrinter(SettingsSession* s) { return HasPrinterAttribute(s, PRINTER_ATTRIBUTE_ENABLE_BIDI) ? 1 : 0; }

int IsConnectionPrinter(SettingsSession* s) {
  if (!s || !s->work) return 0;
  SessionWorkArea* w = s->work;
  // 0 means not yet known, 1 a connection, 2 not one. A failed fetch below stays 0, so the next
  // call asks again.
  if (w->connectionState) return w->connectionState == 1;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(s->printer, 2));
  if (!info) return 0;
  CachePrinterIdentity(s, info);
  int answer = HasServerName(info);
  w->connectionState = answer ? 1 : 2;
  FreeMem(info);
  return answer;
}

int IsConnectionPrinterOfHandle(HANDLE printer) { return IsConnectionByHandle(printer); }

int IsConnectionByHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  int answer = HasServerName(info);
  FreeMem(info);
  return answer;
}

int IsConnectionByInfo(const PRINTER_INFO_2W* info) { return HasServerName(info); }

// Only the pointer is tested, so an empty server name also counts as a connection.
int HasServerName(const PRINTER_INFO_2W* info) { return info && info->pServerName ? 1 : 0; }

BOOL GetOsVersion(OSVERSIONINFOW* info) {
  if (!info) return FALSE;
  std::memset(info, 0, sizeof *info);
  // GetVersionExW fails unless the size is filled in first.
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(info);
}

int IsNt5OrLater() {
  if (g_nt5 == 0) {
    OSVERSIONINFOW v;
    // A failed version query is kept as "no" as well.
    g_nt5 = (GetOsVersion(&v) && v.dwMajorVersion >= 5) ? 1 : 2;
  }
  return g_nt5 == 1;
}

int IsVistaOrLater() {
  OSVERSIONINFOW v;
  return GetOsVersion(&v) && v.dwMajorVersion > 5;
}

int IsWin9x() {
  OSVERSIONINFOW v;
  return GetOsVersion(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// Windows 95 is 4.0, 98 is 4.10 and Me is 4.90, so a minor version other than 0 tells the later
// two apart.
int IsWin98OrMe() {
  OSVERSIONINFOW v;
  return GetOsVersion(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion != 0;
}

int IsServer2003OrVistaLater() {
  OSVERSIONINFOEXW v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return 0;
  if (v.dwMajorVersion >= 6) return 1;
  // Version 5.2 is shared by Server 2003 and the 64-bit Windows XP; the product type, found only
  // in the extended structure, excludes the workstation.
  return v.dwMajorVersion == 5 && v.dwMinorVersion == 2 && v.wProductType != VER_NT_WORKSTATION;
}

int IsTerminalServerDriver(HANDLE printer) { return ProbeTerminalServerDriver(printer, nullptr); }

// Without a printer, or on older systems, the suite test decides; otherwise the probe library in
// the printer's driver directory does, and a library that does not load means 0.
int ProbeTerminalServerDriver(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
  if (!printer || !IsServer2003OrVistaLater()) return SuiteIsTerminal();
  char16_t dir[kPathChars];
  return ProbeLibraryIn(GetDriverDirOfPrinterEx(printer, dir, kPathChars, driverInfo));
}

int IsTerminalServerCached(HANDLE printer) { return IsTerminalServerDriverCached(printer, nullptr); }

// The first answer holds for the whole process, whatever printer later calls pass, until
// ForgetPlatformAnswers clears it.
int IsTerminalServerDriverCached(HANDLE printer, const DRIVER_INFO_3W* driverInfo) {
  if (g_terminalServer == 0) g_terminalServer = ProbeTerminalServerDriver(printer, driverInfo) ? 1 : 2;
  return g_terminalServer == 1;
}

int IsUserAdmin() {
  try {
    return RunAdminTest();
  } catch (...) {
    return 0;  // the holder has released everything and reverted the impersonation
  }
}

// The test runs when there is no work area or adminCheck is 1. Otherwise 1 is returned untested,
// so it does not prove that the user is an administrator.
int CheckAdminIfNeeded(const SettingsSession* s) {
  if (!s || !s->work || s->work->adminCheck == 1) return IsUserAdmin();
  return 1;
}

// Clears the process-wide answers only; attributes and connection state cached in a session's work
// area stay.
void ForgetPlatformAnswers() {
  g_nt5 = 0;
  g_terminalServer = 0;
}

}  // namespace hlcs::core
