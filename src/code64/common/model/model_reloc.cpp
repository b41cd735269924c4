// Relocation of a packed model image, checking every reference against the image before it is used.
//
// A cache file is outside input: each record reached is claimed in a map of the image (one byte per
// 2-byte unit: the record's kind, with 0x80 on its first unit). A record may be reached again only as
// the same kind and extent, records never overlap, and every reference, count and text must lie inside
// the image. Each record's fields are converted once, when it is first claimed, so shared bodies and
// cycles end the walk instead of converting twice or looping.
#include "model/model_reloc.h"

#include <string.h>
#include <vector>

#include "model/model_items.h"
#include "model/model_pack.h"
#include "win/kernel.h"

namespace hlcs::core {
namespace {

enum Kind : uint8_t {
  kKindItem = 1, kKindTexts, kKindOption, kKindPageOption, kKindSlotOption, kKindFontOption, kKindRow,
  kKindBoolean, kKindNumeric, kKindString, kKindText, kKindWText, kKindPapers, kKindTextArray, kKindJudge,
  kKindOptionRule, kKindAction, kKindTransact, kKindAlertAction, kKindAlert, kKindExclusive, kKindBlock,
  kKindNode, kKindFontEntry, kKindFontArray,
};
enum Claim { kFail, kNew, kSeen };

class Relocator {
 public:
  Relocator(uint8_t* image, size_t size) : base_(image), size_(size), map_((size + 1) / 2, 0) {}

  bool Run() {
    if (size_ < kModelHeaderSize || Load32(base_ + kHdrImageSize) != size_) return false;
    if (Load16(base_ + kHdrFileVersion + 2 * (kFileVersionChars - 1)) != 0) return false;  // the version text ends in its field
    Items();
    Rules();
    Strings();
    return ok_;
  }

 private:
  uint8_t* base_;
  size_t size_;
  std::vector<uint8_t> map_;
  bool ok_ = true;

  bool Fail() { return ok_ = false; }

  // Claim - marks [off, off + len) as one record of `kind`.
  Claim Take(uint64_t off, uint64_t len, uint8_t kind) {
    if (!ok_ || off < kModelHeaderSize || (off & 1) || len == 0 || len > size_ || off > size_ - len) {
      Fail();
      return kFail;
    }
    uint8_t* const first = map_.data() + off / 2;
    const size_t units = (off + len + 1) / 2 - off / 2;
    if (first[0] == (kind | 0x80)) {
      if (!AllAre(first + 1, units - 1, kind)) return Fail(), kFail;
      if (first + units < map_.data() + map_.size() && first[units] == kind) return Fail(), kFail;
      return kSeen;
    }
    if (!AllAre(first, units, 0)) return Fail(), kFail;
    first[0] = kind | 0x80;
    memset(first + 1, kind, units - 1);
    return kNew;
  }

  // AllAre - every one of `count` map units is `value`: the first is, and each equals the one after it. A walk
  // claims the whole image, so the units are compared as blocks rather than one by one.
  static bool AllAre(const uint8_t* units, size_t count, uint8_t value) {
    return count == 0 || (units[0] == value && memcmp(units, units + 1, count - 1) == 0);
  }

  // Plain / Tagged - converts the reference field at `field` to an address; the target offset, 0 for none.
  uint64_t Plain(uint64_t field) {
    uint64_t v = Load64(base_ + field);
    if (v == 0 || !ok_) return 0;
    if (v < kModelHeaderSize || v >= size_) return Fail(), 0;
    Store64(base_ + field, reinterpret_cast<uintptr_t>(base_ + v));
    return v;
  }
  uint64_t Tagged(uint64_t field) {
    uint64_t v = Load64(base_ + field);
    if (v == 0 || !ok_) return 0;
    if ((v >> 32) != 0 || !(v & 1)) return Fail(), 0;
    uint64_t off = (v & 0xffffffffu) >> 4;
    if (off < kModelHeaderSize || off >= size_) return Fail(), 0;
    Store64(base_ + field, reinterpret_cast<uintptr_t>(base_ + off));
    return off;
  }

  // Next - claims the node `off` of a list walk: true to process it. The head of a list may have been
  // reached before (a shared list: the walk ends); a link to a node already claimed is a cycle.
  bool Next(uint64_t off, uint64_t len, uint8_t kind, bool head) {
    if (!off || !ok_) return false;
    Claim c = Take(off, len, kind);
    if (c == kSeen && !head) Fail();
    return c == kNew;
  }

  void Text(uint64_t off) {
    if (!off || !ok_) return;
    const void* nul = memchr(base_ + off, 0, size_ - off);
    if (!nul) return void(Fail());
    Take(off, static_cast<const uint8_t*>(nul) - (base_ + off) + 1, kKindText);
  }
  void WText(uint64_t off) {
    if (!off || !ok_) return;
    for (uint64_t at = off; at + 2 <= size_; at += 2)
      if (Load16(base_ + at) == 0) return void(Take(off, at + 2 - off, kKindWText));
    Fail();
  }
  void Judge(uint64_t off) {
    if (!off || !ok_) return;
    if (off >= size_) return void(Fail());
    uint32_t len = GetJudgeProgramLength(base_ + off, size_ - off);
    if (!len) return void(Fail());
    Take(off, len, kKindJudge);
  }

  // Items, their options and the slot tables.
  void Item(uint64_t off) {
    for (bool head = true; Next(off, kItemRecord, kKindItem, head); head = false) {
      uint8_t* p = base_ + off;
      uint64_t next = Plain(off + kItemNext);
      if (uint64_t t = Plain(off + kItemCommandTexts); t && Take(t, kCommandTextsRecord, kKindTexts) == kNew) {
        Text(Plain(t + kCommandTextsPrefix));
        Text(Plain(t + kCommandTextsSuffix));
      }
      if (uint64_t row = Plain(off + kItemConditionBlock)) ExclusiveRow(row);
      Options(Plain(off + kItemOptions), Load16(p + kItemTypeFlags));
      off = next;
    }
  }

  void Options(uint64_t off, uint16_t type) {
    if (!off) return;
    switch (OptionLayoutOf(type)) {
      case OptionLayout::kNone: Fail(); return;
      case OptionLayout::kBoolean:
        if (Take(off, kBooleanRecord, kKindBoolean) == kNew) {
          Text(Plain(off + kBooleanTrueCommand));
          Text(Plain(off + kBooleanFalseCommand));
        }
        return;
      case OptionLayout::kNumeric: Take(off, kNumericRecord, kKindNumeric); return;
      case OptionLayout::kString: Take(off, kStringRecord, kKindString); return;
      case OptionLayout::kList: OptionList(off, kOptionRecord, kKindOption, OptionLayout::kList); return;
      case OptionLayout::kPage: OptionList(off, kPageOptionRecord, kKindPageOption, OptionLayout::kPage); return;
      case OptionLayout::kSlot: OptionList(off, kSlotOptionRecord, kKindSlotOption, OptionLayout::kSlot); return;
      case OptionLayout::kFont: OptionList(off, kFontOptionRecord, kKindFontOption, OptionLayout::kFont); return;
    }
  }

  void OptionList(uint64_t off, uint32_t size, uint8_t kind, OptionLayout layout) {
    for (bool head = true; Next(off, size, kind, head); head = false) {
      uint64_t next = Plain(off + kOptionNext);
      Text(Plain(off + kOptionCommand));
      // Past the common 24 bytes only for the layouts whose records are that long.
      static_assert(kSlotOptionPaperCount == kOptionRecord && kFontOptionPairs == kOptionRecord);
      int32_t count = layout == OptionLayout::kSlot || layout == OptionLayout::kFont
                          ? static_cast<int32_t>(Load32(base_ + off + kSlotOptionPaperCount))
                          : 0;
      if (layout == OptionLayout::kPage) {
        uint64_t row = Plain(off + kPageOptionFirstRow);
        for (bool head = true; Next(row, kAreaRowRecord, kKindRow, head); head = false) row = Plain(row + kAreaRowNext);
      } else if (layout == OptionLayout::kSlot) {
        uint64_t papers = Plain(off + kSlotOptionPapers);
        if (count < 0 || (count == 0) != (papers == 0)) return void(Fail());
        if (papers) Take(papers, 2 * static_cast<uint64_t>(count), kKindPapers);
      } else if (layout == OptionLayout::kFont) {
        uint64_t from = Plain(off + kFontOptionFrom), to = Plain(off + kFontOptionTo);
        if (count < 0 || (count == 0) != (from == 0) || (count == 0) != (to == 0)) return void(Fail());
        for (uint64_t array : {from, to}) {
          if (!array || Take(array, 8 * static_cast<uint64_t>(count), kKindTextArray) != kNew) continue;
          for (int32_t i = 0; i < count && ok_; ++i) Text(Plain(array + 8 * i));
        }
      }
      off = next;
    }
  }

  void Items() {
    Item(Plain(kHdrFirstItem));
    for (int i = 0; i < kSlotCount && ok_; ++i) {
      uint64_t item = Plain(kHdrSlots + 8 * i);
      if (!item) continue;
      if (Take(item, kItemRecord, kKindItem) == kNew) return void(Fail());  // slots name listed items only
    }
  }

  // Rules, reached from the Exclusive rows.
  template <typename Fields>
  void Entries(uint64_t off, uint32_t size, uint8_t kind, Fields fields) {
    for (bool head = true; Next(off, size, kind, head); head = false) {
      uint64_t next = Tagged(off);
      fields(off);
      off = next;
    }
  }
  void Transacts(uint64_t off) {
    Entries(off, kTransactRecord, kKindTransact, [&](uint64_t e) {
      Judge(Tagged(e + kTransactCondition));
      Entries(Tagged(e + kTransactActions), kActionPairRecord, kKindAction, [](uint64_t) {});
    });
  }
  // ExclusiveRow - a row and the rows that follow it (each row's next is the row right after it).
  void ExclusiveRow(uint64_t off) {
    for (; off && ok_; off += kExclusiveRecord) {
      if (Take(off, kExclusiveRecord, kKindExclusive) != kNew) return;
      uint64_t next = Plain(off + kExclusiveNext);
      if (next && next != off + kExclusiveRecord) return void(Fail());
      RowFields(off);
      if (!next) return;
    }
  }
  void RowFields(uint64_t off) {
    Judge(Tagged(off + kExclusiveHide));
    Judge(Tagged(off + kExclusiveDeny));
    Entries(Tagged(off + kExclusiveOptionRules), kOptionRuleRecord, kKindOptionRule, [&](uint64_t e) {
      Judge(Tagged(e + kOptionRuleHide));
      Judge(Tagged(e + kOptionRuleDeny));
      Judge(Tagged(e + kOptionRuleLockMark));
    });
    Entries(Tagged(off + kExclusiveAlerts), kAlertRecord, kKindAlert, [&](uint64_t e) {
      Judge(Tagged(e + kAlertCondition));
      Entries(Tagged(e + kAlertAnswers), kAlertActionRecord, kKindAlertAction,
              [&](uint64_t a) { Transacts(Tagged(a + kAlertActionTransacts)); });
    });
    Transacts(Tagged(off + kExclusiveTransacts));
    Transacts(Tagged(off + kExclusiveTransacts2));
    Judge(Tagged(off + kExclusiveLockMark));
  }
  void Rules() {
    ExclusiveRow(Plain(kHdrFirstExclusive));
  }

  // Strings: library names, command blocks, font lists.
  void Block(uint64_t off, int depth) {
    if (!off || !ok_) return;
    if (depth > 64) return void(Fail());
    if (Take(off, kCommandBlockRecord, kKindBlock) != kNew) return;
    Judge(Tagged(off + kCommandBlockCondition));
    for (uint64_t list : {Plain(off + kCommandBlockThen), Plain(off + kCommandBlockElse)}) {
      for (uint64_t n = list, head = 1; n && ok_; head = 0) {
        if (n + kNodeKind + 8 > size_) return void(Fail());
        uint64_t kind = Load64(base_ + n + kNodeKind);
        uint32_t size = CommandNodeSize(kind);
        if (!size) return void(Fail());
        if (!Next(n, size, kKindNode, head)) break;
        uint64_t next = Plain(n + kNodeNext);
        if (kind == kNodeKindText) {
          uint64_t text = Plain(n + kNodeText);
          Text(text);
          const uint64_t length = Load64(base_ + n + kNodeTextLength);
          if (text && length != strlen(reinterpret_cast<char*>(base_ + text)) + 1) return void(Fail());
        } else if (kind == kNodeKindBlock) {
          Block(Plain(n + kNodeNested), depth + 1);
        }
        n = next;
      }
    }
  }
  void FontList(uint32_t arrayField, uint32_t countField) {
    int32_t count = static_cast<int32_t>(Load32(base_ + countField));
    if (count < 0) return void(Fail());
    if (count == 0) return Store64(base_ + arrayField, 0);
    uint64_t array = Plain(arrayField);
    if (!array || Take(array, 8 * static_cast<uint64_t>(count), kKindFontArray) != kNew) return void(Fail());
    for (int32_t i = 0; i < count && ok_; ++i) {
      uint64_t entry = Plain(array + 8 * i);
      if (!entry || Take(entry, kFontEntryRecord, kKindFontEntry) != kNew) return void(Fail());
      Text(Plain(entry + kFontEntryName));
    }
  }
  void Strings() {
    WText(Plain(kHdrUiResDllName));
    WText(Plain(kHdrExcDepDllName));
    for (int i = 0; i < 5; ++i) Block(Plain(kHdrCommandBlocks + 8 * i), 0);
    FontList(kHdrDeviceFonts, kHdrDeviceFontCount);
    FontList(kHdrFontCartridges, kHdrFontCartridgeCount);
  }
};

}  // namespace

bool RelocateModelImage(uint8_t* image, size_t size) {
  if (!image) return false;
  try {
    return Relocator(image, size).Run();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

}  // namespace hlcs::core
