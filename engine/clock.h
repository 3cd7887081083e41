// The one seam every protocol pause and every time limit goes through, so
// tests can run the protocol's long time limits in virtual time.
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // A monotonic time, for limits measured across several waits.
  virtual std::uint64_t NowMicros() const = 0;
};

// The real pause of the calling thread, and the steady clock.
Clock& SystemClock();
