// Lookups over the resolution-code table.
#include "rules/resolution_codes.h"

namespace hlcs::core {

const ResolutionRow* FindResolutionEntry(int code) {
  if (code == 0) return nullptr;
  for (const ResolutionRow* r = GetResolutionTable(); r->code != 0; ++r)
    if (r->code == code) return r;
  return nullptr;
}

namespace {

// FirstFrom - the code of the first row from r on whose horizontal dpi is dpi, else 0.
int FirstFrom(const ResolutionRow* r, int dpi) {
  if (dpi <= 0) return 0;
  for (; r->code != 0; ++r)
    if (r->horizontal == dpi) return r->code;
  return 0;
}

}  // namespace

int FindResolutionCodeByDpi(int dpi) { return FirstFrom(GetResolutionTable(), dpi); }

int FindNextResolutionCodeByDpi(int dpi, int code) {
  const ResolutionRow* r = FindResolutionEntry(code);
  return r ? FirstFrom(r + 1, dpi) : 0;
}

}  // namespace hlcs::core
