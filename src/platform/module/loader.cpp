// LoadLibrary, GetProcAddress, FreeLibrary and module names over dlopen.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/module_test.h"
#include "hlcs/server_tree.h"
#include "internal/export_guard.h"
#include "internal/load_memory.h"
#include "internal/sysroot.h"
#include "module/datafile.h"
#include "module/registry.h"
#include "module/resource_format.h"
#include "module/system_names.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace hlcs::mod {
namespace {

constexpr size_t kSystemCount = sizeof(kSystemModuleNames) / sizeof(kSystemModuleNames[0]);

// Whether modules loaded from now on stay mapped after their last free (HlcsKeepModulesMapped).
std::atomic<bool> g_keepMapped{false};

// The module list. Never destroyed: modules' destructors may run after the layer's statics.
struct Registry {
  std::recursive_mutex mu;
  std::vector<std::shared_ptr<Module>> modules;  // loaded files and fakes
  std::shared_ptr<Module> system[kSystemCount];
  bool absent[kSystemCount] = {};
  std::map<std::u16string, std::map<std::string, FARPROC>> fakes;  // lower-case name -> entries
  std::shared_ptr<Module> exe;
  // While a host holds the modules (HlcsHoldModules): module files whose last handle was freed, still loaded, and
  // the tables of data files whose last handle was freed.
  bool holding = false;
  std::vector<std::shared_ptr<Module>> held;
  std::vector<std::shared_ptr<const DataImage>> heldImages;
  void* layerDl = nullptr;
  const void* layerBase = nullptr;

  Registry() {
    for (size_t i = 0; i < kSystemCount; ++i) {
      auto m = std::make_shared<Module>();
      m->kind = Kind::System;
      m->token.reset(new char);
      m->handle = reinterpret_cast<HMODULE>(m->token.get());
      m->baseName = kSystemModuleNames[i];
      m->winPath = u"C:\\Windows\\System32\\" + m->baseName;
      system[i] = m;
    }
    exe = std::make_shared<Module>();
    exe->kind = Kind::Exe;
    exe->token.reset(new char);
    exe->handle = reinterpret_cast<HMODULE>(exe->token.get());
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LoadLibraryW), &info) && info.dli_fname) {
      layerDl = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
      layerBase = info.dli_fbase;
    }
  }
};

Registry& Reg() {
  static Registry* r = new Registry();
  return *r;
}

// The Windows path of a host file: inside the root its drive path, outside it the host
// path with '\' separators.
void WinOrHostForm(const std::string& host, std::u16string& win) {
  if (HostToWinPath(host, win)) return;
  win = FromUtf8(host);
  std::replace(win.begin(), win.end(), u'/', u'\\');
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::u16string ExePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::u16string win;
  if (n > 0) WinOrHostForm(std::string(buf, size_t(n)), win);
  return win;
}

// The base address of a dlopen'ed object: the handle the layer gives it.
HMODULE BaseOf(void* dl) {
  struct link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(lm->l_ld), &info)) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

// A symbol defined by the object at base (not by one of its dependencies).
void* OwnSymbol(void* dl, const void* base, const char* name) {
  if (!dl) return nullptr;
  dlerror();
  void* p = dlsym(dl, name);
  if (!p) return nullptr;
  Dl_info info{};
  if (!dladdr(p, &info) || info.dli_fbase != base) return nullptr;
  return p;
}

// The file name a Windows loader would look for: ".dll" added when there is no extension,
// a trailing '.' dropped.
struct ParsedName {
  std::u16string full;      // with the extension fixed
  std::u16string baseLower;
  bool hasFolder = false;
};

bool ParseName(LPCWSTR fileName, ParsedName& out) {
  if (!fileName || !*fileName) return false;
  std::u16string name(fileName);
  size_t cut = name.find_last_of(u"\\/");
  out.hasFolder = cut != std::u16string::npos || (name.size() >= 2 && name[1] == u':');
  size_t baseAt = cut != std::u16string::npos ? cut + 1 : (out.hasFolder ? 2 : 0);
  std::u16string base = name.substr(baseAt);
  if (base.empty()) return false;
  if (base.back() == u'.') {
    base.pop_back();
    name.pop_back();
  } else if (base.find(u'.') == std::u16string::npos) {
    base += u".dll";
    name += u".dll";
  }
  if (base.empty()) return false;
  out.full = name;
  out.baseLower = LowerName(base);
  return true;
}

// Whether a name is a lower-case name with ASCII case ignored, as LowerName folds it.
bool SameLowerName(std::u16string_view name, std::u16string_view lower) {
  return std::equal(name.begin(), name.end(), lower.begin(), lower.end(), [](char16_t a, char16_t b) {
    return (a >= u'A' && a <= u'Z' ? char16_t(a + 32) : a) == b;
  });
}

int SystemIndex(const std::u16string& baseLower) {
  for (size_t i = 0; i < kSystemCount; ++i)
    if (baseLower == kSystemModuleNames[i]) return int(i);
  return -1;
}

std::shared_ptr<Module> FindLoaded(Kind kind, const std::u16string& baseLower) {
  for (auto& m : Reg().modules)
    if (m->kind == kind && m->baseName == baseLower && (m->refs > 0 || m->selfRegistered)) return m;
  return nullptr;
}

void Erase(const std::shared_ptr<Module>& m) {
  auto& v = Reg().modules;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
}

HMODULE LoadFake(const ParsedName& pn, const std::map<std::string, FARPROC>& exports) {
  if (auto m = FindLoaded(Kind::Fake, pn.baseLower)) {
    ++m->refs;
    return m->handle;
  }
  auto m = std::make_shared<Module>();
  m->kind = Kind::Fake;
  m->token.reset(new char);
  m->handle = reinterpret_cast<HMODULE>(m->token.get());
  m->baseName = pn.baseLower;
  m->exports = exports;
  if (!pn.hasFolder || !FullWinPath(pn.full, m->winPath)) m->winPath = u"C:\\Windows\\System32\\" + pn.full;
  m->refs = 1;
  Reg().modules.push_back(m);
  return m->handle;
}

bool IsElf(const std::string& host) {
  char magic[4] = {};
  FILE* f = fopen(host.c_str(), "rb");
  if (!f) return false;
  size_t n = fread(magic, 1, 4, f);
  fclose(f);
  return n == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// LoadFile - maps a module file, runs its DllMain attach once, and counts the reference.
HMODULE LoadFile(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& r = Reg();
  {
    // The same path naming the same file as a loaded module's is that module: no walk of its links.
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    for (auto& m : r.modules) {
      if (m->kind == Kind::File && m->dl && !m->attachFailed && m->inode != 0 && m->hostPath == host &&
          m->device == static_cast<uint64_t>(st.st_dev) && m->inode == static_cast<uint64_t>(st.st_ino)) {
        ++m->refs;
        return m->handle;
      }
    }
  }
  const std::string real = RealPath(host);
  auto byPath = [&]() -> std::shared_ptr<Module> {
    for (auto& m : r.modules)
      if (m->kind == Kind::File && m->realPath == real) return m;
    return nullptr;
  };
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    if (auto m = byPath(); m && m->dl && !m->attachFailed) {
      ++m->refs;
      return m->handle;
    }
  }
  // dlopen runs the module's constructors, which may register it; the list lock is not
  // held across it so that those constructors (and DllMain) can use the loader.
  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL | (g_keepMapped.load() ? RTLD_NODELETE : 0));
  if (!dl) {
    // Memory the loader could not have, not a module at all, a missing entry point it imports, or a missing library
    // it needs.
    const char* why = dlerror();
    SetLastError(LoadFailedForMemory(why, host.c_str())       ? ERROR_NOT_ENOUGH_MEMORY
                 : !IsElf(host)                               ? ERROR_BAD_EXE_FORMAT
                 : why && strstr(why, "undefined symbol") ? ERROR_PROC_NOT_FOUND
                                                          : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE base = BaseOf(dl);
  std::shared_ptr<Module> fresh;
  HMODULE shared = nullptr;  // the module as another load already registered it
  bool refused = false;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    auto m = byPath();
    if (m && !m->selfRegistered && !m->dl) {  // left over from a free in progress
      Erase(m);
      m = nullptr;
    }
    if (m && m->attachFailed) {  // its own DllMain refused the attach
      refused = true;
    } else if (m && m->dl) {  // another thread loaded it meanwhile
      ++m->refs;
      shared = m->handle;
    } else if (m) {  // registered by its own constructor
      m->dl = dl;
      m->refs = 1;
      m->device = static_cast<uint64_t>(st.st_dev);
      m->inode = static_cast<uint64_t>(st.st_ino);
      if (m->attached || !m->entry) return m->handle;
      fresh = m;  // still mapped after an earlier last free: attach again
    } else {
      fresh = std::make_shared<Module>();
      fresh->kind = Kind::File;
      fresh->handle = base;
      fresh->hostPath = host;
      fresh->realPath = real;
      fresh->device = static_cast<uint64_t>(st.st_dev);
      fresh->inode = static_cast<uint64_t>(st.st_ino);
      WinOrHostForm(host, fresh->winPath);
      size_t slash = host.find_last_of('/');
      fresh->baseName = LowerName(FromUtf8(host.substr(slash == std::string::npos ? 0 : slash + 1)));
      fresh->dl = dl;
      fresh->refs = 1;
      fresh->entry = reinterpret_cast<PDLL_ENTRY>(OwnSymbol(dl, base, "DllMain"));
      r.modules.push_back(fresh);
    }
  }
  if (!fresh) {
    dlclose(dl);
    if (refused) SetLastError(ERROR_DLL_INIT_FAILED);
    return refused ? nullptr : shared;
  }
  if (fresh->entry) {
    BOOL ok = fresh->entry(fresh->handle, DLL_PROCESS_ATTACH, nullptr);
    if (!ok) {
      fresh->entry(fresh->handle, DLL_PROCESS_DETACH, nullptr);
      {
        std::lock_guard<std::recursive_mutex> lock(r.mu);
        fresh->dl = nullptr;
        fresh->refs = 0;
        if (!fresh->selfRegistered) Erase(fresh);
      }
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    fresh->attached = true;
  }
  return fresh->handle;
}

bool FileExists(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::u16string AnsiToWide(LPCSTR s) {
  // ASCII, what module and resource names are, reads the same in every ANSI code page: it needs no page's tables.
  const size_t length = strlen(s);
  if (std::all_of(s, s + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::u16string(s, s + length);
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  out.resize(size_t(n - 1));
  return out;
}

bool ResolveModuleFile(LPCWSTR fileName, std::string& host) {
  ParsedName pn;
  if (!ParseName(fileName, pn)) return false;
  {
    // A loaded module's own name (GetModuleFileNameW's answer) finds its file, also
    // when it lies outside the root; so does a data file's, without the path mapped anew.
    auto& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    std::u16string want = LowerName(pn.full);
    for (auto& m : r.modules) {
      if ((m->kind == Kind::File || m->kind == Kind::Data) && SameLowerName(m->winPath, want)) {
        host = m->hostPath;
        return true;
      }
    }
  }
  // A name MapPath found missing needs no look of its own.
  bool missing = false;
  if (pn.hasFolder) return MapPath(pn.full, host, &missing) && !missing && FileExists(host);
  for (const char16_t* dir : {u"C:\\Windows\\System32\\", u"C:\\Windows\\"}) {
    std::string candidate;
    if (MapPath(dir + pn.full, candidate, &missing) && !missing && FileExists(candidate)) {
      host = candidate;
      return true;
    }
  }
  return false;
}

std::u16string LowerName(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

std::shared_ptr<Module> FindModule(HMODULE handle) {
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  if (!handle || handle == r.exe->handle) return r.exe;
  for (size_t i = 0; i < kSystemCount; ++i)
    if (r.system[i]->handle == handle) return r.absent[i] ? nullptr : r.system[i];
  for (auto& m : r.modules)
    if (m->handle == handle && (m->refs > 0 || m->selfRegistered)) return m;
  return nullptr;
}

bool ResourceTable(const std::shared_ptr<Module>& m, const uint8_t*& table, uint32_t& size) {
  const std::vector<uint64_t>* index = nullptr;
  return ResourceTable(m, table, size, index);
}

bool ResourceTable(const std::shared_ptr<Module>& m, const uint8_t*& table, uint32_t& size,
                   const std::vector<uint64_t>*& index) {
  auto& r = Reg();
  bool look = false;
  void* dl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    look = m->kind == Kind::File && !m->resourcesLooked;
    dl = m->dl;
  }
  if (look) {  // the dynamic linker is called without the list lock, as in LoadFile
    void* own = dl ? dl : dlopen(m->hostPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    const uint8_t* found = nullptr;
    if (auto* p = static_cast<const uint8_t*>(OwnSymbol(own, m->handle, resfmt::kResourceSymbol))) {
      Dl_info info{};
      ElfW(Sym)* sym = nullptr;
      // The symbol's size bounds the table: a damaged header cannot reach past it.
      if (dladdr1(p, &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT) && sym && ValidTable(p, sym->st_size))
        found = p;
    }
    if (own && own != dl) dlclose(own);
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    m->resources = found;
    m->resourcesLooked = true;
  }
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  if (!m->resources) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  table = m->resources;
  size = resfmt::Get32(table + 8);
  if (m->data) {  // a data file's index is made with its shared table
    index = &m->data->index();
    return true;
  }
  if (!m->resourceIndexBuilt) {
    m->resourceIndex = BuildResourceIndex(table);
    m->resourceIndexBuilt = true;
  }
  index = &m->resourceIndex;
  return true;
}

}  // namespace hlcs::mod

using namespace hlcs;
using namespace hlcs::mod;

namespace {

// LoadDataFile - a module file as a data file: nothing of it run, its resources read from the file's bytes. Each load
// is its own handle, freed by FreeLibrary; the loads of one unchanged file share one read-only image of its table.
HMODULE LoadDataFile(const ParsedName& pn, const std::string& host) {
  auto image = SharedDataImage(host);
  if (!image) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return nullptr;
    SetLastError(!FileExists(host) ? ERROR_MOD_NOT_FOUND
                 : IsElf(host)     ? ERROR_RESOURCE_DATA_NOT_FOUND
                                   : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto m = std::make_shared<Module>();
  m->kind = Kind::Data;
  m->token.reset(new char);
  m->handle = reinterpret_cast<HMODULE>(m->token.get());
  m->hostPath = host;
  m->baseName = pn.baseLower;
  WinOrHostForm(host, m->winPath);
  m->resources = image->table();
  m->resourcesLooked = true;
  m->data = std::move(image);
  m->refs = 1;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  r.modules.push_back(m);
  return m->handle;
}

// The calling thread's last failed load: the name asked for and the error, for a host that names the cause of a
// call that failed inside a module.
struct LoadFailure {
  std::u16string name;
  DWORD error = 0;
};
thread_local LoadFailure t_lastLoadFailure;

// LoadModule - LoadLibraryExW's work.
HMODULE LoadModule(LPCWSTR fileName, HANDLE file, DWORD flags) {
  // Modules are this process's code: they come from this machine's own drives also while a print server's
  // work runs on the thread.
  hlcs::ServerTreeScope own(nullptr);
  ParsedName pn;
  if (file || !ParseName(fileName, pn)) {
    SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& r = Reg();
  std::string host;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    int sys = SystemIndex(pn.baseLower);
    if (sys >= 0) {
      if (r.absent[sys]) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      return r.system[sys]->handle;
    }
    if (auto f = r.fakes.find(pn.baseLower); f != r.fakes.end()) return LoadFake(pn, f->second);
    if (!pn.hasFolder) {
      if (auto m = FindLoaded(Kind::File, pn.baseLower)) host = m->hostPath;
    }
  }
  if (host.empty() && !ResolveModuleFile(pn.full.c_str(), host)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) return LoadDataFile(pn, host);
  return LoadFile(host);
}

// NoteLoadFailure - the thread's last failed load: its name as asked for and the error, which stays the last error.
// A name that memory cannot hold is noted empty.
void NoteLoadFailure(std::u16string_view name, DWORD error) {
  t_lastLoadFailure.error = error;
  try {
    t_lastLoadFailure.name = name;
  } catch (...) {
    t_lastLoadFailure.name.clear();
  }
  SetLastError(error);
}

}  // namespace

HLCSAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  HMODULE m = hlcs::Guarded<HMODULE>(nullptr, [&] { return LoadModule(fileName, file, flags); });
  if (!m) NoteLoadFailure(fileName ? fileName : u"", GetLastError());
  return m;
}

HLCSAPI DWORD HlcsGetLastLoadFailure(WCHAR* name, size_t chars) {
  const LoadFailure& f = t_lastLoadFailure;
  if (name && chars > 0) {
    const size_t n = std::min(f.name.size(), chars - 1);
    std::copy_n(f.name.data(), n, name);
    name[n] = 0;
  }
  return f.error;
}

HLCSAPI void HlcsClearLastLoadFailure(void) { t_lastLoadFailure = LoadFailure(); }

HLCSAPI BOOL HlcsLoadFailedForMemory(const char* why, const char* file) {
  return LoadFailedForMemory(why, file) ? TRUE : FALSE;
}

HLCSAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

HLCSAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return hlcs::Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    const std::u16string wide = AnsiToWide(fileName);
    if (wide.empty() && *fileName) {
      // A name beyond ASCII that did not convert: the failure names it with '?' for those bytes.
      char16_t shown[MAX_PATH] = {};
      for (size_t i = 0; fileName[i] && i + 1 < MAX_PATH; ++i)
        shown[i] = static_cast<unsigned char>(fileName[i]) < 0x80 ? char16_t(fileName[i]) : u'?';
      NoteLoadFailure(shown, GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ERROR_NOT_ENOUGH_MEMORY : ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return LoadLibraryW(wide.c_str());
  });
}

namespace {

// A module file on its way out after its last free: taken out of use under the list lock (a load then maps it
// anew), then detached and unmapped without the lock, so that its DllMain can use the loader.
struct Unloading {
  std::shared_ptr<Module> m;
  void* dl = nullptr;
  bool detach = false;
};

// TakeOutOfUse - the first part, with the list lock held.
Unloading TakeOutOfUse(const std::shared_ptr<Module>& m) {
  Unloading u{m, m->dl, false};
  m->dl = nullptr;
  // The last free detaches, as on Windows, also for a module that registered itself: the
  // host may keep it mapped (and run its destructor only at exit), so its destructor
  // cannot be relied on for the detach. A self-registered record stays until it unmaps.
  u.detach = m->attached && m->entry;
  m->attached = false;
  if (!m->selfRegistered && !u.detach) Erase(m);
  return u;
}

// FinishUnload - the second part: DllMain's detach, the record dropped, the file unmapped.
void FinishUnload(const Unloading& u) {
  if (u.detach) {
    u.m->entry(u.m->handle, DLL_PROCESS_DETACH, nullptr);
    if (!u.m->selfRegistered) {
      std::lock_guard<std::recursive_mutex> lock(Reg().mu);
      Erase(u.m);
    }
  }
  if (u.dl) dlclose(u.dl);
}

}  // namespace

// FreeLibrary - callers free their modules in destructors, so memory that runs out fails the call without an
// exception: the held lists get their room before the count drops, and without it the module stays as it was.
HLCSAPI BOOL WINAPI FreeLibrary(HMODULE module) {
  return hlcs::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto& r = Reg();
    Unloading u;
    {
      std::lock_guard<std::recursive_mutex> lock(r.mu);
      auto m = FindModule(module);
      if (!m || !module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
      }
      if (m->kind == Kind::System || m->kind == Kind::Exe || m->refs == 0) return TRUE;
      if (m->refs == 1 && r.holding) {
        r.heldImages.reserve(r.heldImages.size() + 1);
        r.held.reserve(r.held.size() + 1);
      }
      if (--m->refs > 0) return TRUE;
      if (m->kind == Kind::Data && r.holding &&
          std::find(r.heldImages.begin(), r.heldImages.end(), m->data) == r.heldImages.end())
        r.heldImages.push_back(m->data);
      if (m->kind == Kind::Fake || m->kind == Kind::Data) {
        Erase(m);
        return TRUE;
      }
      // Held: the handle is gone, the module stays loaded and attached; a next load takes it up again.
      if (r.holding) {
        if (std::find(r.held.begin(), r.held.end(), m) == r.held.end()) r.held.push_back(m);
        return TRUE;
      }
      u = TakeOutOfUse(m);
    }
    FinishUnload(u);
    return TRUE;
  });
}

// HlcsHoldModules - as FreeLibrary, called from destructors: the list of modules to unload gets its room before the
// hold ends, and without it they stay held (the call fails with ERROR_NOT_ENOUGH_MEMORY).
HLCSAPI void HlcsHoldModules(BOOL hold) {
  hlcs::Guarded<bool>(false, [&] {
    auto& r = Reg();
    std::vector<Unloading> unloading;
    std::vector<std::shared_ptr<const DataImage>> images;  // released after the lock
    {
      std::lock_guard<std::recursive_mutex> lock(r.mu);
      if (hold) {
        r.holding = true;
        return true;
      }
      unloading.reserve(r.held.size());
      r.holding = false;
      for (const auto& m : r.held)
        if (m->refs == 0 && m->dl) unloading.push_back(TakeOutOfUse(m));  // not loaded again since
      r.held.clear();
      images.swap(r.heldImages);
    }
    for (const Unloading& u : unloading) FinishUnload(u);
    return true;
  });
}

HLCSAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  auto m = FindModule(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!procName || IS_INTRESOURCE(procName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* p = nullptr;
  auto& r = Reg();
  switch (m->kind) {
    case Kind::System:
      p = OwnSymbol(r.layerDl, r.layerBase, procName);
      break;
    case Kind::Fake: {
      std::lock_guard<std::recursive_mutex> lock(r.mu);
      auto it = m->exports.find(procName);
      if (it != m->exports.end()) p = it->second;
      break;
    }
    case Kind::File: {
      void* dl = m->dl ? m->dl : dlopen(m->hostPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
      p = OwnSymbol(dl, m->handle, procName);
      if (dl && dl != m->dl) dlclose(dl);
      break;
    }
    case Kind::Exe:
    case Kind::Data:  // a data file has no code to call
      break;
  }
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(p);
}

HLCSAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
  hlcs::ServerTreeScope own(nullptr);
  auto& r = Reg();
  if (!moduleName) return r.exe->handle;
  ParsedName pn;
  if (!ParseName(moduleName, pn)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string real;
  if (pn.hasFolder) {
    std::string host;
    if (MapPath(pn.full, host)) real = RealPath(host);
  }
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  int sys = SystemIndex(pn.baseLower);
  if (sys >= 0 && !r.absent[sys]) return r.system[sys]->handle;
  if (auto m = FindLoaded(Kind::Fake, pn.baseLower)) return m->handle;
  for (auto& m : r.modules) {
    if (m->kind != Kind::File || (m->refs == 0 && !m->selfRegistered)) continue;
    if (pn.hasFolder ? m->realPath == real : m->baseName == pn.baseLower) return m->handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HLCSAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(AnsiToWide(moduleName).c_str());
}

namespace {

// Copies text into a caller's buffer of size units: cut to size-1 units and terminated when
// short, the answer then being size with ERROR_INSUFFICIENT_BUFFER, as GetModuleFileName does.
template <class C, class S>
DWORD CopyOut(const S& text, C* out, DWORD size) {
  if (text.size() < size) {
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return DWORD(text.size());
  }
  if (size) {
    std::copy(text.begin(), text.begin() + (size - 1), out);
    out[size - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

bool ModulePath(HMODULE module, std::u16string& path) {
  auto m = FindModule(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  path = m->kind == Kind::Exe ? ExePath() : m->winPath;
  return true;
}

}  // namespace

HLCSAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path;
  if (!ModulePath(module, path)) return 0;
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyOut(path, fileName, size);
}

HLCSAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::u16string path;
  if (!ModulePath(module, path)) return 0;
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string narrow;
  if (!path.empty()) {
    int need = WideCharToMultiByte(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
    narrow.assign(size_t(need > 0 ? need : 0), '\0');
    if (need > 0) WideCharToMultiByte(CP_ACP, 0, path.data(), int(path.size()), narrow.data(), need, nullptr, nullptr);
  }
  return CopyOut(narrow, fileName, size);
}

HLCSAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  auto m = FindModule(module);
  if (!m || !module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;  // no thread notifications are ever sent
}

HLCSAPI void HlcsModuleAttach(const void* addressInModule, PDLL_ENTRY entry) {
  Dl_info info{};
  if (!dladdr(addressInModule, &info) || !info.dli_fname) return;
  auto& r = Reg();
  auto m = std::make_shared<Module>();
  m->kind = Kind::File;
  m->handle = reinterpret_cast<HMODULE>(info.dli_fbase);
  m->hostPath = info.dli_fname;
  m->realPath = RealPath(m->hostPath);
  {
    hlcs::ServerTreeScope own(nullptr);
    if (!HostToWinPath(m->hostPath, m->winPath)) WinOrHostForm(m->realPath, m->winPath);
  }
  m->baseName = LowerName(FromUtf8(m->hostPath.substr(m->hostPath.find_last_of('/') + 1)));
  m->selfRegistered = true;
  m->entry = entry;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    for (auto& o : r.modules)
      if (o->handle == m->handle) return;  // registered already
    r.modules.push_back(m);
  }
  BOOL ok = entry ? entry(m->handle, DLL_PROCESS_ATTACH, nullptr) : TRUE;
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  m->attached = entry != nullptr;
  m->attachFailed = !ok;
}

HLCSAPI void HlcsModuleDetach(const void* addressInModule) {
  Dl_info info{};
  if (!dladdr(addressInModule, &info)) return;
  auto& r = Reg();
  std::shared_ptr<Module> m;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    for (auto& o : r.modules)
      if (o->handle == reinterpret_cast<HMODULE>(info.dli_fbase) && o->selfRegistered) m = o;
  }
  if (!m) return;
  if (m->attached && m->entry) m->entry(m->handle, DLL_PROCESS_DETACH, nullptr);
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  Erase(m);
}

HLCSAPI void HlcsKeepModulesMapped(BOOL keep) { hlcs::mod::g_keepMapped.store(keep != FALSE); }

HLCSAPI BOOL HlcsSetSystemModuleAbsent(const char* fileName, BOOL absent) {
  if (!fileName) return FALSE;
  int sys = SystemIndex(LowerName(FromUtf8(fileName)));
  if (sys < 0) return FALSE;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  r.absent[sys] = absent != FALSE;
  return TRUE;
}

HLCSAPI BOOL HlcsRegisterFakeModule(const char* fileName, const HLCS_FAKE_EXPORT* exports, DWORD count) {
  ParsedName pn;
  std::u16string wide = fileName ? FromUtf8(fileName) : u"";
  if (!ParseName(wide.c_str(), pn) || pn.hasFolder || (count && !exports)) return FALSE;
  std::map<std::string, FARPROC> table;
  for (DWORD i = 0; i < count; ++i)
    if (exports[i].name) table[exports[i].name] = exports[i].proc;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  r.fakes[pn.baseLower] = table;
  if (auto m = FindLoaded(Kind::Fake, pn.baseLower)) m->exports = table;
  return TRUE;
}

HLCSAPI BOOL HlcsUnregisterFakeModule(const char* fileName) {
  ParsedName pn;
  std::u16string wide = fileName ? FromUtf8(fileName) : u"";
  if (!ParseName(wide.c_str(), pn)) return FALSE;
  auto& r = Reg();
  std::lock_guard<std::recursive_mutex> lock(r.mu);
  if (!r.fakes.erase(pn.baseLower)) return FALSE;
  auto& v = r.modules;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const std::shared_ptr<Module>& m) { return m->kind == Kind::Fake && m->baseName == pn.baseLower; }),
          v.end());
  return TRUE;
}
