// Runs a function every period on a thread of its own, for as long as it
// lives. The start of an update (the "at" handshake, download mode) runs on
// the calling thread, so a display that must move meanwhile ticks here.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ProgressTicker {
 public:
  ProgressTicker(std::chrono::milliseconds period, std::function<void()> tick);
  // Stops the ticks; the one under way finishes first.
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

 private:
  void Run();

  std::chrono::milliseconds period_;
  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above is ready
};
