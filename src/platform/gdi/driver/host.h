// The driver host: a printer's graphics library loaded from its driver path, its devices (PDEVs) and
// surfaces, and every hook called as the graphics engine calls it, with the engine's fallbacks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/driver/journal.h"
#include "gdi/engine/engine.h"
#include "win/ddi.h"

namespace hlcs::gdi {

// A loaded graphics library: its module and hook table. Unloaded (DrvDisableDriver, FreeLibrary)
// when the last device using it goes.
struct DriverLib {
  HMODULE module = nullptr;
  std::u16string path;
  ULONG version = 0;
  PFN fn[INDEX_LAST + 1] = {};
  ~DriverLib();
  template <class F>
  F Get(ULONG index) const {
    // Through void (*)(), the type that stands for any function type.
    return index <= INDEX_LAST ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(fn[index])) : nullptr;
  }
};

// Loads a graphics library by its Windows path: LoadLibraryW, DrvQueryDriverInfo(DRVQUERY_USERMODE)
// must answer a user-mode driver, DrvEnableDriver(0x30101) must give a table. A library already
// loaded for another device is shared. Null with the last error set on failure.
std::shared_ptr<DriverLib> LoadDriverLib(std::u16string_view winPath);

// One enabled device of a printer: the PDEV the library made, what it reported, and its surface.
struct Pdev {
  std::shared_ptr<DriverLib> lib;
  DHPDEV dhpdev = nullptr;
  HDEV hdev = nullptr;
  GDIINFO gdi{};
  DEVINFO dev{};
  std::shared_ptr<EngPalette> palette;
  HSURF hsurf = nullptr;
  std::shared_ptr<EngSurface> surface;
  HANDLE printer = nullptr;  // the spooler handle the library was given; closed with the device
  std::vector<BYTE> devmode; // the DEVMODE the library was given (public and private part)
  std::u16string deviceName;
  ULONG glyphMode = FO_GLYPHBITS;
  // A banding device's page: its drawing calls, played into each band at the page's end.
  PageJournal journal;
  bool replaying = false;

  Pdev() = default;
  Pdev(const Pdev&) = delete;
  Pdev& operator=(const Pdev&) = delete;
  ~Pdev();  // DrvDisableSurface, DrvDisablePDEV, ClosePrinter

  SURFOBJ* Surface() { return surface ? &surface->so : nullptr; }
  FLONG Hooks() const { return surface ? surface->hooks : 0; }
  bool Hooked(FLONG hook) const { return (Hooks() & hook) != 0; }
  template <class F>
  F Hook(ULONG index) const {
    return lib->Get<F>(index);
  }
};

// Enables a device: DrvEnablePDEV (the DEVMODE bytes as given, the printer handle, true sizes of
// GDIINFO and DEVINFO), DrvCompletePDEV, DrvEnableSurface. The device owns `printer` from then on.
// Null with the last error set when any step fails (what was made is undone).
std::unique_ptr<Pdev> EnablePdev(std::shared_ptr<DriverLib> lib, std::u16string_view deviceName,
                                 std::u16string_view port, HANDLE printer, std::vector<BYTE> devmode);
// The device of an engine device handle (for EngAssociateSurface), or null.
Pdev* LookupPdev(HDEV hdev);

// DrvRealizeBrush for a pattern brush on its device.
BOOL RealizeBrush(Pdev& dev, EngBrush& brush);

// The drawing calls of the engine into a device, each to its hook when the surface hooks it, else to
// the engine's own Eng* service; a path hook that answers FALSE gets the engine's fallback.
BOOL CallStrokePath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush,
                    POINTL* org, LINEATTRS* la, MIX mix);
BOOL CallFillPath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix,
                  FLONG options);
BOOL CallStrokeAndFillPath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                           LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options);
BOOL CallBitBlt(Pdev* dev, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rcTrg,
                POINTL* ptSrc, POINTL* ptMask, BRUSHOBJ* brush, POINTL* org, ROP4 rop4);
BOOL CallStretchBlt(Pdev* dev, SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                    POINTL* htOrg, RECTL* rcDst, RECTL* rcSrc, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
BOOL CallTextOut(Pdev* dev, SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix);

}  // namespace hlcs::gdi
