// Ports: the one check of where a job's bytes go, which adding a printer, changing its port and every job's delivery
// use, and the port held open while a job is written.
#pragma once

#include <string>
#include <string_view>

#include "hlcs/spooler_test.h"

namespace hlcs::spl {

// PortFd - a host file descriptor, closed with its holder.
class PortFd {
 public:
  PortFd() = default;
  explicit PortFd(int fd) : fd_(fd) {}
  ~PortFd() { Reset(); }
  PortFd(const PortFd&) = delete;
  PortFd& operator=(const PortFd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// ResolvedPort - a port as a job reaches it: its folder held open, so that a link swapped after the check cannot move
// the write elsewhere, the name of its last part in that folder, and whether a device or a pipe stands there (reached
// through a link or not), which is written into rather than replaced.
struct ResolvedPort {
  PortFd folder;
  std::string name;
  bool device = false;
};

// PortHostPath - the host path of a port as printers keep it: an absolute host path as it is, a Windows path of a
// drive or a UNC share mapped into the machine; false for a port that names no file here ("LPT1:").
bool PortHostPath(std::u16string_view port, std::string& host);

// ResolvePort - a port's host path checked as HlcsPortFault tells, with its folder opened (folders and links
// followed) and checked by its real path; the last part is not followed when it is written as a file. HLCS_PORT_OK
// with *out ready for the job, or the fault (place, when given, names the place of a place's fault).
HLCS_PORT_FAULT ResolvePort(const std::string& host, ResolvedPort* out, std::string* place);

// PortFault - ResolvePort of a port as printers keep it (PortHostPath; HLCS_PORT_NO_FILE when it names no file).
HLCS_PORT_FAULT PortFault(std::u16string_view port, std::string* place);

// PortRefusal - the error with which AddPrinterW and SetPrinterW refuse a printer's port, or ERROR_SUCCESS for a
// port they take: one that names no file here, or one in a folder that is not there yet or whose path goes round a
// loop of links, is taken (a job to it fails at its end); a folder, or a file among the places whose files the
// machine keeps, is not.
DWORD PortRefusal(std::u16string_view port);

}  // namespace hlcs::spl
