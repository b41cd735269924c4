// The job-stream decoder: an HLCS job file read back into its records, PJL text and drawing commands,
// checked for the stream's rules and printed as a stable text dump. It shares no code with the driver.
//
// Stream: records back to back, each an 8-byte header {u8 type, 3 undefined bytes, u32 payload
// length} and its payload. 0xF3 job header text (JobStart PJL, or the JOBNAME or NOTIFICATION
// line), 0xF7 settings (a DEVMODE and its private part), then per page 0xF4 page header text,
// 0xF0 (empty), 0xF5 command chunks whose payloads joined are the page's commands, 0xF1 trailer.
// Commands start on 4-byte boundaries: byte 0 the opcode, lengths as the opcode table says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlcs::jobstream {

// A malformed stream: where (a byte offset in the file, or in a page's joined commands) and what.
struct Error {
  uint64_t offset = 0;
  std::string message;
};

// Decodes a job file into `dump`; false with `error` for a stream that breaks its rules. Notes
// (redundant state commands and the like) are part of the dump, never errors. `pageCommands`, when
// given, receives each page's joined commands.
bool Decode(const uint8_t* data, size_t size, std::string& dump, Error& error,
            std::vector<std::vector<uint8_t>>* pageCommands = nullptr);

// The drawing commands of one page (its 0xF5 payloads joined), dumped line by line into `out`.
// False with `error` (offset within the joined commands) when they break the rules.
bool DecodeCommands(const uint8_t* data, size_t size, std::string& out, std::vector<std::string>& notes,
                    Error& error);

// Glyph bits in run-length code (encoding 2) decoded into `raw` bytes; false when the code runs
// past its input or past `rawSize`.
bool DecodeGlyphRle(const uint8_t* data, size_t size, size_t rawSize, std::vector<uint8_t>& raw);

// A page drawn from its commands: 0x00RRGGBB pixels, top row first.
struct Raster {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Draws a page's commands (as DecodeCommands accepts them) onto a white page of the size its page
// start gives: paths through cairo's own fill and stroke (closed figures stroked closed), colours and
// patterns combined with the page by the ROP3 in force, images, glyph bitmaps (run-length code decoded)
// and text in the installed font of its face name. False with `error` for commands it cannot draw, a
// drawing that memory failed ("out of memory"), or a page of more than `maxPixels` pixels.
bool RenderCommands(const uint8_t* data, size_t size, Raster& out, Error& error, uint64_t maxPixels);

// Gives back the font caches that drawing text filled (cairo's and fontconfig's), at the end of a
// process that drew pages.
void ReleaseRasterCaches();

// Writes a page as a PNG file; false when it cannot be written (no part of it is left), std::bad_alloc when
// memory kept it from being written.
bool WritePng(const Raster& page, const std::string& path);

// Whether files named `prefix` and more can be made in their folder; false with `why` (the folder and
// the system's reason).
bool FolderTakesFiles(const std::string& prefix, std::string& why);

}  // namespace hlcs::jobstream
