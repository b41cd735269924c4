// The model image: one relocatable block holding the compiled model, and its layout.
//
// Layout (all numbers little-endian, every reference a 64-bit field, 0 = none):
//   header (15,952 bytes), rule section, item section, string section; records start at even offsets.
//   An image compiled from a model file ends with a source record that says which text it was built
//   from (see kSourceRecord); the u32 at header offset 36 holds its offset (0: none, as in an image
//   compiled from bytes in memory). It is no reference: relocation leaves it as it is.
//   Before relocation (and in the cache file) references are offsets from the image start: plain in the
//   header, item and string sections; tagged ((offset << 4) | 1) in the rule section and for command-block
//   conditions. After relocation every reference is an address. Texts carry their NUL, padded to 8 bytes.
//   Records are not aligned beyond 2 bytes: read them with the Load/Store helpers below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hlcs::core {

constexpr uint32_t kModelHeaderSize = 15952;

// Header fields.
enum ModelHeaderOffset : uint32_t {
  kHdrFileVersion = 0,     // UTF-16, 16 characters
  kHdrImageSize = 32,      // u32
  kHdrSource = 36,         // u32 offset of the source record, 0 for none
  kHdrFirstItem = 40,
  kHdrSlots = 48,          // 1,977 item references: ids 1-696, 10001-10434, 697-1543
  kHdrUiResDllName = 15864,
  kHdrExcDepDllName = 15872,
  kHdrCommandBlocks = 15880,  // JobStart, JobEnd, DocReset, PageStart, PageEnd
  kHdrDeviceFonts = 15920,
  kHdrFontCartridges = 15928,
  kHdrFirstExclusive = 15936,
  kHdrDeviceFontCount = 15944,    // i32
  kHdrFontCartridgeCount = 15948, // i32
};
constexpr uint32_t kFileVersionChars = 16;  // the version text at kHdrFileVersion, its NUL included

// The records, field by field: each group names a record's fields by their offsets and ends with the record's
// size. A field given no width is a reference (8 bytes, 0 = none); "tagged" marks the rule-section references (see
// above), all others are plain. Every list record holds its next reference at offset 0: a walk reads LoadRef(record).

// ModelItem: one item of the list from kHdrFirstItem, and the item of a slot.
constexpr uint32_t kItemNext = 0;
constexpr uint32_t kItemCommandTexts = 8;     // the OptionCommandTexts record
constexpr uint32_t kItemConditionBlock = 16;  // the Exclusive row of the item's keyword
constexpr uint32_t kItemOptions = 24;         // the first option of a list item, or its value record
constexpr uint32_t kItemKeyword = 32;         // u16
constexpr uint32_t kItemVariant = 34;         // u16: 0 for a base item; an Identity item's is the keyword it repeats
constexpr uint32_t kItemSettingId = 36;       // u16
constexpr uint32_t kItemTypeFlags = 38;       // u16
constexpr uint32_t kItemDefaultIndex = 40;    // u16 index of the default option; six zero bytes follow
constexpr uint32_t kItemRecord = 48;
// OptionCommandTexts: the texts around an item's value in a command.
constexpr uint32_t kCommandTextsPrefix = 0;  // ANSI text written before the value
constexpr uint32_t kCommandTextsSuffix = 8;  // ANSI text written after it
constexpr uint32_t kCommandTextsRecord = 16;
// ItemOption of a PickOne or PickMany item; the page, slot and font options begin alike.
constexpr uint32_t kOptionNext = 0;
constexpr uint32_t kOptionValue = 8;     // u64 model value code
constexpr uint32_t kOptionCommand = 16;  // ANSI command text
constexpr uint32_t kOptionRecord = 24;
// ItemOption of a PickPage item: the paper's size and its printable areas.
constexpr uint32_t kPageOptionWidth = 24;     // i32, 1/1200 inch
constexpr uint32_t kPageOptionLength = 28;    // i32
constexpr uint32_t kPageOptionFirstRow = 32;  // the first PrintableAreaRow
constexpr uint32_t kPageOptionRecord = 40;
// ItemOption of a PickSlot item: the paper value codes the slot holds.
constexpr uint32_t kSlotOptionPaperCount = 24;  // i32
constexpr uint32_t kSlotOptionPapers = 32;      // the array of count u16 paper value codes
constexpr uint32_t kSlotOptionRecord = 40;
// ItemOption of a FontTbl item: face-name pairs.
constexpr uint32_t kFontOptionPairs = 24;   // i32 pair count
constexpr uint32_t kFontOptionFrom = 32;    // the array of count "from" face-name texts
constexpr uint32_t kFontOptionTo = 40;      // the array of count "to" face-name texts
constexpr uint32_t kFontOptionRecord = 48;
// PrintableAreaRow: one printable area of a page option (mirrored at offset 8 by PrintableAreaRow of the parse).
constexpr uint32_t kAreaRowNext = 0;
constexpr uint32_t kAreaRowResolution = 8;       // u16 value code of the resolution the row is for
constexpr uint32_t kAreaRowOrientation = 10;     // u16 value code of the orientation
constexpr uint32_t kAreaRowConditionKey = 12;    // u16 model key whose setting must hold the value below; 0 for none
constexpr uint32_t kAreaRowConditionValue = 14;  // u16 value code
constexpr uint32_t kAreaRowLeft = 16;            // i32 x offset of the printable area
constexpr uint32_t kAreaRowTop = 20;             // i32 y offset
constexpr uint32_t kAreaRowWidth = 24;           // i32 printable width
constexpr uint32_t kAreaRowLength = 28;          // i32 printable length
constexpr uint32_t kAreaRowExtentWidth = 32;     // i32 extents
constexpr uint32_t kAreaRowExtentLength = 36;
constexpr uint32_t kAreaRowRecord = 40;
// The value record of a Boolean item.
constexpr uint32_t kBooleanDefault = 0;        // i64
constexpr uint32_t kBooleanTrueCommand = 8;    // ANSI command text
constexpr uint32_t kBooleanFalseCommand = 16;
constexpr uint32_t kBooleanRecord = 24;
// The value record of a Numeric item (no references; mirrors NumericItemRecord of the parse).
constexpr uint32_t kNumericUnit = 0;          // i16 (the statement's kind): string id of the unit shown after it
constexpr uint32_t kNumericMaxChars = 2;      // i16 (first value): the characters an edit box takes
constexpr uint32_t kNumericDivisor = 4;       // i16 (fifth value): the typed value's divisor
constexpr uint32_t kNumericSixth = 6;         // i16 (sixth value): the third value of the constraint range
constexpr uint32_t kNumericNumerator = 8;     // u16 (seventh value): the scale of the value in a command text
constexpr uint32_t kNumericDenominator = 10;  // u16 (eighth value)
constexpr uint32_t kNumericDefault = 12;      // i32
constexpr uint32_t kNumericMinimum = 16;      // i32
constexpr uint32_t kNumericMaximum = 20;      // i32
constexpr uint32_t kNumericRecord = 24;
// The value record of a String item (no references; mirrors StringItemRecord of the parse).
constexpr uint32_t kStringDefaultCode = 0;   // u16
constexpr uint32_t kStringMaxLength = 2;     // u16
constexpr uint32_t kStringCharsetFlags = 4;  // u16
constexpr uint32_t kStringDisplayFlags = 6;  // u16
constexpr uint32_t kStringRecord = 8;
// Character-set flags of a String item: ASCII letters and digits; digits.
constexpr uint16_t kCharsetAscii = 0x2, kCharsetNumeric = 0x4;
// A Judge program: condition cells up to and including the end cell (mirrors ConditionCell of the parse).
constexpr uint32_t kCellOp = 0;   // u16 CellOp
constexpr uint32_t kCellArg = 2;  // u16 setting id, constant or CellOperator
constexpr uint32_t kConditionCell = 4;
// Cell ops: push the value of the setting with id arg, push the constant arg, or apply the operator arg.
enum CellOp : uint16_t { kOpSetting = 1, kOpConstant = 2, kOpOperator = 3 };
enum CellOperator : uint16_t {
  kOperatorEq = 1, kOperatorNe = 2, kOperatorAnd = 3, kOperatorOr = 4, kOperatorNot = 5,
  kOperatorGt = 6, kOperatorLt = 7, kOperatorGe = 8, kOperatorLe = 9,
  kOperatorEnd = 10,  // the end cell: pops the result
};
// OptionRuleEntry: the conditions of one option value (an entry of an Item block).
constexpr uint32_t kOptionRuleNext = 0;       // tagged
constexpr uint32_t kOptionRuleHide = 8;       // tagged Judge program
constexpr uint32_t kOptionRuleDeny = 16;      // tagged Judge program
constexpr uint32_t kOptionRuleLockMark = 24;  // tagged Judge program
constexpr uint32_t kOptionRuleValue = 32;     // u16 option value; six zero bytes follow
constexpr uint32_t kOptionRuleRecord = 40;
// ActionPair: one assignment of an Action block.
constexpr uint32_t kActionPairNext = 0;         // tagged
constexpr uint32_t kActionPairTarget = 8;       // u16 setting id, or the answer of a kind-1 pair
constexpr uint32_t kActionPairTargetKind = 10;  // u16
constexpr uint32_t kActionPairValue = 16;       // i32
constexpr uint32_t kActionPairRecord = 24;
// TransactEntry: a condition and the assignments it makes.
constexpr uint32_t kTransactNext = 0;       // tagged
constexpr uint32_t kTransactCondition = 8;  // tagged Judge program
constexpr uint32_t kTransactActions = 16;   // tagged: the first ActionPair
constexpr uint32_t kTransactRecord = 24;
// AlertActionEntry: what one answer to an alert does.
constexpr uint32_t kAlertActionNext = 0;        // tagged
constexpr uint32_t kAlertActionAnswer = 8;      // u16 answer key
constexpr uint32_t kAlertActionTransacts = 16;  // tagged: the first TransactEntry
constexpr uint32_t kAlertActionPage = 24;       // u16 UI page id
constexpr uint32_t kAlertActionControl = 26;    // u16 dialog control id
constexpr uint32_t kAlertActionRecord = 32;
// AlertEntry: a condition and the message shown when it holds.
constexpr uint32_t kAlertNext = 0;       // tagged
constexpr uint32_t kAlertCondition = 8;  // tagged Judge program
constexpr uint32_t kAlertMessage = 16;   // u16 message id
constexpr uint32_t kAlertIcon = 18;      // u16 icon style
constexpr uint32_t kAlertButtons = 20;   // u16 button style
constexpr uint32_t kAlertMode = 22;      // u16 alert mode
constexpr uint32_t kAlertAnswers = 24;   // tagged: the first AlertActionEntry
constexpr uint32_t kAlertRecord = 32;
// ExclusiveRule: the condition block of an item keyword; the rows follow each other from kHdrFirstExclusive.
constexpr uint32_t kExclusiveNext = 0;          // plain: the row right after it, 0 for the last
constexpr uint32_t kExclusiveHide = 8;          // tagged Judge program
constexpr uint32_t kExclusiveDeny = 16;         // tagged Judge program
constexpr uint32_t kExclusiveOptionRules = 24;  // tagged: the first OptionRuleEntry
constexpr uint32_t kExclusiveAlerts = 32;       // tagged: the first AlertEntry
constexpr uint32_t kExclusiveTransacts = 40;    // tagged: the first TransactEntry
constexpr uint32_t kExclusiveTransacts2 = 48;   // tagged: the first TransactEntry of the second list
constexpr uint32_t kExclusiveLockMark = 56;     // tagged Judge program
constexpr uint32_t kExclusiveItemKey = 64;      // u16 item keyword; six zero bytes follow
constexpr uint32_t kExclusiveRecord = 72;
// CommandBlock: a command group, or a block nested in one.
constexpr uint32_t kCommandBlockCondition = 0;  // tagged Judge program; none: the then list runs
constexpr uint32_t kCommandBlockThen = 8;       // the first CommandNode of the then list
constexpr uint32_t kCommandBlockElse = 16;      // the first CommandNode of the else list
constexpr uint32_t kCommandBlockRecord = 24;
// CommandNode: one node of a command list; its fields past the kind, and its size, depend on the kind.
enum CommandNodeKind : uint64_t {
  kNodeKindSetting = 1,      // a setting's command (24 bytes)
  kNodeKindText = 2,         // a command text (32 bytes)
  kNodeKindBlock = 3,        // a nested block (24 bytes)
  kNodeKindDeviceFonts = 4,  // the device-font list (16 bytes)
};
constexpr uint32_t kNodeNext = 0;
constexpr uint32_t kNodeKind = 8;         // u64 CommandNodeKind
constexpr uint32_t kNodeKey = 16;         // setting: u16 model key of the setting whose command is written
constexpr uint32_t kNodeVariant = 18;     // setting: i16 variant of its item
constexpr uint32_t kNodeTextLength = 16;  // text: u64 length of the text with its NUL
constexpr uint32_t kNodeText = 24;        // text: ANSI text
constexpr uint32_t kNodeNested = 16;      // block: the nested CommandBlock
// CommandNodeSize - the size of a node of the kind; 0 for no kind.
constexpr uint32_t CommandNodeSize(uint64_t kind) {
  switch (kind) {
    case kNodeKindSetting:
    case kNodeKindBlock: return 24;
    case kNodeKindText: return 32;
    case kNodeKindDeviceFonts: return 16;
    default: return 0;
  }
}
// FontListEntry: one entry of a font array (an array of count references, kHdrDeviceFonts and kHdrFontCartridges).
constexpr uint32_t kFontEntryId = 0;    // i32
constexpr uint32_t kFontEntryName = 8;  // ANSI face name
constexpr uint32_t kFontEntryRecord = 16;
// The source record: the model text as read for the compile; last in the image.
constexpr uint32_t kSourceSize = 0;       // u64
constexpr uint32_t kSourceLastWrite = 8;  // u64 last-write time (FILETIME)
constexpr uint32_t kSourceChecksum = 16;  // u64 (ModelTextChecksum)
constexpr uint32_t kSourceRecord = 24;

// OptionLayout - how an item's options reference is laid out, by its type flags (OptionLayoutOf).
enum class OptionLayout { kNone, kList, kPage, kSlot, kFont, kBoolean, kNumeric, kString };

inline uint64_t Load64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t Load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t Load16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store64(void* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void Store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
// LoadRef - a relocated reference as a pointer into the image (nullptr for none).
inline const uint8_t* LoadRef(const void* p) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Load64(p))); }

}  // namespace hlcs::core
