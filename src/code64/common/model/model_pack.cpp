// The packer: a parse context laid out as one image block with offsets for references.
#include "model/model_pack.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <map>
#include <vector>

#include "base/memory.h"
#include "model/model_items.h"

namespace hlcs::core {

// The parse's records that mirror an image record keep its layout.
static_assert(offsetof(ConditionCell, op) == kCellOp && offsetof(ConditionCell, arg) == kCellArg &&
              sizeof(ConditionCell) == kConditionCell);
// The parse and image names differ for the same bytes: kind stands at kNumericUnit, first at
// kNumericMaxChars, fifth at kNumericDivisor. PackOptions pairs them the same way, so a change to
// either side has to be made in both places.
static_assert(offsetof(NumericItemRecord, kind) == kNumericUnit &&
              offsetof(NumericItemRecord, first) == kNumericMaxChars &&
              offsetof(NumericItemRecord, fifth) == kNumericDivisor &&
              offsetof(NumericItemRecord, sixth) == kNumericSixth &&
              offsetof(NumericItemRecord, seventh) == kNumericNumerator &&
              offsetof(NumericItemRecord, eighth) == kNumericDenominator &&
              offsetof(NumericItemRecord, def) == kNumericDefault &&
              offsetof(NumericItemRecord, minimum) == kNumericMinimum &&
              offsetof(NumericItemRecord, maximum) == kNumericMaximum && sizeof(NumericItemRecord) == kNumericRecord);
static_assert(offsetof(StringItemRecord, defaultCode) == kStringDefaultCode &&
              offsetof(StringItemRecord, maxLength) == kStringMaxLength &&
              offsetof(StringItemRecord, charsetFlags) == kStringCharsetFlags &&
              offsetof(StringItemRecord, displayFlags) == kStringDisplayFlags &&
              sizeof(StringItemRecord) == kStringRecord);
// A printable-area row's copied fields, from its resolution on.
static_assert(offsetof(PrintableAreaRow, orientation) == kAreaRowOrientation - kAreaRowResolution &&
              offsetof(PrintableAreaRow, conditionKey) == kAreaRowConditionKey - kAreaRowResolution &&
              offsetof(PrintableAreaRow, conditionValue) == kAreaRowConditionValue - kAreaRowResolution &&
              offsetof(PrintableAreaRow, n) == kAreaRowLeft - kAreaRowResolution &&
              sizeof(PrintableAreaRow) == kAreaRowRecord - kAreaRowResolution);
// The extent length is the last 32-bit field of the row and top follows left directly. The loop in
// PackOptions relies on this when it writes the six numbers at kAreaRowLeft + 4 * i.
static_assert(kAreaRowExtentLength + 4 == kAreaRowRecord && kAreaRowTop == kAreaRowLeft + 4);
// PackModelImage reads kFileVersionChars 16-bit units from this array, so its size has to match
// exactly.
static_assert(sizeof(ModelParseContext::fileVersion) == 2 * kFileVersionChars);

// The result selects both the record PackOptions writes and its size. Pick-one and pick-many items
// share the plain list layout, and a type not named here gets kNone, for which nothing is packed.
OptionLayout OptionLayoutOf(uint16_t typeFlags) {
  switch (UiTypeOf(typeFlags)) {
    case kTypePickOne:
    case kTypePickMany: return OptionLayout::kList;
    case kTypePickPage: return OptionLayout::kPage;
    case kTypePickSlot: return OptionLayout::kSlot;
    case kTypeFontTbl: return OptionLayout::kFont;
    case kTypeBoolean: return OptionLayout::kBoolean;
    case kTypeNumeric: return OptionLayout::kNumeric;
    case kTypeString: return OptionLayout::kString;
    default: return OptionLayout::kNone;
  }
}

// Steps cell by cell and stops at the first operator cell whose argument is the end code; both
// halves must match, since the same argument in another kind of cell is ordinary data. If the
// third cell is the end, the result is 3 * kConditionCell. The loop condition keeps a partial cell
// at the tail from being read.
uint32_t GetJudgeProgramLength(const uint8_t* cells, size_t maxBytes) {
  for (size_t at = 0; at + kConditionCell <= maxBytes; at += kConditionCell)
    if (Load16(cells + at + kCellOp) == kOpOperator && Load16(cells + at + kCellArg) == kOperatorEnd)
      return static_cast<uint32_t>(at + kConditionCell);
  return 0;
}

namespace {

// A tagged reference is the offset shifted left by 4, so an offset below 2^28 still fits in 32
// bits after the shift.
constexpr uint64_t kTaggedLimit = 1u << 28;

// ImageWriter - the growing image; records are appended and fields written at their offsets.
struct ImageWriter {
  // The header is reserved up front and zeroed. No record can therefore stand at offset 0, which
  // lets 0 mean "no reference" throughout the image, and header fields that are not written later
  // read as 0.
  std::vector<uint8_t> buf = std::vector<uint8_t>(kModelHeaderSize, 0);
  bool tooBig = false;

  // Appends n zero bytes and returns where they start. The resize may move the buffer, so callers
  // keep offsets and never pointers into buf. Passing the limit only sets tooBig; packing goes on
  // and PackModelImage rejects the result at the end.
  uint64_t Reserve(size_t n) {
    uint64_t at = buf.size();
    buf.resize(buf.size() + n, 0);
    if (buf.size() >= kTaggedLimit) tooBig = true;
    return at;
  }
  uint64_t Put(const void* p, size_t n) {
    uint64_t at = Reserve(n);
    // With n of 0 the offset equals the buffer size, and indexing there would be out of range.
    if (n) std::memcpy(&buf[at], p, n);
    return at;
  }
  // Rounds up to a multiple of 8: 7 stays within 8, 8 stays 8, 9 becomes 16.
  static size_t Pad8(size_t n) { return (n + 7) & ~size_t{7}; }
  // An absent text gives 0, while a text that is present but empty still gets its own eight zero
  // bytes and a nonzero offset, so a reader can tell the two apart.
  uint64_t Text(const std::optional<std::string>& s) { return s ? Text(*s) : 0; }
  uint64_t Text(const std::string& s) {
    // The extra byte is the terminator, already zero from Reserve. A text of 7 characters takes 8
    // bytes and one of 8 characters takes 16.
    uint64_t at = Reserve(Pad8(s.size() + 1));
    std::memcpy(&buf[at], s.data(), s.size());
    return at;
  }
  uint64_t WText(const std::optional<std::u16string>& s) {
    if (!s) return 0;
    uint64_t at = Reserve(Pad8((s->size() + 1) * 2));
    for (size_t i = 0; i < s->size(); ++i) Store16(&buf[at + 2 * i], (*s)[i]);
    return at;
  }
  // The writers do no range check: the field must lie in space that was reserved before. The
  // buffer is indexed inside the body, after the arguments are evaluated, so a call that grows the
  // image may be passed as the value.
  void W64(uint64_t at, uint64_t v) { Store64(&buf[at], v); }
  void W32(uint64_t at, uint32_t v) { Store32(&buf[at], v); }
  void W16(uint64_t at, uint16_t v) { Store16(&buf[at], v); }
  // Offset 0x1000 becomes 0x10001. The low bit sets a tagged reference apart from 0, and 0 stays 0
  // so that an unresolved reference remains empty.
  static uint64_t Tag(uint64_t off) { return off ? ((off << 4) | 1) : 0; }
};

// BlockOffsets - the body offset of the first block of each 16-bit number.
template <typename Block>
struct BlockOffsets {
  std::map<uint16_t, uint64_t> byNumber;
  // Numbers are cut to 16 bits, so 65537 is filed under 1. emplace keeps the entry already there,
  // which makes the first block of a number win over later duplicates.
  void Add(int32_t number, uint64_t off) { byNumber.emplace(static_cast<uint16_t>(number), off); }
  // Both reference 0 and a number no block has give 0, which Tag passes through. A dangling
  // reference thus ends up as an empty field and is not reported here.
  uint64_t Find(uint32_t ref) const {
    if (!ref) return 0;
    auto it = byNumber.find(static_cast<uint16_t>(ref));
    return it == byNumber.end() ? 0 : it->second;
  }
};

// Each kind of block has its own map, so Judge 5 and action list 5 do not collide. PackItems and
// PackStrings read these offsets after the parse's rule lists have been released.
struct RuleOffsets {
  BlockOffsets<JudgeBlock> judges, items, actions, transacts, alertActions, alerts;
  std::map<uint16_t, uint64_t> firstRow;  // item key -> offset of its first row
};

// PackEntries - the entries of each block one after another; next is the tagged offset of the following.
template <typename Entry, typename Fill>
void PackEntries(ImageWriter& w, const std::vector<RuleBlock<Entry>>& blocks, uint32_t recordSize,
                 BlockOffsets<JudgeBlock>& offsets, Fill fill) {
  for (const auto& b : blocks) {
    // A block without entries is recorded with offset 0, so references to it come out empty, just
    // as for a missing block.
    uint64_t first = 0;
    for (size_t i = 0; i < b.entries.size(); ++i) {
      uint64_t at = w.Reserve(recordSize);
      if (i == 0) first = at;
      // The link assumes the next entry starts right behind this one, so fill may only write into
      // its record and must not reserve space. The link occupies the start of the record; the last
      // entry keeps 0 there.
      if (i + 1 < b.entries.size()) w.W64(at, ImageWriter::Tag(at + recordSize));
      fill(at, b.entries[i]);
    }
    offsets.Add(b.number, first);
  }
}

// The order of the parts matters because references are resolved from offsets already recorded:
// judges come before everything that has conditions, actions before transacts, transacts before
// alert actions, those before alerts, and the exclusive rows last. A part moved ahead of one it
// refers to would get empty references without any error.
void PackRules(ImageWriter& w, const ModelParseContext& ctx, RuleOffsets& r) {
  auto judge = [&](uint32_t ref) { return ImageWriter::Tag(r.judges.Find(ref)); };
  for (const auto& j : ctx.judges) {
    uint64_t at = w.Reserve(j.program.size() * kConditionCell);
    for (size_t i = 0; i < j.program.size(); ++i) {
      w.W16(at + kConditionCell * i + kCellOp, j.program[i].op);
      w.W16(at + kConditionCell * i + kCellArg, j.program[i].arg);
    }
    r.judges.Add(j.number, at);
  }
  PackEntries(w, ctx.itemRules, kOptionRuleRecord, r.items, [&](uint64_t at, const OptionRuleEntry& e) {
    w.W64(at + kOptionRuleHide, judge(e.hide));
    w.W64(at + kOptionRuleDeny, judge(e.deny));
    w.W64(at + kOptionRuleLockMark, judge(e.lockMark));
    w.W16(at + kOptionRuleValue, e.value);
  });
  PackEntries(w, ctx.actions, kActionPairRecord, r.actions, [&](uint64_t at, const ActionPair& e) {
    w.W16(at + kActionPairTarget, e.target);
    w.W16(at + kActionPairTargetKind, e.targetKind);
    w.W32(at + kActionPairValue, static_cast<uint32_t>(e.value));
  });
  PackEntries(w, ctx.transacts, kTransactRecord, r.transacts, [&](uint64_t at, const TransactEntry& e) {
    w.W64(at + kTransactCondition, judge(e.condition));
    w.W64(at + kTransactActions, ImageWriter::Tag(r.actions.Find(e.actions)));
  });
  PackEntries(w, ctx.alertActions, kAlertActionRecord, r.alertActions, [&](uint64_t at, const AlertActionEntry& e) {
    w.W16(at + kAlertActionAnswer, e.answerKey);
    w.W64(at + kAlertActionTransacts, ImageWriter::Tag(r.transacts.Find(e.transact)));
    w.W16(at + kAlertActionPage, e.pageId);
    w.W16(at + kAlertActionControl, e.controlId);
  });
  PackEntries(w, ctx.alerts, kAlertRecord, r.alerts, [&](uint64_t at, const AlertEntry& e) {
    w.W64(at + kAlertCondition, judge(e.condition));
    w.W16(at + kAlertMessage, e.messageId);
    w.W16(at + kAlertIcon, e.icon);
    w.W16(at + kAlertButtons, e.buttons);
    w.W16(at + kAlertMode, e.mode);
    w.W64(at + kAlertAnswers, ImageWriter::Tag(r.alertActions.Find(e.alertAction)));
  });
  const auto& rows = ctx.exclusiveRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ExclusiveRule& e = rows[i];
    uint64_t at = w.Reserve(kExclusiveRecord);
    // Rows form one chain in parse order. Unlike the links inside rule blocks, this one is a plain
    // offset without the tag; the same holds for the header's first-row field and the item's
    // condition field.
    if (i + 1 < rows.size()) w.W64(at + kExclusiveNext, at + kExclusiveRecord);
    w.W64(at + kExclusiveHide, judge(e.hide));
    w.W64(at + kExclusiveDeny, judge(e.deny));
    w.W64(at + kExclusiveOptionRules, ImageWriter::Tag(r.items.Find(e.item)));
    w.W64(at + kExclusiveAlerts, ImageWriter::Tag(r.alerts.Find(e.alert)));
    w.W64(at + kExclusiveTransacts, ImageWriter::Tag(r.transacts.Find(e.transact)));
    w.W64(at + kExclusiveTransacts2, ImageWriter::Tag(r.transacts.Find(e.transact2)));
    w.W64(at + kExclusiveLockMark, judge(e.lockMark));
    w.W16(at + kExclusiveItemKey, e.itemKey);
    // Only the first row of a key is kept, and PackItems stores it as the item's condition block.
    r.firstRow.emplace(e.itemKey, at);
    if (i == 0) w.W64(kHdrFirstExclusive, at);
  }
}

// PackOptions - a base item's options or value record by its type; the offset of the first option or
// of the record, 0 when there is nothing to pack.
uint64_t PackOptions(ImageWriter& w, const ModelItem& item) {
  if (!item.data) return 0;
  const ItemData& d = *item.data;
  OptionLayout layout = OptionLayoutOf(item.typeFlags);
  switch (layout) {
    case OptionLayout::kBoolean: {
      if (!d.hasRecord) return 0;
      // The texts are appended before the record is reserved, so their offsets are known when its
      // fields are written.
      uint64_t t = w.Text(d.boolean.trueCommand), f = w.Text(d.boolean.falseCommand);
      uint64_t at = w.Reserve(kBooleanRecord);
      w.W64(at + kBooleanDefault, static_cast<uint64_t>(d.boolean.def));
      w.W64(at + kBooleanTrueCommand, t);
      w.W64(at + kBooleanFalseCommand, f);
      return at;
    }
    case OptionLayout::kNumeric: {
      if (!d.hasRecord) return 0;
      const NumericItemRecord& n = d.numeric;
      uint64_t at = w.Reserve(kNumericRecord);
      w.W16(at + kNumericUnit, static_cast<uint16_t>(n.kind));
      w.W16(at + kNumericMaxChars, static_cast<uint16_t>(n.first));
      w.W16(at + kNumericDivisor, static_cast<uint16_t>(n.fifth));
      w.W16(at + kNumericSixth, static_cast<uint16_t>(n.sixth));
      w.W16(at + kNumericNumerator, static_cast<uint16_t>(n.seventh));
      w.W16(at + kNumericDenominator, static_cast<uint16_t>(n.eighth));
      w.W32(at + kNumericDefault, static_cast<uint32_t>(n.def));
      w.W32(at + kNumericMinimum, static_cast<uint32_t>(n.minimum));
      w.W32(at + kNumericMaximum, static_cast<uint32_t>(n.maximum));
      return at;
    }
    case OptionLayout::kString: {
      if (!d.hasRecord) return 0;
      uint64_t at = w.Reserve(kStringRecord);
      w.W16(at + kStringDefaultCode, d.string.defaultCode);
      w.W16(at + kStringMaxLength, d.string.maxLength);
      w.W16(at + kStringCharsetFlags, d.string.charsetFlags);
      w.W16(at + kStringDisplayFlags, d.string.displayFlags);
      return at;
    }
    case OptionLayout::kNone:
      return 0;
    // The list, page, slot and font layouts leave the switch here and are packed as chains of
    // options below.
    default:
      break;
  }
  // List types: options from the last to the first, each after its own pieces.
  uint64_t following = 0;
  // Going backwards means the next option's offset is known when a record is written. For options
  // A, B, C, C is packed with link 0, B links to C, A links to B, and the offset of A is returned.
  for (size_t k = d.options.size(); k-- > 0;) {
    const ItemOption& o = d.options[k];
    uint64_t rows = 0, papers = 0, fromArray = 0, toArray = 0;
    int32_t count = 0;
    if (layout == OptionLayout::kPage) {
      // Rows are chained backwards in the same way, so after the loop rows holds the offset of the
      // first one, or 0 when there are none.
      for (size_t r = o.rows.size(); r-- > 0;) {
        uint64_t at = w.Reserve(kAreaRowRecord);
        const PrintableAreaRow& row = o.rows[r];
        w.W64(at + kAreaRowNext, rows);
        w.W16(at + kAreaRowResolution, row.resolution);
        w.W16(at + kAreaRowOrientation, row.orientation);
        w.W16(at + kAreaRowConditionKey, row.conditionKey);
        w.W16(at + kAreaRowConditionValue, row.conditionValue);
        for (int i = 0; i < 6; ++i) w.W32(at + kAreaRowLeft + 4 * i, static_cast<uint32_t>(row.n[i]));
        rows = at;
      }
    } else if (layout == OptionLayout::kSlot && !o.papers.empty()) {
      count = static_cast<int32_t>(o.papers.size());
      papers = w.Reserve(2 * o.papers.size());
      for (size_t i = 0; i < o.papers.size(); ++i) w.W16(papers + 2 * i, o.papers[i]);
    } else if (layout == OptionLayout::kFont && !o.from.empty()) {
      count = static_cast<int32_t>(o.from.size());
      // Both arrays are sized by from, so to must hold as many names. OnTTFS keeps them paired by
      // clearing both and then appending to both for each pair.
      std::vector<uint64_t> from(o.from.size()), to(o.from.size());
      for (size_t i = 0; i < o.from.size(); ++i) {
        from[i] = w.Text(o.from[i]);
        to[i] = w.Text(o.to[i]);
      }
      fromArray = w.Put(from.data(), 8 * from.size());
      toArray = w.Put(to.data(), 8 * to.size());
    }
    uint64_t command = w.Text(o.command);
    // Page and slot options share one record size; their fields after the command differ and are
    // told apart only by the item's type.
    uint32_t size = layout == OptionLayout::kList ? kOptionRecord : layout == OptionLayout::kFont ? kFontOptionRecord
                                                                                                  : kPageOptionRecord;
    uint64_t at = w.Reserve(size);
    w.W64(at + kOptionNext, following);
    w.W64(at + kOptionValue, o.value);
    w.W64(at + kOptionCommand, command);
    if (layout == OptionLayout::kPage) {
      w.W32(at + kPageOptionWidth, static_cast<uint32_t>(o.width));
      w.W32(at + kPageOptionLength, static_cast<uint32_t>(o.length));
      w.W64(at + kPageOptionFirstRow, rows);
    } else if (layout == OptionLayout::kSlot) {
      w.W32(at + kSlotOptionPaperCount, static_cast<uint32_t>(count));
      w.W64(at + kSlotOptionPapers, papers);
    } else if (layout == OptionLayout::kFont) {
      w.W32(at + kFontOptionPairs, static_cast<uint32_t>(count));
      w.W64(at + kFontOptionFrom, fromArray);
      w.W64(at + kFontOptionTo, toArray);
    }
    following = at;
  }
  return following;
}

// Packs the item list backwards, links it, and fills the header's slot table. It needs the row
// offsets from PackRules. Base items must be packed before the variants that borrow their options,
// which the reordering below ensures.
void PackItems(ImageWriter& w, const ModelParseContext& ctx, const RuleOffsets& r) {
  // Reorder: variant items standing after a base item go to the head, in reverse order.
  std::vector<const ModelItem*> moved, rest;
  bool seenBase = false;
  for (const auto& item : ctx.items) {
    if (item->variant == 0) seenBase = true;
    if (item->variant != 0 && seenBase)
      moved.push_back(item.get());
    else
      rest.push_back(item.get());
  }
  // For items V1, B1, V2, B2, V3 in the file, moved is V2, V3 and rest is V1, B1, B2, so the list
  // becomes V3, V2, V1, B1, B2. All variants now precede all base items.
  std::vector<const ModelItem*> list(moved.rbegin(), moved.rend());
  list.insert(list.end(), rest.begin(), rest.end());
  // Share table: the lookup keys of the leading variant items.
  std::map<uint16_t, uint64_t> share;
  for (const ModelItem* item : list) {
    // After the reordering no variant follows the first base item, so the scan can stop there.
    if (item->variant == 0) break;
    // A variant item normally borrows from the base item with its own keyword; with kTypeIdentity
    // set it borrows from the one whose keyword equals its variant number. The lookup further down
    // must use the same key. The 0 stays if no such base item turns up.
    share.emplace((item->typeFlags & kTypeIdentity) ? item->variant : item->keyword, 0);
  }
  std::vector<uint64_t> slots(kSlotCount, 0);
  uint64_t next = 0;
  // From the end of the list, base items come first and fill the share table, and the variants
  // then read the offsets from it.
  for (size_t k = list.size(); k-- > 0;) {
    const ModelItem& item = *list[k];
    uint64_t options = 0;
    if (item.variant == 0) {
      options = PackOptions(w, item);
      auto it = share.find(item.keyword);
      // Several variants can point at this one set of options, so the options are stored once.
      if (it != share.end()) it->second = options;
    } else if (item.HasOptions()) {
      auto it = share.find((item.typeFlags & kTypeIdentity) ? item.variant : item.keyword);
      options = it == share.end() ? 0 : it->second;
    }
    uint64_t texts = 0;
    if (item.commandTexts) {
      uint64_t a = w.Text(item.commandTexts->prefix), b = w.Text(item.commandTexts->suffix);
      texts = w.Reserve(kCommandTextsRecord);
      w.W64(texts + kCommandTextsPrefix, a);
      w.W64(texts + kCommandTextsSuffix, b);
    }
    // The lookup is by keyword alone, so a base item and its variants share the same first row.
    auto row = r.firstRow.find(item.keyword);
    uint64_t condition = row == r.firstRow.end() ? 0 : row->second;
    uint64_t at = w.Reserve(kItemRecord);
    w.W64(at + kItemNext, next);
    w.W64(at + kItemCommandTexts, texts);
    w.W64(at + kItemConditionBlock, condition);
    w.W64(at + kItemOptions, options);
    w.W16(at + kItemKeyword, item.keyword);
    w.W16(at + kItemVariant, item.variant);
    w.W16(at + kItemSettingId, item.settingId);
    w.W16(at + kItemTypeFlags, item.typeFlags);
    w.W16(at + kItemDefaultIndex, item.def);
    int slot = SlotIndex(item.settingId);
    // A base item takes its slot even when it is filled, so with several base items of one setting
    // the earliest in the list, packed last, wins. A variant takes the slot only while it is
    // empty, that is, when no base item has claimed it.
    if (slot >= 0 && (item.variant == 0 || slots[slot] == 0)) slots[slot] = at;
    next = at;
  }
  w.W64(kHdrFirstItem, next);
  for (int i = 0; i < kSlotCount; ++i) w.W64(kHdrSlots + 8 * i, slots[i]);
}

// Declared ahead because blocks and node lists call each other. The recursion is as deep as the
// parsed blocks, which the parser limits through kMaxBlockDepth.
uint64_t PackCommandBlock(ImageWriter& w, const CommandBlock& block, const RuleOffsets& r,
                          const std::vector<std::pair<int32_t, std::pair<uint64_t, uint64_t>>>& strings);

// Chains the nodes backwards like the options and returns the first, or 0 for an empty list, so an
// absent else branch is simply 0.
uint64_t PackNodeList(ImageWriter& w, const std::vector<CommandNode>& list, const RuleOffsets& r,
                      const std::vector<std::pair<int32_t, std::pair<uint64_t, uint64_t>>>& strings) {
  uint64_t next = 0;
  for (size_t k = list.size(); k-- > 0;) {
    const CommandNode& n = list[k];
    // The nested block is packed completely before its node is reserved, since the node stores its
    // offset.
    uint64_t nested = n.kind == kNodeKindBlock && n.nested ? PackCommandBlock(w, *n.nested, r, strings) : 0;
    // The size depends on the kind, so each branch below may write only the fields of its own
    // kind.
    uint64_t at = w.Reserve(CommandNodeSize(n.kind));
    w.W64(at + kNodeNext, next);
    w.W64(at + kNodeKind, n.kind);
    if (n.kind == kNodeKindSetting) {
      w.W16(at + kNodeKey, n.key);
      w.W16(at + kNodeVariant, static_cast<uint16_t>(n.variant));
    } else if (n.kind == kNodeKindText) {
      // When no command string has the number, the number itself stays in the length field and the
      // text is 0: number 12 gives length 12 and no text. When found, a text of 3 characters gives
      // length 4, as the terminator is counted. The first string of a number wins.
      uint64_t length = static_cast<uint64_t>(n.number), text = 0;
      for (const auto& s : strings)
        if (s.first == n.number) {
          length = s.second.second;
          text = s.second.first;
          break;
        }
      w.W64(at + kNodeTextLength, length);
      w.W64(at + kNodeText, text);
    } else if (n.kind == kNodeKindBlock) {
      w.W64(at + kNodeNested, nested);
    }
    next = at;
  }
  return next;
}

// Both branches are packed before the block record that points to them. Judge number 0 leaves the
// condition field 0, meaning a block without a condition. An ElseIf needs no special case, as the
// parser stores it as a block node in the else list.
uint64_t PackCommandBlock(ImageWriter& w, const CommandBlock& block, const RuleOffsets& r,
                          const std::vector<std::pair<int32_t, std::pair<uint64_t, uint64_t>>>& strings) {
  uint64_t thenList = PackNodeList(w, block.thenList, r, strings);
  uint64_t elseList = PackNodeList(w, block.elseList, r, strings);
  uint64_t at = w.Reserve(kCommandBlockRecord);
  w.W64(at + kCommandBlockCondition, ImageWriter::Tag(r.judges.Find(block.judge)));
  w.W64(at + kCommandBlockThen, thenList);
  w.W64(at + kCommandBlockElse, elseList);
  return at;
}

// Returns the offset of an array of entry offsets in file order. The names and entries are
// interleaved in the image, so the array is the only way to step through them; its length is not
// stored here but in a header count.
uint64_t PackFontList(ImageWriter& w, const std::vector<FontListEntry>& fonts) {
  if (fonts.empty()) return 0;
  std::vector<uint64_t> refs;
  for (const auto& f : fonts) {
    uint64_t name = w.Text(f.name);
    uint64_t at = w.Reserve(kFontEntryRecord);
    w.W32(at + kFontEntryId, static_cast<uint32_t>(f.id));
    w.W64(at + kFontEntryName, name);
    refs.push_back(at);
  }
  return w.Put(refs.data(), 8 * refs.size());
}

void PackStrings(ImageWriter& w, const ModelParseContext& ctx, const RuleOffsets& r) {
  std::vector<std::pair<int32_t, std::pair<uint64_t, uint64_t>>> strings;  // number, {text, stored length}
  // The strings are packed before the command groups because the text nodes look their offsets up
  // in this list.
  for (const auto& s : ctx.commandStrings) strings.push_back({s.number, {w.Text(s.text), s.text.size() + 1}});
  w.W64(kHdrUiResDllName, w.WText(ctx.uiResDllName));
  w.W64(kHdrExcDepDllName, w.WText(ctx.excDepDllName));
  // A group the model does not define leaves its header field at 0. The index is the slot
  // OnCommandGroup assigned: JobStart, JobEnd, DocReset, PageStart, PageEnd.
  for (int i = 0; i < 5; ++i)
    if (ctx.commandGroups[i]) w.W64(kHdrCommandBlocks + 8 * i, PackCommandBlock(w, *ctx.commandGroups[i], r, strings));
  w.W64(kHdrDeviceFonts, PackFontList(w, ctx.deviceFonts));
  w.W64(kHdrFontCartridges, PackFontList(w, ctx.fontCartridges));
  w.W32(kHdrDeviceFontCount, static_cast<uint32_t>(ctx.deviceFonts.size()));
  w.W32(kHdrFontCartridgeCount, static_cast<uint32_t>(ctx.fontCartridges.size()));
}

}  // namespace

// The parse is consumed even when packing fails: parts released before an error are gone, so a
// caller cannot retry with the same context or go on looking up items in it.
uint8_t* PackModelImage(ModelParseContext& ctx, size_t* size) {
  ImageWriter w;
  RuleOffsets r;
  // Each part of the parse is released once it is packed, so that parse and image are not both held whole.
  auto release = [](auto& list) { std::decay_t<decltype(list)>().swap(list); };
  try {
    PackRules(w, ctx, r);
    // From here on, rules are reachable only through the offsets in r.
    release(ctx.judges);
    release(ctx.itemRules);
    release(ctx.actions);
    release(ctx.transacts);
    release(ctx.alertActions);
    release(ctx.alerts);
    release(ctx.exclusiveRows);
    PackItems(w, ctx, r);
    // The lookups and slots refer to items of the list, so they are emptied before the items are
    // destroyed.
    ctx.itemByKey.clear();
    ctx.itemByKeyVariant.clear();
    std::fill(ctx.slots.begin(), ctx.slots.end(), nullptr);
    release(ctx.items);
    PackStrings(w, ctx, r);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Checked once at the end, because Reserve only records the overflow. Past this point the size
  // is below 2^28 and fits the header's 32-bit field.
  if (w.tooBig) return nullptr;
  for (uint32_t i = 0; i < kFileVersionChars; ++i) w.W16(kHdrFileVersion + 2 * i, ctx.fileVersion[i]);
  w.W32(kHdrImageSize, static_cast<uint32_t>(w.buf.size()));
  auto* block = static_cast<uint8_t*>(AllocZero(w.buf.size()));
  if (!block) return nullptr;
  std::memcpy(block, w.buf.data(), w.buf.size());
  // The size is optional for the caller, as the header holds the same number.
  if (size) *size = w.buf.size();
  return block;
}

}  // namespace hlcs::core
