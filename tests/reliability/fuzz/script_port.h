// A device line played from fuzz input: chunks of bytes that become readable
// at set virtual times, and a line that can be lost. It aborts on any breach
// of the port's contract, records what the engine read, and keeps every run
// short: a wait on the line skips ahead to its next arrival, a line polled
// quiet for long does too, and once the script is spent it answers a lone
// "." so no exchange idles out.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "serial_port.h"
#include "virtual_clock.h"

using Bytes = std::string;

class ScriptPort final : public SerialPort {
 public:
  // Each poll costs this much virtual time, so bytes can land between polls
  // of a tight loop.
  static constexpr std::uint64_t kPollMicros = 1;
  // Consecutive empty polls after which the line skips ahead or gives its
  // closing ".". Above the 1000 polls that end an erase, so that limit stays
  // reachable; far below the million polls that end a silent reply scan.
  static constexpr std::uint32_t kQuietPollsMax = 2000;

  explicit ScriptPort(VirtualClock& clock) : clock_(clock) {}

  // Called with every write; the device's immediate answers go here.
  std::function<void(const Bytes& written)> onWrite;

  // `bytes` readable at virtual time `atMicros`; arrivals keep their order.
  void DeliverAt(const Bytes& bytes, std::uint64_t atMicros);
  // Every operation fails from virtual time `atMicros` on.
  void UnplugAt(std::uint64_t atMicros) { unplugAt_ = atMicros; }
  // `flag` is set at the first poll from virtual time `atMicros` on: the
  // operator stopping the update.
  void CancelAt(std::uint64_t atMicros, std::atomic<bool>& flag) {
    cancelAt_ = atMicros;
    cancelFlag_ = &flag;
  }
  // Whether the closing "." may still be given once nothing is pending.
  bool closingAck = true;
  bool failWrites = false;  // the driver refuses writes; the device gets nothing

  // What the engine did.
  Bytes taken;                 // every byte read, in order
  std::vector<Bytes> writes;   // every write asked for, whole, also those that failed
  std::uint32_t largestRead = 0;
  std::uint64_t lastReadMicros = 0;
  bool unplugSeen = false;     // an operation found the line lost
  bool isOpen = true;

  bool Open(const std::u16string& name, LineSettings& line) override;
  bool ClearErrors(std::uint32_t& errors, CommStatus& status) override;
  bool Read(std::uint8_t* buffer, std::uint32_t count) override;
  bool Write(const std::uint8_t* data, std::uint32_t count) override;
  bool WaitReceived(std::uint32_t milliseconds) override;
  void Close() override { isOpen = false; }

 private:
  struct Arrival {
    std::uint64_t at;
    char byte;
  };
  std::uint32_t Ready() const;
  bool Unplugged();

  VirtualClock& clock_;
  std::deque<Arrival> arrivals_;
  std::uint32_t counted_ = 0;  // bytes the last poll reported and not yet read
  std::uint32_t quietPolls_ = 0;
  std::uint64_t unplugAt_ = UINT64_MAX;
  std::uint64_t cancelAt_ = UINT64_MAX;
  std::atomic<bool>* cancelFlag_ = nullptr;
};

// Stops the run as a crash, with a reason libFuzzer prints.
[[noreturn]] void FuzzFailure(const char* what);
#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) FuzzFailure(#condition); \
  } while (false)
