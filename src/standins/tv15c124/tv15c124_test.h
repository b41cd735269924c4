// Test interface of the output-library stand-in TV15C124.DLL: scripted faults and the record of its calls.
#pragma once

// The machine value (HlcsSetMachineValue) that scripts a fault of the output library, seen by every
// process of the machine:
//   "load"       its DllMain refuses the load (LoadLibraryW fails with ERROR_DLL_INIT_FAILED)
//   "start"      DrvSplStartDocEx and DrvSplStartDoc give no channel
//   "fail:N"     a write fails (FALSE, nothing written) once N bytes of the job have been written
//   "short:N"    a write writes only up to N bytes of the job in all and reports the short count
// Unset or empty: no fault.
#define HLCS_OUTPUT_FAULT_KEY "standin.tv15c124.fault"

// Exported by the stand-in (GetProcAddress "HlcsOutputCallLog"): its calls since it was loaded, one
// line each ("StartDocEx 12", "StartPage", "Write 4096", "EndPage", "EndDoc", "Close"), into out;
// the length of the whole log (out holds at most size - 1 bytes of it and a terminator).
typedef int (*HLCS_OUTPUT_CALL_LOG)(char* out, int size);
