// ResetDCW: a printer DC's DEVMODE changed between pages.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

// ResetDCW - the DC's device made again from the DEVMODE (its declared extent), outside a page: a new device of
// the printer's graphics library, the running job carried to it by DrvResetPDEV, the old device disabled; the
// DC's drawing state is kept. NULL with the old device in place when the library refuses.
HLCSAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);
