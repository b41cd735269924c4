// Test interface of the recording graphics library RECGR.DLL (exported by name).
#pragma once

#include "win/types.h"

// RecLog(out, size) - the hooks called since the library was loaded (or cleared), one line each,
// into out (cut to size - 1 bytes and terminated); answers the whole log's length.
typedef int (*REC_LOG)(char* out, int size);
typedef void (*REC_CLEAR)(void);
// RecSetHooks(mask) - the hook mask the next enabled surface is associated with (default 0x24EB).
typedef void (*REC_SET_HOOKS)(ULONG mask);
// RecSetFail(names) - hooks that answer FALSE from now on: a list such as "StartDoc,SendPage";
// a path hook named with a '!' ("FillPath!") answers DDI_ERROR, one named with a '~' answers FALSE with
// ERROR_NOT_ENOUGH_MEMORY; "" fails none.
typedef void (*REC_SET_FAIL)(const char* names);
// RecSetBanding(on) - whether the next enabled device draws on a banding bitmap of three bands:
// TRUE 24 bits a pixel, 2 one bit a pixel with a black-and-white palette.
typedef void (*REC_SET_BANDING)(BOOL on);
// RecSetInk(on) - whether each band's ink (pixels not white, and their box) is logged (default on).
typedef void (*REC_SET_INK)(BOOL on);
// RecSetEvents(on) - whether the library's DrvDocumentEvent logs and answers the DC's document events (default
// off: every event unsupported, nothing logged).
typedef void (*REC_SET_EVENTS)(BOOL on);
// RecEscapeInput(out, size) - the input bytes of the last escape (at most size of them into out); answers their
// count.
typedef int (*REC_ESCAPE_INPUT)(char* out, int size);
