// The page journal of a banding device: each drawing call of a page kept with copies of its objects,
// and played into every band, moved by the band's origin and clipped to it.
#pragma once

#include <memory>
#include <vector>

#include "gdi/engine/engine.h"
#include "win/ddi.h"

namespace hlcs::gdi {

struct Pdev;

struct JournalEntry {
  virtual ~JournalEntry() = default;
  // Draws the call into the band surface whose top-left lies at `origin` of the page.
  virtual BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) = 0;
};

class PageJournal {
 public:
  void Add(std::unique_ptr<JournalEntry> e) { entries_.push_back(std::move(e)); }
  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin);
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::unique_ptr<JournalEntry>> entries_;
};

// Whether a drawing call on this device and surface goes into the page journal (a banding surface
// outside the band replay).
bool Journaling(Pdev* dev, SURFOBJ* so);

// Journal entries for each kind of drawing call, with copies of what the call was given.
std::unique_ptr<JournalEntry> JournalPath(int kind, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                                          BRUSHOBJ* fill, POINTL* org, LINEATTRS* la, MIX mix, FLONG options);
std::unique_ptr<JournalEntry> JournalBitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rcTrg,
                                            POINTL* ptSrc, POINTL* ptMask, BRUSHOBJ* brush, POINTL* org, ROP4 rop4);
std::unique_ptr<JournalEntry> JournalStretchBlt(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                                                POINTL* htOrg, RECTL* rcDst, RECTL* rcSrc, ULONG mode,
                                                BRUSHOBJ* brush, ROP4 rop4);
std::unique_ptr<JournalEntry> JournalTextOut(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                                             BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix);

// The kinds of JournalPath.
inline constexpr int kJournalStroke = 0, kJournalFill = 1, kJournalStrokeAndFill = 2;

}  // namespace hlcs::gdi
