// Colour management (mscms.dll): colour profiles opened from memory and colour transforms made from them.
#pragma once

#include <cstddef>

#include "win/types.h"

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;

// PROFILE.dwType.
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
// OpenColorProfileW access.
#define PROFILE_READ 1
#define PROFILE_READWRITE 2
// CreateColorTransformW modes.
#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003
#define ERROR_INVALID_PROFILE 2011L
#define ERROR_INVALID_TRANSFORM 2020L

typedef struct tagPROFILE {
  DWORD dwType;
  PVOID pProfileData;
  DWORD cbDataSize;
} PROFILE, *PPROFILE;
static_assert(sizeof(PROFILE) == 24 && offsetof(PROFILE, cbDataSize) == 16, "PROFILE layout");

typedef struct tagCIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;
} CIEXYZ;
typedef struct tagCIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
} CIEXYZTRIPLE;

typedef struct tagLOGCOLORSPACEW {
  DWORD lcsSignature;
  DWORD lcsVersion;
  DWORD lcsSize;
  LONG lcsCSType;
  LONG lcsIntent;
  CIEXYZTRIPLE lcsEndpoints;
  DWORD lcsGammaRed;
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[260];
} LOGCOLORSPACEW, *LPLOGCOLORSPACEW;
static_assert(sizeof(LOGCOLORSPACEW) == 588, "LOGCOLORSPACEW layout");

// OpenColorProfileW - a profile from memory (PROFILE_MEMBUFFER; the bytes are copied) whose header holds
// within its size: the declared size from 128 bytes to the buffer's, the "acsp" signature. A file profile is
// not offered here. NULL with ERROR_INVALID_PROFILE or ERROR_INVALID_PARAMETER.
HLCSAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD access, DWORD sharing, DWORD creation);
HLCSAPI BOOL WINAPI CloseColorProfile(HPROFILE profile);
// CreateColorTransformW - a transform from a logical colour space to an open destination profile (the target
// profile, when given, must be open too); it keeps what it was made from.
HLCSAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW colorSpace, HPROFILE dest, HPROFILE target,
                                                DWORD flags);
HLCSAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM transform);
