// Test interface of the control plug-in stand-in: its scripts and copies.
#include "standin_test/uictrl.h"

#include "standin_common.h"
#include "standin_test/call_log.h"
#include "uictrl/uictrl_script.h"
#include "win/file.h"
#include "win/spooler.h"

namespace hlcs::standin::test {

// Writes one key file per plug-in file name and copies the installed plug-in elsewhere. A copy is
// scripted by its own file name, so two copies that should answer differently need different
// names.
static_assert(std::u16string_view(kUiControlLibrary) == uictrl::kLibrary, "one folder name");

bool ScriptUiControlPlugin(std::u16string_view fileName, const UiControlPlugin& answers) {
  using namespace uictrl;
  KeyFileWriter w;
  w.Section(kAnswersSection).Number(kCopyGuardKey, answers.copyGuard).Number(kWaterMarkKey, answers.waterMark);
  w.Section(kErrorsSection);
  for (const auto& [call, code] : answers.errors) w.Number(call, code);
  return WriteWholeFile(EntryFilePath(kLibrary, kPlugins, fileName), w.Text());
}

bool CopyUiControlPlugin(const std::u16string& windowsPath) {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  // The buffer size is in bytes, hence sizeof; null server and environment mean the local
  // machine's own.
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed)) return false;
  // Version 3 drivers are kept in the subfolder 3.
  std::u16string source = std::u16string(dir) + u"\\3\\" + kUiControlPluginFile;
  // Folders must exist before the copy; FALSE lets it overwrite an earlier one.
  return MakeFoldersFor(windowsPath) && CopyFileW(source.c_str(), windowsPath.c_str(), FALSE);
}

}  // namespace hlcs::standin::test
