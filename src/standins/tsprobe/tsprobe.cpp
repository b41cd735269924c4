// Stand-in of the terminal-server probe: answers 1 when the machine runs as a terminal server.
#include "win/sysinfo.h"

// _IsTSE_WMICOM_HLCS_Printer_Driver - 1 when the machine's suite holds VER_SUITE_TERMINAL, else 0.
HLCS_EXPORT int _IsTSE_WMICOM_HLCS_Printer_Driver(void) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return 0;
  return (info.wSuiteMask & VER_SUITE_TERMINAL) ? 1 : 0;
}
