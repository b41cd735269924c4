// The device hooks: the device block made from the job's settings, completed and disabled.
#include <cstring>

#include "base/ansi_text.h"
#include "channel.h"
#include "device_caps.h"
#include "devmode/record_merge.h"
#include "hooks.h"
#include "job_settings.h"
#include "pdev.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "session/process.h"
#include "session/session_open.h"
#include "storage/plugins.h"
#include "win/kernel.h"

namespace hlcs::gr {
namespace {

namespace S = core::Setting;

constexpr uint16_t kDefaultResolution = 600;
constexpr uint32_t kFrontFuncEudc = 0x80;
constexpr uint32_t kGatherDeskPassThrough = 0x1;
constexpr int kNupKindReduced = 9;
constexpr uint32_t kPrintMethodNoReduction = 5, kPrintMethodRaw = 7;
constexpr char16_t kSpoolHost[] = u"splwow64.exe";

int64_t Get(const GraphicsPdev* dev, uint32_t id) { return int64_t(core::GetSetting(dev->session, id)); }

// IsAfterWindows7 - Windows 8 or later (a version above 6.1).
bool IsAfterWindows7(const OSVERSIONINFOW& os) {
  return os.dwMajorVersion > 6 || (os.dwMajorVersion == 6 && os.dwMinorVersion > 1);
}

// ReadPageGeometry - the paper and its printable area in dots, and the printable size in 0.1 mm.
void ReadPageGeometry(GraphicsPdev* dev) {
  dev->paperWidth = uint32_t(Get(dev, S::pdmSrcPaperWidthDot));
  dev->paperLength = uint32_t(Get(dev, S::pdmSrcPaperLengthDot));
  dev->printableWidth = int32_t(Get(dev, S::pdmSrcPaperPrnWidthDot));
  dev->printableLength = int32_t(Get(dev, S::pdmSrcPaperPrnLengthDot));
  dev->printableWidthMm10 = int32_t(int64_t(dev->printableWidth) * 254 / dev->resolution);
  dev->printableLengthMm10 = int32_t(int64_t(dev->printableLength) * 254 / dev->resolution);
  dev->offsetX = int32_t(Get(dev, S::pdmSrcXOffset));
  dev->offsetY = int32_t(Get(dev, S::pdmSrcYOffset));
}

// ImageReduction - whether bitmaps may be reduced on the host before they are sent.
uint32_t ImageReduction(const GraphicsPdev* dev) {
  if (Get(dev, S::pdmSrcPaperPrnLengthDot) < Get(dev, S::pdmDstPaperPrnLengthDot)) return 0;
  if (Get(dev, S::pdmSrcPaperPrnWidthDot) < Get(dev, S::pdmDstPaperPrnWidthDot) ||
      (Get(dev, S::pdmFuncSelectNup) && Get(dev, S::pdmNUPPOSTKind) == kNupKindReduced) ||
      Get(dev, S::pdmScaleH) > 100 || Get(dev, S::pdmScaleV) > 100 || dev->printMethod == kPrintMethodRaw)
    return 0;
  return dev->printMethod == kPrintMethodNoReduction ? 0 : 1;
}

// FindFilters - the filter plug-ins registered for the driver's directory.
void FindFilters(GraphicsPdev* dev) {
  char16_t dir[kPathChars];
  char ansi[2 * kPathChars + 1] = {};
  dev->filtersPresent = 0;
  if (!LocateOutputDll(dev, dev->printer, dir, false)) return;
  core::WideToAnsi(dir, ansi, 2 * kPathChars);
  dev->plugins = core::EnumPlugins(core::kFilterPluginCategory, ansi);
  if (!dev->plugins) return;
  dev->filtersPresent = 1;
  for (uint32_t i = 0; i < dev->plugins->count; ++i)
    if (dev->plugins->records[i] && dev->plugins->records[i]->forceRaw) dev->forcesRaw = 1;
}

// RunsInSpoolHost - the library runs inside the 64-bit spool host of Windows 8 and later.
bool RunsInSpoolHost(const GraphicsPdev* dev) {
  if (!IsAfterWindows7(dev->os)) return false;
  char16_t self[kPathChars] = {}, host[kPathChars];
  DWORD n = GetModuleFileNameW(nullptr, self, kPathChars);
  return n > 0 && n < kPathChars && BuildWindowsDirPath(host, kPathChars, kSpoolHost) && lstrcmpiW(self, host) == 0;
}

void InitPdevFromSettings(GraphicsPdev* dev) {
  dev->flags = 0;
  dev->pageNumber = 0;
  dev->resolution = uint16_t(Get(dev, S::dmPrintQuality));
  if (dev->resolution == 0) dev->resolution = kDefaultResolution;
  dev->colorProcess = int16_t(Get(dev, S::pdmColorProcess));
  dev->imagePrint = int16_t(Get(dev, S::pdmImagePrint));
  dev->languageId = int16_t(Get(dev, S::pdmLanguageID));
  dev->passThrough = int16_t(Get(dev, S::pdmGatherDesk) & kGatherDeskPassThrough);
  dev->colorMachine = uint32_t(Get(dev, S::pdmMachineTypeColor));
  dev->emfSpool = uint32_t(Get(dev, S::pdmExtOutputEMFSpool));
  dev->color = uint32_t(Get(dev, S::dmColor));
  dev->copies = int16_t(Get(dev, S::dmCopies));
  dev->colorMatching = uint8_t(Get(dev, S::pdmColorMatching));
  dev->icmType = uint8_t(Get(dev, S::pdmICMType));
  dev->printArea = int16_t(Get(dev, S::pdmExtPrintArea));
  dev->hiddenFunc4 = uint32_t(Get(dev, S::pdmHiddenFunc4));
  dev->eudc = Get(dev, S::pdmHiddenFunc15) || (Get(dev, S::pdmFrontFunc) & kFrontFuncEudc) ? 1 : 0;
  dev->drawNothing = uint32_t(Get(dev, S::pdmHiddenFunc18));
  dev->oneBitSurface = int16_t(Get(dev, S::pdmHiddenFunc30));
  dev->noStretchBltRop = int16_t(Get(dev, S::pdmHiddenFunc5));
  if (dev->imagePrint == 0 && dev->colorProcess == 0 && Get(dev, S::pdmHidden2Func9)) dev->colorProcess = 2;
  dev->pathLimit = uint32_t(Get(dev, S::pdmHidden2Func11));
  dev->textAsBitmap = uint32_t(Get(dev, S::pdmQualityFuncTextBitmapSupport) ? Get(dev, S::pdmQualityFuncTextBitmap)
                                                                            : Get(dev, S::pdmHiddenFunc26));
  dev->printMethod = uint32_t(Get(dev, S::pdmPrnMethod));
  dev->printMethod7 = dev->printMethod == kPrintMethodRaw ? 1 : 0;
  dev->takeOver = uint32_t(Get(dev, S::pdmPrnFuncTakeOver));
  ReadPageGeometry(dev);
  // A pass-through job sends the application's own data: nothing is drawn into bands.
  if (dev->passThrough) dev->imagePrint = 0;
  dev->imageReduction = ImageReduction(dev);
  FindFilters(dev);
  dev->outputLibrary = dev->session->modelInfo ? dev->session->modelInfo->Text(core::ModelSlot::OutputLibraryName)
                                               : nullptr;
  if (RunsInSpoolHost(dev)) {
    dev->emfSpool = 1;
    dev->forcesRaw = 0;
  }
}

// CopyDevmode - the job's DEVMODE kept in the pool, as many bytes as it says it spans.
bool CopyDevmode(GraphicsPdev* dev, const DEVMODEW* pdm, uint32_t bytes) {
  if (!pdm) return true;
  dev->devmode = static_cast<DEVMODEW*>(PoolAlloc(dev->pool, bytes));
  if (!dev->devmode) return false;
  std::memcpy(dev->devmode, pdm, bytes);
  dev->devmodeBytes = bytes;
  return true;
}

// ReleaseDevice - everything the device holds besides its pool, then the pool.
void ReleaseDevice(GraphicsPdev* dev) {
  // A channel still open here saw no DrvEndDoc (a document the engine gave up): it is closed, so that its
  // output library is not left loaded with the job open.
  CloseOutputChannel(dev);
  FreeClipCache(dev, dev->clipCache);
  dev->clipCache = nullptr;
  if (dev->palette) EngDeletePalette(dev->palette);
  dev->palette = nullptr;
  dev->deviceFonts = nullptr;
  core::FreePluginList(dev->plugins);
  core::FreeNameList(dev->chain);
  dev->plugins = nullptr;
  dev->chain = nullptr;
  FreePdev(dev);
}

}  // namespace

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
  PoolLink* pool = CreatePdevPool();
  auto* dev = static_cast<GraphicsPdev*>(PoolAllocZero(pool, sizeof(GraphicsPdev)));
  if (!dev) {
    DestroyPdevPool(pool);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  dev->magic = dev->magicEnd = kPdevMagic;
  dev->pool = pool;
  dev->printer = dev->stream.printer = hDriver;
  dev->stream.pdev = dev;
  ResetCommandBuffer(&dev->stream);
  dev->module = core::CoreModule();
  // The DEVMODE the engine gives spans dmSize + dmDriverExtra bytes; nothing beyond them is read.
  uint32_t bytes = pdm ? uint32_t(pdm->dmSize) + pdm->dmDriverExtra : 0;
  bool ok = dev->module != nullptr;
  if (ok) dev->session = OpenDeviceSettings(hDriver, pdm, bytes);
  ok = ok && dev->session && CopyDevmode(dev, pdm, bytes);
  if (ok) {
    dev->os.dwOSVersionInfoSize = sizeof dev->os;
    GetVersionExW(&dev->os);
    InitPdevFromSettings(dev);
    FillGdiInfo(dev, cjCaps, pdevcaps);
    ok = FillDevInfo(dev, cjDevInfo, pdi);
  }
  if (!ok) {
    ReleaseDevice(dev);
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  dev->deviceFonts = nullptr;
  for (ULONG i = 0; phsurfPatterns && i < cPat; ++i) phsurfPatterns[i] = nullptr;
  dev->clipCache = CreateClipCache(dev);
  dev->ropBrush.colorB = 0xFFFFFF;
  return reinterpret_cast<DHPDEV>(dev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (GraphicsPdev* dev = CheckedPdev(dhpdev)) dev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  if (GraphicsPdev* dev = CheckedPdev(dhpdev)) ReleaseDevice(dev);
}

}  // namespace hlcs::gr
