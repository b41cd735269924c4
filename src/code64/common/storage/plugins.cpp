// The plug-in registry: ids from the registry and the plug-in INI, their records, and freeing the lists.
#include "storage/plugins.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/ansi_text.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "storage/identity.h"
#include "storage/loaded_library.h"
#include "storage/paths.h"
#include "storage/platform_services.h"
#include "pluginui_abi.h"
#include "uictrl_abi.h"

namespace hlcs::core {

static_assert(std::string_view(kAuthPluginId) == kPluginUiId && std::string_view(kAuthPluginCategory) == kPluginUiCategory,
              "the authentication plug-in as its library registers");
namespace {

constexpr char kRegistryRoot[] = "Software\\TALVO\\HlcsPlugins\\";
constexpr char16_t kIniName[] = u"\\HLCSPLUG.ini";
// Ids and texts of at most 250 characters are kept; registry strings of at most 251 bytes are read.
constexpr size_t kTextMax = 250;
constexpr DWORD kRegistryStringMax = 251;
// The INI's "Count" and printer data's "PluginIDCount" are walked up to this many ids: a damaged count costs no more.
constexpr int kIniIdMax = 1024;
// A printer-data plug-in id: UTF-16, up to 260 bytes.
constexpr DWORD kPrinterPluginIdBytes = 260;

using Ids = std::vector<std::string>;

bool SameIdNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// DupText - a zero-filled heap copy of a text, or none for none.
char* DupText(const char* text, bool* failed) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* out = static_cast<char*>(AllocZero(n + 1));
  if (!out) *failed = true;
  else std::memcpy(out, text, n);
  return out;
}

std::u16string Widen(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  int n = AnsiToWide(text.c_str(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Narrow(const char16_t* text) {
  std::string out(2 * std::char_traits<char16_t>::length(text) + 1, '\0');
  int n = WideToAnsi(text, out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// RegistryIds - the names (at most 250 characters) of the category key's subkeys.
Ids RegistryIds(const std::string& categoryKey) {
  Ids ids;
  HKEY key = nullptr;
  // Read access only: the keys are never written here, and a user who may not write them still sees the plug-ins.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, categoryKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return ids;
  DWORD subkeys = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) == ERROR_SUCCESS) {
    for (DWORD i = 0; i < subkeys; ++i) {
      char name[kTextMax + 1] = {};
      DWORD chars = sizeof name;
      if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS && chars > 0 &&
          chars <= kTextMax)
        ids.emplace_back(name, chars);
    }
  }
  RegCloseKey(key);
  return ids;
}

// IniText - a string of the plug-in INI, or nothing when it is missing, empty or longer than 250 characters.
bool IniText(const std::u16string& section, const char16_t* key, const std::u16string& ini, std::string* out) {
  char16_t buf[kTextMax + 2] = {};
  DWORD n = GetPrivateProfileStringW(section.c_str(), key, u"", buf, kTextMax + 2, ini.c_str());
  if (n == 0 || n > kTextMax) return false;
  *out = Narrow(buf);
  return !out->empty();
}

// IniIds - the plug-in ids of the category's "PluginID<n>" keys that the registry does not list.
Ids IniIds(const std::u16string& category, const std::u16string& ini, const Ids& registry) {
  Ids ids;
  int count = static_cast<int>(GetPrivateProfileIntW(category.c_str(), u"Count", 0, ini.c_str()));
  if (count > kIniIdMax) count = kIniIdMax;
  for (int i = 0; i < count; ++i) {
    char16_t key[32];
    std::string keyText = "PluginID" + std::to_string(i);
    for (size_t k = 0; k <= keyText.size(); ++k) key[k] = static_cast<char16_t>(keyText.c_str()[k]);
    std::string id;
    if (!IniText(category, key, ini, &id)) continue;
    bool known = false;
    for (const auto& r : registry) known = known || SameIdNoCase(r, id);
    if (!known) ids.push_back(id);
  }
  return ids;
}

// RegistryString - a string value of at most 251 bytes, or nothing.
bool RegistryString(HKEY key, const char* name, std::string* out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
      size > kRegistryStringMax)
    return false;
  char buf[kRegistryStringMax + 1] = {};
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) != ERROR_SUCCESS)
    return false;
  *out = buf;
  return true;
}

int32_t RegistryNumber(HKEY key, const char* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return 0;
  return static_cast<int32_t>(value);
}

// A record being read: its texts, present or not.
struct Found {
  std::string id, name, path;
  bool hasName = false, hasPath = false;
  int32_t forceRaw = 0, perPrinter = 0;
};

bool ReadRegistryRecord(const std::string& categoryKey, const std::string& id, Found* f) {
  HKEY key = nullptr;
  // Read access only, as for the category's key.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (categoryKey + "\\" + id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  f->id = id;
  f->hasName = RegistryString(key, "Name", &f->name);
  f->hasPath = RegistryString(key, "InstallPath", &f->path);
  f->forceRaw = RegistryNumber(key, "ForceRAW");
  f->perPrinter = RegistryNumber(key, "PerPrinter");
  RegCloseKey(key);
  return true;
}

// IsRelativeInstallPath - a path below the driver's directory: plain names joined by backslashes.
bool IsRelativeInstallPath(const std::string& path) { return IsPlainRelativePath(Widen(path).c_str()) != 0; }

Found ReadIniRecord(const std::string& driverDir, const std::u16string& ini, const std::string& id) {
  Found f;
  f.id = id;
  std::u16string section = Widen(id);
  f.hasName = IniText(section, u"Name", ini, &f.name);
  std::string relative;
  // The INI beside the driver places its plug-ins below the driver's directory and nowhere else.
  if (IniText(section, u"InstallPath", ini, &relative) && IsRelativeInstallPath(relative)) {
    f.path = driverDir + "\\" + relative;
    f.hasPath = true;
  }
  f.forceRaw = static_cast<int32_t>(GetPrivateProfileIntW(section.c_str(), u"ForceRAW", 0, ini.c_str()));
  f.perPrinter = static_cast<int32_t>(GetPrivateProfileIntW(section.c_str(), u"PerPrinter", 0, ini.c_str()));
  return f;
}

// BuildList - the heap list of the found records; none when memory runs out (nothing is left behind).
PluginList* BuildList(const std::vector<Found>& found) {
  auto* list = static_cast<PluginList*>(AllocZero(sizeof(PluginList)));
  if (!list) return nullptr;
  list->records = static_cast<PluginRecord**>(AllocZero(found.size() * sizeof(PluginRecord*)));
  bool failed = list->records == nullptr;
  for (size_t i = 0; i < found.size() && !failed; ++i) {
    auto* r = static_cast<PluginRecord*>(AllocZero(sizeof(PluginRecord)));
    if (!r) {
      failed = true;
      break;
    }
    list->records[list->count++] = r;
    const Found& f = found[i];
    r->id = DupText(f.id.c_str(), &failed);
    r->name = f.hasName ? DupText(f.name.c_str(), &failed) : nullptr;
    r->installPath = f.hasPath ? DupText(f.path.c_str(), &failed) : nullptr;
    r->forceRaw = f.forceRaw;
    r->perPrinter = f.perPrinter;
  }
  if (failed) {
    FreePluginList(list);
    return nullptr;
  }
  return list;
}

// DriverDirAnsi - the session's driver directory without its trailing backslash, in ANSI; empty when unknown.
std::string DriverDirAnsi(SettingsSession* s) {
  const char16_t* dir = GetDriverDir(s);
  if (!dir || !dir[0]) return {};
  std::string out = Narrow(dir);
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// The plug-in list of a category for the session's driver, freed with the object.
class SessionPlugins {
 public:
  SessionPlugins(SettingsSession* s, const char* category) {
    std::string dir = DriverDirAnsi(s);
    list_ = dir.empty() ? nullptr : EnumPlugins(category, dir.c_str());
  }
  ~SessionPlugins() { FreePluginList(list_); }
  SessionPlugins(const SessionPlugins&) = delete;
  SessionPlugins& operator=(const SessionPlugins&) = delete;
  uint32_t size() const { return list_ ? list_->count : 0; }
  const PluginRecord* operator[](uint32_t i) const { return list_->records[i]; }

 private:
  PluginList* list_;
};

// What one control plug-in takes over, asked only for what no earlier plug-in took.
void AskUiControlPlugin(HANDLE printer, const char* path, bool* copyGuard, bool* waterMark) {
  char16_t widePath[kPathChars] = {};
  if (!IsLoadablePluginPath(path) ||
      AnsiToWide(path, static_cast<int>(std::strlen(path)), widePath, kPathChars) >= static_cast<int>(kPathChars) - 1)
    return;
  LoadedLibrary library(widePath);
  auto getInterface = library.Entry<PFN_UICTRLGetInterface>(kUiCtrlGetInterfaceExport);
  auto dispose = library.Entry<PFN_UICTRLDisposeInterface>(kUiCtrlDisposeInterfaceExport);
  if (!getInterface || !dispose) return;
  const UiCtrlTable* table = nullptr;
  if (!getInterface(kUiCtrlInterfaceVersion, &table) || !table) return;
  UICTRL_HANDLE handle = nullptr;
  const BOOL opened = table->UiCtrlOpen ? table->UiCtrlOpen(printer, &handle) : FALSE;
  if (opened && handle && table->UiCtrlQuery) {
    DWORD value = 0;
    if (!*copyGuard && table->UiCtrlQuery(handle, kUiCtrlItemCopyGuard, &value) && value) *copyGuard = true;
    value = 0;
    if (!*waterMark && table->UiCtrlQuery(handle, kUiCtrlItemWaterMark, &value) && value) *waterMark = true;
  }
  if (opened && table->UiCtrlClose) table->UiCtrlClose(handle);
  dispose(table);
}

}  // namespace

int IsLoadablePluginPath(const char* path) { return path && IsLoadableLibraryPath(Widen(path).c_str()) ? 1 : 0; }

int IsPluginEnabledForPrinter(SettingsSession* s) {
  if (!s) return 0;
  uint32_t count = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(s->printer, const_cast<LPWSTR>(u"PluginIDCount"), &type, reinterpret_cast<LPBYTE>(&count),
                      sizeof count, &needed) != ERROR_SUCCESS)
    return 0;
  const std::u16string wanted = Widen(kAuthPluginId);
  for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(kIniIdMax); ++i) {
    char16_t name[32] = {};
    const std::string key = "PluginID" + std::to_string(i);
    for (size_t k = 0; k < key.size(); ++k) name[k] = static_cast<char16_t>(key[k]);
    // One character more than the value may fill, so that an unterminated value still ends.
    char16_t id[kPrinterPluginIdBytes / 2 + 1] = {};
    if (GetPrinterDataW(s->printer, name, &type, reinterpret_cast<LPBYTE>(id), kPrinterPluginIdBytes, &needed) !=
        ERROR_SUCCESS)
      return 0;
    if (wanted == id) return 1;
  }
  return 0;
}

int GetPluginInstallPath(SettingsSession* s, char* buffer, uint32_t capacity) {
  if (buffer && capacity) buffer[0] = 0;
  try {
    SessionPlugins plugins(s, kAuthPluginCategory);
    for (uint32_t i = 0; i < plugins.size(); ++i) {
      const PluginRecord* r = plugins[i];
      if (!r || !r->id || !SameIdNoCase(r->id, kAuthPluginId)) continue;
      if (!r->installPath) return 0;
      if (!buffer) return 1;
      const size_t n = std::strlen(r->installPath);
      if (n + 1 > capacity) return 0;
      std::memcpy(buffer, r->installPath, n + 1);
      return 1;
    }
  } catch (...) {
  }
  return 0;
}

void ApplyUiControlPlugins(SettingsSession* s) {
  if (!s) return;
  bool copyGuard = false, waterMark = false;
  try {
    SessionPlugins plugins(s, kUiControlPluginCategory);
    for (uint32_t i = 0; i < plugins.size(); ++i)
      if (plugins[i] && plugins[i]->installPath)
        AskUiControlPlugin(s->printer, plugins[i]->installPath, &copyGuard, &waterMark);
  } catch (...) {
  }
  SetSetting(s, Setting::pdmFunc2SelectUICtrlCopyGuard, copyGuard ? 1 : 0);
  if (copyGuard) SetSetting(s, Setting::pdmFuncSelectCopyProtect, 0);
  SetSetting(s, Setting::pdmFunc2SelectUICtrlWaterMark, waterMark ? 1 : 0);
  if (waterMark) SetSetting(s, Setting::pdmFuncSelectWaterMark, 0);
}

PluginList* EnumPlugins(const char* category, const char* driverDir) {
  if (!category || !driverDir) return nullptr;
  try {
    std::string categoryKey = std::string(kRegistryRoot) + category;
    std::u16string ini = Widen(driverDir) + kIniName;
    Ids registry = RegistryIds(categoryKey);
    Ids fromIni = IniIds(Widen(category), ini, registry);
    std::vector<Found> found;
    for (const auto& id : registry) {
      Found f;
      if (ReadRegistryRecord(categoryKey, id, &f)) found.push_back(std::move(f));
    }
    for (const auto& id : fromIni) found.push_back(ReadIniRecord(driverDir, ini, id));
    return found.empty() ? nullptr : BuildList(found);
  } catch (...) {
    return nullptr;
  }
}

int FreePluginList(PluginList* list) {
  if (!list) return 1;
  for (uint32_t i = 0; list->records && i < list->count; ++i) {
    PluginRecord* r = list->records[i];
    if (!r) continue;
    FreeMem(r->id);
    FreeMem(r->name);
    FreeMem(r->installPath);
    FreeMem(r);
  }
  FreeMem(list->records);
  FreeMem(list);
  return 1;
}

int FreeNameList(NameList* list) {
  if (!list) return 1;
  for (uint32_t i = 0; list->names && i < list->count; ++i) FreeMem(list->names[i]);
  FreeMem(list->names);
  FreeMem(list);
  return 1;
}

}  // namespace hlcs::core
