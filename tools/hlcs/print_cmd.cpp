// hlcs print PRINTER (FILE.emf... | FILE.spl | --test-page) [--devmode FILE] [--fit] [FIELD=VALUE...] - prints
// enhanced metafiles, one page each, a spool file's pages with the DEVMODEs it holds (the first made the DC with,
// later ones reset it between pages), or a test page drawn through the DC API, as an application does: a printer
// DC, a document and its pages. The job goes to the printer's port when the document ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/record_merge.h"
#include "hlcs/debug_output.h"
#include "host_root.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "setting_fields.h"
#include "spool_file.h"
#include "test_page.h"
#include "win/reset_dc.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::DrawTestPage;

namespace {

constexpr size_t kMaxMetafileBytes = size_t(256) << 20;
constexpr size_t kMaxDevmodeBytes = 64 << 10;
// The smallest DEVMODE an application may hand in: the fields up to and with dmFields.
constexpr size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
constexpr uint32_t kConversionMergeFlags = hlcs::core::kMergeConversion | hlcs::core::kMergeDevmode;
// A metafile's frame is in 0.01 mm.
constexpr double kFrameUnitsPerInch = 2540.0;

struct Options {
  std::string printer;
  std::vector<std::string> files;
  bool testPage = false;
  bool fit = false;
  std::string devmodeFile;
  std::vector<std::string> pairs;
};

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs print: %s (see hlcs --help)\n", message.c_str());
  return kExitUsage;
}

int Failed(const std::string& message) {
  fprintf(stderr, "hlcs print: %s\n", message.c_str());
  return kExitFailed;
}

// The cause of a failed print call, as the graphics engine and the driver leave it.
std::string PrintErrorText(DWORD code) {
  switch (code) {
    case ERROR_MOD_NOT_FOUND: return "a library of the printer's driver (its output library?) cannot be found";
    case ERROR_DLL_INIT_FAILED: return "a library of the printer's driver refused to load";
    case ERROR_PROC_NOT_FOUND: return "the printer's output library lacks its spool functions";
    case ERROR_OPEN_FAILED: return "the printer's output library opened no channel for the job";
    case ERROR_WRITE_FAULT: return "the printer's output library did not take the whole job";
    case ERROR_PRINT_CANCELLED: return "the printer's driver cancelled the job";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    default: return ErrorText(code);
  }
}

// Metafiles loaded before anything is printed, freed at the end; of a spool file also its document name and the
// DEVMODE each page starts with (empty: the one before).
struct Metafiles {
  std::vector<HENHMETAFILE> items;
  std::vector<std::vector<BYTE>> devmodes;
  std::u16string documentName;
  bool spool = false;
  ~Metafiles() {
    for (HENHMETAFILE m : items) DeleteEnhMetaFile(m);
  }
};

// LoadSpoolFile - a spool file's pages and DEVMODEs; a DEVMODE after the last page changes nothing.
bool LoadSpoolFile(const std::string& f, const std::string& bytes, Metafiles* out, std::string* why) {
  hlcs::tool::SpoolDocument doc;
  if (!hlcs::tool::ReadSpoolFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &doc, why)) {
    *why = f + ": " + *why;
    return false;
  }
  out->spool = true;
  out->documentName = doc.name;
  std::vector<BYTE> pending;
  for (auto& item : doc.items) {
    if (item.kind == hlcs::tool::SpoolItem::Devmode) {
      pending = std::move(item.bytes);
      continue;
    }
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(item.bytes.size()), item.bytes.data());
    if (!emf) {
      *why = f + ": page " + std::to_string(out->items.size() + 1) + " is a damaged enhanced metafile";
      return false;
    }
    out->items.push_back(emf);
    out->devmodes.push_back(std::move(pending));
    pending.clear();
  }
  if (out->items.empty()) {
    *why = f + ": the spool file holds no page";
    return false;
  }
  return true;
}

bool LoadMetafiles(const std::vector<std::string>& files, Metafiles* out, std::string* why) {
  for (const std::string& f : files) {
    std::string bytes;
    if (!hlcs::tool::ReadHostFile(f.c_str(), kMaxMetafileBytes, &bytes, why)) return false;
    if (hlcs::tool::IsSpoolFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
      if (files.size() != 1) {
        *why = f + " is a spool file, which is printed alone";
        return false;
      }
      return LoadSpoolFile(f, bytes, out, why);
    }
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    if (!emf) {
      *why = f + " is not an enhanced metafile, or a damaged one";
      return false;
    }
    out->items.push_back(emf);
  }
  return true;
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

// BuildDevmode - the DEVMODE the DC is made with: the file's, or with FIELD=VALUE changes the printer's settings
// (the file's merged in) with the changes written into them. Empty for the printer's own.
int BuildDevmode(const Options& o, HANDLE printer, std::vector<BYTE>* devmode) {
  std::string file, why;
  if (!o.devmodeFile.empty()) {
    if (!hlcs::tool::ReadHostFile(o.devmodeFile.c_str(), kMaxDevmodeBytes, &file, &why) || !CheckDevmodeFile(&file, &why))
      return Failed(why);
  }
  if (o.pairs.empty()) {
    devmode->assign(file.begin(), file.end());
    return kExitOk;
  }
  using namespace hlcs::core;
  CoreProcessAttach(nullptr, nullptr);
  SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindApplication, 0, nullptr, nullptr);
  int code = kExitOk;
  std::vector<hlcs::tool::FieldChange> changes;
  if (!s || !s->record) code = Failed("cannot open the settings of printer '" + o.printer + "'");
  else if (!hlcs::tool::ParseFieldChanges(s, o.pairs, &changes, &why)) code = UsageError(why);
  else if (!file.empty() && !MergeSettings(s, file.data(), uint32_t(file.size()), kConversionMergeFlags))
    code = Failed("out of memory");
  if (code == kExitOk) {
    SettingsRecord* copy = hlcs::tool::RecordWithChanges(s, changes);
    if (copy) devmode->assign(copy->bytes, copy->bytes + kDevmodeSize);
    else code = Failed("out of memory");
    FreeMem(copy);
  }
  DestroySettingsSession(s, CloseMode::Free);
  PurgeSessionCache(1);
  CoreProcessDetach();
  return code;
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

std::string PortOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return "";
  std::vector<uint64_t> buf((needed + 7) / 8);
  if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return "";
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  return info->pPortName ? Narrow(info->pPortName) : "";
}

// PrintPages - the document's pages; false with the cause after the job was aborted.
bool PrintPages(HDC dc, const Options& o, const Metafiles& emfs, const std::u16string& printer, std::string* why) {
  size_t pages = o.testPage ? 1 : emfs.items.size();
  for (size_t i = 0; i < pages; ++i) {
    std::string page = "page " + std::to_string(i + 1) + ": ";
    // A spool file's DEVMODE between pages makes the DC's device again for the pages that follow.
    if (i > 0 && !o.testPage && i < emfs.devmodes.size() && !emfs.devmodes[i].empty() &&
        ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(emfs.devmodes[i].data())) != dc) {
      *why = page + "cannot reset the device to its DEVMODE: " + PrintErrorText(GetLastError());
      return false;
    }
    if (StartPage(dc) <= 0) {
      *why = page + "cannot start it: " + PrintErrorText(GetLastError());
      return false;
    }
    bool drawn = true;
    if (o.testPage) {
      drawn = DrawTestPage(dc, printer);
    } else {
      RECT rc = MetafileRect(dc, emfs.items[i], o.fit);
      drawn = PlayEnhMetaFile(dc, emfs.items[i], &rc);
    }
    if (!drawn) {
      *why = page + "cannot draw it: " + PrintErrorText(GetLastError());
      return false;
    }
    if (EndPage(dc) <= 0) {
      *why = page + "cannot end it: " + PrintErrorText(GetLastError());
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
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  HlcsSetDebugOutput(SayDriverLine, nullptr);
  // Every metafile is loaded and checked before anything reaches the printer.
  Metafiles emfs;
  std::string why;
  if (!LoadMetafiles(o.files, &emfs, &why)) return Failed(why);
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
  std::vector<BYTE> devmode;
  if (int code = BuildDevmode(o, printer, &devmode); code != kExitOk) return code;
  // A spool file's first DEVMODE makes the DC unless the command line gave one.
  if (devmode.empty() && emfs.spool && !emfs.devmodes.front().empty()) devmode = emfs.devmodes.front();
  HDC dc = CreateDCW(nullptr, name.c_str(), nullptr,
                     devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) return Failed("cannot open the driver of printer '" + o.printer + "': " + PrintErrorText(GetLastError()));
  struct Delete {
    HDC dc;
    ~Delete() { DeleteDC(dc); }
  } deleteDc{dc};
  std::u16string document = o.testPage ? u"Test page" : u"";
  if (!o.testPage) {
    std::string base = o.files.front().substr(o.files.front().find_last_of('/') + 1);
    Wide(base, &document);
    if (emfs.spool && !emfs.documentName.empty()) document = emfs.documentName;
  }
  DOCINFOW di{sizeof di, document.c_str(), nullptr, nullptr, 0};
  int job = StartDocW(dc, &di);
  if (job <= 0) return Failed("cannot start the job: " + PrintErrorText(GetLastError()));
  if (!PrintPages(dc, o, emfs, name, &why)) {
    AbortDoc(dc);
    return Failed("job " + std::to_string(job) + " aborted: " + why);
  }
  DWORD bytes = JobBytes(printer, DWORD(job));
  if (EndDoc(dc) <= 0) return Failed("job " + std::to_string(job) + " failed at its end: " + PrintErrorText(GetLastError()));
  if (JobHeld(printer, DWORD(job)))
    return Failed("job " + std::to_string(job) + " is held: the driver refused its settings; the port is untouched");
  size_t pages = o.testPage ? 1 : emfs.items.size();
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
  if (o.testPage == !o.files.empty()) return UsageError("print needs metafiles or --test-page, not both");
  return Run(o);
}
