// Test helpers for the model compiler: the sample text and the image description walker.
#include <sstream>

#include "model/model_items.h"
#include "model/model_pack.h"
#include "model_test_support.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

using namespace core;

// Supplies the sample model text and turns a relocated image into plain text that tests can
// compare. DescribeImage goes from the header through the items, the slots, the exclusive rows,
// the command groups and the fonts, and leaves the nested records to the small printers above it.
// Linked records keep the reference to their successor at offset 0, which is why the loops step
// with LoadRef on the record itself. References are followed as pointers, so the image has to be
// relocated first.
std::string SampleModelText() { return ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat"); }

namespace {

// A null reference prints as "-", which keeps an absent text apart from an empty one.
std::string Text(const uint8_t* p) { return p ? std::string(reinterpret_cast<const char*>(p)) : "-"; }

// Each 16-bit unit is cut to one char, so only characters that fit one byte come through
// unchanged. A zero unit ends the text.
std::string WText(const uint8_t* p) {
  if (!p) return "-";
  std::string s;
  for (; Load16(p); p += 2) s += static_cast<char>(Load16(p));
  return s;
}

std::string Program(const uint8_t* p) {
  if (!p) return "-";
  std::ostringstream o;
  for (;; p += kConditionCell) {
    o << Load16(p + kCellOp) << ':' << Load16(p + kCellArg) << ' ';
    // Both halves of the cell must match, because an operand may have the same number as
    // kOperatorEnd. The end cell is printed before the loop stops, and it is the only thing that
    // stops it.
    if (Load16(p + kCellOp) == kOpOperator && Load16(p + kCellArg) == kOperatorEnd) break;
  }
  return o.str();
}

void Transacts(std::ostringstream& o, const uint8_t* t) {
  for (; t; t = LoadRef(t)) {
    o << "   transact if " << Program(LoadRef(t + kTransactCondition)) << '\n';
    // Each transact has its own list of actions. Their values are printed signed, so 0xFFFFFFFF
    // shows as -1.
    for (const uint8_t* a = LoadRef(t + kTransactActions); a; a = LoadRef(a))
      o << "    set " << Load16(a + kActionPairTarget) << '/' << Load16(a + kActionPairTargetKind) << " = "
        << static_cast<int32_t>(Load32(a + kActionPairValue)) << '\n';
  }
}

void Row(std::ostringstream& o, const uint8_t* r) {
  o << "  row key " << Load16(r + kExclusiveItemKey) << " hide " << Program(LoadRef(r + kExclusiveHide)) << " deny "
    << Program(LoadRef(r + kExclusiveDeny)) << " lock " << Program(LoadRef(r + kExclusiveLockMark)) << '\n';
  for (const uint8_t* e = LoadRef(r + kExclusiveOptionRules); e; e = LoadRef(e))
    o << "   option " << Load16(e + kOptionRuleValue) << " hide " << Program(LoadRef(e + kOptionRuleHide)) << " deny "
      << Program(LoadRef(e + kOptionRuleDeny)) << '\n';
  for (const uint8_t* a = LoadRef(r + kExclusiveAlerts); a; a = LoadRef(a)) {
    o << "   alert " << Load16(a + kAlertMessage) << ' ' << Load16(a + kAlertIcon) << ' ' << Load16(a + kAlertButtons)
      << ' ' << Load16(a + kAlertMode) << " if " << Program(LoadRef(a + kAlertCondition)) << '\n';
    // Answers hang below their alert and carry transacts of their own, in the same layout as those
    // of the row.
    for (const uint8_t* x = LoadRef(a + kAlertAnswers); x; x = LoadRef(x)) {
      o << "    answer " << Load16(x + kAlertActionAnswer) << " page " << Load16(x + kAlertActionPage) << " control "
        << Load16(x + kAlertActionControl) << '\n';
      Transacts(o, LoadRef(x + kAlertActionTransacts));
    }
  }
  Transacts(o, LoadRef(r + kExclusiveTransacts));
  Transacts(o, LoadRef(r + kExclusiveTransacts2));
}

// Calls itself for nested blocks, with depth serving only as indentation: the outermost block is
// indented by 2 spaces, the next by 4.
void Block(std::ostringstream& o, const uint8_t* b, int depth) {
  if (!b) return;
  std::string pad(depth + 2, ' ');
  o << pad << "block if " << Program(LoadRef(b + kCommandBlockCondition)) << '\n';
  // The first pass prints the then list and the second the else list. Both headings appear even
  // when a list is empty.
  for (int list = 0; list < 2; ++list) {
    o << pad << (list ? "else" : "then") << '\n';
    for (const uint8_t* n = LoadRef(b + (list ? kCommandBlockElse : kCommandBlockThen)); n; n = LoadRef(n)) {
      // The kind decides which other fields of the node are read. A kind without a branch here
      // prints as its number alone.
      uint64_t kind = Load64(n + kNodeKind);
      o << pad << " node " << kind;
      if (kind == kNodeKindSetting)
        o << " key " << Load16(n + kNodeKey) << " variant " << static_cast<int16_t>(Load16(n + kNodeVariant));
      if (kind == kNodeKindText)
        o << " length " << Load64(n + kNodeTextLength) << " text " << Text(LoadRef(n + kNodeText));
      o << '\n';
      // The nested block follows after the line break, so that its text starts on a line of its
      // own.
      if (kind == kNodeKindBlock) Block(o, LoadRef(n + kNodeNested), depth + 2);
    }
  }
}

}  // namespace

std::string DescribeImage(const uint8_t* image) {
  std::ostringstream o;
  // The size without the source record, which only an image compiled from a file has.
  uint32_t size = Load32(image + kHdrImageSize), source = Load32(image + kHdrSource);
  o << "version " << WText(image) << " size " << (source ? source : size) << '\n';
  for (const uint8_t* it = LoadRef(image + kHdrFirstItem); it; it = LoadRef(it)) {
    uint16_t type = Load16(it + kItemTypeFlags);
    o << "item " << Load16(it + kItemKeyword) << '/' << Load16(it + kItemVariant) << " setting "
      << Load16(it + kItemSettingId) << " type " << type << " default " << Load16(it + kItemDefaultIndex);
    if (const uint8_t* t = LoadRef(it + kItemCommandTexts))
      o << " texts " << Text(LoadRef(t + kCommandTextsPrefix)) << '|' << Text(LoadRef(t + kCommandTextsSuffix));
    if (const uint8_t* r = LoadRef(it + kItemConditionBlock)) o << " row " << Load16(r + kExclusiveItemKey);
    o << '\n';
    const uint8_t* opt = LoadRef(it + kItemOptions);
    // The type flags tell how to read the options reference: as one single record for boolean,
    // numeric and string items, otherwise as a linked list. Reading a single record as a list
    // would take its first field for a link.
    switch (OptionLayoutOf(type)) {
      case OptionLayout::kBoolean:
        if (opt)
          o << " bool " << Load64(opt + kBooleanDefault) << ' ' << Text(LoadRef(opt + kBooleanTrueCommand)) << '|'
            << Text(LoadRef(opt + kBooleanFalseCommand)) << '\n';
        break;
      case OptionLayout::kNumeric:
      case OptionLayout::kString:
        if (opt) {
          o << " record";
          const uint32_t size = OptionLayoutOf(type) == OptionLayout::kString ? kStringRecord : kNumericRecord;
          // The record is printed as raw 16-bit words from its start, which covers its whole size
          // without naming the fields.
          for (uint32_t at = 0; at < size; at += 2) o << ' ' << Load16(opt + at);
          o << '\n';
        }
        break;
      case OptionLayout::kNone:
        break;
      default:
        for (; opt; opt = LoadRef(opt)) {
          o << " option " << Load64(opt + kOptionValue) << ' ' << Text(LoadRef(opt + kOptionCommand));
          if (OptionLayoutOf(type) == OptionLayout::kPage) {
            o << " size " << Load32(opt + kPageOptionWidth) << 'x' << Load32(opt + kPageOptionLength);
            for (const uint8_t* row = LoadRef(opt + kPageOptionFirstRow); row; row = LoadRef(row)) {
              o << " [";
              // The fields before kAreaRowLeft are 2 bytes wide and those from there on are signed
              // 4-byte values, so the two loops step differently.
              for (uint32_t at = kAreaRowResolution; at < kAreaRowLeft; at += 2) o << Load16(row + at) << ' ';
              for (uint32_t at = kAreaRowLeft; at < kAreaRowRecord; at += 4)
                o << static_cast<int32_t>(Load32(row + at)) << ' ';
              o << ']';
            }
          } else if (OptionLayoutOf(type) == OptionLayout::kSlot) {
            const uint8_t* papers = LoadRef(opt + kSlotOptionPapers);
            for (uint32_t i = 0; i < Load32(opt + kSlotOptionPaperCount); ++i) o << " p" << Load16(papers + 2 * i);
          } else if (OptionLayoutOf(type) == OptionLayout::kFont) {
            // Two parallel arrays of 8-byte references make up the pairs: the inner LoadRef finds
            // the array, the outer one the text at index i.
            for (uint32_t i = 0; i < Load32(opt + kFontOptionPairs); ++i)
              o << " {" << Text(LoadRef(LoadRef(opt + kFontOptionFrom) + 8 * i)) << '>'
                << Text(LoadRef(LoadRef(opt + kFontOptionTo) + 8 * i)) << '}';
          }
          o << '\n';
        }
    }
  }
  for (int i = 0; i < kSlotCount; ++i)
    if (const uint8_t* s = LoadRef(image + kHdrSlots + 8 * i))
      o << "slot " << i << " item " << Load16(s + kItemKeyword) << '/' << Load16(s + kItemVariant) << '\n';
  o << "rows\n";
  // Items print only the key of their row. The rows are walked here through their own list, so one
  // that no item refers to is shown too.
  for (const uint8_t* r = LoadRef(image + kHdrFirstExclusive); r; r = LoadRef(r)) Row(o, r);
  o << "libraries " << WText(LoadRef(image + kHdrUiResDllName)) << ' ' << WText(LoadRef(image + kHdrExcDepDllName)) << '\n';
  for (int i = 0; i < 5; ++i) {
    o << "group " << i << '\n';
    Block(o, LoadRef(image + kHdrCommandBlocks + 8 * i), 0);
  }
  for (int list = 0; list < 2; ++list) {
    // The counts lie 4 bytes apart but the array references 8. A count of zero or below prints an
    // empty list.
    int32_t count = static_cast<int32_t>(Load32(image + kHdrDeviceFontCount + 4 * list));
    const uint8_t* array = LoadRef(image + kHdrDeviceFonts + 8 * list);
    o << "fonts " << count << ':';
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = LoadRef(array + 8 * i);
      o << ' ' << static_cast<int32_t>(Load32(e + kFontEntryId)) << '=' << Text(LoadRef(e + kFontEntryName));
    }
    o << '\n';
  }
  return o.str();
}

}  // namespace hlcs::test
