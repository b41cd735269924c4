// A reader of a FIFO for the tests of ports that are pipes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace hlcs::test {

// PipeReader - a reader of a FIFO, there before a writer opens it: it reads until the writer closes its end (or, when
// told how many bytes to wait for, until it has them, through the ends of several writers), or, when it leaves early,
// takes one byte and closes its own end. A reader that gets nothing more gives up after a while.
class PipeReader {
 public:
  PipeReader(const std::string& fifo, bool leaves, size_t expected = 0)
      : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), expected_(expected) {
    thread_ = std::thread([this, leaves] { Read(leaves); });
  }
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  // Bytes - what it read, once it is done.
  std::string Bytes() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  void Read(bool leaves) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buf[65536];
    while (fd_ >= 0 && std::chrono::steady_clock::now() < end) {
      const ssize_t n = read(fd_, buf, leaves ? 1 : sizeof buf);
      if (n > 0) bytes_.append(buf, static_cast<size_t>(n));
      if ((n > 0 && leaves) || (expected_ ? bytes_.size() >= expected_ : n == 0 && !bytes_.empty()))
        break;  // left, or all came
      if (n <= 0) usleep(1000);  // no writer yet, or nothing written yet
    }
    if (fd_ >= 0) close(fd_);
  }
  int fd_;
  size_t expected_;
  std::string bytes_;
  std::thread thread_;
};

}  // namespace hlcs::test
