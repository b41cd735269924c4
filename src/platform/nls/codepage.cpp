// Code pages: conversion tables built once per page from the C library's converters, plus UTF-8.
//
// A page is described by a table byte -> UTF-16 (and pair -> UTF-16 for the double-byte
// pages of East Asia) and the reverse table UTF-16 -> bytes. Bytes a single-byte page leaves
// undefined map to the code point of the same value, as Windows maps them.
#include <iconv.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal/export_guard.h"
#include "internal/machine.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace {

constexpr uint16_t kUnmapped = 0xFFFF;

// The reverse table UTF-16 -> bytes in blocks of 256 characters, a block made only where the page has a character:
// a single-byte page then fills a few blocks, not a table of every character.
class WideTable {
 public:
  uint16_t Get(WCHAR w) const {
    const Block* block = blocks_[w >> 8].get();
    return block ? (*block)[w & 0xFF] : kUnmapped;
  }
  uint16_t& Slot(WCHAR w) {
    std::unique_ptr<Block>& block = blocks_[w >> 8];
    if (!block) {
      block = std::make_unique<Block>();
      block->fill(kUnmapped);
    }
    return (*block)[w & 0xFF];
  }

 private:
  using Block = std::array<uint16_t, 256>;
  std::array<std::unique_ptr<Block>, 256> blocks_;
};

struct CodePage {
  UINT id = 0;
  bool dbcs = false;
  bool lead[256] = {};
  WCHAR single[256] = {};
  std::vector<WCHAR> pair;          // 65536 entries for double-byte pages; 0 = undefined
  WideTable fromWide;               // byte, (lead << 8 | trail), or kUnmapped
  WCHAR unicodeDefault = u'?';      // for undefined input bytes
  BYTE defaultChar = '?';
};

// One character of `in` converted by cd, or 0 with `incomplete` set when more bytes are needed.
WCHAR ConvertOne(iconv_t cd, const char* in, size_t len, bool& incomplete, bool& ok) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char16_t out[4];
  char* dst = reinterpret_cast<char*>(out);
  size_t inLeft = len, outLeft = sizeof out;
  size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  incomplete = (r == static_cast<size_t>(-1) && errno == EINVAL);
  size_t produced = (sizeof out - outLeft) / 2;
  ok = r != static_cast<size_t>(-1) && inLeft == 0 && produced == 1;
  return ok ? out[0] : 0;
}

// The most memory the C library takes to load a page's converter (its module and its tables), with room to spare.
constexpr size_t kConverterBytes = size_t(1) << 20;

// RoomForConverter - whether the process could map a converter's memory now. The C library answers a converter it
// could not load for memory (its module's segments not mapped) as one it does not have: a page it refused while
// there was no room for a converter is taken for memory that ran out.
bool RoomForConverter() {
  void* probe = mmap(nullptr, kConverterBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return errno != ENOMEM;
  munmap(probe, kConverterBytes);
  return true;
}

std::unique_ptr<CodePage> BuildPage(UINT id) {
  std::string name = "CP" + std::to_string(id);
  auto page = std::make_unique<CodePage>();
  // The converter is closed however the build ends (memory that fails included).
  struct Converter {
    iconv_t cd;
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  } converter{iconv_open("UTF-16LE", name.c_str())};
  iconv_t cd = converter.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (errno == ENOMEM || !RoomForConverter()) throw std::bad_alloc();
    return nullptr;
  }
  page->id = id;
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    bool incomplete = false, ok = false;
    WCHAR w = ConvertOne(cd, &c, 1, incomplete, ok);
    if (incomplete && b >= 0x80) {
      page->lead[b] = true;
      page->dbcs = true;
    } else {
      page->single[b] = ok ? w : static_cast<WCHAR>(b);
    }
  }
  if (page->dbcs) {
    page->pair.assign(65536, 0);
    page->unicodeDefault = 0x30FB;
    for (int l = 0x80; l < 256; ++l) {
      if (!page->lead[l]) continue;
      for (int t = 0x40; t < 256; ++t) {
        char two[2] = {static_cast<char>(l), static_cast<char>(t)};
        bool incomplete = false, ok = false;
        WCHAR w = ConvertOne(cd, two, 2, incomplete, ok);
        if (ok) page->pair[(l << 8) | t] = w;
      }
    }
  }
  // The reverse table: single bytes first, so that a character with both forms takes the byte.
  for (int b = 0; b < 256; ++b) {
    if (page->lead[b]) continue;
    uint16_t& slot = page->fromWide.Slot(page->single[b]);
    if (slot == kUnmapped) slot = static_cast<uint16_t>(b);
  }
  if (page->dbcs) {
    for (int code = 0x8000; code < 0x10000; ++code) {
      WCHAR w = page->pair[code];
      if (w && page->fromWide.Get(w) == kUnmapped) page->fromWide.Slot(w) = static_cast<uint16_t>(code);
    }
  }
  return page;
}

// The machine's ANSI and OEM code pages as this thread last read them, kept while the machine's facts are unchanged,
// so that a caller asking byte by byte pays no lookup by name.
struct MachinePages {
  uint64_t version = 0;
  UINT acp = 0, oemcp = 0;
};

const MachinePages& CurrentMachinePages() {
  thread_local MachinePages pages;
  const uint64_t version = hlcs::MachineFactsVersion();
  if (pages.version != version) {
    pages.acp = static_cast<UINT>(hlcs::MachineInt("acp"));
    pages.oemcp = static_cast<UINT>(hlcs::MachineInt("oemcp"));
    // The version is taken before the values: a change between them makes the next call read them again.
    pages.version = version;
  }
  return pages;
}

UINT Resolve(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return CurrentMachinePages().acp;
    case CP_OEMCP:
      return CurrentMachinePages().oemcp;
    case CP_MACCP:
      return 10000;
    default:
      return codePage;
  }
}

// The page's tables, built on first use; null for a page this machine does not have (`failure` then
// ERROR_INVALID_PARAMETER) or memory too short to build it (ERROR_NOT_ENOUGH_MEMORY). Pages are never dropped, so each
// thread keeps the last one it was given.
const CodePage* Page(UINT codePage, DWORD* failure = nullptr) {
  struct Last {
    UINT id = 0;
    const CodePage* page = nullptr;
  };
  thread_local Last last;
  if (last.page && last.id == codePage) return last.page;
  static std::mutex lock;
  static auto* pages = new std::unordered_map<UINT, std::unique_ptr<CodePage>>;
  std::lock_guard<std::mutex> hold(lock);
  auto it = pages->find(codePage);
  if (it != pages->end()) {
    last = Last{codePage, it->second.get()};
    return it->second.get();
  }
  if (failure) *failure = ERROR_INVALID_PARAMETER;
  if (codePage == CP_UTF8 || codePage == CP_UTF7 || codePage == 0 || codePage > 65535) return nullptr;
  // A page that could not be built is asked for again next time: iconv answers a converter it could not load for
  // memory as it answers one it does not have.
  try {
    auto built = BuildPage(codePage);
    if (!built) return nullptr;
    const CodePage* result = built.get();
    (*pages)[codePage] = std::move(built);
    last = Last{codePage, result};
    return result;
  } catch (const std::bad_alloc&) {
    if (failure) *failure = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
}

// PageOrError - Page, with the thread's last error saying why when there is none.
const CodePage* PageOrError(UINT codePage) {
  DWORD failure = ERROR_SUCCESS;
  const CodePage* page = Page(codePage, &failure);
  if (!page) SetLastError(failure);
  return page;
}

// Converts `n` bytes of a page to UTF-16. A lead byte without its trail byte is undefined.
void DecodePage(const CodePage& page, const unsigned char* s, size_t n, std::u16string& out, bool& invalid) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = s[i];
    if (page.dbcs && page.lead[b]) {
      WCHAR w = (i + 1 < n) ? page.pair[(b << 8) | s[i + 1]] : 0;
      if (w && s[i + 1] != 0) {
        out.push_back(w);
        ++i;
      } else {
        out.push_back(page.unicodeDefault);
        invalid = true;
        if (i + 1 < n && s[i + 1] != 0) ++i;  // an undefined pair is one character
      }
      continue;
    }
    out.push_back(page.single[b]);
  }
}

// Converts UTF-16 to a page, each unmappable character replaced by defaultBytes.
void EncodePage(const CodePage& page, const WCHAR* s, size_t n, const std::string& defaultBytes, std::string& out,
                std::vector<size_t>& charEnds, bool& usedDefault) {
  for (size_t i = 0; i < n; ++i) {
    WCHAR w = s[i];
    uint16_t code = page.fromWide.Get(w);
    if (w >= 0xD800 && w <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ++i;  // a surrogate pair is one character that no ANSI page holds
      code = kUnmapped;
    }
    if (code == kUnmapped) {
      out += defaultBytes;
      usedDefault = true;
    } else if (code > 0xFF) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      out.push_back(static_cast<char>(code));
    }
    charEnds.push_back(out.size());
  }
}

}  // namespace

HLCSAPI UINT WINAPI GetACP(void) { return Resolve(CP_ACP); }
HLCSAPI UINT WINAPI GetOEMCP(void) { return Resolve(CP_OEMCP); }

HLCSAPI BOOL WINAPI IsValidCodePage(UINT codePage) {
  if (codePage == CP_UTF8) return TRUE;
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP) return FALSE;
  return Page(codePage) != nullptr;
}

HLCSAPI BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UINT id = Resolve(codePage);
  memset(info, 0, sizeof *info);
  info->DefaultChar[0] = '?';
  if (id == CP_UTF8) {
    info->MaxCharSize = 4;
    return TRUE;
  }
  const CodePage* page = PageOrError(id);
  if (!page) return FALSE;
  info->MaxCharSize = page->dbcs ? 2 : 1;
  // Lead-byte ranges as pairs of first and last byte, ended by a zero pair.
  int n = 0;
  for (int b = 0; b < 256 && n + 1 < MAX_LEADBYTES - 1; ++b) {
    if (!page->lead[b]) continue;
    int e = b;
    while (e + 1 < 256 && page->lead[e + 1]) ++e;
    info->LeadByte[n++] = static_cast<BYTE>(b);
    info->LeadByte[n++] = static_cast<BYTE>(e);
    b = e;
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE b) {
  const CodePage* page = PageOrError(Resolve(codePage));
  if (!page) return FALSE;
  return page->lead[b] ? TRUE : FALSE;
}

HLCSAPI BOOL WINAPI IsDBCSLeadByte(BYTE b) { return IsDBCSLeadByteEx(CP_ACP, b); }

namespace {

int MultiByteToWide(UINT codePage, DWORD flags, LPCSTR mb, int cbMultiByte, LPWSTR wide, int cchWideChar) {
  if (!mb || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !wide) ||
      (wide && reinterpret_cast<const void*>(mb) == reinterpret_cast<const void*>(wide))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cbMultiByte == -1 ? strlen(mb) + 1 : static_cast<size_t>(cbMultiByte);
  UINT id = Resolve(codePage);
  std::u16string out;
  out.reserve(n);
  bool invalid = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(mb);
  if (id == CP_UTF8) {
    out = hlcs::FromUtf8(std::string_view(mb, n), &invalid);
  } else {
    const CodePage* page = PageOrError(id);
    if (!page) return 0;
    DecodePage(*page, bytes, n, out, invalid);
  }
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (cchWideChar == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) {
    memcpy(wide, out.data(), static_cast<size_t>(cchWideChar) * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

int WideToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR mb, int cbMultiByte,
                    LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!wide || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !mb) ||
      (mb && reinterpret_cast<const void*>(mb) == reinterpret_cast<const void*>(wide))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWideChar == -1 ? hlcs_wcslen(wide) + 1 : static_cast<size_t>(cchWideChar);
  UINT id = Resolve(codePage);
  std::string out;
  out.reserve(n * 2);
  std::vector<size_t> charEnds;
  if (id == CP_UTF8 || id == CP_UTF7) {
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    bool invalid = false;
    out = hlcs::ToUtf8(std::u16string_view(wide, n), &invalid);
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // Cut only between whole characters when the buffer is short.
    size_t at = 0;
    while (at < out.size()) {
      size_t len = 1;
      unsigned char b = static_cast<unsigned char>(out[at]);
      if (b >= 0xF0) len = 4;
      else if (b >= 0xE0) len = 3;
      else if (b >= 0xC0) len = 2;
      at += len;
      charEnds.push_back(at);
    }
  } else {
    const CodePage* page = PageOrError(id);
    if (!page) return 0;
    std::string defaultBytes(1, static_cast<char>(page->defaultChar));
    if (lpDefaultChar) {
      defaultBytes.assign(1, lpDefaultChar[0]);
      if (page->dbcs && page->lead[static_cast<unsigned char>(lpDefaultChar[0])] && lpDefaultChar[1])
        defaultBytes.push_back(lpDefaultChar[1]);
    }
    bool usedDefault = false;
    EncodePage(*page, wide, n, defaultBytes, out, charEnds, usedDefault);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  }
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    size_t fit = 0;
    for (size_t end : charEnds) {
      if (end > static_cast<size_t>(cbMultiByte)) break;
      fit = end;
    }
    memcpy(mb, out.data(), fit);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(mb, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace

HLCSAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR mb, int cbMultiByte, LPWSTR wide,
                                       int cchWideChar) {
  return hlcs::Guarded<int>(0, [&] { return MultiByteToWide(codePage, flags, mb, cbMultiByte, wide, cchWideChar); });
}

HLCSAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR mb,
                                       int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  return hlcs::Guarded<int>(0, [&] {
    return WideToMultiByte(codePage, flags, wide, cchWideChar, mb, cbMultiByte, lpDefaultChar, lpUsedDefaultChar);
  });
}

HLCSAPI BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO cs, DWORD flags) {
  struct Row {
    UINT codePage;
    UINT charset;
    DWORD csb;
  };
  static const Row kRows[] = {
#define CHARSET(cp, charset, csb) {cp, charset, csb},
#include "nls/charsets.def"
#undef CHARSET
  };
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(lpSrc));
  for (const Row& row : kRows) {
    bool match = false;
    switch (flags) {
      case TCI_SRCCODEPAGE: match = row.codePage == value; break;
      case TCI_SRCCHARSET: match = row.charset == value; break;
      case TCI_SRCFONTSIG: match = lpSrc && (lpSrc[0] & row.csb) != 0; break;  // lpSrc is fsCsb
      default: break;
    }
    if (match) {
      memset(cs, 0, sizeof *cs);
      cs->ciCharset = row.charset;
      cs->ciACP = row.codePage;
      cs->fs.fsCsb[0] = row.csb;
      return TRUE;
    }
  }
  return FALSE;
}

HLCSAPI NTSTATUS WINAPI RtlMultiByteToUnicodeN(WCHAR* unicode, ULONG maxBytesInUnicode, ULONG* bytesInUnicode,
                                               const CHAR* mb, ULONG bytesInMultiByte) {
  if (!unicode || (!mb && bytesInMultiByte)) return STATUS_INVALID_PARAMETER;
  return hlcs::Guarded<NTSTATUS>(STATUS_NO_MEMORY, [&]() -> NTSTATUS {
    std::u16string out;
    bool invalid = false;
    if (bytesInMultiByte) {
      DWORD failure = ERROR_SUCCESS;
      const CodePage* page = Page(Resolve(CP_ACP), &failure);
      if (!page) return failure == ERROR_NOT_ENOUGH_MEMORY ? STATUS_NO_MEMORY : STATUS_INVALID_PARAMETER;
      DecodePage(*page, reinterpret_cast<const unsigned char*>(mb), bytesInMultiByte, out, invalid);
    }
    // The result is cut to what fits; the kernel form reports success with the bytes written.
    size_t fit = out.size() < maxBytesInUnicode / 2 ? out.size() : maxBytesInUnicode / 2;
    memcpy(unicode, out.data(), fit * sizeof(WCHAR));
    if (bytesInUnicode) *bytesInUnicode = static_cast<ULONG>(fit * sizeof(WCHAR));
    return STATUS_SUCCESS;
  });
}

HLCSAPI NTSTATUS WINAPI RtlUnicodeToMultiByteN(CHAR* mb, ULONG maxBytesInMultiByte, ULONG* bytesInMultiByte,
                                               const WCHAR* unicode, ULONG bytesInUnicode) {
  if (!mb || (!unicode && bytesInUnicode)) return STATUS_INVALID_PARAMETER;
  return hlcs::Guarded<NTSTATUS>(STATUS_NO_MEMORY, [&]() -> NTSTATUS {
    std::string out;
    std::vector<size_t> ends;
    bool used = false;
    if (bytesInUnicode >= 2) {
      DWORD failure = ERROR_SUCCESS;
      const CodePage* page = Page(Resolve(CP_ACP), &failure);
      if (!page) return failure == ERROR_NOT_ENOUGH_MEMORY ? STATUS_NO_MEMORY : STATUS_INVALID_PARAMETER;
      EncodePage(*page, unicode, bytesInUnicode / 2, std::string(1, '?'), out, ends, used);
    }
    size_t fit = 0;
    for (size_t end : ends) {
      if (end > maxBytesInMultiByte) break;
      fit = end;
    }
    memcpy(mb, out.data(), fit);
    if (bytesInMultiByte) *bytesInMultiByte = static_cast<ULONG>(fit);
    return STATUS_SUCCESS;
  });
}
