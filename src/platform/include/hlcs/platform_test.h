// Test interface of the platform layer: machine facts, clocks and fault injection (with the host interface).
#pragma once

#include "hlcs/host.h"
#include "win/types.h"

// Machine facts, persisted in <root>/machine.ini so every process sees the same machine.
// Keys and defaults:
//   os.major 10, os.minor 0, os.build 19045, os.platform 2, os.product_type 1 (workstation),
//   os.suite 0x100, os.csd "" ; terminal_server 0 ; user "User" ; admin 1 ;
//   lcid 0x0409 ; system_lcid 0x0409 ; country 1 ; acp 1252 ; oemcp 437 ;
//   clock.offset_ms 0 (added to the real time) ; clock.local "" (a local time "YYYY-MM-DD hh:mm:ss" that GetLocalTime
//   answers in every process, the clock held there; empty: the real clock) ; display.bits 32 (8: a 256-colour palette display) ;
//   theme.active 0 (1: visual styles are on) ;
//   gdi.page_memory 0 (bytes: a lower limit of what each store that fills with one page's drawing may hold, the
//   banding journal, a DC's path and clip, a font's glyphs; 0 keeps their own limits)
//   gdi.font_fault "" ("memory NAME" or "damaged NAME": opening the font file NAME of C:\Windows\Fonts for text fails
//   for lack of memory, or as a file that is no font)
//   profile.write_fault "" (a key name: every WritePrivateProfileStringW that gives that key a value, in any section
//   and file, fails with ERROR_WRITE_FAULT and writes nothing)
//   sync.mutex_fault "" (NAME: creating the named mutex NAME, given without its Global\ or Local\ prefix, fails for lack
//   of memory, in every process, while the fact names it)
// HlcsSetMachineValue writes a key (NULL value removes it: back to the default); every process of
// the root sees the change at its next read. An edit of the file made by other means is seen
// within a second.
HLCSAPI BOOL HlcsSetMachineValue(const char* key, const char* value);
// The value of a key as text into out; returns its length, or -1 when the key is unknown.
HLCSAPI int HlcsGetMachineValue(const char* key, char* out, size_t size);
HLCSAPI long long HlcsGetMachineInt(const char* key, long long fallback);

// The tick counter: fixed at the given value (every GetTickCount answers it) until released.
HLCSAPI void HlcsSetTickCount(DWORD ticks);
HLCSAPI void HlcsReleaseTickCount(void);
// Whether the tick counter is held (HlcsSetTickCount) rather than following the real clock.
HLCSAPI BOOL HlcsTickCountHeld(void);
// Local time: fixed at the given time until released (NULL releases).
HLCSAPI void HlcsSetLocalTime(const SYSTEMTIME* st);

// Fault injection: the next `after` heap allocations succeed, then `count` are refused
// (count 0 disarms). Counts only GlobalAlloc, LocalAlloc, HeapAlloc and their ReAlloc forms.
HLCSAPI void HlcsFailAllocations(unsigned after, unsigned count);
// How many allocations have been refused since the last HlcsFailAllocations.
HLCSAPI unsigned HlcsRefusedAllocations(void);
// Engine bitmaps whose bits the engine allocates are refused above `bytes` (0 lifts the limit): memory too
// short for a large bitmap while small ones are still had.
HLCSAPI void HlcsLimitEngineBitmaps(unsigned long long bytes);

// Calls to the stores since the last reset, in this process: printer opens (OpenPrinterW), printer-data
// reads (GetPrinterDataW/ExW) and writes (SetPrinterDataW/ExW), INI reads (GetPrivateProfileStringW) and
// writes (WritePrivateProfileStringW), registry key opens (RegOpenKeyExW).
typedef struct HLCS_STORE_CALLS {
  unsigned printerOpens;
  unsigned printerDataReads;
  unsigned printerDataWrites;
  unsigned profileReads;
  unsigned profileWrites;
  unsigned registryOpens;
} HLCS_STORE_CALLS;
HLCSAPI void HlcsGetStoreCalls(HLCS_STORE_CALLS* out, BOOL reset);
