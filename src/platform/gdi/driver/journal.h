// The page journal of a banding device: each drawing call of a page kept with copies of its objects,
// and played into every band, moved by the band's origin and clipped to it. What a page keeps is
// bounded: a call that would take the journal past its limit is refused.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "gdi/engine/engine.h"
#include "gdi/engine/page_limits.h"
#include "win/ddi.h"

namespace hlcs::gdi {

struct Pdev;
struct EngFont;

struct JournalEntry {
  virtual ~JournalEntry() = default;
  // Draws the call into the band surface whose top-left lies at `origin` of the page.
  virtual BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) = 0;
};

class PageJournal {
 public:
  // Keep a drawing call: TRUE when it is kept (or draws nothing), FALSE with ERROR_NOT_ENOUGH_QUOTA when the
  // page would then hold more than kMaxJournalBytes (nothing of the call is kept).
  BOOL AddPath(int kind, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke, BRUSHOBJ* fill, POINTL* org,
               LINEATTRS* la, MIX mix, FLONG options);
  BOOL AddBitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rcTrg, POINTL* ptSrc,
                 POINTL* ptMask, BRUSHOBJ* brush, POINTL* org, ROP4 rop4);
  BOOL AddStretchBlt(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* htOrg, RECTL* rcDst,
                     RECTL* rcSrc, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
  // A text's glyphs are made now, as its bands will draw them, and count with the font's first use in the page.
  BOOL AddTextOut(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                  BRUSHOBJ* back, POINTL* org, MIX mix);

  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin);
  // Empties the journal for a new page, whose limit is taken afresh.
  void Clear();
  size_t Size() const { return entries_.size(); }
  // The memory the page's calls hold.
  uint64_t Bytes() const { return bytes_; }

 private:
  // The complex clip of a call, shared with the calls before it while the DC's clip stays the same; `bytes` grows
  // by a new copy's size. Null for a clip that is not complex.
  std::shared_ptr<const Region> ClipOf(CLIPOBJ* clip, uint64_t& bytes);
  // What the page may still take, past the `taken` bytes of the call being added.
  uint64_t Room(uint64_t taken = 0) const { return limit_ - bytes_ > taken ? limit_ - bytes_ - taken : 0; }
  // Keeps the call's entry, which holds `bytes`, or refuses it past the page's room.
  BOOL Keep(std::unique_ptr<JournalEntry> e, uint64_t bytes);
  BOOL Refuse();

  std::vector<std::unique_ptr<JournalEntry>> entries_;
  uint64_t bytes_ = 0;
  uint64_t limit_ = kMaxJournalBytes;
  ULONG clipUniq_ = 0;  // the identity of `clip_`, the last complex clip kept
  std::shared_ptr<const Region> clip_;
  ULONG pendingUniq_ = 0;  // a new clip of the call being added, kept with it
  std::shared_ptr<const Region> pending_;
  std::unordered_set<const EngFont*> fonts_;  // the fonts the page keeps alive, counted once each
};

// Whether a drawing call on this device and surface goes into the page journal (a banding surface
// outside the band replay).
bool Journaling(Pdev* dev, SURFOBJ* so);

// The kinds of AddPath.
inline constexpr int kJournalStroke = 0, kJournalFill = 1, kJournalStrokeAndFill = 2;

}  // namespace hlcs::gdi
