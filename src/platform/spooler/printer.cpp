// Printers: OpenPrinterW, ClosePrinter, GetPrinterW, SetPrinterW, EnumPrintersW, AddPrinterW, DeletePrinter and the
// connections AddPrinterConnectionW and DeletePrinterConnectionW.
#include <cstring>
#include <optional>

#include "hlcs/spooler_test.h"
#include "security/security_internal.h"
#include "sysinfo/identity.h"
#include "internal/call_counts.h"
#include "internal/machine.h"
#include "internal/store_journal.h"
#include "spooler/data_journal.h"
#include "spooler/pack.h"
#include "spooler/ports.h"
#include "spooler/printer_handle.h"
#include "spooler/ui.h"
#include "sysinfo/environment.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/winddiui.h"

namespace hlcs::spl {

std::shared_ptr<PrinterObject> LookupPrinter(HANDLE h) {
  auto obj = LookupHandle<PrinterObject>(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

DWORD LoadHandlePrinterShared(const PrinterObject& h, std::shared_ptr<const Printer>& out) {
  if (h.IsServer()) return ERROR_INVALID_HANDLE;
  DWORD rc = LoadPrinterShared(h.server, h.name, out);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : rc;
}

DWORD LoadHandlePrinter(const PrinterObject& h, Printer& out) {
  std::shared_ptr<const Printer> p;
  DWORD rc = LoadHandlePrinterShared(h, p);
  if (rc == ERROR_SUCCESS) out = *p;
  return rc;
}

const std::vector<BYTE>* UserDevMode(const Printer& p) {
  auto it = p.userDevModes.find(Lower(ThreadUserName()));
  return it == p.userDevModes.end() ? nullptr : &it->second;
}

std::u16string FullPrinterName(const Printer& p) {
  return p.server.empty() ? p.name : u"\\\\" + p.server + u"\\" + p.name;
}

bool UserIsAdmin() { return CallerIdentity().admin; }

bool ValidPrinterName(std::u16string_view name) {
  return HlcsPrinterNameFault(name.data(), name.size()) == HLCS_PRINTER_NAME_OK;
}

bool SplitUncName(std::u16string_view full, std::u16string& server, std::u16string& printer) {
  if (full.size() < 3 || full[0] != u'\\' || full[1] != u'\\') return false;
  std::u16string_view rest = full.substr(2);
  size_t slash = rest.find(u'\\');
  server = std::u16string(rest.substr(0, slash));
  printer = slash == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(slash + 1));
  return !server.empty();
}

namespace {

constexpr std::u16string_view kReservedNames[] = {
#define HLCS_RESERVED_NAME(name) name,
#include "spooler/reserved_names.def"
#undef HLCS_RESERVED_NAME
};

// ReservedDeviceName - a name the system keeps for a device: one of kReservedNames, case ignored, alone or before an
// extension (the blanks the file system drops after it dropped too).
bool ReservedDeviceName(std::u16string_view name) {
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  for (const std::u16string_view reserved : kReservedNames)
    if (SameName(stem, reserved)) return true;
  return false;
}

// Attributes as a caller sees them: local printers carry LOCAL, connections NETWORK.
DWORD VisibleAttributes(const Printer& p) {
  DWORD a = p.attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK);
  return a | (p.server.empty() ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK);
}

size_t FixedSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

LPDEVMODEW PackDevMode(Packer& pk, const std::vector<BYTE>& dm) {
  return reinterpret_cast<LPDEVMODEW>(pk.Bytes(dm.data(), dm.size()));
}

// PackPrinter - the variable parts of one printer at one level; fills the structure at
// `at` when the packer is filling.
void PackPrinter(const Printer& p, DWORD level, BYTE* at, Packer& pk) {
  std::u16string full = FullPrinterName(p);
  std::u16string serverName = p.server.empty() ? std::u16string() : u"\\\\" + p.server;
  switch (level) {
    case 1: {
      PRINTER_INFO_1W info{};
      info.Flags = PRINTER_ENUM_ICON8;
      info.pDescription = pk.Str(full + u"," + p.driver + u"," + p.location);
      info.pName = pk.Str(full);
      info.pComment = pk.Str(p.comment);
      if (at) memcpy(at, &info, sizeof info);
      break;
    }
    case 2: {
      PRINTER_INFO_2W info{};
      info.pServerName = p.server.empty() ? nullptr : pk.Str(serverName);
      info.pPrinterName = pk.Str(full);
      info.pShareName = pk.Str(p.share);
      info.pPortName = pk.Str(p.port);
      info.pDriverName = pk.Str(p.driver);
      info.pComment = pk.Str(p.comment);
      info.pLocation = pk.Str(p.location);
      info.pDevMode = PackDevMode(pk, p.devMode);
      info.pSepFile = pk.Str(p.sepFile);
      info.pPrintProcessor = pk.Str(p.printProcessor);
      info.pDatatype = pk.Str(p.datatype);
      info.pParameters = pk.Str(p.parameters);
      info.Attributes = VisibleAttributes(p);
      info.Priority = p.priority;
      info.DefaultPriority = p.defaultPriority;
      info.StartTime = p.startTime;
      info.UntilTime = p.untilTime;
      info.Status = p.damaged ? PRINTER_STATUS_ERROR | PRINTER_STATUS_NOT_AVAILABLE : p.status;
      info.cJobs = at ? CountQueuedJobs(full) : 0;  // counted when filling; the count takes no room
      if (at) memcpy(at, &info, sizeof info);
      break;
    }
    case 4: {
      PRINTER_INFO_4W info{};
      info.pPrinterName = pk.Str(full);
      info.pServerName = p.server.empty() ? nullptr : pk.Str(serverName);
      info.Attributes = VisibleAttributes(p);
      if (at) memcpy(at, &info, sizeof info);
      break;
    }
    case 5: {
      PRINTER_INFO_5W info{};
      info.pPrinterName = pk.Str(full);
      info.pPortName = pk.Str(p.port);
      info.Attributes = VisibleAttributes(p);
      info.DeviceNotSelectedTimeout = 15000;
      info.TransmissionRetryTimeout = 45000;
      if (at) memcpy(at, &info, sizeof info);
      break;
    }
    case 8:
    case 9: {
      PRINTER_INFO_8W info{};
      if (level == 8) {
        info.pDevMode = PackDevMode(pk, p.devMode);
      } else {
        if (const std::vector<BYTE>* user = UserDevMode(p)) info.pDevMode = PackDevMode(pk, *user);
      }
      if (at) memcpy(at, &info, sizeof info);
      break;
    }
  }
}

// PackPrinters - the two-call size pattern over a list of printers at one level.
BOOL PackPrinters(const Printer* const* list, size_t count, DWORD level, LPBYTE buf, DWORD cbBuf,
                  LPDWORD pcbNeeded) {
  return PackAnswer(count, FixedSize(level), buf, cbBuf, pcbNeeded,
                    [&](size_t i, BYTE* at, Packer& pk) { PackPrinter(*list[i], level, at, pk); });
}

BOOL PackPrinters(const std::vector<Printer>& list, DWORD level, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  std::vector<const Printer*> at;
  at.reserve(list.size());
  for (const auto& p : list) at.push_back(&p);
  return PackPrinters(at.data(), at.size(), level, buf, cbBuf, pcbNeeded);
}

// ValidDevMode - a DEVMODEW an application hands in: its sizes must describe the block.
bool ValidDevMode(const DEVMODEW* dm) {
  return dm && dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && dm->dmSize <= sizeof(DEVMODEW);
}

std::vector<BYTE> CopyDevMode(const DEVMODEW* dm) {
  const BYTE* b = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(b, b + dm->dmSize + dm->dmDriverExtra);
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// SetDsSpoolerNames - the directory-service values the spooler keeps for every printer: its name and the short name
// of the server it is on.
void SetDsSpoolerNames(Printer& p) {
  auto set = [&](const char16_t* name, const std::u16string& text) {
    DataValue* v = p.FindValue(SPLDS_SPOOLER_KEY, name);
    if (!v) {
      p.data.push_back(DataValue{SPLDS_SPOOLER_KEY, name, REG_SZ, {}});
      v = &p.data.back();
    }
    v->type = REG_SZ;
    const auto* b = reinterpret_cast<const BYTE*>(text.c_str());
    v->bytes.assign(b, b + (text.size() + 1) * sizeof(char16_t));
  };
  set(u"printerName", p.name);
  set(u"shortServerName", p.server.empty() ? hlcs::ComputerName() : p.server);
}

// GrantAccess - the rights a handle gets for a request, or false when the user may not have them.
bool GrantAccess(ACCESS_MASK desired, bool server, ACCESS_MASK& granted) {
  ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  ACCESS_MASK read = server ? SERVER_READ : PRINTER_READ;
  if (desired == 0) desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  if (desired & MAXIMUM_ALLOWED) desired = (desired & ~MAXIMUM_ALLOWED) | (UserIsAdmin() ? all : read);
  if (desired & GENERIC_ALL) desired |= all;
  if (desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) desired |= read;
  desired &= ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
  if ((desired & kAdminRights) && !UserIsAdmin()) return false;
  granted = desired;
  return true;
}

}  // namespace

}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    hlcs::CountCall(hlcs::CountedCall::PrinterOpen);
    if (!phPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *phPrinter = nullptr;
    auto obj = std::make_shared<PrinterObject>();
    std::u16string name = Text(pPrinterName);
    if (!name.empty() && !SplitUncName(name, obj->server, obj->name)) obj->name = name;
    if (name.size() >= 2 && name[0] == u'\\' && obj->server.empty()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (!GrantAccess(pDefault ? pDefault->DesiredAccess : 0, obj->IsServer(), obj->granted)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The caller's DEVMODE becomes the DEVMODE of the handle's jobs (a public part Windows knows, and its private part).
    if (pDefault && pDefault->pDevMode) {
      const DEVMODEW* dm = pDefault->pDevMode;
      if (dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && dm->dmSize <= sizeof(DEVMODEW)) {
        const BYTE* b = reinterpret_cast<const BYTE*>(dm);
        obj->devMode.assign(b, b + size_t(dm->dmSize) + dm->dmDriverExtra);
      }
    }
    // The named printer must exist (and be readable) before a handle is given out. A damaged one opens
    // only for a caller who may delete it: every other call on that handle reports the damage.
    if (!obj->IsServer()) {
      std::shared_ptr<const Printer> p;
      DWORD rc = LoadHandlePrinterShared(*obj, p);
      if (rc == ERROR_FILE_CORRUPT && (obj->granted & DELETE)) {
        *phPrinter = hlcs::RegisterHandle(obj, hlcs::HandleValue::Reused);
        return TRUE;
      }
      if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
      }
      obj->name = p->name;
      obj->server = p->server;
    }
    *phPrinter = hlcs::RegisterHandle(obj, hlcs::HandleValue::Reused);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    AbortJobOfHandle(hPrinter);  // a job the handle left open never reaches the port
    hlcs::UnregisterHandle(hPrinter);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (FixedSize(Level) == 0) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // Packed from the kept decoded file: no copy of the printer and its data.
    std::shared_ptr<const Printer> p;
    DWORD rc = LoadHandlePrinterShared(*h, p);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    const Printer* one = p.get();
    return PackPrinters(&one, 1, Level, pPrinter, cbBuf, pcbNeeded);
  });
}

HLCSAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (Level != 2 && Level != 7 && Level != 8 && Level != 9) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!pPrinter || Command != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Per-user settings need only use of the printer; everything else administering it.
    if (Level != 9 && !(h->granted & PRINTER_ACCESS_ADMINISTER)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    StoreLock lock;
    Printer p;
    DWORD rc = lock.ok() ? LoadHandlePrinter(*h, p) : lock.error();
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    std::u16string oldName = p.name;
    // A command's store journal notes the DEVMODEs the change stores.
    std::optional<Printer> before;
    if (hlcs::StoreJournalOn()) before.emplace(p);
    switch (Level) {
      case 2: {
        const auto* in = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
        if (in->pDevMode && !ValidDevMode(in->pDevMode)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        if (in->pPrinterName && !SameName(in->pPrinterName, p.name)) {
          std::shared_ptr<const Printer> other;
          if (!ValidPrinterName(in->pPrinterName)) rc = ERROR_INVALID_PRINTER_NAME;
          else if (LoadPrinterShared(p.server, in->pPrinterName, other) != ERROR_FILE_NOT_FOUND)
            rc = ERROR_PRINTER_ALREADY_EXISTS;
          if (rc != ERROR_SUCCESS) {
            SetLastError(rc);
            return FALSE;
          }
        }
        // A port changed must be one a job may be written to; the port kept is not asked about again.
        if (in->pPortName && in->pPortName != p.port && (rc = PortRefusal(in->pPortName)) != ERROR_SUCCESS) {
          SetLastError(rc);
          return FALSE;
        }
        if (in->pDriverName && !SameName(in->pDriverName, p.driver)) {
          Driver d;
          if (LoadDriver(in->pDriverName, d) != ERROR_SUCCESS) {
            SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
            return FALSE;
          }
        }
        // A field left NULL keeps its value.
        auto take = [](std::u16string& field, LPCWSTR v) { if (v) field = v; };
        take(p.name, in->pPrinterName);
        if (!SameName(oldName, p.name)) SetDsSpoolerNames(p);
        take(p.share, in->pShareName);
        take(p.port, in->pPortName);
        take(p.driver, in->pDriverName);
        take(p.comment, in->pComment);
        take(p.location, in->pLocation);
        take(p.sepFile, in->pSepFile);
        take(p.printProcessor, in->pPrintProcessor);
        take(p.datatype, in->pDatatype);
        take(p.parameters, in->pParameters);
        if (in->pDevMode) p.devMode = CopyDevMode(in->pDevMode);
        p.attributes = in->Attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK);
        p.priority = in->Priority;
        p.defaultPriority = in->DefaultPriority;
        p.startTime = in->StartTime;
        p.untilTime = in->UntilTime;
        break;
      }
      case 7:
        // Directory publishing has no directory here: the request is accepted and changes nothing.
        return TRUE;
      case 8:
      case 9: {
        const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
        if (dm && !ValidDevMode(dm)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        if (Level == 8) {
          p.devMode = dm ? CopyDevMode(dm) : std::vector<BYTE>();
        } else {
          std::u16string user = Lower(hlcs::ThreadUserName());
          if (dm) p.userDevModes[user] = CopyDevMode(dm);
          else p.userDevModes.erase(user);
        }
        break;
      }
    }
    DevModeEditNote note;
    if (before) note.Prepare(*before, p);
    rc = SameName(oldName, p.name) ? SavePrinter(p) : RenamePrinterFiles(p, oldName);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    note.Commit();
    h->name = p.name;
    return TRUE;
  });
}

namespace {

// A user's connections are keys of the user's own hive, as the system keeps them:
// Printers\Connections\,,SERVER,PRINTER (neither name holds a comma).
constexpr char16_t kConnectionsKey[] = u"Printers\\Connections";

std::u16string ConnectionKey(const std::u16string& server, const std::u16string& queue) {
  return std::u16string(kConnectionsKey) + u"\\,," + server + u"," + queue;
}

bool IsConnected(const std::u16string& server, const std::u16string& queue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, ConnectionKey(server, queue).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

DWORD RecordConnection(const std::u16string& server, const std::u16string& queue, bool add) {
  const std::u16string name = ConnectionKey(server, queue);
  if (!add) return static_cast<DWORD>(RegDeleteKeyW(HKEY_CURRENT_USER, name.c_str()));
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

// The calling user's connections, as (server, printer) pairs in the order the hive lists them.
DWORD ListUserConnections(std::vector<std::pair<std::u16string, std::u16string>>& out) {
  out.clear();
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return static_cast<DWORD>(opened);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD chars = 256;
    const LONG rc = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    const std::u16string entry(reinterpret_cast<const char16_t*>(name), chars);
    const size_t comma = entry.find(u',', 2);
    if (entry.compare(0, 2, u",,") != 0 || comma == std::u16string::npos) continue;
    out.emplace_back(entry.substr(2, comma - 2), entry.substr(comma + 1));
  }
  RegCloseKey(key);
  return ERROR_SUCCESS;
}

}  // namespace

HLCSAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // Which servers to list: this machine for LOCAL (or NAME without a name), a named
    // emulated server for NAME "\\server", every emulated server for CONNECTIONS.
    std::vector<std::u16string> servers;
    std::u16string named = Text(Name);
    if (Flags & PRINTER_ENUM_NAME && !named.empty()) {
      std::u16string server, rest;
      if (!SplitUncName(named, server, rest) || !rest.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
      }
      servers.push_back(server);
    } else if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
      servers.push_back(u"");
    }
    std::vector<Printer> all;
    for (const auto& s : servers) {
      std::vector<Printer> part;
      DWORD rc = ListPrinters(s, part);
      if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
      }
      for (auto& p : part) all.push_back(std::move(p));
    }
    // The calling user's connections, whose printers are still on their servers.
    if ((Flags & PRINTER_ENUM_CONNECTIONS) && !(Flags & PRINTER_ENUM_NAME && !named.empty())) {
      std::vector<std::pair<std::u16string, std::u16string>> connected;
      if (DWORD rc = ListUserConnections(connected); rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
      }
      for (const auto& [server, queue] : connected) {
        Printer p;
        const DWORD rc = LoadPrinter(server, queue, p);
        if (rc == ERROR_FILE_NOT_FOUND) continue;  // its printer was removed from the server
        if (rc != ERROR_SUCCESS) {
          // Listed as damaged, as a local printer is, so that it can be named and disconnected.
          p = Printer();
          p.server = server;
          p.name = queue;
          p.damaged = rc;
        }
        all.push_back(std::move(p));
      }
    }
    if (!PackPrinters(all, Level, pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
    *pcReturned = static_cast<DWORD>(all.size());
    return TRUE;
  });
}

HLCSAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Guarded<HANDLE>(static_cast<HANDLE>(nullptr), [&]() -> HANDLE {
    if (Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return nullptr;
    }
    const auto* in = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
    if (!in) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    Printer p;
    std::u16string server = Text(pName), rest;
    if (!server.empty() && (!SplitUncName(server, p.server, rest) || !rest.empty())) {
      SetLastError(ERROR_INVALID_NAME);
      return nullptr;
    }
    if (!UserIsAdmin()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (!in->pPrinterName || !ValidPrinterName(in->pPrinterName) ||
        PrinterFilePath(p.server, in->pPrinterName).empty()) {
      SetLastError(hlcs::SysRoot().empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PRINTER_NAME);
      return nullptr;
    }
    if (!in->pPortName || !*in->pPortName) {
      SetLastError(ERROR_UNKNOWN_PORT);
      return nullptr;
    }
    if (DWORD refused = PortRefusal(in->pPortName); refused != ERROR_SUCCESS) {
      SetLastError(refused);
      return nullptr;
    }
    if (in->pDevMode && !ValidDevMode(in->pDevMode)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    Driver d;
    DWORD rc = in->pDriverName ? LoadDriver(in->pDriverName, d) : ERROR_FILE_NOT_FOUND;
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PRINTER_DRIVER : rc);
      return nullptr;
    }
    p.name = in->pPrinterName;
    p.share = Text(in->pShareName);
    p.port = in->pPortName;
    p.driver = d.name;
    p.comment = Text(in->pComment);
    p.location = Text(in->pLocation);
    p.sepFile = Text(in->pSepFile);
    p.printProcessor = in->pPrintProcessor ? std::u16string(in->pPrintProcessor) : u"winprint";
    p.datatype = in->pDatatype ? std::u16string(in->pDatatype) : u"RAW";
    p.parameters = Text(in->pParameters);
    p.attributes = in->Attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK);
    p.priority = in->Priority ? in->Priority : 1;
    p.defaultPriority = in->DefaultPriority;
    p.startTime = in->StartTime;
    p.untilTime = in->UntilTime;
    if (in->pDevMode) p.devMode = CopyDevMode(in->pDevMode);
    SetDsSpoolerNames(p);
    {
      // The name is checked and taken under the writers' lock, so two adders never both win.
      StoreLock lock;
      std::shared_ptr<const Printer> existing;
      rc = lock.ok() ? LoadPrinterShared(p.server, p.name, existing) : lock.error();
      if (rc == ERROR_SUCCESS || rc == ERROR_FILE_CORRUPT) rc = ERROR_PRINTER_ALREADY_EXISTS;
      else if (rc == ERROR_FILE_NOT_FOUND) rc = SavePrinter(p);
      if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return nullptr;
      }
    }
    auto obj = std::make_shared<PrinterObject>();
    obj->server = p.server;
    obj->name = p.name;
    obj->granted = PRINTER_ALL_ACCESS;
    HANDLE h = hlcs::RegisterHandle(obj, hlcs::HandleValue::Reused);
    // A print server has the driver installed in its own tree before the driver sets the new printer up there.
    if (!p.server.empty()) {
      if (DWORD copied = InstallDriverFilesOnServer(p.server, p.driver); copied != ERROR_SUCCESS) {
        ClosePrinter(h);
        StoreLock lock;
        RemovePrinterFile(p.server, p.name);
        SetLastError(copied);
        return nullptr;
      }
    }
    // The driver sets the new printer up; a printer added without a DEVMODE then takes its driver's default one. A
    // printer whose set-up failed is none: it goes again, and the add fails with the driver's error.
    if (!SendPrinterEvent(h, PRINTER_EVENT_INITIALIZE)) {
      const DWORD failed = GetLastError();
      ClosePrinter(h);
      StoreLock lock;
      RemovePrinterFile(p.server, p.name);
      SetLastError(failed);
      return nullptr;
    }
    if (!in->pDevMode) ApplyDriverDefaultDevMode(h);
    return h;
  });
}

HLCSAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (h->IsServer()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!(h->granted & DELETE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The driver hears of the deletion while the printer is still there.
    {
      std::shared_ptr<const Printer> live;
      if (LoadHandlePrinterShared(*h, live) == ERROR_SUCCESS) SendPrinterEvent(hPrinter, PRINTER_EVENT_DELETE);
    }
    StoreLock lock;
    std::shared_ptr<const Printer> p;
    DWORD rc = lock.error();
    if (lock.ok()) {
      // A damaged printer is removed with its file, which is all there is of it.
      rc = LoadHandlePrinterShared(*h, p);
      if (rc == ERROR_FILE_CORRUPT) rc = RemovePrinterFile(h->server, h->name);
      else if (rc == ERROR_SUCCESS) rc = RemovePrinterFile(p->server, p->name);
    }
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

namespace {

// ConnectionEvent - opens a printer of an emulated server by its UNC name and tells its driver of the connection's
// start or end.
BOOL ConnectionEvent(LPWSTR pName, int event) {
  std::u16string name = Text(pName), server, queue;
  if (!SplitUncName(name, server, queue) || server.empty() || queue.empty()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  BOOL ok = SendPrinterEvent(h, event);
  DWORD err = GetLastError();
  ClosePrinter(h);
  if (!ok) SetLastError(err != ERROR_SUCCESS ? err : ERROR_GEN_FAILURE);
  return ok;
}

}  // namespace

HLCSAPI BOOL WINAPI AddPrinterConnectionW(LPWSTR pName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!ConnectionEvent(pName, PRINTER_EVENT_ADD_CONNECTION)) return FALSE;
    // The connection is the calling user's own: it is recorded in the user's hive under the printer's own name.
    std::u16string name = Text(pName), server, queue;
    std::shared_ptr<const Printer> p;
    if (!SplitUncName(name, server, queue) || LoadPrinterShared(server, queue, p) != ERROR_SUCCESS) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (DWORD rc = RecordConnection(p->server, p->name, true); rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI DeletePrinterConnectionW(LPWSTR pName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Only a connection this user made can go; the printer itself may have gone from its server meanwhile.
    std::u16string name = Text(pName), server, queue;
    std::shared_ptr<const Printer> p;
    if (!SplitUncName(name, server, queue) || server.empty() || queue.empty()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (LoadPrinterShared(server, queue, p) == ERROR_SUCCESS) {
      server = p->server;
      queue = p->name;
    }
    if (!IsConnected(server, queue)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // The connection goes whatever its driver answered.
    ConnectionEvent(pName, PRINTER_EVENT_DELETE_CONNECTION);
    if (DWORD rc = RecordConnection(server, queue, false); rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

HLCSAPI BOOL HlcsNameBreaksLine(DWORD c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

HLCSAPI HLCS_PRINTER_NAME_FAULT HlcsPrinterNameFault(LPCWSTR name, size_t length) {
  size_t units = 0;
  while (name && units < length && name[units]) ++units;
  if (units == 0) return HLCS_PRINTER_NAME_EMPTY;
  if (units > HLCS_MAX_PRINTER_NAME) return HLCS_PRINTER_NAME_TOO_LONG;
  for (size_t i = 0; i < units; ++i) {
    if (name[i] == u'\\' || name[i] == u',') return HLCS_PRINTER_NAME_SEPARATOR;
    if (HlcsNameBreaksLine(name[i])) return HLCS_PRINTER_NAME_BREAKS_LINE;
  }
  const std::u16string_view text(name, units);
  if (text.find_first_not_of(u' ') == std::u16string_view::npos) return HLCS_PRINTER_NAME_BLANK;
  if (ReservedDeviceName(text)) return HLCS_PRINTER_NAME_RESERVED;
  return HLCS_PRINTER_NAME_OK;
}
