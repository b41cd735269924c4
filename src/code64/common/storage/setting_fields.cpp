// One setting read from or written to printer data or an INI file; lock groups; device-configuration item tests.
#include "storage/setting_fields.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/memory.h"
#include "record/access.h"
#include "record/features.h"
#include "record/setting_ids.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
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
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int n = 0;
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
    const uint64_t kept = size == 1 ? (v & 0xff) : size == 2 ? (v & 0xffff) : (v & 0xffffffffu);
    return kept ? 1 : 0;
  }
  return v & 0xffffffffu;
}

// A scratch text of the characters a field may need, on the stack when small.
class TextBuffer {
 public:
  explicit TextBuffer(uint32_t chars) : chars_(chars) {
    data_ = chars <= sizeof small_ / sizeof small_[0] ? small_
                                                       : static_cast<char16_t*>(AllocZero(chars * sizeof(char16_t)));
    if (data_) std::memset(data_, 0, chars * sizeof(char16_t));
  }
  ~TextBuffer() {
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
  if (text) {
    IniTextGetString(key, defaultValue, buffer, capacity, text, found);
    return;
  }
  *found = true;
  const IniSnapshot* snapshot = IniSnapshot::Current();
  if (snapshot && snapshot->Get(iniPath, section, key, defaultValue, buffer, capacity)) return;
  IniGetString(section, key, defaultValue, buffer, capacity, iniPath);
}

// A default that no present value can equal: more asterisks than the buffer takes.
bool IsAsteriskDefault(const char16_t* value, uint32_t capacity) {
  uint32_t n = 0;
  while (value[n] == u'*') ++n;
  return value[n] == 0 && n + 1 == capacity;
}

}  // namespace

bool IsDriveLetterPath(const char16_t* path) { return path && path[0] && path[1] == u':'; }

int IsTextKeptWhenEmpty(uint32_t id) {
  return id == Setting::pdmCopyProtectChar || id == Setting::wdmAuthenticationUserName ? 1 : 0;
}

namespace {

// In the static TLS block: the modules that link the core are loaded and unloaded at run time, and a dynamic TLS
// block left behind by an unloaded module makes the leak checker fault at exit.
__attribute__((tls_model("initial-exec"))) thread_local const PrinterDataSnapshot* t_snapshot = nullptr;

// Value names match without regard to ASCII case, as the spooler matches them.
std::u16string FoldName(const char16_t* name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

}  // namespace

// The block a listing is first asked into: a printer's driver data usually fits, so one spooler call lists it.
constexpr DWORD kFirstListingBytes = 32 * 1024;

struct PrinterDataSnapshot::Impl {
  HANDLE printer = nullptr;
  // The listing: PRINTER_ENUM_VALUESW entries, then their names and data (not zero-filled: the spooler fills it).
  std::unique_ptr<uint8_t[]> bytes;
  DWORD size = 0;
  std::unordered_map<std::u16string, const PRINTER_ENUM_VALUESW*> byName;
  bool stale = false;
};

PrinterDataSnapshot::PrinterDataSnapshot(HANDLE printer) : impl_(nullptr), outer_(t_snapshot) {
  auto impl = std::make_unique<Impl>();
  impl->printer = printer;
  DWORD count = 0, needed = kFirstListingBytes;
  DWORD rc = ERROR_MORE_DATA;
  // Asked into a first block, then at the size the spooler names; another process may add a value between the
  // sizing answer and the listing: ask again a few times.
  for (int attempt = 0; attempt < 5 && rc == ERROR_MORE_DATA; ++attempt) {
    if (needed > impl->size) {
      impl->bytes.reset(new (std::nothrow) uint8_t[needed]);
      impl->size = impl->bytes ? needed : 0;
      if (!impl->bytes) return;  // rows ask the spooler one by one
    }
    rc = EnumPrinterDataExW(printer, u"PrinterDriverData", impl->bytes.get(), impl->size, &needed, &count);
  }
  if (rc == ERROR_FILE_NOT_FOUND) {
    count = 0;  // no values: every row reads as missing
  } else if (rc != ERROR_SUCCESS) {
    return;  // rows ask the spooler one by one
  }
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(impl->bytes.get());
  for (DWORD i = 0; i < count; ++i) impl->byName.emplace(FoldName(values[i].pValueName), &values[i]);
  impl_ = impl.release();
  t_snapshot = this;
}

PrinterDataSnapshot::~PrinterDataSnapshot() {
  if (!impl_) return;
  t_snapshot = outer_;
  delete impl_;
}

const PrinterDataSnapshot* PrinterDataSnapshot::Current() { return t_snapshot; }

void PrinterDataSnapshot::Changed() {
  if (t_snapshot) t_snapshot->impl_->stale = true;
}

bool PrinterDataSnapshot::Fetch(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size,
                                DWORD* needed) const {
  if (printer != impl_->printer || impl_->stale) {
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(buffer), size, needed) ==
           ERROR_SUCCESS;
  }
  auto it = impl_->byName.find(FoldName(name));
  if (it == impl_->byName.end()) return false;
  const PRINTER_ENUM_VALUESW& v = *it->second;
  *type = v.dwType;
  *needed = v.cbData;
  if (size < v.cbData) return false;
  if (v.cbData) std::memcpy(buffer, v.pData, v.cbData);
  return true;
}

DWORD PrinterDataSnapshot::Read(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size,
                                DWORD* needed) const {
  if (printer != impl_->printer || impl_->stale)
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(buffer), size, needed);
  DWORD rc = ERROR_SUCCESS;
  auto it = impl_->byName.find(FoldName(name));
  if (it == impl_->byName.end()) {
    rc = ERROR_FILE_NOT_FOUND;
  } else {
    const PRINTER_ENUM_VALUESW& v = *it->second;
    *type = v.dwType;
    *needed = v.cbData;
    if (size < v.cbData || (!buffer && v.cbData)) rc = ERROR_MORE_DATA;
    else if (v.cbData) std::memcpy(buffer, v.pData, v.cbData);
  }
  SetLastError(rc);
  return rc;
}

namespace {

__attribute__((tls_model("initial-exec"))) thread_local const IniSnapshot* t_iniSnapshot = nullptr;

constexpr uint32_t kIniSectionChars = 261;
// The largest section listing taken whole: a larger section is read key by key.
constexpr size_t kMaxSectionListChars = 1u << 20;

// Profile key names match as the profile functions match them: letters of the Latin-1 range without regard to case.
std::u16string FoldProfileName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
  return out;
}

// A section's listing and its entries by folded key. Walks share one parse of a listing while its text is the same.
struct ParsedSection {
  std::u16string list;  // the section's "key=value" entries, each ended by a zero
  std::unordered_map<std::u16string, std::u16string_view> values;  // folded key: the first entry's value
};

std::shared_ptr<const ParsedSection> ParseSection(std::u16string_view text) {
  auto parsed = std::make_shared<ParsedSection>();
  parsed->list.assign(text);
  std::u16string_view rest(parsed->list);
  while (!rest.empty()) {
    const size_t end = rest.find(u'\0');
    const std::u16string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
    if (entry.empty()) continue;
    const size_t eq = entry.find(u'=');
    std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view() : entry.substr(eq + 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    parsed->values.emplace(FoldProfileName(entry.substr(0, eq)), value);
  }
  return parsed;
}

// Whether two listings are the same text: compared as bytes, a whole listing at a time.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Whether a kept name is the same as a terminated text, in one walk over both.
bool SameAsText(const std::u16string& kept, const char16_t* text) {
  for (size_t i = 0; i < kept.size(); ++i)
    if (text[i] != kept[i] || text[i] == 0) return false;
  return text[kept.size()] == 0;
}

// The last parse of each file's sections, keyed by path and section name. Every walk still lists the section; a
// listing that differs from the kept one in any character is parsed anew, so a kept parse never answers for
// other text.
class ParsedSections {
 public:
  std::shared_ptr<const ParsedSection> Get(const std::u16string& key, std::u16string_view text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = kept_.find(key);
      if (it != kept_.end() && SameText(it->second->list, text)) return it->second;
    }
    std::shared_ptr<const ParsedSection> parsed = ParseSection(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kKeptSections && !kept_.count(key)) kept_.clear();
    kept_[key] = parsed;
    return parsed;
  }

 private:
  static constexpr size_t kKeptSections = 32;
  std::mutex mutex_;
  std::unordered_map<std::u16string, std::shared_ptr<const ParsedSection>> kept_;
};

ParsedSections& KeptParses() {
  static ParsedSections kept;
  return kept;
}

}  // namespace

struct IniSnapshot::Impl {
  struct Section {
    std::u16string name;  // as asked for
    bool listed = false;  // false: read key by key
    std::shared_ptr<const ParsedSection> parsed;
  };
  std::u16string path;
  std::vector<std::unique_ptr<Section>> sections;
  bool stale = false;

  const Section* Load(const char16_t* name) {
    for (const auto& section : sections)
      if (SameAsText(section->name, name)) return section.get();
    auto section = std::make_unique<Section>();
    section->name = name;
    char16_t sane[kIniSectionChars];
    if (SanitiseIniSection(name, sane, kIniSectionChars)) {
      size_t size = 4096;
      auto list = std::make_unique_for_overwrite<char16_t[]>(size);
      for (;;) {
        const DWORD n = GetPrivateProfileSectionW(sane, list.get(), static_cast<DWORD>(size), path.c_str());
        // A listing that does not fit comes back cut at two characters short of the buffer.
        if (n + 2 != size) {
          std::u16string key = path;
          key.push_back(0);
          key += sane;
          section->parsed = KeptParses().Get(key, std::u16string_view(list.get(), n));
          section->listed = true;
          break;
        }
        if (size >= kMaxSectionListChars) break;
        size *= 4;
        list = std::make_unique_for_overwrite<char16_t[]>(size);
      }
    }
    sections.push_back(std::move(section));
    return sections.back().get();
  }
};

IniSnapshot::IniSnapshot(const char16_t* iniPath) : impl_(nullptr), outer_(t_iniSnapshot) {
  if (!IsDriveLetterPath(iniPath)) return;
  impl_ = new (std::nothrow) Impl;
  if (!impl_) return;
  impl_->path = iniPath;
  t_iniSnapshot = this;
}

IniSnapshot::~IniSnapshot() {
  if (!impl_) return;
  t_iniSnapshot = outer_;
  delete impl_;
}

const IniSnapshot* IniSnapshot::Current() { return t_iniSnapshot; }

void IniSnapshot::Changed() {
  for (const IniSnapshot* s = t_iniSnapshot; s; s = s->outer_) s->impl_->stale = true;
}

bool IniSnapshot::Get(const char16_t* iniPath, const char16_t* section, const char16_t* key,
                      const char16_t* defaultValue, char16_t* buffer, uint32_t capacity) const {
  if (!impl_ || impl_->stale || !iniPath || !section || !key || !buffer || capacity == 0 ||
      !SameAsText(impl_->path, iniPath))
    return false;
  const Impl::Section* listed = impl_->Load(section);
  if (!listed->listed) return false;
  std::u16string_view value;
  const auto& values = listed->parsed->values;
  auto it = values.find(FoldProfileName(key));
  if (it != values.end()) {
    value = it->second;
  } else {
    if (defaultValue) value = defaultValue;
    while (!value.empty() && value.back() == u' ') value.remove_suffix(1);
  }
  const size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
  if (n) std::memcpy(buffer, value.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return true;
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
    if (const PrinterDataSnapshot* snapshot = PrinterDataSnapshot::Current())
      return snapshot->Fetch(printer, name, &type, buffer, size, &needed);
    return GetPrinterDataW(printer, valueName, &type, static_cast<LPBYTE>(buffer), size, &needed) == ERROR_SUCCESS;
  };
  if (IsBitType(row->Type())) {
    uint32_t value = 0;
    if (!fetch(&value, 4)) return 0;
    WriteSetting(s, row, value ? 1 : 0);
    return 1;
  }
  const uint32_t size = row->Size();
  if (size == 0) return 0;
  uint8_t* buffer = s->work->fieldScratch;
  if (size > sizeof s->work->fieldScratch) {
    buffer = static_cast<uint8_t*>(AllocZero(size));
    if (!buffer) return 0;
  } else {
    std::memset(buffer, 0, sizeof s->work->fieldScratch);  // a shorter value leaves zeros, never an older value
  }
  const bool read = fetch(buffer, size);
  if (read) {
    if (IsAddressType(row->Type())) {
      WriteSetting(s, row, reinterpret_cast<uintptr_t>(buffer));
    } else {
      uint64_t value = 0;
      std::memcpy(&value, buffer, size < sizeof value ? size : sizeof value);
      WriteSetting(s, row, value);
    }
  }
  if (buffer != s->work->fieldScratch) FreeMem(buffer);
  return read ? 1 : 0;
}

int WriteFieldToPrinterData(HANDLE printer, SettingsSession* s, SettingRow* row) {
  if (!s || !row) return 0;
  PrinterDataSnapshot::Changed();
  const char16_t* name = row->valueName;
  if (!name || !name[0]) return 1;
  const unsigned type = row->Type();
  auto* valueName = const_cast<LPWSTR>(name);
  if (IsBitType(type)) {
    uint32_t value = ReadSetting(s, row) ? 1 : 0;
    return SetPrinterDataW(printer, valueName, ValueTypeOf(row), reinterpret_cast<LPBYTE>(&value), 4) == ERROR_SUCCESS;
  }
  if (const unsigned bytes = NumberBytes(type)) {
    const uint64_t value = ReadSetting(s, row);
    uint8_t little[4];
    for (unsigned i = 0; i < 4; ++i) little[i] = static_cast<uint8_t>(value >> (8 * i));
    return SetPrinterDataW(printer, valueName, ValueTypeOf(row), little, bytes) == ERROR_SUCCESS;
  }
  uint8_t* field = GetSettingAddress(s, row);
  if (!field || !IsAddressType(type)) return 1;
  return SetPrinterDataW(printer, valueName, ValueTypeOf(row), field, row->Size()) == ERROR_SUCCESS;
}

int ReadFieldFromIni(SettingsSession* s, SettingRow* row, const char16_t* iniPath, IniTextSection* text,
                     const char16_t* section, const char16_t* key, bool* present) {
  bool found = false;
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
      for (uint32_t i = 0; i < size + 9; ++i) asterisks.get()[i] = u'*';
      IniRead(iniPath, text, section, key, asterisks.get(), value.get(), value.chars(), &found);
      if (!text) found = !IsAsteriskDefault(value.get(), value.chars());
      if (!found) return 0;
    } else {
      IniRead(iniPath, text, section, key, u"", value.get(), value.chars(), &found);
      if (!value.get()[0]) return 0;
    }
    WriteSettingString(s, row, value.get());
    return 1;
  }
  char16_t value[16];
  IniRead(iniPath, text, section, key, u"", value, 16, &found);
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
  if (writer) return writer->AppendKey(key, value) ? 1 : 0;
  return IniWriteString(section, key, value, iniPath);
}

int WriteField(HANDLE printer, SettingsSession* s, SettingRow* row, const char16_t* iniPath) {
  if (!s || !row) return 0;
  const unsigned block = row->Block();
  const bool printerData = block == RecordBlock::None || block == RecordBlock::Device;
  if (printerData && row->storeKind == StoreKind::PrinterData) return WriteFieldToPrinterData(printer, s, row);
  if (row->storeKind == StoreKind::Ini) return WriteFieldToIni(s, row, iniPath ? iniPath : GetUserIniPath(s), nullptr);
  return 1;
}

RowForm::RowForm(SettingRow* row, const char16_t* valueName, unsigned typeCode)
    : row_(row), valueName_(row ? row->valueName : nullptr), typeWord_(row ? row->typeWord : 0), lent_(row != nullptr) {
  if (!row) return;
  row->valueName = valueName;
  row->typeWord = (row->typeWord & ~(0x3fu << 24)) | ((typeCode & 0x3fu) << 24);
}

RowForm::~RowForm() { Restore(); }

void RowForm::Restore() {
  if (!lent_) return;
  row_->valueName = valueName_;
  row_->typeWord = typeWord_;
  lent_ = false;
}

namespace {
constexpr LockGroup kLockGroups[] = {
    {Setting::pdmLockInfoLockInfo, Setting::pdmLockInfoLockInfo + 31, SettingType::U32, u"pdmLockInfo"},
    {Setting::pdmLock000InfoBitDefault, Setting::pdmLock000InfoBitDefault + 7, SettingType::U8, u"pdmLock000InfoBit"},
    {Setting::pdmLock001InfoBitColor, Setting::pdmLock001InfoBitColor + 7, SettingType::U8, u"pdmLock001InfoBit"},
};
static_assert(Setting::pdmLockInfoLockInfo == 10386 && Setting::pdmLock000InfoBitDefault == 10418 &&
              Setting::pdmLock001InfoBitColor == 10426);
}  // namespace

const LockGroup* FindLockGroup(uint32_t id) {
  for (const LockGroup& g : kLockGroups)
    if (id >= g.first && id <= g.last) return &g;
  return nullptr;
}

int TransferFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, int block, const LockGroup& group) {
  if (!s || !row) return 0;
  const bool fromIni = block == RecordBlock::Devmode || block == RecordBlock::Work;
  auto read = [&](SettingRow* r) {
    return fromIni ? ReadFieldFromIni(s, r, GetUserIniPath(s), nullptr) : ReadFieldFromPrinterData(printer, s, r, 0, nullptr);
  };
  {
    RowForm form(row, group.valueName, group.typeCode);
    if (read(row)) return 1;
  }
  // No group value yet: its members' own values, then the group made from them for the next loads.
  for (uint32_t id = group.first; id <= group.last; ++id) {
    SettingRow* member = FindSettingById(s, id);
    if (member && member->valueName) read(member);
  }
  WriteFieldGroup(printer, s, row, group);
  return 0;
}

int WriteFieldGroup(HANDLE printer, SettingsSession* s, SettingRow* row, const LockGroup& group) {
  if (!s || !row) return 0;
  RowForm form(row, group.valueName, group.typeCode);
  return WriteField(printer, s, row, nullptr);
}

int IsPrinterLevelItem(uint32_t id) {
  if (id < kSecondRunFirst || id > kSecondRunLast) return 0;
  if (id <= Setting::pdmServerLogCode + 10) return 0;  // 10001-10011
  return id == Setting::pdmPrnFuncAuthenticationMode || id == Setting::pdmPrnFuncAuthenticationSecureMode ? 0 : 1;
}

int IsCustomMediaEnabled(const SettingsSession* s) {
  return IsFeatureAvailable(s, FunctionGroup::CustomMedia, 0) && IsBuildFeature(BuildFeature::CustomMedia) &&
                 IsModelFeature(s, kModelFeatureCustomMedia)
             ? 1
             : 0;
}

int IsCustomMediaItem(const SettingsSession* s, uint32_t id) {
  return id >= Setting::wdmCustomMediaDataNum && id <= Setting::wdmMedia16NameCharSet && IsCustomMediaEnabled(s) ? 1
                                                                                                                : 0;
}

}  // namespace hlcs::core
