#include "wire.h"

#include <algorithm>

namespace {

// Start bit, eight data bits, stop bit.
constexpr std::int64_t kBitsPerByte = 10;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

Wire::Wire(std::uint32_t baudRate)
    : byteTime_(baudRate == 0 ? 0 : kBitsPerByte * kNanosecondsPerSecond / baudRate) {}

void Wire::Queue(std::deque<Crossing>& queue, TimePoint& lineFree, std::string_view bytes,
                 TimePoint now) {
  for (const char c : bytes) {
    lineFree = std::max(lineFree, now) + byteTime_;
    queue.push_back({lineFree, static_cast<std::uint8_t>(c)});
  }
}

void Wire::FromHost(const std::uint8_t* bytes, std::size_t count, TimePoint now) {
  Queue(fromHost_, fromHostFree_,
        std::string_view(reinterpret_cast<const char*>(bytes), count), now);
}

std::vector<Wire::Crossing> Wire::ArrivedFromHost(TimePoint now) {
  std::vector<Crossing> arrived;
  while (!fromHost_.empty() && fromHost_.front().arrives <= now) {
    arrived.push_back(fromHost_.front());
    fromHost_.pop_front();
  }
  return arrived;
}

void Wire::ToHost(std::string_view bytes, TimePoint now) { Queue(toHost_, toHostFree_, bytes, now); }

std::string Wire::DueToHost(TimePoint now) const {
  std::string due;
  for (const Crossing& crossing : toHost_) {
    if (crossing.arrives > now) break;
    due += static_cast<char>(crossing.byte);
  }
  return due;
}

void Wire::HandedToHost(std::size_t count) {
  toHost_.erase(toHost_.begin(),
                toHost_.begin() + static_cast<std::ptrdiff_t>(std::min(count, toHost_.size())));
}

std::optional<TimePoint> Wire::NextCrossingAfter(TimePoint now) const {
  std::optional<TimePoint> next;
  auto consider = [&](const std::deque<Crossing>& queue) {
    const auto later = std::find_if(queue.begin(), queue.end(),
                                    [now](const Crossing& c) { return c.arrives > now; });
    if (later != queue.end() && (!next || later->arrives < *next)) next = later->arrives;
  };
  consider(fromHost_);
  consider(toHost_);
  return next;
}

void Wire::Clear() {
  fromHost_.clear();
  toHost_.clear();
}
