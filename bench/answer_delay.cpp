#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "stopwatch.h"
#include "text.h"
#include "update_context.h"

namespace {

constexpr std::uint8_t kAttention[] = "at\r";
constexpr std::uint32_t kAttentionBytes = 3;
constexpr std::uint32_t kAnswerBytes = 4;  // "OK\r\n"
constexpr int kPercent = 100;

double Percentile(const std::vector<double>& sorted, int percent) {
  const std::size_t index = (sorted.size() - 1) * static_cast<std::size_t>(percent) / kPercent;
  return sorted[index];
}

// Polls back to back, as the reply scan does, so the answer is seen as soon
// as the line has it. `took`: from the write to the poll that finds the
// whole answer.
bool RoundTrip(SerialPort& port, Nanoseconds& took) {
  std::uint32_t errors = 0;
  CommStatus status;
  std::uint8_t answer[kAnswerBytes + 1] = {};
  const auto began = BenchClock::now();
  if (!port.Write(kAttention, kAttentionBytes)) return false;
  do {
    if (!port.ClearErrors(errors, status)) return false;
  } while (status.cbInQue < kAnswerBytes);
  took = BenchClock::now() - began;
  return port.Read(answer, kAnswerBytes) && status.cbInQue == kAnswerBytes;
}

}  // namespace

int RunAnswerDelay(const std::string& port, int rounds) {
  UpdateContext& context = updateContext;
  if (!context.OpenPort(FromUtf8(port))) {
    std::fprintf(stderr, "lintor-bench: cannot open %s\n", port.c_str());
    return 1;
  }
  SerialPort& line = *context.portHandle;
  std::vector<double> micros;
  Nanoseconds took{0};
  // The first round also waits for the device to notice the host.
  bool ok = RoundTrip(line, took);
  for (int i = 0; ok && i < rounds; ++i) {
    ok = RoundTrip(line, took);
    micros.push_back(Microseconds(took));
  }
  context.ClosePort();
  if (!ok || micros.empty()) {
    std::fprintf(stderr, "lintor-bench: the device did not answer \"at\" as expected\n");
    return 1;
  }
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (const double m : micros) sum += m;
  Figure("rounds", static_cast<double>(micros.size()));
  Figure("bytes_per_round", kAttentionBytes + kAnswerBytes);
  Figure("min_us", micros.front());
  Figure("median_us", Percentile(micros, 50));
  Figure("mean_us", sum / static_cast<double>(micros.size()));
  Figure("p99_us", Percentile(micros, 99));
  Figure("max_us", micros.back());
  return 0;
}
