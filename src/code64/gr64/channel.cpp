// The output channel: finding the output library, the filter chain, and the channel's document and page calls.
#include "channel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "pdev.h"
#include "storage/plugins.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kPathBuffer = 4096;  // PATH is read into this many characters when it fits
constexpr char16_t kPathVariable[] = u"PATH";
// An ANSI path takes at most two bytes a character.
constexpr int kAnsiPathBytes = 2 * kPathChars;

template <typename F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

// Contains - whether `text` holds `part` anywhere.
bool Contains(const char16_t* text, size_t textLength, const char16_t* part, size_t partLength) {
  if (partLength == 0 || partLength > textLength) return partLength == 0;
  for (size_t i = 0; i + partLength <= textLength; ++i)
    if (std::memcmp(text + i, part, partLength * sizeof(char16_t)) == 0) return true;
  return false;
}

// AddToPath - PATH holds the directory afterwards: ";" and the directory are appended when it does not.
void AddToPath(GraphicsPdev* dev, const char16_t* dir) {
  size_t dirLength = core::WideLength(dir);
  char16_t local[kPathBuffer];
  DWORD n = GetEnvironmentVariableW(kPathVariable, local, kPathBuffer);
  char16_t* path = local;
  char16_t* block = nullptr;
  if (n >= kPathBuffer || n + dirLength + 1 >= kPathBuffer) {
    // A longer PATH is read again into a block with room for ";" and the directory.
    size_t chars = (n >= kPathBuffer ? n : n + 1) + dirLength + 2;
    block = static_cast<char16_t*>(PoolAlloc(dev->pool, chars * sizeof(char16_t)));
    if (!block) return;
    n = GetEnvironmentVariableW(kPathVariable, block, DWORD(chars));
    if (n + dirLength + 2 > chars) {
      PoolFree(dev->pool, block);
      return;
    }
    path = block;
  }
  if (n == 0) path[0] = 0;
  if (!Contains(path, n, dir, dirLength)) {
    path[n] = u';';
    std::memcpy(path + n + 1, dir, (dirLength + 1) * sizeof(char16_t));
    SetEnvironmentVariableW(kPathVariable, path);
  }
  PoolFree(dev->pool, block);
}

// FreeChannelLibrary - frees the loaded output library or filter; its handle is cleared when freeing worked.
void FreeChannelLibrary(GraphicsPdev* dev) {
  CommandStream& cs = dev->stream;
  if (cs.outputModule && FreeLibrary(cs.outputModule)) cs.outputModule = nullptr;
  cs.channel = nullptr;
  cs.write = nullptr;
  dev->filter = nullptr;
  dev->getInterface = nullptr;
  dev->disposeInterface = nullptr;
  dev->splStartPage = dev->splEndPage = dev->splEndDoc = dev->splClose = nullptr;
}

// TellFilter - a line about a filter of the chain for the process's debugger (the host): what became of the filter
// with that id and path.
void TellFilter(const char* id, const char* path, const char16_t* what) {
  std::u16string line = u"output filter ";
  for (const char* text : {id, path}) {
    if (!text) continue;
    const int n = static_cast<int>(std::strlen(text));
    std::u16string wide(static_cast<size_t>(n) + 1, u'\0');
    wide.resize(static_cast<size_t>(std::max(core::AnsiToWide(text, n, wide.data(), n + 1), 0)));
    line += (text == id ? u"\"" : u" (") + wide + (text == id ? u"\"" : u")");
  }
  line += what;
  line += u"\n";
  OutputDebugStringW(line.c_str());
}

// FirstFilter - the record of the first filter of the chain (the library loaded by the graphics library).
const core::PluginRecord* FirstFilter(const core::PluginList* plugins) {
  for (uint32_t i = 0; plugins && i < plugins->count; ++i)
    if (plugins->records[i] && plugins->records[i]->installPath) return plugins->records[i];
  return nullptr;
}

// RefusedFilter - the first filter whose install path is no loadable library path, or none. Every filter of the
// chain is checked: the first loads the next one by the path it is handed.
const core::PluginRecord* RefusedFilter(const core::PluginList* plugins) {
  for (uint32_t i = 0; plugins && i < plugins->count; ++i) {
    const core::PluginRecord* r = plugins->records[i];
    if (r && r->installPath && !core::IsLoadablePluginPath(r->installPath)) return r;
  }
  return nullptr;
}

// DropFilters - the job goes on without filters: both lists freed.
void DropFilters(GraphicsPdev* dev) {
  core::FreePluginList(dev->plugins);
  core::FreeNameList(dev->chain);
  dev->plugins = nullptr;
  dev->chain = nullptr;
  dev->filtersPresent = 0;
}

bool OpenFilterChannel(GraphicsPdev* dev) {
  CommandStream& cs = dev->stream;
  // The filter's own failures fail the document; they name the filter.
  const core::PluginRecord* first = FirstFilter(dev->plugins);
  if (!GetFilterInterface(dev) || !dev->filter->Write) {
    if (first) TellFilter(first->id, first->installPath, u" gives no filter interface; the job stops");
    DropFilters(dev);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  cs.write = dev->filter->Write;
  HANDLE channel = nullptr;
  if (!dev->filter->Open || !dev->filter->Open(&channel, dev->chain->names)) {
    if (first) TellFilter(first->id, first->installPath, u" did not open its channel; the job stops");
    if (dev->disposeInterface) dev->disposeInterface(dev->filter);
    SetLastError(ERROR_OPEN_FAILED);
    return false;
  }
  cs.channel = channel;
  if (dev->filter->StartDoc) dev->filter->StartDoc(channel, dev->printer, dev->jobId);
  return true;
}

bool OpenLibraryChannel(GraphicsPdev* dev) {
  CommandStream& cs = dev->stream;
  HMODULE m = cs.outputModule;
  cs.write = Proc<ChannelWrite>(m, kSplWritePrinterExport);
  dev->splStartPage = Proc<SPL_CHANNEL>(m, kSplStartPageExport);
  dev->splEndPage = Proc<SPL_CHANNEL>(m, kSplEndPageExport);
  dev->splEndDoc = Proc<SPL_CHANNEL>(m, kSplEndDocExport);
  dev->splClose = Proc<SPL_CHANNEL>(m, kSplCloseExport);
  auto start = Proc<SPL_START_DOC>(m, kSplStartDocExExport);
  if (!start) start = Proc<SPL_START_DOC>(m, kSplStartDocExport);
  // The job's bytes must have somewhere to go: without a write function or a channel it does not start.
  if (!cs.write || !start) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  cs.channel = start(dev->printer, dev->jobId);
  if (!cs.channel) {
    SetLastError(ERROR_OPEN_FAILED);
    return false;
  }
  return true;
}

}  // namespace

bool BuildWindowsDirPath(char16_t* out, uint32_t size, const char16_t* name) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!name) return false;
  char16_t dir[kPathChars];
  UINT n = GetWindowsDirectoryW(dir, kPathChars);
  if (n == 0 || n >= kPathChars || size < core::WideLength(name) + n + 2) return false;
  return core::JoinTexts(out, size, dir, u"\\", name);
}

bool LocateOutputDll(GraphicsPdev* dev, HANDLE printer, char16_t path[kPathChars], bool appendName) {
  path[0] = 0;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  auto* info = static_cast<DRIVER_INFO_2W*>(PoolAlloc(dev->pool, needed));
  if (!info) return false;
  bool ok = GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) &&
            info->pDriverPath && core::WideLength(info->pDriverPath) <= kDriverPathMax;
  if (ok) core::CopyTextBounded(path, kPathChars, info->pDriverPath);
  PoolFree(dev->pool, info);
  if (!ok) return false;
  char16_t* cut = nullptr;
  for (char16_t* c = path; *c; ++c)
    if (*c == u'\\') cut = c;
  if (!cut) {
    path[0] = 0;
    return false;
  }
  *cut = 0;
  AddToPath(dev, path);
  if (!appendName) return true;
  if (!dev->outputLibrary || !dev->outputLibrary[0] || !core::JoinTexts(path, kPathChars, path, u"\\", dev->outputLibrary)) {
    path[0] = 0;
    return false;
  }
  return true;
}

core::NameList* BuildOutputChain(const core::PluginList* plugins, const char* outputPath) {
  if (!outputPath) return nullptr;
  uint32_t filters = 0;
  for (uint32_t i = 0; plugins && i < plugins->count; ++i)
    if (plugins->records[i] && plugins->records[i]->installPath) ++filters;
  auto* list = static_cast<core::NameList*>(core::AllocZero(sizeof(core::NameList)));
  if (!list) return nullptr;
  list->names = static_cast<char**>(core::AllocZero((filters + 2) * sizeof(char*)));
  if (!list->names) {
    core::FreeNameList(list);
    return nullptr;
  }
  list->count = filters + 2;
  auto copy = [](const char* text) {
    size_t n = std::strlen(text);
    auto* out = static_cast<char*>(core::AllocZero(n + 1));
    if (out) std::memcpy(out, text, n);
    return out;
  };
  uint32_t at = 0;
  for (uint32_t i = 0; plugins && i < plugins->count; ++i) {
    const core::PluginRecord* r = plugins->records[i];
    if (!r || !r->installPath) continue;
    if (!(list->names[at++] = copy(r->installPath))) {
      core::FreeNameList(list);
      return nullptr;
    }
  }
  if (!(list->names[at] = copy(outputPath))) {
    core::FreeNameList(list);
    return nullptr;
  }
  return list;
}

bool GetFilterInterface(GraphicsPdev* dev) {
  dev->filter = nullptr;
  dev->getInterface = nullptr;
  dev->disposeInterface = nullptr;
  HMODULE m = dev->stream.outputModule;
  if (!m) return false;
  dev->getInterface = Proc<FILTER_GET_INTERFACE>(m, kFilterGetInterfaceExport);
  if (!dev->getInterface) return false;
  dev->disposeInterface = Proc<FILTER_DISPOSE_INTERFACE>(m, kFilterDisposeInterfaceExport);
  FilterInterface* iface = nullptr;
  if (!dev->getInterface(kFilterInterfaceVersion, &iface) || !iface) return false;
  dev->filter = iface;
  return true;
}

bool OpenOutputChannel(GraphicsPdev* dev) {
  CommandStream& cs = dev->stream;
  char16_t path[kPathChars];
  bool located = LocateOutputDll(dev, dev->printer, path, true);
  // With filters: the chain of their install paths and the output library's, the first filter loaded by its
  // path; a chain that cannot be built, or a first filter that does not load, leaves the job to the library. So
  // does a filter registered with a path that is no full local path: no filter of that chain is loaded.
  if (dev->filtersPresent) {
    if (const core::PluginRecord* refused = RefusedFilter(dev->plugins)) {
      TellFilter(refused->id, refused->installPath,
                 u" is refused: its path is no full local path; the job goes to the output library");
      DropFilters(dev);
    }
  }
  if (dev->filtersPresent) {
    char ansi[kAnsiPathBytes + 1] = {};
    if (located) core::WideToAnsi(path, ansi, kAnsiPathBytes);
    dev->chain = located && ansi[0] ? BuildOutputChain(dev->plugins, ansi) : nullptr;
    if (!dev->chain) DropFilters(dev);
  }
  if (dev->filtersPresent) {
    cs.outputModule = dev->chain->names[0] ? LoadLibraryA(dev->chain->names[0]) : nullptr;
    if (!cs.outputModule) DropFilters(dev);
  }
  if (!dev->filtersPresent) cs.outputModule = located ? LoadLibraryW(path) : nullptr;
  if (!cs.outputModule) {
    if (!located) SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  bool opened = dev->filtersPresent ? OpenFilterChannel(dev) : OpenLibraryChannel(dev);
  if (!opened) {
    DWORD cause = GetLastError();
    FreeChannelLibrary(dev);
    SetLastError(cause);
  }
  return opened;
}

void ChannelStartPage(GraphicsPdev* dev) {
  if (dev->filtersPresent && dev->filter) {
    if (dev->filter->StartPage) dev->filter->StartPage(dev->stream.channel);
  } else if (dev->splStartPage) {
    dev->splStartPage(dev->stream.channel);
  }
}

bool ChannelEndPage(GraphicsPdev* dev) {
  if (dev->filtersPresent && dev->filter) return !dev->filter->EndPage || dev->filter->EndPage(dev->stream.channel);
  if (dev->splEndPage) dev->splEndPage(dev->stream.channel);
  return true;
}

void CloseOutputChannel(GraphicsPdev* dev) {
  CommandStream& cs = dev->stream;
  if (!cs.outputModule) return;
  if (dev->filtersPresent && dev->filter) {
    if (dev->filter->EndDoc) dev->filter->EndDoc(cs.channel);
    if (dev->filter->Close) dev->filter->Close(cs.channel);
    if (dev->disposeInterface) dev->disposeInterface(dev->filter);
  } else {
    if (dev->splEndDoc) dev->splEndDoc(cs.channel);
    if (dev->splClose) dev->splClose(cs.channel);
  }
  FreeChannelLibrary(dev);
}

}  // namespace hlcs::gr
