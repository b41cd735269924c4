// Job credentials: the encoded forms the job-code library gives for the job's user code, names and passwords,
// written into the job's settings at document start. Values never leave this file but into their settings.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "devmode/job_code.h"
#include "job_settings.h"
#include "jobcode_abi.h"
#include "record/access.h"
#include "record/features.h"
#include "record/setting_ids.h"
#include "rules/predicates.h"
#include "storage/identity.h"
#include "storage/loaded_library.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "win/spooler_jobs.h"

namespace hlcs::gr {
namespace {

namespace S = core::Setting;

// The kinds asked for at job start: 1 to 5 and 8 to 11 (not the telephone number and line).
constexpr uint32_t kJobStartMask = 0x389F;
constexpr WORD kVersions[] = {kJobCodeInterfaceOps, 0};
using core::kPrinterNameChars;
constexpr uint32_t kKindTelLine = 7, kKindAuthUser = 9, kKindAuthPassword = 10, kKindAuthKey = 11;
constexpr uint32_t kFirstDriverItem = 256, kLastDriverItem = 258;
constexpr uint32_t kLocalBytes = 400;
// The two-stage password: its work buffers, the output buffer and the longest result kept.
constexpr uint32_t kPasswordWorkBytes = 512, kPasswordOutBytes = 257, kPasswordLongest = 256;
constexpr uint32_t kParameterTextBytes = 258;
// Bit 1 of the process flag word opens the attribute branch; no library of the system sets it.
constexpr uint32_t kProcessFlags = 0, kProcessFlagAttributes = 0x2;
constexpr uint32_t kLongestCheckedChars = 128;
constexpr int kFailed = -1;

// StoreText - an ANSI text into a text setting, cut to the field's size with its terminator within it.
void StoreText(core::SettingsSession* s, uint32_t id, const char* text) {
  core::SettingRow* row = core::FindSettingById(s, id);
  if (!row || row->Size() == 0) return;
  std::vector<char> field(row->Size(), 0);
  std::memcpy(field.data(), text, strnlen(text, field.size() - 1));
  core::WriteSetting(s, row, reinterpret_cast<uintptr_t>(field.data()));
  std::memset(field.data(), 0, field.size());
}

// EncodeOneCredential - the library's text of a kind as ANSI (at most bytes / 2 bytes with the terminator);
// false when the library holds none or the read fails.
bool EncodeOneCredential(const JobCodeOps* ops, JOBCODE_HANDLE handle, uint32_t kind, uint32_t bytes, char* out) {
  DWORD needed = 0;
  DWORD rc = ops->JobCodeGetItem(handle, kind, kJobCodeKindText, nullptr, 0, &needed);
  if (rc == kJobCodeNoValue || needed == 0 || bytes > kLocalBytes) return false;
  char16_t local[kLocalBytes / 2] = {};
  if (core::ReadJobCodeValue(ops, handle, kind, kJobCodeKindText, reinterpret_cast<uint8_t*>(local), bytes, needed))
    return false;
  std::memset(out, 0, bytes / 2);
  core::WideToAnsi(local, out, int(bytes / 2));
  out[bytes / 2 - 1] = 0;
  std::memset(local, 0, sizeof local);
  return true;
}

// GetJobCodeValue - an item's wide text of at most `bytes` bytes; 0, a library code, or -1.
int GetJobCodeValue(const JobCodeOps* ops, uint32_t item, uint32_t bytes, char16_t* wide, JOBCODE_HANDLE handle) {
  wide[0] = 0;
  DWORD flags = 0;
  if (DWORD rc = ops->JobCodeGetItemInfo(handle, item, &flags)) return int(rc);
  if (!(flags & kJobCodeItemHasValue)) return kFailed;
  DWORD needed = 0;
  DWORD rc = ops->JobCodeGetItem(handle, item, kJobCodeKindText, nullptr, 0, &needed);
  if ((rc != kJobCodeOk && rc != kJobCodeMoreData) || needed == 0) return kFailed;
  return int(core::ReadJobCodeValue(ops, handle, item, kJobCodeKindText, reinterpret_cast<uint8_t*>(wide), bytes, needed));
}

// IsAuthenticationSecureMode - bit 0 of the printer data DWORD "AuthenticationSecureMode".
bool IsAuthenticationSecureMode(HANDLE printer) {
  DWORD type = 0, value = 0, needed = 0;
  std::u16string name = u"AuthenticationSecureMode";
  return GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) ==
             ERROR_SUCCESS &&
         needed == sizeof value && (value & 1);
}

// SetJobCodeParameters - the parameters of a context of the type; 0 or an error.
int SetJobCodeParameters(DWORD type, const JobCodeContextOps* ctx, const JobCodeOps* ops, JOBCODE_CONTEXT context,
                         JOBCODE_HANDLE handle) {
  if (type == kJobCodeContextPlain) return 0;
  std::vector<char16_t> user(kParameterTextBytes / 2, 0), key(kParameterTextBytes / 2, 0);
  int rc = 0;
  if (type == kJobCodeContextSecure) {
    if ((rc = GetJobCodeValue(ops, kKindAuthUser, kParameterTextBytes, user.data(), handle)) == 0 &&
        (rc = GetJobCodeValue(ops, kKindAuthKey, kParameterTextBytes, key.data(), handle)) == 0) {
      JobCodeUserKeyParameters p{reinterpret_cast<LPCWSTR>(user.data()), reinterpret_cast<LPCWSTR>(key.data())};
      rc = int(ctx->JobCodeSetParameters(context, kJobCodeParameterUserKey, &p, sizeof p));
    }
  }
  std::fill(user.begin(), user.end(), u'\0');
  std::fill(key.begin(), key.end(), u'\0');
  return rc;
}

// TransformWithJobCode - the context's transform of the input into output (cut to outSize - 1 bytes and a
// terminator); the length copied, or -1.
int TransformWithJobCode(const void* in, uint32_t inLength, uint8_t* out, uint32_t outSize,
                         const JobCodeContextOps* ctx, JOBCODE_CONTEXT context) {
  DWORD needed = 0;
  ctx->JobCodeTransform(context, in, inLength, nullptr, 0, &needed);
  if (needed == 0 || needed > core::kJobCodeMostBytes) return kFailed;
  std::vector<uint8_t> buffer(size_t(needed) + 1, 0);
  DWORD length = 0;
  DWORD rc = ctx->JobCodeTransform(context, in, inLength, buffer.data(), needed + 1, &length);
  int result = kFailed;
  if (rc == kJobCodeOk) {
    uint32_t n = std::min<uint32_t>(std::min<uint32_t>(length, needed), outSize - 1);
    std::memcpy(out, buffer.data(), n);
    out[n] = 0;
    result = int(n);
  }
  std::fill(buffer.begin(), buffer.end(), uint8_t(0));
  return result;
}

// EncodeAuthPassword - the password transformed by a context of the printer's mode, then written as text by a
// context of type 1, into out (kPasswordOutBytes bytes); 0, a library code or -1.
int EncodeAuthPassword(HANDLE printer, char* out, const JobCodeContextOps* ctx, const JobCodeOps* ops,
                       JOBCODE_HANDLE handle) {
  const DWORD type = IsAuthenticationSecureMode(printer) ? kJobCodeContextSecure : kJobCodeContextPlain;
  JOBCODE_CONTEXT context = 0;
  if (DWORD rc = ctx->JobCodeCreateContext(type, &context)) return int(rc);
  std::vector<char> ansi(kPasswordWorkBytes, 0);
  std::vector<char16_t> wide(kPasswordWorkBytes / 2, 0);
  int rc = SetJobCodeParameters(type, ctx, ops, context, handle);
  if (rc == 0) rc = GetJobCodeValue(ops, kKindAuthPassword, kPasswordWorkBytes, wide.data(), handle);
  int first = kFailed;
  if (rc == 0) {
    core::WideToAnsi(wide.data(), ansi.data(), int(ansi.size()));
    ansi.back() = 0;
    first = TransformWithJobCode(ansi.data(), uint32_t(strnlen(ansi.data(), ansi.size())),
                                 reinterpret_cast<uint8_t*>(wide.data()), kPasswordWorkBytes, ctx, context);
  }
  ctx->JobCodeReleaseContext(context);
  if (rc == 0 && first > 0) {
    if (DWORD created = ctx->JobCodeCreateContext(kJobCodeContextText, &context)) {
      rc = int(created);
    } else {
      std::fill(ansi.begin(), ansi.end(), '\0');
      int second = TransformWithJobCode(wide.data(), uint32_t(first), reinterpret_cast<uint8_t*>(ansi.data()),
                                        kPasswordWorkBytes, ctx, context);
      ctx->JobCodeReleaseContext(context);
      if (second < 0) {
        rc = kFailed;
      } else {
        uint32_t n = std::min<uint32_t>(uint32_t(second), kPasswordLongest);
        std::memcpy(out, ansi.data(), n);
        out[n] = 0;
      }
    }
  } else if (rc == 0) {
    rc = kFailed;
  }
  std::fill(ansi.begin(), ansi.end(), '\0');
  std::fill(wide.begin(), wide.end(), u'\0');
  return rc;
}

// IsValidEncodedCredential - every byte allowed in a name (class 1 for the user name, which takes no DBCS lead
// byte; class 2 for the others).
bool IsValidEncodedCredential(const char* text, uint32_t kind) {
  const int cls = kind == kKindAuthUser ? 1 : 2;
  for (const char* p = text; *p; ++p) {
    if (!core::IsValidNameChar(uint32_t(int32_t(static_cast<signed char>(*p))), cls)) return false;
    if (kind == kKindAuthUser && IsDBCSLeadByte(BYTE(*p))) return false;
  }
  return true;
}

// HasJobUser - the job's owner (unless the spooler reports "UNKNOWN"), else the logged-on user, exists.
bool HasJobUser(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    std::vector<BYTE> info(needed);
    if (GetJobW(printer, jobId, 1, info.data(), needed, &needed)) {
      auto* job = reinterpret_cast<const JOB_INFO_1W*>(info.data());
      if (job->pUserName && job->pUserName[0] && std::u16string_view(job->pUserName) != u"UNKNOWN") return true;
    }
  }
  char16_t user[257] = {};
  DWORD chars = 257;
  return GetUserNameW(user, &chars) && user[0];
}

// The library and the interfaces taken from it, given back and unloaded at the end of the step.
struct JobCodeUse {
  explicit JobCodeUse(const char16_t* path) : module(path) {}
  ~JobCodeUse() {
    if (dispose && contexts) dispose(contexts);
    if (dispose && ops) dispose(ops);
  }
  core::LoadedLibrary module;
  PFN_JCDisposeInterface dispose = nullptr;
  const JobCodeOps* ops = nullptr;
  const JobCodeContextOps* contexts = nullptr;
  WORD version = 0;
};

// AttributeLocks - attribute 9 of the open handle (bit 0x100: the authentication items are locked); 0 when it
// cannot be read.
DWORD AttributeLocks(const JobCodeUse& lib, JOBCODE_HANDLE handle) {
  lib.ops->JobCodeSetAccessMode(handle, kJobCodeAccessAttributes, 0);
  DWORD value = 0, needed = 0;
  if (lib.ops->JobCodeGetAttribute(handle, kJobCodeAttributeItemLocks, 1, kJobCodeKindDword, &value, sizeof value,
                                   &needed) != kJobCodeOk)
    value = 0;
  lib.ops->JobCodeSetAccessMode(handle, 0, kJobCodeAccessAttributes);
  return value;
}

// StoreCredentials - the rows of the mask read from the open handle into their settings; true when any setting
// took a value of the library.
bool StoreCredentials(core::SettingsSession* s, HANDLE printer, const JobCodeUse& lib, JOBCODE_HANDLE handle,
                      uint32_t mask, bool group0, bool attributes) {
  bool userStored = false, stored = false;
  for (const core::JobCodeItemRow& row : core::JobCodeItemRows()) {
    const uint32_t kind = row.item;
    if (!(row.mask & mask) || (kind >= kFirstDriverItem && kind <= kLastDriverItem)) continue;
    const bool authentication = kind >= kKindAuthUser && kind <= kKindAuthKey;
    if (authentication && !group0) continue;
    if (attributes && kind == kKindAuthUser) core::ClearJobInfoFieldByKind(s, kind);
    if (attributes && kind == kKindAuthPassword) {
      core::ClearJobInfoFieldByKind(s, kind);
      if (!userStored) continue;
    }
    const uint32_t bytes = row.chars * 2;
    char text[kLocalBytes] = {};
    if (!EncodeOneCredential(lib.ops, handle, kind, bytes, text)) continue;
    stored = true;
    if (kind == kKindTelLine) {
      core::SetSetting(s, S::pdmTelLine, uint64_t(std::strtoul(text, nullptr, 10)));
    } else if (kind == kKindAuthPassword) {
      char encoded[kPasswordOutBytes] = {};
      if (lib.contexts && EncodeAuthPassword(printer, encoded, lib.contexts, lib.ops, handle) != 0) encoded[0] = 0;
      const bool valid = !attributes || (IsValidEncodedCredential(encoded, kind) &&
                                         strnlen(encoded, sizeof encoded) <= kLongestCheckedChars);
      if (valid) {
        StoreText(s, row.setting, encoded);
      } else {
        core::ClearJobInfoFieldByKind(s, kKindAuthUser);
      }
      std::memset(encoded, 0, sizeof encoded);
    } else if (!(attributes && kind == kKindAuthUser) ||
               (IsValidEncodedCredential(text, kind) && strnlen(text, sizeof text) <= kLongestCheckedChars)) {
      StoreText(s, row.setting, text);
      if (kind == kKindAuthUser) userStored = true;
    }
    std::memset(text, 0, sizeof text);
  }
  return stored;
}

int EncodeJobCredentialsWorker(core::SettingsSession* s, HANDLE printer, DWORD jobId, uint32_t mask, bool& taken) {
  auto* name = static_cast<char16_t*>(core::AllocZero(kPrinterNameChars * sizeof(char16_t)));
  auto* info = static_cast<PRINTER_INFO_2W*>(core::GetPrinterInfo(printer, 2));
  int result = 0;
  if (name && info) {
    char16_t path[core::kPathChars] = {};
    core::DriverDirFile(path, core::kPathChars, kJobCodeLibraryFile, printer);
    JobCodeUse lib(path);
    auto get = lib.module.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
    lib.dispose = lib.module.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport);
    const bool group0 = core::IsFeatureAvailable(s, 0, 0) != 0;
    bool ready = get && lib.dispose;
    if (ready) {
      ready = false;
      for (const WORD* v = kVersions; *v && !ready; ++v) {
        const void* table = nullptr;
        lib.version = *v;
        ready = get(*v, &table) == kJobCodeOk && table;
        if (ready) lib.ops = static_cast<const JobCodeOps*>(table);
      }
    }
    if (ready && group0 && lib.version >= kJobCodeInterfaceOps) {
      const void* table = nullptr;
      ready = get(kJobCodeInterfaceContext, &table) == kJobCodeOk && table;
      lib.contexts = static_cast<const JobCodeContextOps*>(table);
    }
    JOBCODE_HANDLE handle = 0;
    if (ready && (lib.version < kJobCodeInterfaceOps || HasJobUser(printer, jobId)) &&
        lib.ops->JobCodeOpen(core::GetResolvedPrinterNameOf(printer, name, kPrinterNameChars, info), &handle) ==
            kJobCodeOk) {
      const bool attributes = (kProcessFlags & kProcessFlagAttributes) && group0 &&
                              core::GetSetting(s, S::pdmPrnFuncAuthenticationMode) != 0 &&
                              lib.version >= kJobCodeInterfaceOps && (AttributeLocks(lib, handle) & kJobCodeLockAuthUserName);
      if (attributes) lib.ops->JobCodeSetAccessMode(handle, kJobCodeAccessAttributes, 0);
      taken = StoreCredentials(s, printer, lib, handle, mask, group0, attributes);
      if (attributes) lib.ops->JobCodeSetAccessMode(handle, 0, kJobCodeAccessAttributes);
      lib.ops->JobCodeClose(handle);
      result = 1;
    }
  }
  core::FreeMem(info);
  core::FreeMem(name);
  return result;
}

}  // namespace

bool JobCredentialsSetting(uint32_t id) {
  if (id == uint32_t(S::pdmTelLine)) return true;
  for (const core::JobCodeItemRow& row : core::JobCodeItemRows())
    if (row.setting && row.setting == id) return true;
  return false;
}

int EncodeJobCredentials(core::SettingsSession* s, HANDLE printer, DWORD jobId, bool* taken) {
  bool stored = false;
  if (s) EncodeJobCredentialsWorker(s, printer, jobId, kJobStartMask, stored);
  if (taken) *taken = stored;
  return 1;
}

}  // namespace hlcs::gr
