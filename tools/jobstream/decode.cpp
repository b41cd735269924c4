// The job-stream decoder: records, PJL text, the settings record and the pages of a job file.
#include <cstdarg>
#include <cstring>

#include "jobstream.h"
#include "reader.h"

namespace hlcs::jobstream {

// Reads a job file in one forward pass and prints it as text, stopping at the first broken rule.
// Decode checks each record's header, then whether that record may stand at this point, and only
// then prints it. Command payloads are gathered as they come and handed to DecodeCommands, joined,
// when the page's trailer arrives. The dump is built by appending, so after a failure it still
// holds what was printed up to there.
std::string Fmt(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // Output is cut at 511 characters, so text of unbounded length has to be appended outside Fmt.
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string Escaped(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    // Backslash and quote are escaped too, so a dumped backslash always starts an escape and a
    // bare quote always ends the text.
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c >= 0x20 && c < 0x7F) out += char(c);
    else out += Fmt("\\x%02x", c);
  }
  return out;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

namespace {

constexpr uint8_t kEmptyPage = 0xF0, kTrailer = 0xF1, kJobHeader = 0xF3, kPageHeader = 0xF4, kChunk = 0xF5,
                  kSettings = 0xF7;
constexpr uint32_t kJobNameMax = 255, kNotificationSize = 37, kSettingsMin = 1236, kDevmodePublic = 220;

const char* RecordName(uint8_t type) {
  switch (type) {
    case kEmptyPage: return "empty-page";
    case kTrailer: return "page-trailer";
    case kJobHeader: return "job-header";
    case kPageHeader: return "page-header";
    case kChunk: return "commands";
    case kSettings: return "settings";
    // Decode takes null as an unknown type and rejects the record, so a new type needs a name here
    // as well as its cases there.
    default: return nullptr;
  }
}

bool StartsWith(const uint8_t* p, size_t n, const char* prefix) {
  size_t k = strlen(prefix);
  // The length is compared first: a payload has no terminator and may be shorter than the prefix.
  return n >= k && memcmp(p, prefix, k) == 0;
}

// Text lines of a PJL record, one dump line each.
void DumpText(const uint8_t* p, size_t n, std::string& dump) {
  size_t at = 0;
  while (at < n) {
    size_t end = at;
    while (end < n && p[end] != '\n') ++end;
    // The newline stays with its line, and a last line without one is still printed: "a\nb" gives
    // "a\n" and then "b". An empty payload prints nothing.
    if (end < n) ++end;
    dump += "  text \"" + Escaped(p + at, end - at) + "\"\n";
    at = end;
  }
}

std::string Utf16(const uint8_t* p, size_t chars) {
  std::string out;
  for (size_t i = 0; i < chars; ++i) {
    uint16_t c = Le16(p + 2 * i);
    // A name that fills its field has no terminator; the loop then ends at `chars`.
    if (!c) break;
    out += c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? std::string(1, char(c)) : Fmt("\\u%04x", c);
  }
  return out;
}

// The settings record: the public DEVMODE fields, then the private part in 32-byte hex lines.
void DumpSettings(const uint8_t* p, size_t n, std::string& dump) {
  // The fixed offsets below rely on Decode having checked the length against kSettingsMin. These
  // two sizes are only printed; they don't bound any read.
  uint16_t size = Le16(p + 68), extra = Le16(p + 70);
  dump += Fmt("  devmode name=\"%s\" specversion=0x%04x driverversion=0x%04x size=%u extra=%u fields=0x%08x\n",
              Utf16(p, 32).c_str(), Le16(p + 64), Le16(p + 66), size, extra, Le32(p + 72));
  dump += Fmt("  devmode orientation=%d paper=%d length=%d width=%d scale=%d copies=%d source=%d quality=%d\n",
              S16(p + 76), S16(p + 78), S16(p + 80), S16(p + 82), S16(p + 84), S16(p + 86), S16(p + 88), S16(p + 90));
  dump += Fmt("  devmode color=%d duplex=%d yresolution=%d ttoption=%d collate=%d form=\"%s\" mediatype=%u\n",
              S16(p + 92), S16(p + 94), S16(p + 96), S16(p + 98), S16(p + 100), Utf16(p + 102, 32).c_str(),
              Le32(p + 196));
  // The private part starts at byte 220 whatever `size` says. The shortest record, 1236 bytes,
  // leaves 1016: 31 full lines and one of 24 bytes.
  for (size_t at = kDevmodePublic; at < n; at += 32) {
    dump += Fmt("  private %04zx", at - kDevmodePublic);
    for (size_t i = at; i < n && i < at + 32; ++i) dump += Fmt(" %02x", p[i]);
    dump += "\n";
  }
}

}  // namespace

bool Decode(const uint8_t* data, size_t size, std::string& dump, Error& error,
            std::vector<std::vector<uint8_t>>* pageCommands) {
  dump.clear();
  if (pageCommands) pageCommands->clear();
  auto fail = [&](uint64_t at, std::string msg) {
    error = Error{at, std::move(msg)};
    return false;
  };
  // The state names what is awaited. A page goes from Job or PageHeader to EmptyPage at its
  // header, to Commands at its empty-page record, and to PageHeader at its trailer. Job and
  // PageHeader admit the same records, so job headers and settings may also stand between pages.
  enum class At { Job, PageHeader, EmptyPage, Commands } state = At::Job;
  size_t pos = 0, records = 0, pages = 0, commands = 0;
  std::vector<uint8_t> page;
  std::vector<std::pair<size_t, size_t>> chunks;  // where each command record's payload starts: commands, file
  std::vector<std::string> notes;
  bool jobName = false, notification = false;
  while (pos < size) {
    if (size - pos < 8) return fail(pos, "record header cut short");
    uint8_t type = data[pos];
    uint32_t len = Le32(data + pos + 4);
    const char* name = RecordName(type);
    if (!name) return fail(pos, Fmt("unknown record type 0x%02x", type));
    // The header check above keeps this subtraction from wrapping, whereas pos + 8 + len could
    // wrap where size_t is 32 bits. With 20 bytes left, a payload may have at most 12.
    if (len > size - pos - 8) return fail(pos, Fmt("record 0x%02x runs past the end (%u bytes)", type, len));
    const uint8_t* payload = data + pos + 8;
    ++records;
    // Where the record may stand.
    switch (type) {
      case kJobHeader:
      case kSettings:
        if (state != At::Job && state != At::PageHeader) return fail(pos, Fmt("record 0x%02x inside a page", type));
        state = At::Job;
        break;
      case kPageHeader:
        if (state == At::EmptyPage || state == At::Commands) return fail(pos, "page header inside a page");
        state = At::EmptyPage;
        ++pages;
        break;
      case kEmptyPage:
        if (state != At::EmptyPage) return fail(pos, "empty-page record not after a page header");
        if (len != 0) return fail(pos, "empty-page record with a payload");
        state = At::Commands;
        // The buffers are reused from page to page, so both are emptied before the first command
        // record can add to them.
        page.clear();
        chunks.clear();
        break;
      case kChunk:
        if (state != At::Commands) return fail(pos, "command record outside a page");
        break;
      case kTrailer:
        if (state != At::Commands) return fail(pos, "page trailer outside a page");
        state = At::PageHeader;
        break;
    }
    if (type == kPageHeader) dump += Fmt("page %zu\n", pages);
    // The record and its payload.
    std::string kind = name;
    if (type == kJobHeader && StartsWith(payload, len, "@PJL SET JOBNAME = \"")) {
      kind = "job-name";
      // The limit applies to the whole payload, the PJL prefix included, not just to the name.
      if (len > kJobNameMax) return fail(pos, Fmt("JOBNAME record of %u bytes", len));
      jobName = true;
    } else if (type == kJobHeader && StartsWith(payload, len, "@PJL COMMENT NOTIFICATION = \"")) {
      kind = "notification";
      if (len != kNotificationSize) return fail(pos, Fmt("NOTIFICATION record of %u bytes", len));
      notification = true;
    }
    // The offset is that of the record's header. This line comes before the settings length check,
    // so a settings record that is too short still appears in the dump.
    dump += Fmt("record 0x%02x %s offset=%zu length=%u\n", type, kind.c_str(), pos, len);
    switch (type) {
      case kJobHeader:
      case kPageHeader:
      case kTrailer:
        DumpText(payload, len, dump);
        break;
      case kSettings:
        if (len < kSettingsMin) return fail(pos, Fmt("settings record of %u bytes", len));
        DumpSettings(payload, len, dump);
        break;
      case kChunk:
        // Must come before the insert: page.size() is still the joined offset at which this
        // payload will start.
        chunks.emplace_back(page.size(), pos + 8);
        page.insert(page.end(), payload, payload + len);
        break;
    }
    // A page's commands, once its trailer is reached: they were dumped before the trailer's text.
    if (type == kTrailer) {
      std::string cmds;
      Error e;
      std::vector<std::string> pageNotes;
      if (!DecodeCommands(page.data(), page.size(), cmds, pageNotes, e)) {
        // The file offset of the command: inside the record its first byte came from.
        size_t file = pos;
        // Chunks are in ascending order, so the last one starting at or before the error wins.
        // With chunks {0, 108} and {40, 156}, offset 50 first gives 158, then 156 + 10 = 166. A
        // page without chunks keeps the trailer's offset.
        for (const auto& [cmdAt, fileAt] : chunks)
          if (cmdAt <= e.offset) file = fileAt + (e.offset - cmdAt);
        return fail(file, Fmt("page %zu, command at %llu: %s", pages, (unsigned long long)e.offset, e.message.c_str()));
      }
      size_t lines = 0;
      // The summary's command count is the number of lines DecodeCommands printed.
      for (char c : cmds) lines += c == '\n';
      commands += lines;
      // `cmds` is appended outside Fmt, whose buffer would cut it short.
      dump += Fmt("  commands of page %zu (%zu bytes)\n", pages, page.size()) + cmds;
      // Pages without commands are added too, so entry i belongs to page i + 1.
      if (pageCommands) pageCommands->push_back(page);
      for (auto& n : pageNotes) notes.push_back(Fmt("page %zu: ", pages) + n);
    }
    pos += 8 + size_t(len);
  }
  // An empty file gets here in state Job and succeeds, with a summary of zeros.
  if (state == At::EmptyPage || state == At::Commands) return fail(pos, "the last page has no trailer");
  dump += Fmt("summary records=%zu pages=%zu commands=%zu jobname=%s notification=%s\n", records, pages, commands,
              jobName ? "yes" : "no", notification ? "yes" : "no");
  for (const auto& n : notes) dump += "note " + n + "\n";
  return true;
}

}  // namespace hlcs::jobstream
