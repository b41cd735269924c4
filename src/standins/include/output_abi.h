// Interface of the graphics library's output path: the spool functions of the output library, and the
// interface a filter plug-in in front of it returns.
#pragma once

#include <cstddef>

#include "win/types.h"

// The output library's spool functions, by export name. A channel is the handle the start-document
// function gives; a write succeeds only when every byte was written.
inline constexpr char kSplStartDocExExport[] = "DrvSplStartDocEx";
inline constexpr char kSplStartDocExport[] = "DrvSplStartDoc";
inline constexpr char kSplStartPageExport[] = "DrvSplStartPage";
inline constexpr char kSplWritePrinterExport[] = "DrvSplWritePrinter";
inline constexpr char kSplEndPageExport[] = "DrvSplEndPage";
inline constexpr char kSplEndDocExport[] = "DrvSplEndDoc";
inline constexpr char kSplCloseExport[] = "DrvSplClose";
typedef HANDLE (*SPL_START_DOC)(HANDLE printer, DWORD jobId);
typedef BOOL (*SPL_CHANNEL)(HANDLE channel);
typedef BOOL (*SPL_WRITE_PRINTER)(HANDLE channel, LPVOID bytes, DWORD count, LPDWORD written);

// A filter plug-in's entry points and the interface version the graphics library asks for.
inline constexpr char kFilterGetInterfaceExport[] = "IHLCSGetInterface";
inline constexpr char kFilterDisposeInterfaceExport[] = "IHLCSDisposeInterface";
inline constexpr DWORD kFilterInterfaceVersion = 256;

// The filter's interface record. It crosses module boundaries at fixed offsets: its function pointers sit
// at 4-byte boundaries (offsets 4, 12, ... 52), as the record was first laid out.
#pragma pack(push, 4)
struct FilterInterface {
  DWORD reserved;  // not read by the graphics library
  // Open - opens a channel through the chain: the install paths of the filters (this one first), the output
  // library's path, then a null entry. Nonzero on success.
  BOOL (*Open)(HANDLE* channel, char** chain);
  BOOL (*Close)(HANDLE channel);
  BOOL (*StartDoc)(HANDLE channel, HANDLE printer, DWORD jobId);
  BOOL (*EndDoc)(HANDLE channel);
  BOOL (*StartPage)(HANDLE channel);
  BOOL (*EndPage)(HANDLE channel);  // nonzero on success
  BOOL (*Write)(HANDLE channel, LPVOID bytes, DWORD count, LPDWORD written);  // nonzero on success
};
#pragma pack(pop)
static_assert(offsetof(FilterInterface, Open) == 4 && offsetof(FilterInterface, Close) == 12 &&
                  offsetof(FilterInterface, StartDoc) == 20 && offsetof(FilterInterface, EndDoc) == 28 &&
                  offsetof(FilterInterface, StartPage) == 36 && offsetof(FilterInterface, EndPage) == 44 &&
                  offsetof(FilterInterface, Write) == 52 && sizeof(FilterInterface) == 60,
              "FilterInterface layout");

// IHLCSGetInterface(version, out interface) - nonzero on success; IHLCSDisposeInterface(interface).
typedef BOOL (*FILTER_GET_INTERFACE)(DWORD version, FilterInterface** out);
typedef void (*FILTER_DISPOSE_INTERFACE)(FilterInterface* iface);
