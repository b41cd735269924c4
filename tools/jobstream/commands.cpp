// The drawing commands of a page: lengths by opcode from the command table, one dumper a command (fields with
// undefined bytes left out), and the page's checks.
#include <array>
#include <map>

#include "command_table.h"
#include "jobstream.h"
#include "reader.h"

namespace hlcs::jobstream {
namespace {

// A span command with more entries than this is refused before any of its lines are written.
constexpr size_t kMaxSpanEntries = 2000;

// Examples: 24 gives "1.5", 1 gives "0.0625" and -8 gives "-0.5". The sign is printed apart from
// the whole part, since -8 / 16 is 0 and would lose it. Widening to 64 bits lets the smallest
// int32_t be negated.
std::string Fix(int32_t v) {
  // 28.4 fixed point, exactly: sixteenths are at most four decimals.
  int64_t a = v < 0 ? -int64_t(v) : v;
  std::string s = Fmt("%s%lld", v < 0 ? "-" : "", (long long)(a / 16));
  if (a % 16) {
    // One sixteenth is 625 ten-thousandths. The four-digit width keeps the leading zero of .0625,
    // and the loop below strips trailing zeros only.
    s += Fmt(".%04lld", (long long)((a % 16) * 625));
    while (s.back() == '0') s.pop_back();
  }
  return s;
}

// Reads 16 bytes at `p`, so the caller must know they lie within the command.
std::string Rect(const uint8_t* p) { return Fmt("(%d,%d,%d,%d)", S32(p), S32(p + 4), S32(p + 8), S32(p + 12)); }
std::string Rgb(const uint8_t* p) { return Fmt("%02x%02x%02x", p[0], p[1], p[2]); }

// Subpaths from `at` to `end`: {u32 segments, start point, segments}. False when they do not tile.
bool Subpaths(const uint8_t* c, size_t at, size_t end, std::string& out, std::string& why) {
  while (at < end) {
    if (end - at < 12) {
      why = "subpath header cut short";
      return false;
    }
    // The segment count is not checked on its own: each segment must consume at least 12 bytes or
    // fail, so the bytes left bound the loop.
    uint32_t segs = Le32(c + at);
    out += Fmt("      subpath start=(%s,%s) segments=%u\n", Fix(S32(c + at + 4)).c_str(), Fix(S32(c + at + 8)).c_str(), segs);
    at += 12;
    for (uint32_t i = 0; i < segs; ++i) {
      if (end - at < 4) {
        why = "segment cut short";
        return false;
      }
      uint32_t kind = Le32(c + at);
      // A line is its kind and one 8-byte point, 12 bytes; a bezier is its kind and three points,
      // 28 bytes. Length 0 marks an unknown kind, which could not be stepped over.
      size_t len = kind == 0 ? 12 : kind == 1 ? 28 : 0;
      if (!len) {
        why = Fmt("segment kind %u", kind);
        return false;
      }
      if (end - at < len) {
        why = "segment cut short";
        return false;
      }
      if (kind == 0) {
        out += Fmt("        line (%s,%s)\n", Fix(S32(c + at + 4)).c_str(), Fix(S32(c + at + 8)).c_str());
      } else {
        out += "        bezier";
        for (int k = 0; k < 3; ++k)
          out += Fmt(" (%s,%s)", Fix(S32(c + at + 4 + 8 * k)).c_str(), Fix(S32(c + at + 8 + 8 * k)).c_str());
        out += "\n";
      }
      at += len;
    }
  }
  // Each step was checked against `end`, so the last one landed exactly on it. On failure `out`
  // keeps the lines written so far.
  return true;
}

// Bits of a glyph: raw rows, or run-length coded; the dump names them by size and CRC.
std::string GlyphBits(const uint8_t* bits, size_t bytes, int32_t cx, int32_t cy, uint8_t encoding, std::string& why) {
  // The limits also keep the size arithmetic below from overflowing: at most 8192 bytes by 65535
  // rows.
  if (cx < 0 || cy < 0 || cx > 0xFFFF || cy > 0xFFFF) {
    why = "glyph size";
    return "";
  }
  // One bit a pixel, each row rounded up to whole bytes: a glyph 9 wide and 10 high takes 20
  // bytes.
  size_t raw = size_t((cx + 7) / 8) * size_t(cy);
  if (encoding == 0) return Fmt("raw %zu crc=%08x", bytes, Crc32(bits, bytes));
  if (encoding == 2) {
    std::vector<uint8_t> out;
    if (!DecodeGlyphRle(bits, bytes, raw, out)) {
      why = "glyph run-length code";
      return "";
    }
    return Fmt("rle %zu->%zu crc=%08x", bytes, raw, Crc32(out.data(), out.size()));
  }
  // Failure is signalled through `why`, not through the empty string, and the callers test `why`.
  why = Fmt("glyph encoding %u", encoding);
  return "";
}

// Dumpers: one a command, each writing its dump line(s) into `out`, or false with `why` for a command whose
// fields break the rules. `len` is the command's length, at least its smallest.
using Dumper = bool (*)(const uint8_t* c, size_t len, std::string& out, std::string& why);

bool DumpRectangle(const uint8_t* c, size_t len, std::string& out, std::string&) {
  out += Fmt("    0x10 rectangle mode=%u %s", c[2], Rect(c + 8).c_str());
  // The second rectangle is printed only when the command is long enough to hold it. Mode 5, the
  // one StateInForce treats as setting the clip, goes without it.
  if (c[2] != 5 && len >= 40) out += " " + Rect(c + 24);
  out += "\n";
  return true;
}

bool DumpPath(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  out += Fmt("    0x%02x path mode=%u%s%s bounds=%s estimate=%u\n", c[0], c[2] & 7, (c[2] & 8) ? " closed" : "",
             (c[2] & 0x10) ? " subpaths" : "", Rect(c + 8).c_str(), Le32(c + 24));
  // The subpaths must fill the command from byte 28 to its very end.
  if (Subpaths(c, 28, len, out, why)) return true;
  why = "path: " + why;
  return false;
}

bool DumpSpans(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  bool wide = c[2] & 0x10;
  // An entry is three numbers, of 32 bits when wide and 16 bits otherwise. The division drops
  // alignment padding: one narrow entry in a 32-byte command leaves 8 / 6 = 1.
  size_t entry = wide ? 12 : 6, count = (len - 24) / entry;
  if (count > kMaxSpanEntries) {
    why = Fmt("span list of %zu entries", count);
    return false;
  }
  out += Fmt("    0x13 spans flags=0x%02x bounds=%s entries=%zu\n", c[2], Rect(c + 8).c_str(), count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = c + 24 + i * entry;
    if (wide) out += Fmt("      y=%d %d..%d\n", S32(e), S32(e + 4), S32(e + 8));
    else out += Fmt("      y=%d %d..%d\n", S16(e), S16(e + 2), S16(e + 4));
  }
  return true;
}

bool DumpImage(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  uint8_t f0 = c[2];
  // The low four bits choose the depth: 0, 1, 2 and 4 mean 1, 4, 8 and 24 bits a pixel. Anything
  // else gives 0 and is refused.
  unsigned bpp = (f0 & 0x0F) == 0 ? 1 : (f0 & 0x0F) == 1 ? 4 : (f0 & 0x0F) == 2 ? 8 : (f0 & 0x0F) == 4 ? 24 : 0;
  if (!bpp) {
    why = Fmt("image format 0x%02x", f0);
    return false;
  }
  // Three bytes for each palette colour: 2, 16 or 256 colours take 6, 48 or 768 bytes. With 24
  // bits a pixel or flag 0x20 there is no palette.
  size_t pal = (f0 & 0x20) || bpp == 24 ? 0 : bpp == 1 ? 6 : bpp == 4 ? 48 : 768;
  uint64_t width = Le32(c + 32), rows = Le32(c + 36);
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, so 8 words or 32 bytes.
  uint64_t row = ((width * bpp + 31) / 32) * 4;
  // In 128 bits: rows and row bytes of up to 32 bits each.
  unsigned __int128 need = ((56 + pal + 3) & ~uint64_t(3)) + (unsigned __int128)rows * row;
  // Saturating instead of truncating keeps a huge image from wrapping round to a size that happens
  // to equal `len`. That match is what bounds the pixel bytes read for the CRC.
  uint64_t total = need > ~uint64_t(0) ? ~uint64_t(0) : uint64_t(need);
  if (total != len) {
    why = Fmt("image of %zu bytes, its fields need %llu", len, (unsigned long long)total);
    return false;
  }
  const uint8_t* pixels = c + 56 + pal;
  out += Fmt("    0x20 image format=0x%02x%02x%02x dest=%s source=(%d,%d) width=%llu rows=%llu at=(%d,%d) "
             "size=%dx%d palette=%zu pixels crc=%08x\n",
             c[1], c[3], f0, Rect(c + 8).c_str(), S32(c + 24), S32(c + 28), (unsigned long long)width,
             (unsigned long long)rows, S32(c + 40), S32(c + 44), S32(c + 48), S32(c + 52), pal / 3,
             Crc32(pixels, size_t(rows * row)));
  return true;
}

bool DumpColour(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  if (len != 8 && len != 12 && len != 16) {
    why = Fmt("colour of %zu bytes", len);
    return false;
  }
  uint8_t f = c[2];
  // The header and first colour take 7 bytes, each optional colour 3 more. With both flags set
  // that is 13, so only a 16-byte command can hold them.
  size_t need = 4 + 3 + ((f & 0x08) ? 3 : 0) + ((f & 0x10) ? 3 : 0);
  if (need > len) {
    why = "colour fields past its length";
    return false;
  }
  out += Fmt("    0x30 colour flags=0x%02x fore=%s", f, Rgb(c + 4).c_str());
  // `p` moves on only when a back colour is present, so the third colour sits at byte 10 after one
  // and at byte 7 without.
  size_t p = 7;
  if (f & 0x08) {
    out += " back=" + Rgb(c + p);
    p += 3;
  }
  if (f & 0x10) out += " third=" + Rgb(c + p);
  out += "\n";
  return true;
}

bool DumpRop3(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x31 rop3 0x%02x\n", c[1]);
  return true;
}

bool DumpBackground(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x32 background %u\n", c[1]);
  return true;
}

bool DumpPen(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x33 pen unit=%u width=%u pattern=0x%08x\n", c[1], Le16(c + 2), Le32(c + 4));
  return true;
}

bool DumpDashPhase(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x34 dash-phase %u\n", c[1]);
  return true;
}

bool DumpLineCap(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x35 cap %u\n", c[1]);
  return true;
}

bool DumpLineJoin(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x36 join %u miter=%u\n", c[1], Le32(c + 4));
  return true;
}

bool DumpClipReset(const uint8_t*, size_t, std::string& out, std::string&) {
  out += "    0x37 clip-reset\n";
  return true;
}

bool DumpPattern(const uint8_t* c, size_t, std::string& out, std::string&) {
  // The same count that LengthRule::Data16 reads, so the CRC covers the data but not the padding
  // after it.
  size_t data = Le16(c + 4);
  out += Fmt("    0x40 pattern flags=0x%02x size=%u bits=%zu crc=%08x\n", c[1], c[2], data, Crc32(c + 6, data));
  return true;
}

// 0x50 and its second layout 0x56: the same fields, the name after a longer header.
bool DumpFont(const uint8_t* c, size_t len, std::string& out, std::string&) {
  bool first = c[0] == kOpFont;
  size_t nameAt = first ? 24 : 32;
  // The name ends at its first zero byte or at the command's end, so a missing terminator is no
  // error. Bytes after the terminator stay out of the dump.
  size_t end = nameAt;
  while (end < len && c[end]) ++end;
  uint8_t charset = first ? c[2] : c[1], pitch = first ? c[3] : c[2];
  out += Fmt("    0x%02x font charset=%u pitch=0x%02x style=0x%04x weight=%u escapement=%u em=%ux%u leading=%u "
             "default=%u face=\"%s\"\n",
             c[0], charset, pitch, Le16(c + 4), Le16(c + 6), Le16(c + 8), Le16(c + 10), Le16(c + 12), Le16(c + 20),
             Le16(c + 22), Escaped(c + nameAt, end - nameAt).c_str());
  return true;
}

bool DumpCharacter(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  out += Fmt("    0x51 character cell=%s at=(%d,%d) code=%u%s\n", Rect(c + 8).c_str(), S32(c + 24), S32(c + 28),
             Le16(c + 32), c[2] == 1 ? " outline" : "");
  if (c[2] != 1) return true;
  // The length is tested before the estimate at byte 36 is read, because only outline characters
  // carry these extra fields.
  if (len < 40) {
    why = "outline cut short";
    return false;
  }
  out += Fmt("      estimate=%u\n", Le32(c + 36));
  if (Subpaths(c, 40, len, out, why)) return true;
  why = "outline: " + why;
  return false;
}

bool DumpText(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  bool each = c[2] & 0x80;
  // With bit 0x80 every code has its own advance; otherwise a single advance precedes the codes.
  size_t count = Le16(c + 32), advances = each ? count : 1;
  // Three codes with their own advances need 36 + 12 = 48 bytes. Two codes sharing one need 36 +
  // 6, rounded up to 44.
  if (36 + ((2 * advances + 2 * count + 3) & ~size_t(3)) != len) {
    why = "text length disagrees with its count";
    return false;
  }
  out += Fmt("    0x52 text box=%s at=(%d,%d) count=%zu advances", Rect(c + 8).c_str(), S32(c + 24), S32(c + 28), count);
  for (size_t i = 0; i < advances; ++i) out += Fmt(" %d", S16(c + 36 + 2 * i));
  out += " codes";
  for (size_t i = 0; i < count; ++i) out += Fmt(" %u", Le16(c + 36 + 2 * advances + 2 * i));
  out += "\n";
  return true;
}

// 0x53 (through the device's glyph cache) and 0x57 (not cached): one layout.
bool DumpGlyph(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  uint32_t offBits = Le32(c + 32), bytes = Le32(c + 52);
  // An offset of 0 means no bits; the only other value accepted is 64, directly behind the header.
  if (offBits && (offBits != 64 || bytes > len - 64)) {
    why = "glyph bits past the command";
    return false;
  }
  if (64 + ((size_t(offBits ? bytes : 0) + 3) & ~size_t(3)) != len) {
    why = "glyph length disagrees with its bits";
    return false;
  }
  std::string bits = offBits ? GlyphBits(c + 64, bytes, S32(c + 44), S32(c + 48), c[62], why) : "none";
  // `why` is empty when a dumper is called, so any text in it now comes from GlyphBits.
  if (!why.empty()) return false;
  out += Fmt("    0x%02x glyph flags=0x%02x box=%s at=(%d,%d) origin=(%d,%d) size=%dx%d code=%u bits %s\n", c[0], c[2],
             Rect(c + 8).c_str(), S32(c + 24), S32(c + 28), S32(c + 36), S32(c + 40), S32(c + 44), S32(c + 48),
             Le16(c + 60), bits.c_str());
  return true;
}

bool DumpDownload(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  uint32_t bytes = Le32(c + 8);
  // The bits are padded to 4 bytes: 5 bytes of bits make a 36-byte command.
  if (28 + ((size_t(bytes) + 3) & ~size_t(3)) != len) {
    why = "download length disagrees with its bits";
    return false;
  }
  std::string bits = GlyphBits(c + 28, bytes, S32(c + 12), S32(c + 16), c[26], why);
  if (!why.empty()) return false;
  out += Fmt("    0x54 download flags=0x%02x size=%dx%d code=%u bits %s\n", c[2], S32(c + 12), S32(c + 16),
             Le16(c + 24), bits.c_str());
  return true;
}

bool DumpGlyphRun(const uint8_t* c, size_t len, std::string& out, std::string& why) {
  size_t count = Le16(c + 32);
  // Entries are 6 bytes, so an odd count leaves 2 bytes of padding: three entries need 36 + 20 =
  // 56.
  if (36 + ((6 * count + 3) & ~size_t(3)) != len) {
    why = "glyph run length disagrees with its count";
    return false;
  }
  out += Fmt("    0x55 run flags=0x%02x box=%s at=(%d,%d) count=%zu", c[2], Rect(c + 8).c_str(), S32(c + 24),
             S32(c + 28), count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = c + 36 + 6 * i;
    out += Fmt(" (%d,%d)%u", S16(e), S16(e + 2), Le16(e + 4));
  }
  out += "\n";
  return true;
}

bool DumpPageStart(const uint8_t* c, size_t, std::string& out, std::string&) {
  out += Fmt("    0x60 page-start width=%u height=%u resolution=%ux%u\n", Le32(c + 4), Le32(c + 8), Le16(c + 12),
             Le16(c + 14));
  return true;
}

bool DumpPageEnd(const uint8_t*, size_t, std::string& out, std::string&) {
  out += "    0x61 page-end\n";
  return true;
}

// Ties a command's framing data to its dumper; both come from one line of commands.def, so they
// cannot drift apart.
struct Row {
  CommandInfo info;
  Dumper dump;
};

constexpr Row kRows[] = {
#define COMMAND(opcode, name, length, smallest, state, dump) \
  {{opcode, LengthRule::length, smallest, StateKind::state}, dump},
#include "commands.def"
#undef COMMAND
};

// The row of each opcode: its index in kRows plus one, 0 for an unknown opcode.
constexpr std::array<uint8_t, 256> kRowOf = [] {
  std::array<uint8_t, 256> at{};
  // Storing the index plus one leaves 0 free for unknown opcodes, and limits the table to 255
  // rows.
  for (size_t i = 0; i < std::size(kRows); ++i) at[kRows[i].info.opcode] = uint8_t(i + 1);
  return at;
}();

const Row* RowOf(uint8_t opcode) { return kRowOf[opcode] ? &kRows[kRowOf[opcode] - 1] : nullptr; }

// Framing - why a command of `len` bytes (of `left` remaining) cannot stand where it is, or "" when it can.
std::string Framing(const Row* row, uint8_t op, size_t len, size_t left, bool ended, bool first) {
  // This test must stay first, since the next one dereferences `row`.
  if (!row) return Fmt("unknown opcode 0x%02x", op);
  // Also catches the 0 that CommandLength returns for a header too short, which would otherwise
  // leave the decoder standing still.
  if (len == 0 || len % 4 || len < row->info.smallest) return Fmt("opcode 0x%02x with length %zu", op, len);
  if (len > left) return Fmt("opcode 0x%02x of %zu bytes runs past the page end", op, len);
  if (ended) return "command after the page end";
  if (first && op != kOpPageStart) return "the first command is not a page start";
  return "";
}

// StateInForce - the last value of each state command on the page, to note a command repeating it.
class StateInForce {
 public:
  void Note(const CommandInfo& info, const uint8_t* c, size_t len, size_t at, std::vector<std::string>& notes) {
    uint8_t key = Key(info, c);
    if (!key) return;
    std::vector<uint8_t> v(c, c + len);
    // Both font layouts share one key. Leaving out the opcode byte and everything from byte 14 on
    // lets only the 12 bytes from byte 2 decide a repeat.
    if (info.state == StateKind::Font) v.assign(c + 2, c + 14);  // undefined name padding aside
    auto it = last_.find(key);
    if (it != last_.end() && it->second == v) notes.push_back(Fmt("redundant 0x%02x at %zu", c[0], at));
    last_[key] = std::move(v);
  }
  void Clear() { last_.clear(); }

 private:
  // The key a command's value is kept under, 0 for a command that sets no state.
  static uint8_t Key(const CommandInfo& info, const uint8_t* c) {
    switch (info.state) {
      case StateKind::None: return 0;
      case StateKind::Own: return info.opcode;
      // Everything that changes the clip shares the reset's key, so a clip set again after a reset
      // is not noted as a repeat. Rectangles and paths count only in mode 5.
      case StateKind::Clip: return kOpClipReset;
      case StateKind::ClipRect: return c[2] == 5 ? kOpClipReset : 0;
      case StateKind::ClipPath: return (c[2] & 7) == 5 ? kOpClipReset : 0;
      case StateKind::Font: return kOpFont;
    }
    return 0;
  }
  std::map<uint8_t, std::vector<uint8_t>> last_;
};

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller does not own it.
const CommandInfo* FindCommand(uint8_t opcode) {
  const Row* row = RowOf(opcode);
  return row ? &row->info : nullptr;
}

// Reads c[0] unconditionally, so `n` must be at least 1. The result may exceed `n`; Framing makes
// that comparison.
size_t CommandLength(const uint8_t* c, size_t n) {
  const CommandInfo* info = FindCommand(c[0]);
  if (!info) return 0;
  switch (info->rule) {
    case LengthRule::Fixed: return info->smallest;
    case LengthRule::Byte1: return n >= 2 ? c[1] : 0;
    // The 6-byte header and the data, rounded up to 4: 10 data bytes give 16, and 11 give 20.
    case LengthRule::Data16: return n >= 6 ? (6 + size_t(Le16(c + 4)) + 3) & ~size_t(3) : 0;
    case LengthRule::Total16: return n >= 16 ? Le16(c + 14) : 0;
    case LengthRule::Total32: return n >= 8 ? Le32(c + 4) : 0;
  }
  return 0;
}

bool DecodeGlyphRle(const uint8_t* d, size_t n, size_t rawSize, std::vector<uint8_t>& raw) {
  raw.clear();
  size_t at = 0;
  auto next = [&](uint32_t& v) {
    if (at >= n) return false;
    v = d[at++];
    return true;
  };
  while (at < n) {
    // Bit 7 selects a repeat, bits 3 to 6 count leading zero bytes, and bits 0 to 2 count what
    // follows. For example 0x8A 0xFF is one zero byte, then 2 + 2 = 4 bytes of 0xFF.
    uint32_t h = d[at++], z = (h >> 3) & 0x0F, c = h & 7, b;
    bool repeat = h & 0x80;
    // A full field of 15 is extended by the following bytes, up to and including the first that is
    // not 0xFF: 15, 0xFF, 0x02 make 272. The other count does the same from 7.
    if (z == 15) do {
        if (!next(b)) return false;
        z += b;
      } while (b == 0xFF);
    if (c == 7) do {
        if (!next(b)) return false;
        c += b;
      } while (b == 0xFF);
    // `raw` never grows past `rawSize`, so the subtraction cannot wrap.
    if (z > rawSize - raw.size()) return false;
    raw.insert(raw.end(), z, 0);
    if (repeat) {
      // A repeat stands for at least two bytes and a literal run for at least one, hence the + 2
      // here and the + 1 below.
      if (!next(b) || c + 2 > rawSize - raw.size()) return false;
      raw.insert(raw.end(), c + 2, uint8_t(b));
    } else {
      if (c + 1 > n - at || c + 1 > rawSize - raw.size()) return false;
      raw.insert(raw.end(), d + at, d + at + c + 1);
      at += c + 1;
    }
  }
  // The code may stop early; whatever is left of the glyph is zero.
  raw.resize(rawSize, 0);
  return true;
}

bool DecodeCommands(const uint8_t* data, size_t size, std::string& out, std::vector<std::string>& notes, Error& error) {
  // Returns false so that a caller can record the offset and message and leave in one statement.
  auto fail = [&](size_t at, std::string msg) {
    error = Error{at, std::move(msg)};
    return false;
  };
  if (size == 0) return fail(0, "a page without commands");
  StateInForce state;
  size_t at = 0;
  bool first = true, ended = false;
  while (at < size) {
    const uint8_t* c = data + at;
    size_t left = size - at;
    // Four bytes cover the opcode and the mode byte c[2] that StateInForce looks at.
    if (left < 4) return fail(at, "command cut short");
    const Row* row = RowOf(c[0]);
    size_t len = CommandLength(c, left);
    std::string why = Framing(row, c[0], len, left, ended, first);
    if (!why.empty()) return fail(at, why);
    first = false;
    // Must follow Framing, which has shown that `row` is not null and that all `len` bytes are
    // present.
    state.Note(row->info, c, len, at, notes);
    if (!row->dump(c, len, out, why)) return fail(at, why);
    // Cleared after Note, so state from before a page start is never compared with commands after
    // it.
    if (c[0] == kOpPageStart) state.Clear();
    // A page end must be the last command: Framing refuses whatever follows, and the check after
    // the loop refuses a page without one.
    ended = c[0] == kOpPageEnd;
    at += len;
  }
  if (!ended) return fail(size, "the page has no page end");
  return true;
}

}  // namespace hlcs::jobstream
