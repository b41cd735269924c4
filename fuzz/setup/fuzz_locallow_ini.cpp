// Fuzz target: the input split into a user's old LocalAppDataLow settings INI and a default settings file beside
// it, migrated into the user's folder. Nothing outside the user's folder may change, and a second migration
// changes nothing at all.
#include <stdlib.h>

#include <string>

#include "fuzz_files.h"
#include "fuzz_printer.h"
#include "base/memory.h"
#include "setup/data_folder.h"
#include "setup/driver_paths.h"
#include "setup/user_repairs.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

using hlcs::fuzz::InputPart;

namespace {

HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;
std::u16string g_userFolder, g_userIni, g_oldFolder, g_oldIni, g_oldDefault;
hlcs::fuzz::FileSnapshot g_before;

// The three exclusions are what an input rewrites or the migration may write to. The other files
// in the old folder stay in the snapshot, so a change to them counts as a failure.
void Snapshot(hlcs::fuzz::FileSnapshot& out) {
  hlcs::fuzz::Snapshot(u"C:", {g_userFolder, g_oldIni, g_oldDefault}, out);
}

void Setup() {
  if (g_printer) return;
  g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_info = static_cast<PRINTER_INFO_2W*>(hlcs::core::GetPrinterInfo(g_printer, 2));
  char16_t path[hlcs::core::kPathChars] = {};
  if (!g_info || !hlcs::ui::GetPrinterSettingsIniPath(path, 0, 1, g_printer, g_info)) abort();
  g_userIni = path;
  g_userFolder = g_userIni.substr(0, g_userIni.rfind(u'\\'));
  if (!hlcs::ui::GetLocalAppDataLowFolder(path, hlcs::core::kPathChars)) abort();
  g_oldFolder = std::u16string(path) + u"\\_hlcs";
  // Creates each missing parent in turn, because CreateDirectoryW makes only one level. Starting
  // at 3 skips the drive root: for C:\Users\x the first call, at i = 8, makes C:\Users. Folders
  // that already exist just make the call fail, which is ignored.
  for (size_t i = 3; i <= g_oldFolder.size(); ++i)
    if (i == g_oldFolder.size() || g_oldFolder[i] == u'\\') CreateDirectoryW(g_oldFolder.substr(0, i).c_str(), nullptr);
  g_oldIni = g_oldFolder + u"\\TV15D170.ini";
  g_oldDefault = g_oldFolder + u"\\def.rsb";
  for (const char16_t* name : {u"\\a.rsd", u"\\b.rst", u"\\TMP"})
    hlcs::fuzz::WriteWindowsFile(g_oldFolder + name, "[Fuzz]\r\nk=1\r\n[disable]\r\nd=1\r\n");
  CreateDirectoryW(u"C:\\outside", nullptr);
  hlcs::fuzz::WriteWindowsFile(u"C:\\outside\\x.rsd", "[Fuzz]\r\nk=1\r\n");
  // Must come last in the set-up, since a file made after it would show up as a difference on the
  // first input.
  Snapshot(g_before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 3) return 0;
  const uint8_t mode = data[0];
  // The modulus is at least 1 because size is at least 3, and split lies between 3 and size. With
  // size 10 and bytes 1 and 5, 261 % 8 = 5 gives split 8: the INI takes offsets 3 to 7, the
  // default file 8 and 9.
  const size_t split = 3 + (static_cast<size_t>(data[1]) << 8 | data[2]) % (size - 2);
  // Clears what the previous input's migration left, so that each input starts from the same
  // state.
  hlcs::ui::DeleteFolderContents(g_userFolder.c_str());
  std::string old = "[Fuzz]\r\nDefaultRst=";
  // The cast keeps only the low byte of each character, so the path has to be ASCII to come
  // through intact.
  for (char16_t c : g_oldDefault) old += static_cast<char>(c);
  old += "\r\n";
  hlcs::fuzz::WriteWindowsFile(g_oldIni, InputPart(data, 3, split, mode & 1, old));
  hlcs::fuzz::WriteWindowsFile(g_oldDefault, InputPart(data, split, size, mode & 2, "[us]\r\n"));
  if (hlcs::ui::CorrectLocalLowIni(g_printer, g_info) != 1) abort();
  hlcs::fuzz::FileSnapshot after;
  Snapshot(after);
  if (after != g_before) abort();
  // Done: the second run writes nothing.
  hlcs::fuzz::FileSnapshot user, again;
  hlcs::fuzz::Snapshot(g_userFolder, {}, user);
  // Read between the two runs, so the INI is also compared byte for byte.
  const std::string ini = hlcs::fuzz::ReadWindowsFile(g_userIni);
  if (hlcs::ui::CorrectLocalLowIni(g_printer, g_info) != 1) abort();
  hlcs::fuzz::Snapshot(g_userFolder, {}, again);
  if (again != user || hlcs::fuzz::ReadWindowsFile(g_userIni) != ini) abort();
  return 0;
}
