// Clean-up of client-side-rendering leftovers: prefixed INI sections dropped byte by byte, the rsr walk and its
// done mark, and the job-code registry values stored under prefixed or given printer names.
#include "setup/csr_cleanup.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/memory.h"
#include "base/wide_text.h"
#include "hlcs/file_state.h"
#include "setup/driver_paths.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

namespace CsrStep {
enum : uint32_t {
  SharedFiles = 0x1,
  UserFiles = 0x2,
  UserIni = 0x4,
  InstallerIni = 0x8,
  MachineJobCode = 0x10,
  UserJobCode = 0x20,
  ValuesByName = 0x40,
};
}  // namespace CsrStep

constexpr uint32_t kKindSteps[] = {
#define CLEANUP_KIND(kind, steps) steps,
#include "setup/tables/csr_cleanup_kinds.def"
#undef CLEANUP_KIND
};

struct JobCodeItem {
  int machine;
  const char16_t* item;
};
constexpr JobCodeItem kJobCodeItems[] = {
#define JOB_CODE_ITEM(machine, item) {machine, item},
#include "setup/tables/job_code_registry_items.def"
#undef JOB_CODE_ITEM
};

constexpr uint8_t kPrefix[] = {'\\', '\\', 'C', 'S', 'R', '|'};
constexpr char16_t kWidePrefix[] = u"\\\\CSR|";
constexpr char16_t kJobCodeKey[] = u"SOFTWARE\\TALVO\\JOBCODE\\";
constexpr char16_t kJobCodeParentKey[] = u"SOFTWARE\\TALVO\\JOBCODE";
constexpr char16_t kPerUserIniName[] = u"TV00C170.ini";
constexpr char16_t kCommonSection[] = u"COMMON";
constexpr char16_t kDoneKey[] = u"CSRIniCorrectDone";
// Settings files are small; a larger file is not an INI of this driver and is left alone.
constexpr uint64_t kMostFileBytes = 16u << 20;
// The rsr files of a folder share the first four characters of the settings INI's name.
constexpr size_t kRsrStemChars = 4;

// The lead bytes of the system code page, read once for a whole scan.
struct LeadBytes {
  bool lead[256] = {};
  LeadBytes() {
    for (unsigned b = 0; b < 256; ++b) lead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b)) != 0;
  }
  bool operator()(uint8_t b) const { return lead[b]; }
};

bool StartsWithPrefix(const uint8_t* p, size_t left) {
  return left >= sizeof kPrefix && std::memcmp(p, kPrefix, sizeof kPrefix) == 0;
}

// HoldsSectionStart - whether "[" followed by the prefix occurs anywhere in the bytes: without it no section can
// be dropped, whatever the lead bytes.
bool HoldsSectionStart(const uint8_t* data, size_t size) {
  static constexpr uint8_t kStart[] = {'[', '\\', '\\', 'C', 'S', 'R', '|'};
  static_assert(sizeof kStart == sizeof kPrefix + 1, "the section start is the bracket and the prefix");
  return memmem(data, size, kStart, sizeof kStart) != nullptr;
}

// Held - a handle, key or block given back however the clean-up ends: memory that runs out ends it with an
// exception.
template <class T, auto Release>
struct Held {
  T value{};
  Held() = default;
  explicit Held(T v) : value(v) {}
  ~Held() {
    if (value && value != T(INVALID_HANDLE_VALUE)) Release(value);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};
void FreeBlock(void* block) { FreeMem(block); }
using HeldFind = Held<HANDLE, FindClose>;
using HeldFile = Held<HANDLE, CloseHandle>;
using HeldKey = Held<HKEY, RegCloseKey>;

// LookAt - one look at a path's state that leaves the caller's last error as it was: the looks stand in for reads
// and listings, and the entry points' callers read the last error the entry's own work left.
bool LookAt(const char16_t* path, HLCS_FILE_STATE* state, DWORD* error = nullptr) {
  const DWORD callerError = GetLastError();
  const bool found = HlcsGetFileState(path, state) != FALSE;
  if (error) *error = found ? ERROR_SUCCESS : GetLastError();
  SetLastError(callerError);
  return found;
}

bool SameState(const HLCS_FILE_STATE& a, const HLCS_FILE_STATE& b) {
  return a.device == b.device && a.index == b.index && a.size == b.size && a.writeTimeNs == b.writeTimeNs &&
         a.changeTimeNs == b.changeTimeNs && a.kind == b.kind;
}

// An rsr search of a folder: whether it found anything, and the files (not folders) it found, in its order.
struct RsrListing {
  bool found = false;
  std::vector<std::u16string> files;
};

// CheckedFiles - files found without a prefixed section, and rsr searches of folders, each kept with the state of
// its file or folder when it was read, and only when that state was settled and the same after the read. A kept
// answer serves while one look finds the same state: a file rewritten, replaced or touched by anyone, or a folder
// with an entry made, removed or renamed, shows a new state and is read again.
class CheckedFiles {
 public:
  bool Clean(const std::u16string& path, const HLCS_FILE_STATE& now) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = clean_.find(path);
    return it != clean_.end() && SameState(it->second, now);
  }
  void KeepClean(const std::u16string& path, const HLCS_FILE_STATE& state) {
    std::lock_guard<std::mutex> hold(lock_);
    if (clean_.size() >= kEntries && !clean_.count(path)) clean_.clear();
    clean_[path] = state;
  }
  // Missing - the file was missing when its nearest existing folder had the state that folder shows now: nothing
  // has been made, removed or renamed in that folder since, so the file is still missing.
  bool Missing(const std::u16string& path, DWORD* error) {
    std::u16string folder;
    HLCS_FILE_STATE kept{};
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = missing_.find(path);
      if (it == missing_.end()) return false;
      folder = std::get<0>(it->second);
      kept = std::get<1>(it->second);
      *error = std::get<2>(it->second);
    }
    HLCS_FILE_STATE now{};
    return LookAt(folder.c_str(), &now) && SameState(kept, now);
  }
  void KeepMissing(const std::u16string& path, const std::u16string& folder, const HLCS_FILE_STATE& state,
                   DWORD error) {
    std::lock_guard<std::mutex> hold(lock_);
    if (missing_.size() >= kEntries && !missing_.count(path)) missing_.clear();
    missing_[path] = {folder, state, error};
  }
  bool Listing(const std::u16string& pattern, const HLCS_FILE_STATE& now, RsrListing* out) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = listings_.find(pattern);
    if (it == listings_.end() || !SameState(it->second.first, now)) return false;
    *out = it->second.second;
    return true;
  }
  void KeepListing(const std::u16string& pattern, const HLCS_FILE_STATE& state, const RsrListing& listing) {
    std::lock_guard<std::mutex> hold(lock_);
    if (listings_.size() >= kEntries && !listings_.count(pattern)) listings_.clear();
    listings_[pattern] = {state, listing};
  }

 private:
  static constexpr size_t kEntries = 32;
  std::mutex lock_;
  std::unordered_map<std::u16string, HLCS_FILE_STATE> clean_;
  std::unordered_map<std::u16string, std::pair<HLCS_FILE_STATE, RsrListing>> listings_;
  std::unordered_map<std::u16string, std::tuple<std::u16string, HLCS_FILE_STATE, DWORD>> missing_;
};

CheckedFiles& Checked() {
  static CheckedFiles checked;
  return checked;
}

// StillAsLooked - the path shows the settled state it showed before a read, so the read saw that state's bytes.
bool StillAsLooked(const char16_t* path, const HLCS_FILE_STATE& before) {
  HLCS_FILE_STATE after{};
  return before.settled && LookAt(path, &after) && SameState(before, after);
}

bool NotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// KeepMissingFile - a file just found missing is kept as missing with the state of its nearest existing folder,
// when that state is settled and the file is still missing after the folder was looked at (a file made between the
// two looks is not taken for missing).
void KeepMissingFile(const char16_t* path, DWORD missingError) {
  std::u16string folder = path;
  HLCS_FILE_STATE state{};
  for (;;) {
    const size_t slash = folder.rfind(u'\\');
    if (slash == std::u16string::npos || slash == 0) return;
    folder.resize(slash);
    DWORD error = ERROR_SUCCESS;
    if (LookAt(folder.c_str(), &state, &error)) break;
    if (!NotFound(error)) return;
  }
  HLCS_FILE_STATE file{};
  DWORD error = ERROR_SUCCESS;
  if (state.kind != HLCS_FILE_KIND_FOLDER || !state.settled) return;
  if (!LookAt(path, &file, &error) && error == missingError) Checked().KeepMissing(path, folder, state, error);
}

// FindRsrFiles - the rsr search of a folder by its pattern, listed again only when the folder changed.
RsrListing FindRsrFiles(const char16_t* folder, const std::u16string& pattern) {
  RsrListing listing;
  HLCS_FILE_STATE before{};
  const bool looked = LookAt(folder, &before) && before.kind == HLCS_FILE_KIND_FOLDER;
  if (looked && Checked().Listing(pattern, before, &listing)) {
    SetLastError(listing.found ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND);  // as the search would end
    return listing;
  }
  WIN32_FIND_DATAW fd{};
  const HeldFind find(FindFirstFileW(pattern.c_str(), &fd));
  if (find.value != INVALID_HANDLE_VALUE) {
    listing.found = true;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) listing.files.emplace_back(fd.cFileName);
    } while (FindNextFileW(find.value, &fd));
  }
  if (looked && StillAsLooked(folder, before)) Checked().KeepListing(pattern, before, listing);
  return listing;
}

// ReadWholeFile - the file's bytes; false when it cannot be opened, sized or read.
bool ReadWholeFile(const char16_t* path, std::string& out) {
  const HeldFile h(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.value == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok =
      GetFileSizeEx(h.value, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= kMostFileBytes;
  if (ok) {
    out.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = out.empty() ||
         (ReadFile(h.value, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) && read == out.size());
  }
  return ok;
}

// ReplaceWholeFile - the bytes written beside the file and moved over it, so a failure leaves the old file whole.
bool ReplaceWholeFile(const char16_t* path, const uint8_t* data, size_t size) {
  std::u16string temp = std::u16string(path) + u".csr~";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = size == 0 || (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size);
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

// The folder part of a path (without its last backslash); false without one.
bool FolderOf(const char16_t* path, char16_t* out) {
  const char16_t* slash = nullptr;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'\\') slash = p;
  if (!slash) return false;
  const size_t n = static_cast<size_t>(slash - path);
  if (n + 1 > kPathChars) return false;
  std::memcpy(out, path, n * sizeof(char16_t));
  out[n] = 0;
  return true;
}

// JobCodeKeyMissing - the hive holds no job-code key at all, so none of its item keys can be opened: one look
// in place of one failed open per item.
bool JobCodeKeyMissing(HKEY hive) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(hive, kJobCodeParentKey, 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc == ERROR_FILE_NOT_FOUND;
}

int CleanJobCodeKeys(int machine) {
  const HKEY hive = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (JobCodeKeyMissing(hive)) return 0;
  for (const JobCodeItem& item : kJobCodeItems) {
    if (item.machine != machine) continue;
    char16_t key[kPathChars];
    // A key that cannot be opened is skipped; the keys after it are still cleaned.
    if (JoinTexts(key, kPathChars, kJobCodeKey, item.item)) DeleteCsrRegistryValues(key, hive);
  }
  return 0;
}

int DeleteJobCodeValues(int machine, const char16_t* printerName) {
  const HKEY hive = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (JobCodeKeyMissing(hive)) return 1;
  for (const JobCodeItem& item : kJobCodeItems) {
    char16_t key[kPathChars];
    if (item.machine == machine && JoinTexts(key, kPathChars, kJobCodeKey, item.item))
      DeleteRegistryValue(key, hive, printerName);
  }
  return 1;
}

}  // namespace

int IsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info2) {
  if (!IsVistaOrLater()) return 0;
  PRINTER_INFO_2W* fetched = info2 ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W* info = info2 ? info2 : fetched;
  const int csr = info && info->pPrinterName && StartsWithNoCase(info->pPrinterName, kWidePrefix) ? 1 : 0;
  FreeMem(fetched);
  return csr;
}

bool StripCsrSections(const uint8_t* data, size_t size, uint8_t* out, size_t* outSize) {
  if (!HoldsSectionStart(data, size)) {
    if (size) std::memcpy(out, data, size);
    *outSize = size;
    return false;
  }
  const LeadBytes isLead;
  size_t i = 0, n = 0;
  bool dropped = false;
  while (i < size) {
    const uint8_t b = data[i];
    if (isLead(b)) {
      out[n++] = b;
      if (i + 1 >= size) break;  // a lead byte that ends the file is kept as it is
      out[n++] = data[i + 1];
      i += 2;
    } else if (b == '[' && StartsWithPrefix(data + i + 1, size - i - 1)) {
      dropped = true;
      for (++i; i < size && data[i] != '[';) i += isLead(data[i]) ? 2 : 1;
    } else {
      out[n++] = b;
      ++i;
    }
  }
  *outSize = n;
  return dropped;
}

int StripCsrPrefixInFile(const char16_t* path) {
  if (!path || !path[0]) return 0;
  DWORD error = ERROR_SUCCESS;
  if (Checked().Missing(path, &error)) {  // an open would fail as the last one did
    SetLastError(error);
    return 0;
  }
  HLCS_FILE_STATE before{};
  const bool looked = LookAt(path, &before, &error);
  if (!looked && NotFound(error)) {
    KeepMissingFile(path, error);
    SetLastError(error);  // as the open would have failed
    return 0;
  }
  // Found without a prefixed section in this very state: reading it again would find the same bytes.
  if (looked && before.kind == HLCS_FILE_KIND_FILE && Checked().Clean(path, before)) {
    SetLastError(ERROR_SUCCESS);  // as the read would end
    return 1;
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!HoldsSectionStart(in, bytes.size())) {  // nothing to drop: the file stays untouched
    if (looked && before.kind == HLCS_FILE_KIND_FILE && StillAsLooked(path, before)) Checked().KeepClean(path, before);
    return 1;
  }
  std::string kept(bytes.size(), '\0');
  size_t keptSize = 0;
  auto* out = reinterpret_cast<uint8_t*>(kept.data());
  if (!StripCsrSections(in, bytes.size(), out, &keptSize)) return 1;  // nothing dropped: the file stays untouched
  return ReplaceWholeFile(path, out, keptSize) ? 1 : 0;
}

int NeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2, int location) {
  if (!info2) return 0;
  char16_t ini[kPathChars] = {};
  if (!GetPrinterSettingsIniPath(ini, 0, location, printer, info2) || !ini[0]) return 1;
  if (!FileExists(ini)) return 0;
  char16_t done[8] = {};
  IniGetString(kCommonSection, kDoneKey, u"", done, 8, ini);
  return done[0] ? 0 : 2;
}

int CorrectCsrFiles(HANDLE printer, const PRINTER_INFO_2W* info2, int location, int doneFlag) {
  char16_t ini[kPathChars] = {}, folder[kPathChars] = {};
  if (!GetPrinterSettingsIniPath(ini, 0, location, printer, info2) || !ini[0] || !FolderOf(ini, folder)) return 1;
  if (!StripCsrPrefixInFile(ini)) return 0;
  const char16_t* name = ini + WideLength(folder) + 1;
  if (WideLength(name) < kRsrStemChars) return 0;
  const std::u16string stem(name, kRsrStemChars);
  const std::u16string pattern = std::u16string(folder) + u"\\" + stem + u"*.rsr";
  const RsrListing rsr = FindRsrFiles(folder, pattern);
  if (!rsr.found) return 0;  // no rsr file: the mark stays as it is
  bool all = true;
  for (const std::u16string& name : rsr.files) {
    const std::u16string file = std::u16string(folder) + u"\\" + name;
    if (!StripCsrPrefixInFile(file.c_str())) {
      all = false;
      break;
    }
  }
  if (all) IniWriteString(kCommonSection, kDoneKey, doneFlag ? u"1" : nullptr, ini);
  return 0;
}

int StripCsrFromIni(HANDLE printer, const PRINTER_INFO_2W* info2, int which) {
  char16_t path[kPathChars] = {};
  if (which == kCsrInstallerIni) {
    if (!GetInstallerIniPathInto(path, kPathChars)) return 1;
  } else {
    if (!printer || !info2) return 0;
    char16_t folder[kPathChars] = {};
    if (!GetDataFolderOrSystemDirOf(folder, kPathChars, printer, info2) || !folder[0] ||
        !JoinTexts(path, kPathChars, folder, u"\\", kPerUserIniName))
      return 1;
  }
  StripCsrPrefixInFile(path);
  return 0;
}

int DeleteCsrRegistryValues(const char16_t* keyPath, HKEY hive) {
  HeldKey held;
  if (!keyPath || RegOpenKeyExW(hive, keyPath, 0, KEY_ALL_ACCESS, &held.value) != ERROR_SUCCESS) return 0;
  const HKEY key = held.value;
  DWORD longest = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                   nullptr);
  std::u16string name(longest + sizeof kWidePrefix, u'\0');
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (DWORD index = 0;; ++index) {
      DWORD chars = static_cast<DWORD>(name.size());
      if (RegEnumValueW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::char_traits<char16_t>::compare(name.data(), kWidePrefix, WideLength(kWidePrefix)) != 0) continue;
      deleted = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
      break;  // the enumeration starts again from the first value after a deletion
    }
  }
  return 1;
}

int CleanJobCodeRegistry() { return CleanJobCodeKeys(0); }
int CleanJobCodeDriverInfo() { return CleanJobCodeKeys(1); }

int DeleteJobCodeValuesByName(const char16_t* printerName) { return DeleteJobCodeValues(0, printerName); }
int DeleteJobCodeDriverValuesByName(const char16_t* printerName) { return DeleteJobCodeValues(1, printerName); }

int DeleteRegistryValue(const char16_t* keyPath, HKEY hive, const char16_t* valueName) {
  HKEY key = nullptr;
  if (!keyPath || !valueName || RegOpenKeyExW(hive, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  const bool deleted = RegDeleteValueW(key, valueName) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted ? 1 : 0;
}

int CleanupPrinterData(HANDLE printer, const PRINTER_INFO_2W* info2, int doneFlag, int kind) {
  if (!printer || kind < 0 || kind >= static_cast<int>(std::size(kKindSteps))) return 1;
  if (!IsVistaOrLater()) return 0;
  const Held<PRINTER_INFO_2W*, FreeBlock> fetched(
      info2 ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2)));
  const PRINTER_INFO_2W* info = info2 ? info2 : fetched.value;
  if (!info) return 1;
  const uint32_t steps = kKindSteps[kind];
  if (steps & CsrStep::SharedFiles) CorrectCsrFiles(printer, info, kCsrShared, doneFlag);
  if (steps & CsrStep::UserFiles) CorrectCsrFiles(printer, info, kCsrUser, doneFlag);
  if (steps & CsrStep::UserIni) StripCsrFromIni(printer, info, kCsrPerUserIni);
  if (steps & CsrStep::InstallerIni) StripCsrFromIni(printer, info, kCsrInstallerIni);
  if (steps & CsrStep::MachineJobCode) CleanJobCodeDriverInfo();
  if (steps & CsrStep::UserJobCode) CleanJobCodeRegistry();
  if ((steps & CsrStep::ValuesByName) && info->pPrinterName) {
    DeleteJobCodeDriverValuesByName(info->pPrinterName);
    DeleteJobCodeValuesByName(info->pPrinterName);
  }
  return 0;
}

int CleanupUnderGlobalMutex(HANDLE printer, const PRINTER_INFO_2W* info2, int kind) noexcept {
  try {
    const GlobalMutexHold hold(nullptr);
    if (!hold.ok()) return 1;
    CleanupPrinterData(printer, info2, 0, kind);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int CleanupOnEntry(HANDLE printer, const PRINTER_INFO_2W* info2) noexcept {
  return CleanupUnderGlobalMutex(printer, info2, kCleanupEntry);
}

int CleanupByPrinterName(HANDLE printer, const PRINTER_INFO_2W* info2) noexcept {
  try {
    CleanupPrinterData(printer, info2, 0, kCleanupByName);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

}  // namespace hlcs::ui
