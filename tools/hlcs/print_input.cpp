// The pages hlcs print prints, checked before the job and read again page by page from their open files.
#include "print_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "hlcs/host.h"
#include "host_root.h"
#include "spool_file.h"

namespace hlcs::tool {
namespace {

constexpr size_t kMaxMetafileBytes = size_t(256) << 20;

FileStamp StampOf(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, int64_t(st.st_size),
                   int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int64_t ChangedOf(const struct stat& st) { return int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec; }

// Digest - a 64-bit digest of bytes, four words at a time in independent lanes (a page's megabytes cost little).
uint64_t Digest(const uint8_t* data, size_t size) {
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  uint64_t lane[4] = {size, 1, 2, 3};
  size_t at = 0;
  for (; at + 32 <= size; at += 32)
    for (int i = 0; i < 4; ++i) {
      uint64_t word;
      std::memcpy(&word, data + at + 8 * i, 8);
      lane[i] = (lane[i] ^ word) * kPrime;
    }
  uint64_t h = lane[0] ^ (lane[1] << 1 | lane[1] >> 63) ^ (lane[2] << 2 | lane[2] >> 62) ^ (lane[3] << 3 | lane[3] >> 61);
  for (; at < size; ++at) h = (h ^ data[at]) * kPrime;
  return h ^ (h >> 29);
}

// How a page's check ended.
enum class PageCheck { kGood, kNotMetafile, kDamaged, kNoMemory, kRefused };

// CheckPage - one page's metafile checked whole; its frame noted, the metafile kept only with `keep` (its file
// cannot be read again). Memory that runs out while it is checked is told apart from bytes that are no metafile and
// from a metafile that is damaged, whose fault *why names by its byte in the file (the page's bytes begin at `at`).
PageCheck CheckPage(const uint8_t* data, size_t size, uint64_t at, bool keep, PrintPage* page, std::string* why) {
  if (size == 0) {
    *why = "it is empty";
    return PageCheck::kNotMetafile;
  }
  SetLastError(ERROR_SUCCESS);
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
  if (!emf) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return PageCheck::kNoMemory;
    char fault[512];
    const HLCS_METAFILE_FAULT kind = HlcsGetMetafileFault(at, fault, sizeof fault);
    *why = fault;
    return kind == HLCS_METAFILE_NOT_ONE ? PageCheck::kNotMetafile
           : kind == HLCS_METAFILE_DAMAGED ? PageCheck::kDamaged
                                           : PageCheck::kRefused;
  }
  page->digest = Digest(data, size);
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  page->frame = h.rclFrame;
  if (keep) page->kept = emf;
  else DeleteEnhMetaFile(emf);
  return PageCheck::kGood;
}

// CheckSpoolFile - a spool file's pages and DEVMODEs; a DEVMODE after the last page changes nothing.
bool CheckSpoolFile(const std::string& f, const std::string& bytes, const std::shared_ptr<const CheckedFile>& file,
                    PrintDocument* doc, std::string* why) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  SpoolDocument spool;
  if (!ReadSpoolFile(data, bytes.size(), &spool, why)) {
    *why = f + ": " + *why;
    return false;
  }
  doc->spool = true;
  doc->name = spool.name;
  std::vector<BYTE> pending;
  for (auto& item : spool.items) {
    if (item.kind == SpoolItem::Devmode) {
      pending = std::move(item.bytes);
      continue;
    }
    PrintPage page{file, item.offset, item.size, 0, nullptr, {}, std::move(pending)};
    pending.clear();
    std::string fault;
    if (const PageCheck check = CheckPage(data + item.offset, item.size, item.offset, !file, &page, &fault);
        check != PageCheck::kGood) {
      const std::string number = std::to_string(doc->pages.size() + 1);
      *why = check == PageCheck::kNoMemory ? f + ": not enough memory to check page " + number
                                           : f + ": page " + number + " is a damaged enhanced metafile" +
                                                 (check == PageCheck::kRefused ? "" : ": " + fault);
      return false;
    }
    doc->pages.push_back(std::move(page));
  }
  if (doc->pages.empty()) {
    *why = f + ": the spool file holds no page";
    return false;
  }
  return true;
}

}  // namespace

CheckedFile::~CheckedFile() { close(fd_); }

PrintDocument::~PrintDocument() {
  for (const PrintPage& page : pages)
    if (page.kept) DeleteEnhMetaFile(page.kept);
}

bool CheckInputs(const std::vector<std::string>& files, PrintDocument* doc, std::string* why) {
  // The buffer each file is read into for its check, taken from file to file and freed with the check: a page is
  // read again into the document's own buffer when it prints.
  std::string bytes;
  for (const std::string& f : files) {
    // Each file is opened once, without waiting for a pipe's writer: a regular one stays open for its pages to be
    // read again, anything else (a pipe) is read here and its pages kept.
    const int fd = OpenHostFileToRead(f.c_str(), why);
    if (fd < 0) return false;
    struct stat st;
    std::shared_ptr<const CheckedFile> file;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      file = std::make_shared<CheckedFile>(fd, f, StampOf(st), ChangedOf(st));
    const bool read = ReadOpenHostFile(fd, f.c_str(), kMaxMetafileBytes, &bytes, why);
    if (!file) close(fd);
    if (!read) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (IsSpoolFile(data, bytes.size())) {
      if (files.size() != 1) {
        *why = f + " is a spool file, which is printed alone";
        return false;
      }
      return CheckSpoolFile(f, bytes, file, doc, why);
    }
    PrintPage page{file, 0, bytes.size(), 0, nullptr, {}, {}};
    std::string fault;
    if (const PageCheck check = CheckPage(data, bytes.size(), 0, !file, &page, &fault); check != PageCheck::kGood) {
      switch (check) {
        case PageCheck::kNoMemory: *why = "not enough memory to check " + f; break;
        case PageCheck::kNotMetafile: *why = f + " is not an enhanced metafile: " + fault; break;
        case PageCheck::kDamaged: *why = f + " is a damaged enhanced metafile: " + fault; break;
        default: *why = f + " is not an enhanced metafile, or a damaged one";
      }
      return false;
    }
    doc->pages.push_back(std::move(page));
  }
  return true;
}

PageMetafile::PageMetafile(PrintDocument& doc, size_t index, std::string* why) {
  PrintPage& page = doc.pages[index];
  if (page.kept) {
    emf_ = std::exchange(page.kept, nullptr);
    return;
  }
  const CheckedFile& file = *page.file;
  std::vector<BYTE>& bytes = doc.pageBytes;
  bytes.resize(page.size);
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(file.fd(), bytes.data() + done, bytes.size() - done, off_t(page.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      break;
    }
    done += size_t(n);
  }
  // The file as it stands once its bytes are read: a write while or before they were read shows here, whatever it
  // did to the modification time, as every write moves the change time.
  struct stat st;
  if (fstat(file.fd(), &st) != 0) {
    *why = "cannot read " + file.name() + " again: " + strerror(errno);
    return;
  }
  if (!(StampOf(st) == file.stamp())) {
    *why = file.name() + " changed after it was checked";
    return;
  }
  if (done < bytes.size()) {
    *why = "cannot read " + file.name() + " again: " + (error ? strerror(error) : "it is shorter than it was");
    return;
  }
  // A file whose change time moved was renamed over, linked or rewritten: its bytes must still be those checked.
  if (ChangedOf(st) != file.changed() && Digest(bytes.data(), bytes.size()) != page.digest) {
    *why = file.name() + " changed after it was checked";
    return;
  }
  emf_ = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  if (!emf_)
    *why = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? "out of memory" : file.name() + " changed after it was checked";
}

PageMetafile::~PageMetafile() {
  if (emf_) DeleteEnhMetaFile(emf_);
}

}  // namespace hlcs::tool
