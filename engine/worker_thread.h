// The handle of the worker thread that runs one transfer, polled or waited
// on by the thread that supervises it.
#pragma once

#include <chrono>
#include <memory>

class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts TransferThreadProc on a new thread; false when no thread could be made.
  bool Start();
  // True while a started thread has not been closed (a non-null handle).
  explicit operator bool() const { return impl_ != nullptr; }
  // A wait with a zero time-out: true once the thread has ended.
  bool HasEnded() const { return WaitEnded(std::chrono::milliseconds::zero()); }
  // Waits up to `limit` for the thread to end: true once it has.
  bool WaitEnded(std::chrono::milliseconds limit) const;
  // Releases the handle of an ended thread; the handle is null afterwards.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
