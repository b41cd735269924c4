// The pages hlcs print prints: metafiles and spool files checked whole before the job starts, one file at a time
// and without keeping their bytes, and each page's metafile read again from its open file when the page prints.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win/windows.h"

namespace hlcs::tool {

// What a file was when it was checked; a page read again from a file that is no longer so is refused.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = -1;
  int64_t modified = 0;  // in nanoseconds
  bool operator==(const FileStamp&) const = default;
};

// A regular file as it was opened for its check: the descriptor stays open while the job prints, so that each page
// is read again from the very file that was checked, never from whatever its name names by then.
class CheckedFile {
 public:
  CheckedFile(int fd, std::string name, const FileStamp& stamp, int64_t changed)
      : fd_(fd), name_(std::move(name)), stamp_(stamp), changed_(changed) {}
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  const FileStamp& stamp() const { return stamp_; }
  // The file's change time (nanoseconds) at its check: while it stands, the bytes are those checked.
  int64_t changed() const { return changed_; }

 private:
  int fd_;
  std::string name_;
  FileStamp stamp_;
  int64_t changed_;
};

// One page: where its metafile lies, its frame, and of a spool file the DEVMODE the page starts with.
struct PrintPage {
  std::shared_ptr<const CheckedFile> file;  // the metafile, or the spool file that holds it; none for a pipe
  uint64_t offset = 0, size = 0;            // the metafile's bytes within the file
  uint64_t digest = 0;  // of the bytes checked, for a file whose change time moved since (renamed over, rewritten)
  HENHMETAFILE kept = nullptr;  // the metafile of a file that cannot be read again (a pipe), kept from the check
  RECTL frame{};                // in 0.01 mm
  std::vector<BYTE> devmode;    // of a spool file: the DEVMODE the page starts with (empty: the one before)
};

// The document's pages; a spool file also names the document. The buffer a page is read into stays from page to
// page, so that a long job does not hand its memory back and fault it in again for every page.
struct PrintDocument {
  std::vector<PrintPage> pages;
  std::u16string name;
  bool spool = false;
  std::vector<BYTE> pageBytes;
  PrintDocument() = default;
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;
  ~PrintDocument();
};

// CheckInputs - every page of the files checked as an enhanced metafile (a spool file is printed alone), one file
// at a time, each opened without waiting for a pipe's writer (a pipe that no program writes to is refused); false
// with one line of cause. What a file was read into for its check is freed before it returns.
bool CheckInputs(const std::vector<std::string>& files, PrintDocument* doc, std::string* why);

// PageMetafile - a page's metafile while it prints: the kept one (taken from the page), else read again from its
// checked file's descriptor into the document's page buffer; freed with the object. Empty with one line of cause
// when the file changed after it was checked or cannot be read.
class PageMetafile {
 public:
  PageMetafile(PrintDocument& doc, size_t page, std::string* why);
  ~PageMetafile();
  PageMetafile(const PageMetafile&) = delete;
  PageMetafile& operator=(const PageMetafile&) = delete;
  HENHMETAFILE get() const { return emf_; }

 private:
  HENHMETAFILE emf_ = nullptr;
};

}  // namespace hlcs::tool
