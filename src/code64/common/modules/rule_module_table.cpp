// The ten option-rule module rows, the watermark, control and separation-sheet modules and the item bitmaps.
#include "modules/rule_module_table.h"

#include <cstring>
#include <iterator>

#include "modules/admin_lock_module.h"
#include "modules/chapter_module.h"
#include "modules/colour_matching.h"
#include "modules/paper_inch_module.h"
#include "modules/rule_modules.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/model_lookup.h"
#include "storage/option_discovery.h"
#include "storage/user_lists.h"

namespace hlcs::core {

namespace {

// ControlModuleEvent acts on this control alone.
constexpr int32_t kDeviceFontChoice = 2384;
constexpr int32_t kUserTrueTypePage = 4004;
constexpr int32_t kEditPage = 1003;
// This list and the next are disjoint, and each is governed by its own switch in
// HideControlOnEditPage.
constexpr int32_t kCopyGuardControls[] = {2928, 2929, 2974};
constexpr int32_t kWatermarkControls[] = {2088, 2089, 2090, 2091, 2092, 2406, 2407};

// The position of a row is its identity: colour matching must stay at row 2, where its session
// data is documented to live. The first member is the size of that data, so it has to follow
// CmmModuleData. The row count is repeated in GetRuleModuleTable and must change with the table.
const RuleModule kRuleModules[10] = {
    {0, nullptr, NoModuleCommand, nullptr, NoModuleEvent},
    {0, nullptr, WatermarkModuleCommand, nullptr, NoModuleEvent},
    {sizeof(CmmModuleData), nullptr, ColorMatchingModuleCommand, nullptr, ColorMatchingModuleEvent},
    {0, nullptr, NoModuleCommand, nullptr, PaperInchModuleEvent},
    {8, nullptr, ChapterModuleCommand, nullptr, ChapterModuleEvent},
    {0, nullptr, NoModuleCommand, nullptr, NoModuleEvent},
    {0, nullptr, NoModuleCommand, nullptr, ControlModuleEvent},
    {0, nullptr, NoModuleCommand, nullptr, NoModuleEvent},
    {0, nullptr, AdminLockModuleCommand, nullptr, AdminLockModuleEvent},
    {0, nullptr, SeparationSheetModuleCommand, nullptr, SeparationSheetModuleEvent},
};

// Reads the low 16 bits as signed, so that the copies tests below see a stored 0xFFFF as -1.
int16_t Signed16(const SettingsSession* s, uint32_t id) { return static_cast<int16_t>(GetSetting(s, id)); }

// SetWord - stores an answer into an event's word parameter.
void SetWord(void* parameter, intptr_t value) {
  // Writes a full intptr_t, so the event's parameter must point to a variable of that width.
  // PageFlags carries a uint32_t and is therefore handled without this helper.
  if (parameter) *static_cast<intptr_t*>(parameter) = value;
}

bool Contains(const int32_t* first, const int32_t* last, int32_t id) {
  for (; first != last; ++first)
    if (*first == id) return true;
  return false;
}

// HideControlOnEditPage - event PageControlRefresh: hides the given control of the edit page when its group's switch is
// on.
void HideControlOnEditPage(const SettingsSession* s, const PageControlParameter* p) {
  // Other pages are left alone, even when they show a control with one of the listed ids.
  if (!p || !p->page || !p->control || p->page->pageId != kEditPage) return;
  const int32_t id = p->control->controlId;
  bool hide = false;
  if (GetSetting(s, Setting::pdmFunc2SelectUICtrlCopyGuard) &&
      Contains(std::begin(kCopyGuardControls), std::end(kCopyGuardControls), id))
    hide = true;
  if (GetSetting(s, Setting::pdmFunc2SelectUICtrlWaterMark) &&
      Contains(std::begin(kWatermarkControls), std::end(kWatermarkControls), id))
    hide = true;
  // Replaces only the two low bits with 1 and keeps the rest: state 6 becomes 5. With no switch
  // on, the state is not touched, so this never shows a control again.
  if (hide) p->control->state = (p->control->state & ~3u) | 1u;
}

// RowModelDefault - event ResolutionProposal: the model default of the row's setting, as a stored value when the row
// maps codes.
void RowModelDefault(const SettingsSession* s, RowDefaultParameter* p) {
  if (!p || !p->row || !p->row->desc) return;
  const uint32_t id = p->row->Id();
  auto value = static_cast<uint32_t>(GetItemDefault(s, id));
  // The default is mapped only if the row has codes and the low bit of the item's UI type is set;
  // otherwise it is passed on as it is.
  if (p->row->codes && (GetItemUiType(s, id) & 1)) value = MapCodeToValue(s, p->row, value);
  p->value = value;
}

// The two item bitmaps of the application interface (process-wide, rebuilt on every call).
uint8_t g_capabilityBits[64];
// 64 bytes have room for items 1 to 512.
uint8_t g_statusBits[64];

// Items count from 1 and fill each byte from its top bit: item 1 is 0x80 of byte 0, item 10 is
// 0x40 of byte 1. An item below 1 or above 512 must not be passed.
void SetItemBit(uint8_t* bits, int item) { bits[(item - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((item - 1) % 8)); }

}  // namespace

// The table is static, so the pointer stays valid and is not freed; count may be null.
const RuleModule* GetRuleModuleTable(int* count) {
  if (count) *count = 10;
  return kRuleModules;
}

int NoModuleCommand(SettingsSession*, uint16_t, void*) { return 0; }
int NoModuleEvent(SettingsSession*, int, void*, void*) { return 0; }

int WatermarkModuleCommand(SettingsSession* s, uint16_t command, void*) {
  if (command != ModuleCommand::StampWriteFile) return 0;
  // The stamp is saved only while the watermark function is on and its index is below the stamp
  // count. The command answers 1 either way.
  if (s && GetSetting(s, Setting::pdmFuncSelectWaterMark)) {
    const uint32_t stamp = GetSettingCode(s, Setting::pdmWmID);
    if (stamp < static_cast<uint32_t>(GetStampCount(s))) SaveStamp(s, static_cast<int>(stamp));
  }
  return 1;
}

// The colour-matching, paper-inch, chapter and administrator-lock handlers are in their own files.

int ControlModuleEvent(SettingsSession* s, int event, void* parameter, void*) {
  if (event != ModuleEvent::ControlRefresh || !s || !parameter) return 0;
  auto* p = static_cast<ControlRefreshParameter*>(parameter);
  if (!p->control || p->control->controlId != kDeviceFontChoice) return 0;
  const bool fromApplication = GetPdmCallSrc(s) == 0;
  if (fromApplication || (p->page && p->page->pageId == kUserTrueTypePage)) {
    // Sets bits 2 and 3 to the value 4 and keeps the two low bits, which HideControlOnEditPage
    // uses. This happens for call source 0 on any page, otherwise only on page 4004; result stays
    // unset when neither applies.
    p->control->state = (p->control->state & ~0xcu) | 0x4u;
    p->result = 1;
  }
  return 1;
}

int SeparationSheetModuleCommand(SettingsSession* s, uint16_t command, void*) {
  if (command != ModuleCommand::CopyCopiesToSepSheetCycle) return 0;
  CopyCopiesToSepSheetCycle(s);
  return 1;
}

int SeparationSheetModuleEvent(SettingsSession* s, int event, void* parameter, void*) {
  // This switch silences only the device-record and option-discovery events; the others are
  // answered regardless.
  const bool sheetEventsOff = CurrentVariant().sheetEventsOff;
  switch (event) {
    case ModuleEvent::DeviceRecordOpened:
      if (sheetEventsOff) return 0;
      // A null parameter skips the configuration, yet the event still answers 1.
      if (auto* p = static_cast<DeviceRecordParameter*>(parameter))
        p->result = AutoConfigureDeviceRecord(s, p->record);
      return 1;
    case ModuleEvent::OptionDiscovery:
      if (sheetEventsOff) return 0;
      SetWord(parameter, 1);
      return 1;
    case ModuleEvent::ResolutionList: SetWord(parameter, 0); return 1;
    case ModuleEvent::ResolutionProposal: RowModelDefault(s, static_cast<RowDefaultParameter*>(parameter)); return 1;
    case ModuleEvent::NestedSheetClosing:
      // Closing writes the saved colour-matching values back, whereas the closed event below only
      // forgets them.
      RestoreColorMatchingAfterMacro(s, static_cast<const ModulePageRow*>(parameter));
      return 1;
    case ModuleEvent::NestedSheetClosed:
      ClearColorMatchingSave(s, static_cast<const ModulePageRow*>(parameter));
      return 1;
    case ModuleEvent::StandardPaperQuery: SetWord(parameter, 1); return 1;
    case ModuleEvent::PageControlRefresh:
      HideControlOnEditPage(s, static_cast<const PageControlParameter*>(parameter));
      return 1;
    case ModuleEvent::PageFlags:
      // Adds one flag and keeps those already set in the caller's word.
      if (parameter) *static_cast<uint32_t*>(parameter) |= 2u;
      return 1;
    default:
      return 0;
  }
}

void CopyCopiesToSepSheetCycle(SettingsSession* s) {
  if (!s) return;
  const int16_t copies = Signed16(s, Setting::dmCopies);
  // Zero or negative copies leave the cycle as it was.
  if (copies > 0) SetSetting(s, Setting::pdmSeparationSheetCycle, static_cast<uint64_t>(copies));
}

int IsCopiesBelowSepSheetCycle(const SettingsSession* s) {
  if (!s) return 0;
  // Strictly below: 3 copies with a cycle of 5 give 1, 5 copies with a cycle of 5 give 0.
  return Signed16(s, Setting::dmCopies) < Signed16(s, Setting::pdmSeparationSheetCycle) ? 1 : 0;
}

void RestoreColorMatchingAfterMacro(SettingsSession* s, const ModulePageRow* page) {
  if (!s || !page || !(page->flags & 0x20)) return;
  // The order matters. The write-back needs the memo's mask, so it precedes the closed event,
  // whose handler clears that mask. The user macro is saved in between, once the settings hold
  // their restored values.
  WriteBackColorMatchingSave(s);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  const int macro = GetUserMacroIndex(s);
  // The index is -1 when no user macro is in use, and then nothing is saved.
  if (macro >= 0) SaveUserQualityByIndex(s, macro);
  NotifyModules(s, ModuleEvent::NestedSheetClosed, const_cast<ModulePageRow*>(page));
}

void ClearColorMatchingSave(SettingsSession* s, const ModulePageRow* page) {
  // Tests the same page flag as the restore, so other nested sheets leave the memo intact.
  if (!s || !page || !(page->flags & 0x20)) return;
  ClearColorMatchingSaveMask(s);
}

int RuleModuleJudgeHook(const SettingsSession* s, uint32_t id) {
  // Both ends of the id range are included. The hook takes a modifiable session, hence the cast.
  if (id >= Setting::wdmJudgeHookUcf20 && id <= Setting::wdmJudgeHookUcf215)
    return ColorMatchingJudgeHook(const_cast<SettingsSession*>(s), static_cast<uint16_t>(id));
  if (id == Setting::wdmJudgeHookUcf90) return IsCopiesBelowSepSheetCycle(s);
  return 0;
}

void CopyLockInfo(SettingsSession* s) {
  if (!s) return;
  static constexpr uint32_t kPairs[][2] = {
      {Setting::wdmLock001Info, Setting::dmDefaultSource},          {Setting::wdmLock002Info, Setting::pdmMediaType},
      {Setting::wdmLock003Info, Setting::pdmNUPPOSTKind},           {Setting::wdmLock006Info, Setting::pdmPrnMethod},
      {Setting::wdmLock007Info, Setting::pdmLockDstResolutionBoth}, {Setting::wdmLock008Info, Setting::dmColor}};
  // Each lock setting is overwritten with the present value of its partner; nothing is copied the
  // other way.
  for (const auto& pair : kPairs) SetSetting(s, pair[0], GetSetting(s, pair[1]));
}

// A which of 0 selects the capability bitmap, any other value the status bitmap. The caller gets
// the shared buffer itself, so its contents last only until the next call for the same bitmap.
const uint8_t* BuildApiCapabilityBitmaps(int which) {
  uint8_t* bits = which == 0 ? g_capabilityBits : g_statusBits;
  // Clearing first is required because SetItemBit only adds bits; items of an earlier call would
  // otherwise remain.
  std::memset(bits, 0, 64);
  const bool group0 = IsFeatureAvailable(nullptr, 0, 0) != 0;
  const bool group1 = IsFeatureAvailable(nullptr, 1, 0) != 0;
  if (which == 0) {
    for (int n = 1; n <= 127; ++n) {
      // These items are left out unconditionally, while 80 to 82 depend on the two features:
      // without group1, 80 and 81 stay clear.
      if (n == 58 || n == 59 || n == 68) continue;
      if ((n == 80 || n == 81) && !group1) continue;
      if (n == 82 && !group0) continue;
      SetItemBit(bits, n);
    }
    // The second run begins at byte 32, as (257 - 1) / 8 is 32; the bytes between the runs stay
    // zero.
    for (int n = 257; n <= 282; ++n)
      if (n != 273) SetItemBit(bits, n);
  } else {
    // The status bitmap has its own numbering: here group1 governs 52 and 53, and group0 governs
    // 54.
    for (int n = 1; n <= 79; ++n) {
      if (n == 37 || n == 44) continue;
      if ((n == 52 || n == 53) && !group1) continue;
      if (n == 54 && !group0) continue;
      SetItemBit(bits, n);
    }
    for (int n = 257; n <= 269; ++n)
      if (n != 263) SetItemBit(bits, n);
  }
  return bits;
}

}  // namespace hlcs::core
