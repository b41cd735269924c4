// Job-information fields kept in step with the printer data and the job-code library, and the job-code steps of
// printer set-up, the sheets and document start.
#include "job_info.h"

#include "../core_variant.h"
#include "jobcode_abi.h"
#include "record/access.h"
#include "record/features.h"
#include "storage/language.h"
#include "storage/printer_data.h"
#include "storage/setting_fields.h"
#include "user_code.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace core;

const JobInfoField kJobInfoFieldTable[kJobInfoFieldCount] = {
#define JOB_INFO_FIELD(mask, kind, setting) {mask, kind, setting},
#include "tables/job_info_fields.def"
#undef JOB_INFO_FIELD
};

namespace {

// Attribute 9's bit: the authentication user name may not be written.
constexpr uint32_t kUserNameLocked = kJobCodeLockAuthUserName;
// Access modes of the attribute read and of the authentication read at document start.
constexpr uint32_t kAccessAttributes = kJobCodeAccessAttributes;
constexpr uint32_t kAccessAuthentication = kJobCodeAccessAuthentication | kJobCodeAccessAttributes;
// The kinds whose printer-data copies are secrets: the job and stored-job passwords, the authentication password
// and the network key.
constexpr uint32_t kSecretKinds[] = {3, 8, 10, 11};

const JobInfoField* FieldOfKind(uint32_t kind) {
  for (const JobInfoField& f : kJobInfoFieldTable)
    if (f.kind == kind) return f.setting ? &f : nullptr;
  return nullptr;
}

// RowOfKind - the settings row of a kind with a setting (kinds 1-11), or none.
SettingRow* RowOfKind(SettingsSession* s, uint32_t kind) {
  const JobInfoField* f = FieldOfKind(kind);
  return f ? FindSettingById(s, f->setting) : nullptr;
}

// ForEachField - the operation on the kind of every row whose bit is in the adjusted mask, in table order.
template <typename Op>
int ForEachField(SettingsSession* s, uint32_t mask, Op op) {
  mask = AdjustJobInfoMask(s, mask);
  for (const JobInfoField& f : kJobInfoFieldTable)
    if (mask & f.mask) op(s, f.kind);
  return 0;
}

// FieldNameForm - the row reads and writes printer data under its field name while this lives.
class FieldNameForm {
 public:
  explicit FieldNameForm(SettingRow* row) : form_(row, row->desc->name, row->Type()) {}

 private:
  RowForm form_;
};

bool HasFieldName(const SettingRow* row) { return row && row->desc && row->desc->name && row->desc->name[0]; }

}  // namespace

int JobInfoKindOfBit(int bitIndex) {
  return bitIndex >= 0 && bitIndex < kJobInfoFieldCount ? static_cast<int>(kJobInfoFieldTable[bitIndex].kind) : 0;
}

uint32_t AdjustJobInfoMask(SettingsSession* s, uint32_t mask) {
  return IsFeatureAvailable(s, FunctionGroup::First, 0) ? mask : mask & ~uint32_t{JobInfoMask::Authentication};
}

int LoadJobInfoField(HANDLE printer, SettingsSession* s, SettingRow* row) {
  if (!HasFieldName(row)) return 0;
  FieldNameForm form(row);
  return ReadFieldFromPrinterData(printer, s, row, 0, nullptr);
}

int SaveJobInfoField(HANDLE printer, SettingsSession* s, SettingRow* row) {
  if (!HasFieldName(row)) return 0;
  FieldNameForm form(row);
  return WriteFieldToPrinterData(printer, s, row);
}

uint32_t LoadJobInfoFieldByKind(SettingsSession* s, uint32_t kind) {
  if (!FieldOfKind(kind)) return kJobInfoUnknownKind;
  LoadJobInfoField(s ? s->printer : nullptr, s, RowOfKind(s, kind));
  return 0;
}

uint32_t SaveJobInfoFieldByKind(SettingsSession* s, uint32_t kind) {
  if (!FieldOfKind(kind)) return kJobInfoUnknownKind;
  SaveJobInfoField(s ? s->printer : nullptr, s, RowOfKind(s, kind));
  return 0;
}

int LoadJobInfoFields(SettingsSession* s, uint32_t mask) {
  return ForEachField(s, mask, [](SettingsSession* s, uint32_t kind) { LoadJobInfoFieldByKind(s, kind); });
}

int SaveJobInfoFields(SettingsSession* s, uint32_t mask) {
  return ForEachField(s, mask, [](SettingsSession* s, uint32_t kind) { SaveJobInfoFieldByKind(s, kind); });
}

int ClearJobInfoFields(SettingsSession* s, uint32_t mask) {
  return ForEachField(s, mask, [](SettingsSession* s, uint32_t kind) { ClearJobInfoFieldByKind(s, kind); });
}

int ClearJobInfoFieldsIfEnabled(SettingsSession* s, uint32_t mask) {
  return IsJobFeatureSwitchOn() ? ClearJobInfoFields(s, mask) : 0;
}

int EraseStoredJobSecrets(HANDLE printer, SettingsSession* s) {
  uint8_t empty[256] = {};
  for (uint32_t kind : kSecretKinds) {
    SettingRow* row = RowOfKind(s, kind);
    if (!HasFieldName(row) || row->Size() > sizeof empty) continue;
    DWORD type = 0, needed = 0;
    auto* name = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(row->desc->name));
    // Only a value that is there is overwritten: no empty value is made for a field never stored.
    GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
    if (needed == 0) continue;
    SetPrinterDataW(printer, name, type ? type : REG_BINARY, empty, row->Size());
  }
  return 1;
}

int HandOverInstallerJobInfo(SettingsSession* s) {
  if (!s || !s->work) return 0;
  const char16_t* ini = GetInstallerIniPath(s);
  const char16_t* section = GetPrinterSectionName(s, nullptr);
  if (!ini || !ini[0] || !section || !IsDrvInstSet(ini, section)) return 0;
  LoadJobInfoFields(s, JobInfoMask::Installer);
  JobCodeWriteItems(s, JobInfoMask::Installer);
  if (LoadJobInfoField(s->printer, s, FindSettingById(s, Setting::pdmUserCode)))
    JobCodeWriteItems(s, JobInfoMask::UserCode);
  // The job-code library holds them now: the secrets do not stay readable in printer data.
  EraseStoredJobSecrets(s->printer, s);
  SetDrvInstSet(ini, section, 0);
  return 1;
}

uint32_t CallJobCodeNotify(SettingsSession* s, uint32_t code) {
  uint64_t handle = 0;
  const JobCodeOps* ops = OpenJobCodeOps(s, &handle, nullptr);
  return ops ? ops->JobCodeNotify(handle, code) : 0;
}

uint32_t JobCodeSendLanguage(SettingsSession* s, uint32_t item) {
  uint64_t handle = 0;
  const JobCodeOps* ops = OpenJobCodeOps(s, &handle, nullptr);
  if (!ops) return 0;
  uint16_t sub = 0;
  const int primary = GetLangIdOfLanguage(static_cast<int>(GetSetting(s, Setting::pdmLanguageID)), &sub);
  const JobCodeLanguageRecord record{static_cast<DWORD>(sizeof(JobCodeLanguageRecord)), static_cast<WORD>(primary),
                                     sub};
  return ops->JobCodeSetLanguage(handle, item, &record);
}

uint32_t JobCodeSendLanguageIfEnabled(SettingsSession* s) {
  return IsJobFeatureSwitchOn() ? JobCodeSendLanguage(s, kJobCodeItemUserCode) : 0;
}

uint32_t SetSessionJobCodeAccessMode(SettingsSession* s, uint32_t setBits, uint32_t clearBits) {
  uint64_t handle = 0;
  uint16_t version = 0;
  const JobCodeOps* ops = OpenJobCodeOps(s, &handle, &version);
  return ops && version >= kJobCodeInterfaceOps ? ops->JobCodeSetAccessMode(handle, setBits, clearBits) : 0;
}

uint32_t GetSessionJobCodeAttribute(SettingsSession* s, uint32_t id, uint32_t* buffer) {
  uint64_t handle = 0;
  uint16_t version = 0;
  const JobCodeOps* ops = OpenJobCodeOps(s, &handle, &version);
  if (!ops || version < kJobCodeInterfaceOps || !buffer) return 0;
  DWORD needed = 0;
  return ops->JobCodeGetAttribute(handle, id, 1, kJobCodeKindDword, buffer, sizeof *buffer, &needed);
}

int ProbeJobCodePrinter(SettingsSession* s) {
  if (!IsJobFeatureSwitchOn()) return 1;
  // A handle the session holds open keeps its library: it is neither loaded again nor let go here.
  if (OpenJobCodeOps(s, nullptr, nullptr)) return 1;
  if (OpenJobCodeDll(s) != 0) return 0;
  int answer = 0;
  if (OpenJobCodeHandle(s) == 0) {
    answer = 1;
    CloseJobCodeHandle(s);
  }
  CloseJobCodeDll(s);
  return answer;
}

int CopyUserCodeToJobCode(SettingsSession* s) {
  if (!ReadServerUserCode(s) || (GetSetting(s, Setting::pdmLogCodeUse) & 0xff) == 0) return 1;
  char16_t code[16] = {};
  ReadSettingString(s, FindSettingById(s, Setting::pdmLogCode), code);
  if (code[0]) {
    WriteSettingString(s, FindSettingById(s, Setting::pdmUserCode), code);
    JobCodeWriteItems(s, JobInfoMask::UserCode);
  }
  return 1;
}

int SyncJobCodeAtSetup(SettingsSession* s) {
  if (!ProbeJobCodePrinter(s)) {
    JobCodeResetIfEnabled(s);
    CopyUserCodeToJobCode(s);
  }
  return static_cast<int>(JobCodeWriteItems(s, JobInfoMask::DriverItems));
}

int IsJobCodeWriteBlocked(SettingsSession* s) {
  if (!IsJobFeatureSwitchOn() || !IsFeatureAvailable(s, FunctionGroup::First, 0)) return 0;
  JobCodeOpenIfEnabled(s);
  int answer = 0;
  uint16_t version = 0;
  if (OpenJobCodeOps(s, nullptr, &version) && version >= kJobCodeInterfaceOps) {
    SetSessionJobCodeAccessMode(s, kAccessAttributes, 0);
    uint32_t attribute = 0;
    if (GetSessionJobCodeAttribute(s, kJobCodeAttributeItemLocks, &attribute) != 0) attribute = 0;
    SetSessionJobCodeAccessMode(s, 0, kAccessAttributes);
    answer = (attribute & kUserNameLocked) ? 1 : 0;
  }
  JobCodeCloseIfEnabled(s);
  return answer;
}

void UpdateJobCodeLibrary(HANDLE printer) {
  if (!IsJobFeatureSwitchOn() || !IsFeatureAvailable(nullptr, FunctionGroup::First, 0)) return;
  UsePrinterJobCodeHandle(
      printer,
      [](const JobCodeOps* ops, uint64_t handle, void*) {
        if (!(ReadJobCodeItemLocks(ops, handle) & kUserNameLocked)) return;
        DWORD needed = 0;
        ops->JobCodeSetAccessMode(handle, kAccessAuthentication, 0);
        ops->JobCodeGetItem(handle, kJobCodeItemAuthUserName, kJobCodeKindText, nullptr, 0, &needed);
        ops->JobCodeSetAccessMode(handle, 0, kAccessAuthentication);
      },
      nullptr);
}

int ReadAuthenticationMode(HANDLE printer, uint32_t* value) {
  return value && GetPrinterDataValue(printer, value, sizeof *value, u"AuthenticationMode") ? 1 : 0;
}

}  // namespace hlcs::ui
