// Fuzz target: the input split into the driver's model INI and the printer's settings INI of the installed sample
// printer; the user lists are seeded (from a missing or an existing settings INI), repaired and rewritten.
#include <stdlib.h>

#include <string>

#include "core_variant.h"
#include "fuzz_printer.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_open.h"
#include "hlcs/process_test.h"
#include "setup/driver_paths.h"
#include "setup/model_database.h"
#include "setup/user_list_ops.h"
#include "setup/user_list_seeding.h"
#include "storage/identity.h"

using namespace hlcs::core;

namespace {

SettingsSession* g_session = nullptr;
std::u16string g_model, g_target, g_driverDir;

void Setup() {
  if (g_session) return;
  CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
  HANDLE printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  SetSetting(g_session, Setting::pdmLanguageID, 1);  // "us", the model INI's language
  g_model = hlcs::ui::GetModelIniPathEx(g_session, nullptr);
  g_target = GetUserIniPath(g_session);
  g_driverDir = hlcs::ui::GetDriverDirOfInfo(g_session, nullptr);
  HlcsRecordProcessStartsOnly(TRUE);
  CreateDirectoryW(g_target.substr(0, g_target.rfind(u'\\')).c_str(), nullptr);
}

void WriteWindowsFile(const std::u16string& path, const uint8_t* data, size_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
}

}  // namespace

// The machine is installed before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 3) return 0;
  const bool seedFresh = data[0] & 1;
  size_t split = (static_cast<size_t>(data[1]) << 8 | data[2]) % (size - 2);
  const uint8_t* rest = data + 3;
  const size_t restSize = size - 3;
  if (split > restSize) split = restSize;
  WriteWindowsFile(g_model, rest, split);
  if (seedFresh) DeleteFileW(g_target.c_str());
  else WriteWindowsFile(g_target, rest + split, restSize - split);
  hlcs::ui::SeedUserLists(g_target.c_str(), g_model.c_str(), g_session, nullptr);
  hlcs::ui::RepairUserListsFromModel(g_session);
  hlcs::ui::RewriteStamps(g_session);
  hlcs::ui::LoadFreeSizes(g_session);
  hlcs::ui::UpdateModelDatabaseIni(g_session);
  hlcs::ui::ExpandInstallFiles(g_session);
  for (UINT i = 0; i < HlcsGetProcessStartCount(); ++i) {
    HLCS_PROCESS_START start{};
    if (!HlcsGetProcessStart(i, &start)) abort();
    const std::u16string program(start.program);
    if (program.compare(0, g_driverDir.size(), g_driverDir) != 0 ||
        program.find_first_of(u"\\/:", g_driverDir.size()) != std::u16string::npos)
      abort();
  }
  HlcsClearProcessStarts();
  return 0;
}
