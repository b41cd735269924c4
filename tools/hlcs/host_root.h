// Shared pieces of the host command: opening the emulated machine, bounded reads of host files, texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_error.h"
#include "host_text.h"
#include "win/types.h"

namespace hlcs::tool {

// RootPath - the emulated machine's folder: $HLCS_SYSROOT, else $HOME/.local/share/hlcs/root; empty when neither
// is set.
std::string RootPath();
// OpenRoot - makes the emulated machine current: $HLCS_SYSROOT, else
// $HOME/.local/share/hlcs/root. With create, a missing root is created and initialised;
// without it, a missing root is an error. What a restore killed between its stores left is settled then
// (FinishKilledRestores). False after printing a one-line error.
bool OpenRoot(bool create);

// DrawingLibrariesOpen - whether the drawing libraries can be opened, asked by a command that draws before it reads
// or writes the machine: false after the command's one-line error naming the first that cannot and why.
bool DrawingLibrariesOpen(const char* command);

// HeldOutput - the command's standard output held in a buffer of its own (up to kHeldOutputBytes) from the object's
// start, before anything is written, until Release writes it; a command that fails, or that memory ends, drops what
// it held at the object's end, so that its failure is its one line alone. Output past the buffer is written as the
// buffer fills.
constexpr size_t kHeldOutputBytes = size_t(64) << 10;
class HeldOutput {
 public:
  HeldOutput();
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  void Release();

 private:
  bool released_ = false;
};

// OpenHostFileToRead - a host file opened for reading without waiting: a pipe with no writer does not hold the
// command in its open; -1 with a one-line reason ("cannot read F: ...").
int OpenHostFileToRead(const char* path, std::string* why);
// ReadHostFile - a whole host file (a regular file, a pipe or a device) of at most maxBytes bytes into out;
// false with a one-line reason ("cannot read F: ...", "F is larger than N MiB") when it cannot be read whole. A pipe
// that no program writes to is refused ("cannot read F: it is a pipe that no program writes to").
bool ReadHostFile(const char* path, size_t maxBytes, std::string* out, std::string* why);
// ReadOpenHostFile - ReadHostFile of a file open at `fd` (read from where it stands; the descriptor stays open):
// a regular file is read into a buffer of its size in one call. A descriptor of OpenHostFileToRead waits for a
// pipe's writer only once the pipe shows one.
bool ReadOpenHostFile(int fd, const char* path, size_t maxBytes, std::string* out, std::string* why);
// CheckHostTarget - whether a host file can be written whole: its folder is there and may be written, and the file,
// when there, is a regular file; false with a one-line reason ("cannot write F: ...") otherwise.
bool CheckHostTarget(const std::string& path, std::string* why);
// HostTargetProblem - CheckHostTarget's reason alone ("not a regular file"); empty when the file can be written.
std::string HostTargetProblem(const std::string& path);
// CheckHostOutput - CheckHostTarget for a file a command writes aside and renames into place, which would put a file
// in the place of a symbolic link: a link is refused ("cannot write 'F': it is a symbolic link"), naming followOption
// when the command has an option that writes the file the link points to; with follow, *file becomes that file and
// is checked instead. False with a one-line reason.
bool CheckHostOutput(std::string* file, const char* followOption, bool follow, std::string* why);
// HostFileAside - a host file's new bytes written aside in its folder (".NAME.PID.tmp") and flushed, then renamed over
// it by Commit, or removed by Discard (or the object's end): a reader, a kill or a failure leaves the old file or the
// new one, whole. Write first checks the target as CheckHostTarget does and removes the asides of the same file that
// writers no longer running left. Write and Commit answer false with a one-line reason, nothing left aside.
class HostFileAside {
 public:
  explicit HostFileAside(std::string path);
  ~HostFileAside();
  HostFileAside(const HostFileAside&) = delete;
  HostFileAside& operator=(const HostFileAside&) = delete;
  bool Write(const std::string& bytes, std::string* why);
  bool Commit(std::string* why);
  void Discard();

 private:
  std::string path_, head_, aside_;
  bool written_ = false;
};
// WriteHostFileWhole - replaces a host file by the bytes through a HostFileAside: the old file as it was and nothing
// aside when it fails; false with a one-line reason.
bool WriteHostFileWhole(const std::string& path, const std::string& bytes, std::string* why);
// A size limit as people write it: "64 MiB", "1 MiB", "512 KiB".
std::string SizeText(size_t bytes);

// PrinterInfo - GetPrinterW's information of a level, in 8-byte aligned storage; empty with the last error set when it
// cannot be read.
std::vector<uint64_t> PrinterInfo(HANDLE printer, DWORD level);

// IsUtf8 - whether a command-line text is valid UTF-8 (names that are not are refused as bad usage).
bool IsUtf8(std::string_view text);

// PrinterNameProblem - why a command-line text cannot name a printer, as an error line says it; "" when it can.
// Refused: a text that is not UTF-8 or is empty, one longer than a printer name can be (a connection's
// \\SERVER\PRINTER also counts its server), one holding a character that breaks a list of names one a line; with
// forNew (a name to be given) also a backslash or a comma, a name of only blanks, and a device name the system
// reserves (HlcsPrinterNameFault).
std::string PrinterNameProblem(std::string_view name, bool forNew);
// OnePrinterName - the single printer-name argument of a subcommand (argv[0] of argc), as UTF-16: kExitOk, or
// kExitUsage after the command's usage error line (no name, more arguments, an option, a name that cannot be).
int OnePrinterName(const char* command, const char* sub, int argc, char** argv, std::u16string* name);

}  // namespace hlcs::tool
