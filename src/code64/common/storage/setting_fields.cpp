// One setting read from or written to printer data or an INI file; lock groups; device-configuration item tests.
#include "storage/setting_fields.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "record/features.h"
#include "record/setting_ids.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data_snapshot.h"
#include "storage/server_settings.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

// Printer-data values of settings: REG_BINARY, but the logging switch, which is a REG_DWORD.
DWORD ValueTypeOf(const SettingRow* row) { return row->Id() == Setting::pdmLogging ? REG_DWORD : REG_BINARY; }

// NumberBytes - the bytes a number of this type code takes in printer data (0: not a number).
unsigned NumberBytes(unsigned type) {
  switch (type) {
    case SettingType::I8:
    case SettingType::U8: return 1;
    case SettingType::I16:
    case SettingType::U16: return 2;
    case SettingType::I32:
    case SettingType::U32: return 4;
    default: return 0;
  }
}

// FormatDecimal - a number as decimal text into out (at least 24 characters).
void FormatDecimal(int64_t value, char16_t* out) {
  char digits[24];
  // Negated as unsigned, so that even the lowest int64_t has a defined magnitude.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int n = 0;
  // The digits come out lowest first and are copied back in reverse: -25 gives "52", then "-25".
  // The test stands at the end so that 0 still yields one digit.
  do digits[n++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
  int k = 0;
  if (value < 0) out[k++] = u'-';
  while (n) out[k++] = static_cast<char16_t>(digits[--n]);
  out[k] = 0;
}

// FieldValueText - a numeric or bit setting as the decimal text its type is written in.
void FieldValueText(const SettingsSession* s, const SettingRow* row, char16_t* out) {
  const uint64_t raw = ReadSetting(s, row);
  const unsigned type = row->Type();
  int64_t value;
  // The signedness of the type decides the text of the same bits: 0xffffffff is "4294967295" as
  // U32 and "-1" as I32.
  switch (type) {
    case SettingType::U8:
    case SettingType::U16:
    case SettingType::U32: value = static_cast<uint32_t>(raw); break;  // "%u", "%lu"
    default: value = static_cast<int32_t>(static_cast<uint32_t>(raw)); break;  // "%d", "%ld"; bits as 0 or 1
  }
  FormatDecimal(value, out);
}

// The bits a number read from an INI keeps: its field's width for bits, its type's for numbers.
uint64_t KeepFieldBits(const SettingRow* row, int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  if (IsBitType(row->Type())) {
    const unsigned size = row->Size();
    // Cut to the field's width before the test for non-zero: 256 gives 0 in a one-byte field but 1
    // in a two-byte one.
    const uint64_t kept = size == 1 ? (v & 0xff) : size == 2 ? (v & 0xffff) : (v & 0xffffffffu);
    return kept ? 1 : 0;
  }
  // The low 32 bits keep a negative number's pattern, so -1 becomes 0xffffffff. Narrower types are
  // not cut here.
  return v & 0xffffffffu;
}

// A scratch text of the characters a field may need, on the stack when small.
class TextBuffer {
 public:
  explicit TextBuffer(uint32_t chars) : chars_(chars) {
    // Up to 1100 characters use the member array. Above that the block is allocated and get() may
    // be null, which callers must test.
    data_ = chars <= sizeof small_ / sizeof small_[0] ? small_
                                                       : static_cast<char16_t*>(AllocZero(chars * sizeof(char16_t)));
    // The member array starts uninitialised, so it is cleared to give an empty, ended text in both
    // cases.
    if (data_) std::memset(data_, 0, chars * sizeof(char16_t));
  }
  ~TextBuffer() {
    // Only an allocated block may go to FreeMem, as small_ is part of the object.
    if (data_ != small_) FreeMem(data_);
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  char16_t* get() const { return data_; }
  uint32_t chars() const { return chars_; }

 private:
  char16_t small_[1100];
  char16_t* data_;
  uint32_t chars_;
};

// IniRead - a key of the in-memory section or, without one, of the file; *found tells whether it was there.
void IniRead(const char16_t* iniPath, IniTextSection* text, const char16_t* section, const char16_t* key,
             const char16_t* defaultValue, char16_t* buffer, uint32_t capacity, bool* found) {
  // The in-memory section wins over the file: iniPath and section are then ignored, and *found is
  // its real answer.
  if (text) {
    IniTextGetString(key, defaultValue, buffer, capacity, text, found);
    return;
  }
  *found = true;
  // A snapshot that cannot answer falls through to the file. Neither path reports a missing key,
  // so *found stays true and a caller that must know has to recognise its own default.
  const IniSnapshot* snapshot = IniSnapshot::Current();
  if (snapshot && snapshot->Get(iniPath, section, key, defaultValue, buffer, capacity)) return;
  IniGetString(section, key, defaultValue, buffer, capacity, iniPath);
}

// A default that no present value can equal: more asterisks than the buffer takes.
bool IsAsteriskDefault(const char16_t* value, uint32_t capacity) {
  uint32_t n = 0;
  while (value[n] == u'*') ++n;
  // A default cut to the buffer fills all but the ending zero: with a capacity of 5, "****"
  // matches and "***" does not.
  return value[n] == 0 && n + 1 == capacity;
}

}  // namespace

int IsTextKeptWhenEmpty(uint32_t id) {
  return id == Setting::pdmCopyProtectChar || id == Setting::wdmAuthenticationUserName ? 1 : 0;
}

int ReadFieldFromPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row, int mode, const void* serverRecord) {
  if (!s || !s->work || !row) return 0;
  const char16_t* name = row->valueName;
  if (!name || !name[0]) return 1;
  DWORD type = 0, needed = 0;
  auto* valueName = const_cast<LPWSTR>(name);
  // A value of the print server's printer is copied into the local printer's data as it is read.
  auto fetch = [&](void* buffer, uint32_t size) {
    if (mode & kFieldModeServer) {
      auto* record = static_cast<ServerSettingsRecord*>(const_cast<void*>(serverRecord));
      const DWORD valueType = row->Id() == Setting::pdmLogging ? REG_DWORD : REG_BINARY;
      return CopyServerPrinterData(printer, name, &type, buffer, size, &needed, valueType, record) != 0;
    }
    // Unlike the INI snapshot, a current printer-data snapshot has the last word: a miss there is
    // a failed read and the spooler is not asked.
    if (const PrinterDataSnapshot* snapshot = PrinterDataSnapshot::Current())
      return snapshot->Fetch(printer, name, &type, buffer, size, &needed);
    return GetPrinterDataW(printer, valueName, &type, static_cast<LPBYTE>(buffer), size, &needed) == ERROR_SUCCESS;
  };
  if (IsBitType(row->Type())) {
    // A bit is stored as four bytes whatever its field's size. Starting from zero keeps the unread
    // bytes clear when the stored value is shorter, and any non-zero value counts as 1.
    uint32_t value = 0;
    if (!fetch(&value, 4)) return 0;
    WriteSetting(s, row, value ? 1 : 0);
    return 1;
  }
  const uint32_t size = row->Size();
  if (size == 0) return 0;
  uint8_t* buffer = s->work->fieldScratch;
  // A field larger than the session's scratch gets its own zeroed block, so both paths start from
  // zeros.
  if (size > sizeof s->work->fieldScratch) {
    buffer = static_cast<uint8_t*>(AllocZero(size));
    if (!buffer) return 0;
  } else {
    std::memset(buffer, 0, sizeof s->work->fieldScratch);  // a shorter value leaves zeros, never an older value
  }
  // A failed fetch skips the write, so the setting keeps its value, but the buffer is still
  // released below.
  const bool read = fetch(buffer, size);
  if (read) {
    // For address types the buffer's address is handed over in place of a number, so the buffer
    // must live until WriteSetting returns.
    if (IsAddressType(row->Type())) {
      WriteSetting(s, row, reinterpret_cast<uintptr_t>(buffer));
    } else {
      uint64_t value = 0;
      // Numbers are little-endian: the bytes 34 12 of a two-byte field become 0x1234. The copy
      // stops at eight bytes, the size of value.
      std::memcpy(&value, buffer, size < sizeof value ? size : sizeof value);
      WriteSetting(s, row, value);
    }
  }
  if (buffer != s->work->fieldScratch) FreeMem(buffer);
  return read ? 1 : 0;
}

int WriteFieldToPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row) {
  if (!s || !row) return 0;
  // ReadFieldFromPrinterData answers from the current snapshot, so the snapshot is told of the
  // change before the write.
  PrinterDataSnapshot::Changed();
  const char16_t* name = row->valueName;
  if (!name || !name[0]) return 1;
  const unsigned type = row->Type();
  auto* valueName = const_cast<LPWSTR>(name);
  if (IsBitType(type)) {
    uint32_t value = ReadSetting(s, row) ? 1 : 0;
    // Written as four bytes, the size ReadFieldFromPrinterData asks for when it reads a bit.
    return SetPrinterDataW(printer, valueName, ValueTypeOf(row), reinterpret_cast<LPBYTE>(&value), 4) == ERROR_SUCCESS;
  }
  if (const unsigned bytes = NumberBytes(type)) {
    const uint64_t value = ReadSetting(s, row);
    uint8_t little[4];
    // Lowest byte first, so that passing only the type's byte count keeps the low part: 0x1234 as
    // U16 sends 34 12.
    for (unsigned i = 0; i < 4; ++i) little[i] = static_cast<uint8_t>(value >> (8 * i));
    return SetPrinterDataW(printer, valueName, ValueTypeOf(row), little, bytes) == ERROR_SUCCESS;
  }
  uint8_t* field = GetSettingAddress(s, row);
  // A field without an address, or of a type that is neither bit, number nor address, is left
  // unwritten and counts as done.
  if (!field || !IsAddressType(type)) return 1;
  return SetPrinterDataW(printer, valueName, ValueTypeOf(row), field, row->Size()) == ERROR_SUCCESS;
}

int ReadFieldFromIni(SettingsSession* s, SettingRow* row, const char16_t* iniPath, IniTextSection* text,
                     const char16_t* section, const char16_t* key, bool* present) {
  bool found = false;
  // Sets *present on every way out, the early returns included. It refers to found, which is
  // declared before it and so outlives it, and reports the last value found had.
  struct Report {
    bool* out;
    const bool& value;
    ~Report() {
      if (out) *out = value;
    }
  } report{present, found};
  if (!s || !row) return 0;
  if (!key) key = row->valueName;
  if (!IsDriveLetterPath(iniPath) || !key || !key[0]) return 1;
  // The section matters only for a file; the in-memory text already stands for one section.
  if (!text && !section) section = row->desc->section ? row->desc->section : GetPrinterName(s);
  if (!text && !section) return 0;
  const unsigned type = row->Type();
  if (IsAddressType(type)) {
    const uint32_t size = row->Size();
    TextBuffer value(size ? size : 1);
    if (!value.get()) return 0;
    if (IsTextKeptWhenEmpty(row->Id())) {
      // Present but empty clears the setting; only a missing key leaves it as it was.
      TextBuffer asterisks(size + 10);
      if (!asterisks.get()) return 0;
      // Longer than the value buffer can take: for a size of 20, 29 asterisks are offered and at
      // most 19 fit. The buffer's tenth extra character stays zero and ends the text.
      for (uint32_t i = 0; i < size + 9; ++i) asterisks.get()[i] = u'*';
      IniRead(iniPath, text, section, key, asterisks.get(), value.get(), value.chars(), &found);
      // IniRead reports true for every file read, so the asterisks decide here: if the cut default
      // came back, the key is missing and the setting is kept.
      if (!text) found = !IsAsteriskDefault(value.get(), value.chars());
      if (!found) return 0;
    } else {
      IniRead(iniPath, text, section, key, u"", value.get(), value.chars(), &found);
      // For the other texts an empty value counts the same as a missing key, and the setting stays
      // as it was.
      if (!value.get()[0]) return 0;
    }
    WriteSettingString(s, row, value.get());
    return 1;
  }
  char16_t value[kNumberValueChars + 1];
  IniRead(iniPath, text, section, key, u"", value, kNumberValueChars + 1, &found);
  // The default is empty, so a missing key and an empty value both leave the number unchanged
  // instead of setting it to 0.
  if (!value[0]) return 0;
  WriteSetting(s, row, KeepFieldBits(row, ParseDecimalText(value)));
  return 1;
}

int WriteFieldToIni(SettingsSession* s, SettingRow* row, const char16_t* iniPath, IniSectionWriter* writer,
                    const char16_t* section, const char16_t* key) {
  if (!s || !row) return 0;
  if (!key) key = row->valueName;
  if (!IsDriveLetterPath(iniPath) || !key || !key[0]) return 1;
  if (!writer && !section) section = row->desc->section ? row->desc->section : GetPrinterName(s);
  if (!writer && !section) return 0;
  const unsigned type = row->Type();
  char16_t number[24];
  // One character more than the field leaves room for the ending zero. Numbers and bits use the
  // number array instead.
  TextBuffer text(IsAddressType(type) ? row->Size() + 1 : 1);
  const char16_t* value = number;
  if (IsAddressType(type)) {
    if (!text.get()) return 0;
    ReadSettingString(s, row, text.get());
    // A line break would end the value's line early and start another key of the caller's choosing.
    for (char16_t* p = text.get(); *p; ++p)
      if (*p == u'\r' || *p == u'\n') *p = u' ';
    value = text.get();
  } else {
    FieldValueText(s, row, number);
  }
  // With a writer, neither the section nor the path is used for the output, though the path must
  // still have passed the drive-letter test above.
  if (writer) return writer->AppendKey(key, value) ? 1 : 0;
  return IniWriteString(section, key, value, iniPath);
}

int WriteField(HANDLE printer, SettingsSession* s, SettingRow* row, const char16_t* iniPath) {
  if (!s || !row) return 0;
  const unsigned block = row->Block();
  // A printer-data row of any other block is not written at all, and the call still returns 1.
  const bool printerData = block == RecordBlock::None || block == RecordBlock::Device;
  if (printerData && row->storeKind == StoreKind::PrinterData) return WriteFieldToPrinterData(printer, s, row);
  if (row->storeKind == StoreKind::Ini) return WriteFieldToIni(s, row, iniPath ? iniPath : GetUserIniPath(s), nullptr);
  return 1;
}

// The initialisers save the row's name and type word before the body overwrites them. The row
// itself is changed, so everyone who uses it sees the lent form until Restore.
RowForm::RowForm(SettingRow* row, const char16_t* valueName, unsigned typeCode)
    : row_(row), valueName_(row ? row->valueName : nullptr), typeWord_(row ? row->typeWord : 0), lent_(row != nullptr) {
  if (!row) return;
  row->valueName = valueName;
  // The type code sits in bits 24 to 29 and the other bits stay: 0xC1000020 with code 6 becomes
  // 0xC6000020.
  row->typeWord = (row->typeWord & ~(0x3fu << 24)) | ((typeCode & 0x3fu) << 24);
}

RowForm::~RowForm() { Restore(); }

void RowForm::Restore() {
  // Makes a second call harmless, so the destructor after an early Restore does not overwrite
  // later changes to the row.
  if (!lent_) return;
  row_->valueName = valueName_;
  row_->typeWord = typeWord_;
  lent_ = false;
}

namespace {
// Both ends of a run are inclusive, and its length matches the bits of its type: 32 ids for U32, 8
// for U8.
constexpr LockGroup kLockGroups[] = {
    {Setting::pdmLockInfoLockInfo, Setting::pdmLockInfoLockInfo + 31, SettingType::U32, u"pdmLockInfo"},
    {Setting::pdmLock000InfoBitDefault, Setting::pdmLock000InfoBitDefault + 7, SettingType::U8, u"pdmLock000InfoBit"},
    {Setting::pdmLock001InfoBitColor, Setting::pdmLock001InfoBitColor + 7, SettingType::U8, u"pdmLock001InfoBit"},
};
// Pins the ids so that the runs stay adjacent without overlapping: 10386-10417, 10418-10425 and
// 10426-10433.
static_assert(Setting::pdmLockInfoLockInfo == 10386 && Setting::pdmLock000InfoBitDefault == 10418 &&
              Setting::pdmLock001InfoBitColor == 10426);
}  // namespace

const LockGroup* FindLockGroup(uint32_t id) {
  // The runs do not overlap, so the first match is the only one: 10420 finds the second group.
  for (const LockGroup& g : kLockGroups)
    if (id >= g.first && id <= g.last) return &g;
  return nullptr;
}

// Returns 1 only when the group's own value was read. A 0 also covers the case where the group was
// just built from its members, whether or not that write succeeded.
int TransferFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, int block, const LockGroup& group) {
  if (!s || !row) return 0;
  const bool fromIni = block == RecordBlock::Devmode || block == RecordBlock::Work;
  auto read = [&](SettingRow* r) {
    return fromIni ? ReadFieldFromIni(s, r, GetUserIniPath(s), nullptr) : ReadFieldFromPrinterData(printer, s, r, 0, nullptr);
  };
  {
    // The inner block ends the loan before the members are read. The group's first row is itself a
    // member and must have its own name and type back by then.
    RowForm form(row, group.valueName, group.typeCode);
    if (read(row)) return 1;
  }
  // No group value yet: its members' own values, then the group made from them for the next loads.
  for (uint32_t id = group.first; id <= group.last; ++id) {
    // Ids without a row or a value name are skipped. A member that cannot be read keeps the
    // session's value, which then goes into the group.
    SettingRow* member = FindSettingById(s, id);
    if (member && member->valueName) read(member);
  }
  WriteFieldGroup(printer, s, row, group);
  return 0;
}

int WriteFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, const LockGroup& group) {
  if (!s || !row) return 0;
  // Only the name and type code are lent, so WriteField still chooses the store by the row's own
  // block and store kind. Without a path, an INI row goes to the user's INI.
  RowForm form(row, group.valueName, group.typeCode);
  return WriteField(printer, s, row, nullptr);
}

int IsPrinterLevelItem(uint32_t id) {
  if (id < kSecondRunFirst || id > kSecondRunLast) return 0;
  if (id <= Setting::pdmServerLogCode + 10) return 0;  // 10001-10011
  return id == Setting::pdmPrnFuncAuthenticationMode || id == Setting::pdmPrnFuncAuthenticationSecureMode ? 0 : 1;
}

int IsCustomMediaEnabled(const SettingsSession* s) {
  // All three tests must pass, and a failed one ends the chain before the next is asked.
  return IsFeatureAvailable(s, FunctionGroup::CustomMedia, 0) && IsBuildFeature(BuildFeature::CustomMedia) &&
                 IsModelFeature(s, kModelFeatureCustomMedia)
             ? 1
             : 0;
}

int IsCustomMediaItem(const SettingsSession* s, uint32_t id) {
  // The id range is tested first, so the feature tests run only for ids inside it.
  return id >= Setting::wdmCustomMediaDataNum && id <= Setting::wdmMedia16NameCharSet && IsCustomMediaEnabled(s) ? 1
                                                                                                                : 0;
}

}  // namespace hlcs::core
