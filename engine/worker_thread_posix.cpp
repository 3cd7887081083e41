#include <atomic>
#include <system_error>
#include <thread>

#include "image_transfer.h"
#include "worker_thread.h"

struct WorkerThread::Impl {
  std::atomic<bool> ended{false};
  std::thread thread;
};

WorkerThread::WorkerThread() = default;
WorkerThread::~WorkerThread() = default;

bool WorkerThread::Start() {
  auto impl = std::make_unique<Impl>();
  try {
    impl->thread = std::thread([ended = &impl->ended] {
      TransferThreadProc(nullptr);
      // Releases the result stored by the transfer to whoever sees the end.
      ended->store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

bool WorkerThread::HasEnded() const {
  return impl_ != nullptr && impl_->ended.load(std::memory_order_acquire);
}

void WorkerThread::Close() {
  if (impl_ == nullptr) return;
  impl_->thread.join();  // already ended: returns at once
  impl_.reset();
}
