// The model database INI that outside programs read (one section per model: the library to load, the device-data
// library and a version), kept in step with the driver's installer INI, and the expand programs the model INI lists.
#include "setup/model_database.h"

#include <string>

#include "base/wide_text.h"
#include "setup/driver_paths.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "win/process.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kModelChars = 33;
constexpr uint32_t kValueChars = 260;
constexpr int kMaxListedModels = 9999;  // bounds a list read while its entries are present
constexpr int kMaxExpandPrograms = 999;
constexpr char16_t kExpandSection[] = u"Expand File";

std::u16string Read(const char16_t* section, const std::u16string& key, const char16_t* file) {
  char16_t text[kValueChars] = {};
  if (section && file) IniGetString(section, key.c_str(), u"", text, kValueChars, file);
  return text;
}

std::u16string DatabasePath() {
  char16_t system[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  if (n == 0 || n >= kPathChars) return {};
  return std::u16string(system) + u"\\" + kModelDatabaseName;
}

std::u16string DeviceDataLibrary(SettingsSession* s) {
  const char16_t* name = s && s->modelInfo ? s->modelInfo->Text(ModelSlot::DeviceDataLibraryName) : nullptr;
  return name ? name : u"";
}

// Model n of the driver's list ("Models" n of the driver-name section, from 1), blanks skipped; empty past its
// end. The single model is the driver's entry of the "Models" section.
std::u16string ListedModel(SettingsSession* s, int n) {
  const char16_t* ini = GetModelIniPath(s);
  const char16_t* driver = GetDriverName(s);
  if (!ini || !driver) return {};
  const std::u16string file(ini), section(driver);
  char16_t key[24], model[kModelChars] = {};
  hlcs_snwprintf(key, 24, u"Models%d", n);
  IniGetString(section.c_str(), key, u"", model, kModelChars, file.c_str());
  return SkipLeadingBlanks(model);
}

std::u16string SingleModel(SettingsSession* s) {
  const char16_t* name = GetModelNameFromIni(s);
  return name ? std::u16string(SkipLeadingBlanks(name)) : std::u16string();
}

// What registration writes for a model: LoadDll, ResDll and Version, each empty when it writes none.
struct ModelEntry {
  std::u16string loadDll, resDll, version;
};

ModelEntry RegisteredEntry(SettingsSession* s, const std::u16string& model, bool listed) {
  const char16_t* installer = GetDriverInstallerIniPath(s);
  const std::u16string installerIni = installer ? installer : u"";
  ModelEntry e{Read(model.c_str(), u"LoadDll32", installerIni.c_str()), DeviceDataLibrary(s),
               Read(model.c_str(), u"Version32", installerIni.c_str())};
  if (listed) {
    // A model of a list names its own device-data library in the model INI.
    const char16_t* ini = GetModelIniPath(s);
    const std::u16string modelIni = ini ? ini : u"";
    e.resDll = Read(model.c_str(), u"ResDll", modelIni.c_str());
  }
  return e;
}

void WriteEntry(const std::u16string& model, const ModelEntry& e, const std::u16string& database) {
  for (const auto& [key, value] : {std::pair{u"LoadDll", &e.loadDll}, std::pair{u"ResDll", &e.resDll},
                                   std::pair{u"Version", &e.version}})
    if (!value->empty()) IniWriteString(model.c_str(), key, value->c_str(), database.c_str());
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Whether the database holds what registration would write (a value it would not write is not compared).
bool EntryCurrent(const std::u16string& model, const ModelEntry& e, const std::u16string& database) {
  for (const auto& [key, value] : {std::pair{u"LoadDll", &e.loadDll}, std::pair{u"ResDll", &e.resDll},
                                   std::pair{u"Version", &e.version}})
    if (!value->empty() && !SameNoCase(*value, Read(model.c_str(), key, database.c_str()))) return false;
  return true;
}

// The programs of one side of "Expand File", each from the driver directory, run hidden in folder and waited for.
void RunExpandPrograms(const char16_t* countKey, const char16_t* entryKey, const std::u16string& modelIni,
                       const std::u16string& driverDir, const std::u16string& folder) {
  const int count = IniGetInt(kExpandSection, countKey, 0, modelIni.c_str());
  for (int k = 1; k <= count && k <= kMaxExpandPrograms; ++k) {
    char16_t key[32];
    hlcs_snwprintf(key, 32, u"%s%d", entryKey, k);
    const std::u16string name = Read(kExpandSection, key, modelIni.c_str());
    // The programs come from the driver directory: a name that leaves it is not run.
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." || name == u"..")
      continue;
    std::u16string program = driverDir + name;
    if (program.size() >= kPathChars) continue;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    char16_t commandLine[1] = {};
    if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
      continue;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace

const char16_t* SkipLeadingBlanks(const char16_t* text) {
  if (!text) return nullptr;
  while (*text == u' ') ++text;
  return text;
}

int ReadInstallerModelEntry(char16_t* loadDll, uint32_t loadDllChars, char16_t* version, uint32_t versionChars,
                            SettingsSession* s) {
  if (!s || !loadDll || !version) return 0;
  const std::u16string model = SingleModel(s);
  if (model.empty()) return 0;
  const ModelEntry e = RegisteredEntry(s, model, false);
  CopyTextBounded(loadDll, loadDllChars, e.loadDll.c_str());
  CopyTextBounded(version, versionChars, e.version.c_str());
  return 1;
}

int ReadModelDbEntry(char16_t* loadDll, uint32_t loadDllChars, char16_t* resDll, uint32_t resDllChars,
                     char16_t* version, uint32_t versionChars, const char16_t* databasePath, SettingsSession* s) {
  if (!s || !loadDll || !resDll || !version || !databasePath) return 0;
  const std::u16string model = SingleModel(s);
  if (model.empty()) return 0;
  CopyTextBounded(loadDll, loadDllChars, Read(model.c_str(), u"LoadDll", databasePath).c_str());
  CopyTextBounded(resDll, resDllChars, Read(model.c_str(), u"ResDll", databasePath).c_str());
  CopyTextBounded(version, versionChars, Read(model.c_str(), u"Version", databasePath).c_str());
  return 1;
}

int RegisterAllModelsDb(SettingsSession* s) {
  if (!s) return 0;
  const std::u16string database = DatabasePath();
  int n = 1;
  for (; n <= kMaxListedModels; ++n) {
    const std::u16string model = ListedModel(s, n);
    if (model.empty()) break;
    if (!DeviceDataLibrary(s).empty() && !database.empty()) WriteEntry(model, RegisteredEntry(s, model, true), database);
  }
  return n > 1 ? 1 : 0;
}

int RegisterModelDb(SettingsSession* s) {
  if (!s) return 0;
  if (RegisterAllModelsDb(s)) return 1;
  const std::u16string model = SingleModel(s), database = DatabasePath();
  if (model.empty() || database.empty()) return 0;
  if (!DeviceDataLibrary(s).empty()) WriteEntry(model, RegisteredEntry(s, model, false), database);
  return 1;
}

int CheckAllModelsDb(SettingsSession* s) {
  if (!s) return 0;
  const std::u16string database = DatabasePath();
  int n = 1;
  bool stale = false;
  for (; n <= kMaxListedModels; ++n) {
    const std::u16string model = ListedModel(s, n);
    if (model.empty()) break;
    if (!stale && !DeviceDataLibrary(s).empty() && !EntryCurrent(model, RegisteredEntry(s, model, true), database))
      stale = true;
  }
  if (stale) RegisterModelDb(s);
  return n > 1 ? 1 : 0;
}

int UpdateModelDatabaseIni(SettingsSession* s) {
  if (!s) return 0;
  if (CheckAllModelsDb(s)) return 1;
  const std::u16string model = SingleModel(s), database = DatabasePath();
  if (model.empty() || database.empty()) return 0;
  if (!DeviceDataLibrary(s).empty() && !EntryCurrent(model, RegisteredEntry(s, model, false), database))
    RegisterModelDb(s);
  return 1;
}

void ExpandInstallFiles(SettingsSession* s) {
  const char16_t* ini = s ? GetModelIniPath(s) : nullptr;
  const char16_t* driver = ini ? GetDriverDirOfInfo(s, nullptr) : nullptr;
  if (!ini || !driver) return;
  const std::u16string modelIni(ini), driverDir(driver);
  if (IniGetInt(kExpandSection, u"SystemDirfiles", 0, modelIni.c_str()) == 0 &&
      IniGetInt(kExpandSection, u"DriverDirfiles", 0, modelIni.c_str()) == 0)
    return;
  char16_t system[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(system, kPathChars);
  if (n > 0 && n < kPathChars) RunExpandPrograms(u"SystemDirfiles", u"SystemDir", modelIni, driverDir, system);
  std::u16string driverFolder = driverDir;
  if (driverFolder.size() > 3 && driverFolder.back() == u'\\') driverFolder.pop_back();
  RunExpandPrograms(u"DriverDirfiles", u"DriverDir", modelIni, driverDir, driverFolder);
}

}  // namespace hlcs::ui
