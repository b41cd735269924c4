// Visual styles ("UxTheme.DLL") and the version record of the system libraries that answer DllGetVersion.
#pragma once

#include "win/types.h"

typedef HANDLE HTHEME;

// OpenThemeData - the theme data of the first known class of a ';'-separated list for a window (or none), when
// visual styles are on; NULL otherwise. CloseThemeData gives it back.
HLCSAPI HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR classList);
HLCSAPI HRESULT WINAPI CloseThemeData(HTHEME theme);
// DrawThemeBackground - a part of the theme's class in a state, drawn into a rectangle (and a clip when given).
HLCSAPI HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect,
                                           const RECT* clip);
// IsThemeActive / IsAppThemed - whether visual styles are on (the machine fact theme.active).
HLCSAPI BOOL WINAPI IsThemeActive(void);
HLCSAPI BOOL WINAPI IsAppThemed(void);

// Tab control parts.
#define TABP_TABITEM 1
#define TABP_PANE 9
#define TABP_BODY 10

typedef struct _DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
} DLLVERSIONINFO;
static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO layout");
#define DLLVER_PLATFORM_NT 2
// DllGetVersion - the common controls' version, 6.0 (S_OK); E_INVALIDARG for a record too small.
HLCSAPI HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info);
