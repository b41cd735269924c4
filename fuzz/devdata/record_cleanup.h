// Frees what the parsers hang from a device record, so that leaks show up as fuzz findings.
#pragma once

#include "lists.h"

inline void FreeRecordLists(lumdat::PrnInfoEx* rec) {
  for (const char* name : lumdat::kListNames) lumdat::ClearNamedList(rec, name);
  for (const char* name : lumdat::kStringNames) {
    char** s = lumdat::FindNamedString(rec, name);
    if (*s) GlobalFree(*s);
    *s = nullptr;
  }
}
