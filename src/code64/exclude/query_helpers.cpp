// Questions the capability and status items ask of a session, and the small settings steps they share.
#include "query_helpers.h"

#include <atomic>
#include <cstring>

#include "base/memory.h"
#include "item_rows.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "modules/chapter_api.h"
#include "modules/rule_module_table.h"
#include "record/access.h"
#include "record/module_list.h"
#include "record/setting_ids.h"
#include "record/symbols.h"
#include "rules/finishing_rules.h"
#include "rules/model_conditions.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/setting_offered.h"
#include "shared_services.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "win/file.h"
#include "win/nls.h"

namespace hlcs::exc {
namespace {

using namespace core;

// Both bitmaps start as zeros, so until BuildSupportedItemBitmaps has run, IsApiItemSupported
// answers 0 for every id but the extra capability ids. Bytes are stored and loaded one by one with
// relaxed order: a single byte is whole, but nothing ties one byte to the next while a rebuild is
// storing.
constinit std::atomic<uint8_t> g_capsBitmap[kBitmapBytes] = {};
constinit std::atomic<uint8_t> g_statusBitmap[kBitmapBytes] = {};

// One colour setting and its counterparts per kind of object; GetObjectVariantSetting picks the
// column by object number, 0 text, 1 line, 2 image.
struct ObjectVariantRow {
  uint32_t setting, text, line, image;
};
constexpr ObjectVariantRow kObjectVariants[] = {
#define OBJECT_VARIANT(s, t, l, i) {Setting::s, Setting::t, Setting::l, Setting::i},
#include "tables/object_variants.def"
#undef OBJECT_VARIANT
};

// Settings no model key names that the interface offers, each with the switch whose node decides (0: none).
struct KeylessOffer {
  uint32_t setting, switchSetting;
};
namespace keyless {
using namespace core::Setting;
// The rows use bare names, resolved by the using directive above, so that a row can give a plain 0
// as its switch; a pasted Setting:: prefix would not compile with it.
constexpr KeylessOffer kRows[] = {
#define KEYLESS_OFFERED(setting, switchSetting) {setting, switchSetting},
#include "tables/keyless_offered.def"
#undef KEYLESS_OFFERED
};
}  // namespace keyless

// The settings the shift and creep reset zeroes (after pdmShiftDir, which takes its model default).
constexpr uint32_t kShiftAndCreep[] = {
    Setting::pdmShiftMarginX,     Setting::pdmShiftMarginY,      Setting::pdmMarginOdd,
    Setting::pdmMarginEven,       Setting::pdmHFFuncSelectDate,  Setting::pdmHFFuncSelectPage,
    Setting::pdmHFFuncSelectString, Setting::pdmFunc2SelectEdgeCorner, Setting::pdmFuncSelectCrops,
    Setting::pdmFuncSelectCropsFirst, Setting::pdmCreepMarginInside, Setting::pdmCreepMarginOutside,
};

uint16_t UiType(ModelItemRef item) { return UiTypeOf(ItemTypeFlags(item)); }
uint16_t OptionCode(const uint8_t* option) { return static_cast<uint16_t>(Load64(option + kOptionValue)); }

// Does no range check: the caller must have tested the id against its limit before the byte index
// is formed.
bool BitOf(const std::atomic<uint8_t>* bitmap, uint32_t id) {
  return (bitmap[ItemByte(id)].load(std::memory_order_relaxed) & ItemMask(id)) != 0;
}

// ProbeCreate - creates the file only when it is new, and removes it again; ERROR_FILE_EXISTS counts as
// success (the file was made meanwhile and stays as it is). The error of a failed create is returned.
DWORD ProbeCreate(const char16_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS ? ERROR_SUCCESS : error;
  }
  // The handle was opened without delete sharing, so it has to be closed before DeleteFileW can
  // remove the file.
  CloseHandle(h);
  DeleteFileW(path);
  return ERROR_SUCCESS;
}

}  // namespace

// Availability and nodes --------------------------------------------------------------------------------------------

int KeylessSettingOffer(SettingsSession* s, uint32_t id) {
  // A null session or a missing model image also ends in -1, which callers read as "not a keyless
  // setting" and go on with the ordinary tests.
  const SettingRow* row = s && s->modelImage ? FindSettingById(s, id) : nullptr;
  if (!row || row->desc->key) return -1;
  // The first row with this id decides. A switch of 0 offers the setting outright; otherwise the
  // switch's own node must exist and not be denied. A keyless setting without a row gets 0.
  for (const KeylessOffer& offer : keyless::kRows)
    if (offer.setting == id) return !offer.switchSetting || IsSettingNodeUndenied(s, offer.switchSetting) ? 1 : 0;
  return 0;
}

bool IsSettingNodeUndenied(SettingsSession* s, uint32_t id) {
  ModelItemRef node = FindSettingNodeForApi(s, id);
  return node && !IsItemOptionDenied(s, node, 0);
}

// Bit 0 of flags adds the hidden test and bit 1 the denied test, so 3 asks for both and 0 only for
// an offered setting with a node. Keyless settings are settled before that, and neither option nor
// flags plays a part for them.
int IsApiSettingAvailable(SettingsSession* s, uint32_t id, uint32_t option, int flags) {
  // A setting no model key names has no item of its own: only the interface's own offer makes it available.
  if (const int keyless = KeylessSettingOffer(s, id); keyless != -1) return keyless;
  if (!IsSettingOffered(s, id)) return 0;
  ModelItemRef node = FindSettingNodeForApi(s, id);
  if (!node) return 0;
  if ((flags & 1) && IsItemOptionHidden(s, node, option)) return 0;
  if ((flags & 2) && IsItemOptionDenied(s, node, option)) return 0;
  return 1;
}

// Prefers the node behind the setting's page control and falls back to the effective item when
// there is no control row, page, control or node, or when the page rules its node out.
ModelItemRef FindSettingNodeForApi(SettingsSession* s, uint32_t id) {
  ModelItemRef node = nullptr;
  const SettingControlRow* row = FindSettingPageControl(id);
  if (row && row->pageId && row->controlId) {
    const UiPage* page = FindUiPage(s, row->pageId);
    const UiControl* control = page ? FindUiControlById(s, page, row->controlId) : nullptr;
    if (control) node = FindItemNodeByKeywordW(s, control->key);
    // A node implies that page was found, so the dereference holds. The page must carry at least
    // one of the bits 0x20 and 0x01, and its own key must not be disabled: flags 0x20 pass, flags
    // 0x02 drop the node and lead to the fallback.
    if (node && (!(page->flags & 0x21) || IsOptionDisabled(s, page->key))) node = nullptr;
  }
  return node ? node : GetEffectiveItemNode(s, id);
}

uint16_t FindOptionKeyOfValue(SettingsSession* s, uint32_t id, int64_t value) {
  // This node only gates the search; the options walked below belong to the effective item, which
  // can be a different node.
  if (!FindSettingNodeForApi(s, id)) return 0;
  ModelItemRef item = GetEffectiveItemNode(s, id);
  if (!item || UiType(item) != kTypePickOne || !ItemOptions(item)) return 0;
  // The options form a linked list whose next reference is loaded from the start of each option.
  // An option without a value name ends the whole search with 0, while a row of kind 0 is merely
  // passed over.
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = FindSessionValueName(s, id, OptionCode(o));
    if (!row) return 0;
    if (row->kind && row->stored == value) return OptionCode(o);
  }
  return 0;
}

// Unlike FindSettingNodeForApi, this neither tests the page's flags nor falls back to the
// effective item: without a page control the answer is null. The node is returned whether or not
// it could be stored in the control.
ModelItemRef BindSettingNode(SettingsSession* s, uint32_t id) {
  const SettingControlRow* row = FindSettingPageControl(id);
  if (!row || !row->pageId || !row->controlId) return nullptr;
  const UiPage* page = FindUiPage(s, row->pageId);
  if (!page) return nullptr;
  auto* control = const_cast<UiControl*>(FindUiControlById(s, page, row->controlId));
  if (!control) return nullptr;
  ModelItemRef node = FindItemNodeByKeywordW(s, control->key);
  // Only the session's own copy of the control rows may take the node.
  if (s->pagesCopied) control->optionNode = node;
  return node;
}

// Session tests -----------------------------------------------------------------------------------------------------

int IsTerminalServerSession(SettingsSession* s) { return !IsWin9x() && GetSetting(s, Setting::pdmTSE) != 0; }
int IsTerminalServerNonAdmin(SettingsSession* s) {
  return IsTerminalServerSession(s) && GetSetting(s, Setting::pdmAdmin) == 0;
}
int IsUserMacroInUse(SettingsSession* s) {
  return GetSetting(s, Setting::pdmUseUserMacro) != 0 && GetSetting(s, Setting::pdmUserPrintMacro) == 160;
}
int NoteMarginForLayoutItem(SettingsSession* s, uint32_t item) {
  return (item == 14 || item == 15) && GetSetting(s, Setting::pdmFuncSelectMargin) != 0;
}

// Supported ids ------------------------------------------------------------------------------------------------------

void BuildSupportedItemBitmaps(int version) {
  const uint8_t* caps = BuildApiCapabilityBitmaps(0);
  uint8_t capsBits[kBitmapBytes], statusBits[kBitmapBytes] = {};
  // The capability bits are copied out before the second call, so the result holds even if both
  // calls hand back the same buffer.
  std::memcpy(capsBits, caps, kBitmapBytes);
  const uint8_t* status = BuildApiCapabilityBitmaps(1);
  std::memcpy(statusBits, status, kBitmapBytes);
  // The new bits are gathered in local arrays and stored only at the end, so a concurrent reader
  // does not find a supported id missing just because the rows are still being checked.
  uint8_t outCaps[kBitmapBytes] = {}, outStatus[kBitmapBytes] = {};
  // Ids count from 1 and the limit is included; bit 0 of the first byte stays clear because id 0
  // is not an item. An id needs both its bit from the capability builder and a row for this
  // version.
  for (uint32_t id = 1; id <= kCapsIdLimit; ++id)
    if ((capsBits[ItemByte(id)] & ItemMask(id)) && HasSupportedCapsRow(id, version))
      outCaps[ItemByte(id)] |= ItemMask(id);
  for (uint32_t id = 1; id <= kStatusIdLimit; ++id)
    if ((statusBits[ItemByte(id)] & ItemMask(id)) && HasSupportedStatusRow(id, version))
      outStatus[ItemByte(id)] |= ItemMask(id);
  for (int i = 0; i < kBitmapBytes; ++i) {
    g_capsBitmap[i].store(outCaps[i], std::memory_order_relaxed);
    g_statusBitmap[i].store(outStatus[i], std::memory_order_relaxed);
  }
}

int IsApiItemSupported(int kind, uint32_t id) {
  // Every kind other than kCapsKind is looked up as a status id. Extra capability ids are accepted
  // before the range test, since they do not depend on the bitmap; for the rest the range test
  // must come before BitOf.
  if (kind == kCapsKind) {
    if (IsExtraCapsId(id)) return 1;
    return id >= 1 && id <= kCapsIdLimit && BitOf(g_capsBitmap, id);
  }
  return id >= 1 && id <= kStatusIdLimit && BitOf(g_statusBitmap, id);
}

// Snapshots ----------------------------------------------------------------------------------------------------------

void* SnapshotSettings(SettingsSession* s) {
  if (!s || !s->record) return nullptr;
  // GPTR gives fixed memory, so the returned handle is itself the pointer. The caller owns the
  // copy and hands it to RestoreSettingsSnapshot, which frees it.
  void* copy = GlobalAlloc(GPTR, kDevmodeSize);
  if (copy) std::memcpy(copy, s->record->bytes, kDevmodeSize);
  return copy;
}

// Ends the life of a snapshot in either case: copyBack 0 keeps the record as it is now and only
// frees the copy. The memory is freed even when the session has no record to copy into.
void RestoreSettingsSnapshot(SettingsSession* s, void* snapshot, int copyBack) {
  if (!snapshot) return;
  if (copyBack && s && s->record) std::memcpy(s->record->bytes, snapshot, kDevmodeSize);
  GlobalFree(snapshot);
}

void* SnapshotThirdBlock(SettingsSession* s) {
  if (!s || !s->record) return nullptr;
  void* copy = GlobalAlloc(GPTR, kThirdBlockSize);
  if (copy) std::memcpy(copy, GetThirdBlock(s), kThirdBlockSize);
  return copy;
}

void RestoreThirdBlockSnapshot(SettingsSession* s, void* snapshot, int copyBack) {
  if (!snapshot) return;
  // The block's address is asked for again here rather than kept from the time of the snapshot, so
  // only the bytes travel with the copy.
  if (copyBack && s && s->record) std::memcpy(GetThirdBlock(s), snapshot, kThirdBlockSize);
  GlobalFree(snapshot);
}

// Quality data -------------------------------------------------------------------------------------------------------

uint8_t* LocateQualityDataField(SettingsSession*, const SettingRow* row, uint8_t* buffer) {
  if (!row || !buffer) return nullptr;
  unsigned block = row->Block();
  if (block < RecordBlock::Devmode || block > RecordBlock::Work) return nullptr;
  // The landed record keeps its blocks at fixed bases; the offsets a copy carries are not trusted.
  uint32_t offset = row->offset;
  // A row whose size is 0 is counted as one byte, so that the bounds test still covers the byte to
  // be read.
  uint32_t size = row->Size() ? row->Size() : 1;
  // The field must end inside its block: a 4-byte field may start at the block size minus 4, but
  // not at minus 3.
  if (offset + size > kBlockSize[block]) return nullptr;
  return buffer + kBlockBase[block] + offset;
}

// Returns numbers by value and everything that is neither number nor bit as an address. A field
// that cannot be located gives 0, which the caller cannot tell from a stored zero.
uint64_t GetQualityDataValue(SettingsSession* s, const SettingRow* row, uint8_t* buffer) {
  uint8_t* field = LocateQualityDataField(s, row, buffer);
  if (!field) return 0;
  unsigned t = row->Type();
  switch (t) {
    // Signed 8-bit and 16-bit values are sign-extended to 64 bits, so a byte of 0xFF comes back as
    // 0xFFFFFFFFFFFFFFFF. The 32-bit types below are zero-extended: a stored -1 comes back as
    // 0x00000000FFFFFFFF.
    case SettingType::I8: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(field[0])));
    case SettingType::I16: {
      int16_t v;
      std::memcpy(&v, field, 2);
      return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    case SettingType::I32:
    case SettingType::U32: {
      uint32_t v;
      std::memcpy(&v, field, 4);
      return v;
    }
    case SettingType::U8: return field[0];
    case SettingType::U16: {
      uint16_t v;
      std::memcpy(&v, field, 2);
      return v;
    }
    default: break;
  }
  // The distance from Bit0 is the bit number, counted from the field's first byte: a distance of 3
  // shifts that byte right by 3 and keeps the lowest bit.
  if (IsBitType(t)) return (field[(t - SettingType::Bit0) / 8] >> ((t - SettingType::Bit0) % 8)) & 1;
  // The remaining types yield a pointer into the caller's buffer, good only as long as that buffer
  // lives.
  return reinterpret_cast<uintptr_t>(field);
}

// Colour variants ---------------------------------------------------------------------------------------------------

uint32_t GetObjectVariantSetting(SettingsSession*, uint32_t id, int object) {
  // An object outside 0 to 2, like an id without a row below, leaves the id unchanged, so callers
  // can use the result without a test.
  if (object < 0 || object > 2) return id;
  for (const auto& row : kObjectVariants) {
    if (row.setting != id) continue;
    return object == 0 ? row.text : object == 1 ? row.line : row.image;
  }
  return id;
}

uint32_t GetAdjustedColorSetting(SettingsSession* s, uint32_t id) {
  if (GetSetting(s, Setting::pdmAdjustMode) != 1) return id;
  return GetObjectVariantSetting(s, id, static_cast<int>(GetSetting(s, Setting::pdmAdjustObject)));
}

// Status-item support ------------------------------------------------------------------------------------------------

int ResetShiftAndCreep(SettingsSession* s) {
  // The default is widened through a signed 64-bit value, so a negative default keeps its sign.
  SetSetting(s, Setting::pdmShiftDir, static_cast<uint64_t>(static_cast<int64_t>(GetItemDefault(s, Setting::pdmShiftDir))));
  for (uint32_t id : kShiftAndCreep) SetSetting(s, id, 0);
  return 1;
}

int ResetShiftIfMarginOff(SettingsSession* s) {
  uint64_t margin = GetSetting(s, Setting::pdmFuncSelectMargin);
  // With a margin selected nothing is reset and its value is returned; otherwise the result is the
  // 1 of ResetShiftAndCreep.
  if (margin) return static_cast<int>(margin);
  return ResetShiftAndCreep(s);
}

// Answers 0 for a pick-one item with options, 1 for a numeric item whose current value is not
// zero, and -1 for everything else, including a pick-one item without options.
int GetResolutionNodeMode(SettingsSession* s) {
  ModelItemRef node = GetEffectiveItemNode(s, Setting::pdmDstResolutionW);
  if (!node) return -1;
  if (UiType(node) == kTypePickOne && ItemOptions(node)) return 0;
  if (UiType(node) == kTypeNumeric && GetSetting(s, Setting::pdmDstResolutionW) != 0) return 1;
  return -1;
}

int WriteActionField(HANDLE printer, SettingsSession* s, SettingRow* row, const char16_t* iniPath) {
  if (!row) return 0;
  // The action bits are stored as one 16-bit word: the row speaks for the whole word for one write, in the store
  // the word is read back from (that of its first bit), whichever bit the row is.
  const SettingRow* word = FindSettingById(s, Setting::pdmActionSecurity);
  const uint32_t typeWord = row->typeWord;
  const char16_t* valueName = row->valueName;
  const auto storeKind = row->storeKind;
  // Keeps the low 16 bits and the top two, clears bits 16 to 29 and sets the type to 5.
  row->typeWord = (typeWord & 0xc000ffffu) | (5u << 24);
  row->valueName = u"pdmAction";
  if (word) row->storeKind = word->storeKind;
  int done = WriteField(printer, s, row, iniPath);
  // The row was changed in place and outlives this call, so all three fields are put back whatever
  // WriteField returned. Until then, any other reader of the row would see the borrowed type and
  // name.
  row->typeWord = typeWord;
  row->valueName = valueName;
  row->storeKind = storeKind;
  return done;
}

int DoesValueRaiseMessage(SettingsSession* s, uint32_t id, uint32_t stringId, uint64_t trial, int mode) {
  uint64_t before = 0;
  if (mode == 1) {
    before = GetSetting(s, id);
    SetSetting(s, id, trial);
  }
  // The alert is worked out from the session's current settings, which is why mode 1 has to store
  // the trial value first. In other modes trial is not used and the present value is judged.
  ModelItemRef node = GetEffectiveItemNode(s, id);
  uint16_t alert = node ? GetTriggeredAlert(s, node) : 0;
  const MessageRow* message = alert ? FindMessageById(s, alert) : nullptr;
  if (!message || message->stringId != stringId) return 0;
  if (mode == 1) SetSetting(s, id, before);
  return 1;
}

void SyncPaperOrNotifyModules(SettingsSession* s, int kind) {
  if (!s) return;
  // Kind 1 is handled here as a paper sync; any other kind is cut to 16 bits and passed to the
  // modules as a command number.
  if (kind == 1) SyncPaperSettings(s, 1);
  else SendModuleCommand(s, static_cast<uint16_t>(kind));
}

int RecomputePaperGeometry(SettingsSession* s) {
  SettingsRecord* r = s->record;
  auto* dm = reinterpret_cast<const DEVMODEW*>(r->bytes);
  SyncResolutionFromDeviceSetting(s, r);
  // Both field bits must be set for the custom dimensions to count; with only one of them the
  // source paper is taken from dmPaperSize. ApplyCustomPaperFromRecord sets both, so its papers
  // take the first branch.
  if ((dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) SyncSourcePaperDots(s, r);
  else ApplySourcePaper(s, static_cast<uint16_t>(dm->dmPaperSize), Setting::dmPaperSize, r);
  ApplyOutputPaper(s, static_cast<uint32_t>(GetSetting(s, Setting::pdmOutPaperSize)), Setting::pdmOutPaperSize, r);
  // Evaluated last, so the condition sees the source and output paper as just applied.
  return EvalFinishingCondition(s, 863) ? 1 : 0;
}

int HasSingleByteChar(const char* text, char c) {
  for (const char* p = text; p && *p; ++p) {
    // A lead byte takes its trail byte with it, so a trail byte that happens to equal c is no
    // match; in code page 932, for instance, 0x5C can be a trail byte. A lead byte just before the
    // terminator ends the search instead of stepping past the end.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
      if (!*++p) break;
      continue;
    }
    if (*p == c) return 1;
  }
  return 0;
}

int ValidateOutputPath(const char* path, char* fullPath) {
  char16_t wide[MAX_PATH];
  // The wide buffer also sets the length limit: a path that does not fit in MAX_PATH characters
  // with its terminator fails to convert and is refused.
  if (!path || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) return 0;
  // A path that already exists, file or folder, is accepted without a probe. Only a new one is
  // tried by creating it.
  if (GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ProbeCreate(wide);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      // One missing folder level may be made for the probe, and is removed again.
      char16_t folder[MAX_PATH];
      std::memcpy(folder, wide, sizeof folder);
      char16_t* cut = nullptr;
      // Finds the last backslash, so C:\a\new\f.txt is cut to C:\a\new.
      for (char16_t* p = folder; *p; ++p)
        if (*p == u'\\') cut = p;
      if (!cut) return 0;
      *cut = 0;
      // CreateDirectoryW makes one level only, so a path with two missing folders fails here.
      if (!CreateDirectoryW(folder, nullptr)) return 0;
      error = ProbeCreate(wide);
      // Comes after the probe has deleted its file, because RemoveDirectoryW removes only empty
      // folders. The probe's result is judged afterwards, so the folder goes in either case.
      RemoveDirectoryW(folder);
      if (error != ERROR_SUCCESS) return 0;
    } else if (error != ERROR_SUCCESS) {
      return 0;
    }
  }
  if (fullPath) {
    char16_t full[MAX_PATH] = {};
    GetFullPathNameW(wide, MAX_PATH, full, nullptr);
    // The caller's buffer must hold MAX_PATH bytes. It is cleared first and one byte less is
    // offered to the conversion, so the last byte stays zero.
    std::memset(fullPath, 0, MAX_PATH);
    WideCharToMultiByte(CP_ACP, 0, full, -1, fullPath, MAX_PATH - 1, nullptr, nullptr);
  }
  return 1;
}

int CountCmmProfiles(SettingsSession* s) {
  uint32_t block[kChapterApiSlots] = {};
  ChapterApiOperation(s, ChapterApi::ProfileCount, block);
  // The count is read from the first slot; the block starts as zeros, so an operation that writes
  // nothing counts as no profiles.
  return static_cast<int>(block[0]);
}

int GetCmmProfileName(SettingsSession* s, int index, char16_t* buffer) {
  // The chapter operation writes up to 260 characters: the caller's 64 are filled from a full buffer.
  char16_t name[MAX_PATH + 1] = {};
  ProfileNameBlock block{static_cast<uint32_t>(index), name};
  if (!ChapterApiOperation(s, ChapterApi::ProfileName, &block)) return 0;
  // Copies a fixed 63 characters, so the caller's buffer must hold 64; longer names are cut there.
  // On failure the buffer is left untouched.
  std::memcpy(buffer, name, 63 * sizeof(char16_t));
  buffer[63] = 0;
  return 1;
}

void MarkLoadShareTypes(SettingsSession* s) {
  int count = 0;
  const LoadShareType* rows = GetLoadShareTypes(&count);
  for (int i = 0; i < count; ++i)
    if (IsItemOptionHiddenById(s, Setting::pdmLoadShare, rows[i].optionKey) == 0)
      rows[i].offered->store(1, std::memory_order_relaxed);
}

}  // namespace hlcs::exc
