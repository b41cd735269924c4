// A printer's driver data listed once for a walk over many settings, answering reads as the spooler would.
#include "storage/printer_data_snapshot.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "win/spooler.h"

namespace hlcs::core {

namespace {

// In the static TLS block: the modules that link the core are loaded and unloaded at run time, and a dynamic TLS
// block left behind by an unloaded module makes the leak checker fault at exit.
__attribute__((tls_model("initial-exec"))) thread_local const PrinterDataSnapshot* t_snapshot = nullptr;

// Value names match without regard to ASCII case, as the spooler matches them.
std::u16string FoldName(const char16_t* name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

}  // namespace

// The block a listing is first asked into: a printer's driver data usually fits, so one spooler call lists it.
constexpr DWORD kFirstListingBytes = 32 * 1024;

struct PrinterDataSnapshot::Impl {
  HANDLE printer = nullptr;
  // The listing: PRINTER_ENUM_VALUESW entries, then their names and data (not zero-filled: the spooler fills it).
  std::unique_ptr<uint8_t[]> bytes;
  DWORD size = 0;
  std::unordered_map<std::u16string, const PRINTER_ENUM_VALUESW*> byName;
  bool stale = false;
};

PrinterDataSnapshot::PrinterDataSnapshot(HANDLE printer) : impl_(nullptr), outer_(t_snapshot) {
  auto impl = std::make_unique<Impl>();
  impl->printer = printer;
  DWORD count = 0, needed = kFirstListingBytes;
  DWORD rc = ERROR_MORE_DATA;
  // Asked into a first block, then at the size the spooler names; another process may add a value between the
  // sizing answer and the listing: ask again a few times.
  for (int attempt = 0; attempt < 5 && rc == ERROR_MORE_DATA; ++attempt) {
    if (needed > impl->size) {
      impl->bytes.reset(new (std::nothrow) uint8_t[needed]);
      impl->size = impl->bytes ? needed : 0;
      if (!impl->bytes) return;  // rows ask the spooler one by one
    }
    rc = EnumPrinterDataExW(printer, u"PrinterDriverData", impl->bytes.get(), impl->size, &needed, &count);
  }
  if (rc == ERROR_FILE_NOT_FOUND) {
    count = 0;  // no values: every row reads as missing
  } else if (rc != ERROR_SUCCESS) {
    return;  // rows ask the spooler one by one
  }
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(impl->bytes.get());
  for (DWORD i = 0; i < count; ++i) impl->byName.emplace(FoldName(values[i].pValueName), &values[i]);
  impl_ = impl.release();
  t_snapshot = this;
}

PrinterDataSnapshot::~PrinterDataSnapshot() {
  if (!impl_) return;
  t_snapshot = outer_;
  delete impl_;
}

const PrinterDataSnapshot* PrinterDataSnapshot::Current() { return t_snapshot; }

bool PrinterDataSnapshot::Answers(HANDLE printer) {
  return t_snapshot && t_snapshot->impl_->printer == printer && !t_snapshot->impl_->stale;
}

void PrinterDataSnapshot::Changed() {
  if (t_snapshot) t_snapshot->impl_->stale = true;
}

bool PrinterDataSnapshot::Fetch(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size,
                                DWORD* needed) const {
  if (printer != impl_->printer || impl_->stale) {
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(buffer), size, needed) ==
           ERROR_SUCCESS;
  }
  auto it = impl_->byName.find(FoldName(name));
  if (it == impl_->byName.end()) return false;
  const PRINTER_ENUM_VALUESW& v = *it->second;
  *type = v.dwType;
  *needed = v.cbData;
  if (size < v.cbData) return false;
  if (v.cbData) std::memcpy(buffer, v.pData, v.cbData);
  return true;
}

DWORD PrinterDataSnapshot::Read(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size,
                                DWORD* needed) const {
  if (printer != impl_->printer || impl_->stale)
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(buffer), size, needed);
  DWORD rc = ERROR_SUCCESS;
  auto it = impl_->byName.find(FoldName(name));
  if (it == impl_->byName.end()) {
    rc = ERROR_FILE_NOT_FOUND;
  } else {
    const PRINTER_ENUM_VALUESW& v = *it->second;
    *type = v.dwType;
    *needed = v.cbData;
    if (size < v.cbData || (!buffer && v.cbData)) rc = ERROR_MORE_DATA;
    else if (v.cbData) std::memcpy(buffer, v.pData, v.cbData);
  }
  SetLastError(rc);
  return rc;
}

}  // namespace hlcs::core
