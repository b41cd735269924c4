// Test support of hlcsgr: a device block of its own pool whose channel writes into memory, for the command
// buffer, the records and the drawing commands; pages built on it are read back through the decoder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands.h"
#include "gr64_fixture.h"
#include "pdev.h"
#include "stream.h"

namespace hlcs::test {

// The channel of a capture device: every write appended; a write may be cut short after `limit` bytes.
struct Capture {
  std::string bytes;
  std::vector<DWORD> pieces;
  size_t limit = SIZE_MAX;

  static BOOL Write(HANDLE channel, LPVOID data, DWORD count, LPDWORD written) {
    auto* c = static_cast<Capture*>(channel);
    c->pieces.push_back(count);
    size_t room = c->limit > c->bytes.size() ? c->limit - c->bytes.size() : 0;
    DWORD n = DWORD(std::min<size_t>(count, room));
    c->bytes.append(static_cast<const char*>(data), n);
    *written = n;
    return n == count;
  }
};

class CaptureDevice {
 public:
  CaptureDevice() {
    pool_ = gr::CreatePdevPool();
    dev_ = static_cast<gr::GraphicsPdev*>(gr::PoolAllocZero(pool_, sizeof(gr::GraphicsPdev)));
    dev_->magic = dev_->magicEnd = gr::kPdevMagic;
    dev_->pool = pool_;
    dev_->stream.pdev = dev_;
    dev_->stream.write = &Capture::Write;
    dev_->stream.channel = &capture_;
    dev_->colorMachine = 1;
    dev_->color = DMCOLOR_COLOR;
    gr::ResetCommandBuffer(&dev_->stream);
  }
  ~CaptureDevice() { gr::DestroyPdevPool(pool_); }
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  gr::GraphicsPdev* dev() { return dev_; }
  gr::CommandStream* cs() { return &dev_->stream; }
  Capture& capture() { return capture_; }

  // Page - one page of commands built by `build` between page start and page end, framed by its records;
  // the decoder's dump of what went out.
  std::string Page(const std::function<void(gr::GraphicsPdev*)>& build) {
    capture_.bytes.clear();
    gr::WriteRecord(cs(), gr::kRecordPageHeader, nullptr, 0);
    gr::WriteRecord(cs(), gr::kRecordEmptyPage, nullptr, 0);
    gr::ResetDrawingState(&dev_->state);
    gr::CmdPageStart(cs(), 4724, 6780, 600, 600);
    build(dev_);
    gr::CmdPageEnd(cs());
    gr::FlushCommands(cs());
    gr::WriteRecord(cs(), gr::kRecordPageTrailer, nullptr, 0);
    return Decoded(capture_.bytes);
  }
  // Commands - the command lines of a page's dump (without page start and end), or the decoder's error.
  std::string Commands(const std::function<void(gr::GraphicsPdev*)>& build) {
    std::string dump = Page(build);
    if (dump.compare(0, 6, "ERROR ") == 0) return dump;
    std::string out;
    for (auto& l : LinesOf(dump, "    0x"))
      if (l.compare(0, 9, "    0x60 ") != 0 && l.compare(0, 9, "    0x61 ") != 0) out += l.substr(4) + "\n";
    return out;
  }

 private:
  gr::PoolLink* pool_;
  gr::GraphicsPdev* dev_;
  Capture capture_;
};

}  // namespace hlcs::test
