// The serial wire between host and device as time sees it: at a baud rate
// every byte takes its 8N1 wire time (ten bit times) in each direction, and a
// byte is only seen on the far side once its last bit has crossed. Without a
// baud rate bytes cross at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deadline.h"

class Wire {
 public:
  struct Crossing {
    TimePoint arrives;  // when its last bit is on the far side
    std::uint8_t byte;
  };

  // 0: unpaced.
  explicit Wire(std::uint32_t baudRate);

  // Bytes the host has written, taken off the line at `now`.
  void FromHost(const std::uint8_t* bytes, std::size_t count, TimePoint now);
  // The host's bytes that have reached the device by `now`, in order.
  std::vector<Crossing> ArrivedFromHost(TimePoint now);

  // Bytes the device sends at `now`, which may lie in the past: they cross
  // from then on, and those already due go to the host at once.
  void ToHost(std::string_view bytes, TimePoint now);
  // The device's bytes whose wire time has passed by `now`: the ones to
  // hand to the host's side of the line.
  std::string DueToHost(TimePoint now) const;
  // The first `count` due bytes were handed over.
  void HandedToHost(std::size_t count);
  bool HasPendingToHost() const { return !toHost_.empty(); }

  // When the next byte after `now` completes its crossing in either
  // direction. Bytes already due but not yet taken by the host wait for the
  // line to take them, not for a time.
  std::optional<TimePoint> NextCrossingAfter(TimePoint now) const;
  // The same for the device's bytes alone.
  std::optional<TimePoint> NextToHostAfter(TimePoint now) const;

  // The line went dead: whatever was on it is gone.
  void Clear();

 private:
  void Queue(std::deque<Crossing>& queue, TimePoint& lineFree, std::string_view bytes,
             TimePoint now);

  Nanoseconds byteTime_;
  std::deque<Crossing> fromHost_;
  std::deque<Crossing> toHost_;
  TimePoint fromHostFree_{};
  TimePoint toHostFree_{};
};
