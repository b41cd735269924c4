// The pages hlcs print prints: metafiles and spool files checked whole before the job starts, one file at a time
// and without keeping them, and each page's metafile read again from its file when the page prints.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/windows.h"

namespace hlcs::tool {

// What a file was when it was checked: a page read again from a file that is no longer the same is refused.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = -1;
  int64_t modified = 0;  // in nanoseconds
  bool operator==(const FileStamp&) const = default;
};

// One page: where its metafile lies, its frame, and of a spool file the DEVMODE the page starts with.
struct PrintPage {
  std::string file;              // the metafile, or the spool file that holds it
  uint64_t offset = 0, size = 0;  // the metafile's bytes within the file
  FileStamp stamp;
  HENHMETAFILE kept = nullptr;   // the metafile of a file that cannot be read again (a pipe), kept from the check
  RECTL frame{};                 // in 0.01 mm
  std::vector<BYTE> devmode;     // of a spool file: the DEVMODE the page starts with (empty: the one before)
};

// The document's pages; a spool file also names the document.
struct PrintDocument {
  std::vector<PrintPage> pages;
  std::u16string name;
  bool spool = false;
  PrintDocument() = default;
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;
  ~PrintDocument();
};

// CheckInputs - every page of the files checked as an enhanced metafile (a spool file is printed alone), one file
// at a time; false with one line of cause.
bool CheckInputs(const std::vector<std::string>& files, PrintDocument* doc, std::string* why);

// PageMetafile - a page's metafile while it prints: the kept one (taken from the page), else read again from its
// file; freed with the object. Empty with one line of cause when the file changed after it was checked or cannot
// be read.
class PageMetafile {
 public:
  PageMetafile(PrintPage& page, std::string* why);
  ~PageMetafile();
  PageMetafile(const PageMetafile&) = delete;
  PageMetafile& operator=(const PageMetafile&) = delete;
  HENHMETAFILE get() const { return emf_; }

 private:
  HENHMETAFILE emf_ = nullptr;
};

}  // namespace hlcs::tool
