#include "clock.h"

#include <chrono>
#include <thread>

namespace {

class ThreadSleepClock final : public Clock {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Clock& SystemClock() {
  static ThreadSleepClock clock;
  return clock;
}
