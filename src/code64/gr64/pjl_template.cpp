// The PJL template interpreter's walk: command groups, their conditions and items, and one setting's command.
// A group is a CommandBlock of the model image and its items are CommandNodes (model/model_image.h).
#include <cstring>

#include "driver_errors.h"
#include "model/model_image.h"
#include "pjl.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"

namespace hlcs::gr {
namespace {

using core::Load16;
using core::Load64;
using core::LoadRef;
using core::kCommandBlockCondition;
using core::kCommandBlockElse;
using core::kCommandBlockThen;
using core::kNodeKey;
using core::kNodeKind;
using core::kNodeNested;
using core::kNodeText;
using core::kNodeTextLength;
using core::kNodeVariant;

int32_t RunGroup(core::SettingsSession* s, CommandGroupSlot slot, uint32_t size, char* buffer, uint32_t* length) {
  return RunPjlTemplate(s, GetCommandGroup(s, slot), size, buffer, length);
}

}  // namespace

// Returns null for a missing session, a session without a model image or a slot past
// kGroupPageEnd. The header holds one 8-byte reference per slot, so slot 2 is read 16 bytes after
// kHdrCommandBlocks. A null group is not an error further on: it runs as an empty template with
// length 0.
const uint8_t* GetCommandGroup(const core::SettingsSession* s, CommandGroupSlot slot) {
  if (!s || !s->modelImage || slot > kGroupPageEnd) return nullptr;
  const auto* image = static_cast<const uint8_t*>(s->modelImage);
  return LoadRef(image + core::kHdrCommandBlocks + 8 * slot);
}

int32_t WriteJobHeaderTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length) {
  return RunGroup(s, kGroupJobStart, size, buffer, length);
}
int32_t WritePageHeaderTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length) {
  return RunGroup(s, kGroupPageStart, size, buffer, length);
}
int32_t WritePageTrailerTemplate(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length) {
  return RunGroup(s, kGroupPageEnd, size, buffer, length);
}

// Serves both passes of a template. With size 0 or no buffer it only measures, and RunPjlCondition
// walks the same items in either case, so both passes take the same path as long as the settings
// do not change between them.
int32_t RunPjlTemplate(core::SettingsSession* s, const uint8_t* block, uint32_t size, char* buffer,
                       uint32_t* length) {
  bool writing = size != 0 && buffer != nullptr;
  PjlOutput out{0, writing ? buffer : nullptr, writing ? size : 0, false};
  int32_t result = RunPjlCondition(s, block, &out);
  // Overflow overrides the items' own result, because a text cut short must not be sent as
  // complete.
  if (out.overflowed) result = -1;
  // A measuring pass that finds text answers 1 instead of 0: 40 measured bytes give result 1 and
  // length 40. Callers must therefore test for a negative result, not for nonzero.
  if (!writing && result == 0 && out.position > 0) result = 1;
  if (length) *length = out.position;
  return result;
}

// A block without a condition takes its "then" list. A missing list, such as an absent "else",
// writes nothing and succeeds.
int32_t RunPjlCondition(core::SettingsSession* s, const uint8_t* block, PjlOutput* out) {
  if (!block || !out) return 0;
  const uint8_t* condition = LoadRef(block + kCommandBlockCondition);
  bool holds = !condition || core::EvaluateCondition(s, condition) != 0;
  const uint8_t* list = LoadRef(block + (holds ? kCommandBlockThen : kCommandBlockElse));
  return list ? RunPjlItems(s, list, out) : 0;
}

// Follows the list through the reference at offset 0 of each node. Nested blocks come back here
// through RunPjlCondition, so the depth of recursion is that of the model's nesting.
int32_t RunPjlItems(core::SettingsSession* s, const uint8_t* first, PjlOutput* out) {
  int32_t result = 0;
  for (const uint8_t* item = first; item; item = LoadRef(item)) {
    switch (Load64(item + kNodeKind)) {
      case core::kNodeKindSetting:
        result = WriteSettingCommand(s, item, out);
        break;
      case core::kNodeKindText: {
        uint64_t stored = Load64(item + kNodeTextLength);
        const auto* text = reinterpret_cast<const char*>(LoadRef(item + kNodeText));
        // The stored length counts the terminator: a stored 10 allows at most 9 characters, and 0
        // or 1 means there is no text. strnlen also stops at an earlier terminator.
        if (text && stored > 1) AppendPjlText(out, text, strnlen(text, stored - 1));
        break;
      }
      case core::kNodeKindBlock:
        result = RunPjlCondition(s, LoadRef(item + kNodeNested), out);
        break;
      case core::kNodeKindDeviceFonts:
        result = WritePjlDevFontId(s, out);
        break;
      default:
        result = -1;
    }
    // Only -1 stops the walk. Other results are overwritten by the next item that sets one, and
    // text items leave the result alone, so the value returned is that of the last item that set
    // it.
    if (result == -1) return -1;
  }
  return result;
}

// The first match in model order wins. An item flagged kItemIdentity matches on its key alone, so
// if it stands before an item with the exact variant, it is the one used.
core::ModelItemRef FindOutputCommand(const core::SettingsSession* s, uint16_t key, uint16_t variant) {
  for (core::ModelItemRef item = core::FirstModelItem(s); item; item = core::ItemNext(item))
    if (core::ItemKeyword(item) == key &&
        (core::ItemVariant(item) == variant || (core::ItemTypeFlags(item) & kItemIdentity)))
      return item;
  return nullptr;
}

int32_t WriteSettingCommand(core::SettingsSession* s, const uint8_t* groupItem, PjlOutput* out) {
  uint16_t key = Load16(groupItem + kNodeKey), variant = Load16(groupItem + kNodeVariant);
  const core::SettingRow* row = core::FindSettingByKey(s, key);
  core::ModelItemRef item = FindOutputCommand(s, key, variant);
  if (!row || !item) {
    // The job cannot carry its settings: the host learns which item the model lacks.
    SetLastError(kErrorNoModelItem | key);
    return -1;
  }
  // The identity flag only matters for the search above. It is cleared here so that the rest can
  // be compared with the format types and looked up as one.
  uint16_t flags = core::ItemTypeFlags(item) & ~kItemIdentity;
  // A text setting's "value code" is its stored text; every other setting's its model value code.
  uint64_t code = core::IsAddressType(row->Type()) ? core::ReadSetting(s, row) : core::ReadSettingCode(s, row);
  // A special writer that returns true has dealt with the whole command. When it returns false,
  // the ordinary formatter below still runs.
  if (row->desc->special != 0 && WritePjlSpecialValue(s, row, code, item, out)) return 0;
  int32_t result = 0;
  // An unknown type, or one without a formatter, writes nothing and still returns 0, so the walk
  // goes on to the next item.
  if (!(flags & kItemTypeUnknown))
    if (PjlFormatter f = FindPjlFormatter(flags)) result = f(s, code, item, row, out);
  if (flags == kUiFontTable) WritePjlSubFontTable(s, static_cast<uint32_t>(code), item, out);
  return result;
}

}  // namespace hlcs::gr
