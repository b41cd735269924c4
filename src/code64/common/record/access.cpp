// Typed read and write of settings by id, value codes, texts and the per-session words.
#include "record/access.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "base/ansi_text.h"
#include "win/devmode.h"

namespace hlcs::core {

SettingsRecord* GetSettingsRecord(const SettingsSession* s) { return s ? s->record : nullptr; }

uint8_t* GetPrivateDevmodeBytes(const SettingsSession* s) {
  return s && s->record ? s->record->bytes + kPublicDevmodeSize : nullptr;
}
uint8_t* GetSecondBlock(const SettingsSession* s) { return s && s->record ? s->record->bytes + kBlockBase[2] : nullptr; }
uint8_t* GetThirdBlock(const SettingsSession* s) { return s && s->record ? s->record->bytes + kBlockBase[3] : nullptr; }

namespace {

// The row index of every model key: the first descriptor row that names the key, else the row of the setting the
// key table gives it; -1 for none. Keys above kIndexedKeys are looked up row by row.
constexpr int kIndexedKeys = 4096;
struct KeyIndex {
  int16_t row[kIndexedKeys];
  KeyIndex() {
    for (auto& r : row) r = -1;
    // The first key-table row of a key decides (the rows are walked backwards).
    for (int i = kKeyCount - 1; i >= 0; --i) {
      const KeyName& k = kKeyTable[i];
      if (k.key > 0 && k.key < kIndexedKeys) row[k.key] = static_cast<int16_t>(k.settingId ? SettingIndex(k.settingId) : -1);
    }
    for (int i = kSettingCount - 1; i >= 0; --i)
      if (kSettingTable[i].key && kSettingTable[i].key < kIndexedKeys) row[kSettingTable[i].key] = static_cast<int16_t>(i);
  }
};
static_assert(kSettingCount < INT16_MAX, "row indexes fit the index");

}  // namespace

SettingRow* FindSettingByKey(const SettingsSession* s, int key) {
  if (!s || !s->rows || key == 0) return nullptr;
  uint16_t k = static_cast<uint16_t>(key);
  // A session's rows stand in the order of the static table (the same descriptor at the same index).
  if (k < kIndexedKeys) {
    static const KeyIndex index;
    const int row = index.row[k];
    return row < 0 ? nullptr : &s->rows[row];
  }
  for (int i = 0; i < kSettingCount; ++i)
    if (s->rows[i].desc->key == k) return &s->rows[i];
  const KeyName* entry = FindKeyEntryByKey(key);
  return entry && entry->settingId ? FindSettingById(s, entry->settingId) : nullptr;
}

const char16_t* GetSettingName(const SettingsSession* s, uint32_t id) {
  SettingRow* row = FindSettingById(s, id);
  return row ? row->desc->name : nullptr;
}

namespace {

// FieldIn - address of a row's field in a record; the block's base is fixed, never read from the record.
uint8_t* FieldIn(SettingsRecord* r, const SettingRow* row) {
  if (!r || !row) return nullptr;
  unsigned block = row->Block();
  if (block == RecordBlock::None) return nullptr;
  // Every field of the static table lies inside its block (the table test checks it for every row).
  assert(block <= RecordBlock::Work && row->offset + row->Size() <= kBlockSize[block]);
  return r->bytes + kBlockBase[block] + row->offset;
}

uint64_t ReadFrom(SettingsRecord* r, const SettingRow* row) {
  if (!r || !row) return 0;
  int slot = ListSlotIndex(row->Id());
  if (slot >= 0) return reinterpret_cast<uintptr_t>(LoadListSlot(r, slot));
  uint8_t* p = FieldIn(r, row);
  if (!p) return 0;
  unsigned type = row->Type();
  switch (type) {
    case SettingType::I8:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    case SettingType::I16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case SettingType::U8:
      return *p;
    case SettingType::U16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case SettingType::I32:
    case SettingType::U32: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default:
      break;
  }
  if (IsBitType(type)) {
    unsigned n = type - SettingType::Bit0;
    return (p[n / 8] >> (n % 8)) & 1u;
  }
  return reinterpret_cast<uintptr_t>(p);  // text, raw and area types answer the address
}

// StoreTo - the typed store of one value into a record; false when the row has no field.
bool StoreTo(SettingsRecord* r, const SettingRow* row, uint64_t value) {
  if (!r || !row) return false;
  int slot = ListSlotIndex(row->Id());
  if (slot >= 0) {
    StoreListSlot(r, slot, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
    return true;
  }
  uint8_t* p = FieldIn(r, row);
  if (!p) return false;
  unsigned type = row->Type();
  switch (type) {
    case SettingType::I8:
    case SettingType::U8:
      *p = static_cast<uint8_t>(value);
      return true;
    case SettingType::I16:
    case SettingType::U16: {
      uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
      return true;
    }
    case SettingType::I32:
    case SettingType::U32: {
      uint32_t v = static_cast<uint32_t>(value);
      std::memcpy(p, &v, 4);
      return true;
    }
    default:
      break;
  }
  if (IsBitType(type)) {
    unsigned n = type - SettingType::Bit0;
    uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
    if (value)
      p[n / 8] |= bit;
    else
      p[n / 8] &= static_cast<uint8_t>(~bit);
    return true;
  }
  const void* src = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
  if (src)
    std::memmove(p, src, row->Size());
  else
    std::memset(p, 0, row->Size());
  return true;
}

}  // namespace

uint8_t* GetSettingAddress(const SettingsSession* s, const SettingRow* row) {
  return s ? FieldIn(s->record, row) : nullptr;
}
uint8_t* GetSavedSettingAddress(const SettingsSession* s, const SettingRow* row) {
  return s && s->work ? FieldIn(s->work->saved, row) : nullptr;
}
uint8_t* GetDefaultSettingAddress(const SettingsSession* s, const SettingRow* row) {
  return s && s->work ? FieldIn(s->work->defaults, row) : nullptr;
}

uint64_t ReadSetting(const SettingsSession* s, const SettingRow* row) { return s ? ReadFrom(s->record, row) : 0; }
uint64_t ReadSavedSetting(const SettingsSession* s, const SettingRow* row) {
  return s && s->work ? ReadFrom(s->work->saved, row) : 0;
}
uint64_t ReadDefaultSetting(const SettingsSession* s, const SettingRow* row) {
  return s && s->work ? ReadFrom(s->work->defaults, row) : 0;
}

uint64_t GetSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow) {
  SettingRow* row = FindSettingById(s, id);
  if (outRow) *outRow = row;
  return ReadSetting(s, row);
}
uint64_t GetSavedSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow) {
  SettingRow* row = FindSettingById(s, id);
  if (outRow) *outRow = row;
  return ReadSavedSetting(s, row);
}
uint64_t GetDefaultSetting(const SettingsSession* s, uint32_t id, SettingRow** outRow) {
  SettingRow* row = FindSettingById(s, id);
  if (outRow) *outRow = row;
  return ReadDefaultSetting(s, row);
}

constexpr uint32_t kChangeGroupMask = 0x11f0000;

uint64_t WriteSetting(SettingsSession* s, SettingRow* row, uint64_t value) {
  if (!s || !row || !s->work) return 0;
  if (ListSlotIndex(row->Id()) >= 0) {
    StoreTo(s->record, row, value);  // list pointers: no mark, no dirty flag
    return 0;
  }
  if (!StoreTo(s->record, row, value)) return 0;
  row->flags = static_cast<uint16_t>((row->flags & ~3u) | 1u);
  s->work->dirty = 1;
  if (row->Id() == Setting::pdmScaleH && GetSetting(s, Setting::pdmScaleType) == 1)
    SetSetting(s, Setting::pdmScaleV, value);
  uint32_t groups = static_cast<uint32_t>(row->changeGroups) & kChangeGroupMask;
  return groups ? RaiseChangeFlags(s, groups) : 0;
}

uint64_t SetSetting(SettingsSession* s, uint32_t id, uint64_t value) {
  return WriteSetting(s, FindSettingById(s, id), value);
}

uint64_t WriteSavedSetting(SettingsSession* s, SettingRow* row, uint64_t value) {
  if (!s || !s->work) return 0;
  StoreTo(s->work->saved, row, value);
  return 0;
}
uint64_t SetSavedSetting(SettingsSession* s, uint32_t id, uint64_t value) {
  return WriteSavedSetting(s, FindSettingById(s, id), value);
}

void CopySettingValue(const SettingRow* row, SettingsRecord* from, SettingsRecord* to) {
  if (!row || !from || !to || ListSlotIndex(row->Id()) >= 0) return;
  StoreTo(to, row, ReadFrom(from, row));
}

uint8_t* ReadSettingString(const SettingsSession* s, const SettingRow* row, char16_t* buffer) {
  if (!s || !row || !buffer) return nullptr;
  uint8_t* p = GetSettingAddress(s, row);
  unsigned type = row->Type();
  unsigned size = row->Size();
  if (p && IsAnsiTextType(type)) {
    int len = 0;
    while (len < static_cast<int>(size) && p[len]) ++len;
    // At most size - 1 characters are kept.
    AnsiToWide(reinterpret_cast<const char*>(p), len, buffer, static_cast<int>(size));
  } else if (p && IsWideTextType(type)) {
    unsigned chars = size / 2;
    std::memcpy(buffer, p, chars * 2);
    buffer[chars ? chars - 1 : 0] = 0;
  } else {
    static const char16_t kWrong[] = u"wrong";
    std::memcpy(buffer, kWrong, sizeof kWrong);
  }
  return p;
}

uint8_t* WriteSettingString(SettingsSession* s, SettingRow* row, const char16_t* text) {
  if (!s || !row) return nullptr;
  WriteSetting(s, row, 0);
  uint8_t* p = GetSettingAddress(s, row);
  if (!p || !text) return p;
  unsigned type = row->Type();
  unsigned size = row->Size();
  if (IsAnsiTextType(type)) {
    WideToAnsi(text, reinterpret_cast<char*>(p), static_cast<int>(size));
  } else if (IsWideTextType(type)) {
    unsigned max = size / 2 ? size / 2 - 1 : 0;
    unsigned n = 0;
    while (n < max && text[n]) ++n;
    std::memcpy(p, text, n * 2);
    std::memset(p + n * 2, 0, 2);
  }
  return p;
}

uint32_t RaiseChangeFlags(SettingsSession* s, uint32_t bits) {
  if (!s || !s->work) return 0;
  uint32_t& word = s->work->changeWord;
  if (bits == 0) {
    word = 0;
    return 0;
  }
  if (bits & 0xffffu) word &= ~0xffffu;
  word |= bits;
  return word;
}

uint32_t GetChangeFlags(const SettingsSession* s) { return s && s->work ? s->work->changeWord : 0; }

void ClearChangeFlags(SettingsSession* s, uint32_t mask) {
  if (!s || !s->work) return;
  s->work->changeWord &= ~mask;
  if (mask > 0x0fffffffu)
    for (auto& w : s->work->historyChange) w &= ~mask;
}

void SetLoadResult(SettingsSession* s, uint32_t value) {
  if (s && s->work) s->work->loadResult = value;
}
uint32_t GetLoadResult(const SettingsSession* s) { return s && s->work ? s->work->loadResult : 0; }

}  // namespace hlcs::core
