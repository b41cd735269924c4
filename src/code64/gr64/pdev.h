// The device block of hlcsgr: one per printer device context, made from its own memory pool when the
// device is enabled, and checked by every hook before it does anything.
#pragma once

#include <cstdint>

#include "brush.h"
#include "clip_cache.h"
#include "commands.h"
#include "output_abi.h"
#include "pool.h"
#include "record/session.h"
#include "stream.h"
#include "win/ddi.h"
#include "win/sysinfo.h"

namespace hlcs::core {
struct PluginList;
struct NameList;
}  // namespace hlcs::core

namespace hlcs::gr {

// The value at both ends of a sound device block.
constexpr uint32_t kPdevMagic = 0x19651013;

// State flags.
enum : uint32_t {
  kStateDocStarted = 0x4,
  kStateChannelFailed = 0x8,  // a write to the output channel failed; never cleared for the device
  kStatePageStarted = 0x8000,
  kStateCarriedOver = 0x100000,  // the job came over from the previous device (DrvResetPDEV)
};

// The pen and font caches of the drawing work: whether the state was sent since the page started.
struct PenCache {
  bool valid;
  uint16_t width;
  int32_t dashPattern;
  uint8_t dashUnit, phase, cap, join;
  uint32_t miterLimit;
};
struct FontCache {
  uint16_t valid;
  uint32_t fontId;
  uint8_t codeKind;
};

// GlyphCacheEntry - a glyph the printer holds, in its bucket's chain.
struct GlyphCacheEntry {
  uint32_t fontId;
  uint16_t generation;
  uint16_t code;
  GlyphCacheEntry* next;
  uint8_t codeKind;
};
constexpr uint32_t kGlyphBuckets = 1024;

// GraphicsPdev - fields in the order the device block has always had them.
struct GraphicsPdev {
  uint32_t magic;
  core::SettingsSession* session;
  PoolLink* pool;
  HANDLE printer;  // the engine's driver handle
  HDEV hdev;
  HSURF surface;
  HPALETTE palette;
  uint32_t flags;
  uint32_t paperWidth, paperLength;              // dots
  int32_t printableWidth, printableLength;       // dots
  int32_t printableWidthMm10, printableLengthMm10;  // 0.1 mm
  int32_t offsetX, offsetY;                      // of the printable area, dots
  int32_t pageNumber;                            // 0 before the first page
  HMODULE module;
  int16_t copies;
  int16_t imagePrint;
  int16_t colorProcess;
  uint16_t resolution;
  int16_t languageId;
  int16_t passThrough;
  uint32_t colorMachine;
  uint32_t emfSpool;
  uint32_t color;  // dmColor: 1 monochrome, 2 colour
  int16_t printArea;
  uint32_t hiddenFunc4;       // a default device font in DEVINFO
  uint32_t eudc;
  uint32_t drawNothing;       // every drawing hook succeeds without output
  int16_t oneBitSurface;      // pdmHiddenFunc30
  int16_t noStretchBltRop;    // pdmHiddenFunc5
  uint32_t pathLimit;         // pdmHidden2Func11
  char* jobName;              // ANSI bytes from the pool, not terminated
  int16_t jobNameLength;
  void* deviceFonts;
  ClipCache* clipCache;
  RealizedBrush ropBrush;     // the brush of ROP-only fills
  CommandStream stream;
  DrawingState state;
  PenCache pen;
  FontCache font;
  int32_t bandX, bandY, bandWidth, bandHeight;
  const char16_t* outputLibrary;  // the model record's output library name
  HANDLE colorTransform, colorProfile;
  uint8_t colorMatching, icmType;
  uint32_t textAsBitmap;
  uint16_t glyphGeneration;
  GlyphCacheEntry* glyphBuckets[kGlyphBuckets];
  uint32_t printMethod;
  DEVMODEW* devmode;  // the job's DEVMODE as given (dmSize + dmDriverExtra bytes), or none
  uint32_t devmodeBytes;
  uint32_t jobId;
  int32_t pageByBanding;
  uint32_t takeOver;
  uint32_t applicationUse;
  uint32_t settingsRecord;   // the settings-record condition, taken at document start
  uint32_t printMethod7;
  OSVERSIONINFOW os;
  uint32_t imageReduction;
  int32_t filtersPresent;
  core::PluginList* plugins;
  core::NameList* chain;
  int32_t forcesRaw;
  FilterInterface* filter;
  FILTER_GET_INTERFACE getInterface;
  FILTER_DISPOSE_INTERFACE disposeInterface;
  // The output library's page and closing functions, taken when it is loaded (each may be missing).
  SPL_CHANNEL splStartPage, splEndPage, splEndDoc, splClose;
  // The session holds texts, credentials or a copy count given to this device's job alone (by escape, carried over
  // from the device before, or taken from the job-code library at document start): it is freed with the device,
  // never parked where the next device on the same printer handle would take it up.
  uint32_t ownJobSettings;
  // The copy count the application's SETCOPYCOUNT asked for (0: none): its later word over the DEVMODE's copies,
  // which the document start takes again.
  int16_t escapeCopies;
  uint32_t magicEnd;
};

// IsValidPdev - a device block with both magic fields in place.
bool IsValidPdev(const GraphicsPdev* dev);
// PdevOf - the device block of a surface object (its dhpdev), or none.
inline GraphicsPdev* PdevOf(SURFOBJ* so) { return so ? reinterpret_cast<GraphicsPdev*>(so->dhpdev) : nullptr; }
// CheckedPdev - the device of a surface, or none with ERROR_INVALID_PARAMETER when it is missing or damaged.
GraphicsPdev* CheckedPdev(SURFOBJ* so);
GraphicsPdev* CheckedPdev(DHPDEV dhpdev);
// FreePdev - frees the DEVMODE copy, closes the session (it may stay cached unless it holds the job's own settings)
// and destroys the pool.
void FreePdev(GraphicsPdev* dev);
// IsPassThroughFirstPage - page 1 of a pass-through job: no page records, no commands.
inline bool IsPassThroughFirstPage(const GraphicsPdev* dev) { return dev->passThrough && dev->pageNumber == 1; }
inline bool ChannelFailed(const GraphicsPdev* dev) { return (dev->flags & kStateChannelFailed) != 0; }

}  // namespace hlcs::gr
