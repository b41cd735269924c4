// The job stream's record framing and the per-device command buffer: drawing commands are reserved in
// chunks and go out as command records, every byte through one write path to the output channel.
//
// Record: {u8 type, 3 reserved bytes (not written), u32 payload length}, then the payload; records follow
// each other with no padding. The stream has no header or trailer of its own.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/ddi.h"

namespace hlcs::gr {

struct GraphicsPdev;

// Record types.
enum RecordType : uint8_t {
  kRecordEmptyPage = 0xF0,    // no payload, right after every page header
  kRecordPageTrailer = 0xF1,  // PJL of the model's PageEnd group
  kRecordJobHeader = 0xF3,    // PJL of the JobStart group, the job name or the notification line
  kRecordPageHeader = 0xF4,   // PJL of the PageStart group
  kRecordCommands = 0xF5,     // the drawing commands of one buffer chunk
  kRecordSettings = 0xF7,     // the job's settings record
};

struct StreamRecordHeader {
  uint8_t type;
  uint8_t reserved[3];
  uint32_t length;  // payload bytes, header excluded (little-endian)
};
static_assert(sizeof(StreamRecordHeader) == 8, "an 8-byte record header");

constexpr uint32_t kChunkData = 10240;             // data bytes of the embedded chunk, and the chunk unit
constexpr uint32_t kFlushThreshold = 0x100000;     // buffered bytes above which a new chunk flushes first
constexpr uint32_t kChannelPiece = 4096;           // the largest single write to the channel

// A chunk: three pointers, then its data.
struct CommandChunk {
  CommandChunk* next;
  uint8_t* free;  // the first free byte
  uint8_t* end;   // one past the last data byte
};
static_assert(sizeof(CommandChunk) == 24, "a 24-byte chunk header");

// The channel's write function: (channel, bytes, count, out written) -> nonzero when all were written.
using ChannelWrite = BOOL (*)(HANDLE channel, LPVOID bytes, DWORD count, LPDWORD written);

// CommandStream - one per device, inside its GraphicsPdev.
struct CommandStream {
  HANDLE printer;
  GraphicsPdev* pdev;
  CommandChunk first;            // the embedded chunk
  uint8_t firstData[kChunkData];
  CommandChunk* head;            // the first chunk of the list (the embedded one after a reset)
  CommandChunk* current;         // the chunk reservations come from
  uint32_t reserved;             // bytes reserved since the last reset
  HMODULE outputModule;          // the output library or first filter
  HANDLE channel;                // from the start-document function or the filter's Open
  ChannelWrite write;
  uint32_t flushes;              // flushes since the device was made
};

// ResetCommandBuffer - empties the buffer into its embedded chunk (pool chunks are not freed here).
void ResetCommandBuffer(CommandStream* cs);
// ReserveCommand - n bytes in the current chunk (a new chunk when they reach its end), or none when the pool
// is exhausted or the flush a full buffer needs fails. A reservation is never split across chunks.
uint8_t* ReserveCommand(CommandStream* cs, uint32_t n);
// TrimCommand - ends the current chunk's used bytes at `end`, rounded up to 4 (the counter stays).
void TrimCommand(CommandStream* cs, uint8_t* end);
// FlushCommands - writes the buffered chunks as command records and empties the buffer, also when writing
// fails (the commands are then lost); TRUE without writing when nothing is buffered.
BOOL FlushCommands(CommandStream* cs);
// WriteChunks - one command record per chunk; nothing on page 1 of a pass-through job.
BOOL WriteChunks(CommandStream* cs);
// WriteChannel - the only path to the output channel, in pieces of at most 4,096 bytes. A failed or short
// write, or a device without a write function, marks the channel failed and fails.
BOOL WriteChannel(CommandStream* cs, const void* bytes, uint32_t count);

// A place in the buffer, and taking the buffer back to it: a command built from several reservations that
// cannot be finished is removed whole. False when the buffer was flushed since the mark (the command's start
// already went out): the channel is then marked failed, so that the job ends.
struct CommandMark {
  CommandChunk* chunk;
  uint8_t* free;
  uint32_t reserved;
  uint32_t flushes;
};
CommandMark MarkCommands(const CommandStream* cs);
bool RewindCommands(CommandStream* cs, const CommandMark& mark);

// A text producer of the PJL templates: measures (no buffer) or writes; negative on failure, the text's
// length through `length`.
using TemplateProducer = int32_t (*)(core::SettingsSession* s, uint32_t size, char* buffer, uint32_t* length);

// WriteTemplateRecord - a record of the producer's text: measured, written into a pool block of the
// measured length, sent in one write. A writing pass longer than the measured one fails the record.
BOOL WriteTemplateRecord(CommandStream* cs, core::SettingsSession* s, uint8_t type, TemplateProducer producer);
BOOL WriteJobHeaderRecord(CommandStream* cs, core::SettingsSession* s);
// WritePageHeaderRecord - the PageStart record and, after it, the empty page record.
BOOL WritePageHeaderRecord(CommandStream* cs, core::SettingsSession* s);
BOOL WritePageTrailerRecord(CommandStream* cs, core::SettingsSession* s);
// WritePassThrough - flushes the buffered commands, then sends the bytes raw, without a record header.
BOOL WritePassThrough(CommandStream* cs, const void* bytes, uint32_t count);
// WriteRecord - a record of a payload held whole, header and payload in one write.
BOOL WriteRecord(CommandStream* cs, uint8_t type, const void* payload, uint32_t length);

}  // namespace hlcs::gr
