// The job-code bridge: the library loaded from the driver directory, its handle for the printer, and the item
// copies between the library and the settings in either direction.
#include "devmode/job_code.h"

#include <cstring>

#include "base/memory.h"
#include "jobcode_abi.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/model_lookup.h"
#include "storage/identity.h"
#include "storage/ini_text.h"
#include "storage/language.h"
#include "storage/loaded_library.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "win/windows.h"

namespace hlcs::core {

// The bridge state of one session, hung zeroed on the session's work by the first OpenJobCodeDll.
// Calls depend on each other in order: module, then ops, then handle, and closing goes backwards.
// CloseJobCodeDll only empties the module, the entry points and ops; the struct itself stays for
// the next open until ReleaseJobCode frees it.
struct JobCodeLibrary {
  HMODULE module;
  uint64_t handle;
  PFN_JCGetInterface getInterface;
  PFN_JCDisposeInterface disposeInterface;
  const JobCodeOps* ops;
  uint16_t version;
};

namespace {

// The interface versions offered, in order, ended by 0.
constexpr WORD kVersions[] = {kJobCodeInterfaceOps, 0};

using ItemRow = JobCodeItemRow;
constexpr ItemRow kItems[] = {
#define JOB_CODE_ITEM(item, mask, setting, chars, kind) {item, mask, setting, chars, kind},
#include "devmode/tables/job_code_items.def"
#undef JOB_CODE_ITEM
};
// Size of the item buffers in characters, terminator included. The chars of a row in the item
// table must not exceed it, because reads and writes fill such a buffer up to row->chars.
constexpr uint32_t kMostItemChars = 193;
constexpr uint32_t kItemFaxLine = 7, kItemDriverName = 256, kItemDriverVersion = 257, kItemLanguageId = 258;
// These items reach the settings, when read or cleared, only while IsFeatureAvailable passes. The
// last one is also the highest kind ClearJobInfoFieldByKind accepts.
constexpr uint32_t kFirstAuthenticationItem = 9, kLastAuthenticationItem = 11;
constexpr char16_t kDriverNameText[] = u"HLCS";

const ItemRow* FindItem(uint32_t item) {
  for (const ItemRow& row : kItems)
    if (row.item == item) return &row;
  return nullptr;
}

bool IsAuthenticationItem(uint32_t item) {
  return item >= kFirstAuthenticationItem && item <= kLastAuthenticationItem;
}

JobCodeLibrary* Library(const SettingsSession* s) { return s && s->work ? s->work->jobCode : nullptr; }

// CopyCut - at most chars - 1 characters of text into out, always terminated.
void CopyCut(char16_t* out, uint32_t chars, const char16_t* text, uint32_t textChars) {
  if (chars == 0) return;
  // The n + 1 keeps room for the terminator: with chars 9 and a text of 12 characters, 8 are
  // copied and out[8] becomes 0. The textChars bound also stops a source that has no terminator.
  uint32_t n = 0;
  while (n + 1 < chars && n < textChars && text[n]) ++n;
  std::memcpy(out, text, n * sizeof(char16_t));
  out[n] = 0;
}

// LastErrorOr - the thread's last error; a failure the system left without one is still a failure.
uint32_t LastErrorOr(uint32_t fallback) {
  DWORD rc = GetLastError();
  return rc ? rc : fallback;
}

// Negotiate - the first version the library gives a table for, into *ops; the library's last answer.
uint32_t Negotiate(PFN_JCGetInterface get, const JobCodeOps** ops, uint16_t* version) {
  // This answer stands only if the version list is empty; otherwise the last call to the library
  // replaces it.
  uint32_t rc = ERROR_NOT_SUPPORTED;
  for (const WORD* v = kVersions; *v; ++v) {
    // Stored before the call, so after a failure it holds the last version tried and means nothing
    // without a table.
    if (version) *version = *v;
    const void* table = nullptr;
    rc = get(*v, &table);
    if (rc == 0 && !table) rc = ERROR_INVALID_DATA;  // success without a table is no success
    if (rc == 0) {
      *ops = static_cast<const JobCodeOps*>(table);
      return 0;
    }
  }
  return rc;
}

}  // namespace

// A value that fits is written straight into out. A larger one goes through a heap buffer and is
// cut to outBytes, so callers get the start of a long text instead of an error. A failed library
// read zeroes out, while the early returns for size and memory leave it as it was.
uint32_t ReadJobCodeValue(const JobCodeOps* ops, uint64_t handle, uint32_t item, uint32_t kind, uint8_t* out,
                          uint32_t outBytes, uint32_t needed) {
  DWORD got = 0;
  uint32_t rc;
  if (needed <= outBytes) {
    rc = ops->JobCodeGetItem(handle, item, kind, out, outBytes, &got);
  } else {
    if (needed > kJobCodeMostBytes) return kJobCodeUnknownItem;
    // Rounded up to whole characters plus one zero character: needed 41 gives 42 + 2 = 44 bytes.
    const size_t bytes = (static_cast<size_t>(needed) + 1) / 2 * 2 + sizeof(char16_t);
    auto* large = static_cast<uint8_t*>(AllocZero(bytes));
    if (!large) return ERROR_NOT_ENOUGH_MEMORY;
    rc = ops->JobCodeGetItem(handle, item, kind, large, needed, &got);
    // Stays inside large, since this branch runs only when needed is greater than outBytes.
    if (rc == 0) std::memcpy(out, large, outBytes);
    FreeMem(large);
  }
  if (rc != 0) {
    std::memset(out, 0, outBytes);
    return rc;
  }
  // A cut text has lost its terminator, so the last whole character of out is forced to zero. With
  // outBytes 18 these are bytes 16 and 17, leaving at most 8 characters.
  if (kind == kJobCodeKindText && outBytes >= sizeof(char16_t)) {
    out[outBytes / 2 * 2 - 2] = 0;
    out[outBytes / 2 * 2 - 1] = 0;
  }
  return 0;
}

std::span<const JobCodeItemRow> JobCodeItemRows() { return kItems; }

// Works on the settings alone and needs no open library. An authentication item whose feature is
// unavailable is left unchanged and still answers 0. The fax line is a number, so it is set to 0
// instead of an empty text.
uint32_t ClearJobInfoFieldByKind(SettingsSession* s, uint32_t kind) {
  const ItemRow* row = kind <= kLastAuthenticationItem ? FindItem(kind) : nullptr;
  if (!row || !row->setting) return kJobCodeUnknownItem;
  if (IsAuthenticationItem(kind) && !IsFeatureAvailable(s, 0, 0)) return 0;
  if (kind == kItemFaxLine)
    SetSetting(s, Setting::pdmTelLine, 0);
  else
    WriteSettingString(s, FindSettingById(s, row->setting), u"");
  return 0;
}

namespace {

// Results are ignored on purpose of the loop: one item that fails does not keep the later ones
// from being read.
void ReadMask(SettingsSession* s, uint32_t mask) {
  for (const ItemRow& row : kItems)
    if ((mask & row.mask) && row.setting) ReadJobCodeItem(s, row.item);
}

// Rows without a setting are not skipped as in ReadMask, because WriteJobCodeItem makes items 256
// to 258 from other sources than the row's setting.
void WriteMask(SettingsSession* s, uint32_t mask, uint32_t mode) {
  for (const ItemRow& row : kItems)
    if (mask & row.mask) WriteJobCodeItem(s, row.item, mode);
}

void ClearCodeFlags(SettingsSession* s) {
  SetSetting(s, Setting::pdmUserCodeGet, 0);
  SetSetting(s, Setting::pdmUserCodeDLL, 0);
}

}  // namespace

// Can be called repeatedly: a loaded library with its table is kept. After a failure the struct
// remains with an empty module, so the next call tries the load again.
uint32_t OpenJobCodeDll(SettingsSession* s) {
  if (!s || !s->work) return ERROR_INVALID_PARAMETER;
  JobCodeLibrary* lib = s->work->jobCode;
  if (lib && lib->module && lib->ops) return 0;
  if (!lib) {
    lib = static_cast<JobCodeLibrary*>(AllocZero(sizeof(JobCodeLibrary)));
    if (!lib) return ERROR_NOT_ENOUGH_MEMORY;
    s->work->jobCode = lib;
  }
  if (!lib->module) {
    *lib = {};
    const char16_t* path = GetDriverDirFile(s, kJobCodeLibraryFile);
    lib->module = path && path[0] ? LoadLibraryW(path) : nullptr;
    if (!lib->module) return LastErrorOr(ERROR_MOD_NOT_FOUND);
  }
  lib->getInterface = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(lib->module, kJCGetInterfaceExport));
  lib->disposeInterface =
      reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(lib->module, kJCDisposeInterfaceExport));
  uint32_t rc;
  if (!lib->getInterface || !lib->disposeInterface)
    rc = LastErrorOr(ERROR_PROC_NOT_FOUND);
  else
    rc = Negotiate(lib->getInterface, &lib->ops, &lib->version);
  // Leaves module and ops either both set or both empty. It runs after rc was taken, because
  // unloading may change the thread's last error.
  if (rc != 0) CloseJobCodeDll(s);
  return rc;
}

// The table is given back before FreeLibrary, since disposeInterface is code inside that module.
// The handle is not closed here: CloseJobCodeHandle must come first, as it needs ops.
uint32_t CloseJobCodeDll(SettingsSession* s) {
  JobCodeLibrary* lib = Library(s);
  if (!lib) return 0;
  if (lib->getInterface && lib->disposeInterface && lib->ops) lib->disposeInterface(lib->ops);
  lib->getInterface = nullptr;
  lib->disposeInterface = nullptr;
  lib->ops = nullptr;
  if (lib->module) FreeLibrary(lib->module);
  lib->module = nullptr;
  return 0;
}

// Needs a successful OpenJobCodeDll before it, else ERROR_INVALID_HANDLE. An open handle is kept,
// so a second call does not open another.
uint32_t OpenJobCodeHandle(SettingsSession* s) {
  JobCodeLibrary* lib = Library(s);
  if (lib && lib->handle) return 0;
  if (!lib || !lib->ops) return ERROR_INVALID_HANDLE;
  JOBCODE_HANDLE handle = 0;
  const char16_t* name = GetResolvedPrinterName(s);
  uint32_t rc = lib->ops->JobCodeOpen(name ? name : u"", &handle);
  // Stored only on success, so the other methods can take a nonzero handle as an open one.
  if (rc == 0) lib->handle = handle;
  return rc;
}

uint32_t CloseJobCodeHandle(SettingsSession* s) {
  JobCodeLibrary* lib = Library(s);
  if (!lib || !lib->handle) return 0;
  uint32_t rc = lib->ops ? lib->ops->JobCodeClose(lib->handle) : 0;
  // Cleared even when the library reports an error, so the same handle is not closed twice.
  lib->handle = 0;
  return rc;
}

// Asks for the item's flags, then its size, then its text, and only then touches the setting.
// Without an open handle, a value or any text the setting keeps what it had, and the answer is 0
// unless the library gave an error.
uint32_t ReadJobCodeItem(SettingsSession* s, uint32_t item) {
  JobCodeLibrary* lib = Library(s);
  if (!lib || !lib->handle || !lib->ops) return 0;
  const ItemRow* row = FindItem(item);
  if (!row || !row->setting) return kJobCodeUnknownItem;
  char16_t text[kMostItemChars] = {};
  DWORD flags = 0;
  uint32_t rc = lib->ops->JobCodeGetItemInfo(lib->handle, item, &flags);
  if (rc != 0) return rc;
  if (!(flags & kJobCodeItemHasValue)) return 0;
  DWORD needed = 0;
  // The null buffer asks only for the size, so kJobCodeMoreData is an expected answer here and not
  // a failure.
  rc = lib->ops->JobCodeGetItem(lib->handle, item, kJobCodeKindText, nullptr, 0, &needed);
  if ((rc != 0 && rc != kJobCodeMoreData) || needed == 0) return rc;
  rc = ReadJobCodeValue(lib->ops, lib->handle, item, kJobCodeKindText, reinterpret_cast<uint8_t*>(text),
                row->chars * sizeof(char16_t), needed);
  if (rc != 0 || !text[0]) return rc;
  if (item == kItemFaxLine) {
    // The fax line setting holds a number, so the library's text is parsed as decimal.
    SetSetting(s, Setting::pdmTelLine, static_cast<uint64_t>(ParseDecimalText(text)));
  } else if (!IsAuthenticationItem(item) || IsFeatureAvailable(s, 0, 0)) {
    WriteSettingString(s, FindSettingById(s, row->setting), text);
  }
  return 0;
}

// Builds the item's text from its source, cuts it to the row's width and hands it to the library.
// Without an open handle it does nothing, not even the reset of Clear mode, and answers 0.
uint32_t WriteJobCodeItem(SettingsSession* s, uint32_t item, uint32_t mode) {
  JobCodeLibrary* lib = Library(s);
  if (!lib || !lib->handle || !lib->ops) return 0;
  const ItemRow* row = FindItem(item);
  if (!row) return kJobCodeUnknownItem;
  char16_t text[kMostItemChars] = {};
  SettingRow* setting = row->setting ? FindSettingById(s, row->setting) : nullptr;
  // Clear resets the setting first and then falls through to the normal write, so the library
  // receives the reset value too.
  if (mode == JobCodeMode::Clear && setting) {
    if (item == kItemFaxLine)
      SetSetting(s, Setting::pdmTelLine, static_cast<uint32_t>(GetItemDefault(s, Setting::pdmTelLine)));
    else
      WriteSettingString(s, setting, u"");
  }
  char16_t value[kMostItemChars + 1024] = {};  // any text setting with its terminator
  if (item == kItemLanguageId) {
    uint16_t sub = 0;
    const int primary = GetLangIdOfLanguage(static_cast<int>(GetSetting(s, Setting::pdmLanguageID)), &sub);
    // The Windows language identifier layout, sublanguage above bit 10: primary 9 with sub 1 gives
    // 0x400 | 0x9 = 0x409.
    DWORD id = (static_cast<DWORD>(sub) << 10) | (static_cast<DWORD>(primary) & 0xff);
    return lib->ops->JobCodeSetItem(lib->handle, item, kJobCodeKindDword, &id, sizeof id);
  }
  if (item == kItemFaxLine) {
    hlcs_snwprintf(value, kMostItemChars, u"%u", static_cast<unsigned>(GetSetting(s, Setting::pdmTelLine)));
  } else if (item == kItemDriverName) {
    std::memcpy(value, kDriverNameText, sizeof kDriverNameText);
  } else if (item == kItemDriverVersion) {
    ReadSettingString(s, FindSettingById(s, Setting::wdmDriverVersion), value);
  } else if (setting) {
    ReadSettingString(s, setting, value);
  }
  CopyCut(text, row->chars, value, kMostItemChars + 1024);
  if (item == kItemDriverVersion) {
    // The modules get the buffer itself and may change the version text in place; the terminator
    // is set again afterwards in case one filled the whole width.
    JobCodeTextParameter parameter{text, static_cast<int32_t>(row->chars)};
    NotifyModules(s, ModuleEvent::JobCodeVersionText, &parameter);
    text[row->chars - 1] = 0;
  }
  // The full width of the row is passed, not the length of the text.
  return lib->ops->JobCodeSetItem(lib->handle, item, kJobCodeKindText, text, row->chars * sizeof(char16_t));
}

// The attribute is read between two access mode calls, the second undoing the first, so it has to
// run after a failed read too. A failure gives 0, the same as no locks.
uint32_t ReadJobCodeItemLocks(const JobCodeOps* ops, uint64_t handle) {
  ops->JobCodeSetAccessMode(handle, kJobCodeAccessAttributes, 0);
  DWORD value = 0, needed = 0;
  if (ops->JobCodeGetAttribute(handle, kJobCodeAttributeItemLocks, 1, kJobCodeKindDword, &value, sizeof value,
                               &needed) != 0)
    value = 0;
  ops->JobCodeSetAccessMode(handle, 0, kJobCodeAccessAttributes);
  return value;
}

uint32_t GetJobCodeItemAttributes(SettingsSession* s) {
  JobCodeLibrary* lib = Library(s);
  return lib && lib->handle && lib->ops ? ReadJobCodeItemLocks(lib->ops, lib->handle) : 0;
}

// Open and OpenRead leave library and handle open for later Read, Write and Clear requests, which
// without them change nothing and still answer 0. ReadOnce and WriteOnce do the whole cycle
// themselves. Failures of single items are not reported in any mode.
uint32_t DoJobCodeRequest(SettingsSession* s, uint32_t mode, uint32_t mask) {
  if (!s || !s->work) return 0;
  uint32_t rc = 0;
  switch (mode) {
    case JobCodeMode::Open:
    case JobCodeMode::OpenRead:
      // If only the handle fails, the library stays loaded until a Close request or
      // ReleaseJobCode.
      if ((rc = OpenJobCodeDll(s)) != 0 || (rc = OpenJobCodeHandle(s)) != 0) return rc;
      if (mode == JobCodeMode::OpenRead) {
        ReadMask(s, kJobCodeAllItems);
        ClearCodeFlags(s);
      }
      return 0;
    case JobCodeMode::Close:
    case JobCodeMode::CloseAlt:
      CloseJobCodeHandle(s);
      CloseJobCodeDll(s);
      return 0;
    case JobCodeMode::Read: ReadMask(s, mask); return 0;
    case JobCodeMode::Write:
    case JobCodeMode::Clear: WriteMask(s, mask, mode); return 0;
    case JobCodeMode::ReadOnce:
    case JobCodeMode::WriteOnce:
      if ((rc = OpenJobCodeDll(s)) != 0) return rc;
      if ((rc = OpenJobCodeHandle(s)) == 0) {
        if (mode == JobCodeMode::ReadOnce)
          ReadMask(s, mask);
        else
          WriteMask(s, mask, JobCodeMode::Write);
      }
      // Runs whether or not the handle opened, and also ends a connection that an earlier Open
      // left in place.
      CloseJobCodeHandle(s);
      CloseJobCodeDll(s);
      if (mode == JobCodeMode::ReadOnce) ClearCodeFlags(s);
      return rc;
    case JobCodeMode::Nothing: ClearCodeFlags(s); return 0;
    default: return 0;
  }
}

uint32_t JobCodeReadItems(SettingsSession* s, uint32_t mask) { return DoJobCodeRequest(s, JobCodeMode::ReadOnce, mask); }
uint32_t JobCodeWriteItems(SettingsSession* s, uint32_t mask) {
  return DoJobCodeRequest(s, JobCodeMode::WriteOnce, mask);
}

// Sizes in bytes: 18 holds 8 UTF-16 characters and a terminator. The default of 2 is the smallest
// buffer QueryJobCodeItemForPrinter accepts.
uint32_t QueryJobCodeItemBytes(uint32_t item) {
  switch (item) {
    case 1: case 3: case 4: case 7: case 8: return 18;
    case 2: case 5: return 34;
    case 6: return 130;
    default: return 2;
  }
}

// Does the whole cycle for a printer without a session, with its own table and handle. The handle
// passed to use is valid only during that call. The answer 1 means that use ran, not that it got
// what it wanted.
int UsePrinterJobCodeHandle(HANDLE printer, JobCodeHandleUse use, void* context) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  auto* name = static_cast<char16_t*>(AllocZero(kPrinterNameChars * sizeof(char16_t)));
  int used = 0;
  if (info && name) {
    char16_t path[kPathChars] = {};
    DriverDirFile(path, kPathChars, kJobCodeLibraryFile, printer);
    LoadedLibrary module(path);
    auto get = module.Entry<PFN_JCGetInterface>(kJCGetInterfaceExport);
    auto dispose = module.Entry<PFN_JCDisposeInterface>(kJCDisposeInterfaceExport);
    const JobCodeOps* ops = nullptr;
    if (get && dispose && Negotiate(get, &ops, nullptr) == 0) {
      GetResolvedPrinterNameOf(printer, name, kPrinterNameChars, info);
      JOBCODE_HANDLE handle = 0;
      if (ops->JobCodeOpen(name, &handle) == 0) {
        use(ops, handle, context);
        used = 1;
        ops->JobCodeClose(handle);
      }
      // Called inside the block while module is still in scope, since dispose is code of that
      // library.
      dispose(ops);
    }
  }
  FreeMem(name);
  FreeMem(info);
  return used;
}

int QueryJobCodeItemForPrinter(HANDLE printer, uint32_t item, uint32_t kind, void* buffer, uint32_t bufferBytes) {
  if (!buffer || bufferBytes < sizeof(char16_t)) return 0;
  // Carries the arguments and the answer through the context pointer, because the callback
  // captures nothing.
  struct Query {
    uint32_t item, kind;
    void* buffer;
    uint32_t bufferBytes;
    int answer;
  } query{item, kind, buffer, bufferBytes, 0};
  UsePrinterJobCodeHandle(
      printer,
      [](const JobCodeOps* ops, uint64_t handle, void* context) {
        Query& q = *static_cast<Query*>(context);
        DWORD needed = 0;
        uint32_t rc = ops->JobCodeGetItem(handle, q.item, q.kind, nullptr, 0, &needed);
        // Other codes pass on purpose of the size query, which may answer with an error such as
        // kJobCodeMoreData and still give the size.
        if (rc != kJobCodeNoValue && needed != 0)
          q.answer = ReadJobCodeValue(ops, handle, q.item, q.kind, static_cast<uint8_t*>(q.buffer), q.bufferBytes,
                                      needed) == 0;
      },
      &query);
  return query.answer;
}

// Opens nothing despite its name: it lends the session's table, which the caller must not use
// after the session closes the library. On nullptr, handle and version are left unset.
const JobCodeOps* OpenJobCodeOps(const SettingsSession* s, uint64_t* handle, uint16_t* version) {
  const JobCodeLibrary* lib = Library(s);
  if (!lib || !lib->handle || !lib->ops) return nullptr;
  if (handle) *handle = lib->handle;
  if (version) *version = lib->version;
  return lib->ops;
}

// The pointer is emptied after the free, so a second call does nothing and a later OpenJobCodeDll
// starts with a new struct.
void ReleaseJobCode(SettingsSession* s) {
  if (!s || !s->work || !s->work->jobCode) return;
  CloseJobCodeHandle(s);
  CloseJobCodeDll(s);
  FreeMem(s->work->jobCode);
  s->work->jobCode = nullptr;
}

}  // namespace hlcs::core
