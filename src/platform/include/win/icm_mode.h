// Image colour management of a DC: switched on and off, with the output profile the device's transform is made
// for.
#pragma once

#include "win/icm.h"
#include "win/types.h"

#define ICM_OFF 1
#define ICM_ON 2
#define ICM_QUERY 3
#define LCS_SIGNATURE 0x50534F43  // "PSOC"
#define LCS_sRGB 0x73524742       // "sRGB"
#define LCS_GM_IMAGES 4

// SetICMMode - ICM_ON, ICM_OFF or ICM_QUERY (answers the mode). On a printer DC whose device reports
// GCAPS_ICM, ICM_ON asks the device for a transform from sRGB to the DC's output profile
// (DrvIcmCreateColorTransform) and fails when it gives none; ICM_OFF and the DC's deletion delete it
// (DrvIcmDeleteColorTransform). 0 on failure.
HLCSAPI int WINAPI SetICMMode(HDC hdc, int mode);
// SetICMProfileW - the DC's output profile: a profile file, read when colour management is switched on.
HLCSAPI BOOL WINAPI SetICMProfileW(HDC hdc, LPWSTR fileName);
