// The command buffer, the record framing and the one write path to the output channel.
#include "stream.h"

#include <algorithm>
#include <cstring>

#include "pdev.h"
#include "pjl.h"
#include "win/kernel.h"

namespace hlcs::gr {
namespace {

// Adding 1 to the chunk pointer steps over the 24-byte header to the data behind it.
uint8_t* ChunkData(CommandChunk* c) { return reinterpret_cast<uint8_t*>(c + 1); }

// A chunk's data follows its header; the embedded chunk's data is the stream's own array.
uint8_t* DataOf(CommandStream* cs, CommandChunk* c) { return c == &cs->first ? cs->firstData : ChunkData(c); }

// MarkChannelFailed - the device's channel lost bytes: its job cannot be printed. The last error names the cause
// (the write function's own, else ERROR_WRITE_FAULT).
void MarkChannelFailed(CommandStream* cs) {
  if (cs->pdev) cs->pdev->flags |= kStateChannelFailed;
  // Relies on WriteChannel having cleared the last error before the write; otherwise a stale code
  // would pass for the cause.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
}

PoolLink* PoolOf(CommandStream* cs) { return cs->pdev ? cs->pdev->pool : nullptr; }

// FreeChunksAfter - gives every chunk after `c` back to the pool.
void FreeChunksAfter(CommandStream* cs, CommandChunk* c) {
  CommandChunk* next = c->next;
  c->next = nullptr;
  while (next) {
    CommandChunk* after = next->next;
    PoolFree(PoolOf(cs), next);
    next = after;
  }
}

}  // namespace

// Leaves the flush counter alone, since marks are compared with it. It also drops the link to
// later chunks, so they must be freed before this call, as FlushCommands does.
void ResetCommandBuffer(CommandStream* cs) {
  if (!cs) return;
  cs->first.next = nullptr;
  cs->first.free = cs->firstData;
  cs->first.end = cs->firstData + kChunkData;
  cs->head = cs->current = &cs->first;
  cs->reserved = 0;
}

uint8_t* ReserveCommand(CommandStream* cs, uint32_t n) {
  // The byte counter is 32 bits wide; a request that would wrap it is refused before anything
  // changes.
  if (!cs || !cs->current || n > UINT32_MAX - cs->reserved) return nullptr;
  CommandChunk* c = cs->current;
  // A request that would exactly fill the rest also moves to a new chunk: with 100 bytes left, 99
  // fit and 100 do not.
  if (n >= static_cast<size_t>(c->end - c->free)) {
    if (cs->reserved > kFlushThreshold) {
      if (!FlushCommands(cs)) return nullptr;
      // The flush has freed the pool chunks, so the old pointer is dead and the embedded chunk is
      // current again.
      c = cs->current;
    }
    // Rounds up to whole units: 10,240 bytes take one unit, 10,241 take two. A request of 0 bytes
    // at a full chunk still gets one.
    size_t units = (static_cast<size_t>(n) + kChunkData - 1) / kChunkData;
    if (units == 0) units = 1;
    auto* chunk = static_cast<CommandChunk*>(PoolAlloc(PoolOf(cs), sizeof(CommandChunk) + units * kChunkData));
    if (!chunk) return nullptr;
    chunk->next = nullptr;
    chunk->free = ChunkData(chunk);
    chunk->end = chunk->free + units * kChunkData;
    c->next = chunk;
    cs->current = c = chunk;
  }
  uint8_t* p = c->free;
  c->free += n;
  cs->reserved += n;
  return p;
}

void TrimCommand(CommandStream* cs, uint8_t* end) {
  if (!cs || !cs->current || !end) return;
  CommandChunk* c = cs->current;
  uint8_t* data = DataOf(cs, c);
  // An end outside the current chunk is ignored, so only the latest chunk can be trimmed.
  if (end < data || end > c->end) return;
  // For example, 13 used bytes become 16, so the next reservation starts at a multiple of 4 from
  // the chunk's data.
  size_t used = (static_cast<size_t>(end - data) + 3) & ~size_t(3);
  c->free = data + std::min(used, static_cast<size_t>(c->end - data));
}

BOOL FlushCommands(CommandStream* cs) {
  if (!cs) return FALSE;
  if (cs->reserved == 0) return TRUE;
  BOOL ok = WriteChunks(cs);
  FreeChunksAfter(cs, &cs->first);
  ResetCommandBuffer(cs);
  // Invalidates marks taken earlier, whose chunks may just have been freed. A flush with nothing
  // buffered returns before this and leaves them valid.
  ++cs->flushes;
  return ok;
}

BOOL WriteChunks(CommandStream* cs) {
  // Answers success without writing, so FlushCommands then discards the buffered commands of that
  // page.
  if (cs->pdev && IsPassThroughFirstPage(cs->pdev)) return TRUE;
  for (CommandChunk* c = cs->head; c; c = c->next) {
    uint8_t* data = DataOf(cs, c);
    StreamRecordHeader h{kRecordCommands, {}, static_cast<uint32_t>(c->free - data)};
    if (!WriteChannel(cs, &h, sizeof h) || !WriteChannel(cs, data, h.length)) return FALSE;
  }
  return TRUE;
}

BOOL WriteChannel(CommandStream* cs, const void* bytes, uint32_t count) {
  if (!cs) return FALSE;
  // A job whose bytes cannot go anywhere is lost: it fails, it is not reported printed.
  if (!cs->write) {
    SetLastError(ERROR_SUCCESS);
    MarkChannelFailed(cs);
    return FALSE;
  }
  auto* p = static_cast<const uint8_t*>(bytes);
  for (uint32_t done = 0; done < count;) {
    // A count of 10,000 goes out as 4,096, 4,096 and 1,808 bytes.
    DWORD piece = std::min(count - done, kChannelPiece), written = 0;
    SetLastError(ERROR_SUCCESS);
    // A short write fails even when the function reports success. Pieces already sent stay sent,
    // so the stream is broken at this point and the device is marked.
    if (!cs->write(cs->channel, const_cast<uint8_t*>(p + done), piece, &written) || written < piece) {
      MarkChannelFailed(cs);
      return FALSE;
    }
    done += piece;
  }
  return TRUE;
}

CommandMark MarkCommands(const CommandStream* cs) {
  return CommandMark{cs->current, cs->current ? cs->current->free : nullptr, cs->reserved, cs->flushes};
}

bool RewindCommands(CommandStream* cs, const CommandMark& mark) {
  // The flush count is compared before the mark's chunk is touched, because after a flush that
  // pointer may lead to freed memory.
  if (cs->flushes != mark.flushes || !mark.chunk) {
    SetLastError(ERROR_SUCCESS);
    MarkChannelFailed(cs);
    return false;
  }
  FreeChunksAfter(cs, mark.chunk);
  mark.chunk->free = mark.free;
  cs->current = mark.chunk;
  cs->reserved = mark.reserved;
  return true;
}

// Does not flush the command buffer: commands still buffered go out after this record unless the
// caller flushes first.
BOOL WriteRecord(CommandStream* cs, uint8_t type, const void* payload, uint32_t length) {
  if (!cs || length > UINT32_MAX - sizeof(StreamRecordHeader)) return FALSE;
  auto* block = static_cast<uint8_t*>(PoolAlloc(PoolOf(cs), sizeof(StreamRecordHeader) + length));
  if (!block) return FALSE;
  StreamRecordHeader h{type, {}, length};
  std::memcpy(block, &h, sizeof h);
  // An empty record may pass a null payload, as the empty page record does.
  if (length) std::memcpy(block + sizeof h, payload, length);
  BOOL ok = WriteChannel(cs, block, sizeof h + length);
  PoolFree(PoolOf(cs), block);
  return ok;
}

BOOL WriteTemplateRecord(CommandStream* cs, core::SettingsSession* s, uint8_t type, TemplateProducer producer) {
  if (!cs || !producer) return FALSE;
  uint32_t measured = 0;
  // The limit of 12 covers the 8-byte header and the 4 bytes of slack added below, so the block
  // size cannot wrap.
  if (producer(s, 0, nullptr, &measured) < 0 || measured > UINT32_MAX - 12) return FALSE;
  // The header, the measured text and room for the terminator the writing pass puts after each piece.
  constexpr uint32_t kSlack = 4;
  auto* block = static_cast<uint8_t*>(PoolAlloc(PoolOf(cs), sizeof(StreamRecordHeader) + measured + kSlack));
  if (!block) return FALSE;
  uint32_t written = 0;
  char* payload = reinterpret_cast<char*>(block + sizeof(StreamRecordHeader));
  // The header is filled in only after this pass, with the length really written, so a text
  // shorter than measured still makes a correct record.
  BOOL ok = producer(s, measured + kSlack, payload, &written) >= 0 && written <= measured;
  if (ok) {
    StreamRecordHeader h{type, {}, written};
    std::memcpy(block, &h, sizeof h);
    ok = WriteChannel(cs, block, sizeof h + written);
  }
  PoolFree(PoolOf(cs), block);
  return ok;
}

BOOL WriteJobHeaderRecord(CommandStream* cs, core::SettingsSession* s) {
  return WriteTemplateRecord(cs, s, kRecordJobHeader, WriteJobHeaderTemplate);
}

BOOL WritePageHeaderRecord(CommandStream* cs, core::SettingsSession* s) {
  // The empty page record is sent only when the page header went out.
  return WriteTemplateRecord(cs, s, kRecordPageHeader, WritePageHeaderTemplate) &&
         WriteRecord(cs, kRecordEmptyPage, nullptr, 0);
}

BOOL WritePageTrailerRecord(CommandStream* cs, core::SettingsSession* s) {
  return WriteTemplateRecord(cs, s, kRecordPageTrailer, WritePageTrailerTemplate);
}

BOOL WritePassThrough(CommandStream* cs, const void* bytes, uint32_t count) {
  // Flushing first keeps the raw bytes behind the commands drawn before them; if the flush fails,
  // they are not sent.
  return FlushCommands(cs) && WriteChannel(cs, bytes, count);
}

}  // namespace hlcs::gr
