// The one seam every protocol pause goes through, so tests can run the
// protocol's long time limits in virtual time.
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The real pause of the calling thread.
Clock& SystemClock();
