// The command buffer and the records: chunks, flushes, the channel's write path and the records the library
// writes itself.
#include <cstring>

#include "capture_device.h"
#include "job_header.h"
#include "record/access.h"
#include "session_fixture.h"

namespace hlcs::test {
namespace {

using namespace gr;

TEST(CommandBuffer, AReservationThatReachesAChunksEndOpensANewChunk) {
  CaptureDevice d;
  CommandStream* cs = d.cs();
  ASSERT_NE(ReserveCommand(cs, kChunkData - 8), nullptr);
  ASSERT_EQ(cs->current, &cs->first);
  // Exactly the 8 bytes left: a new chunk, not the embedded one's end.
  uint8_t* p = ReserveCommand(cs, 8);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(cs->current, &cs->first);
  EXPECT_EQ(cs->current->end - p, ptrdiff_t(kChunkData));
  // A reservation above a chunk gets a chunk of whole chunk units.
  p = ReserveCommand(cs, kChunkData + 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cs->current->end - p, ptrdiff_t(2 * kChunkData));
  EXPECT_EQ(cs->reserved, 2 * kChunkData + 4);
  // Nothing reserved: a flush writes nothing.
  ResetCommandBuffer(cs);
  EXPECT_TRUE(FlushCommands(cs));
  EXPECT_TRUE(d.capture().bytes.empty());
}

TEST(CommandBuffer, AFullBufferGoesOutBeforeItGrowsAndTheNextFlushStartsEmpty) {
  CaptureDevice d;
  std::string dump = d.Page([](GraphicsPdev* dev) {
    // Rectangles until more than 1 MiB is buffered, then one more: the buffer goes out first.
    RECTL r{1, 2, 3, 4};
    for (int i = 0; i < 27000; ++i) CmdRectangle(&dev->stream, r, r, kRectFill);
  });
  auto records = LinesOf(dump, "record 0xf5");
  ASSERT_GE(records.size(), 3u) << dump.substr(0, 400);
  // The embedded chunk was emptied by the flush in the middle: the final flush begins with its empty record.
  size_t empties = 0;
  for (auto& r : records) empties += r.find("length=0") != std::string::npos;
  EXPECT_EQ(empties, 1u);
  EXPECT_NE(dump.find("summary records="), std::string::npos) << dump.substr(0, 400);
}

TEST(CommandBuffer, TheChannelTakesPiecesOfAtMost4096Bytes) {
  CaptureDevice d;
  std::string bytes(10000, 'x');
  EXPECT_TRUE(WriteChannel(d.cs(), bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(d.capture().pieces, (std::vector<DWORD>{4096, 4096, 1808}));
  EXPECT_FALSE(ChannelFailed(d.dev()));
}

TEST(CommandBuffer, AShortWriteOrNoWriteFunctionFailsTheChannelForGood) {
  {
    CaptureDevice d;
    d.capture().limit = 5000;
    std::string bytes(10000, 'x');
    EXPECT_FALSE(WriteChannel(d.cs(), bytes.data(), uint32_t(bytes.size())));
    EXPECT_TRUE(ChannelFailed(d.dev()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
    EXPECT_EQ(d.capture().pieces.size(), 2u) << "no piece after the short one";
  }
  {
    // Bytes with nowhere to go are a lost job, not a printed one.
    CaptureDevice d;
    d.cs()->write = nullptr;
    EXPECT_FALSE(WriteChannel(d.cs(), "abc", 3));
    EXPECT_TRUE(ChannelFailed(d.dev()));
  }
  {
    // A failed flush still empties the buffer.
    CaptureDevice d;
    d.capture().limit = 0;
    ASSERT_NE(CmdPageEnd(d.cs()), nullptr);
    EXPECT_FALSE(FlushCommands(d.cs()));
    EXPECT_EQ(d.cs()->reserved, 0u);
    EXPECT_EQ(d.cs()->current, &d.cs()->first);
  }
}

TEST(JobHeaderRecords, TheJobNameStaysOneQuotedValueOfAtMost255Bytes) {
  struct Case {
    std::string name, expect;
  } cases[] = {
      {"Report", "Report"},
      {"say \"hi\"", "say 'hi'"},
      {"a\r\n@PJL SET X\tb", "a  @PJL SET X b"},
      {std::string(300, 'n'), std::string(232, 'n')},
  };
  for (const auto& c : cases) {
    char payload[kJobNamePayloadMax];
    uint32_t n = JobNamePayload(c.name.data(), uint32_t(c.name.size()), payload);
    EXPECT_EQ(std::string(payload, n), "@PJL SET JOBNAME = \"" + c.expect + "\"\r\n") << c.name;
  }
}

TEST(JobHeaderRecords, ADoubleByteCharacterAtTheLimitIsDroppedWhole) {
  TempSysRoot root;
  HlcsSetMachineValue("acp", "932");
  // 231 single bytes, then a double-byte character that would straddle the limit of 232.
  std::string name(231, 'a');
  name += "\x82\xa0";
  char payload[kJobNamePayloadMax];
  uint32_t n = JobNamePayload(name.data(), uint32_t(name.size()), payload);
  EXPECT_EQ(std::string(payload, n), "@PJL SET JOBNAME = \"" + std::string(231, 'a') + "\"\r\n");
  // One byte earlier it fits.
  name = std::string(230, 'a') + "\x82\xa0";
  n = JobNamePayload(name.data(), uint32_t(name.size()), payload);
  EXPECT_EQ(n, kJobNamePayloadMax);
  EXPECT_EQ(std::string(payload + n - 5, 5), "\x82\xa0\"\r\n");
}

TEST(JobHeaderRecords, TheRecordsOfAJobHeaderDecode) {
  TempSysRoot root;
  RecordSession s;
  ASSERT_NE(s.get(), nullptr);
  CaptureDevice d;
  core::SetSetting(s.get(), core::Setting::pdmFunc2SelectJobComplete, 1);
  core::SetSetting(s.get(), core::Setting::pdmFunc2SelectJobErr, 1);
  core::SetSetting(s.get(), core::Setting::pdmSupportFunc2SelectJobComplete, 1);
  core::SetSetting(s.get(), core::Setting::pdmSupportFunc2SelectJobErr, 1);
  EXPECT_EQ(NotificationValue(s.get()), 3);
  core::SetSetting(s.get(), core::Setting::pdmSupportFunc2SelectJobErr, 0);
  EXPECT_EQ(NotificationValue(s.get()), 1);
  core::SetSetting(s.get(), core::Setting::pdmSupportFunc2SelectJobErr, 1);
  // A settings record of a DEVMODE that says it is smaller still holds the DEVMODE and its private part.
  core::SetSetting(s.get(), core::Setting::dmSize, 156);
  core::SetSetting(s.get(), core::Setting::dmDriverExtra, 0);
  ASSERT_TRUE(WriteJobNameRecord(d.cs(), "Report", 6));
  ASSERT_TRUE(WriteNotificationRecord(d.cs(), s.get()));
  ASSERT_TRUE(WriteSettingsRecord(d.cs(), s.get()));
  std::string dump = Decoded(d.capture().bytes);
  EXPECT_EQ(LinesOf(dump, "record"),
            (std::vector<std::string>{"record 0xf3 job-name offset=0 length=29",
                                      "record 0xf3 notification offset=37 length=37",
                                      "record 0xf7 settings offset=82 length=1236"}));
  EXPECT_NE(dump.find("\"@PJL COMMENT NOTIFICATION = \\\"0x03\\\" \\r\\n\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace hlcs::test
