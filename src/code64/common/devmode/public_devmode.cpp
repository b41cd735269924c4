// The public DEVMODE's versions and copies, the header texts and the settings derived before a record is used.
#include "devmode/public_devmode.h"

#include <algorithm>
#include <cstring>

#include "base/ansi_text.h"
#include "devmode/public_fields.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/variant.h"
#include "rules/paper_sync.h"
#include "rules/repair.h"
#include "storage/printer_info.h"

namespace hlcs::core {
namespace {

constexpr uint16_t kVersion320 = 0x0320, kVersion400 = 0x0400, kVersion401 = 0x0401;
constexpr uint32_t kHeaderBytes = 72;  // up to and including dmDriverExtra

uint16_t Field16(const void* dm, uint32_t off) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(dm) + off, 2);
  return v;
}

// The part of a source DEVMODE that may be read: its declared public and private sizes, each cut to
// what its extent (dmSize + dmDriverExtra, bounded by the caller's buffer length) really holds.
struct SourceExtent {
  uint32_t publicBytes;   // the declared dmSize
  uint32_t privateBytes;  // the declared dmDriverExtra, or less when the extent ends early
  uint32_t extent;
};

// MeasureSource - false when the source cannot hold its own size fields.
bool MeasureSource(const void* source, uint32_t sourceBytes, SourceExtent* out) {
  if (sourceBytes != 0 && sourceBytes < kHeaderBytes) return false;
  const uint32_t size = Field16(source, kPubSize);
  const uint32_t extra = Field16(source, kPubDriverExtra);
  uint32_t extent = size + extra;
  if (sourceBytes != 0) extent = std::min(extent, sourceBytes);
  if (extent < kHeaderBytes) return false;
  out->publicBytes = size;
  out->privateBytes = extent > size ? std::min(extra, extent - size) : 0;
  out->extent = extent;
  return true;
}

// CopyPublicPart - the smaller public part into the destination, which keeps its own version, size and
// extra fields and takes the version its size implies. -1 when the source's extent does not hold that part.
int32_t CopyPublicPart(const void* source, const SourceExtent& src, SettingsRecord* dst) {
  const uint16_t driverVersion = LoadU16(dst, kPubDriverVersion);
  const uint16_t size = LoadU16(dst, kPubSize);
  const uint16_t extra = LoadU16(dst, kPubDriverExtra);
  const uint32_t bytes = std::min({src.publicBytes, static_cast<uint32_t>(size), kDevmodeSize});
  if (bytes > src.extent) return -1;
  std::memcpy(dst->bytes, source, bytes);
  StoreU16(dst, kPubDriverVersion, driverVersion);
  StoreU16(dst, kPubSize, size);
  StoreU16(dst, kPubDriverExtra, extra);
  StoreU16(dst, kPubSpecVersion, GetDevmodeSpecVersion(dst));
  return static_cast<int32_t>(bytes);
}

// CopyPrivatePart - up to count bytes from behind the source's public part to behind the destination's,
// never past the destination's first 1,236 bytes; the block bases are stamped again after any copy.
uint32_t CopyPrivatePart(const void* source, const SourceExtent& src, SettingsRecord* dst, uint32_t count) {
  const uint32_t at = LoadU16(dst, kPubSize);
  if (at >= kDevmodeSize) return 0;
  count = std::min(count, kDevmodeSize - at);
  if (count == 0) return 0;
  std::memcpy(dst->bytes + at, static_cast<const uint8_t*>(source) + src.publicBytes, count);
  RestampBlockBases(dst);
  return count;
}

// StampAnsi - a zero-filled ANSI text field of the current record.
void StampAnsi(SettingsSession* s, uint32_t id, const char16_t* text) {
  SettingRow* row = FindSettingById(s, id);
  uint8_t* p = GetSettingAddress(s, row);
  if (!p) return;
  std::memset(p, 0, row->Size());
  if (text) WideToAnsi(text, reinterpret_cast<char*>(p), static_cast<int>(row->Size()));
  WriteSetting(s, row, reinterpret_cast<uintptr_t>(p));
}

}  // namespace

uint16_t GetDevmodeSpecVersion(const void* dm) {
  if (!dm) return 0;
  switch (Field16(dm, kPubSize)) {
    case 188: return kVersion320;
    case 212: return kVersion400;
    case 220: return kVersion401;
    default: return Field16(dm, kPubSpecVersion);
  }
}

int32_t ConvertDevmodeFromOld(const void* source, SettingsRecord* destination, uint32_t sourceBytes) {
  SourceExtent src;
  if (!source || !destination || !MeasureSource(source, sourceBytes, &src)) return -1;
  if (GetDevmodeSpecVersion(source) == 0 || GetDevmodeSpecVersion(destination) == 0) return -1;
  if (src.publicBytes != kPublicDevmodeSize && GetDevmodeSpecVersion(source) != kVersion320) return -1;

  const int32_t publicBytes = CopyPublicPart(source, src, destination);
  if (publicBytes < 0) return -1;
  const uint32_t count = std::min(src.privateBytes, static_cast<uint32_t>(LoadU16(destination, kPubDriverExtra)));
  return publicBytes + static_cast<int32_t>(CopyPrivatePart(source, src, destination, count));
}

int32_t CopyDevmodeInto(const void* source, SettingsRecord* destination, uint32_t sourceBytes) {
  SourceExtent src;
  if (!source || !destination || !MeasureSource(source, sourceBytes, &src)) return -1;
  if (GetDevmodeSpecVersion(source) == kVersion320) return ConvertDevmodeFromOld(source, destination, sourceBytes);
  if (GetDevmodeSpecVersion(source) == 0 || GetDevmodeSpecVersion(destination) == 0) return -1;

  const int32_t publicBytes = CopyPublicPart(source, src, destination);
  if (publicBytes < 0) return -1;
  // Only a whole private part of this driver's size and version is taken.
  if (Field16(source, kPubDriverExtra) != kPrivateDevmodeSize || src.privateBytes != kPrivateDevmodeSize ||
      Field16(source, kPubDriverVersion) != LoadU16(destination, kPubDriverVersion))
    return -1;
  return publicBytes + static_cast<int32_t>(CopyPrivatePart(source, src, destination, kPrivateDevmodeSize));
}

void StampPrivateHeaderTexts(SettingsSession* s) {
  if (!s || !s->record || !s->modelInfo) return;
  const CoreVariant& variant = CurrentVariant();
  StampAnsi(s, Setting::pdmIniFileName, s->modelInfo->Text(ModelSlot::SettingsIniName));
  StampAnsi(s, Setting::pdmiCDCVerStr, s->modelInfo->Text(ModelSlot::CdcVersionText));
  StampAnsi(s, Setting::pdmiTPJLVerStr, s->modelInfo->Text(ModelSlot::TpjlVersionText));
  StampAnsi(s, Setting::pdmTcomMark, variant.commonBlockMark);
  SetSetting(s, Setting::pdmTcomVersion, variant.commonBlockVersion);
  StampAnsi(s, Setting::pdmTcomMember, nullptr);
  StampAnsi(s, Setting::pdmTcomCaps, nullptr);
}

void SyncDerivedSettings(SettingsSession* s, SettingsRecord* record, int kind) {
  if (!record || !s || !s->record) return;
  SyncResolutionFromDeviceSetting(s, record);
  ApplySourcePaper(s, static_cast<uint16_t>(PubI16(record, kPubPaperSize)), Setting::dmPaperSize, record);
  ApplyOutputPaper(s, static_cast<uint16_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize, record);
  SetPublicStateBytes(s);
  if (kind == 1 || kind == 3 || kind == 4) SetDriverTypeText(s);
  SetSetting(s, Setting::wdmUIStart, 0);
  NotifyModules(s, ModuleEvent::DerivedSettingsSynced, nullptr);
  SetSetting(s, Setting::pdmExtOutputEMFSpool, 1);
}

void SyncPublicFromSettings(SettingsSession* s, SettingsRecord* record, int kind) {
  if (!record || !s || !s->record) return;
  SyncDerivedSettings(s, record, kind);
  SyncDuplexFromSettings(s, record);
  StoreU32(record, kPubMediaType, static_cast<uint32_t>(GetSetting(s, Setting::pdmMediaType)));
}

void FinishDefaultRecord(SettingsSession* s) {
  if (!s || !s->record) return;
  RepairInvalidSettings(s, s->record, kRepairDefaults);
  SyncDerivedSettings(s, s->record, 1);
  StampPrivateHeaderTexts(s);
}

void SetPublicStateBytes(SettingsSession* s) {
  SetPdmPresentUIMode(s, GetSetting(s, Setting::pdmUIModeChange) ? 1 : 0);
  SetPdmBidiSupport(s, IsBidiEnabledPrinter(s) ? 1 : 0);
  SetPdmServerClientMode(s, IsConnectionPrinter(s) ? 1 : 0);
}

}  // namespace hlcs::core
