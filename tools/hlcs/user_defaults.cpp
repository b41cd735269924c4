// The DEVMODE an application starts from.
#include "user_defaults.h"

#include <cstring>

#include "devmode/record_merge.h"
#include "host_root.h"
#include "record/merge_flags.h"

namespace hlcs::tool {

// Moves a user's DEVMODE between the spooler and a settings session. PrinterDevmode copies it into
// storage rounded up to 8-byte words, and DevmodeBytes cuts that back to the exact bytes
// MergeUserDefaults hands to the merge. StoreUserDevmode takes the same byte form the other way.
// OpenPrinterAsUser can supply the handle these calls need.
std::vector<uint64_t> PrinterDevmode(HANDLE printer, DWORD level) {
  const std::vector<uint64_t> info = PrinterInfo(printer, level);
  if (info.empty()) return {};
  const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode
                                  : reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
  if (!dm) return {};
  const size_t bytes = size_t(dm->dmSize) + dm->dmDriverExtra;
  // One word beyond the whole ones covers any remainder: 220 bytes give 28 words, and the 4 spare
  // bytes stay zero.
  std::vector<uint64_t> d(bytes / 8 + 1, 0);
  std::memcpy(d.data(), dm, bytes);
  return d;
}

std::string DevmodeBytes(const std::vector<uint64_t>& devmode) {
  if (devmode.empty()) return {};
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  return std::string(reinterpret_cast<const char*>(dm), size_t(dm->dmSize) + dm->dmDriverExtra);
}

bool MergeUserDefaults(core::SettingsSession* s, HANDLE printer) {
  const std::string user = DevmodeBytes(PrinterDevmode(printer, 9));
  return user.empty() ||
         core::MergeSettings(s, user.data(), uint32_t(user.size()), core::kMergeConversion | core::kMergeDevmode);
}

bool StoreUserDevmode(HANDLE printer, const std::string& devmode) {
  // A string's buffer promises no alignment for a DEVMODEW, so the bytes go through 8-byte words.
  std::vector<uint64_t> aligned(devmode.size() / 8 + 1, 0);
  std::memcpy(aligned.data(), devmode.data(), devmode.size());
  PRINTER_INFO_9W user{devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(aligned.data())};
  return SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0) != FALSE;
}

bool OpenPrinterAsUser(std::u16string name, HANDLE* printer, bool* administer) {
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  *administer = OpenPrinterW(name.data(), printer, &access) != FALSE;
  // Only a refusal for lack of rights leads to the second try; other errors return at once.
  if (*administer || GetLastError() != ERROR_ACCESS_DENIED) return *administer;
  access.DesiredAccess = PRINTER_ACCESS_USE;
  return OpenPrinterW(name.data(), printer, &access) != FALSE;
}

}  // namespace hlcs::tool
