// The printer's custom media types in printer data: reset, load and save of the sixteen slots.
#include "storage/custom_media.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

// Carries the custom media types between the session's settings and two printer-data values, a
// 16-bit count and a block of fixed-size records. Records have no identifier: record i belongs to
// row i of the custom-media table, which supplies the setting ids of that slot. The model's
// maximum number sizes the block in both directions, so it must be available in the session before
// a load or a save. Loading starts from a reset, and saving writes the count before the block.
constexpr char16_t kCountValue[] = u"CustomMediaDataNum";
constexpr char16_t kDataValue[] = u"CustomMediaData";

// The slots of the custom-media table, in slot order (at most sixteen).
int SlotCount() {
  int n = 0;
  // A row whose slot is zero ends the table.
  for (const CustomMediaRow* r = GetCustomMediaTable(); r->slot && n < kCustomMediaSlots; ++r) ++n;
  return n;
}

uint32_t MaxNum(const SettingsSession* s) {
  // Keeping 16 bits also bounds the block size: 65535 records of 268 bytes come to 17563380, well
  // within 32 bits.
  return static_cast<uint16_t>(GetSetting(s, Setting::wdmCustomMediaMaxNum));
}

}  // namespace

void ResetCustomMedia(SettingsSession* s) {
  if (!s || !s->record) return;
  SetSettingCode(s, Setting::wdmCustomMediaDataNum, MaxNum(s));
  const CustomMediaRow* table = GetCustomMediaTable();
  for (int i = 0; i < SlotCount(); ++i) {
    SetSettingCode(s, table[i].quotaId, 1);
    WriteSetting(s, FindSettingById(s, table[i].nameId), 0);
    SetSettingCode(s, table[i].charsetId, 0);
  }
}

int LoadCustomMedia(HANDLE printer, SettingsSession* s) {
  if (!s || !s->record) return 0;
  // Resetting first means that every later failure leaves default slots and not those of an
  // earlier load.
  ResetCustomMedia(s);
  uint16_t stored = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kCountValue), &type, reinterpret_cast<LPBYTE>(&stored), 2,
                      &needed) != ERROR_SUCCESS ||
      stored == 0)
    return 0;
  const uint32_t maxNum = MaxNum(s);
  if (maxNum == 0) return 0;
  const uint32_t bytes = maxNum * kCustomMediaRecordBytes;
  auto* records = static_cast<CustomMediaRecord*>(AllocZero(bytes));
  if (!records) return 0;
  // A stored block larger than the records of wdmCustomMediaMaxNum fails the read.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDataValue), &type, reinterpret_cast<LPBYTE>(records), bytes,
                      &needed) != ERROR_SUCCESS) {
    FreeMem(records);
    return 0;
  }
  // Only whole records that were read, and no more slots than exist.
  uint32_t taken = stored;
  // After a successful read, needed holds the bytes delivered, and the division drops a partial
  // record. With a stored count of 5 and 1000 bytes read, 1000 / 268 leaves 3 slots to fill.
  if (taken > needed / kCustomMediaRecordBytes) taken = needed / kCustomMediaRecordBytes;
  if (taken > static_cast<uint32_t>(SlotCount())) taken = static_cast<uint32_t>(SlotCount());
  // The setting receives the stored count itself; the reduced number limits only the slots filled
  // below.
  SetSettingCode(s, Setting::wdmCustomMediaDataNum, stored);
  const CustomMediaRow* table = GetCustomMediaTable();
  for (uint32_t i = 0; i < taken; ++i) {
    const CustomMediaRecord& r = records[i];
    SetSettingCode(s, table[i].quotaId, r.quot);
    char name[kCustomMediaNameBytes] = {};
    std::memcpy(name, r.name, kCustomMediaNameBytes - 1);  // cut to the setting, always terminated
    WriteSetting(s, FindSettingById(s, table[i].nameId), reinterpret_cast<uintptr_t>(name));
    SetSettingCode(s, table[i].charsetId, r.charSet);
  }
  FreeMem(records);
  return 1;
}

int SaveCustomMedia(HANDLE printer, SettingsSession* s) {
  if (!s || !s->record) return 0;
  const uint32_t maxNum = MaxNum(s);
  const uint32_t bytes = maxNum * kCustomMediaRecordBytes;
  // A maximum of 0 still allocates one byte, so that null can only mean that memory ran out. The
  // block is then written with length 0.
  auto* records = static_cast<CustomMediaRecord*>(AllocZero(bytes ? bytes : 1));
  if (!records) return 0;
  const CustomMediaRow* table = GetCustomMediaTable();
  // Slots past the maximum have no record to go to, and records past the last slot stay zero from
  // the allocation.
  const uint32_t slots = maxNum < static_cast<uint32_t>(SlotCount()) ? maxNum : static_cast<uint32_t>(SlotCount());
  for (uint32_t i = 0; i < slots; ++i) {
    CustomMediaRecord& r = records[i];
    r.quot = static_cast<uint32_t>(GetSetting(s, table[i].quotaId));
    r.charSet = static_cast<uint32_t>(GetSetting(s, table[i].charsetId));
    const auto* name = reinterpret_cast<const char*>(GetSetting(s, table[i].nameId));
    // At most 256 characters go into the zeroed 260-byte field, so the stored name always ends
    // with a zero.
    if (name) std::memcpy(r.name, name, strnlen(name, kCustomMediaNameBytes - 1));
  }
  uint16_t count = static_cast<uint16_t>(GetSetting(s, Setting::wdmCustomMediaDataNum));
  // The count goes first and the block is skipped if that fails. When only the block fails, the
  // new count is already stored although the answer is 0.
  const bool ok = SetPrinterDataW(printer, const_cast<LPWSTR>(kCountValue), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&count), 2) == ERROR_SUCCESS &&
                  SetPrinterDataW(printer, const_cast<LPWSTR>(kDataValue), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(records), bytes) == ERROR_SUCCESS;
  FreeMem(records);
  return ok ? 1 : 0;
}

}  // namespace hlcs::core
