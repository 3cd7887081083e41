#include "fake_port.h"

#include <gtest/gtest.h>

void FakePort::Deliver(const Bytes& bytes, std::uint64_t afterMicros) {
  const std::uint64_t at = clock_.NowMicros() + afterMicros;
  for (const char byte : bytes) arrivals_.push_back({at, byte});
}

Bytes FakePort::Wire() const {
  Bytes all;
  for (const auto& write : writes) all += write;
  return all;
}

bool FakePort::Open(const std::u16string& name, LineSettings& /*line*/) {
  if (refuseOpen) return false;
  isOpen = true;
  openedName = name;
  return true;
}

std::uint32_t FakePort::Ready() const {
  std::uint32_t ready = 0;
  for (const auto& arrival : arrivals_) {
    if (arrival.at > clock_.NowMicros()) break;
    ++ready;
  }
  return ready;
}

bool FakePort::ClearErrors(std::uint32_t& errors, CommStatus& status) {
  EXPECT_TRUE(isOpen) << "port polled while closed";
  ++polls;
  clock_.Advance(kPollMicros);
  if (Unplugged()) return false;
  errors = 0;
  lastCount_ = Ready();
  status.cbInQue = lastCount_;
  return true;
}

bool FakePort::Read(std::uint8_t* buffer, std::uint32_t count) {
  EXPECT_GT(count, 0u) << "read of zero bytes";
  EXPECT_LE(count, lastCount_) << "read of more bytes than were counted";
  if (Unplugged()) return false;
  largestRead = std::max(largestRead, count);
  for (std::uint32_t i = 0; i < count && !arrivals_.empty(); ++i) {
    buffer[i] = static_cast<std::uint8_t>(arrivals_.front().byte);
    arrivals_.pop_front();
  }
  lastCount_ -= std::min(lastCount_, count);
  return true;
}

bool FakePort::WaitReceived(std::uint32_t milliseconds) {
  EXPECT_TRUE(isOpen) << "port waited on while closed";
  ++waits;
  if (Unplugged()) return false;
  std::uint64_t until = clock_.NowMicros() + std::uint64_t{milliseconds} * 1000;
  if (!arrivals_.empty()) until = std::min(until, std::max(arrivals_.front().at, clock_.NowMicros()));
  if (unplugAt_ > clock_.NowMicros()) until = std::min(until, unplugAt_);
  clock_.Advance(until - clock_.NowMicros());
  return true;
}

bool FakePort::Write(const std::uint8_t* data, std::uint32_t count) {
  EXPECT_TRUE(isOpen) << "write to a closed port";
  if (failWrites) clock_.Advance(writeStallMicros);
  if (Unplugged() || failWrites) return false;
  writes.emplace_back(reinterpret_cast<const char*>(data), count);
  if (onWrite) onWrite(writes.back());
  return true;
}
