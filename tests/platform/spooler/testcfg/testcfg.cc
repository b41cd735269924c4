// A test driver's configuration library: a DEVMODE with 8 private bytes, one property page, capabilities and defaults.
// Built twice: testcfg.dll, and plaincfg.dll (HLCS_TESTCFG_PLAIN) with only PrinterProperties.
// (Named .cc so that the test program's glob of .cpp files leaves it out.)
#include <cstring>
#include <string>
#include <new>

#include "win/windows.h"

namespace {

constexpr DWORD kMagic = 0x47464354;  // "TCFG"
constexpr WORD kExtra = 8;
constexpr LONG kFullSize = sizeof(DEVMODEW) + kExtra;

struct Full {
  DEVMODEW dm;
  DWORD magic;
  DWORD copies;
};
static_assert(sizeof(Full) == size_t(kFullSize), "the test DEVMODE");

HMODULE g_self = nullptr;
[[maybe_unused]] WORD g_lastDeviceFlags = 0xFFFF;  // the plain library has no sheets
int g_ownProperties = 0;

void Defaults(Full& f) {
  std::memset(&f, 0, sizeof f);
  std::memcpy(f.dm.dmDeviceName, u"Test", 10);
  f.dm.dmSpecVersion = DM_SPECVERSION;
  f.dm.dmSize = sizeof(DEVMODEW);
  f.dm.dmDriverExtra = kExtra;
  f.dm.dmFields = DM_ORIENTATION | DM_DUPLEX;
  f.dm.dmOrientation = DMORIENT_PORTRAIT;
  f.dm.dmDuplex = DMDUP_HORIZONTAL;
  f.magic = kMagic;
  f.copies = 1;
}

// Takes what an input DEVMODE says, reading nothing outside its declared extent.
void Merge(Full& f, const DEVMODEW* in) {
  if (!in || in->dmSize < offsetof(DEVMODEW, dmDuplex) + sizeof(short)) return;
  if (in->dmFields & DM_ORIENTATION) f.dm.dmOrientation = in->dmOrientation;
  if (in->dmFields & DM_DUPLEX) f.dm.dmDuplex = in->dmDuplex;
  if (in->dmSize == sizeof(DEVMODEW) && in->dmDriverExtra >= kExtra) {
    const Full* full = reinterpret_cast<const Full*>(in);
    if (full->magic == kMagic) f.copies = full->copies;
  }
}

struct Sheet {
  Full dm;
  bool applied = false;
};

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM w, LPARAM l) {
  auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      sheet = reinterpret_cast<Sheet*>(reinterpret_cast<PROPSHEETPAGEW*>(l)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
      CheckDlgButton(page, 10, sheet->dm.dm.dmDuplex != DMDUP_SIMPLEX ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemInt(page, 11, sheet->dm.copies, FALSE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == 10 || (LOWORD(w) == 11 && HIWORD(w) == EN_CHANGE))
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(l)->code == PSN_APPLY) {
        sheet->dm.dm.dmDuplex = IsDlgButtonChecked(page, 10) ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
        sheet->dm.copies = GetDlgItemInt(page, 11, nullptr, FALSE);
        sheet->applied = true;
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    default:
      return FALSE;
  }
}

// A sheet function with the one page; the DEVMODE goes to out when applied.
[[maybe_unused]] LONG Sheets(PPROPSHEETUI_INFO info, LPARAM lParam, PDEVMODEW in, PDEVMODEW out, DWORD mode) {
  auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      sheet = new (std::nothrow) Sheet;
      if (!sheet) return -1;
      Defaults(sheet->dm);
      Merge(sheet->dm, in);
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.hInstance = g_self;
      p.pszTemplate = MAKEINTRESOURCEW(100);
      p.pfnDlgProc = PageProc;
      p.lParam = reinterpret_cast<LPARAM>(sheet);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0) ? 1 : -1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = ULONG_PTR(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      if (sheet && sheet->applied) {
        if (out && (mode & DM_OUT_BUFFER)) std::memcpy(out, &sheet->dm, sizeof sheet->dm);
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
      }
      delete sheet;
      info->UserData = 0;
      return 1;
    default:
      return 1;
  }
}

}  // namespace

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

HLCS_DLL_ENTRY_POINT(DllMain)

HLCS_EXPORT int TestcfgOwnPropertiesShown() { return g_ownProperties; }

#ifdef HLCS_TESTCFG_PLAIN

HLCS_EXPORT BOOL WINAPI PrinterProperties(HWND, HANDLE printer) {
  ++g_ownProperties;
  return printer != nullptr;
}

#else

HLCS_EXPORT WORD TestcfgLastDeviceFlags() { return g_lastDeviceFlags; }

HLCS_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
  if (!dph || dph->cbSize != sizeof(DOCUMENTPROPERTYHEADER)) return -1;
  if (info) return Sheets(info, lParam, dph->pdmIn, dph->pdmOut, dph->fMode);
  dph->cbOut = kFullSize;
  if (dph->fMode == 0 || !dph->pdmOut) return kFullSize;
  Full f;
  Defaults(f);
  if (dph->fMode & DM_IN_BUFFER) Merge(f, dph->pdmIn);
  if (dph->fMode & DM_OUT_BUFFER) std::memcpy(dph->pdmOut, &f, sizeof f);
  return 1;
}

HLCS_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (!info) return -1;
  auto* dph = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (info->Reason == PROPSHEETUI_REASON_INIT) g_lastDeviceFlags = dph->Flags;
  return Sheets(info, lParam, nullptr, nullptr, 0);
}

HLCS_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE, LPWSTR, WORD capability, LPVOID output, PDEVMODEW) {
  switch (capability) {
    case DC_PAPERS:
      if (output) {
        WORD papers[2] = {DMPAPER_A4, DMPAPER_LETTER};
        std::memcpy(output, papers, sizeof papers);
      }
      return 2;
    case DC_DUPLEX: return 1;
    case DC_SIZE: return sizeof(DEVMODEW);
    case DC_EXTRA: return kExtra;
    default: return DWORD(GDI_ERROR);
  }
}

HLCS_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR, PDEVMODEW, PDEVMODEW out, PLONG size, DWORD mode) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mode != CDM_DRIVER_DEFAULT) return FALSE;
  if (*size < kFullSize || !out) {
    *size = kFullSize;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Full f;
  Defaults(f);
  std::memcpy(out, &f, sizeof f);
  *size = kFullSize;
  return TRUE;
}

// The copies for which the job check fails for lack of memory.
constexpr short kNoMemoryCopies = 999;

// The job check: a landscape job is held; every job it sees gets the form name "Checked". A job of kNoMemoryCopies
// copies fails for lack of memory (a block larger than the heap gives), leaving no error behind.
HLCS_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  if (!info || !info->pDevMode) return TRUE;
  DEVMODEW* dm = info->pDevMode;
  if (dm->dmSize < offsetof(DEVMODEW, dmFormName) + sizeof dm->dmFormName) return TRUE;
  if ((dm->dmFields & DM_COPIES) && dm->dmCopies == kNoMemoryCopies) {
    if (HGLOBAL block = GlobalAlloc(GMEM_FIXED, ~SIZE_T(0) / 2)) GlobalFree(block);
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  std::memcpy(dm->dmFormName, u"Checked", 16);
  dm->dmFields |= DM_FORMNAME;
  return (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE ? FALSE : TRUE;
}

// The printer events: each leaves a mark "C:\event-<n>.txt" naming the printer, in the tree the spooler's work
// runs in; a printer whose name ends in "Fail" fails them.
HLCS_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  if (!printerName) return FALSE;
  WCHAR path[32] = u"C:\\event-0.txt";
  path[9] = static_cast<WCHAR>(u'0' + (event % 10));
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  const size_t n = std::char_traits<char16_t>::length(printerName);
  WriteFile(h, printerName, static_cast<DWORD>(n * sizeof(WCHAR)), &written, nullptr);
  CloseHandle(h);
  const bool fail = n >= 4 && std::char_traits<char16_t>::compare(printerName + n - 4, u"Fail", 4) == 0;
  if (fail) SetLastError(ERROR_GEN_FAILURE);
  return fail ? FALSE : TRUE;
}

#endif
