// How late the device's acknowledgements come: for each image line, the time
// from its write to its "." less the time both take on the wire. Behind a
// USB-serial bridge this is the bridge's latency timer, and it sets the pace
// of the whole update; on a bare line it is the device's own handling.
#pragma once

#include <array>
#include <cstdint>

class AnswerDelays {
 public:
  // Delays are kept to this resolution, up to the last bucket, which holds
  // every longer one: memory stays the same whatever the image's size.
  static constexpr std::uint64_t kResolutionMicros = 100;
  static constexpr std::size_t kBuckets = 10'001;  // up to 1 s

  void Clear() {
    buckets_.fill(0);
    count_ = 0;
    total_ = 0;
  }
  void Add(std::uint64_t micros);

  std::uint32_t Count() const { return count_; }
  // Medians and percentiles to the resolution (a bucket's upper edge, the
  // delay no longer than which that share of the lines came); 0 without
  // lines.
  std::uint64_t PercentileMicros(std::uint32_t percent) const;
  std::uint64_t MedianMicros() const { return PercentileMicros(50); }
  // Every delay added up, to the microsecond: what the delays cost.
  std::uint64_t TotalMicros() const { return total_; }

 private:
  std::array<std::uint32_t, kBuckets> buckets_{};
  std::uint32_t count_ = 0;
  std::uint64_t total_ = 0;
};

// The wire time of `bytes` at `baudRate` on an 8N1 line (ten bits a byte),
// in microseconds; 0 when the rate is unknown.
std::uint64_t WireMicros(std::uint64_t bytes, std::uint32_t baudRate);

// The median at which an update tells the operator that the answers come
// late, and why: a bare line or a bridge in low-latency mode stays well
// below it; a bridge at its default timer of 16 ms is well above.
inline constexpr std::uint64_t kLateAnswerMedianMicros = 4'000;
// Fewer lines than this say too little to tell: an update that failed at
// its first lines, where a busy moment of the machine weighs on the median.
inline constexpr std::uint32_t kLateAnswerLinesMin = 32;
