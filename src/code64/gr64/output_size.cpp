// Custom output sizes at job start (a custom output paper replaced by a standard one with scaling), their
// undoing for the settings record, and the device reset that carries a running job to a new device.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "hooks.h"
#include "job_settings.h"
#include "pdev.h"
#include "pool.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/fixed_fields.h"
#include "record/module_list.h"
#include "record/setting_ids.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "text.h"

namespace hlcs::gr {

namespace {

namespace S = core::Setting;

// Output paper codes of a custom output size.
constexpr uint32_t kCustomOutputFirst = 1024, kCustomOutputLast = 1028;
// The bits of pdmFrontFunc that switch the two substitutions on.
constexpr uint32_t kFrontFuncSlotA = 0x8, kFrontFuncSlotB = 0x20;
// The rule-module event of the job start's fix-ups.
constexpr int kJobStartFixupsEvent = 37;
constexpr uint32_t kScaleFitToPaper = 2, kScaleZoom = 1;
enum Slot { kSlotA, kSlotB };

using SizeSaveSlot = core::SessionWorkArea::SizeSaveSlot;

SizeSaveSlot* SlotOf(core::SettingsSession* s, Slot slot) { return s && s->work ? &s->work->sizeSlots[slot] : nullptr; }

bool IsCustomOutput(core::SettingsSession* s) {
  const uint64_t out = core::GetSetting(s, S::pdmOutPaperSize);
  return out >= kCustomOutputFirst && out <= kCustomOutputLast;
}

void SaveSizeSettings(core::SettingsSession* s, Slot slot) {
  SizeSaveSlot* save = SlotOf(s, slot);
  if (!save) return;
  save->outPaperSize = uint32_t(core::GetSetting(s, S::pdmOutPaperSize));
  save->funcSelectScale = uint32_t(core::GetSetting(s, S::pdmFuncSelectScale));
  save->scaleType = uint32_t(core::GetSetting(s, S::pdmScaleType));
  save->applied = 1;
}

void RestoreSizeSettings(core::SettingsSession* s, Slot slot) {
  SizeSaveSlot* save = SlotOf(s, slot);
  if (!save || !save->applied) return;
  core::SetSetting(s, S::pdmOutPaperSize, save->outPaperSize);
  core::SetSetting(s, S::pdmFuncSelectScale, save->funcSelectScale);
  core::SetSetting(s, S::pdmScaleType, save->scaleType);
}

void SetApplied(core::SettingsSession* s, Slot slot, uint32_t value) {
  if (SizeSaveSlot* save = SlotOf(s, slot)) save->applied = value;
}

// ScalingAllowed - n-up off, and no duplex of a binding other than the three plain ones.
bool ScalingAllowed(core::SettingsSession* s) {
  const uint64_t duplexType = core::GetSetting(s, S::pdmDuplexType);
  return !core::GetSetting(s, S::pdmFuncSelectNup) &&
         !(core::GetSetting(s, S::pdmFuncSelectDuplex) && (duplexType < 1 || duplexType > 3));
}

void UseStandardPaper(core::SettingsSession* s) {
  core::ApplyOutputPaper(s, uint32_t(core::GetStandardPaperSize(s)), S::pdmOutPaperSize, s->record);
}

// SubstituteCustomSizeA - with fit-to-standard-paper, the custom output becomes the standard paper scaled to fit.
void SubstituteCustomSizeA(core::SettingsSession* s) {
  if (!IsCustomOutput(s)) return;
  if (!core::IsFitToStandardPaperActive(s)) return SetApplied(s, kSlotA, 0);
  SaveSizeSettings(s, kSlotA);
  UseStandardPaper(s);
  if (ScalingAllowed(s)) {
    core::SetSetting(s, S::pdmFuncSelectScale, 1);
    core::SetSetting(s, S::pdmScaleType, kScaleFitToPaper);
  }
}

// SubstituteCustomSizeB - without fit-to-standard-paper, a source paper of the model's list is printed on the
// standard paper, zoomed unless the user scaled otherwise.
void SubstituteCustomSizeB(core::SettingsSession* s) {
  if (!IsCustomOutput(s)) return;
  if (core::IsFitToStandardPaperActive(s)) return SetApplied(s, kSlotB, 0);
  SaveSizeSettings(s, kSlotB);
  if (core::IsPaperSizeInModelList(s, int(int16_t(core::GetSetting(s, S::dmPaperSize))))) UseStandardPaper(s);
  if (ScalingAllowed(s) &&
      !(core::GetSetting(s, S::pdmFuncSelectScale) && core::GetSetting(s, S::pdmScaleType) != kScaleFitToPaper)) {
    core::SetSetting(s, S::pdmFuncSelectScale, 1);
    core::SetSetting(s, S::pdmScaleType, kScaleZoom);
  }
}

void Substitute(core::SettingsSession* s, Slot slot) {
  slot == kSlotA ? SubstituteCustomSizeA(s) : SubstituteCustomSizeB(s);
}

constexpr struct {
  Slot slot;
  uint32_t frontFuncBit;
} kSlots[] = {{kSlotA, kFrontFuncSlotA}, {kSlotB, kFrontFuncSlotB}};

}  // namespace

void ApplyJobStartFixups(core::SettingsSession* s) {
  if (!s) return;
  // Collation as the DEVMODE asks: none without DM_COLLATE, sorted with dmCollate 1.
  if (!(core::GetSetting(s, S::dmFields) & DM_COLLATE))
    core::SetSetting(s, S::pdmFuncSelectSort, 0);
  else if (core::GetSetting(s, S::dmCollate) == DMCOLLATE_TRUE)
    core::SetSetting(s, S::pdmFuncSelectSort, 1);
  const uint64_t front = core::GetSetting(s, S::pdmFrontFunc);
  for (const auto& k : kSlots)
    if (front & k.frontFuncBit) Substitute(s, k.slot);
  core::NotifyModules(s, kJobStartFixupsEvent, nullptr);
}

void UndoSizeFixupsForRecord(core::SettingsSession* s) {
  if (!s) return;
  const uint64_t front = core::GetSetting(s, S::pdmFrontFunc);
  for (const auto& k : kSlots)
    if (front & k.frontFuncBit) RestoreSizeSettings(s, k.slot);
}

void RedoSizeFixupsAfterRecord(core::SettingsSession* s) {
  if (!s) return;
  const uint64_t front = core::GetSetting(s, S::pdmFrontFunc);
  for (const auto& k : kSlots) {
    const SizeSaveSlot* save = SlotOf(s, k.slot);
    if (!(front & k.frontFuncBit) || !save || !save->applied) continue;
    Substitute(s, k.slot);
    SetApplied(s, k.slot, 0);
  }
}

namespace {

enum class Copy { Field, Bit };
enum class When { Always, CustomOutput };
constexpr struct {
  uint32_t id;
  Copy copy;
  When when;
} kPageFields[] = {
#define PAGE_FIELD(id, copy, when) {id, Copy::copy, When::when},
#include "page_fields.def"
#undef PAGE_FIELD
};
constexpr uint16_t kCustomOutputPaper = 1024;

// The place of a setting in a DEVMODE copy, only when the whole field lies within it.
uint8_t* FieldOf(core::SettingsSession* s, uint32_t id, DevmodeBytes dm, const core::SettingRow** rowOut = nullptr) {
  const core::SettingRow* row = core::FindSettingById(s, id);
  if (!row || row->Block() != core::RecordBlock::Devmode || !dm.bytes) return nullptr;
  uint32_t offset = row->offset, size = row->Size();
  if (uint64_t(offset) + size > dm.size) return nullptr;
  if (rowOut) *rowOut = row;
  return dm.bytes + offset;
}

// The value of a plain field or a bit of a DEVMODE copy; `present` false when the copy lacks it.
uint32_t FieldValue(core::SettingsSession* s, uint32_t id, DevmodeBytes dm, bool& present) {
  const core::SettingRow* row = nullptr;
  const uint8_t* p = FieldOf(s, id, dm, &row);
  present = p != nullptr;
  if (!p) return 0;
  unsigned type = row->Type();
  if (core::IsBitType(type)) {
    unsigned n = type - core::SettingType::Bit0;
    return (p[n / 8] >> (n % 8)) & 1u;
  }
  uint32_t v = 0;
  std::memcpy(&v, p, std::min<uint32_t>(row->Size(), sizeof v));
  return v;
}

}  // namespace

// IsSameColorAndResolution - both DEVMODEs present, of equal colour, print quality and duplex switch. A DEVMODE
// without the private duplex bit (a public-only one) is never the same: its settings are taken whole.
BOOL IsSameColorAndResolution(core::SettingsSession* s, DevmodeBytes a, DevmodeBytes b) {
  if (!a.bytes || !b.bytes) return FALSE;
  for (uint32_t id : {uint32_t(S::dmColor), uint32_t(S::dmPrintQuality), uint32_t(S::pdmFuncSelectDuplex)}) {
    bool inA = false, inB = false;
    uint32_t va = FieldValue(s, id, a, inA), vb = FieldValue(s, id, b, inB);
    if (!inA || !inB || va != vb) return FALSE;
  }
  return TRUE;
}

// CopyPageLevelFields - the page-level fields of `from` written into `merged` where they differ; a field either
// copy lacks is left alone.
void CopyPageLevelFields(core::SettingsSession* s, DevmodeBytes merged, DevmodeBytes from) {
  bool present = false;
  const bool customOutput = FieldValue(s, S::pdmOutPaperSize, merged, present) == kCustomOutputPaper && present;
  for (const auto& f : kPageFields) {
    if (f.when == When::CustomOutput && !customOutput) continue;
    const core::SettingRow* row = nullptr;
    uint8_t* to = FieldOf(s, f.id, merged, &row);
    const uint8_t* src = FieldOf(s, f.id, from);
    if (!to || !src) continue;
    unsigned type = row->Type();
    if (f.copy == Copy::Bit && core::IsBitType(type)) {
      unsigned n = type - core::SettingType::Bit0;
      uint8_t bit = uint8_t(1u << (n % 8));
      to[n / 8] = uint8_t((to[n / 8] & ~bit) | (src[n / 8] & bit));
    } else if (std::memcmp(to, src, row->Size()) != 0) {
      std::memcpy(to, src, row->Size());
    }
  }
}

// MergeResetDevmode - when colour, resolution and duplex agree, the new DEVMODE becomes the old one with the new
// page-level fields. The old copy is written over the new one only as far as both reach: a smaller new DEVMODE is
// never overrun, and what lies beyond the old one stays the new one's.
BOOL MergeResetDevmode(core::SettingsSession* s, DevmodeBytes old, DevmodeBytes dm) {
  if (!s || !old.bytes || !dm.bytes) return FALSE;
  if (!IsSameColorAndResolution(s, old, dm)) return FALSE;
  std::vector<uint8_t> scratch(dm.bytes, dm.bytes + dm.size);
  std::memcpy(dm.bytes, old.bytes, std::min(old.size, dm.size));
  CopyPageLevelFields(s, dm, DevmodeBytes{scratch.data(), dm.size});
  return TRUE;
}

// CarryCredentialSettings - the job's credential texts of the old device written into the new device's session.
void CarryCredentialSettings(core::SettingsSession* to, core::SettingsSession* from) {
  static constexpr uint32_t kCredentials[] = {S::pdmUserCode,     S::pdmOwnerName, S::pdmJOBPassword,
                                              S::pdmUserID,       S::pdmDocumentName, S::pdmTelNo,
                                              S::pdmTelLine,      S::pdmStoredPassword, S::wdmAuthenticationUserName,
                                              S::wdmAuthenticationNetworkKey, S::wdmAuthenticationPassword};
  if (!to || !from) return;
  for (uint32_t id : kCredentials) core::SetSetting(to, id, core::GetSetting(from, id));
}

// DrvResetPDEV - the running job goes over to the new device: page number, job id, channel, filters, job name
// and colour handles. What the new device takes, the old one no longer holds, so that disabling it closes
// nothing of the job. A device without a started document carries nothing.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  GraphicsPdev* old = CheckedPdev(dhpdevOld);
  GraphicsPdev* dev = old ? CheckedPdev(dhpdevNew) : nullptr;
  if (!old || !dev) return FALSE;
  if (!(old->flags & kStateDocStarted) || old == dev) return TRUE;
  dev->pageNumber = old->pageNumber;
  old->flags |= kStateCarriedOver;
  dev->flags |= kStateCarriedOver | kStateDocStarted;
  dev->jobId = old->jobId;
  if (!FlushCommands(&old->stream)) return FALSE;
  CommandStream& from = old->stream;
  CommandStream& to = dev->stream;
  ResetCommandBuffer(&to);
  to.outputModule = std::exchange(from.outputModule, nullptr);
  to.channel = std::exchange(from.channel, nullptr);
  to.write = std::exchange(from.write, nullptr);
  dev->filtersPresent = std::exchange(old->filtersPresent, 0);
  dev->filter = std::exchange(old->filter, nullptr);
  dev->getInterface = std::exchange(old->getInterface, nullptr);
  dev->disposeInterface = std::exchange(old->disposeInterface, nullptr);
  dev->splStartPage = std::exchange(old->splStartPage, nullptr);
  dev->splEndPage = std::exchange(old->splEndPage, nullptr);
  dev->splEndDoc = std::exchange(old->splEndDoc, nullptr);
  dev->splClose = std::exchange(old->splClose, nullptr);
  if (old->jobName && old->jobNameLength > 0) {
    auto* name = static_cast<char*>(PoolAlloc(dev->pool, uint32_t(old->jobNameLength)));
    if (name) {
      std::memcpy(name, old->jobName, size_t(old->jobNameLength));
      dev->jobName = name;
      dev->jobNameLength = old->jobNameLength;
    }
  }
  dev->colorTransform = std::exchange(old->colorTransform, nullptr);
  dev->colorProfile = std::exchange(old->colorProfile, nullptr);
  if (dev->imagePrint) {
    CarryCredentialSettings(dev->session, old->session);
    dev->ownJobSettings = 1;
  }
  ClearGlyphCache(old);
  dev->glyphGeneration = old->glyphGeneration;
  dev->takeOver = old->takeOver;
  if (dev->takeOver &&
      MergeResetDevmode(dev->session, DevmodeBytes{reinterpret_cast<uint8_t*>(old->devmode), old->devmodeBytes},
                        DevmodeBytes{reinterpret_cast<uint8_t*>(dev->devmode), dev->devmodeBytes})) {
    dev->passThrough = old->passThrough;
    dev->printMethod = old->printMethod;
  }
  return TRUE;
}

}  // namespace hlcs::gr
