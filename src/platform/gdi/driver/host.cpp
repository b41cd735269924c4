// The driver host: loading a graphics library, enabling its devices and dispatching drawing to its hooks.
#include "gdi/driver/host.h"

#include <map>
#include <mutex>

#include "gdi/engine/draw.h"
#include "gdi/engine/font_object.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/spooler.h"

namespace hlcs::gdi {
namespace {

// Keeps one table of loaded graphics libraries and enabled devices, and sends drawing to them.
// LoadDriverLib yields a checked library, EnablePdev turns it into a device with a surface, and
// the Call functions draw through that device. Each Call function first offers the call to the
// page journal, then to the library's hook if the surface hooks it, and last to the engine's own
// service. Cleanup runs through the destructors: a device shuts down its surface and PDEV, and a
// library unloads once no device holds it.
struct HostTables {
  // Guards the maps and the counter. It is not recursive, so it is not held while EnablePdev or
  // ~Pdev calls a hook: a hook that leads back to LookupPdev would deadlock.
  std::mutex mu;
  // The weak pointer does not keep a library loaded. An expired entry stays until the next load of
  // the same path replaces it.
  std::map<std::u16string, std::weak_ptr<DriverLib>> libs;  // by lower-case path
  // Not owned: the unique_ptr from EnablePdev owns the device, and ~Pdev removes its entry.
  std::map<uintptr_t, Pdev*> devices;
  // Handles are numbers, not addresses. The counter goes up by 4 before use, so the first device
  // gets 0x7000004.
  uintptr_t next = 0x7000000;
};

// Made on first use and not deleted, so devices and libraries destroyed during program exit still
// find the table and its mutex.
HostTables& H() {
  static HostTables* h = new HostTables;
  return *h;
}

// Folds only A to Z. Paths that differ in the case of another letter get separate keys.
std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

// The hooks a graphics library must hand back.
constexpr ULONG kRequired[] = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                               INDEX_DrvEnableSurface, INDEX_DrvDisableSurface};

}  // namespace

// Also unloads a library that LoadDriverLib turned down. DrvDisableDriver has to run before
// FreeLibrary takes its code away; a library without that export is just freed.
DriverLib::~DriverLib() {
  if (!module) return;
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"))) disable();
  FreeLibrary(module);
}

std::shared_ptr<DriverLib> LoadDriverLib(std::u16string_view winPath) {
  HostTables& h = H();
  std::u16string key = Lower(winPath);
  {
    // Held for the lookup only and released before LoadLibraryW, which runs the library's own
    // start-up code.
    std::lock_guard<std::mutex> hold(h.mu);
    auto it = h.libs.find(key);
    if (it != h.libs.end())
      if (auto lib = it->second.lock()) return lib;
  }
  auto lib = std::make_shared<DriverLib>();
  lib->path = std::u16string(winPath);
  lib->module = LoadLibraryW(lib->path.c_str());
  if (!lib->module) return nullptr;  // the loader's error stays
  auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(lib->module, "DrvQueryDriverInfo"));
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(lib->module, "DrvEnableDriver"));
  if (!query || !enable) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  DWORD mode = 0, needed = 0;
  if (!query(DRVQUERY_USERMODE, &mode, sizeof mode, &needed) || mode != 1) {
    SetLastError(ERROR_BAD_DRIVER);
    return nullptr;
  }
  // Zeroed first, so a library that answers TRUE without filling the structure fails the version
  // and table checks below.
  DRVENABLEDATA ded{};
  if (!enable(DDI_DRIVER_VERSION_NT5_01_SP1, sizeof ded, &ded)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_DRIVER);
    return nullptr;
  }
  // The count is bounded before the loop trusts it. A count of zero passes here but fails at the
  // required hooks.
  if (ded.iDriverVersion < DDI_DRIVER_VERSION_NT4 || !ded.pdrvfn || ded.c > 4 * (INDEX_LAST + 1)) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return nullptr;
  }
  lib->version = ded.iDriverVersion;
  // Entries with an index above INDEX_LAST are skipped, as `fn` has no slot for them. If an index
  // comes twice, the later entry wins.
  for (ULONG i = 0; i < ded.c; ++i)
    if (ded.pdrvfn[i].iFunc <= INDEX_LAST) lib->fn[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  // EnablePdev and ~Pdev call these five hooks without testing for null, so this check must cover
  // each one they use that way.
  for (ULONG index : kRequired)
    if (!lib->fn[index]) {
      SetLastError(ERROR_BAD_DRIVER);
      return nullptr;
    }
  std::lock_guard<std::mutex> hold(h.mu);
  // Entered only after every check has passed, so a rejected library is not shared with a later
  // caller.
  h.libs[key] = lib;
  return lib;
}

// The lock ends with the lookup. The pointer is good only as long as the device's owner keeps it.
Pdev* LookupPdev(HDEV hdev) {
  HostTables& h = H();
  std::lock_guard<std::mutex> hold(h.mu);
  auto it = h.devices.find(reinterpret_cast<uintptr_t>(hdev));
  return it == h.devices.end() ? nullptr : it->second;
}

// A failing step simply returns: ~Pdev sees from `dhpdev` and `hsurf` how far the device got and
// undoes that much.
std::unique_ptr<Pdev> EnablePdev(std::shared_ptr<DriverLib> lib, std::u16string_view deviceName,
                                 std::u16string_view port, HANDLE printer, std::vector<BYTE> devmode) {
  auto dev = std::make_unique<Pdev>();
  dev->lib = std::move(lib);
  dev->printer = printer;
  dev->devmode = std::move(devmode);
  dev->deviceName = std::u16string(deviceName);
  {
    // The handle is registered before the first hook runs, because the library may hand it back to
    // the engine from inside DrvEnablePDEV or DrvEnableSurface. Until then `dhpdev` is still null.
    HostTables& h = H();
    std::lock_guard<std::mutex> hold(h.mu);
    h.next += 4;
    dev->hdev = reinterpret_cast<HDEV>(h.next);
    h.devices[h.next] = dev.get();
  }
  // The hook takes writable, null-terminated strings, and a string_view promises neither. The
  // copies live until this function returns.
  std::u16string portCopy(port), nameCopy(deviceName);
  HSURF patterns[HS_DDI_MAX] = {};
  auto enablePdev = dev->Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  // Cleared so that an error found after the hook comes from this call and not from earlier work.
  SetLastError(ERROR_SUCCESS);
  dev->dhpdev = enablePdev(dev->devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dev->devmode.data()),
                           portCopy.data(), HS_DDI_MAX, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&dev->gdi),
                           sizeof(DEVINFO), &dev->dev, dev->hdev, nameCopy.data(), printer);
  if (!dev->dhpdev) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_SUPPORTED);
    dev->printer = nullptr;  // the caller keeps its handle on failure
    return nullptr;
  }
  dev->palette = LookupPalette(dev->dev.hpalDefault);
  dev->Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dev->dhpdev, dev->hdev);
  dev->hsurf = dev->Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dev->dhpdev);
  dev->surface = dev->hsurf ? LookupSurface(dev->hsurf) : nullptr;
  if (!dev->surface) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_SUPPORTED);
    // With `hsurf` null ~Pdev skips DrvDisableSurface but still calls DrvDisablePDEV, as `dhpdev`
    // is set. Clearing the printer leaves that handle with the caller.
    dev->hsurf = nullptr;
    dev->printer = nullptr;
    return nullptr;
  }
  // A library that tied the surface to this device itself keeps the hook flags it chose; otherwise
  // it is tied here with none.
  if (dev->surface->pdev != dev.get()) EngAssociateSurface(dev->hsurf, dev->hdev, 0);
  return dev;
}

// Undoes EnablePdev backwards. The printer closes last, since the disable hooks may still use it.
// `lib` is the first member and so is destroyed last, after the surface and palette are released.
Pdev::~Pdev() {
  if (dhpdev) {
    if (hsurf) Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev);
    Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev);
  }
  // The comparison makes sure the handle still names this device's surface and not a newer one
  // under the same number.
  if (hsurf && LookupSurface(hsurf) == surface) UnregisterSurface(hsurf);  // one the library left behind
  {
    HostTables& h = H();
    std::lock_guard<std::mutex> hold(h.mu);
    h.devices.erase(reinterpret_cast<uintptr_t>(hdev));
  }
  if (printer) ClosePrinter(printer);
}

BOOL RealizeBrush(Pdev& dev, EngBrush& b) {
  auto realize = dev.Hook<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  if (!realize) return FALSE;
  SURFOBJ* pattern = b.pattern ? &b.pattern->so : nullptr;
  // The brush's own target comes first, the device's surface stands in for it, and no mask is
  // passed.
  return realize(&b.bo, b.target ? b.target : dev.Surface(), pattern, nullptr, &b.xlate.xo, b.hatch);
}

namespace {

// The answer of a path hook: TRUE drawn, DDI_ERROR failed, FALSE left to the engine.
enum class Hook { Done, Failed, Declined };
// Only exactly TRUE counts as drawn. DDI_ERROR is all bits set, so -1 is a failure, while a value
// such as 2 counts as declined.
Hook Answer(BOOL r) { return r == TRUE ? Hook::Done : ULONG(r) == DDI_ERROR ? Hook::Failed : Hook::Declined; }

// Calls a path hook, and once more with the curves cut into lines when it declines a path with curves.
template <class F>
Hook TryPathHook(EngPath& path, F call) {
  path.next = 0;
  Hook h = Answer(call(path));
  if (h != Hook::Declined || !(path.fl & PO_BEZIERS)) return h;
  EngPath flat;
  FlattenPath(path, flat);
  return Answer(call(flat));
}

}  // namespace

BOOL CallStrokePath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush,
                    POINTL* org, LINEATTRS* la, MIX mix) {
  // A banding device's page keeps its drawing calls for its bands: nothing is drawn now.
  if (Journaling(dev, so)) return dev->journal.AddPath(kJournalStroke, path, clip, xo, brush, nullptr, org, la, mix, 0);
  if (dev && dev->Hooked(HOOK_STROKEPATH)) {
    auto hook = dev->Hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    Hook h = TryPathHook(path, [&](EngPath& p) { return hook(so, p.Obj(), clip, xo, brush, org, la, mix); });
    // A failure ends the call here; only a declined path, tried flattened as well, goes on to the
    // engine.
    if (h != Hook::Declined) return h == Hook::Done;
  }
  // The engine strokes: a wide line is widened and filled (by the device first, on its surface).
  path.next = 0;
  // The engine gets the original path with its curves. It is rewound because a hook that declined
  // may already have read part of it.
  return EngStrokePath(so, path.Obj(), clip, xo, brush, org, la, mix);
}

BOOL CallFillPath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix,
                  FLONG options) {
  if (Journaling(dev, so))
    return dev->journal.AddPath(kJournalFill, path, clip, nullptr, nullptr, brush, org, nullptr, mix, options);
  if (dev && dev->Hooked(HOOK_FILLPATH)) {
    auto hook = dev->Hook<PFN_DrvFillPath>(INDEX_DrvFillPath);
    Hook h = TryPathHook(path, [&](EngPath& p) { return hook(so, p.Obj(), clip, brush, org, mix, options); });
    if (h != Hook::Declined) return h == Hook::Done;
  }
  // The engine fills: on a device surface the filled pixels become the clip of one DrvBitBlt.
  path.next = 0;
  return EngFillPath(so, path.Obj(), clip, brush, org, mix, options);
}

// The fallback goes through CallFillPath and CallStrokePath, so a library that hooks only those
// still draws. Filling first leaves the outline on top, and a failed fill stops the stroke.
BOOL CallStrokeAndFillPath(Pdev* dev, SURFOBJ* so, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                           LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
  if (Journaling(dev, so))
    return dev->journal.AddPath(kJournalStrokeAndFill, path, clip, xo, stroke, fill, org, la, mix, options);
  if (dev && dev->Hooked(HOOK_STROKEANDFILLPATH)) {
    auto hook = dev->Hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
    Hook h = TryPathHook(
        path, [&](EngPath& p) { return hook(so, p.Obj(), clip, xo, stroke, la, fill, org, mix, options); });
    if (h != Hook::Declined) return h == Hook::Done;
  }
  // The engine fills, then strokes.
  return CallFillPath(dev, so, path, clip, fill, org, mix, options) &&
         CallStrokePath(dev, so, path, clip, xo, stroke, org, la, mix);
}

// Unlike the path hooks, this hook's answer is final: FALSE is returned, not passed to the engine.
BOOL CallBitBlt(Pdev* dev, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rcTrg,
                POINTL* ptSrc, POINTL* ptMask, BRUSHOBJ* brush, POINTL* org, ROP4 rop4) {
  if (Journaling(dev, trg)) return dev->journal.AddBitBlt(src, mask, clip, xlo, rcTrg, ptSrc, ptMask, brush, org, rop4);
  if (dev && dev->Hooked(HOOK_BITBLT))
    return dev->Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(trg, src, mask, clip, xlo, rcTrg, ptSrc, ptMask, brush, org,
                                                      rop4);
  return EngBitBlt(trg, src, mask, clip, xlo, rcTrg, ptSrc, ptMask, brush, org, rop4);
}

BOOL CallStretchBlt(Pdev* dev, SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                    POINTL* htOrg, RECTL* rcDst, RECTL* rcSrc, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
  if (Journaling(dev, dst)) return dev->journal.AddStretchBlt(src, clip, xlo, ca, htOrg, rcDst, rcSrc, mode, brush, rop4);
  // Signed sizes are compared, so a mirrored rectangle does not match an upright one. {0,0,100,50}
  // and {10,10,110,60} are both 100 by 50 and can go to DrvBitBlt, with (10,10) as the source
  // point.
  bool sameSize = rcDst->right - rcDst->left == rcSrc->right - rcSrc->left &&
                  rcDst->bottom - rcDst->top == rcSrc->bottom - rcSrc->top;
  if (sameSize && dev && dev->Hooked(HOOK_BITBLT)) {
    POINTL at{rcSrc->left, rcSrc->top};
    return dev->Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(dst, src, nullptr, clip, xlo, rcDst, &at, nullptr, brush,
                                                      htOrg, rop4);
  }
  // 0xCCCC is the plain source copy. It needs neither brush nor raster operation, so the hook that
  // takes neither can do it.
  if (rop4 == 0xCCCC && dev && dev->Hooked(HOOK_STRETCHBLT))
    return dev->Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(dst, src, nullptr, clip, xlo, ca, htOrg, rcDst, rcSrc,
                                                              nullptr, mode);
  if (dev && dev->Hooked(HOOK_STRETCHBLTROP))
    return dev->Hook<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(dst, src, nullptr, clip, xlo, ca, htOrg, rcDst,
                                                                    rcSrc, nullptr, mode, brush, rop4);
  if (dev && dev->Hooked(HOOK_STRETCHBLT))
    return dev->Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(dst, src, nullptr, clip, xlo, ca, htOrg, rcDst, rcSrc,
                                                              nullptr, mode);
  return EngStretchBltROP(dst, src, nullptr, clip, xlo, ca, htOrg, rcDst, rcSrc, nullptr, mode, brush, rop4);
}

BOOL CallTextOut(Pdev* dev, SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  if (Journaling(dev, so)) return dev->journal.AddTextOut(str, font, clip, extra, opaque, fore, back, org, mix);
  // A glyph the font had no room or no memory for fails the call: the text would go out without it.
  const GlyphCheck made(font ? AsFont(font) : nullptr);
  const BOOL drawn = dev && dev->Hooked(HOOK_TEXTOUT)
                         ? dev->Hook<PFN_DrvTextOut>(INDEX_DrvTextOut)(so, str, font, clip, extra, opaque, fore, back,
                                                                        org, mix)
                         : EngTextOut(so, str, font, clip, extra, opaque, fore, back, org, mix);
  // A glyph error overrides the drawing's own answer, even where the hook returned TRUE.
  if (const DWORD error = made.Error(); error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return drawn;
}

}  // namespace hlcs::gdi
