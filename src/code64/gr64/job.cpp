// The document and page hooks: the job's settings and channel at document start, the job header and each page's
// header, commands and trailer, and the channel closed at document end.
#include <algorithm>
#include <string>
#include <vector>

#include "channel.h"
#include "commands.h"
#include "devmode/record_merge.h"
#include "device_text.h"
#include "hooks.h"
#include "job_header.h"
#include "job_settings.h"
#include "pdev.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "text.h"
#include "rules/model_conditions.h"
#include "win/spooler_jobs.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kNoNotification = 0;

void FreeJobName(GraphicsPdev* dev) {
  PoolFree(dev->pool, dev->jobName);
  dev->jobName = nullptr;
  dev->jobNameLength = 0;
}

// The spooler's document name of a job, when it has one.
std::u16string SpoolerDocumentName(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<uint64_t> buf((needed + 7) / 8);
  if (!GetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  return info->pDocument ? std::u16string(info->pDocument) : std::u16string();
}

// TakeJobName - the document's name as device bytes in the pool (none for an empty name).
void TakeJobName(GraphicsPdev* dev, const char16_t* given) {
  std::u16string spooled;
  if (dev->emfSpool) spooled = SpoolerDocumentName(dev->printer, dev->jobId);
  const char16_t* name = spooled.empty() ? given : spooled.c_str();
  uint32_t chars = CountWideChars(name);
  if (chars == 0 || chars > UINT32_MAX / 2 - 1) return;
  auto* bytes = static_cast<char*>(PoolAlloc(dev->pool, size_t(chars) * 2 + 2));
  if (!bytes) return;
  uint32_t n = UnicodeToDeviceBytes(bytes, name, chars * 2, kDeviceBytesMode);
  dev->jobName = bytes;
  dev->jobNameLength = int16_t(std::min<uint32_t>(n, INT16_MAX));
}

// WriteJobHeader - the first page's (or a carried-over job's) header records.
bool WriteJobHeader(GraphicsPdev* dev) {
  CommandStream* cs = &dev->stream;
  core::SettingsSession* s = dev->session;
  ResetCommandBuffer(cs);
  if (!WriteJobHeaderRecord(cs, s)) return false;
  if (dev->pageNumber == 1) {
    if (dev->jobName && dev->jobNameLength > 0 && !WriteJobNameRecord(cs, dev->jobName, uint32_t(dev->jobNameLength)))
      return false;
    if ((IsSettingAvailableInCore(s, core::Setting::pdmFunc2SelectJobComplete, kNoNotification) ||
         IsSettingAvailableInCore(s, core::Setting::pdmFunc2SelectJobErr, kNoNotification)) &&
        !WriteNotificationRecord(cs, s))
      return false;
  }
  if (dev->settingsRecord) {
    UndoSizeFixupsForRecord(s);
    bool ok = WriteSettingsRecord(cs, s);
    RedoSizeFixupsAfterRecord(s);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev) return FALSE;
  core::SettingsSession* s = dev->session;
  if (dwJobId) dev->jobId = dwJobId;
  bool credentialsTaken = false;
  if (!JobStartSettings(s, dev->devmode, dev->devmodeBytes, kDocumentMergeFlags, dev->printer, dev->jobId, true,
                        &credentialsTaken))
    return FALSE;
  if (credentialsTaken) dev->ownJobSettings = 1;  // the credentials of the job's user: never for the next device's job
  dev->applicationUse = uint32_t(core::GetSetting(s, core::Setting::pdmAPIUseFlag));
  dev->settingsRecord = uint32_t(core::EvalCoreJudgeHook(s, core::Setting::wdmJudgeHookCore00));
  if (dev->applicationUse || dev->settingsRecord) dev->imageReduction = 0;
  if (!CheckPrintMethod(s)) return FALSE;
  if (dev->escapeCopies) {
    dev->copies = dev->escapeCopies;
    core::SetSetting(s, core::Setting::dmCopies, uint64_t(dev->escapeCopies));
  }
  bool carried = (dev->flags & kStateCarriedOver) != 0;
  if (!carried && !OpenOutputChannel(dev)) return FALSE;
  dev->flags |= kStateDocStarted;
  if (!carried) {
    dev->pageNumber = 0;
    dev->flags &= ~kStatePageStarted;
    FreeJobName(dev);
  }
  if (!dev->jobName) TakeJobName(dev, pwszDocName);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev) return FALSE;
  dev->pageByBanding = 1;
  ChannelStartPage(dev);
  if (ChannelFailed(dev)) return FALSE;
  if (dev->flags & kStatePageStarted) return TRUE;
  dev->flags |= kStatePageStarted;
  ++dev->pageNumber;
  if (dev->pageNumber == 1 || (dev->flags & kStateCarriedOver)) {
    dev->flags &= ~kStateCarriedOver;
    if (!WriteJobHeader(dev)) return FALSE;
  }
  bool pageRecords = !IsPassThroughFirstPage(dev);
  if (pageRecords && !WritePageHeaderRecord(&dev->stream, dev->session)) return FALSE;
  // Every page starts with full state.
  ClearClipCache(dev->clipCache);
  dev->pen.valid = false;
  ResetDrawingState(&dev->state);
  dev->font.valid = 0;
  if (pageRecords && !CmdPageStart(&dev->stream, uint32_t(dev->printableWidth), uint32_t(dev->printableLength),
                                   dev->resolution, dev->resolution))
    return FALSE;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev) return FALSE;
  ClearGlyphCache(dev);
  if (!ChannelEndPage(dev)) return FALSE;
  bool pageRecords = !IsPassThroughFirstPage(dev);
  if (pageRecords && !CmdPageEnd(&dev->stream)) return FALSE;
  if (!FlushCommands(&dev->stream)) return FALSE;
  if (pageRecords && !WritePageTrailerRecord(&dev->stream, dev->session)) return FALSE;
  if (!(dev->flags & kStatePageStarted)) ++dev->pageNumber;
  dev->flags &= ~kStatePageStarted;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev) return FALSE;
  CloseOutputChannel(dev);
  FreeJobName(dev);
  dev->flags &= ~(kStateDocStarted | kStateCarriedOver);
  return TRUE;
}

}  // namespace hlcs::gr
