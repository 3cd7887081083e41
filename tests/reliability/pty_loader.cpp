#include "pty_loader.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "srecord.h"
#include "text.h"

namespace {

constexpr int kPollMs = 5;
constexpr std::size_t kLineKept = kLoaderLineMax + 1;  // enough to see a line is too long
constexpr std::uint32_t kVerdictCycleMs = 1000;

}  // namespace

PtyLoader::PtyLoader(const PtyLoaderSettings& settings) : settings_(settings) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  path_ = name;
  thread_ = std::thread([this] { Run(); });
}

PtyLoader::~PtyLoader() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  HangUp();
  if (slave_ >= 0) close(slave_);
}

std::u16string PtyLoader::Path() const { return FromUtf8(path_); }

void PtyLoader::HangUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyLoader::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void PtyLoader::HostWaiting() {
  std::string verdict;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    verdict.swap(pendingVerdict_);
  }
  if (!verdict.empty()) Send(verdict);
}

void PtyLoader::Run() {
  char buffer[4096];
  while (!stop_) {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = master_;
    }
    if (fd < 0) return;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0 || (p.revents & POLLIN) == 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) continue;  // EIO while no host holds the line
    bytesReceived_ += static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n && master_ >= 0; ++i) {
      const char byte = buffer[i];
      if (byte == '\r') {
        TakeLine(line_);
        line_.clear();
      } else if (byte != '\n' && line_.size() < kLineKept) {
        line_ += byte;
      }
    }
  }
}

void PtyLoader::TakeLine(const std::string& line) {
  if (state_ != State::kDownload) {
    if (line == "at" || line == "!!reset") Send("OK\r\n");
    if (line == "!!download2cf") {
      if (settings_.hangUpAtDownload) return HangUp();
      state_ = State::kDownload;
      lineNumber_ = badLines_ = 0;
      Send("UPDATE READY\r\n");
    }
    return;
  }
  if (++lineNumber_ == settings_.hangUpAtLine) return HangUp();
  const RecordCheck check = CheckRecord(line);
  if (check.fault == RecordFault::kBadChecksum) return Send("SUM ERROR\r\n");
  if (check.fault != RecordFault::kNone) ++badLines_;
  ++linesTaken_;
  if (check.fault == RecordFault::kNone && check.record.kind == RecordKind::kTermination) {
    // Ready before the "." goes out, so the host cannot be waiting already.
    state_ = State::kIdle;
    std::lock_guard<std::mutex> lock(mutex_);
    pendingVerdict_ = badLines_ > 0 || settings_.forceDownloadError ? "DOWNLOAD ERROR\r\n"
                                                                     : "DOWNLOAD SUCCESS\r\n";
  }
  Send(".");
}

void ShortClock::Sleep(std::uint32_t milliseconds) {
  if (milliseconds == kVerdictCycleMs) {
    if (PtyLoader* device = loader.load()) device->HostWaiting();
  }
  std::this_thread::sleep_for(std::chrono::microseconds(std::uint64_t{milliseconds} * 1000 / kFactor));
}
