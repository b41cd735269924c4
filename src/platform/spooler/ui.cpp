// The spooler's calls into a printer's configuration library: DocumentPropertiesW, PrinterProperties, DeviceCapabilitiesW and the default DEVMODE of a new printer.
#include "spooler/ui.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "hlcs/server_tree.h"
#include "internal/memory_failures.h"
#include "internal/sysroot.h"
#include "spooler/printer_handle.h"
#include "win/windows.h"

namespace hlcs::spl {
namespace {

// A printer's configuration library, loaded for one call.
class ConfigLibrary {
 public:
  explicit ConfigLibrary(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    if (!needed) return;
    std::vector<uint64_t> buf(needed / 8 + 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return;
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
    if (di->pConfigFile) module_ = LoadLibraryW(di->pConfigFile);
  }
  ~ConfigLibrary() {
    if (module_) FreeLibrary(module_);
  }
  ConfigLibrary(const ConfigLibrary&) = delete;
  ConfigLibrary& operator=(const ConfigLibrary&) = delete;
  template <class F>
  F Entry(const char* name) const {
    return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// A printer handle for the call: the caller's, or one opened by name and closed afterwards.
class CallHandle {
 public:
  CallHandle(HANDLE given, LPCWSTR name, ACCESS_MASK access) : h_(given) {
    if (h_ || !name) return;
    std::u16string copy = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (OpenPrinterW(copy.data(), &h_, &defaults)) owned_ = true;
    else h_ = nullptr;
  }
  ~CallHandle() {
    if (owned_) ClosePrinter(h_);
  }
  CallHandle(const CallHandle&) = delete;
  CallHandle& operator=(const CallHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
  bool owned_ = false;
};

std::u16string NameOf(HANDLE printer) {
  auto h = LookupPrinter(printer);
  if (!h) return u"";
  return h->server.empty() ? h->name : u"\\\\" + h->server + u"\\" + h->name;
}

// The calling user's default DEVMODE of a printer; empty when the user has set none.
std::vector<BYTE> UserDevModeOf(HANDLE printer) {
  auto h = LookupPrinter(printer);
  std::shared_ptr<const Printer> p;
  if (!h || LoadHandlePrinterShared(*h, p) != ERROR_SUCCESS) return {};
  const std::vector<BYTE>* user = UserDevMode(*p);
  return user ? *user : std::vector<BYTE>();
}

// ServerWork - the print server whose spooler works on a printer: a printer of an emulated server is set up on that
// server, in its own file tree; "" for this machine's own printers.
std::string ServerWork(HANDLE printer) {
  auto h = LookupPrinter(printer);
  return h ? hlcs::ToUtf8(h->server) : std::string();
}

// What the spooler's own sheet function hands to the host: the driver's sheet function and its header.
struct SheetCall {
  PFNPROPSHEETUI driverFunction;
  LPARAM driverHeader;
  std::u16string title;
};

// The spooler's sheet function: adds the driver's sheet function as its only group and keeps the
// result the driver sets.
LONG CALLBACK SpoolerSheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto* call = reinterpret_cast<SheetCall*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(call->driverFunction), call->driverHeader)
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      hdr->pTitle = call->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = ULONG_PTR(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    default:
      return 1;
  }
}

// Runs the host on the spooler's sheet function: the host library is reached through the loader,
// so a machine without compstui.dll shows no sheet. Answers the host's answer; *result the
// result the driver set.
LONG ShowSheet(HWND owner, SheetCall& call, DWORD& result) {
  HMODULE host = LoadLibraryA("compstui.dll");
  if (!host) return ERR_CPSUI_GETLASTERROR;
  auto fn = reinterpret_cast<LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD)>(GetProcAddress(host, "CommonPropertySheetUIW"));
  LONG answer = fn ? fn(owner, SpoolerSheet, reinterpret_cast<LPARAM>(&call), &result) : ERR_CPSUI_GETLASTERROR;
  FreeLibrary(host);
  return answer;
}

}  // namespace

void ApplyDriverDefaultDevMode(HANDLE printer) {
  std::u16string name = NameOf(printer);
  hlcs::ServerTreeScope tree(ServerWork(printer).c_str());
  if (!tree.ok()) return;
  ConfigLibrary lib(printer);
  auto convert = lib.Entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  if (!convert) return;
  LONG size = 0;
  convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  if (size < LONG(sizeof(DEVMODEW)) || size > 0x10000) return;
  std::vector<uint64_t> buf(size_t(size) / 8 + 1);
  auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
  if (!convert(name.data(), nullptr, dm, &size, CDM_DRIVER_DEFAULT)) return;
  if (size_t(dm->dmSize) + dm->dmDriverExtra > size_t(size)) return;  // a driver that says more than it wrote
  PRINTER_INFO_8W pi8{dm};
  SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&pi8), 0);
}

BOOL SendPrinterEvent(HANDLE printer, int event) {
  std::u16string name = NameOf(printer);
  // A connection's start and end are the client's work; the other events run on the printer's own server.
  const bool clientWork = event == PRINTER_EVENT_ADD_CONNECTION || event == PRINTER_EVENT_DELETE_CONNECTION;
  hlcs::ServerTreeScope tree(clientWork ? nullptr : ServerWork(printer).c_str());
  if (!tree.ok()) return FALSE;
  ConfigLibrary lib(printer);
  auto notify = lib.Entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  if (!notify) return TRUE;
  DWORD err = GetLastError();
  SetLastError(ERROR_SUCCESS);
  BOOL ok = notify(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
  if (!ok) err = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_GEN_FAILURE;
  SetLastError(err);
  return ok;
}

BOOL UpgradePrinter(HANDLE printer, const std::u16string& oldDriverDirectory) {
  std::u16string name = NameOf(printer), old = oldDriverDirectory;
  ConfigLibrary lib(printer);
  auto upgrade = lib.Entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  if (!upgrade) return TRUE;
  DRIVER_UPGRADE_INFO_1 info{name.data(), old.data()};
  return upgrade(1, reinterpret_cast<LPBYTE>(&info));
}

DWORD QueryPrintJob(HANDLE printer, std::vector<BYTE>& devMode) {
  if (devMode.size() < offsetof(DEVMODEW, dmFields)) return ERROR_SUCCESS;
  const DWORD err = GetLastError();
  SetLastError(ERROR_SUCCESS);
  const uint64_t memoryFailures = ThreadMemoryFailures();
  ConfigLibrary lib(printer);
  auto query = lib.Entry<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  if (!query) {
    const bool noMemory = ThreadMemoryFailures() != memoryFailures;
    SetLastError(err);
    return noMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
  }
  // The driver sees a copy of the job's DEVMODE within its declared extent, and may change only that.
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
  size_t extent = std::min(devMode.size(), size_t(dm->dmSize) + dm->dmDriverExtra);
  std::vector<uint64_t> copy(extent / 8 + 1);
  memcpy(copy.data(), devMode.data(), extent);
  WCHAR error[256] = {};
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer, reinterpret_cast<DEVMODEW*>(copy.data()), error,
                          DWORD(std::size(error)), 0};
  const BOOL ok = query(&info);
  const bool noMemory = ThreadMemoryFailures() != memoryFailures;
  SetLastError(err);
  memcpy(devMode.data(), copy.data(), extent);
  return ok ? ERROR_SUCCESS : noMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_PRINT_CANCELLED;
}

}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                        DWORD mode) {
  return Guarded<LONG>(-1, [&]() -> LONG {
    CallHandle h(printer, deviceName, PRINTER_ACCESS_USE);
    if (!h.get() || !LookupPrinter(h.get())) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    std::u16string name = deviceName ? std::u16string(deviceName) : NameOf(h.get());
    ConfigLibrary lib(h.get());
    auto sheets = lib.Entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
    if (!sheets) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return -1;
    }
    // An output buffer holds what the driver asks for: its answer for fMode 0 is the header's cbOut.
    DWORD outBytes = 0;
    if (out && mode != 0) {
      DOCUMENTPROPERTYHEADER size{sizeof(DOCUMENTPROPERTYHEADER), 0, h.get(), name.data(), nullptr, nullptr, 0, 0};
      LONG needed = sheets(nullptr, reinterpret_cast<LPARAM>(&size));
      outBytes = needed > 0 ? DWORD(needed) : size.cbOut;
    }
    // Without an input DEVMODE the driver starts from the user's default settings where the user has set them, as
    // an application's default DEVMODE does; otherwise from its own (the printer's).
    std::vector<BYTE> user = mode != 0 && !(mode & DM_IN_BUFFER) ? UserDevModeOf(h.get()) : std::vector<BYTE>();
    if (!user.empty()) {
      in = reinterpret_cast<PDEVMODEW>(user.data());
      mode |= DM_IN_BUFFER;
    }
    DOCUMENTPROPERTYHEADER dph{sizeof(DOCUMENTPROPERTYHEADER), 0, h.get(), name.data(), in, out, outBytes, mode};
    if (!(mode & DM_IN_PROMPT)) {
      LONG r = sheets(nullptr, reinterpret_cast<LPARAM>(&dph));
      if (mode == 0 || !out) return r > 0 ? LONG(dph.cbOut ? dph.cbOut : DWORD(r)) : r;
      return r > 0 ? IDOK : (r < 0 ? r : -1);
    }
    SheetCall call{sheets, reinterpret_cast<LPARAM>(&dph), name + u" Printing Preferences"};
    DWORD result = 0;
    LONG answer = ShowSheet(owner, call, result);
    if (answer < 0) return answer;
    return result > 0 ? IDOK : IDCANCEL;
  });
}

HLCSAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                PDEVMODEW in) {
  if (!out) return DocumentPropertiesW(owner, printer, deviceName, nullptr, nullptr, 0);
  return DocumentPropertiesW(owner, printer, deviceName, out, in, DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK;
}

HLCSAPI BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto ph = LookupPrinter(printer);
    if (!ph) return FALSE;
    std::u16string name = NameOf(printer);
    ConfigLibrary lib(printer);
    if (auto sheets = lib.Entry<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets")) {
      DEVICEPROPERTYHEADER dph{sizeof(DEVICEPROPERTYHEADER),
                               WORD((ph->granted & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION), printer,
                               name.data()};
      SheetCall call{sheets, reinterpret_cast<LPARAM>(&dph), name + u" Properties"};
      DWORD result = 0;
      return ShowSheet(owner, call, result) >= 0;
    }
    // A library without the sheet function shows its own.
    if (auto own = lib.Entry<PFN_PrinterProperties>("PrinterProperties")) return own(owner, printer);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  });
}

HLCSAPI int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                                       const DEVMODEW* devMode) {
  return Guarded<int>(-1, [&]() -> int {
    CallHandle h(nullptr, device, PRINTER_ACCESS_USE);
    if (!h.get()) return -1;
    ConfigLibrary lib(h.get());
    auto caps = lib.Entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (!caps) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return -1;
    }
    std::u16string name = device;
    return int(caps(h.get(), name.data(), capability, output, const_cast<DEVMODEW*>(devMode)));
  });
}
