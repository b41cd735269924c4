// Settings files: the section transfer with its filters and header, the printer-item keys, the printer-items
// file, and the restore and save around them.
#include "storage/settings_files.h"

#include <cstring>
#include <iterator>
#include <optional>

#include "base/memory.h"
#include "base/wide_text.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "storage/bidi_flag.h"
#include "storage/expand.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_name_loan.h"
#include "storage/setting_fields.h"
#include "storage/storage_services.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

using namespace FileFlag;

constexpr uint32_t kLastFileRow = 1249;  // the rows a settings file holds without PrinterItems
constexpr uint32_t kNoVersion = 0xffff;
constexpr char16_t kRsdSection[] = u"HLCSRsdSection";
constexpr char16_t kPrinterItemsFile[] = u"TV00C172.txt";
constexpr char16_t kPrinterItemsSection[] = u"HLCSPrnSection";
// Messages of the user-interface library: the file does not fit this printer; a locked setting differs.
constexpr UINT kMessageFileRefused = 10023;
constexpr UINT kMessageLockedSettingDiffers = 12041;

bool InRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

// Group fields of a session row's flag word (the static group bits sit at bits 2-9).
constexpr uint16_t kPresetGroup = 0x0c << 2, kQualityGroup = 0x30 << 2, kStampGroup = 0xc0 << 2;
constexpr uint16_t kStampMember = 0x40 << 2;

// Job passwords and stored file names: never written to any file.
bool IsJobSecret(uint32_t id) {
  return id == Setting::pdmJOBPassword || id == Setting::pdmStoredPassword ||
         InRange(id, Setting::pdmPausePrintFileName, Setting::pdmSavePrintPassword) ||
         InRange(id, Setting::pdmDiskSpace, Setting::pdmPrintAndSaveFileName);
}
// Authentication passwords and network keys: never transferred.
bool IsAuthenticationSecret(uint32_t id) {
  return InRange(id, Setting::wdmAuthenticationPassword, Setting::wdmChkAuthenticationNetworkKey);
}
// The header and state bytes of the private part and the work fields that are never transferred.
bool IsNeverTransferred(uint32_t id) { return InRange(id, Setting::pdmIniFileName, 914); }
bool IsNotification(uint32_t id) {
  return id == Setting::pdmFunc2SelectJobComplete || id == Setting::pdmFunc2SelectJobErr ||
         id == Setting::pdmSupportFunc2SelectJobComplete || id == Setting::pdmSupportFunc2SelectJobErr;
}
bool IsWatermarkLine(uint32_t id) { return InRange(id, Setting::wdmWmLinePitch, Setting::wdmWmSecretPattern); }

// SectionFor - the transfer's section name, sanitised; false when it does not fit.
bool SectionFor(SettingsSession* s, uint32_t flags, char16_t* out) {
  const bool reading = flags & Read;
  const char16_t* name;
  if ((flags & LanguageSection) && reading) name = GetLanguageSection(s);
  else if (flags & LanguageSection) name = GetPrinterName(s);
  else if ((flags & LanguageRead) && reading) name = GetLanguageSection(s);
  else if (flags & RsdSection) name = kRsdSection;
  else name = GetPrinterName(s);
  return name && SanitiseIniSection(name, out, kPrinterNameChars);
}

// KeyOf - the key of a row in a settings file: its field name, or the decimal id of a public setting without
// one; none for every other row.
const char16_t* KeyOf(const SettingRow* row, char16_t* buffer) {
  if (row->desc->name) return row->desc->name;
  const uint32_t id = row->Id();
  if (id < 1 || id > 34) return nullptr;
  hlcs_snwprintf(buffer, 8, u"%u", id);
  return buffer;
}

void AppendNumber(IniSectionWriter* writer, const char16_t* key, int64_t value, bool* ok) {
  char16_t text[24];
  hlcs_snwprintf(text, 24, u"%lld", static_cast<long long>(value));
  if (!writer->AppendKey(key, text)) *ok = false;
}

void ShowWarning(SettingsSession* s, UINT message, const char16_t* path) {
  if (auto show = CurrentVariant().showWarningWithText) show(s, nullptr, message, path);
}

// RunModuleWalkEvent - event SettingsFileWalk with {f, path}.
void NotifyFileWalk(SettingsSession* s, uint32_t f, const char16_t* path) {
  uint64_t parameter[2] = {f, reinterpret_cast<uintptr_t>(path)};
  NotifyModules(s, ModuleEvent::SettingsFileWalk, parameter);
}

// The header of a settings file, read from its section in this order (each key moves the reader's cursor).
struct HeaderKeys {
  uint32_t version, machine, language;
};
HeaderKeys ReadHeaderKeys(IniTextSection* text) {
  HeaderKeys h{};
  h.version = static_cast<uint32_t>(IniTextGetInt(u"RstVersion", kNoVersion, text));
  h.machine = static_cast<uint32_t>(IniTextGetInt(u"RstMachine", kNoVersion, text));
  h.language = static_cast<uint32_t>(IniTextGetInt(u"RstLanguage", kNoVersion, text));
  return h;
}

// CheckHeader - CheckSettingsFileHeader; *converted (when given) is set when the model's conversion ran.
int CheckHeader(SettingsSession* s, const char16_t* path, uint32_t flags, IniTextSection* text,
                IniSectionWriter* writer, int sameMajor, bool* converted);

// The rows that each transfer flag selects, in the walk's order.
class RowFilter {
 public:
  explicit RowFilter(SettingsSession* s, uint32_t f) : s_(s), f_(f), reading_(f & Read) {}

  // Next - the row to transfer for table row i (possibly another row), none to pass over it; *end when the walk
  // is over.
  SettingRow* Next(SettingRow* row, bool* end) {
    const uint32_t id = row->Id();
    if (!(f_ & PrinterItems) && (id < 1 || id > kLastFileRow)) return nullptr;
    if (IsNeverTransferred(id)) return nullptr;
    if ((f_ & Preset) && (reading_ || (f_ & (LanguageSection | DriverSection))) && !(row->flags & kPresetGroup))
      return nullptr;
    if ((f_ & Quality) && !(row->flags & kQualityGroup)) return nullptr;
    if (f_ & Stamp) {
      if (IsWatermarkLine(id) && !CurrentVariant().stampKeepsWatermarkLines) row->flags |= kStampMember;
      if (!(row->flags & kStampGroup)) return nullptr;
    } else if (!reading_ && IsWatermarkLine(id)) {
      return nullptr;
    }
    if ((f_ & LanguageRead) && id <= 5) return nullptr;
    if (f_ & (SourceSize | CustomSize)) {
      if (replaced_ == 5) {
        *end = true;
        return nullptr;
      }
      // A custom size's section holds the edit fields' keys; the source set is read from the same keys.
      keyRow_ = FindSettingById(s_, Setting::wdmFreeSizeName + replaced_);
      const uint32_t first = (f_ & SourceSize) ? Setting::wdmSrcFreeSizeName : Setting::wdmFreeSizeName;
      row = FindSettingById(s_, first + replaced_++);
      if (!row) return nullptr;
    } else {
      keyRow_ = row;
    }
    return Passes(row) ? row : nullptr;
  }
  // KeyRow - the row whose key the last row given by Next is transferred under.
  const SettingRow* KeyRow() const { return keyRow_; }

 private:
  bool Passes(SettingRow* row) {
    const uint32_t id = row->Id();
    uint64_t ask[2] = {reinterpret_cast<uintptr_t>(row), 0};
    NotifyModules(s_, ModuleEvent::SettingsFile, ask);
    if (ask[1] == 1) return false;
    if ((f_ & WorkBlock) && row->Block() != RecordBlock::Work) return false;
    if ((f_ & PrinterItems) && !IsPrinterLevelItem(id) && !IsCustomMediaItem(s_, id)) return false;
    if (f_ == Read && (id <= 5 || IsNeverTransferred(id) || InRange(id, 1250, Setting::wdmMedia16NameCharSet) ||
                       InRange(id, kSecondRunFirst, kSecondRunLast) || id == Setting::pdmJOBPassword ||
                       id == Setting::pdmStoredPassword || InRange(id, 608, 610) || id == 682 || id == 683 ||
                       id == Setting::pdmSupportFunc2SelectJobComplete || id == Setting::pdmSupportFunc2SelectJobErr))
      return false;
    if ((f_ & RsdSection) && !(row->flags & kPresetGroup)) return false;
    if (IsAuthenticationSecret(id)) return false;
    if ((f_ & LanguageRead) && IsNotification(id)) return false;
    if (IsFeatureAvailable(s_, FunctionGroup::AdminLock, 0) && InRange(id, Setting::wdmLock000Info, 1216)) return false;
    // Every write, whatever the group: job passwords and stored file names stay out of files.
    if (!reading_ && IsJobSecret(id)) return false;
    return true;
  }

  SettingsSession* s_;
  uint32_t f_;
  bool reading_;
  uint32_t replaced_ = 0;
  const SettingRow* keyRow_ = nullptr;
};

// One section read or written: the file's text (read once) or the section built in memory.
class SectionTransfer {
 public:
  SectionTransfer(SettingsSession* s, const char16_t* path, uint32_t flags, const IniText* text)
      : s_(s), path_(path), f_(flags), reading_(flags & Read), text_(text) {}
  ~SectionTransfer() { FreeIniText(&own_); }
  SectionTransfer(const SectionTransfer&) = delete;
  SectionTransfer& operator=(const SectionTransfer&) = delete;

  // Run - the header, the key-setting check and the walk; the load result tells a refusal.
  int Run();
  // Finish - a written section into the file (one call), then the modules' walk event; the answer.
  int Finish(int answer);

  IniTextSection* body() { return &body_; }
  IniSectionWriter* writer() { return &writer_; }
  const char16_t* section() const { return section_; }
  const char16_t* path() const { return path_; }
  bool stopped() const { return stopped_; }
  // converted - whether the header check ran the model's conversion, which may write files.
  bool converted() const { return converted_; }

 private:
  int Walk();

  SettingsSession* s_;
  const char16_t* path_;
  uint32_t f_;
  bool reading_;
  const IniText* text_;
  IniText own_;
  IniTextSection body_;
  IniKeyIndex index_;
  IniSectionWriter writer_;
  char16_t section_[kPrinterNameChars] = {};
  bool stopped_ = false;  // refused or unreadable: nothing more is done
  bool converted_ = false;
};

int SectionTransfer::Run() {
  SetLoadResult(s_, LoadResult::Loaded);
  stopped_ = true;
  if (!IsDriveLetterPath(path_) || !SectionFor(s_, f_, section_)) return 0;
  if (reading_) {
    if (!text_) {
      own_ = LoadIniText(path_, 0);
      text_ = &own_;
    }
    if (!text_->text) {
      SetLoadResult(s_, LoadResult::Unreadable);
      return 0;
    }
    body_ = FindIniTextSection(section_, *text_);
    // One pass over the section's lines, so that each of the walk's keys costs one probe, present or not.
    if (index_.Build(body_)) body_.index = &index_;
  }
  if (!CheckHeader(s_, path_, f_, reading_ ? &body_ : nullptr, reading_ ? nullptr : &writer_, 1, &converted_)) {
    SetLoadResult(s_, LoadResult::HeaderRefused);
    return 1;
  }
  if (f_ == Read && IsFeatureAvailable(s_, FunctionGroup::AdminLock, 0)) {
    const StorageServices* services = ServicesOf(s_);
    if (services && services->isAnyAdminLockSet && services->isAnyAdminLockSet(s_) &&
        !CheckSettingsFileKeyItems(s_, path_, section_)) {
      SetLoadResult(s_, LoadResult::LockRefused);
      return 0;
    }
  }
  stopped_ = false;
  return Walk();
}

int SectionTransfer::Walk() {
  int answer = 1;
  RowFilter filter(s_, f_);
  char16_t number[8];
  for (int i = 0; i < kSettingCount; ++i) {
    bool end = false;
    SettingRow* row = filter.Next(&s_->rows[i], &end);
    if (end) break;
    if (!row) continue;
    const char16_t* key = KeyOf(filter.KeyRow(), number);
    if (!key) continue;
    if (reading_) {
      bool present = false;
      // A section the file lacks has none of its keys: nothing to look up.
      if (body_.body) ReadFieldFromIni(s_, row, path_, &body_, nullptr, key, &present);
      // A key that no save writes is not missing from a file.
      if (!present && !IsJobSecret(row->Id()) && ((f_ & Stamp) || !IsWatermarkLine(row->Id()))) answer = 0;
      if (f_ == Read && row->Id() == Setting::pdmPresetNo) SetSetting(s_, Setting::pdmPresetNo, 255);
    } else if (!WriteFieldToIni(s_, row, path_, &writer_, nullptr, key)) {
      answer = 0;
    }
  }
  if (f_ == Write) SavePrinterItemsFile(s_, path_, LanguageRead);
  return answer;
}

int SectionTransfer::Finish(int answer) {
  if (stopped_) return answer;
  if (!reading_) {
    // The profile cache first, so that the section replaces what is really in the file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_);
    char16_t* list = writer_.ToSectionList();
    if (!list || !WritePrivateProfileSectionW(section_, list, path_)) answer = 0;
    FreeMem(list);
  }
  NotifyFileWalk(s_, f_, path_);
  return answer;
}

// TransferPrinterItems - the printer-item keys in the transfer's section: read into printer data by a plain
// restore (when the printer's data may be written), appended by a plain save.
int TransferPrinterItems(SectionTransfer& t, SettingsSession* s, HANDLE printer, uint32_t f) {
  static constexpr uint32_t kAuthentication[] = {Setting::pdmPrnFuncAuthenticationMode,
                                                 Setting::pdmPrnFuncAuthenticationSecureMode};
  int answer = 1;
  if (f == Read) {
    if (!RewriteBidiFlag(s)) return 1;
    bool failed = false;
    for (uint32_t id : kAuthentication) {
      SettingRow* row = FindSettingById(s, id);
      bool present = false;
      if (t.body()->body && row) ReadFieldFromIni(s, row, t.path(), t.body(), nullptr, row->desc->name, &present);
      if (!present) failed = true;
      if (failed || !WriteFieldToPrinterData(printer, s, row)) answer = 0;
    }
    return failed ? 0 : answer;
  }
  if (f != Write) return 1;
  bool ok = true;
  for (uint32_t id : kAuthentication) {
    SettingRow* row = FindSettingById(s, id);
    if (!row || !WriteFieldToIni(s, row, t.path(), t.writer(), nullptr, row->desc->name)) ok = false;
  }
  if (IsFeatureAvailable(s, FunctionGroup::AdminLock, 0)) {
    const StorageServices* services = ServicesOf(s);
    const bool anyLock = services && services->isAnyAdminLockSet && services->isAnyAdminLockSet(s);
    AppendNumber(t.writer(), GetSettingName(s, Setting::pdmLockInfoLockInfo), anyLock ? 1 : 0, &ok);
    for (uint32_t id = Setting::pdmLock000InfoBitDefault; id <= Setting::pdmLockDstResolutionBoth; ++id) {
      SettingRow* row = FindSettingById(s, id);
      if (row && row->desc->name && !WriteFieldToIni(s, row, t.path(), t.writer(), nullptr, row->desc->name)) ok = false;
    }
  }
  return ok ? answer : 0;
}

// The settings a whole-settings restore never takes from a file.
struct KeptSpecials {
  uint32_t value[16];
  void Keep(const SettingsSession* s) {
    for (uint32_t k = 0; k < 16; ++k) value[k] = static_cast<uint32_t>(GetSetting(s, Setting::wdmSpecial1 + k));
  }
  void PutBack(SettingsSession* s) const {
    for (uint32_t k = 0; k < 16; ++k) SetSetting(s, Setting::wdmSpecial1 + k, value[k]);
  }
};

// The media-type settings that may hold a custom medium (1025-1040), which a file never names.
constexpr uint32_t kMediaTypeIds[] = {Setting::dmMediaType,         Setting::pdmMediaType,
                                      Setting::pdmCoverMediaType,   Setting::pdmBackCoverMediaType,
                                      Setting::pdmMPInputMediaType, Setting::pdmChapterMediaType,
                                      Setting::pdmReverseCoverMediaType};
constexpr uint32_t kFirstCustomMedium = 1025, kLastCustomMedium = 1040;

struct CustomMediaGuard {
  uint64_t value[std::size(kMediaTypeIds)];
  bool marked[std::size(kMediaTypeIds)] = {};

  // NeutraliseCustomMediaTypes - each custom medium becomes code 1 and is marked.
  void Neutralise(SettingsSession* s) {
    for (size_t i = 0; i < std::size(kMediaTypeIds); ++i) {
      value[i] = GetSetting(s, kMediaTypeIds[i]);
      if (value[i] < kFirstCustomMedium || value[i] > kLastCustomMedium) continue;
      SetSettingCode(s, kMediaTypeIds[i], 1);
      marked[i] = true;
    }
  }
  // RestoreCustomMediaTypes - the marked values back.
  void Restore(SettingsSession* s) const {
    for (size_t i = 0; i < std::size(kMediaTypeIds); ++i)
      if (marked[i]) SetSetting(s, kMediaTypeIds[i], value[i]);
  }
};

bool IsWholeSettings(uint32_t flags) { return (flags & ~Whole) == 0; }

// HasDriverSection - whether a file's text has a section named after the driver with a version in it.
bool HasDriverSection(SettingsSession* s, const IniText& text) {
  char16_t name[kPrinterNameChars];
  if (!text.text || !SanitiseIniSection(GetDriverName(s), name, kPrinterNameChars)) return false;
  IniTextSection section = FindIniTextSection(name, text);
  char16_t version[8];
  bool present = false;
  IniTextGetString(u"RstVersion", u"*", version, 8, &section, &present);
  return present;
}

}  // namespace

int CheckSettingsFileKeyItems(SettingsSession* s, const char16_t* path, const char16_t* section) {
  static constexpr uint32_t kKeyItems[] = {Setting::dmDefaultSource, Setting::pdmMediaType,  Setting::pdmFuncSelectNup,
                                           Setting::pdmNUPPOSTKind,  Setting::pdmPrnMethod,  Setting::pdmFuncSelectDuplex,
                                           Setting::dmColor,         Setting::pdmDstResolutionBoth,
                                           Setting::pdmDstResolutionW, Setting::pdmDstResolutionH};
  const StorageServices* services = ServicesOf(s);
  if (!services || !services->keyItemLock) return 1;
  for (uint32_t id : kKeyItems) {
    const int lock = services->keyItemLock(s, id);
    if (lock == 0) continue;
    bool ok = lock > 0;
    SettingRow* row = FindSettingById(s, id);
    if (ok && row && row->desc->name) {
      char16_t value[kPathChars + 1];
      static constexpr char16_t kMissing[] = u"\x7f";
      GetPrivateProfileStringW(section, row->desc->name, kMissing, value, std::size(value), path);
      if (lstrcmpW(value, kMissing) == 0) {
        ok = false;
      } else {
        const auto stored = static_cast<int32_t>(ParseDecimalText(value));
        const auto current = static_cast<int32_t>(static_cast<uint32_t>(ReadSetting(s, row)));
        const bool anyKind = id == Setting::pdmNUPPOSTKind && services->isNupKindAllLocked &&
                             services->isNupKindAllLocked(s);
        ok = anyKind ? stored >= 1 && stored <= 4 : stored == current;
      }
    }
    if (!ok) {
      ShowWarning(s, kMessageLockedSettingDiffers, path);
      return 0;
    }
  }
  return 1;
}

int CheckSettingsFileLocks(SettingsSession* s, const char16_t* path) {
  if (!s || !path) return 0;
  IniText text = LoadIniText(path, 0);
  const char16_t* name = HasDriverSection(s, text) ? GetDriverName(s) : GetPrinterName(s);
  FreeIniText(&text);
  char16_t section[kPrinterNameChars];
  return name && SanitiseIniSection(name, section, kPrinterNameChars) ? CheckSettingsFileKeyItems(s, path, section) : 0;
}

int IsSameMajorVersion(uint32_t a, uint32_t b) {
  return static_cast<uint16_t>(a) / 100 == static_cast<uint16_t>(b) / 100 ? 1 : 0;
}

namespace {

int CheckHeader(SettingsSession* s, const char16_t* path, uint32_t flags, IniTextSection* text,
                IniSectionWriter* writer, int sameMajor, bool* converted) {
  if (!s || !s->modelInfo) return 0;
  const uint32_t fileVersion = static_cast<uint32_t>(s->modelInfo->Int(ModelSlot::SettingsIniVersion));
  const uint32_t recordVersion = static_cast<uint32_t>(s->modelInfo->Int(ModelSlot::RecordVersion));
  const uint32_t machine = static_cast<uint32_t>(s->modelInfo->Int(ModelSlot::MachineId));
  auto convert = [&](uint32_t version) {
    const StorageServices* services = ServicesOf(s);
    if (version >= 300 && recordVersion >= 300 && CompareVersionNumbers(version, recordVersion) == 1 && services &&
        services->convertFileVersion) {
      services->convertFileVersion(s, version, recordVersion);
      if (converted) *converted = true;
    }
  };
  bool ok = true;
  if (flags & (Stamp | CustomSize)) {
    if (writer) {
      AppendNumber(writer, u"RstVersion", fileVersion, &ok);
    } else if (!(flags & LanguageSection)) {
      const auto version = static_cast<uint32_t>(IniTextGetInt(u"RstVersion", kNoVersion, text));
      if (version != kNoVersion) convert(version);
    }
    return ok ? 1 : 0;
  }
  if (flags & (SourceSize | LanguageRead)) return 1;
  if (writer) {
    AppendNumber(writer, u"RstVersion", fileVersion, &ok);
    AppendNumber(writer, u"RstMachine", machine, &ok);
    AppendNumber(writer, u"RstLanguage", GetSetting(s, Setting::pdmLanguageID), &ok);
    AppendNumber(writer, u"RstOSKind", GetSetting(s, Setting::pdmOSKind), &ok);
    return ok ? 1 : 0;
  }
  if (flags & LanguageSection) return 1;
  const auto [version, fileMachine, language] = ReadHeaderKeys(text);
  const bool fits = version != kNoVersion && fileMachine != kNoVersion && language != kNoVersion &&
                    fileMachine == machine && language == GetSetting(s, Setting::pdmLanguageID) &&
                    (sameMajor == 1 ? IsSameMajorVersion(version, fileVersion) != 0 : version == fileVersion);
  if (!fits) {
    if (flags == Read) ShowWarning(s, kMessageFileRefused, path);
    return 0;
  }
  convert(version);
  return 1;
}

}  // namespace

int CheckSettingsFileHeader(SettingsSession* s, const char16_t* path, uint32_t flags, IniTextSection* text,
                            IniSectionWriter* writer, int sameMajor) {
  return CheckHeader(s, path, flags, text, writer, sameMajor, nullptr);
}

int TransferSettingsSection(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags) {
  if (!s || !s->work || !s->rows) return 0;
  SectionTransfer t(s, path, flags, nullptr);
  return t.Finish(t.Run());
}

int TransferPrinterItemRange(SettingsSession* s, const char16_t* path, uint32_t flags, const char16_t* section,
                             uint32_t first, uint32_t last) {
  if (!s || !s->work || !s->record || !section) return 0;
  const bool writing = flags & Write;
  // The font counts and lists are this session's, never a file's.
  struct Kept {
    SettingRow* row;
    uint64_t value;
    uint16_t flags;
  } kept[6];
  const uint32_t dirty = s->work->dirty;
  for (uint32_t k = 0; k < 6; ++k) {
    kept[k].row = FindSettingById(s, Setting::pdmFontTableNum + k);
    kept[k].value = ReadSetting(s, kept[k].row);
    kept[k].flags = kept[k].row ? kept[k].row->flags : 0;
    if (writing) WriteSetting(s, kept[k].row, 0);
  }
  SettingRow* lockInfo = FindSettingById(s, Setting::pdmLockInfoLockInfo);
  const uint64_t lockInfoValue = ReadSetting(s, lockInfo);
  if (writing && IsFeatureAvailable(s, FunctionGroup::AdminLock, 0)) {
    const StorageServices* services = ServicesOf(s);
    WriteSetting(s, lockInfo, services && services->isAnyAdminLockSet && services->isAnyAdminLockSet(s) ? 1 : 0);
  }
  int answer = 1;
  for (uint32_t id = first; id <= last; ++id) {
    if ((flags & LanguageRead) && InRange(id, Setting::pdmServerLogCode, Setting::pdmLogCode)) continue;
    SettingRow* row = FindSettingById(s, id);
    if (!row || !row->desc->name) continue;
    const int ok = writing ? WriteFieldToIni(s, row, path, nullptr, section, row->desc->name)
                           : ReadFieldFromIni(s, row, path, nullptr, section, row->desc->name);
    if (!ok) answer = 0;
  }
  if (writing) WriteSetting(s, lockInfo, lockInfoValue);
  for (const Kept& k : kept) {
    WriteSetting(s, k.row, k.value);
    if (k.row) k.row->flags = k.flags;
  }
  if (writing) s->work->dirty = dirty;
  return answer;
}

int TransferPrinterItemRanges(SettingsSession* s, const char16_t* path, uint32_t flags, const char16_t* section) {
  const int a = TransferPrinterItemRange(s, path, flags, section, kSecondRunFirst, kSecondRunLast);
  const int b = TransferPrinterItemRange(s, path, flags, section, Setting::wdmPrintPostTray1Name,
                                         Setting::wdmMedia16NameCharSet);
  return a && b ? 1 : 0;
}

int WriteSettingsFileHeader(SettingsSession* s, const char16_t* path, const char16_t* section) {
  if (!s || !path || !section) return 0;
  IniSectionWriter writer;
  if (!CheckSettingsFileHeader(s, path, Write, nullptr, &writer, 0)) return 0;
  char16_t* list = writer.ToSectionList();
  if (!list) return 0;
  int answer = 1;
  // "key=value" entries, each ended by a zero, the list by a second one.
  for (char16_t* entry = list; *entry; entry += WideLength(entry) + 1) {
    char16_t* equals = entry;
    while (*equals && *equals != u'=') ++equals;
    if (!*equals) continue;
    *equals = 0;
    if (!IniWriteString(section, entry, equals + 1, path)) answer = 0;
    *equals = u'=';
  }
  FreeMem(list);
  return answer;
}

int TransferPrinterItemsFileSection(SettingsSession* s, const char16_t* path, uint32_t flags) {
  if (!s) return 0;
  const bool languageSection = (flags & LanguageRead) && !(flags & Write);
  const char16_t* section = languageSection ? GetLanguageSection(s) : kPrinterItemsSection;
  if (!section) return 0;
  // Some 500 keys of one section: read from the section as it stands, in one profile call.
  std::optional<IniSnapshot> snapshot;
  if (!(flags & Write)) snapshot.emplace(path);
  return TransferPrinterItemRanges(s, path, flags, section);
}

int SavePrinterItemsFile(SettingsSession* s, const char16_t* path, uint32_t flags) {
  if (!s) return 0;
  char16_t file[kPathChars];
  if (flags & LanguageRead) {
    if (!DataFolderFile(s, file, kPathChars, kPrinterItemsFile) || !file[0]) return 0;
  } else {
    CopyTextBounded(file, kPathChars, path);
  }
  return TransferPrinterItemsFileSection(s, file, flags | Write);
}

namespace {

// RestoreFromText - RestoreSettingsFile with the file's text, read by the caller under the global mutex it holds;
// *wrote is set when a step may have written files (the model's conversion, a rebuilt quality file, a whole
// restore's finish), so that the text may no longer be the file's.
int RestoreFromText(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags, const IniText& text,
                    bool* wrote) {
  const bool whole = IsWholeSettings(flags);

  // A section named after the driver with a version in it: the file was saved as a whole on any printer of the
  // driver, and the printer's name stands for the driver's while it is read.
  const bool driverSection = (whole || (flags & DriverSection)) && HasDriverSection(s, text);
  PrinterNameLoan loan(s, driverSection ? GetDriverName(s) : nullptr);
  WholeRestoreState state{GetPdmOSKind(s), driverSection, loan.own()};
  KeptSpecials specials;
  specials.Keep(s);

  SectionTransfer t(s, path, flags | Read, &text);
  const int r1 = t.Finish(t.Run());
  *wrote = t.converted();
  const uint32_t result = GetLoadResult(s);
  int answer;
  if (result == LoadResult::HeaderRefused) {
    // A refused file gives nothing, not even its printer-item keys; a refused quality file is rebuilt from the
    // installer's copy in the data folder.
    answer = 0;
    const StorageServices* services = ServicesOf(s);
    if ((flags & Quality) && r1 && services && services->copyConditionSections) {
      char16_t source[kPathChars] = {};
      if (MakeRsdNameInDataFolder(s, source, path, kPathChars)) {
        services->copyConditionSections(s, path, source, Quality);
        *wrote = true;
      }
      answer = 1;
    }
  } else if (result == LoadResult::Loaded) {
    answer = r1 && TransferPrinterItems(t, s, printer, flags | Read) ? 1 : 0;
  } else {
    answer = 0;
  }

  if (whole && result == LoadResult::Loaded) {
    specials.PutBack(s);
    const StorageServices* services = ServicesOf(s);
    if (services && services->finishWholeRestore) {
      services->finishWholeRestore(s, state);
      *wrote = true;
    }
  }
  SetLoadResult(s, result);
  loan.Restore();
  return answer;
}

}  // namespace

int RestoreSettingsFile(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags) {
  if (!s || !s->work || !s->record || !s->rows) return 0;
  GlobalMutexHold hold(s);
  if (!hold.ok()) {
    SetLoadResult(s, LoadResult::Unreadable);
    return 0;
  }
  IniText text = IsDriveLetterPath(path) ? LoadIniText(path, 0) : IniText{};
  bool wrote = false;
  const int answer = RestoreFromText(s, printer, path, flags, text, &wrote);
  hold.Release();
  FreeIniText(&text);
  return answer;
}

int IsReadByWholeRestore(SettingsSession* s, SettingRow* row) {
  if (!s || !row) return 0;
  RowFilter filter(s, Read);
  bool end = false;
  return filter.Next(row, &end) == row ? 1 : 0;
}

int64_t WholeRestoreLines(SettingsSession* s, const IniText& text, int64_t* lines) {
  if (!s || !s->rows || !lines) return -1;
  for (int i = 0; i < kSettingCount; ++i) lines[i] = kRowNotRead;
  // The section and the lookups of RestoreFromText's transfer, in its order.
  const char16_t* name = HasDriverSection(s, text) ? GetDriverName(s) : GetPrinterName(s);
  char16_t section[kPrinterNameChars];
  if (!text.text || !name || !SanitiseIniSection(name, section, kPrinterNameChars)) return -1;
  IniTextSection body = FindIniTextSection(section, text);
  if (!body.body) return -1;
  IniKeyIndex index;
  if (index.Build(body)) body.index = &index;
  ReadHeaderKeys(&body);
  RowFilter filter(s, Read);
  char16_t number[8], value[2];
  for (int i = 0; i < kSettingCount; ++i) {
    bool end = false;
    SettingRow* row = filter.Next(&s->rows[i], &end);
    if (end) break;
    const char16_t* key = row ? KeyOf(filter.KeyRow(), number) : nullptr;
    if (!key) continue;
    bool found = false;
    IniTextGetString(key, u"", value, 2, &body, &found);
    int64_t& line = lines[row - s->rows];
    line = kRowLacking;
    if (!found) continue;
    // The cursor stands at the line after the one read, whose LF ends it.
    const char* start = body.body + body.cursor;
    if (start > body.body && start[-1] == '\n') --start;
    while (start > body.body && start[-1] != '\n') --start;
    line = start - text.text;
  }
  return body.body - text.text;
}

SettingsFileReads::SettingsFileReads(SettingsSession* s, const char16_t* path) : s_(s), hold_(s) {
  // A path that does not fit whole is read as none.
  if (path && WideLength(path) < kPathChars) {
    CopyTextBounded(path_, kPathChars, path);
    hasPath_ = true;
  }
}

SettingsFileReads::~SettingsFileReads() { FreeIniText(&text_); }

int SettingsFileReads::Restore(HANDLE printer, uint32_t flags) {
  if (!s_ || !s_->work || !s_->record || !s_->rows) return 0;
  if (!hold_.ok()) {
    SetLoadResult(s_, LoadResult::Unreadable);
    return 0;
  }
  const char16_t* path = hasPath_ ? path_ : nullptr;
  if (!loaded_) {
    text_ = IsDriveLetterPath(path) ? LoadIniText(path, 0) : IniText{};
    loaded_ = true;
  }
  bool wrote = false;
  const int answer = RestoreFromText(s_, printer, path, flags, text_, &wrote);
  if (wrote) {
    FreeIniText(&text_);
    loaded_ = false;
  }
  return answer;
}

int SaveSettingsFile(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags) {
  if (!s || !s->work || !s->record || !s->rows) return 0;
  GlobalMutexHold hold(s);
  if (!hold.ok()) return 0;
  CustomMediaGuard guard;
  const bool guarded = IsCustomMediaEnabled(s) && (flags == 0 || (flags & LanguageName)) &&
                       GetSetting(s, Setting::pdmHidden2Func21) == 0;
  if (guarded) guard.Neutralise(s);

  const char16_t* name = nullptr;
  if (flags & LanguageName) {
    name = GetLanguageSection(s);
    flags &= ~LanguageName;
  } else if (IsWholeSettings(flags)) {
    name = GetDriverName(s);
  }
  PrinterNameLoan loan(s, name);

  // A whole-settings or preset file holds the lists' current entries, which the session does not keep.
  SettingsRecord* kept = nullptr;
  if ((flags & ~(Write | Preset | Whole)) == 0) {
    kept = AllocRecord();
    if (kept) std::memcpy(kept, s->record, sizeof(SettingsRecord));
      const StorageServices* services = ServicesOf(s);
    if (kept && services && services->fillBeforeWholeSave) services->fillBeforeWholeSave(s, loan.own());
  }

  SectionTransfer t(s, path, flags | Write, nullptr);
  int answer = t.Run();
  if (!t.stopped() && !TransferPrinterItems(t, s, printer, flags | Write)) answer = 0;
  answer = t.Finish(answer);

  if (kept) {
    std::memcpy(s->record, kept, sizeof(SettingsRecord));
    FreeMem(kept);
  }
  hold.Release();
  loan.Restore();
  if (guarded) guard.Restore(s);
  return answer;
}

}  // namespace hlcs::core
