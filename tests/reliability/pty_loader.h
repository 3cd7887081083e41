// A small device loader on the master side of a real pseudo-terminal, for
// tests that run many whole updates in one process: it judges each image
// line with the shared S-record rules, as a real loader would, gives its
// verdict once the host is waiting for it, and can drop the line.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "clock.h"

struct PtyLoaderSettings {
  bool forceDownloadError = false;  // DOWNLOAD ERROR whatever the image
  std::int32_t hangUpAtLine = 0;    // drop the line when this image line comes; 0: never
  bool hangUpAtDownload = false;    // drop the line on "!!download2cf"
};

class PtyLoader {
 public:
  explicit PtyLoader(const PtyLoaderSettings& settings);
  ~PtyLoader();
  PtyLoader(const PtyLoader&) = delete;
  PtyLoader& operator=(const PtyLoader&) = delete;

  // Set once before the loader thread starts, which may drop the line later.
  bool Ok() const { return !path_.empty(); }
  std::u16string Path() const;
  // The host has begun its verdict wait: a verdict that is ready goes out.
  // A loader that answered at once would have its verdict read as the last
  // line's answer; a real one verifies first.
  void HostWaiting();

  std::int32_t LinesTaken() const { return linesTaken_.load(); }
  std::size_t BytesReceived() const { return bytesReceived_.load(); }

 private:
  void Run();
  void TakeLine(const std::string& line);
  void Send(const std::string& bytes);
  void HangUp();

  PtyLoaderSettings settings_;
  int master_ = -1;
  int slave_ = -1;  // held so the line stays up until the host opens it
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;  // the master's writes and the pending verdict
  std::string pendingVerdict_;

  // Loader state, on the loader's thread only.
  enum class State { kIdle, kDownload, kVerifying } state_ = State::kIdle;
  std::string line_;
  std::int32_t lineNumber_ = 0;
  std::int32_t badLines_ = 0;
  std::atomic<std::int32_t> linesTaken_{0};
  std::atomic<std::size_t> bytesReceived_{0};
};

// Real pauses shortened by a factor, so that a test can run many updates in
// real time over a real line. A pause of one second (the verdict wait's
// cycle) first tells `loader` that the host is waiting.
class ShortClock final : public Clock {
 public:
  static constexpr std::uint32_t kFactor = 100;
  void Sleep(std::uint32_t milliseconds) override;
  // Real time: limits measured across waits on the line are not shortened.
  std::uint64_t NowMicros() const override { return SystemClock().NowMicros(); }
  std::atomic<PtyLoader*> loader{nullptr};
};
