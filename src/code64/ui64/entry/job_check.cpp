// The job check the spooler asks before a job goes to the printer: a job is accepted when its settings merge
// into a session for the printer, and its paper is matched to a spooler form on the way.
#include "entry/job_check.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "devmode/record_merge.h"
#include "entry/entry_steps.h"
#include "entry/later_entries.h"
#include "session/session_open.h"
#include "setup/entry_helpers.h"

namespace hlcs::ui {
namespace {

using namespace core;

constexpr uint32_t kJobMergeFlags = 0x8000008;
constexpr int64_t kSizeTolerance = 1000;   // thousandths of a millimetre
constexpr int64_t kTenthsToThousandths = 100;

// Whether a field lies within the DEVMODE's declared public part.
template <class T>
bool HasField(const DEVMODEW* dm, size_t offset) {
  return dm->dmSize >= offset + sizeof(T);
}
#define DM_HAS(dm, field) HasField<decltype(DEVMODEW::field)>(dm, offsetof(DEVMODEW, field))

// The index of the matching form, or -1 with the answer that stands without one.
int64_t FindForm(const FORM_INFO_1W* forms, DWORD count, const DEVMODEW* dm, int& answer) {
  answer = kFormNone;
  if (!DM_HAS(dm, dmFields)) return -1;
  const DWORD fields = dm->dmFields;
  if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && DM_HAS(dm, dmPaperWidth) && dm->dmPaperLength > 0 &&
      dm->dmPaperWidth > 0) {
    const int64_t w = int64_t(dm->dmPaperWidth) * kTenthsToThousandths;
    const int64_t h = int64_t(dm->dmPaperLength) * kTenthsToThousandths;
    for (DWORD i = 0; i < count; ++i)
      if (std::llabs(w - forms[i].Size.cx) <= kSizeTolerance && std::llabs(h - forms[i].Size.cy) <= kSizeTolerance)
        return i;
    answer = kFormCustomSize;
    return -1;
  }
  if (fields & DM_PAPERSIZE) {
    if (!DM_HAS(dm, dmPaperSize)) return -1;
    const int n = dm->dmPaperSize;
    return n >= 1 && DWORD(n) <= count ? n - 1 : -1;
  }
  if ((fields & DM_FORMNAME) && DM_HAS(dm, dmFormName)) {
    char16_t name[CCHFORMNAME + 1] = {};
    std::memcpy(name, dm->dmFormName, sizeof dm->dmFormName);
    for (DWORD i = 0; i < count; ++i) {
      const char16_t* f = forms[i].pName ? forms[i].pName : u"";
      size_t k = 0;
      while (k <= CCHFORMNAME && f[k] == name[k] && f[k]) ++k;
      if (k <= CCHFORMNAME && f[k] == name[k]) return i;
    }
  }
  return -1;
}

// The matched form written into the DEVMODE, each field only where the DEVMODE has it.
void WriteForm(DEVMODEW* dm, const FORM_INFO_1W& form, int64_t index) {
  // A form larger than the fields can say (over 3.2 m) gives their largest value.
  auto tenths = [](LONG thousandths) { return short(std::clamp<LONG>(thousandths / 100, 0, SHRT_MAX)); };
  if (DM_HAS(dm, dmPaperWidth)) {
    dm->dmPaperWidth = tenths(form.Size.cx);
    dm->dmPaperLength = tenths(form.Size.cy);
  }
  if (DM_HAS(dm, dmPaperSize)) dm->dmPaperSize = short(index + 1);
  if (!DM_HAS(dm, dmFormName)) return;
  dm->dmFields |= DM_FORMNAME;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  const char16_t* name = form.pName ? form.pName : u"";
  for (size_t k = 0; k + 1 < CCHFORMNAME && name[k]; ++k) dm->dmFormName[k] = name[k];
}

// The form match of the job check; the job is accepted whatever it answers.
int CheckJobForm(const DEVQUERYPRINT_INFO* info) {
  MatchSpoolerForm(info->hPrinter, info->pDevMode, nullptr);
  return 1;
}
// A second check of the job, which accepts every job.
int CheckJobExtra(const DEVQUERYPRINT_INFO*) { return 1; }

}  // namespace

FORM_INFO_1W* EnumSpoolerForms(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  DWORD needed = 0, n = 0;
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &n) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
    return nullptr;
  auto* forms = static_cast<FORM_INFO_1W*>(AllocZero(needed));
  if (!forms) return nullptr;
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &n) ||
      size_t(n) * sizeof(FORM_INFO_1W) > needed) {
    FreeMem(forms);
    return nullptr;
  }
  if (count) *count = n;
  return forms;
}

int MatchSpoolerForm(HANDLE printer, DEVMODEW* dm, FORM_INFO_1W* form) {
  if (!dm) return kFormNone;
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumSpoolerForms(printer, &count);
  if (!forms) return kFormNone;
  int answer = kFormNone;
  const int64_t index = FindForm(forms, count, dm, answer);
  if (index >= 0) {
    WriteForm(dm, forms[index], index);
    if (form) {
      *form = forms[index];
      form->pName = nullptr;  // the name lives in the block freed below
    }
    answer = kFormMatched;
  }
  FreeMem(forms);
  return answer;
}

BOOL DoQueryPrintEx(void* param) {
  auto* info = static_cast<DEVQUERYPRINT_INFO*>(param);
  if (!info) return FALSE;
  if (!info->pDevMode) return TRUE;
  EntrySteps entry(info->hPrinter);
  if (entry.EnsureInitialized(1) != 1) return TRUE;
  SettingsSession* s =
      CreateUiSession(info->hPrinter, info->hPrinter, 0, kKindUserInterface, entry.info2(), entry.info3());
  if (!s) return FALSE;
  BOOL ok = FALSE;
  if (s->record && MergeSettings(s, info->pDevMode, 0, kJobMergeFlags))
    ok = CheckJobForm(info) && CheckJobExtra(info) ? TRUE : FALSE;
  CloseSettingsSession(s);
  return ok;
}

}  // namespace hlcs::ui
