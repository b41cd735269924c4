// hlcs print PRINTER (FILE.emf... | FILE.spl | --test-page) [--devmode FILE] [--fit] [FIELD=VALUE...] - prints
// enhanced metafiles, one page each, a spool file's pages with the DEVMODEs it holds (the first made the DC with,
// later ones reset it between pages), or a test page drawn through the DC API, as an application does: a printer
// DC set up for each page, a document and its pages. The job goes to the printer's port when the document ends.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "devmode/record_merge.h"
#include "hlcs/debug_output.h"
#include "hlcs/host.h"
#include "host_root.h"
#include "job_prediction.h"
#include "job_settings.h"
#include "page_setup.h"
#include "printer_install.h"
#include "print_input.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "rules/predicates.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "test_page.h"
#include "user_defaults.h"
#include "win/reset_dc.h"
#include "win/windows.h"

using hlcs::tool::DriverCall;
using hlcs::tool::ErrorText;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::DrawTestPage;
using hlcs::tool::PageGeometry;
using hlcs::tool::PrintDocument;

namespace {

constexpr size_t kMaxDevmodeBytes = 64 << 10;
// The smallest DEVMODE an application may hand in: the fields up to and with dmFields.
constexpr size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
constexpr uint32_t kConversionMergeFlags = hlcs::core::kMergeConversion | hlcs::core::kMergeDevmode;
// A metafile's frame is in 0.01 mm.
constexpr double kFrameUnitsPerInch = 2540.0;
// Blocks up to this size come from the heap, and this much free memory at its top is kept.
constexpr int kLargestHeapBlock = 32 << 20;
constexpr int kKeptFreeBytes = 128 << 20;

struct Options {
  std::string printer;
  std::vector<std::string> files;
  bool testPage = false;
  bool fit = false;
  std::string devmodeFile;
  std::vector<std::string> pairs;
};

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs print: %s (see hlcs print --help)\n", message.c_str());
  return kExitUsage;
}

int Failed(const std::string& message) {
  fprintf(stderr, "hlcs print: %s\n", message.c_str());
  return kExitFailed;
}

// CheckDevmodeFile - a DEVMODE file as an application hands it in: a size below the smallest DEVMODE or above
// the largest is refused, as is a file that does not hold its public part; a private part longer than the file
// is cut to what the file holds. Bytes after the DEVMODE's extent are not taken.
bool CheckDevmodeFile(std::string* bytes, std::string* why) {
  if (bytes->size() < kMinDevmodeSize) {
    *why = "the DEVMODE file is shorter than a DEVMODE";
    return false;
  }
  DEVMODEW head;
  std::memcpy(&head, bytes->data(), std::min(bytes->size(), sizeof head));
  if (head.dmSize < kMinDevmodeSize || head.dmSize > sizeof(DEVMODEW)) {
    *why = "the DEVMODE file's dmSize (" + std::to_string(head.dmSize) + ") is not that of a DEVMODE";
    return false;
  }
  if (bytes->size() < head.dmSize) {
    *why = "the DEVMODE file is shorter than its dmSize";
    return false;
  }
  size_t extent = size_t(head.dmSize) + head.dmDriverExtra;
  if (bytes->size() < extent) {
    WORD extra = WORD(bytes->size() - head.dmSize);
    std::memcpy(bytes->data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
    extent = bytes->size();
  }
  bytes->resize(extent);
  return true;
}

// A setup of the device for pages: the DEVMODE the DC is made or reset with, and what the job's settings then ask
// of the page.
struct Setup {
  std::vector<BYTE> devmode;  // empty: none, the application's default settings
  std::vector<BYTE> given;    // the DEVMODE the driver is given: devmode, else the default one
  PageGeometry asked;
};

// The core's process state while the host builds DEVMODEs.
struct CoreScope {
  CoreScope() { hlcs::core::CoreProcessAttach(nullptr, nullptr); }
  ~CoreScope() {
    hlcs::core::PurgeSessionCache(1);
    hlcs::core::CoreProcessDetach();
  }
  CoreScope(const CoreScope&) = delete;
  CoreScope& operator=(const CoreScope&) = delete;
};

// Names - whether one of the FIELD=VALUE pairs sets one of the fields.
bool Names(const std::vector<std::string>& pairs, std::initializer_list<std::string_view> fields) {
  for (const std::string& p : pairs)
    for (std::string_view f : fields)
      if (p.compare(0, p.find('='), f) == 0) return true;
  return false;
}

// PrintMethodAsked - "pdmPrnMethod=VALUE" for the print method the session's settings hold where the pairs do not
// name it and a job may print another: one other than the printer's own, or one that needs a password. Its line then
// says the print method the job drops. Empty otherwise.
std::string PrintMethodAsked(hlcs::core::SettingsSession* s, const std::vector<std::string>& pairs) {
  using namespace hlcs::core;
  const SettingRow* row = FindSettingById(s, Setting::pdmPrnMethod);
  if (!row || Names(pairs, {"pdmPrnMethod"}) ||
      (GetSetting(s, Setting::pdmPrnMethod) == kPrintMethodNormal && hlcs::gr::IsPrinterWidePrintMethod(s)))
    return {};
  return "pdmPrnMethod=" + hlcs::tool::SettingValueText(s, row);
}

// ReportDefaultPrintMethod - for a DC made without a DEVMODE, on the user's default settings: the line of the print
// method its job drops (PrintMethodAsked), begun with `lead`; nothing where the settings cannot be read.
void ReportDefaultPrintMethod(HANDLE printer, const std::string& lead) {
  using namespace hlcs::core;
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  std::vector<BYTE> devmode;
  std::string asked;
  if (s && s->record && hlcs::tool::MergeUserDefaults(s, printer)) {
    asked = PrintMethodAsked(s, {});
    if (!asked.empty()) devmode.assign(s->record->bytes, s->record->bytes + kDevmodeSize);
  }
  DestroySettingsSession(s, CloseMode::Free);
  if (!asked.empty()) hlcs::tool::ReportJobRepairs(printer, devmode, {asked}, true, lead);
}

// BuildDevmode - the DEVMODE a DC is made or reset with: the printer's settings with `base` (the DEVMODE file's or a
// spool file's, else the user's default settings) merged in and the FIELD=VALUE changes written into them, a whole
// record whose every field says the same to the device's page and to the job's settings. Empty for none (no base,
// no changes): the application's default settings. A value the job does not keep as given, of the changes, of
// the fields the base asks for (those the changes leave) or of the print method it drops, is said on standard error,
// each line begun with `lead`.
int BuildDevmode(const Options& o, HANDLE printer, const std::string& base, const std::vector<std::string>& pairs,
                 const std::string& lead, std::vector<BYTE>* devmode) {
  devmode->clear();
  if (pairs.empty() && base.empty()) {
    ReportDefaultPrintMethod(printer, lead);
    return kExitOk;
  }
  using namespace hlcs::core;
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  int code = kExitOk;
  std::string why;
  std::vector<hlcs::tool::FieldChange> changes;
  // The fields the base asks for, read before the merge changes the session's record.
  std::vector<std::string> asked;
  if (s && s->record && !base.empty())
    for (std::string& p : hlcs::tool::DevmodeAskedPairs(s, base.data(), base.size()))
      if (!Names(pairs, {std::string_view(p).substr(0, p.find('='))})) asked.push_back(std::move(p));
  asked.insert(asked.end(), pairs.begin(), pairs.end());
  if (!s || !s->record) code = Failed(hlcs::tool::SettingsOpenText(o.printer, memoryFailures));
  else if (!hlcs::tool::ParseFieldChanges(s, pairs, &changes, &why)) code = UsageError(why);
  else if (base.empty() ? !hlcs::tool::MergeUserDefaults(s, printer)
                        : !MergeSettings(s, base.data(), uint32_t(base.size()), kConversionMergeFlags))
    code = Failed("out of memory");
  std::string method;
  if (code == kExitOk) {
    method = PrintMethodAsked(s, pairs);
    if (!method.empty()) asked.push_back(method);
    SettingsRecord* copy = hlcs::tool::RecordWithChanges(s, changes);
    if (copy) devmode->assign(copy->bytes, copy->bytes + kDevmodeSize);
    else code = Failed("out of memory");
    FreeMem(copy);
  }
  const bool credentials =
      !method.empty() || std::any_of(changes.begin(), changes.end(), [](const hlcs::tool::FieldChange& c) {
        return hlcs::tool::JobCredentialsDecide(c.row->Id());
      });
  DestroySettingsSession(s, CloseMode::Free);
  if (code == kExitOk) hlcs::tool::ReportJobRepairs(printer, *devmode, asked, credentials, lead);
  return code;
}

// AskedGeometry - what the printer's settings with `given` merged in, as the driver merges a DC's DEVMODE, ask of
// the page; nothing asked when they cannot be opened.
PageGeometry AskedGeometry(HANDLE printer, const std::vector<BYTE>& given,
                           const std::vector<hlcs::tool::Paper>& papers) {
  using namespace hlcs::core;
  PageGeometry asked;
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  if (s && s->record &&
      (given.empty() || MergeSettings(s, given.data(), uint32_t(given.size()), kConversionMergeFlags))) {
    DEVMODEW dm;
    std::memcpy(&dm, s->record->bytes, sizeof dm);
    asked = hlcs::tool::GeometryOf(dm, papers);
  }
  DestroySettingsSession(s, CloseMode::Free);
  return asked;
}

// PlanSetups - the device's setup for each page: the DEVMODE file and FIELD=VALUE changes of the command line; of a
// metafile, where neither says, the orientation and paper its frame asks for; of a spool file its DEVMODEs (the
// first unless the command line gave one; a later one sets the device up again from its page on).
int PlanSetups(const Options& o, HANDLE printer, const std::u16string& name, const PrintDocument& doc,
               std::vector<Setup>* setups, std::vector<size_t>* pageSetup) {
  std::string file, why;
  if (!o.devmodeFile.empty()) {
    if (!hlcs::tool::ReadHostFile(o.devmodeFile.c_str(), kMaxDevmodeBytes, &file, &why) ||
        !CheckDevmodeFile(&file, &why))
      return Failed(why);
  }
  CoreScope core;
  // Without a DEVMODE the DC takes the user's default settings, else the printer's: read for the first setup
  // that has none.
  std::optional<std::string> fallback;
  auto defaults = [&]() -> const std::string& {
    if (!fallback) {
      fallback = hlcs::tool::DevmodeBytes(hlcs::tool::PrinterDevmode(printer, 9));
      if (fallback->empty()) fallback = hlcs::tool::DevmodeBytes(hlcs::tool::PrinterDevmode(printer, 2));
    }
    return *fallback;
  };
  const std::vector<hlcs::tool::Paper> papers = hlcs::tool::PrinterPapers(name);
  auto add = [&](const std::string& base, const std::vector<std::string>& pairs, const std::string& lead = {}) {
    Setup setup;
    if (int code = BuildDevmode(o, printer, base, pairs, lead, &setup.devmode); code != kExitOk) return code;
    if (setup.devmode.empty()) {
      const std::string& given = defaults();
      setup.given.assign(given.begin(), given.end());
    } else {
      setup.given = setup.devmode;
    }
    setup.asked = AskedGeometry(printer, setup.given, papers);
    setups->push_back(std::move(setup));
    return kExitOk;
  };
  const size_t pages = o.testPage ? 1 : doc.pages.size();
  if (doc.spool) {
    const bool commandLine = !file.empty() || !o.pairs.empty();
    for (size_t i = 0; i < pages; ++i) {
      const std::vector<BYTE>& own = doc.pages[i].devmode;
      if (i == 0 || !own.empty()) {
        // A spool file's DEVMODE names its page in the lines of what the job does not keep.
        const int code = i == 0 && commandLine
                             ? add(file, o.pairs)
                             : add(std::string(own.begin(), own.end()), {}, "page " + std::to_string(i + 1) + ": ");
        if (code != kExitOk) return code;
      }
      pageSetup->push_back(setups->size() - 1);
    }
    return kExitOk;
  }
  const bool frames = !o.testPage && o.devmodeFile.empty();
  const bool orientation = frames && !Names(o.pairs, {"dmOrientation"});
  const bool paper = frames && !Names(o.pairs, {"dmPaperSize", "dmFormName", "dmPaperWidth", "dmPaperLength"});
  std::map<std::vector<std::string>, size_t> known;  // a setup for each set of the frames' changes
  for (size_t i = 0; i < pages; ++i) {
    const std::vector<std::string> changes =
        frames ? hlcs::tool::FrameChanges(doc.pages[i].frame, papers, orientation, paper) : std::vector<std::string>();
    auto it = known.find(changes);
    if (it == known.end()) {
      std::vector<std::string> pairs = o.pairs;
      pairs.insert(pairs.end(), changes.begin(), changes.end());
      if (int code = add(file, pairs); code != kExitOk) return code;
      it = known.emplace(changes, setups->size() - 1).first;
    }
    pageSetup->push_back(it->second);
  }
  return kExitOk;
}

// MetafileRect - where a metafile's page goes: at its frame, or with fit scaled into the printable area
// (its proportions kept, centred).
RECT MetafileRect(HDC dc, HENHMETAFILE emf, bool fit) {
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  double dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  double l = h.rclFrame.left * dpiX / kFrameUnitsPerInch - GetDeviceCaps(dc, PHYSICALOFFSETX);
  double t = h.rclFrame.top * dpiY / kFrameUnitsPerInch - GetDeviceCaps(dc, PHYSICALOFFSETY);
  double r = h.rclFrame.right * dpiX / kFrameUnitsPerInch - GetDeviceCaps(dc, PHYSICALOFFSETX);
  double b = h.rclFrame.bottom * dpiY / kFrameUnitsPerInch - GetDeviceCaps(dc, PHYSICALOFFSETY);
  if (fit && r > l && b > t) {
    double w = GetDeviceCaps(dc, HORZRES), hh = GetDeviceCaps(dc, VERTRES);
    double scale = std::min(w / (r - l), hh / (b - t));
    double fw = (r - l) * scale, fh = (b - t) * scale;
    l = (w - fw) / 2, t = (hh - fh) / 2, r = l + fw, b = t + fh;
  }
  auto px = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  return RECT{px(l), px(t), px(r), px(b)};
}

// JobBytes - the bytes the spooler holds of a job while it spools.
// The spooler's record of a job (level 2), or none once it has left the queue.
std::vector<uint64_t> JobInfo(HANDLE printer, DWORD job) {
  DWORD needed = 0;
  GetJobW(printer, job, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<uint64_t> buf((needed + 7) / 8);
  if (!GetJobW(printer, job, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return {};
  return buf;
}

DWORD JobBytes(HANDLE printer, DWORD job) {
  auto info = JobInfo(printer, job);
  return info.empty() ? 0 : reinterpret_cast<const JOB_INFO_2W*>(info.data())->Size;
}

// Whether the driver held the finished job in the queue (its check refused the job's settings).
bool JobHeld(HANDLE printer, DWORD job) {
  auto info = JobInfo(printer, job);
  return !info.empty() && (reinterpret_cast<const JOB_INFO_2W*>(info.data())->Status & JOB_STATUS_BLOCKED_DEVQ);
}

// PortOf - the printer's port as the job line shows it: as stored, and for a Windows path the host file too.
std::string PortOf(HANDLE printer) {
  const std::vector<uint64_t> buf = hlcs::tool::PrinterInfo(printer, 2);
  if (buf.empty()) return "";
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  if (!info->pPortName || !info->pPortName[0]) return "";
  // A port kept as a host path (one outside the root) is shown once; a Windows path with the host file the
  // machine maps it to, which holds the job's bytes.
  const std::u16string port = info->pPortName;
  const std::string shown = Narrow(port.c_str());
  if (port[0] == u'/') return shown;
  char host[4096];
  if (HlcsWinToHostPath(port.c_str(), host, sizeof host) < 0) return shown;
  return shown + " (host file " + host + ")";
}

// PortFailure - why a job failed at its end when its port did not take it: the port's folder is not there or its path
// goes round a loop of links, the port may not be written, it is among the machine's own files, or it is a device, a
// pipe or a folder that refused the bytes; empty when the port is not the cause.
std::string PortFailure(HANDLE printer, DWORD code) {
  const std::vector<uint64_t> buf = hlcs::tool::PrinterInfo(printer, 2);
  if (buf.empty()) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  if (!info->pPortName || !info->pPortName[0]) return {};
  const std::u16string port = info->pPortName;
  const bool hostPort = port[0] == u'/';
  char mapped[4096];
  if (!hostPort && HlcsWinToHostPath(port.c_str(), mapped, sizeof mapped) < 0) return {};
  const std::string shown = Narrow(port.c_str()), host = hostPort ? shown : std::string(mapped);
  // What the spooler found as it delivered the job: the check's refusal as it stood then (a link swapped back
  // since would make a check now find nothing), or the error of writing the port.
  char place[4096];
  HLCS_PORT_FAULT fault = HLCS_PORT_OK;
  const bool delivery = HlcsLastDeliveryError(&fault, place, sizeof place) == code;
  if (code == ERROR_BAD_PATHNAME || code == ERROR_INVALID_NAME) {
    // The spooler refused a port among the machine's files, or one whose folder's path goes round a loop of links:
    // its check names the place.
    if (!delivery) fault = HlcsPortFault(port.c_str(), place, sizeof place);
    if (fault == HLCS_PORT_OK || fault == HLCS_PORT_NO_FILE || fault == HLCS_PORT_UNCHECKED) return {};
    if ((code == ERROR_INVALID_NAME) != (fault == HLCS_PORT_LINK_LOOP)) return {};
    return "cannot write its port " + shown + ": it " + hlcs::install::PortFaultText(port, fault, place);
  }
  struct stat st;
  if (code == ERROR_DISK_FULL && delivery && !(stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
    // The job is written beside the port's file, then put in its place: the port's folder has no room.
    const size_t cut = shown.find_last_of(hostPort ? "/" : "\\/");
    const std::string folder = cut == std::string::npos ? shown : shown.substr(0, cut == 0 ? 1 : cut);
    return "cannot write its port " + PortOf(printer) + ": no room is left on the disk of its folder " + folder;
  }
  if (code == ERROR_PATH_NOT_FOUND) {
    const size_t cut = host.find_last_of('/'), shownCut = shown.find_last_of(hostPort ? "/" : "\\/");
    const std::string folder = cut == 0 ? "/" : host.substr(0, cut);
    if (cut == std::string::npos || shownCut == std::string::npos) return {};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return "the folder " + shown.substr(0, shownCut == 0 ? 1 : shownCut) + " of its port " + PortOf(printer) +
           " does not exist";
  }
  const bool written = stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode);  // written into, not replaced
  if (!written && code != ERROR_ACCESS_DENIED) return {};
  std::string why;
  switch (code) {
    case ERROR_NOT_READY: why = "nothing reads it"; break;
    case ERROR_BROKEN_PIPE: why = "its reader closed it before the job's end"; break;
    case ERROR_DISK_FULL: why = "no room is left on it"; break;
    case ERROR_ACCESS_DENIED: why = "no permission to write it"; break;
    case ERROR_DIRECTORY: why = "it is a folder"; break;
    default: why = ErrorText(code);
  }
  return "cannot write its port " + shown + ": " + why;
}

// Warn - one line on standard error about a page that prints, where there is something to say.
void Warn(const std::string& page, const std::string& text) {
  if (!text.empty()) fprintf(stderr, "hlcs print: %s%s\n", page.c_str(), text.c_str());
}

// PrintPages - the document's pages, the device set up again where a page's setup differs from the one before, each
// metafile read when its page prints and freed after it; false with the cause after the job was aborted. A device
// page that is not the one the settings ask for, and a drawing that reaches outside the printable area, are said on
// standard error.
bool PrintPages(HDC dc, const Options& o, PrintDocument& doc, const std::vector<Setup>& setups,
                const std::vector<size_t>& pageSetup, const std::u16string& printer, std::string* why) {
  for (size_t i = 0; i < pageSetup.size(); ++i) {
    std::string page = "page " + std::to_string(i + 1) + ": ";
    const Setup& setup = setups[pageSetup[i]];
    const bool reset = i > 0 && pageSetup[i] != pageSetup[i - 1];
    const auto* given = setup.given.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(setup.given.data());
    DriverCall resetCall("ResetDCW");
    if (reset && ResetDCW(dc, given) != dc) {
      *why = page + "cannot reset the device to its DEVMODE: " + resetCall.Cause(GetLastError());
      return false;
    }
    if (i == 0 || reset) Warn(page, hlcs::tool::GeometryMismatch(dc, setup.asked));
    // The page's metafile is read before the page starts, while the device holds no page.
    std::optional<hlcs::tool::PageMetafile> emf;
    if (!o.testPage) {
      emf.emplace(doc, i, why);
      if (!emf->get()) {
        *why = page + *why;
        return false;
      }
    }
    DriverCall start("StartPage");
    if (StartPage(dc) <= 0) {
      *why = page + "cannot start it: " + start.Cause(GetLastError());
      return false;
    }
    bool drawn = true;
    DriverCall draw(o.testPage ? "the test page's drawing calls" : "PlayEnhMetaFile");
    if (o.testPage) {
      drawn = DrawTestPage(dc, printer);
    } else {
      // What the page draws is gathered as it plays: a metafile's bounds in its header are those its producer gave
      // (an office document's whole paper), not where its drawing lies.
      RECT rc = MetafileRect(dc, emf->get(), o.fit);
      if (!o.fit) SetBoundsRect(dc, nullptr, DCB_RESET | DCB_ENABLE);
      drawn = PlayEnhMetaFile(dc, emf->get(), &rc);
    }
    if (!drawn) {
      *why = page + "cannot draw it: " + draw.Cause(GetLastError());
      return false;
    }
    if (RECT box{}; !o.testPage && !o.fit && (GetBoundsRect(dc, &box, DCB_RESET) & DCB_ENABLE))
      Warn(page, hlcs::tool::DrawingOverPrintableArea(dc, box));
    DriverCall end("EndPage");
    if (EndPage(dc) <= 0) {
      *why = page + "cannot end it: " + end.Cause(GetLastError());
      return false;
    }
  }
  return true;
}

// SayDriverLine - a line the driver leaves for the debugger (a filter it refused, a filter that failed), on
// standard error.
void SayDriverLine(void*, LPCWSTR text) {
  std::string line = Narrow(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) fprintf(stderr, "hlcs print: %s\n", line.c_str());
}

int Run(const Options& o) {
  // A long job takes and frees buffers of the same sizes page after page: freed memory stays with the process for the
  // next page, rather than going back to the system and being faulted in again.
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  if (!hlcs::tool::DrawingLibrariesOpen("print") || !hlcs::tool::OpenRoot(false)) return kExitFailed;
  // Every library the job loads stays loaded until it ends, as a spooler process keeps a driver loaded: the paper
  // query, the settings and the DC then share one load of each, and of what its code keeps.
  struct Hold {
    Hold() { HlcsHoldModules(TRUE); }
    ~Hold() { HlcsHoldModules(FALSE); }
  } holdModules;
  HlcsSetDebugOutput(SayDriverLine, nullptr);
  // Every metafile is checked before anything reaches the printer.
  PrintDocument doc;
  std::string why;
  if (!hlcs::tool::CheckInputs(o.files, &doc, &why)) return Failed(why);
  std::u16string name;
  Wide(o.printer, &name);  // checked with the arguments
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) return Failed("no printer named '" + o.printer + "'");
    return Failed("cannot open printer '" + o.printer + "': " + ErrorText(rc));
  }
  struct Close {
    HANDLE h;
    ~Close() { ClosePrinter(h); }
  } closePrinter{printer};
  std::vector<Setup> setups;
  std::vector<size_t> pageSetup;
  if (int code = PlanSetups(o, printer, name, doc, &setups, &pageSetup); code != kExitOk) return code;
  const std::vector<BYTE>& devmode = setups[pageSetup.front()].devmode;
  DriverCall createDc("CreateDCW", o.printer);
  HDC dc = CreateDCW(nullptr, name.c_str(), nullptr,
                     devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) return Failed("cannot open the driver of printer '" + o.printer + "': " + createDc.Cause(GetLastError()));
  struct Delete {
    HDC dc;
    ~Delete() { DeleteDC(dc); }
  } deleteDc{dc};
  std::u16string document = o.testPage ? u"Test page" : u"";
  if (!o.testPage) {
    std::string base = o.files.front().substr(o.files.front().find_last_of('/') + 1);
    Wide(base, &document);
    if (doc.spool && !doc.name.empty()) document = doc.name;
  }
  DOCINFOW di{sizeof di, document.c_str(), nullptr, nullptr, 0};
  DriverCall startDoc("StartDocW", o.printer);
  int job = StartDocW(dc, &di);
  if (job <= 0) return Failed("cannot start the job: " + startDoc.Cause(GetLastError()));
  bool printed = false;
  try {
    printed = PrintPages(dc, o, doc, setups, pageSetup, name, &why);
  } catch (const std::bad_alloc&) {
    why = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!printed) {
    AbortDoc(dc);
    return Failed("job " + std::to_string(job) + " aborted: " + why);
  }
  DWORD bytes = JobBytes(printer, DWORD(job));
  DriverCall endDoc("EndDoc");
  if (EndDoc(dc) <= 0) {
    const DWORD code = GetLastError();
    const std::string port = PortFailure(printer, code);
    return Failed("job " + std::to_string(job) + " failed at its end: " + (port.empty() ? endDoc.Cause(code) : port));
  }
  if (JobHeld(printer, DWORD(job)))
    return Failed("job " + std::to_string(job) + " is held: the driver refused its settings; the port is untouched");
  const size_t pages = pageSetup.size();
  printf("job %d: %zu page%s, %lu bytes to %s\n", job, pages, pages == 1 ? "" : "s", static_cast<unsigned long>(bytes),
         PortOf(printer).c_str());
  return kExitOk;
}

}  // namespace

// RunPrintCommand - argv[0] is "print".
int RunPrintCommand(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i)
    if (!hlcs::tool::IsUtf8(argv[i])) return UsageError("an argument is not valid UTF-8");
  if (argc < 2 || argv[1][0] == '-') return UsageError("print needs a printer name");
  if (std::string problem = hlcs::tool::PrinterNameProblem(argv[1], false); !problem.empty()) return UsageError(problem);
  o.printer = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--test-page") o.testPage = true;
    else if (a == "--fit") o.fit = true;
    else if (a == "--devmode") {
      if (++i >= argc || !argv[i][0]) return UsageError("--devmode needs a file");
      o.devmodeFile = argv[i];
    } else if (a.size() > 1 && a[0] == '-' && a.find('=') == std::string::npos) {
      return UsageError("unknown option '" + a + "'");
    } else if (a.find('=') != std::string::npos) {
      if (a[0] == '=') return UsageError("'" + a + "' names no setting");
      o.pairs.push_back(a);
    } else {
      o.files.push_back(a);
    }
  }
  if (!o.testPage && o.files.empty()) return UsageError("print needs metafiles, a spool file or --test-page");
  if (o.testPage && !o.files.empty()) return UsageError("--test-page prints the test page alone: give no files with it");
  return Run(o);
}
