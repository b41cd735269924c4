// The spooler's store in the system root: printers, drivers and user forms as checked text records.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "win/spooler.h"

namespace hlcs::spl {

// The key of the plain printer-data functions.
inline constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
// The reserved value name under which GetPrinterData answers the printer's change identifier.
inline constexpr char16_t kChangeIdValue[] = u"ChangeID";

// One printer-data value under a key.
struct DataValue {
  std::u16string key;
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// A printer as the store keeps it. server is empty for a printer of this machine and
// names the emulated server (without backslashes) for a printer reached by connection.
struct Printer {
  std::u16string server;
  std::u16string name;
  std::u16string share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  DWORD attributes = 0;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  std::vector<BYTE> devMode;                                  // empty: none
  std::map<std::u16string, std::vector<BYTE>> userDevModes;   // per user (lower-case name)
  std::vector<DataValue> data;
  // The printer's change identifier: a digest of its file's text, so that it changes whenever the file does,
  // whoever writes it (not stored in the file).
  DWORD changeId = 0;
  // ListPrinters only: the error that loading this printer's file answered (ERROR_FILE_CORRUPT, ...);
  // the printer then carries no more than its server and the lower-case name its file stands for.
  DWORD damaged = ERROR_SUCCESS;

  DataValue* FindValue(std::u16string_view key, std::u16string_view name);
  const DataValue* FindValue(std::u16string_view key, std::u16string_view name) const;
};

// A printer driver (one environment, version 3).
struct Driver {
  std::u16string name;
  std::u16string environment;
  DWORD version = 3;
  std::u16string driverPath, dataFile, configFile, helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitor, defaultDatatype;
};

// A form added by a user (built-in forms live in forms.def).
struct Form {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL area{};
};

// Every load answers ERROR_SUCCESS, the documented "not there" code given by the caller's
// context (the loaders answer ERROR_FILE_NOT_FOUND), ERROR_FILE_CORRUPT for a damaged file
// (which is left untouched), or ERROR_PATH_NOT_FOUND when no root is set.
HLCS_LAYER_API DWORD LoadPrinter(std::u16string_view server, std::u16string_view name, Printer& out);
// LoadPrinterShared - the same answers without a copy: a decoded file is kept while the file on disk stays
// the same one, so that readers pay a file-status call, not a parse.
DWORD LoadPrinterShared(std::u16string_view server, std::u16string_view name, std::shared_ptr<const Printer>& out);
// Every printer of a server ("" = this machine), in file-name order. A printer whose file cannot be
// loaded, or records another printer's name, is listed as damaged; a printer folder that cannot be read
// fails the list (ERROR_FILE_CORRUPT when it is no folder).
HLCS_LAYER_API DWORD ListPrinters(std::u16string_view server, std::vector<Printer>& out);
HLCS_LAYER_API DWORD LoadDriver(std::u16string_view name, Driver& out);
// LoadDriverShared - the same answers without a copy: the decoded file is kept while it stays the same one.
DWORD LoadDriverShared(std::u16string_view name, std::shared_ptr<const Driver>& out);
HLCS_LAYER_API DWORD LoadUserForms(std::vector<Form>& out);

// Writers hold a StoreLock for their whole read-change-write. Each write replaces the
// file at once (write aside, then rename), so readers never see half a file. Taking the lock
// finishes a rename that a killed writer left between its two writes (RenamePrinterFiles).
class StoreLock {
 public:
  StoreLock();
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Why the lock could not be taken: ERROR_WRITE_PROTECT (the host does not let the store be written),
  // ERROR_FILE_CORRUPT (the lock file or the store folder is no file or folder), ERROR_PATH_NOT_FOUND.
  DWORD error() const { return error_; }

 private:
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

HLCS_LAYER_API DWORD SavePrinter(const Printer& p);
// Removes a printer's file.
HLCS_LAYER_API DWORD RemovePrinterFile(std::u16string_view server, std::u16string_view name);
// RenamePrinterFiles - a printer renamed (with the store lock held): its file saved under its new name, then the file
// of its old name removed, journalled so that the next writer finishes a rename killed between the two. The error of
// the journal or the save; nothing is renamed then.
HLCS_LAYER_API DWORD RenamePrinterFiles(const Printer& renamed, std::u16string_view oldName);
HLCS_LAYER_API DWORD SaveDriver(const Driver& d);
// RemoveDriverFile - a driver's file removed (its files in the driver folder stay); ERROR_UNKNOWN_PRINTER_DRIVER when
// there is none.
HLCS_LAYER_API DWORD RemoveDriverFile(std::u16string_view name);
HLCS_LAYER_API DWORD SaveUserForms(const std::vector<Form>& forms);

enum class ReadResult { kOk, kMissing, kError };

// The identity of one version of a file: which file it is, its size and its change times.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

inline FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// ReadStoreFile - a store file's whole text by host path, and its identity when asked for. On kError the text
// holds what was read before the error, if anything.
ReadResult ReadStoreFile(const std::string& path, std::string& out, FileIdentity* identity = nullptr);

// The host path of a printer's store file, or "" when there is no root.
HLCS_LAYER_API std::string PrinterFilePath(std::u16string_view server, std::u16string_view name);

// Case-insensitive comparison of names, as the spooler compares printer, key and value names.
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string Lower(std::u16string_view s);

}  // namespace hlcs::spl
