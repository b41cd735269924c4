// Internal joints between session creation and the session caches.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// The printer information fetched for an open that brought none; freed when the open ends, hit or miss.
class FetchedPrinterInfo {
 public:
  FetchedPrinterInfo() = default;
  ~FetchedPrinterInfo();
  FetchedPrinterInfo(const FetchedPrinterInfo&) = delete;
  FetchedPrinterInfo& operator=(const FetchedPrinterInfo&) = delete;
  // Fetch - the printer's facts, or nullptr when they cannot be had.
  const PRINTER_INFO_2W* Fetch(HANDLE printer);

 private:
  void* block_ = nullptr;
};

// TakeCachedSession - a cached session that fits the open, removed from its cache, or nullptr.
SettingsSession* TakeCachedSession(HANDLE printer, HANDLE second, uint32_t flags, uint32_t kind,
                                   uint32_t docPropsMode, const PRINTER_INFO_2W* info);
// ParkSession - nullptr when parked, else the session to free (the one given, or an evicted one).
SettingsSession* ParkSession(SettingsSession* s, int mode);
// DestroySessionNow - frees a session and everything it owns.
void DestroySessionNow(SettingsSession* s, int mode);

}  // namespace hlcs::core
