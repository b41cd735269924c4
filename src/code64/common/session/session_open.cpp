// Creating and freeing settings sessions from the static template: rows, pages, model information, work area.
#include "session/session_open.h"

#include <cstring>

#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/job_code.h"
#include "devmode/record_build.h"
#include "devmode/settings_file_steps.h"
#include "model/model_cache.h"
#include "modules/rule_modules.h"
#include "record/access.h"
#include "record/block_rows.h"
#include "record/variant.h"
#include "rules/model_lookup.h"
#include "rules/resource_library.h"
#include "session/device_settings_open.h"
#include "session/session_cache.h"
#include "storage/identity.h"
#include "storage/printer_info.h"

namespace hlcs::core {
namespace {

// The printer information fetched for an open that brought none; freed when the open ends, hit or miss.
class FetchedPrinterInfo {
 public:
  FetchedPrinterInfo() = default;
  ~FetchedPrinterInfo();
  FetchedPrinterInfo(const FetchedPrinterInfo&) = delete;
  FetchedPrinterInfo& operator=(const FetchedPrinterInfo&) = delete;
  // Fetch - the printer's facts, or nullptr when they cannot be had.
  const PRINTER_INFO_2W* Fetch(HANDLE printer);

 private:
  void* block_ = nullptr;
};

FetchedPrinterInfo::~FetchedPrinterInfo() { FreeMem(block_); }

// Fetch - PRINTER_INFO_2 of the printer in a zero-filled block owned here (GetPrinterInfo's single call when it fits).
const PRINTER_INFO_2W* FetchedPrinterInfo::Fetch(HANDLE printer) {
  block_ = GetPrinterInfo(printer, 2);
  return static_cast<const PRINTER_INFO_2W*>(block_);
}

char16_t* DupWide(const char16_t* s) {
  if (!s) return nullptr;
  size_t n = WideLength(s);
  auto* d = static_cast<char16_t*>(AllocZero((n + 1) * sizeof(char16_t)));
  if (d) std::memcpy(d, s, n * sizeof(char16_t));
  return d;
}

// The DEVMODE bytes of a printer's information that the session keeps: at most 1,236 and
// no more than the DEVMODE's own dmSize + dmDriverExtra.
uint32_t DevmodeBytes(const void* dm) {
  if (!dm) return 0;
  const uint32_t total = ReadDevmodeSizeFields(dm).Extent();
  return total < kDevmodeSize ? total : kDevmodeSize;
}

PrinterInfoCopy* CopyPrinterInfo(const PRINTER_INFO_2W* v) {
  if (!v) return nullptr;
  auto* c = static_cast<PrinterInfoCopy*>(AllocZero(sizeof(PrinterInfoCopy)));
  if (!c) return nullptr;
  c->serverName = DupWide(v->pServerName);
  c->printerName = DupWide(v->pPrinterName);
  c->shareName = DupWide(v->pShareName);
  c->driverName = DupWide(v->pDriverName);
  c->attributes = v->Attributes;
  uint32_t n = DevmodeBytes(v->pDevMode);
  if (n && (c->devmode = static_cast<uint8_t*>(AllocZero(n)))) {
    std::memcpy(c->devmode, v->pDevMode, n);
    c->devmodeBytes = n;
  }
  return c;
}

void FreePrinterInfo(PrinterInfoCopy* c) {
  if (!c) return;
  FreeMem(c->serverName);
  FreeMem(c->printerName);
  FreeMem(c->shareName);
  FreeMem(c->driverName);
  FreeMem(c->devmode);
  FreeMem(c);
}

DriverInfoCopy* CopyDriverInfo(const DRIVER_INFO_3W* v) {
  if (!v) return nullptr;
  auto* c = static_cast<DriverInfoCopy*>(AllocZero(sizeof(DriverInfoCopy)));
  if (!c) return nullptr;
  c->driverPath = DupWide(v->pDriverPath);
  c->helpFile = DupWide(v->pHelpFile);
  c->dataFile = DupWide(v->pDataFile);
  return c;
}

void FreeDriverInfo(DriverInfoCopy* c) {
  if (!c) return;
  FreeMem(c->driverPath);
  FreeMem(c->helpFile);
  FreeMem(c->dataFile);
  FreeMem(c);
}

SettingRow* CopyRows() {
  return static_cast<SettingRow*>(AllocCopy(SettingRowTemplate(), sizeof(SettingRow) * kSettingCount));
}

UiPage* CopyPages() {
  auto* pages = static_cast<UiPage*>(AllocZero(sizeof(UiPage) * kPageCount));
  auto* controls = static_cast<UiControl*>(AllocCopy(kControlTable, sizeof(UiControl) * kControlCount));
  if (!pages || !controls) {
    FreeMem(pages);
    FreeMem(controls);
    return nullptr;
  }
  int start = 0;
  for (int i = 0; i < kPageCount; ++i) {
    pages[i] = kPageTemplate[i];
    pages[i].controls = controls + start;
    start += pages[i].controlCount;
  }
  return pages;
}

void FreePages(UiPage* pages) {
  if (!pages) return;
  FreeMem(pages[0].controls);  // one block for all control rows, sliced from the first page
  FreeMem(pages);
}

// Frees a record copy's own font lists (10005, 10007, 10009, and 10011 when asked).
void FreeRecordLists(SettingsRecord* r, bool withInstalled) {
  if (!r) return;
  for (int slot = 0; slot < (withInstalled ? 4 : 3); ++slot) {
    FreeMem(LoadListSlot(r, slot));
    StoreListSlot(r, slot, nullptr);
  }
}

void FreeSession(SettingsSession* s, int mode) {
  if (!s) return;
  SessionWorkArea* w = s->work;
  if (w) {
    if (w->saved) FreeSnapshotLists(s);
    FreeMem(w->saved);
    FreeMem(w->defaults);
  }
  if (mode == CloseMode::Park || mode == CloseMode::ParkCapabilities || mode == CloseMode::Free)
    FreeRecordLists(s->record, true);
  if (w) ReleaseJobCode(s);
  if (w) FreeRuleModules(s);
  FreeResourceDlls(s);
  if (w) FreeConditionStack(s);
  FreeMem(s->rows);
  if (s->pagesCopied) FreePages(s->pages);
  FreeMem(s->modelInfo);
  FreeMem(s->record);
  if (w) {
    for (auto* h : w->history) FreeMem(h);
    FreeMem(w->fontSubstList);
    FreeMem(w->customSizes);
    if (!w->assignedShared) {
      FreeMem(w->assignedIds);
      FreeMem(w->assignedRows);
    }
    if (!w->repairRowsShared) FreeMem(w->repairRows);
    FreeModelItemIndex(w);
    if (!w->blockRowsShared) FreeMem(w->blockRows);
    if (w->library && w->freeLibrary) w->freeLibrary(w->library);
    FreeDriverInfo(w->driverInfo);
    FreePrinterInfo(w->printerInfo);
    FreeMem(w);
  }
  FreeMem(s);
}

}  // namespace

void DestroySessionNow(SettingsSession* s, int mode) { FreeSession(s, mode); }

int SnapshotSavedRecord(SettingsSession* s) {
  if (!s || !s->work || !s->work->saved || !s->record) return 0;
  SettingsRecord* saved = s->work->saved;
  std::memcpy(saved, s->record, sizeof(SettingsRecord));
  // The saved copy owns copies of the lists behind 10005, 10007 and 10009; 10011 stays shared.
  static constexpr struct { uint32_t countId, listId, element;
  } kLists[] = {{Setting::pdmDeviceFontNum, Setting::pdmDeviceFont, 68},
                {Setting::pdmOptionFontNum, Setting::pdmOptionFont, 68},
                {Setting::pdmFontTableNum, Setting::pdmFontTable, 128}};
  for (const auto& l : kLists) {
    int slot = ListSlotIndex(l.listId);
    SettingRow* countRow = FindSettingById(s, l.countId);
    int32_t count = static_cast<int16_t>(ReadSavedSetting(s, countRow));
    void* src = LoadListSlot(saved, slot);
    void* copy = nullptr;
    if (count > 0 && src) {
      copy = AllocZero(static_cast<size_t>(count) * l.element);
      if (copy) std::memcpy(copy, src, static_cast<size_t>(count) * l.element);
    }
    if (!copy) WriteSavedSetting(s, countRow, 0);
    StoreListSlot(saved, slot, copy);
  }
  return 1;
}

void FreeSnapshotLists(SettingsSession* s) {
  if (!s || !s->work || !s->work->saved) return;
  FreeRecordLists(s->work->saved, false);
}

SettingsSession* CreateSettingsSession(HANDLE printer, HANDLE second, uintptr_t, uint32_t flags, uint32_t kind,
                                       uint32_t docPropsMode, const PRINTER_INFO_2W* printerInfo,
                                       const DRIVER_INFO_3W* driverInfo) {
  const CoreVariant& variant = CurrentVariant();
  // Kind adjustments.
  if (variant.noUserIniSwitch && variant.noUserIniSwitch() == 1) kind |= kKindNoUserIni;
  if (kind == kKindGraphicsEnable) kind = kKindGraphicsStored;

  // Printer information: the caller's, or fetched (and freed again below, hit or miss).
  FetchedPrinterInfo fetched;
  const PRINTER_INFO_2W* info = printerInfo ? printerInfo : fetched.Fetch(printer);

  if (SettingsSession* hit = TakeCachedSession(printer, second, flags, kind, docPropsMode, info)) return hit;

  // Template copy.
  auto* s = static_cast<SettingsSession*>(AllocZero(sizeof(SettingsSession)));
  if (!s) return nullptr;
  *s = *GetSessionTemplate();
  s->printer = printer;
  s->secondHandle = second;
  s->pages = nullptr;
  s->modelInfo = nullptr;
  s->rows = CopyRows();
  if (variant.copyPages) {
    s->pages = CopyPages();
    s->pagesCopied = s->pages != nullptr;
  } else {
    s->pages = kPageTemplate;
  }
  if ((s->modelInfo = static_cast<ModelInfo*>(AllocZero(sizeof(ModelInfo)))))
    *s->modelInfo = *GetSessionTemplate()->modelInfo;
  s->work = static_cast<SessionWorkArea*>(AllocZero(sizeof(SessionWorkArea)));
  if (!s->rows || !s->modelInfo || !s->work) {
    FreeSession(s, CloseMode::Free);
    return nullptr;
  }
  SessionWorkArea* w = s->work;
  w->rowsAsTemplate = 1;  // the row lists may be taken from the template's
  // The driver's facts, when the caller gave none, asked of the spooler once for the whole open; the session keeps
  // no copy of them, so that its driver-information copy stays the caller's only.
  OpenDriverFacts openDriver(printer);
  if (!driverInfo) w->openDriverFacts = &openDriver;
  w->storageServices = GetStorageServices();
  CachePrinterIdentity(s, info);
  w->driverInfo = CopyDriverInfo(driverInfo);
  w->printerInfo = CopyPrinterInfo(info);
  w->useMutex = (flags & kFlagNoMutex) ? 0 : 1;
  w->adminCheck = (flags & kFlagNoAdminCheck) ? 0 : 1;
  w->openMode = flags & 0xff;
  w->kind = kind;
  w->docPropsMode = docPropsMode;
  if (variant.createSessionState) {
    w->library = variant.createSessionState(s);
    w->freeLibrary = variant.freeSessionState;
  }
  if (w->openMode <= OpenMode::Refresh || w->openMode == OpenMode::ModelDefaults) GetDriverName(s);
  const SupportedModel* model = FindModelEntryByName(s, w->driverName);
  w->modelFeatureMask = model ? model->featureMask : 0;
  if (!(variant.selectDisplayName && variant.selectDisplayName(s))) CopyHelpLanguageCode(s);
  w->changeWord = 0;
  w->saved = AllocRecord();
  w->defaults = AllocRecord();
  InitRuleModules(s);

  if (w->openMode < OpenMode::NoModel) {
    s->modelImage = GetModelImage(s);
    if (!s->modelImage) {
      FreeSession(s, CloseMode::Free);
      return nullptr;
    }
    // Without a condition stack the session goes on; its conditions then evaluate to 0.
    AllocConditionStack(s);
    w->openPrinterInfo = printerInfo ? nullptr : info;
    s->record = CreateSettingsRecord(s, w->openMode);
    w->openPrinterInfo = nullptr;
    if (w->openMode == OpenMode::Full || (flags & kFlagLoadDeviceSettings)) {
      const int loaded =
          variant.loadDeviceSettingsOnOpen ? variant.loadDeviceSettingsOnOpen(s) : LoadDeviceSettingsOnOpen(s);
      // Without its stored settings the session would stand for the printer with defaults, and a save would write
      // them over what the printer keeps.
      if (!loaded) {
        FreeSession(s, CloseMode::Free);
        return nullptr;
      }
      if (w->openMode == OpenMode::Full && variant.afterDeviceSettingsLoaded) variant.afterDeviceSettingsLoaded(s);
    }
    SnapshotSavedRecord(s);
  }
  w->openDriverFacts = nullptr;
  return s;
}

SettingsSession* OpenSettingsSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind) {
  return CreateSettingsSession(printer, second, reserved, 0, kind, 0, nullptr, nullptr);
}

SettingsSession* OpenSettingsSessionEx(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t flags,
                                       uint32_t kind, uint32_t docPropsMode, const PRINTER_INFO_2W* printerInfo) {
  return CreateSettingsSession(printer, second, reserved, flags, kind, docPropsMode, printerInfo, nullptr);
}

void CloseSettingsSession(SettingsSession* s) { DestroySettingsSession(s, CloseMode::Park); }

void DestroySettingsSession(SettingsSession* s, int mode) {
  if (!s) return;
  SettingsSession* back = s;
  if (mode == CloseMode::Park || mode == CloseMode::ParkCapabilities) back = ParkSession(s, mode);
  if (back) FreeSession(back, back == s ? mode : CloseMode::Free);
}

}  // namespace hlcs::core
