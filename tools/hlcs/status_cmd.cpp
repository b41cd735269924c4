// hlcs status - shows what a status monitor sees through lumdat64: status texts, device
// information from a PJL reply or device ID, and the device picture as an image file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>
#include <string_view>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/memory_error.h"
#include "host_root.h"
#include "win/windows.h"

extern const char kStatusCommandHelp[] =
    "  status [OPTIONS]                              show status texts, device information and the\n"
    "                                                device picture as lumdat64 gives them:\n"
    "      --lang CODE        language of the texts (EN, JP, DE, FR, IT, ES, NL, SV, DA, NO, CS, HU, PT, PL, FI)\n"
    "      --kind N           peripheral kind 1, 2, 4, 8 or 0x8000 (default 1)\n"
    "      --alert            ask the alert forms of the texts and picture\n"
    "      --codes C,C,...    engine status codes of the device\n"
    "      --options D,D,...  device option codes (pDeviceInfo), --trays T,T,... tray codes\n"
    "      --reply FILE       a PJL reply to apply (as the device sent it)\n"
    "      --device-id TEXT   an IEEE 1284 device ID to apply\n"
    "      --picture FILE.bmp write the device picture\n";

int RunStatusCommand(int argc, char** argv);

namespace {

// Records as lumdat64 exchanges them.
struct Node {
  uint32_t id, reserved0;
  Node *parent, *firstChild, *next, *lastChild;
  uint32_t length, reserved1;
};
static_assert(sizeof(Node) == 48, "data-tree node");
struct Item {
  Item* next;
  uint32_t size;
  uint16_t code;
};
struct Layer {
  char name[32];
  int32_t x, y;
  uint32_t rop;
  uint8_t level, reserved[3];
};
static_assert(sizeof(Layer) == 48, "bitmap layer");
struct LayerInfo {
  uint8_t signature, reserved[3];
  uint32_t count, entrySize, reserved12;
  Layer* layers;
};

struct Api {
  BOOL (*SetLocale)(const char*);
  BOOL (*GetStatusString)(DWORD, Node*, DWORD, DWORD, char*, DWORD*);
  LayerInfo* (*CreateBitmapInfo)(DWORD, Node*, DWORD);
  BOOL (*DisposeBitmapInfo)(LayerInfo*);
  HBITMAP (*LoadBitmap)(const char*);
  BOOL (*SetCentroDataTo)(Node*, DWORD, void*, DWORD);
  Node* (*CreateQueryInfo)(void*, DWORD, DWORD);
};

bool LoadApi(Api* api) {
  const char* dir = getenv("HLCS_MODULE_DIR");
#ifdef HLCS_DEFAULT_MODULE_DIR
  if (!dir || !*dir) dir = HLCS_DEFAULT_MODULE_DIR;
#endif
  std::string path = std::string(dir ? dir : ".") + "/lumdat64.dll";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    fprintf(stderr, "hlcs status: cannot load %s: %s\n", path.c_str(),
            HlcsLoadFailedForMemory(why, path.c_str()) ? hlcs::tool::ErrorText(ERROR_NOT_ENOUGH_MEMORY).c_str()
            : why                                     ? why
                                                      : "not loaded");
    return false;
  }
  api->SetLocale = reinterpret_cast<decltype(api->SetLocale)>(dlsym(h, "LumSetLocale"));
  api->GetStatusString = reinterpret_cast<decltype(api->GetStatusString)>(dlsym(h, "LumGetStatusString"));
  api->CreateBitmapInfo = reinterpret_cast<decltype(api->CreateBitmapInfo)>(dlsym(h, "LumCreateBitmapInfo"));
  api->DisposeBitmapInfo = reinterpret_cast<decltype(api->DisposeBitmapInfo)>(dlsym(h, "LumDisposeBitmapInfo"));
  api->LoadBitmap = reinterpret_cast<decltype(api->LoadBitmap)>(dlsym(h, "LumLoadBitmap"));
  api->SetCentroDataTo = reinterpret_cast<decltype(api->SetCentroDataTo)>(dlsym(h, "LumSetCentroDataTo"));
  api->CreateQueryInfo = reinterpret_cast<decltype(api->CreateQueryInfo)>(dlsym(h, "LumCreateQueryInfo"));
  if (!api->SetLocale || !api->GetStatusString || !api->CreateBitmapInfo || !api->DisposeBitmapInfo ||
      !api->LoadBitmap || !api->SetCentroDataTo || !api->CreateQueryInfo) {
    fprintf(stderr, "hlcs status: %s lacks an export\n", path.c_str());
    return false;
  }
  return true;
}

// The device record (336 bytes) and what hangs from it.
struct Record {
  alignas(8) uint8_t bytes[336] = {};
  Record() { Put32(0, 404); }
  ~Record() {
    for (size_t off : {16, 96, 112, 128, 144, 160, 176}) {
      for (Item* it = static_cast<Item*>(Ptr(off)); it;) {
        Item* next = it->next;
        GlobalFree(it);
        it = next;
      }
    }
    for (size_t off = 24; off <= 64; off += 8)
      if (void* s = Ptr(off)) GlobalFree(s);
  }
  uint32_t Get32(size_t off) const { uint32_t v; memcpy(&v, bytes + off, 4); return v; }
  void Put32(size_t off, uint32_t v) { memcpy(bytes + off, &v, 4); }
  void* Ptr(size_t off) const { void* p; memcpy(&p, bytes + off, sizeof(p)); return p; }
  void SetPtr(size_t off, void* p) { memcpy(bytes + off, &p, sizeof(p)); }
  // Appends an item of the size and code to the list whose head is at off and count at countOff.
  Item* Add(size_t off, size_t countOff, uint32_t size, uint32_t code) {
    auto* item = static_cast<Item*>(GlobalAlloc(GPTR, size));
    if (!item) return nullptr;
    item->size = size;
    item->code = uint16_t(code);
    Item** at = reinterpret_cast<Item**>(bytes + off);
    Item* head;
    memcpy(&head, at, sizeof(head));
    if (!head) {
      SetPtr(off, item);
    } else {
      while (head->next) head = head->next;
      head->next = item;
    }
    Put32(countOff, Get32(countOff) + 1);
    return item;
  }
};

// Adopt - makes a tree the last child of parent.
void Adopt(Node* parent, Node* child) {
  child->parent = parent;
  if (parent->lastChild) parent->lastChild->next = child;
  else parent->firstChild = child;
  parent->lastChild = child;
}

Node* NewNode(Node* parent, uint32_t id, const void* data, size_t length) {
  auto* n = static_cast<Node*>(GlobalAlloc(GPTR, sizeof(Node) + length));
  if (!n) return nullptr;
  n->id = id;
  n->length = uint32_t(length);
  if (length) memcpy(reinterpret_cast<char*>(n) + sizeof(Node), data, length);
  if (parent) Adopt(parent, n);
  return n;
}

void FreeNodes(Node* n) {
  if (!n) return;
  for (Node* c = n->firstChild; c;) {
    Node* next = c->next;
    FreeNodes(c);
    c = next;
  }
  GlobalFree(n);
}

// ParseNumber - a whole text as a number, decimal or 0x hexadecimal, from 0 to max; false for a sign, other
// text or a number past max.
bool ParseNumber(std::string_view text, uint64_t max, uint32_t* out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
    if (digit < 0) return false;
    v = v * (hex ? 16 : 10) + uint64_t(digit);
    if (v > max) return false;
  }
  *out = uint32_t(v);
  return true;
}

// ParseList - a comma-separated list of such numbers; false for an empty list or element, or a bad number.
bool ParseList(const char* text, uint64_t max, std::vector<uint32_t>* out) {
  out->clear();
  std::string_view rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    uint32_t v = 0;
    if (!ParseNumber(rest.substr(0, comma), max, &v)) return false;
    out->push_back(v);
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

// The peripheral kinds a monitor asks texts for.
constexpr uint32_t kKinds[] = {1, 2, 4, 8, 0x8000};
// The largest engine status code, and the largest tray and option code (their records keep 16 bits).
constexpr uint64_t kMaxStatusCode = 0xFFFFFFFF, kMaxItemCode = 0xFFFF;

// The information groups the command asks of a PJL reply (system and memory, trays, output bins,
// emulations, duplex unit) and of a device ID (state, model, engine status), and the library's answer
// for a reply that does not answer its query.
constexpr DWORD kReplyGroups = 0x4 | 0x8 | 0x10 | 0x100 | 0x20000;
constexpr DWORD kDeviceIdGroups = 0x2 | 0x400 | 0x80000;
constexpr DWORD kReplyIncomplete = 0x20000002;

// The languages of the texts: their codes and the language ids that name their code pages.
struct StatusLanguage {
  const char* code;
  LANGID id;
};
constexpr StatusLanguage kStatusLanguages[] = {
#define HLCS_STATUS_LANGUAGE(code, id) {code, id},
#include "status_languages.def"
#undef HLCS_STATUS_LANGUAGE
};
// The library's language before one is chosen: the neutral language, the user's default.
constexpr LANGID kNeutralLanguage = 0x0400;

// TextCodePage - the ANSI code page in which lumdat64 gives the texts of a language.
UINT TextCodePage(const char* lang) {
  LANGID id = kNeutralLanguage;
  for (const auto& l : kStatusLanguages)
    if (lang && strcasecmp(lang, l.code) == 0) id = l.id;
  WCHAR text[16] = {};
  if (GetLocaleInfoW(MAKELCID(id, 0), LOCALE_IDEFAULTANSICODEPAGE, text, 16) <= 0) return CP_ACP;
  UINT codePage = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) codePage = codePage * 10 + UINT(*p - u'0');
  return codePage;
}

// The names of the codes a device record holds, from lumdat64's reply vocabulary.
struct CodeName {
  const char* name;
  uint32_t code;
};
#define REPLY_WORD(text, value) {text, value},
constexpr CodeName kTrayNames[] = {
#include "tables/reply_trays.def"
};
constexpr CodeName kPaperNames[] = {
#include "tables/reply_papers.def"
};
constexpr CodeName kMediaNames[] = {
#include "tables/reply_media.def"
};
constexpr CodeName kOptionNames[] = {
#include "tables/reply_output_trays.def"
};
#undef REPLY_WORD

// Named - a code followed by its name in brackets where the table has one: "3 (TRAY1)".
template <size_t N>
std::string Named(uint32_t code, const CodeName (&names)[N]) {
  for (const CodeName& n : names)
    if (n.code == code) return std::to_string(code) + " (" + n.name + ")";
  return std::to_string(code);
}

// LibraryErrorText - an error lumdat64 left, in words with its code.
std::string LibraryErrorText(DWORD code) {
  char hex[16];
  snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
  return hlcs::tool::ErrorText(code) + " (error " + hex + ")";
}

// The largest PJL reply file the command reads: a device's replies are a few KiB.
constexpr size_t kMaxReplyBytes = 1u << 20;

void PrintRecord(const Record& r) {
  const char* names[] = {"model", "maker", "description", "system version", "TPDL version", "PostScript version"};
  const size_t offs[] = {24, 32, 40, 48, 56, 64};
  for (int i = 0; i < 6; ++i)
    if (auto* s = static_cast<const char*>(r.Ptr(offs[i]))) printf("%-20s %s\n", names[i], s);
  printf("%-20s %u KB\n", "memory", r.Get32(72));
  printf("%-20s state %u%s%s%s\n", "device", r.bytes[76], r.bytes[78] ? ", not ready" : "",
         r.bytes[79] ? ", error" : "", r.bytes[80] ? ", busy" : "");
  printf("%-20s", "status codes");
  // An engine status item's status code is a u32 field.
  for (auto* it = static_cast<const Item*>(r.Ptr(16)); it; it = it->next) {
    uint32_t code;
    memcpy(&code, reinterpret_cast<const uint8_t*>(it) + 16, 4);
    printf(" %u", code);
  }
  printf("\n%-20s", "trays");
  for (auto* it = static_cast<const Item*>(r.Ptr(128)); it; it = it->next) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(it);
    uint16_t size, level, media;
    uint32_t flags;
    memcpy(&size, p + 14, 2);
    memcpy(&level, p + 16, 2);
    memcpy(&media, p + 18, 2);
    memcpy(&flags, p + 20, 4);
    printf(" [tray %s: size %s, %u%%, media %s, flags 0x%x]", Named(it->code, kTrayNames).c_str(),
           Named(size, kPaperNames).c_str(), level, Named(media, kMediaNames).c_str(), flags);
  }
  printf("\n%-20s", "output bins");
  for (auto* it = static_cast<const Item*>(r.Ptr(144)); it; it = it->next) {
    uint16_t state;
    memcpy(&state, reinterpret_cast<const uint8_t*>(it) + 14, 2);
    printf(" [bin %u: state %u]", it->code, state);
  }
  printf("\n%-20s", "device options");
  for (auto* it = static_cast<const Item*>(r.Ptr(160)); it; it = it->next)
    printf(" %s", Named(it->code, kOptionNames).c_str());
  printf("\n%-20s", "emulations");
  for (auto* it = static_cast<const Item*>(r.Ptr(96)); it; it = it->next)
    printf(" [%u %s]", it->code, reinterpret_cast<const char*>(it) + 14);
  printf("\n");
}

// PixelsOf - the RGB pixels (top row first) of a bitmap resource of lumdat64: the monitor
// checks the bitmap with LumLoadBitmap and reads its DIB for drawing.
bool PixelsOf(const char* name, int* w, int* h, std::vector<uint8_t>* rgb) {
  HMODULE module = GetModuleHandleW(u"lumdat64.dll");
  WCHAR wide[32] = {};
  for (int i = 0; i < 31 && name[i]; ++i) wide[i] = WCHAR(static_cast<unsigned char>(name[i]));
  HRSRC res = module ? FindResourceExW(module, RT_BITMAP, wide, 0) : nullptr;
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  auto* dib = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
  DWORD size = res ? SizeofResource(module, res) : 0;
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER bh;
  memcpy(&bh, dib, sizeof(bh));
  if (bh.biCompression != BI_RGB || bh.biWidth <= 0 || bh.biWidth > 4096 || bh.biHeight == 0 ||
      bh.biHeight > 4096 || bh.biHeight < -4096 || (bh.biBitCount != 8 && bh.biBitCount != 24 && bh.biBitCount != 32))
    return false;
  const int width = bh.biWidth, height = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
  const size_t colors = bh.biBitCount == 8 ? (bh.biClrUsed ? bh.biClrUsed : 256) : 0;
  const size_t stride = (size_t(width) * bh.biBitCount / 8 + 3) & ~size_t(3);
  const size_t bitsAt = bh.biSize + colors * 4;
  if (colors > 256 || bitsAt + stride * height > size) return false;
  rgb->assign(size_t(width) * height * 3, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = dib + bitsAt + stride * size_t(bh.biHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr;
      if (bh.biBitCount == 8) {
        if (row[x] >= colors) return false;
        bgr = dib + bh.biSize + size_t(row[x]) * 4;
      } else {
        bgr = row + size_t(x) * (bh.biBitCount / 8);
      }
      uint8_t* out = &(*rgb)[(size_t(y) * width + x) * 3];
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
  }
  *w = width;
  *h = height;
  return true;
}

// WritePicture - draws the layers in order with their raster operations into a 24-bit BMP.
bool WritePicture(const Api& api, const LayerInfo* info, const char* path, std::string* why) {
  const int w = 260, h = 190;
  std::vector<uint8_t> canvas(size_t(w) * h * 3, 255);
  for (uint32_t i = 0; i < info->count; ++i) {
    const Layer& l = info->layers[i];
    HBITMAP bmp = api.LoadBitmap(l.name);
    if (!bmp && HlcsIsMemoryError(GetLastError())) throw std::bad_alloc();  // no picture made without a layer for memory
    if (!bmp) {
      fprintf(stderr, "hlcs status: no bitmap %s: LumLoadBitmap: %s\n", l.name, LibraryErrorText(GetLastError()).c_str());
      continue;
    }
    DeleteObject(bmp);
    int bw = 0, bh = 0;
    std::vector<uint8_t> px;
    if (!PixelsOf(l.name, &bw, &bh, &px)) {
      fprintf(stderr, "hlcs status: cannot read bitmap %s\n", l.name);
      continue;
    }
    for (int y = 0; y < bh; ++y) {
      for (int x = 0; x < bw; ++x) {
        int cx = l.x + x, cy = l.y + y;
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
        uint8_t* d = &canvas[(size_t(cy) * w + cx) * 3];
        const uint8_t* s = &px[(size_t(y) * bw + x) * 3];
        for (int k = 0; k < 3; ++k)
          d[k] = l.rop == SRCAND ? (d[k] & s[k]) : l.rop == SRCPAINT ? (d[k] | s[k]) : s[k];
      }
    }
  }
  // Only a regular file takes the picture: a pipe that nothing reads would hold the command in its open.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    *why = "not a regular file";
    return false;
  }
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f) {
    *why = strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  const uint32_t stride = (w * 3 + 3) & ~3u, size = 54 + stride * h;
  uint8_t head[54] = {'B', 'M'};
  auto put32 = [&](int off, uint32_t v) { memcpy(head + off, &v, 4); };
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  head[26] = 1;
  head[28] = 24;
  put32(34, stride * h);
  bool written = fwrite(head, 1, 54, f) == 54;
  std::vector<uint8_t> row(stride, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = &canvas[(size_t(y) * w + x) * 3];
      row[size_t(x) * 3] = c[2];
      row[size_t(x) * 3 + 1] = c[1];
      row[size_t(x) * 3 + 2] = c[0];
    }
    written = fwrite(row.data(), 1, stride, f) == stride && written;
  }
  written = fclose(f) == 0 && written;
  if (!written) *why = strerror(errno);
  return written;
}

// What the command line asks.
struct StatusRequest {
  const char* lang = nullptr;
  const char* reply = nullptr;
  const char* deviceId = nullptr;
  const char* picture = nullptr;
  DWORD kind = 1;  // with the alert flag once the options are read
  bool alert = false;
  std::vector<uint32_t> codes, options, trays;
};

// The parse step of an option: stores its value (null for an option without one) in the request; the usage
// error's message for a value it refuses, else "".
using OptionStep = std::string (*)(std::string_view option, const char* value, StatusRequest* r);

// TakeAlert - the alert forms of the texts and picture.
std::string TakeAlert(std::string_view, const char*, StatusRequest* r) {
  r->alert = true;
  return "";
}

// TakeLanguage - a language of the language table, in any case.
std::string TakeLanguage(std::string_view, const char* value, StatusRequest* r) {
  r->lang = value;
  bool known = false;
  std::string codes;
  for (const auto& l : kStatusLanguages) {
    known = known || strcasecmp(value, l.code) == 0;
    codes += (codes.empty() ? "" : ", ") + std::string(l.code);
  }
  return known ? "" : "unknown language " + hlcs::tool::Quoted(value) + " (" + codes + ")";
}

// TakeKind - one of the peripheral kinds.
std::string TakeKind(std::string_view, const char* value, StatusRequest* r) {
  uint32_t k = 0;
  if (!ParseNumber(value, kMaxStatusCode, &k) || std::find(std::begin(kKinds), std::end(kKinds), k) == std::end(kKinds))
    return "--kind needs 1, 2, 4, 8 or 0x8000, not " + hlcs::tool::Quoted(value);
  r->kind = k;
  return "";
}

// TakeList - a list of codes from 0 to max.
template <std::vector<uint32_t> StatusRequest::*list, uint64_t max>
std::string TakeList(std::string_view option, const char* value, StatusRequest* r) {
  if (ParseList(value, max, &(r->*list))) return "";
  return std::string(option) + " needs numbers from 0 to " + std::to_string(max) + " separated by commas, not " +
         hlcs::tool::Quoted(value);
}

// TakeText - a text as it stands (a file name, a device ID).
template <const char* StatusRequest::*text>
std::string TakeText(std::string_view, const char* value, StatusRequest* r) {
  r->*text = value;
  return "";
}

// The command's options: the option, whether a value follows it, and its parse step.
struct StatusOption {
  std::string_view name;
  bool takesValue;
  OptionStep step;
};
constexpr StatusOption kStatusOptions[] = {
    {"--alert", false, TakeAlert},
    {"--lang", true, TakeLanguage},
    {"--kind", true, TakeKind},
    {"--codes", true, TakeList<&StatusRequest::codes, kMaxStatusCode>},
    {"--options", true, TakeList<&StatusRequest::options, kMaxItemCode>},
    {"--trays", true, TakeList<&StatusRequest::trays, kMaxItemCode>},
    {"--reply", true, TakeText<&StatusRequest::reply>},
    {"--device-id", true, TakeText<&StatusRequest::deviceId>},
    {"--picture", true, TakeText<&StatusRequest::picture>},
};

// ParseStatusOptions - the command line into r, a later option overriding an earlier one: kExitOk, or kExitUsage
// after the usage error of the first option that is unknown, lacks its value or refuses it.
int ParseStatusOptions(int argc, char** argv, StatusRequest* r) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto o = std::find_if(std::begin(kStatusOptions), std::end(kStatusOptions),
                                [&](const StatusOption& option) { return option.name == arg; });
    if (o == std::end(kStatusOptions) || (o->takesValue && i + 1 >= argc))
      return hlcs::tool::UsageFailed("status", "unknown or incomplete option " + hlcs::tool::Quoted(arg));
    const std::string error = o->step(arg, o->takesValue ? argv[++i] : nullptr, r);
    if (!error.empty()) return hlcs::tool::UsageFailed("status", error);
  }
  if (r->alert) r->kind |= 0x80000000u;
  return hlcs::tool::kExitOk;
}

// OpenLibrary - lumdat64's exports, and the language of its texts when one is asked: false after the error line.
bool OpenLibrary(const StatusRequest& r, Api* api) {
  if (!LoadApi(api)) return false;
  if (!r.lang || api->SetLocale(r.lang)) return true;
  hlcs::tool::Failed("status", "lumdat64 refused the language " + hlcs::tool::Quoted(r.lang) + ": LumSetLocale: " +
                                   hlcs::tool::ErrorText(GetLastError()));
  return false;
}

// ApplyReplyTree - the reply tree as a monitor builds it, applied to the record: with a PJL reply, the query the
// command stands for (every group that a reply shows) when withQuery, so that the library checks every question
// was answered. ERROR_SUCCESS, or the library's error.
DWORD ApplyReplyTree(const Api& api, const StatusRequest& r, const std::string& reply, bool withQuery, Record* rec) {
  const DWORD groups = (r.reply ? kReplyGroups : 0) | (r.deviceId ? kDeviceIdGroups : 0);
  Node* root = NewNode(nullptr, 2, nullptr, 0);
  if (r.reply) {
    if (Node* query = withQuery ? api.CreateQueryInfo(rec->bytes, 2, groups) : nullptr) Adopt(root, query);
    NewNode(root, 1000, reply.data(), reply.size());
  }
  if (r.deviceId) NewNode(root, 1002, r.deviceId, strlen(r.deviceId) + 1);
  BOOL ok = api.SetCentroDataTo(root, withQuery ? groups : 0, rec->bytes, 2);
  DWORD error = GetLastError();
  FreeNodes(root);
  return ok ? ERROR_SUCCESS : error;
}

// ApplyDeviceData - the PJL reply (already read) and the device ID into the record. A reply that does not answer
// every question of its query is applied again without the query, to show what it holds. kExitOk, or kExitFailed
// after the error line.
int ApplyDeviceData(const Api& api, const StatusRequest& r, const std::string& reply, Record* rec) {
  if (!r.reply && !r.deviceId) return hlcs::tool::kExitOk;
  const DWORD error = ApplyReplyTree(api, r, reply, true, rec);
  if (error == kReplyIncomplete) {
    fprintf(stderr, "hlcs status: the reply is incomplete: it does not answer every question of the query for the "
                    "configuration, the output bins and the trays%s (shown as far as it was read)\n",
            r.deviceId ? ", with the device ID" : "");
    ApplyReplyTree(api, r, reply, false, rec);
    return hlcs::tool::kExitFailed;
  }
  if (error == ERROR_SUCCESS) return hlcs::tool::kExitOk;
  fprintf(stderr, "hlcs status: the reply was not applied: LumSetCentroDataTo: %s\n", LibraryErrorText(error).c_str());
  return hlcs::tool::kExitFailed;
}

// AddRequestedItems - the engine status codes, trays and device options of the command line, after the device's.
void AddRequestedItems(const StatusRequest& r, Record* rec) {
  for (uint32_t c : r.codes) {
    Item* it = rec->Add(16, 8, 280, c);
    if (it) memcpy(reinterpret_cast<uint8_t*>(it) + 16, &c, 4);
  }
  for (uint32_t t : r.trays) rec->Add(128, 124, 24, t);
  for (uint32_t o : r.options) rec->Add(160, 152, 16, o);
}

// NewStatusTree - the status-data tree: the record serves as common record and as the kind's record. The tree's
// length names the kind's node until FreeStatusTree.
Node* NewStatusTree(DWORD kind, Record* rec) {
  Node* tree = NewNode(nullptr, 10, nullptr, 0);
  void* recPtr = rec->bytes;
  uint32_t k = kind & 0xFFFF;
  uint32_t ownId = k == 1 ? 1 : k == 2 ? 3 : k == 8 ? 4 : 5;
  tree->length = ownId;
  NewNode(tree, 2, &recPtr, sizeof(recPtr));
  NewNode(tree, ownId, &recPtr, sizeof(recPtr));
  return tree;
}

void FreeStatusTree(Node* tree) {
  tree->length = 0;
  FreeNodes(tree);
}

// PrintTexts - the status and message texts, in UTF-8 from the language's code page.
void PrintTexts(const Api& api, const StatusRequest& r, Node* tree) {
  const UINT codePage = TextCodePage(r.lang);
  for (DWORD textKind : {1u, 2u}) {
    char text[1024];
    DWORD size = sizeof(text);
    if (api.GetStatusString(r.kind, tree, 3, textKind, text, &size))
      printf("%-20s %s\n", textKind == 1 ? "status" : "message", hlcs::tool::NarrowCodePage(codePage, text).c_str());
    else if (HlcsIsMemoryError(GetLastError()))
      throw std::bad_alloc();  // a text memory kept back is the command's memory, not a text the device lacks
    else
      printf("%-20s (none: error 0x%x)\n", textKind == 1 ? "status" : "message", GetLastError());
  }
}

// ShowPicture - the picture's layers, and the picture file when one is asked: kExitOk, or kExitFailed after the
// error line.
int ShowPicture(const Api& api, const StatusRequest& r, Node* tree) {
  LayerInfo* info = api.CreateBitmapInfo(r.kind, tree, 3);
  if (!info) {
    fprintf(stderr, "hlcs status: no picture: LumCreateBitmapInfo: %s\n", LibraryErrorText(GetLastError()).c_str());
    return hlcs::tool::kExitFailed;
  }
  int rc = hlcs::tool::kExitOk;
  printf("%-20s", "picture layers");
  for (uint32_t i = 0; i < info->count; ++i) printf(" %s@%d,%d", info->layers[i].name, info->layers[i].x, info->layers[i].y);
  printf("\n");
  if (r.picture) {
    std::string why;
    if (WritePicture(api, info, r.picture, &why)) {
      printf("%-20s %s\n", "picture", r.picture);
    } else {
      fprintf(stderr, "hlcs status: cannot write the picture to %s: %s\n", r.picture, why.c_str());
      rc = hlcs::tool::kExitFailed;
    }
  }
  api.DisposeBitmapInfo(info);
  return rc;
}

}  // namespace

int RunStatusCommand(int argc, char** argv) {
  StatusRequest request;
  if (int rc = ParseStatusOptions(argc, argv, &request); rc != hlcs::tool::kExitOk) return rc;
  // The picture's file is checked before anything is shown: a pipe or a device there would hold the command.
  const std::string pictureProblem = request.picture ? hlcs::tool::HostTargetProblem(request.picture) : "";
  if (!pictureProblem.empty()) {
    fprintf(stderr, "hlcs status: cannot write the picture to %s: %s\n", request.picture, pictureProblem.c_str());
    return hlcs::tool::kExitFailed;
  }
  // What is shown is held: a command that memory failed says its one line alone.
  hlcs::tool::HeldOutput output;
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  Api api{};
  if (!OpenLibrary(request, &api)) return hlcs::tool::kExitFailed;
  std::string reply, why;
  if (request.reply && !hlcs::tool::ReadHostFile(request.reply, kMaxReplyBytes, &reply, &why)) {
    fprintf(stderr, "hlcs status: %s\n", why.c_str());
    return hlcs::tool::kExitFailed;
  }
  Record rec;
  int rc = ApplyDeviceData(api, request, reply, &rec);
  AddRequestedItems(request, &rec);
  PrintRecord(rec);
  Node* tree = NewStatusTree(request.kind, &rec);
  PrintTexts(api, request, tree);
  if (ShowPicture(api, request, tree) != hlcs::tool::kExitOk) rc = hlcs::tool::kExitFailed;
  FreeStatusTree(tree);
  // A failure of another cause shows what was read.
  if (rc == hlcs::tool::kExitOk || HlcsGetMemoryFailures() == memoryFailures) output.Release();
  return rc;
}
