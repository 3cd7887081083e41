// An in-process device line for the engine's tests. It records every write,
// hands the test each write so it can answer like a device, delivers answers
// at virtual times, and injects the faults of a real line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "serial_port.h"
#include "virtual_clock.h"

using Bytes = std::string;  // raw bytes, zero bytes included

class FakePort final : public SerialPort {
 public:
  // Every poll of the line costs this much virtual time, so a reply can be
  // scheduled to arrive in the middle of a tight poll loop.
  static constexpr std::uint64_t kPollMicros = 1;

  explicit FakePort(VirtualClock& clock) : clock_(clock) {}

  // The device: called after each write with the bytes written.
  std::function<void(const Bytes& written)> onWrite;
  // Makes `bytes` readable `afterMicros` of virtual time from now.
  void Deliver(const Bytes& bytes, std::uint64_t afterMicros = 0);

  // Faults.
  bool refuseOpen = false;
  bool failWrites = false;
  // A refused write first stalls this long, as a port whose far end stopped
  // reading does until the driver gives up.
  std::uint64_t writeStallMicros = 0;
  // Every operation from `afterMicros` of virtual time on fails.
  void Unplug(std::uint64_t afterMicros = 0) { unplugAt_ = clock_.NowMicros() + afterMicros; }
  void Replug() { unplugAt_ = UINT64_MAX; }

  // What happened.
  std::vector<Bytes> writes;
  std::uint64_t polls = 0;
  std::uint64_t waits = 0;
  std::uint32_t largestRead = 0;
  bool isOpen = false;
  std::u16string openedName;
  std::size_t Pending() const { return arrivals_.size(); }
  // All bytes written, joined.
  Bytes Wire() const;

  bool Open(const std::u16string& name, LineSettings& line) override;
  bool ClearErrors(std::uint32_t& errors, CommStatus& status) override;
  bool Read(std::uint8_t* buffer, std::uint32_t count) override;
  bool Write(const std::uint8_t* data, std::uint32_t count) override;
  // Virtual time runs on to the next arrival, or for `milliseconds`.
  bool WaitReceived(std::uint32_t milliseconds) override;
  void Close() override { isOpen = false; }

 private:
  struct Arrival {
    std::uint64_t at;
    char byte;
  };
  std::uint32_t Ready() const;

  VirtualClock& clock_;
  std::deque<Arrival> arrivals_;
  std::uint32_t lastCount_ = 0;
  std::uint64_t unplugAt_ = UINT64_MAX;
  bool Unplugged() const { return clock_.NowMicros() >= unplugAt_; }
};
