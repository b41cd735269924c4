// Folding an incoming DEVMODE into the session's record: the private part judged and taken or refused,
// the session's own fields kept, the public part merged and the derived settings brought up to date.
#include "devmode/record_merge.h"

#include <cstring>

#include "base/memory.h"
#include "devmode/admin_locks.h"
#include "devmode/public_apply.h"
#include "devmode/public_devmode.h"
#include "devmode/public_merge.h"
#include "devmode/record_version.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/public_acceptance.h"
#include "storage/printer_data.h"
#include "storage/plugins.h"
#include "storage/printer_info.h"
#include "storage/user_code_memory.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kJobCodeMergeMask = 0x389f;

// The judgement of an incoming private part.
enum Judgement { kTakeAsIs = 0, kUpgrade = 1, kForeign = 2 };

// The authentication plug-in enabled for the printer and installed takes over copy protection with its tint
// block; two N-up kinds fall back to kind 1 with the orientation's layout.
void ApplyAuthenticationPlugin(SettingsSession* s) {
  if (!IsPluginEnabledForPrinter(s) || !GetPluginInstallPath(s, nullptr, 0)) {
    SetSetting(s, Setting::pdmFunc2SelectTintBlockUI, 0);
    return;
  }
  SetSetting(s, Setting::pdmFunc2SelectTintBlockUI, 1);
  SetSetting(s, Setting::pdmFuncSelectCopyProtect, 1);
  SetSetting(s, Setting::pdmFuncSelectWaterMark, 0);
  SetSetting(s, Setting::pdmFuncSelectTonerSave, 0);
  const uint64_t kind = GetSetting(s, Setting::pdmNUPPOSTKind);
  if (kind == 10 || kind == 11) {  // the N-up kinds the plug-in's tint block does not take
    SetSetting(s, Setting::pdmFuncSelectNup, 0);
    SetSetting(s, Setting::pdmNUPPOSTKind, 1);
    SetSetting(s, Setting::pdmNUPType, GetSetting(s, Setting::dmOrientation) == DMORIENT_PORTRAIT ? 1 : 3);
  }
}

// IncomingExtent - the bytes of an incoming DEVMODE that may be read: its dmSize + dmDriverExtra, no
// more than the caller's buffer length when one is given; 0 when that does not even hold its size fields.
uint32_t IncomingExtent(const void* incoming, uint32_t bufferBytes) {
  if (!incoming || (bufferBytes && bufferBytes < kDevmodeSizeFieldsEnd)) return 0;
  uint32_t extent = ReadDevmodeSizeFields(incoming).Extent();
  if (bufferBytes && extent > bufferBytes) extent = bufferBytes;
  return extent < kDevmodeSizeFieldsEnd ? 0 : extent;
}

Judgement Judge(const SettingsRecord* scratch) {
  if (IsSettingsRecordValid(scratch)) return kTakeAsIs;
  if (!IsSettingsRecordOfModel(scratch)) return kForeign;
  switch (CheckRecordVersion(scratch)) {
    case 0: return kTakeAsIs;
    case 1: return kUpgrade;
    default: return kForeign;
  }
}

// UpgradeScratch - runs the version upgrade on a whole record made of the session's current record with
// the scratch DEVMODE over its first bytes, then takes the result back into the scratch copy.
bool UpgradeScratch(SettingsSession* s, SettingsRecord* scratch) {
  auto* upgrade = static_cast<SettingsRecord*>(AllocCopy(s->record, sizeof(SettingsRecord)));
  if (!upgrade) return false;
  std::memcpy(upgrade->bytes, scratch->bytes, kDevmodeSize);
  RestampBlockBases(upgrade);
  SettingsRecord* current = s->record;
  s->record = upgrade;
  UpgradeRecordIfOld(s, upgrade);
  s->record = current;
  std::memcpy(scratch->bytes, upgrade->bytes, kDevmodeSize);
  FreeMem(upgrade);
  return true;
}

// The fields of the current record that belong to the session, not to the document.
struct SessionFields {
  uint8_t callSrc, osKind, batchInst, printLog, biDirect, noPermission, serverClientMode, propertyType, tse, admin,
      bidiFunc, lockPrnMethod;
  uint32_t frontFunc;
  uint32_t support2Select;
};

SessionFields Remember(const SettingsRecord* r) {
  return SessionFields{GetRecordPdmCallSrc(r),    GetRecordPdmOSKind(r),       GetRecordPdmBatchInst(r),
                       GetRecordPdmPrintLog(r),   GetRecordPdmBiDirect(r),     GetRecordPdmNoPermission(r),
                       GetRecordPdmServerClientMode(r), GetRecordPdmPropertyType(r), GetRecordPdmTse(r),
                       GetRecordPdmAdmin(r),      GetRecordPdmBidiFunc(r),     GetRecordLockPrnMethod(r),
                       GetRecordFrontFunc(r),     GetRecordSupportFunc2Select(r)};
}

// The print-notification support the session asked the notification library for.
void PutBackNotificationSupport(SettingsRecord* r, const SessionFields& f) {
  SetSupportFunc2SelectJobComplete(r, (f.support2Select >> 0) & 1);
  SetSupportFunc2SelectJobErr(r, (f.support2Select >> 1) & 1);
}

void PutBack(SettingsSession* s, const SessionFields& f, uint32_t flags) {
  SettingsRecord* r = s->record;
  SetRecordPdmCallSrc(r, f.callSrc);
  SetRecordPdmOSKind(r, f.osKind);
  SetRecordPdmBatchInst(r, f.batchInst);
  SetRecordPdmPrintLog(r, f.printLog);
  SetRecordPdmBiDirect(r, f.biDirect);
  SetRecordPdmNoPermission(r, f.noPermission);
  SetRecordPdmServerClientMode(r, f.serverClientMode);
  SetRecordPdmPropertyType(r, f.propertyType);
  SetRecordPdmTse(r, f.tse);
  SetRecordPdmAdmin(r, f.admin);
  SetRecordPdmBidiFunc(r, f.bidiFunc);
  SetRecordFrontFunc(r, f.frontFunc);
  if (IsPrintTypeLocked(s) && GetSetting(s, Setting::pdmFunc2SelectPreviewFlag) == 0 && !(flags & kMergeIncomingLock))
    SetRecordLockPrnMethod(r, f.lockPrnMethod);
  if (flags & kMergeKeepNotify) PutBackNotificationSupport(r, f);
}

// The last step: the public part from the private settings, or the papers applied again.
void FinishPapers(SettingsSession* s) {
  if (s->work->mergeFlags & (kMergeApplication | kMergeWorkPrompt)) {
    SyncPublicFromSettings(s, s->record, 2);
    return;
  }
  uint32_t paper = static_cast<uint16_t>(GetSetting(s, Setting::dmPaperSize));
  if (IsModelCustomSizeCode(s, paper)) {
    SyncCustomSizes(s);
    ApplyCustomSizeEntry(s, CustomSizeIndexOfCode(s, paper));
  }
  ApplyOutputPaper(s, static_cast<uint32_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize,
                   s->record);
}

}  // namespace

int TakeIncomingDevmode(SettingsSession* s, const void* incoming, uint32_t incomingBytes, SettingsRecord* scratch) {
  if (!s || !s->record || !scratch) return -1;
  std::memcpy(scratch->bytes, s->record->bytes, kDevmodeSize);
  // Without readable size fields the incoming DEVMODE is refused whole.
  const uint32_t extent = IncomingExtent(incoming, incomingBytes);
  if (!extent) return 0;
  CopyDevmodeInto(incoming, scratch, extent);
  switch (Judge(scratch)) {
    case kUpgrade:
      if (!UpgradeScratch(s, scratch)) return -1;
      break;
    case kForeign:
      std::memcpy(scratch->bytes + kPublicDevmodeSize, s->record->bytes + kPublicDevmodeSize, kPrivateDevmodeSize);
      break;
    case kTakeAsIs:
      break;
  }
  return 1;
}

int MergeSettings(SettingsSession* s, const void* incoming, uint32_t incomingBytes, uint32_t flags) {
  if (!s || !s->work || !s->record) return 0;
  if (!(flags & kMergeEnable)) return 1;
  const CoreVariant& variant = CurrentVariant();
  s->work->mergeFlags = flags;
  if (!(flags & kMergeNoStored)) SetSetting(s, Setting::wdmCtrlWorkPrompt, (flags & kMergeWorkPrompt) ? 1 : 0);

  // The scratch copy is a whole record, so every later step that reads it as one stays inside it. The merge goes on
  // without an incoming DEVMODE it cannot read; the later steps read the incoming fields from the scratch copy only.
  SettingsRecord* scratch = AllocRecord();
  if (!scratch) return 0;
  const int taken = TakeIncomingDevmode(s, incoming, incomingBytes, scratch);
  if (taken < 0) {
    FreeMem(scratch);
    return 0;
  }
  if (taken && variant.applyApplicationSettingsBlock) {
    if (!variant.applyApplicationSettingsBlock(s, scratch)) {
      FreeMem(scratch);
      return 0;
    }
    flags |= s->work->mergeFlags & kMergeApplication;
  }

  // The private part: the scratch copy's, with the session's own fields kept and the header's
  // sizes and block bases the ones this record really has.
  const SessionFields kept = Remember(s->record);
  std::memcpy(s->record->bytes + kPublicDevmodeSize, scratch->bytes + kPublicDevmodeSize, kPrivateDevmodeSize);
  StoreU32(s->record, kOffPrivateSize, kPrivateDevmodeSize);
  RestampBlockBases(s->record);
  PutBack(s, kept, flags);

  SetSetting(s, Setting::pdmQualityFuncTextBitmapSupport,
             GetItemDefault(s, Setting::pdmQualityFuncTextBitmapSupport) ? 1 : 0);
  if (GetItemDefault(s, Setting::wdmCustomFunc1)) SetSetting(s, Setting::pdmHidden2Func7, 1);
  if ((flags & kMergeImageForm) && GetSetting(s, Setting::wdmImageFormJob)) {
    SetSetting(s, Setting::pdmFuncSelectScale, 0);
    SetSetting(s, Setting::pdmOutPaperSize, kPaperSameAsSource);
    SetSetting(s, Setting::pdmExtOutput2A4Fit, 0);
  }
  if (IsBuildFeature(BuildFeature::AuthenticationPlugins) && (flags & kMergePlugins)) {
    ApplyAuthenticationPlugin(s);
  }
  if (flags & kMergeLoadLocks) {
    LoadAdminLocks(s, s->printer);
    if (IsConnectionPrinter(s)) {
      NotifyModules(s, ModuleEvent::LockQualities, nullptr);
      NotifyModules(s, ModuleEvent::LockPresets, nullptr);
    }
  }
  MergePublicFields(s, s->record, scratch);
  // A library may keep the companion-tool bytes of the incoming record.
  if (!variant.keepIncomingCompanionState) {
    SetPdmGDInstalled(s, IsCompanionToolInstalled(s, kCompanionGatherDesk) ? 1 : 0);
    SetPdmZEInstalled(s, IsCompanionToolInstalled(s, kCompanionPreview) ? 1 : 0);
  }
  if ((flags & kMergeWorkPrompt) && variant.jobCodeReadItems) variant.jobCodeReadItems(s, kJobCodeMergeMask);
  if (!(flags & kMergeNoStored) && (flags & kMergeLoadLocks)) LoadStoredSettingsOfKind(s, s->printer, 1, 0);
  LoadUserCodeMemoryIfEnabled(s);
  if (IsBuildFeature(BuildFeature::UiControlPlugins) && (flags & kMergeUiPlugins)) ApplyUiControlPlugins(s);
  ApplyPublicToSettings(s, s->record, scratch);
  // The DEVMODE's public fields just applied (its paper source, colour and duplex) and the stored settings loaded
  // since do not outlast the administrator's locks: the locks loaded above are applied once more.
  if (flags & kMergeLoadLocks) ReapplyAdminLocks(s);
  // The final repair resets the settings no model item describes, the notification support among them; the
  // support kept for the session stays.
  if (flags & kMergeKeepNotify) PutBackNotificationSupport(s->record, kept);
  NotifyModules(s, ModuleEvent::Merged, &flags);
  SetSetting(s, Setting::pdmExtOutputEMFSpool, 1);
  SetSetting(s, Setting::wdmUIStart, 0);
  if (flags & kMergeAssignments) ApplyAllItemAssignments(s);
  if (flags & kMergeLoadLocks) SyncLockedDuplex(s);
  FinishPapers(s);
  FreeMem(scratch);
  return 1;
}

}  // namespace hlcs::core
