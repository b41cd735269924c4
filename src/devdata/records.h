// Records that cross the lumdat64 boundary: data trees, device records, list items and result blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win/windows.h"

namespace lumdat {

// Thread last-error values of the library besides the Win32 ones.
constexpr DWORD kErrNotFound = 0x2000FFFF;
constexpr DWORD kErrUnknownLocale = 0x20000001;
// Returned when a PJL section does not end properly or when a requested information group was not
// supplied.
constexpr DWORD kErrReplyIncomplete = 0x20000002;

// ApplyCentroData refuses a record with a lower version before it writes to it.
constexpr uint32_t kMinRecordVersion = 404;

// Information groups of a device record.
enum InfoGroup : uint32_t {
  // The values are single bits, so one mask can name several groups. A configuration section, for
  // example, supplies 0x20000 | 0x100 | 0x4 = 0x20104.
  kGroupState = 0x2,
  kGroupSystem = 0x4,
  kGroupTrays = 0x8,
  kGroupBins = 0x10,
  kGroupEmulations = 0x100,
  kGroupFonts = 0x200,
  kGroupModel = 0x400,
  kGroupDuplex = 0x20000,
  kGroupEngineStatus = 0x80000,
  kGroupEmulUniq = 0x100000,
};

constexpr uint32_t kAlertBit = 0x80000000u;

// True when the low 16 bits of a kind name a peripheral kind.
inline bool IsValidKind(uint32_t kind) {
  // The upper half is ignored, and the kinds are compared as whole values, not as bits: 0x18000
  // passes as 0x8000, but 3 fails although 1 and 2 are both valid.
  uint32_t k = kind & 0xFFFF;
  return k == 1 || k == 2 || k == 4 || k == 8 || k == 0x8000;
}

// A node of a data tree: a 48-byte header followed by its data.
struct CentroData {
  uint32_t id;
  uint32_t reserved0;
  CentroData* parent;
  CentroData* firstChild;
  CentroData* next;
  CentroData* lastChild;
  // Counts the data bytes behind the header, without the header's own 48.
  uint32_t length;
  uint32_t reserved1;
  // Valid only for a node whose data lies in the same block directly after the header.
  BYTE* data() { return reinterpret_cast<BYTE*>(this) + 48; }
  const BYTE* data() const { return reinterpret_cast<const BYTE*>(this) + 48; }
};
// The offsets hold only with 8-byte pointers, so a 32-bit build stops here instead of misreading
// trees.
static_assert(sizeof(CentroData) == 48 && offsetof(CentroData, parent) == 8 &&
              offsetof(CentroData, next) == 24 && offsetof(CentroData, lastChild) == 32 &&
              offsetof(CentroData, length) == 40, "CentroData layout");

// The first four ids mark root nodes or their role, while the PJL text and device ID are children
// that ApplyCentroData walks through.
enum ItemId : uint32_t {
  kItemQuery = 1,
  kItemReply = 2,
  kItemEmulReply = 3,
  kItemStatusRoot = 10,
  kItemPjlText = 1000,
  kItemDeviceId = 1002,
};

// Common head of every list item.
struct ListItem {
  // Every item type below repeats these three fields first and in this order, which is what lets
  // the list code handle them all through ListItem pointers.
  ListItem* next;
  uint32_t size;
  // The key by which an item is found in its list, such as the tray number or the device code.
  uint16_t code;
};
static_assert(offsetof(ListItem, size) == 8 && offsetof(ListItem, code) == 12, "list item head");

struct EngineStatusItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  // Full 32 bits are needed for negative codes: -254 is 0xFFFFFF02 and would lose its upper half
  // in the 16-bit code field.
  uint32_t statusCode;
  char text[260];
};
static_assert(sizeof(EngineStatusItem) == 280 && offsetof(EngineStatusItem, statusCode) == 16 &&
              offsetof(EngineStatusItem, text) == 20, "EngineStatusItem layout");

struct EmulationItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  // Room for 15 characters and the NUL, starting right behind code without padding.
  char version[16];
  uint16_t reserved;
};
static_assert(sizeof(EmulationItem) == 32 && offsetof(EmulationItem, version) == 14, "EmulationItem layout");

struct FontItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  uint16_t reserved;
};
static_assert(sizeof(FontItem) == 16, "FontItem layout");

struct TrayItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  uint16_t paperSize;
  // A percentage from 0 to 100, as produced by the level keywords of the tokenizer.
  uint16_t level;
  uint16_t media;
  // Bit 0 means locked; 0x4, 0x8, 0x20 and 0x40 mark the tray as the source for front covers, slip
  // sheets and the two chapter settings.
  uint32_t flags;
};
static_assert(sizeof(TrayItem) == 24 && offsetof(TrayItem, paperSize) == 14 && offsetof(TrayItem, level) == 16 &&
              offsetof(TrayItem, media) == 18 && offsetof(TrayItem, flags) == 20, "TrayItem layout");

struct OutBinItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  // Holds the number from the bin value keywords: 1 for PAPEREXIST, 2 for FULL.
  uint16_t state;
};
static_assert(sizeof(OutBinItem) == 16 && offsetof(OutBinItem, state) == 14, "OutBinItem layout");

struct DeviceItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  uint16_t zero;
};
static_assert(sizeof(DeviceItem) == 16, "DeviceItem layout");

struct EmulUniqItem {
  ListItem* next;
  uint32_t size;
  uint16_t code;
  uint32_t memoryUsageMode;
  // 32 characters and the NUL. The field ends at offset 53, so three padding bytes precede
  // imageRotation at 56.
  char otherText[33];
  uint32_t imageRotation;
  uint32_t reserved;
};
static_assert(sizeof(EmulUniqItem) == 64 && offsetof(EmulUniqItem, memoryUsageMode) == 16 &&
              offsetof(EmulUniqItem, otherText) == 20 && offsetof(EmulUniqItem, imageRotation) == 56,
              "EmulUniqItem layout");

// The working device record (336 bytes), allocated by the caller.
struct PrnInfoEx {
  // Each list pointer has its own count field, and code that changes a list directly must adjust
  // that count too. The reserved fields keep the asserted offsets in place.
  uint32_t version;
  uint32_t reserved4;
  uint32_t engineStatusCount;
  uint32_t reserved12;
  ListItem* pEngineStatus;
  char* pModelName;
  char* pMakerName;
  char* pDescription;
  char* pSYSVersion;
  char* pMainProgVersion;
  char* pTPSVersion;
  uint32_t memorySize;
  BYTE stateValue;
  BYTE modelCode;
  // Derived from stateValue: 0 only when the state is 1.
  BYTE notReady;
  // Set to 1 when at least one status code of the device ID counts as an error.
  BYTE hasError;
  BYTE busy;
  BYTE noResponse;
  BYTE reserved82[2];
  uint32_t emulationWord;
  uint32_t loadedEmulCount;
  ListItem* pLoadedEmul;
  uint32_t loadedFontCount;
  uint32_t reserved108;
  ListItem* pLoadedFont;
  uint32_t trayWord;
  uint32_t trayInfoCount;
  ListItem* pTrayInfo;
  uint32_t outBinWord;
  uint32_t outBinInfoCount;
  ListItem* pOutBinInfo;
  uint32_t deviceInfoCount;
  uint32_t reserved156;
  ListItem* pDeviceInfo;
  uint32_t emulUniqInfoCount;
  uint32_t reserved172;
  ListItem* pEmulUniqInfo;
  BYTE reserved184[152];
};
static_assert(sizeof(PrnInfoEx) == 336, "PrnInfoEx size");
static_assert(offsetof(PrnInfoEx, engineStatusCount) == 8 && offsetof(PrnInfoEx, pEngineStatus) == 16 &&
              offsetof(PrnInfoEx, pModelName) == 24 && offsetof(PrnInfoEx, pTPSVersion) == 64 &&
              offsetof(PrnInfoEx, memorySize) == 72 && offsetof(PrnInfoEx, stateValue) == 76 &&
              offsetof(PrnInfoEx, noResponse) == 81 && offsetof(PrnInfoEx, emulationWord) == 84 &&
              offsetof(PrnInfoEx, loadedEmulCount) == 88 && offsetof(PrnInfoEx, pLoadedEmul) == 96 &&
              offsetof(PrnInfoEx, loadedFontCount) == 104 && offsetof(PrnInfoEx, pLoadedFont) == 112 &&
              offsetof(PrnInfoEx, trayWord) == 120 && offsetof(PrnInfoEx, trayInfoCount) == 124 &&
              offsetof(PrnInfoEx, pTrayInfo) == 128 && offsetof(PrnInfoEx, outBinWord) == 136 &&
              offsetof(PrnInfoEx, outBinInfoCount) == 140 && offsetof(PrnInfoEx, pOutBinInfo) == 144 &&
              offsetof(PrnInfoEx, deviceInfoCount) == 152 && offsetof(PrnInfoEx, pDeviceInfo) == 160 &&
              offsetof(PrnInfoEx, emulUniqInfoCount) == 168 && offsetof(PrnInfoEx, pEmulUniqInfo) == 176,
              "PrnInfoEx layout");

constexpr size_t kPrnInfoSize = 2400;

// One drawing layer of the device picture.
struct BitmapLayer {
  char name[32];
  int32_t x;
  int32_t y;
  uint32_t rop;
  BYTE level;
  BYTE reserved[3];
};
static_assert(sizeof(BitmapLayer) == 48 && offsetof(BitmapLayer, x) == 32 && offsetof(BitmapLayer, rop) == 40 &&
              offsetof(BitmapLayer, level) == 44, "BitmapLayer layout");

struct BitmapLayerInfo {
  BYTE signature;
  BYTE reserved1[3];
  uint32_t count;
  uint32_t entrySize;
  uint32_t reserved12;
  BitmapLayer* layers;
};
static_assert(sizeof(BitmapLayerInfo) == 24 && offsetof(BitmapLayerInfo, count) == 4 &&
              offsetof(BitmapLayerInfo, entrySize) == 8 && offsetof(BitmapLayerInfo, layers) == 16,
              "BitmapLayerInfo layout");
constexpr BYTE kLayerInfoSignature = 200;

// These three equal the Win32 raster operations SRCCOPY, SRCAND and SRCPAINT.
constexpr uint32_t kRopCopy = 0x00CC0020;
constexpr uint32_t kRopAnd = 0x008800C6;
constexpr uint32_t kRopPaint = 0x00EE0086;

// Unaligned little-endian access to raw records.
inline uint32_t Get32(const void* base, size_t off) {
  // memcpy avoids an unaligned or wrongly typed access through a cast pointer. There is no bounds
  // check, so the caller must ensure that off + 4 bytes exist.
  uint32_t v;
  memcpy(&v, static_cast<const BYTE*>(base) + off, 4);
  return v;
}
inline void Put32(void* base, size_t off, uint32_t v) { memcpy(static_cast<BYTE*>(base) + off, &v, 4); }
// Copies a whole pointer, 8 bytes in the builds that the layout checks allow.
inline void* GetPtr(const void* base, size_t off) {
  void* v;
  memcpy(&v, static_cast<const BYTE*>(base) + off, sizeof(v));
  return v;
}

}  // namespace lumdat
