// Stored settings: the walks that load the rows of a block from printer data and the settings INI, and save them.
#include "devmode/stored_settings.h"

#include <cstring>
#include <optional>

#include "devmode/font_lists.h"
#include "record/access.h"
#include "record/block_rows.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/predicates.h"
#include "storage/custom_media.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data_snapshot.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "storage/user_information.h"

namespace hlcs::core {
namespace {

bool InRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

// The bits of pdmActionSecurity ... pdmAction15 share one 16-bit field, kept as one INI key.
constexpr char16_t kActionKey[] = u"pdmAction";
bool IsActionBit(uint32_t id) { return InRange(id, Setting::pdmActionSecurity, Setting::pdmAction15); }

// Ids the walks pass over or treat apart.
bool IsPrivateState(uint32_t id) { return InRange(id, Setting::pdmIniFileName, Setting::pdmBidiFunc); }
bool IsSpecial(uint32_t id) { return InRange(id, Setting::wdmSpecial1, Setting::wdmSpecial16); }
bool IsSpecialFunc(uint32_t id) { return InRange(id, Setting::wdmSpecial1Func0, Setting::wdmSpecial2Func7); }
bool IsLockInfo(uint32_t id) { return InRange(id, Setting::wdmLock000Info, Setting::wdmLock000Info + 15); }
bool IsCustomMediaRow(uint32_t id) { return InRange(id, Setting::wdmCustomMediaDataNum, Setting::wdmMedia16NameCharSet); }
// The rows of the DEVMODE and work blocks are read from the settings INI only.
bool IsIniOnlyBlock(int block) { return block == RecordBlock::Devmode || block == RecordBlock::Work; }
bool IsFontListRow(uint32_t id) { return InRange(id, Setting::pdmFontTableNum, Setting::pdmOptionFont); }

// AskModules - a stored-settings event about one row ({mode, row, answer}); true when a module claims the row.
bool ModulesClaim(SettingsSession* s, int event, uint64_t mode, SettingRow* row) {
  uint64_t ask[3] = {mode, reinterpret_cast<uintptr_t>(row), 0};
  NotifyModules(s, event, ask);
  return ask[2] == 1;
}

// UseFieldName - field-name mode: the row keeps its value in the INI under its field name from now on.
void UseFieldName(SettingsSession* s, SettingRow* row) {
  if (row->storeKind != StoreKind::Ini) DropBlockRows(s);  // the one-block walks' lists pick rows by store kind
  row->storeKind = StoreKind::Ini;
  row->valueName = row->desc->name;
}

// WalkMayAct - whether a walk of the stored settings may act on the row: every row of a block read from printer
// data, and in the blocks kept in the settings INI only the INI rows and the rows treated apart.
bool WalkMayAct(const SettingRow& row) {
  const uint32_t id = row.Id();
  if (IsPrivateState(id)) return false;
  if (!IsIniOnlyBlock(static_cast<int>(row.Block()))) return true;
  return row.storeKind == StoreKind::Ini || IsSpecial(id) || IsLockInfo(id) || IsSpecialFunc(id);
}

// Unchanged - the row's value equals the session's saved copy (the state when it opened).
bool Unchanged(const SettingsSession* s, const SettingRow* row) {
  if (IsBitType(row->Type())) return ReadSavedSetting(s, row) == ReadSetting(s, row);
  const uint8_t* now = GetSettingAddress(s, row);
  const uint8_t* saved = GetSavedSettingAddress(s, row);
  return now && saved && std::memcmp(now, saved, row->Size()) == 0;
}

// GroupUnchanged - the lock group's whole field, every member's bit, equals the saved copy's.
bool GroupUnchanged(const SettingsSession* s, SettingRow* row, const LockGroup& group) {
  RowForm form(row, group.valueName, group.typeCode);
  return Unchanged(s, row);
}

}  // namespace

namespace {

// LoadRows - LoadStoredSettingsCore's walk. The printer-data snapshot is taken under the mutex into `data`, which
// the caller may keep for reads after the walk (the font lists).
int LoadRows(SettingsSession* s, HANDLE printer, int block, int mode, const void* serverRecord,
             std::optional<PrinterDataSnapshot>& data) {
  if (!s || !s->work || !s->record || !s->rows) return 1;
  GlobalMutexHold hold(s);
  if (!hold.ok()) return 0;
  // The printer's values read once for the whole walk, unless they come from the print server or the walk's block
  // keeps its rows in the settings INI only.
  if (!(mode & kFieldModeServer) && !IsIniOnlyBlock(block)) data.emplace(printer);
  const char16_t* ini = GetUserIniPath(s);
  const bool lockGroups = IsFeatureAvailable(s, FunctionGroup::AdminLock, 0);
  const bool customMedia = IsCustomMediaEnabled(s);
  // The settings INI is not read by refresh opens, capability queries and document properties without sheets.
  const bool iniAllowed = s->work->openMode != OpenMode::Refresh &&
                          !(s->work->kind & (kKindCapabilities | kKindDocPropsNoUi));
  // The settings INI's sections read once for the whole walk; a write on the way (the modules' included) sends the
  // rest of the walk to the file.
  std::optional<IniSnapshot> iniWalk;
  if (iniAllowed) iniWalk.emplace(ini);
  int specials = 0;
  SettingRow* action = nullptr;
  // The walk visits only the rows of its block (or of every block) it may act on, listed once for the session,
  // unless the names walk must see each row; the list keeps row order, so the walk acts as the walk of every row.
  const int first = SettingIndex(Setting::pdmMachineID);
  BlockRowList listed{nullptr, 0};
  if (mode != kFieldModeNames)
    listed = RowsOfBlock(s, block == kStoredAllBlocks ? kEveryRecordBlock : block, first, WalkMayAct);
  const int steps = listed.rows ? listed.count : kSettingCount - first;
  for (int step = 0; step < steps; ++step) {
    const int i = listed.rows ? listed.rows[step] : first + step;
    SettingRow* row = &s->rows[i];
    // Rows of other blocks are passed by before their descriptor is read, unless the names walk must see each.
    if (mode != kFieldModeNames && block != kStoredAllBlocks && static_cast<int>(row->Block()) != block) continue;
    const uint32_t id = row->Id();
    if (IsPrivateState(id)) continue;
    if (mode == kFieldModeNames) {
      if (ModulesClaim(s, ModuleEvent::LoadStoredSettings, static_cast<uint64_t>(mode), row)) continue;
      UseFieldName(s, row);
    }
    if (block != kStoredAllBlocks && static_cast<int>(row->Block()) != block) continue;
    if (IsSpecial(id)) {
      if (IsBuildFeature(static_cast<int>(id - Setting::wdmSpecial1))) ++specials;
      continue;
    }
    if (lockGroups && IsLockInfo(id)) {
      if (id == Setting::wdmLock000Info) SendModuleCommand(s, ModuleCommand::InitLockInfo);
      continue;
    }
    if (IsSpecialFunc(id)) {
      SetSetting(s, id, IsBuildFeature(static_cast<int>(id - Setting::wdmSpecial1Func0)) ? 1 : 0);
      continue;
    }
    const unsigned rowBlock = row->Block();
    if (IsIniOnlyBlock(static_cast<int>(rowBlock))) {
      if (row->storeKind != StoreKind::Ini || !iniAllowed) continue;
      if (IsActionBit(id)) {
        if (id == Setting::pdmActionSecurity) action = row;
        continue;
      }
      ReadFieldFromIni(s, row, ini, nullptr);
      continue;
    }
    if (row->storeKind == StoreKind::PrinterData) {
      if (const LockGroup* group = lockGroups ? FindLockGroup(id) : nullptr) {
        if (id == group->first) TransferFieldGroup(printer, s, row, RecordBlock::Device, *group);
        continue;
      }
      if (customMedia && IsCustomMediaRow(id)) {
        if (id == Setting::wdmCustomMediaDataNum) LoadCustomMedia(printer, s);
        continue;
      }
      ReadFieldFromPrinterData(printer, s, row, mode, serverRecord);
    } else if (row->storeKind == StoreKind::Ini && iniAllowed) {
      ReadFieldFromIni(s, row, ini, nullptr);
    }
  }
  if (action) {
    RowForm form(action, kActionKey, SettingType::U16);
    ReadFieldFromIni(s, action, ini, nullptr);
  }
  iniWalk.reset();
  uint64_t loaded[2] = {static_cast<uint64_t>(static_cast<int64_t>(block)), static_cast<uint64_t>(mode)};
  NotifyModules(s, ModuleEvent::StoredSettingsLoaded, loaded);
  if (lockGroups && IsDefaultLocked(s)) LoadLockDefaultData(printer, s);
  if (specials) {
    LoadUserInformation(s);
    LoadPerUserSwitch(s);
  }
  return 1;
}

}  // namespace

int LoadStoredSettingsCore(SettingsSession* s, HANDLE printer, int block, int mode, const void* serverRecord) {
  std::optional<PrinterDataSnapshot> data;
  return LoadRows(s, printer, block, mode, serverRecord, data);
}

int LoadStoredSettingsOfKind(SettingsSession* s, HANDLE printer, int block, int mode) {
  return LoadStoredSettingsCore(s, printer, block, mode, nullptr);
}

int LoadStoredSettings(SettingsSession* s, HANDLE printer, int which) {
  switch (which) {
    case kStoredAllBlocks: {
      // The font lists read the printer's data from the walk's snapshot.
      std::optional<PrinterDataSnapshot> data;
      if (!LoadRows(s, printer, kStoredAllBlocks, 0, nullptr, data)) return 0;
      LoadFontLists(s, printer);
      break;
    }
    case 1:
      if (!LoadStoredSettingsCore(s, printer, RecordBlock::Work, 0, nullptr)) return 0;
      return LoadStoredSettingsCore(s, printer, RecordBlock::Devmode, 0, nullptr);
    case 2: {
      std::optional<PrinterDataSnapshot> data;
      if (!LoadRows(s, printer, RecordBlock::Device, 0, nullptr, data)) return 0;
      LoadFontLists(s, printer);
      break;
    }
    default:
      break;
  }
  return 1;
}

int SaveStoredSettings(SettingsSession* s, HANDLE printer, int block, uint32_t flags) {
  if (!s || !s->work || !s->record || !s->rows) return 1;
  const bool force = flags & kSaveForce;
  const uint32_t f = flags & ~(kSaveForce | kSaveChanged | kSaveWritesChecked);
  // With kSaveWritesChecked, the first write that failed, kept to be said once the others are made.
  DWORD failed = ERROR_SUCCESS;
  const auto written = [&failed](int ok) {
    if (!ok && failed == ERROR_SUCCESS) failed = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  };
  {
    GlobalMutexHold hold(s);
    if (!hold.ok()) return 0;
    const bool lockGroups = IsFeatureAvailable(s, FunctionGroup::AdminLock, 0);
    const bool customMedia = IsCustomMediaEnabled(s);
    // A normal save of the device configuration, and a sheet's save of any block, writes only what changed since
    // the session opened, so that two sessions saving one printer keep each other's changes.
    const bool onlyChanged = s->work->saved && !force &&
                             ((s->work->openMode == OpenMode::Full && block == RecordBlock::Device) ||
                              (flags & kSaveChanged));
    const bool keepServerCode =
        IsConnectionPrinter(s) && GetSetting(s, Setting::pdmServerLogCode) == 0;
    SettingRow* action = nullptr;
    for (int i = 0; i < kSettingCount; ++i) {
      SettingRow* row = &s->rows[i];
      const uint32_t id = row->Id();
      if ((f & kSaveCustomFuncs) && !InRange(id, Setting::wdmCustomFunc0, Setting::wdmCustomFunc31)) continue;
      if (f & kSavePrinterLevel) {
        if (!IsPrinterLevelItem(id) && !IsCustomMediaItem(s, id)) continue;
        if (customMedia && IsCustomMediaRow(id) && row->storeKind != StoreKind::Ini) continue;  // saved as one block
      }
      if (f == kSaveFieldNames) {
        if (ModulesClaim(s, ModuleEvent::SaveStoredSettings, f, row)) continue;
        UseFieldName(s, row);
      }
      if (static_cast<int>(row->Block()) != block || IsFontListRow(id)) continue;
      if (const LockGroup* group = lockGroups ? FindLockGroup(id) : nullptr) {
        if (id == group->first && !(onlyChanged && GroupUnchanged(s, row, *group)))
          written(WriteFieldGroup(printer, s, row, *group));
        continue;
      }
      if ((id == Setting::pdmLogCodeUse || id == Setting::pdmLogCode) && keepServerCode) continue;
      if (IsActionBit(id)) {
        if (id == Setting::pdmActionSecurity) action = row;
        continue;
      }
      if (onlyChanged && Unchanged(s, row)) continue;
      written(WriteField(printer, s, row, nullptr));
    }
    if (action) {
      RowForm form(action, kActionKey, SettingType::U16);
      // all 16 bits compared
      if (!(onlyChanged && Unchanged(s, action))) written(WriteField(printer, s, action, nullptr));
    }
    if (customMedia && (f & kSavePrinterLevel)) SaveCustomMedia(printer, s);
    uint64_t saved[2] = {static_cast<uint64_t>(static_cast<int64_t>(block)), f};
    NotifyModules(s, ModuleEvent::StoredSettingsSaved, saved);
  }
  const bool checked = flags & kSaveWritesChecked;
  const uint32_t passed = flags & (kSaveChanged | kSaveWritesChecked);
  if (block == RecordBlock::Work && f == 0 &&
      !SaveStoredSettings(s, printer, RecordBlock::Work, kSaveFieldNames | passed))
    return 0;
  if (checked && failed != ERROR_SUCCESS) {
    SetLastError(failed);
    return 0;
  }
  return 1;
}

int SavePrinterDataSettings(SettingsSession* s, HANDLE printer, uint32_t flags) {
  const int work = SaveStoredSettings(s, printer, RecordBlock::Work, flags);
  const int devmode = SaveStoredSettings(s, printer, RecordBlock::Devmode, flags);
  return work && devmode ? 1 : 0;
}

}  // namespace hlcs::core
