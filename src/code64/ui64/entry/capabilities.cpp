// DrvDeviceCapabilities: the answers fixed by the build and the model at once, the others in a capabilities
// session that the core parks for the next question.
#include "entry/capabilities.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/record_merge.h"
#include "engine/page_tables.h"
#include "entry/entry_steps.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/features.h"
#include "record/record.h"
#include "record/value_codes.h"
#include "rules/capability_queries.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "session/session_open.h"
#include "setup/entry_helpers.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr DWORD kNotSupported = static_cast<DWORD>(-1);
constexpr uint32_t kCapabilitiesMergeFlags = 0x1000008;
constexpr int kPersonalityChars = 32, kPaperNameChars = 64, kBinNameChars = 24, kReadyTrays = 32;
constexpr uint8_t kLockDefaultDuplex = 0x20, kLockNupLimited = 0x8, kLockNupAll = 0x10;
constexpr DWORD kNupLimitedCount = 2;  // pages per sheet a printer with limited N-up offers

// The N-up table: a kind and its pages per sheet.
constexpr struct {
  uint16_t kind, pages;
} kNupTable[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

const ModelInfo& TemplateInfo() { return *GetSessionTemplate()->modelInfo; }

// CopyPrinterDevmode - the printer's stored DEVMODE into a zeroed record-sized buffer, no more of it than it holds;
// false without one.
bool CopyPrinterDevmode(HANDLE printer, uint8_t* buffer) {
  std::memset(buffer, 0, kDevmodeSize);
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const bool has = info && info->pDevMode;
  if (has) std::memcpy(buffer, info->pDevMode, std::min(ReadDevmodeSizeFields(info->pDevMode).Extent(), kDevmodeSize));
  FreeMem(info);
  return has;
}

DWORD GetDuplexCapability(HANDLE printer) {
  const SettingDescriptor* duplex = FindStaticSetting(Setting::pdmSourceOptionTypeDuplex);
  uint32_t value = 0;
  if (!duplex || !duplex->valueName || !GetPrinterDataValue(printer, &value, sizeof value, duplex->valueName))
    return kNotSupported;
  if (value) return 1;
  uint8_t locks = 0;
  return IsFeatureAvailable(nullptr, FunctionGroup::AdminLock, 0) &&
                 ReadLockInfoBits(printer, &locks, Setting::pdmLock000InfoBitDefault) && (locks & kLockDefaultDuplex)
             ? 1
             : 0;
}

DWORD GetCapabilityFromPrinterDevmode(HANDLE printer) {
  uint8_t dm[kDevmodeSize];
  if (!CopyPrinterDevmode(printer, dm)) return kNotSupported;
  uint8_t locks = 0;
  ReadLockInfoBits(printer, &locks, Setting::pdmLock001InfoBitColor);
  return static_cast<DWORD>(IsColorDevice(locks, dm));
}

DWORD GetIniPagesPerMinute(HANDLE printer) {
  const char16_t* iniName = TemplateInfo().Text(ModelSlot::ModelIniName);
  char16_t path[kPathChars] = {};
  if (iniName && iniName[0] && iniName[1] == u':') {
    CopyTextBounded(path, kPathChars, iniName);
  } else if (GetDriverDirOfPrinter(printer, path, kPathChars)) {
    size_t n = std::char_traits<char16_t>::length(path);
    if (n && path[n - 1] != u'\\' && n + 1 < kPathChars) path[n++] = u'\\';
    for (const char16_t* p = iniName; p && *p && n + 1 < kPathChars; ++p) path[n++] = *p;
    path[n] = 0;
  }
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const char16_t* section = info && info->pDriverName && info->pDriverName[0]
                                ? info->pDriverName
                                : TemplateInfo().Text(ModelSlot::FallbackDriverName);
  const int ppm = path[0] && section ? IniGetInt(section, u"PPM", 0, path) : 0;
  FreeMem(info);
  return static_cast<DWORD>(ppm);
}

// NupBounds - the N-up counts answered without an output, each kept for the caller that asked (the printer and the
// calling thread) until that caller's next call with an output: the room it made for the list. The administrator may
// lift the limit between the two calls, and the longer list must not be written past that room. A count is used by
// one fill and then forgotten; with more callers between their two calls than there are entries, the least recently
// asked count goes first. Kept while the library is loaded, as the capability sessions are.
class NupBounds {
 public:
  void Remember(const char16_t* printer, DWORD thread, DWORD count) {
    if (!Fits(printer)) return;
    std::lock_guard<std::mutex> hold(lock_);
    Entry* at = Find(printer, thread);
    if (!at) {
      at = Slot();
      CopyTextBounded(at->printer, std::size(at->printer), printer);
      at->thread = thread;
      at->held = true;
    }
    at->count = count;
    at->asked = ++clock_;
  }
  // Take - the count the caller remembered, forgotten as it is taken; `otherwise` when there is none.
  DWORD Take(const char16_t* printer, DWORD thread, DWORD otherwise) {
    if (!Fits(printer)) return otherwise;
    std::lock_guard<std::mutex> hold(lock_);
    Entry* at = Find(printer, thread);
    if (!at) return otherwise;
    at->held = false;
    return at->count;
  }

 private:
  static constexpr size_t kCallers = 8;
  struct Entry {
    char16_t printer[kPrinterNameChars];
    DWORD thread;
    DWORD count;
    uint64_t asked;  // when the count was answered, for the eviction order
    bool held;
  };
  static bool Fits(const char16_t* printer) {
    return printer && printer[0] && std::char_traits<char16_t>::length(printer) < kPrinterNameChars;
  }
  // Find - the held entry of the caller, for a printer whose name Fits (its terminator compared too).
  Entry* Find(const char16_t* printer, DWORD thread) {
    const size_t n = std::char_traits<char16_t>::length(printer) + 1;
    for (Entry& e : entries_)
      if (e.held && e.thread == thread && std::char_traits<char16_t>::compare(e.printer, printer, n) == 0) return &e;
    return nullptr;
  }
  // Slot - a free entry, else the one whose count was asked least recently.
  Entry* Slot() {
    Entry* oldest = &entries_[0];
    for (Entry& e : entries_) {
      if (!e.held) return &e;
      if (e.asked < oldest->asked) oldest = &e;
    }
    return oldest;
  }
  std::mutex lock_;
  Entry entries_[kCallers] = {};
  uint64_t clock_ = 0;
};
NupBounds g_nupBounds;

// GetNupList - the pages per sheet the printer offers, written when there is an output; the number of them. A
// printer whose N-up is limited by the administrator answers two, 1 and the pages of its stored DEVMODE's kind.
// An output receives no more entries than the caller's own count without one answered just before: the answer is
// the number written.
DWORD GetNupList(HANDLE printer, const char16_t* device, uint8_t locks, LONG* output) {
  const bool limited = IsFeatureAvailable(nullptr, FunctionGroup::AdminLock, 0) && (locks & kLockNupLimited) &&
                       !(locks & kLockNupAll);
  const DWORD count = limited ? kNupLimitedCount : static_cast<DWORD>(std::size(kNupTable));
  if (!output) {
    g_nupBounds.Remember(device, GetCurrentThreadId(), count);
    return count;
  }
  const DWORD room = g_nupBounds.Take(device, GetCurrentThreadId(), count);
  LONG pages[std::size(kNupTable)] = {};
  if (!limited) {
    for (size_t i = 0; i < std::size(kNupTable); ++i) pages[i] = kNupTable[i].pages;
  } else {
    uint8_t dm[kDevmodeSize];
    if (!CopyPrinterDevmode(printer, dm)) return 0;
    const SettingDescriptor* kindRow = FindStaticSetting(Setting::pdmNUPPOSTKind);
    const uint16_t kind = kindRow ? dm[kindRow->offset] : 0;
    // An entry left over (kind 0 gives one value) repeats the first.
    DWORD listed = 0;
    for (const auto& row : kNupTable)
      if ((row.kind == 0 || row.kind == kind) && listed < kNupLimitedCount) pages[listed++] = row.pages;
    for (; listed < kNupLimitedCount; ++listed) pages[listed] = pages[0];
  }
  const DWORD written = std::min(count, room);
  std::copy_n(pages, written, output);
  return written;
}

// GetReadyMedia - the papers loaded in the trays, each once, in tray order; their names written when asked.
DWORD GetReadyMedia(SettingsSession* s, char16_t* output) {
  uint32_t papers[kReadyTrays], codes[kReadyTrays];
  int count = 0;
  for (int j = 0; j < kReadyTrays; ++j) {
    if ((GetSetting(s, Setting::pdmTrayField0 + j) & 0xffff) == 0) continue;
    const uint32_t paper = static_cast<uint32_t>(GetSetting(s, Setting::pdmTray1Paper + j)) & 0xffff;
    if (paper == 0 || std::find(papers, papers + count, paper) != papers + count) continue;
    papers[count] = paper;
    codes[count++] = GetSettingCode(s, Setting::pdmTray1Paper + j);
  }
  if (output) {
    SyncCustomSizes(s);
    const CustomSizeEntry* table = GetCustomSizeTable(s);
    for (int i = 0; i < count; ++i) {
      char16_t* entry = output + i * kPaperNameChars;
      std::memset(entry, 0, kPaperNameChars * sizeof(char16_t));
      const int slot = IsCustomSizeCode(papers[i]) ? CustomSizeIndexOfCode(s, papers[i]) : -1;
      if (table && slot >= 0 && slot < kCustomSizeEntries)
        AnsiToWide(table[slot].listName, static_cast<int>(strnlen(table[slot].listName, sizeof table[slot].listName)),
                   entry, kPaperNameChars);
      else if (LoadDisplayString(s, codes[i], entry, kPaperNameChars) == kDisplayStringNoMemory)
        return kNotSupported;  // a name memory could not make fails the answer
    }
  }
  return static_cast<DWORD>(count);
}

DWORD GetCapabilityWithContext(HANDLE printer, WORD capability, void* output, DEVMODEW* devmode) {
  EntrySteps entry(printer);
  if (!entry.info2()) return kNotSupported;
  if (!IsPrinterRenamed(printer, entry.info2()) && entry.EnsureInitialized(0) != 1) return kNotSupported;
  SettingsSession* s = CreateUiSession(printer, printer, 0, kKindCapabilities, entry.info2(), entry.info3());
  if (!s || !s->record) {
    if (s) DestroySettingsSession(s, CloseMode::ParkCapabilities);
    return kNotSupported;
  }
  if (capability != DC_TRUETYPE && capability != DC_DATATYPE_PRODUCED &&
      !MergeSettings(s, devmode, 0, kCapabilitiesMergeFlags)) {
    DestroySettingsSession(s, CloseMode::ParkCapabilities);
    return kNotSupported;
  }
  DWORD answer = kNotSupported;
  switch (capability) {
    case DC_FIELDS: answer = static_cast<DWORD>(GetSetting(s, Setting::dmFields)); break;
    case DC_ENUMRESOLUTIONS:
      answer = static_cast<DWORD>(GetResolutionListDefault(s, static_cast<LONG*>(output)));
      break;
    case DC_TRUETYPE: answer = (GetSetting(s, Setting::pdmFrontFunc) & 1) ? DCTT_BITMAP | DCTT_SUBDEV : DCTT_BITMAP; break;
    case DC_COLLATE: answer = HasOption119(s) ? 1 : 0; break;
    case DC_MEDIAREADY: answer = GetReadyMedia(s, static_cast<char16_t*>(output)); break;
    // Options whose value row is marked to be left out (such as "off") do not offer stapling.
    case DC_STAPLE: answer = static_cast<DWORD>(HasEnabledOptionValue(s, Setting::pdmStapleType)); break;
    case DC_PAPERS:
      answer = static_cast<DWORD>(EnumPapers(s, static_cast<uint16_t*>(output), Setting::dmPaperSize));
      break;
    case DC_PAPERSIZE:
      answer = static_cast<DWORD>(EnumPaperSizes(s, static_cast<PaperSizeEntry*>(output), Setting::dmPaperSize));
      break;
    case DC_PAPERNAMES:
      answer = static_cast<DWORD>(
          EnumPaperNames(s, static_cast<char16_t*>(output), kPaperNameChars, Setting::dmPaperSize));
      break;
    case DC_BINS: answer = static_cast<DWORD>(EnumBins(s, static_cast<uint16_t*>(output))); break;
    case DC_BINNAMES:
      answer = static_cast<DWORD>(EnumBinNames(s, static_cast<char16_t*>(output), kBinNameChars));
      break;
    default: break;
  }
  DestroySettingsSession(s, CloseMode::ParkCapabilities);
  return answer;
}

}  // namespace

DWORD DoDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, void* output, DEVMODEW* devmode) {
  if (capability < DC_FIELDS || capability > DC_NUP) return kNotSupported;
  const ModelInfo& model = TemplateInfo();
  switch (capability) {
    case DC_MINEXTENT: return GetCustomSizeExtent(GetSessionTemplate(), nullptr, kExtentSmallest);
    case DC_MAXEXTENT: return GetCustomSizeExtent(GetSessionTemplate(), nullptr, kExtentLargest);
    case DC_DUPLEX: return GetDuplexCapability(printer);
    case DC_SIZE: return GetPublicDevmodeSize();
    case DC_EXTRA: return GetPrivateDevmodeSize();
    case DC_VERSION: return static_cast<DWORD>(model.Int(ModelSlot::DefaultSpecVersion));
    case DC_DRIVER: return static_cast<DWORD>(model.Int(ModelSlot::DefaultDriverVersion));
    case DC_FILEDEPENDENCIES: return 0;
    case DC_ORIENTATION: return static_cast<DWORD>(GetModelInt16(GetSessionTemplate()));
    case DC_COPIES: return static_cast<DWORD>(model.Int(ModelSlot::DefaultMaxCopies));
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_PRINTERMEM: return kNotSupported;
    case DC_PERSONALITY:
      if (output) {
        auto* text = static_cast<char16_t*>(output);
        std::memset(text, 0, kPersonalityChars * sizeof(char16_t));
        std::memcpy(text, u"HLCS", 4 * sizeof(char16_t));
      }
      return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: return GetIniPagesPerMinute(printer);
    case DC_PRINTRATEUNIT: return PRINTRATEUNIT_PPM;
    case DC_COLORDEVICE: return GetCapabilityFromPrinterDevmode(printer);
    case DC_NUP: {
      uint8_t locks = 0;
      ReadLockInfoBits(printer, &locks, Setting::pdmLock000InfoBitDefault);
      return GetNupList(printer, deviceName, locks, static_cast<LONG*>(output));
    }
    default: return GetCapabilityWithContext(printer, capability, output, devmode);
  }
}

}  // namespace hlcs::ui
