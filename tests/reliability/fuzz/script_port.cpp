#include "script_port.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void FuzzFailure(const char* what) {
  char directory[4096] = "?";
  if (getcwd(directory, sizeof directory) == nullptr) directory[0] = 0;
  // The run's log and image stay there to be read.
  std::fprintf(stderr, "fuzz check failed: %s (files of the run in %s)\n", what, directory);
  std::abort();
}

void ScriptPort::DeliverAt(const Bytes& bytes, std::uint64_t atMicros) {
  // Arrivals keep the order of the line: none lands before an earlier one.
  if (!arrivals_.empty()) atMicros = std::max(atMicros, arrivals_.back().at);
  for (const char byte : bytes) arrivals_.push_back({atMicros, byte});
}

bool ScriptPort::Open(const std::u16string& /*name*/, LineSettings& /*line*/) {
  isOpen = true;
  return true;
}

std::uint32_t ScriptPort::Ready() const {
  std::uint32_t ready = 0;
  for (const auto& arrival : arrivals_) {
    if (arrival.at > clock_.NowMicros()) break;
    ++ready;
  }
  return ready;
}

bool ScriptPort::Unplugged() {
  if (clock_.NowMicros() < unplugAt_) return false;
  unplugSeen = true;
  return true;
}

bool ScriptPort::ClearErrors(std::uint32_t& errors, CommStatus& status) {
  FUZZ_CHECK(isOpen);
  clock_.Advance(kPollMicros);
  if (cancelFlag_ != nullptr && clock_.NowMicros() >= cancelAt_) cancelFlag_->store(true);
  if (Unplugged()) return false;
  std::uint32_t ready = Ready();
  if (ready == 0 && ++quietPolls_ >= kQuietPollsMax) {
    quietPolls_ = 0;
    if (!arrivals_.empty()) {
      clock_.Advance(arrivals_.front().at - clock_.NowMicros());
    } else if (closingAck) {
      closingAck = false;
      DeliverAt(".", clock_.NowMicros());
    }
    if (Unplugged()) return false;
    ready = Ready();
  }
  if (ready > 0) quietPolls_ = 0;
  errors = 0;
  counted_ = ready;
  status.cbInQue = ready;
  return true;
}

bool ScriptPort::Read(std::uint8_t* buffer, std::uint32_t count) {
  FUZZ_CHECK(isOpen);
  FUZZ_CHECK(count > 0);
  FUZZ_CHECK(count <= counted_);
  if (Unplugged()) return false;
  largestRead = std::max(largestRead, count);
  lastReadMicros = clock_.NowMicros();
  for (std::uint32_t i = 0; i < count; ++i) {
    buffer[i] = static_cast<std::uint8_t>(arrivals_.front().byte);
    taken += arrivals_.front().byte;
    arrivals_.pop_front();
  }
  counted_ -= count;
  return true;
}

bool ScriptPort::WaitReceived(std::uint32_t milliseconds) {
  FUZZ_CHECK(isOpen);
  if (Unplugged()) return false;
  if (Ready() > 0) return true;
  if (arrivals_.empty() && closingAck) {
    closingAck = false;
    DeliverAt(".", clock_.NowMicros());
    return true;
  }
  std::uint64_t until = clock_.NowMicros() + std::uint64_t{milliseconds} * 1000;
  if (!arrivals_.empty()) until = std::min(until, arrivals_.front().at);
  clock_.Advance(until - std::min(until, clock_.NowMicros()));
  if (cancelFlag_ != nullptr && clock_.NowMicros() >= cancelAt_) cancelFlag_->store(true);
  return true;
}

bool ScriptPort::Write(const std::uint8_t* data, std::uint32_t count) {
  FUZZ_CHECK(isOpen);
  writes.emplace_back(reinterpret_cast<const char*>(data), count);
  if (Unplugged()) return false;
  if (failWrites) return false;
  if (onWrite) onWrite(writes.back());
  return true;
}
