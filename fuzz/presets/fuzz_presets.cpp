// Fuzz target: the input split into an installer's default-presets file (under the session's language section)
// and a preset file it may name, both imported into the preset list of the installed sample printer.
#include <stdlib.h>

#include <cstring>
#include <string>

#include "devmode/install_presets.h"
#include "fuzz_printer.h"
#include "rules/settings_file_filters.h"
#include "session/session_open.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"

using namespace hlcs::core;

namespace {

constexpr char16_t kDefaults[] = u"C:\\p\\def.ini";
constexpr char16_t kPreset[] = u"C:\\p\\a.rsd";

SettingsSession* g_session = nullptr;

void Setup() {
  if (g_session) return;
  HANDLE printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  CreateDirectoryW(u"C:\\p", nullptr);
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  IniWriteString(GetPrinterSection(g_session), u"DefaultRst", kDefaults, GetUserIniPath(g_session));
}

}  // namespace

// The machine is installed before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 2) return 0;
  size_t split = (static_cast<size_t>(data[0]) << 8 | data[1]) % (size - 1);
  const uint8_t* rest = data + 2;
  const size_t restSize = size - 2;
  if (split > restSize) split = restSize;
  std::string language(GetLanguageSection(g_session), GetLanguageSection(g_session) + 2);
  std::string defaults = "[" + language + "]\r\n";
  defaults.append(reinterpret_cast<const char*>(rest), split);
  hlcs::fuzz::WriteMachineFile("c/p/def.ini", reinterpret_cast<const uint8_t*>(defaults.data()), defaults.size());
  hlcs::fuzz::WriteMachineFile("c/p/a.rsd", rest + split, restSize - split);
  ResetIniListCount(g_session);
  AppendIniListEntry(g_session, kPreset, u"user", u"");
  ImportInstallPresets(g_session, 1);
  ImportPresetFiles(kDefaults, GetLanguageSection(g_session),
                    PresetImport::AddToList | PresetImport::Filtered | PresetImport::Installer |
                        PresetImport::RebuildCopies | PresetImport::DeleteCopies,
                    g_session, 0, nullptr);
  return 0;
}
