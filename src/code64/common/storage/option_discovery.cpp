// Installed-option discovery: asks the device through the bidirectional library and writes its answers into the
// device-configuration block, restoring the block when a step fails.
#include "storage/option_discovery.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/memory.h"
#include "base/wide_text.h"
#include "bidi_abi.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/record.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "storage/bidi_flag.h"
#include "storage/bidi_state.h"
#include "storage/custom_media.h"
#include "storage/device_maps.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/loaded_library.h"
#include "storage/paths.h"
#include "storage/preset_files.h"
#include "storage/printer_info.h"
#include "storage/storage_services.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kVersionBytes = 16;        // pdmSystemVersion, pdmEmulationVersion
constexpr uint32_t kOtherBytes = 33;          // pdmOther
constexpr uint32_t kMediaNameBytes = 257;     // a custom medium's name setting
constexpr uint32_t kMediaNameMax = 256;       // bytes of a name taken from the device
constexpr uint32_t kAnswerMaxBytes = 1u << 20;  // a larger answer is refused like a failed allocation
constexpr DWORD kErrorSemIsSet = 102;         // a request that failed so still gave its result
constexpr int kModelListMax = 1000;           // "Models<n>" keys walked at most
constexpr uint32_t kFirstDeviceTray = 3;      // the tray whose value stands in for no default
constexpr uint32_t kLockBase = 10239;         // the tray index is the lock setting's offset from here
constexpr int kChapterDividers = 3;
constexpr int kOptionLists[] = {6, 7, 8};     // input options, output options, trays installed and orientation

// Function bits of pdmBidiFunc.
constexpr uint8_t kFuncCover = 0x01, kFuncBypass = 0x02, kFuncReverseCover = 0x40;
constexpr uint8_t kFuncChapter[kChapterDividers] = {0x04, 0x08, 0x10};

// Error codes of the application interface for the library's last errors.
constexpr uint32_t kApiErrorDevice = 200, kApiErrorMemory = 201, kApiErrorBusy = 202;

// An answer or value read from the device: the bytes the library wrote into a zero-filled buffer of at least the
// size it asked for, and the count it returned, which is trusted only as far as the buffer reaches.
class DeviceAnswer {
 public:
  DeviceAnswer() = default;
  ~DeviceAnswer() { FreeMem(bytes_); }
  DeviceAnswer(const DeviceAnswer&) = delete;
  DeviceAnswer& operator=(const DeviceAnswer&) = delete;
  bool Allocate(uint32_t size) {
    if (size > kAnswerMaxBytes) return false;
    bytes_ = static_cast<uint8_t*>(AllocZero(size + 1));  // one zero more: a text always ends
    size_ = bytes_ ? size : 0;
    return bytes_ != nullptr;
  }
  uint8_t* data() { return bytes_; }
  uint32_t size() const { return size_; }
  void SetReturned(LONG n) { returned_ = n; }
  LONG returned() const { return returned_; }
  // Entries: the count returned, no more than the buffer's 32-bit entries.
  uint32_t Entries() const {
    const uint32_t fit = size_ / 4;
    return returned_ <= 0 ? 0 : static_cast<uint32_t>(returned_) < fit ? static_cast<uint32_t>(returned_) : fit;
  }
  // Entry i, or nothing past the entries.
  bool At(uint32_t i, uint32_t* value) const {
    if (i >= Entries()) return false;
    std::memcpy(value, bytes_ + 4 * i, 4);
    return true;
  }
  const char* Text() const { return reinterpret_cast<const char*>(bytes_); }

 private:
  uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
  LONG returned_ = 0;
};

enum class Read { kEmpty, kRead, kFailed };

// One discovery: the operations the library filled into a table of its own, the open printer and the answers.
struct Discovery {
  SettingsSession* s;
  BidiApiTable api{};
  BIDI_PRINTER printer = nullptr;
  BIDI_RESULT result = nullptr;

  // ReadAnswer - an answer in two calls: its size, then its bytes (a buffer of at least minSize).
  Read ReadAnswer(DWORD code, uint32_t minSize, DeviceAnswer* out) {
    DWORD needed = 0;
    api.BidiGetAnswer(result, code, nullptr, 0, &needed);
    if (needed == 0) return Read::kEmpty;
    if (!out->Allocate(needed > minSize ? needed : minSize)) return Read::kFailed;
    out->SetReturned(api.BidiGetAnswer(result, code, out->data(), out->size(), &needed));
    return Read::kRead;
  }
};

bool IsSwitchOn(SettingsSession* s, const char16_t* key) {
  const char16_t* ini = GetUserIniPath(s);
  if (!ini || !ini[0] || ini[1] != u':') return false;
  return IniGetInt(GetLanguageSection(s), key, 1, ini) == 1;
}

bool IsCustomMediaWanted(const SettingsSession* s) {
  return IsFeatureAvailable(s, FunctionGroup::CustomMedia, 0) && IsBuildFeature(BuildFeature::CustomMedia) &&
         IsBuildFeature(BuildFeature::CustomMediaDiscovery) && IsModelFeature(s, kModelFeatureCustomMedia);
}

// ReportError - the library's last error, mapped, as the application interface's last error of the session.
void ReportError(SettingsSession* s) {
  const uint32_t mapped = MapBidiError(GetLastError());
  if (s && s->work && s->work->apiBlock) s->work->apiBlock->lastError = mapped;
}

// WriteText - a device text into a text setting, cut to the field and always terminated.
void WriteText(SettingsSession* s, uint32_t id, const char* text, uint32_t fieldBytes) {
  char field[kMediaNameBytes] = {};
  if (fieldBytes > sizeof field) fieldBytes = sizeof field;
  if (text) std::memcpy(field, text, strnlen(text, fieldBytes - 1));
  WriteSetting(s, FindSettingById(s, id), reinterpret_cast<uintptr_t>(field));
}

void SetIf(SettingsSession* s, uint32_t id, uint64_t value) {
  if (id) SetSetting(s, id, value);
}

// Selectable - the value when the setting's model item lists it, else 0.
uint32_t Selectable(SettingsSession* s, uint32_t id, uint32_t value) {
  SettingRow* row = FindSettingById(s, id);
  return row && IsValueSelectable(s, row, value) ? value : 0;
}

// An event of three 64-bit slots.
intptr_t SendEvent3(SettingsSession* s, int event, uint64_t a, uint64_t b, uint64_t c) {
  uint64_t slots[3] = {a, b, c};
  NotifyModules(s, event, slots);
  return static_cast<intptr_t>(slots[2]);
}

// The default-tray candidates of one kind: the device trays flagged so, at their places in answer 1.
struct Candidates {
  uint32_t* trays = nullptr;
  uint32_t count = 0;
  bool any = false;
  ~Candidates() { FreeMem(trays); }
  bool Allocate(uint32_t n) {
    count = n;
    trays = static_cast<uint32_t*>(AllocZero((n ? n : 1) * sizeof(uint32_t)));
    return trays != nullptr;
  }
  void Keep(uint32_t place, uint32_t tray) {
    if (place < count) trays[place] = tray;
    any = true;
  }
};

int ReadTrayConfiguration(Discovery& d) {
  SettingsSession* s = d.s;
  const bool details = SendModuleEvent(s, ModuleEvent::OptionDiscovery, 0) != 0;
  const bool batch = HasBatchInstallPreset(s) != 0;
  DeviceAnswer trays;
  switch (d.ReadAnswer(kBidiAnswerTrays, 0, &trays)) {
    case Read::kFailed: return 0;
    case Read::kEmpty: return 1;
    case Read::kRead: break;
  }
  const uint32_t count = trays.Entries();
  // Every tray the device lists is installed, whatever its detail answers hold.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t t = 0;
    trays.At(i, &t);
    SetIf(s, MapTrayInstalledId(t), 1);
  }
  if (!details) return 1;
  DeviceAnswer papers, media, flags;
  for (auto [code, answer] : {std::pair{kBidiAnswerTrayPapers, &papers}, std::pair{kBidiAnswerTrayMedia, &media},
                              std::pair{kBidiAnswerTrayFlags, &flags}}) {
    const Read r = d.ReadAnswer(code, 0, answer);
    if (r == Read::kFailed) return 0;
    if (r == Read::kEmpty) return 1;
  }
  Candidates cover, bypass, reverseCover;
  const uint32_t flagCount = flags.Entries();
  if (!cover.Allocate(flagCount) || !bypass.Allocate(flagCount) || !reverseCover.Allocate(flagCount)) return 0;
  if (!batch) NotifyModules(s, ModuleEvent::OptionTraysReset, nullptr);
  uint8_t func = 0;
  uint32_t chapterMask[kChapterDividers] = {};
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t t = 0, code = 0, word = 0;
    trays.At(i, &t);
    if (papers.At(i, &code)) {
      uint32_t rotated = 0;
      const uint32_t paperId = MapTrayPaperId(t);
      const uint32_t paper = MapDevicePaperSize(code, &rotated);
      SetIf(s, paperId, paperId ? Selectable(s, paperId, paper) : 0);
      SetIf(s, MapTrayOrientId(t), rotated);
    }
    if (media.At(i, &code)) {
      const uint32_t value = Selectable(s, Setting::pdmMediaType, MapDeviceMediaType(code));
      SetIf(s, MapTrayMediaId(t), value == 0 && !IsBuildFeature(BuildFeature::KeepMediaZero) ? 1 : value);
    }
    // A tray past the end of the flag answer has no flags: no lock and no defaults are known for it.
    if (!flags.At(i, &word)) continue;
    const uint32_t lockId = MapTrayLockId(t);
    SetIf(s, lockId, word & kBidiTrayLocked);
    if (batch) continue;
    // A tray without a lock setting has no tray index and sets no divider bit.
    for (int k = 0; k < kChapterDividers && lockId; ++k)
      if (SendEvent3(s, ModuleEvent::OptionTrayFlagBit, word, k + 1, 0)) chapterMask[k] |= 1u << (lockId - kLockBase);
    const uint32_t value = MapDeviceTrayId(t);
    if (word & kBidiTrayCoverDefault) {
      SetSetting(s, Setting::pdmCoverDefTray, value);
      cover.Keep(i, t);
    }
    if (word & kBidiTrayBypassDefault) {
      SetSetting(s, Setting::pdmMPDefTray, value);
      bypass.Keep(i, t);
    }
    if (word & kBidiTrayReverseCoverDefault) {
      SetSetting(s, Setting::pdmReverseCoverDefTray, value);
      reverseCover.Keep(i, t);
    }
    if (SendEvent3(s, ModuleEvent::OptionTrayFlagBit, word, 0, 0))
      SendEvent3(s, ModuleEvent::OptionDefaultTray, word, value, reinterpret_cast<uintptr_t>(&func));
  }
  if (!batch) {
    const struct {
      Candidates* list;
      uint32_t id;
      uint8_t bit;
    } kinds[] = {{&cover, Setting::pdmCoverDefTray, kFuncCover},
                 {&bypass, Setting::pdmMPDefTray, kFuncBypass},
                 {&reverseCover, Setting::pdmReverseCoverDefTray, kFuncReverseCover}};
    for (const auto& k : kinds) {
      const uint32_t picked = PickPreferredTray(k.list->trays, k.list->count);
      SetSetting(s, k.id, MapDeviceTrayId(picked ? picked : kFirstDeviceTray));
      if (k.list->any) func |= k.bit;
    }
    const uint32_t sepIds[kChapterDividers] = {Setting::pdmTrayChapterSep1, Setting::pdmTrayChapterSep2,
                                               Setting::pdmTrayChapterSep3};
    for (int k = 0; k < kChapterDividers; ++k) {
      SetSetting(s, sepIds[k], chapterMask[k]);
      if (chapterMask[k]) func |= kFuncChapter[k];
    }
  }
  SetPdmBidiFunc(s, batch ? 0 : func);
  return 1;
}

int ReadInstalledOptions(Discovery& d) {
  DeviceAnswer options;
  const Read r = d.ReadAnswer(kBidiAnswerOptions, 0, &options);
  if (r != Read::kRead) return r == Read::kEmpty ? 1 : 0;
  for (uint32_t i = 0, code = 0; options.At(i, &code); ++i) SetIf(d.s, MapDeviceOptionCode(code), 1);
  return 1;
}

int ReadInstalledMemory(Discovery& d) {
  DeviceAnswer memory;
  const Read r = d.ReadAnswer(kBidiAnswerMemory, 0, &memory);
  if (r != Read::kRead) return r == Read::kEmpty ? 1 : 0;
  // A size below one value leaves the memory alone; -1 answers a failed read.
  if (memory.size() < 4 || memory.returned() == -1) return 1;
  uint32_t bytes = 0;
  std::memcpy(&bytes, memory.data(), 4);
  SetSetting(d.s, Setting::pdmPrinterMemory, bytes / 1024);
  return 1;
}

int ReadSystemVersion(Discovery& d) {
  DeviceAnswer version;
  const Read r = d.ReadAnswer(kBidiAnswerSystemVersion, kVersionBytes, &version);
  if (r != Read::kRead) return r == Read::kEmpty ? 1 : 0;
  if (version.returned() != 0) WriteText(d.s, Setting::pdmSystemVersion, version.Text(), kVersionBytes);
  return 1;
}

int ReadCustomMedia(Discovery& d) {
  SettingsSession* s = d.s;
  ResetCustomMedia(s);
  DeviceAnswer list;
  const Read r = d.ReadAnswer(kBidiAnswerCustomMedia, 0, &list);
  if (r != Read::kRead) return r == Read::kEmpty ? 1 : 0;
  uint32_t n = list.Entries();
  if (n == 0) return 1;
  DeviceAnswer types, names, charSets;
  if (d.ReadAnswer(kBidiAnswerCustomMediaTypes, 0, &types) == Read::kFailed ||
      d.ReadAnswer(kBidiAnswerCustomMediaNames, n * kMediaNameBytes, &names) == Read::kFailed ||
      d.ReadAnswer(kBidiAnswerCustomMediaCharSets, 0, &charSets) == Read::kFailed)
    return 0;
  SetSettingCode(s, Setting::wdmCustomMediaDataNum, n);
  const CustomMediaRow* table = GetCustomMediaTable();
  const char* name = names.Text();
  const char* namesEnd = name ? name + names.size() : nullptr;
  for (uint32_t k = 0; k < n && k < static_cast<uint32_t>(kCustomMediaSlots); ++k) {
    uint32_t code = 0;
    if (types.At(k, &code)) {
      const uint32_t value = Selectable(s, Setting::pdmMediaType, MapDeviceMediaType(code));
      SetSetting(s, table[k].quotaId, value ? value : 1);
    }
    if (name && name < namesEnd) {
      const size_t length = strnlen(name, static_cast<size_t>(namesEnd - name));
      char taken[kMediaNameBytes] = {};
      std::memcpy(taken, name, length < kMediaNameMax ? length : kMediaNameMax);
      WriteSetting(s, FindSettingById(s, table[k].nameId), reinterpret_cast<uintptr_t>(taken));
      name += length + 1;
    }
    if (charSets.At(k, &code)) SetSetting(s, table[k].charsetId, code);
  }
  return 1;
}

// ReadValueText - a text value of the category into a text setting, when the device reports one.
void ReadValueText(Discovery& d, DWORD item, uint32_t id, uint32_t fieldBytes) {
  DWORD needed = 0;
  const BOOL probed = d.api.BidiGetValue(d.result, kBidiValueCategory, item, nullptr, 0, &needed);
  if ((!probed && GetLastError() != ERROR_ACCESS_DENIED) || needed == 0) return;
  DeviceAnswer text;
  if (!text.Allocate(needed > fieldBytes ? needed : fieldBytes)) return;
  if (d.api.BidiGetValue(d.result, kBidiValueCategory, item, text.data(), text.size(), &needed))
    WriteText(d.s, id, text.Text(), fieldBytes);
}

int ReadDeviceInformation(Discovery& d, bool versionOnly) {
  if (!d.api.BidiRequestValues(d.printer, &d.result, kBidiValueCategory, 1) && GetLastError() != kErrorSemIsSet) {
    ReportError(d.s);
    return 1;
  }
  if (!versionOnly) {
    uint32_t type = 0;
    DWORD needed = 0;
    if (d.api.BidiGetValue(d.result, kBidiValueCategory, kBidiValueMemoryType, &type, sizeof type, &needed))
      SetSetting(d.s, Setting::pdmMemoryType, needed == 0 || type != 2 ? 1 : 0);
  }
  ReadValueText(d, kBidiValueEmulationVersion, Setting::pdmEmulationVersion, kVersionBytes);
  if (!versionOnly) ReadValueText(d, kBidiValueDeviceInformation, Setting::pdmOther, kOtherBytes);
  return 1;
}

int ReadDeviceConfiguration(Discovery& d) {
  SettingsSession* s = d.s;
  uint8_t* block = GetSecondBlock(s);
  if (!block) return 0;
  auto* snapshot = static_cast<uint8_t*>(AllocZero(kSecondBlockSize));
  if (!snapshot) return 0;
  std::memcpy(snapshot, block, kSecondBlockSize);
  for (int n : kOptionLists) {
    const ValueListRow* list = GetValueListByIndex(n);
    for (uint32_t i = 0; list && i < list->count; ++i) SetSetting(s, static_cast<uint32_t>(list->values[i]), 0);
  }
  int ok = ReadTrayConfiguration(d) && ReadInstalledOptions(d) && ReadInstalledMemory(d) && ReadSystemVersion(d);
  if (ok && IsCustomMediaWanted(s)) ok = ReadCustomMedia(d);
  if (ok) {
    NotifyModules(s, ModuleEvent::OptionsRead, nullptr);
    ReadDeviceInformation(d, false);
    if (const StorageServices* services = ServicesOf(s); services && services->saveStoredSettings)
      services->saveStoredSettings(s, s->printer, 2, 1);
  } else {
    std::memcpy(block, snapshot, kSecondBlockSize);
  }
  FreeMem(snapshot);
  return ok;
}

int ReadDeviceVersions(Discovery& d) {
  const int ok = ReadSystemVersion(d);
  if (ok) ReadDeviceInformation(d, true);
  return ok;
}

// The bidirectional library's path: the driver's directory, or the system directory for the Windows 9x form.
bool LibraryPath(SettingsSession* s, uint32_t flags, char16_t* path) {
  if ((flags & kDiscoveryAllow9x) && IsWin9x()) return SystemDirFile(path, kPathChars, kBidiLibraryFile9x) != nullptr;
  const char16_t* dir = GetDriverDir(s);
  return dir && dir[0] && JoinTexts(path, kPathChars, dir, kBidiLibraryFile);
}

// SameText - the two zero-ended texts are equal, case-sensitive.
bool SameText(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// ModelMatches - the device's model name against the model INI: its "Models<n>" list when it has one, else its
// model name for the driver.
bool ModelMatches(SettingsSession* s, const char16_t* deviceModel, const char16_t* iniModel) {
  const char16_t* ini = GetModelIniPath(s);
  const char16_t* section = GetDriverName(s);
  for (int i = 1; i <= kModelListMax; ++i) {
    char16_t key[24] = u"Models", listed[kBidiModelNameChars] = {};
    const std::string number = std::to_string(i);
    for (size_t k = 0; k < number.size(); ++k) key[6 + k] = static_cast<char16_t>(number[k]);
    IniGetString(section, key, u"", listed, kBidiModelNameChars, ini);
    if (!listed[0]) {
      if (i > 1) return false;
      break;
    }
    if (SameText(listed, deviceModel)) return true;
  }
  return SameText(deviceModel, iniModel);
}

}  // namespace

uint32_t MapBidiError(uint32_t libraryError) {
  switch (libraryError) {
    case kErrorSemIsSet: return 0;
    case 14:
    case 56: return kApiErrorMemory;
    case 10: return kApiErrorBusy;
    default: return kApiErrorDevice;
  }
}

int IsBidiSupportEnabled(SettingsSession* s) { return IsSwitchOn(s, u"bIsBIDISupportForHLCS") ? 1 : 0; }
int IsBidiModelCheckEnabled(SettingsSession* s) { return IsSwitchOn(s, u"bIsBIDISupportForHLCSModel") ? 1 : 0; }

int UpdateBidiSupportFlag(SettingsSession* s) {
  SetPdmBiDirect(s, !IsBuildFeature(BuildFeature::NoOptionDiscovery) && IsBidiSupportEnabled(s) ? 1 : 0);
  return 1;
}

int AutoConfigureDevice(SettingsSession* s, int askNow) {
  if (!s || !s->work) return 0;
  if (HasStoredBidiState(s)) return UpdateBidiSupportFlag(s);
  if (askNow) return AutoConfigureDeviceNow(s);
  SetPdmBiDirect(s, 0);
  return 0;
}

int AutoConfigureDeviceNow(SettingsSession* s) { return RunBidiAutoConfiguration(s, nullptr, kDiscoveryAllow9x); }

int AutoConfigureDeviceRecord(SettingsSession* s, SettingsRecord* record) {
  return RunBidiAutoConfiguration(s, record, kDiscoveryRecordForm);
}

int RunBidiAutoConfiguration(SettingsSession* s, SettingsRecord*, uint32_t flags) {
  if (!s || !s->work || !s->record) return 0;
  if (IsBuildFeature(BuildFeature::NoOptionDiscovery)) {
    SetPdmBiDirect(s, 0);
    return 1;
  }
  if ((IsBuildFeature(BuildFeature::CommunicationService) || IsBuildFeature(BuildFeature::BidiCommunicationService)) &&
      GetCommServiceConnection(s) == 1)
    return 1;
  int result = 1;
  if (!IsBidiSupportEnabled(s)) {
    SetPdmBiDirect(s, 0);
  } else if (!IsBidiEnabledPrinter(s) || !ProbeBidiLibrary(s, flags)) {
    SetPdmBiDirect(s, 0);
    result = 0;
  } else if (QueryDeviceOptions(s, flags)) {
    WritePrinterBidiFlag(s->printer, 1, s);
    WritePrinterBidiFunc(s->printer, GetPdmBidiFunc(s), s);
    SetPdmBiDirect(s, 1);
    if (RewriteBidiFlag(s))
      DeleteIniBidiSection(s);
    else if (GetPdmServerClientMode(s) != 1)
      SaveBidiStateToIni(s);
  } else {
    SetPdmBiDirect(s, 0);
    result = 0;
  }
  if (result == 0) {
    const char empty[kVersionBytes] = {};
    WriteText(s, Setting::pdmSystemVersion, empty, kVersionBytes);
    WriteText(s, Setting::pdmEmulationVersion, empty, kVersionBytes);
  }
  return result;
}

int ProbeBidiLibrary(SettingsSession* s, uint32_t flags) {
  char16_t path[kPathChars] = {};
  if (!LibraryPath(s, flags, path)) return 0;
  LoadedLibrary library(path);
  auto initialize = library.Entry<PFN_TalvoInitializeBidiApiV2W>(kBidiInitializeExport);
  BidiApiTable api{};
  if (!initialize || !initialize(&api) || !api.BidiOpen || !api.BidiClose) return 0;
  BIDI_PRINTER printer = nullptr;
  DWORD ready = 0;
  const BOOL opened = api.BidiOpen(GetPrinterName(s), &printer, &ready);
  if (opened && printer) api.BidiClose(printer);
  return opened && ready ? 1 : 0;
}

int QueryDeviceOptions(SettingsSession* s, uint32_t flags) {
  if (!s || !s->work) return 0;
  char16_t deviceModel[kBidiModelNameChars + 1] = {};
  const char16_t* iniModel = GetModelNameFromIni(s);
  char16_t path[kPathChars] = {};
  if (!iniModel || !LibraryPath(s, flags, path)) return 0;
  LoadedLibrary library(path);
  auto initialize = library.Entry<PFN_TalvoInitializeBidiApiV2W>(kBidiInitializeExport);
  Discovery d{s};
  if (!initialize || !initialize(&d.api)) return 0;
  if (!d.api.BidiOpen || !d.api.BidiClose || !d.api.BidiRequest || !d.api.BidiRequestValues ||
      !d.api.BidiGetModelName || !d.api.BidiGetAnswer || !d.api.BidiGetValue)
    return 0;
  int result = 0;
  DWORD ready = 0;
  if (!d.api.BidiOpen(GetPrinterName(s), &d.printer, &ready) || !ready) {
    ReportError(s);
  } else if (!d.api.BidiGetModelName(d.printer, 0, deviceModel, kBidiModelNameChars)) {
    ReportError(s);
  } else if (!IsBidiModelCheckEnabled(s) || ModelMatches(s, deviceModel, iniModel)) {
    DWORD mask = kBidiRequestVersions;
    if (!(flags & kDiscoveryVersionsOnly)) {
      mask = kBidiRequestConfiguration;
      if (IsCustomMediaWanted(s)) mask |= kBidiRequestCustomMedia;
    }
    DWORD reserved = 0;
    if (!d.api.BidiRequest(d.printer, &d.result, mask, &reserved) && GetLastError() != kErrorSemIsSet)
      ReportError(s);
    else
      result = (flags & kDiscoveryVersionsOnly) ? ReadDeviceVersions(d) : ReadDeviceConfiguration(d);
  }
  if (d.printer) d.api.BidiClose(d.printer);
  return result;
}

void ApplyDefaultTrays(SettingsSession* s) {
  if (!s || !s->record || HasBatchInstallPreset(s)) return;
  const uint64_t cover = GetSetting(s, Setting::pdmCoverDefTray);
  SetSetting(s, Setting::pdmCoverInputTray, cover);
  SetSetting(s, Setting::pdmBackCoverInputTray, cover);
  SetSetting(s, Setting::pdmMPInputTray, GetSetting(s, Setting::pdmMPDefTray));
  SetSetting(s, Setting::pdmReverseCoverInputTray, GetSetting(s, Setting::pdmReverseCoverDefTray));
  SetSetting(s, Setting::wdmChapterTray, GetSetting(s, Setting::pdmChapterDefTray1));
}

}  // namespace hlcs::core
