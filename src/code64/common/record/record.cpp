// The settings record: its sizes, the private header's stamp, and the tests whether a record is of this model.
#include "record/record.h"

#include <cstring>

#include "base/memory.h"
#include "record/session.h"

namespace hlcs::core {
namespace {

// Allocates settings records, stamps their private header and judges whether a record's header
// fits this model family. Stamping takes the mark and version from the session's own model
// information, or the template's when there is none, while the validity tests read the template
// alone; the two must agree for a stamped record to pass. CheckRecordVersion grades the version
// separately, against a compile-time constant.
const ModelInfo* InfoOf(const SettingsSession* s) {
  return s && s->modelInfo ? s->modelInfo : GetSessionTemplate()->modelInfo;
}

// The validity tests always judge against the template's facts.
const ModelInfo* TemplateInfo() { return GetSessionTemplate()->modelInfo; }

// The slot is pointer-sized, so it is cut to the 32 bits the record stores.
bool HasModelMark(const SettingsRecord* r) {
  return LoadU32(r, kOffModelMark) == static_cast<uint32_t>(TemplateInfo()->slot[ModelSlot::ModelMark]);
}

bool HasModelMachine(const SettingsRecord* r) {
  return r->bytes[kOffMachineId] == static_cast<uint8_t>(TemplateInfo()->Int(ModelSlot::MachineId));
}

// Driver type 0 models take records of type 0 only, type 1 models records of type 1 only.
bool HasModelDriverType(const SettingsRecord* r) {
  // A slot value other than 1 counts as type 0.
  return r->bytes[kOffDriverType] == (TemplateInfo()->Int(ModelSlot::DriverType) == 1 ? 1 : 0);
}

}  // namespace

uint32_t GetPublicDevmodeSize() { return kPublicDevmodeSize; }
uint32_t GetPrivateDevmodeSize() { return kPrivateDevmodeSize; }
uint32_t GetDevmodeSize() { return kDevmodeSize; }
uint32_t GetSecondBlockSize() { return kSecondBlockSize; }
uint32_t GetThirdBlockSize() { return kThirdBlockSize; }
uint32_t GetSettingsRecordSize() { return kSettingsRecordSize; }

SettingsRecord* AllocRecord() { return static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord))); }

// Leaves the machine id and driver type bytes untouched; the tests compare those too, so stamping
// alone does not make a record valid.
void StampPrivateHeader(SettingsSession* s, SettingsRecord* record) {
  if (!record) return;
  const ModelInfo* mi = InfoOf(s);
  // Four characters without a terminator: a fifth byte would run into the field at 224.
  std::memcpy(record->bytes + kOffSignature, "HLCS", 4);
  StoreU32(record, kOffGatherDesk, 0);
  StoreU32(record, kOffModelMark, static_cast<uint32_t>(mi->slot[ModelSlot::ModelMark]));
  StoreU32(record, kOffPrivateSize, GetPrivateDevmodeSize());
  StoreU32(record, kOffRecordVersion, static_cast<uint32_t>(mi->slot[ModelSlot::RecordVersion]));
  RestampBlockBases(record);
}

int IsSettingsRecordValid(const SettingsRecord* record) {
  if (!record) return 0;
  return HasModelMark(record) && LoadU32(record, kOffPrivateSize) == kPrivateDevmodeSize &&
         LoadU32(record, kOffRecordVersion) == static_cast<uint32_t>(TemplateInfo()->Int(ModelSlot::RecordVersion)) &&
         HasModelMachine(record) && HasModelDriverType(record);
}

int IsSettingsRecordOfModel(const SettingsRecord* record) {
  if (!record) return 0;
  return HasModelMark(record) && HasModelMachine(record) && HasModelDriverType(record);
}

int IsSettingsRecordCompatible(const SettingsRecord* record) {
  if (!record) return 0;
  return HasModelMark(record) && LoadU32(record, kOffPrivateSize) == kPrivateDevmodeSize &&
         HasModelMachine(record) && HasModelDriverType(record);
}

// A version is major * 100 + minor. Against 322, 310 gives 1 (same major, lower minor), 322 and
// 330 give 0, 400 gives 0 and 250 gives 2. Two majors of 2 or less give 2 even when the versions
// are equal.
int CompareVersionNumbers(uint32_t a, uint32_t b) {
  uint32_t majorA = a / 100, majorB = b / 100;
  if (majorA <= 2 && majorB <= 2) return 2;
  if (majorA == majorB) return a % 100 < b % 100 ? 1 : 0;
  return majorA > majorB ? 0 : 2;
}

int CheckRecordVersion(const SettingsRecord* record) {
  if (!record) return -1;
  return CompareVersionNumbers(LoadU32(record, kOffRecordVersion), kModelRecordVersion);
}

}  // namespace hlcs::core
