// The engine's own cost per image line without a system port: whole
// transfers over an in-process device that answers at once, with pauses that
// take no time. What is left is reading the image, the exchange's logic and
// writing the transfer log. Native only (Google Benchmark).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "image_transfer.h"
#include "text.h"
#include "update_context.h"

namespace {

constexpr std::uint32_t kImageBase = 0x00010000;
constexpr int kImageLines = 65536;
constexpr char kImageName[] = "engine-lines.mot";

// Answers every line with "." as soon as it is written; after the
// termination record's "." has been read, the verdict; "OK" to commands.
class InstantDevice final : public SerialPort {
 public:
  bool Open(const std::u16string&, LineSettings&) override { return true; }
  bool ClearErrors(std::uint32_t& errors, CommStatus& status) override {
    errors = 0;
    if (verdictNext_ && queued_.empty()) {
      queued_ = "DOWNLOAD SUCCESS\r\n";
      verdictNext_ = false;
    }
    status.cbInQue = static_cast<std::uint32_t>(queued_.size() - taken_);
    return true;
  }
  bool Read(std::uint8_t* buffer, std::uint32_t count) override {
    queued_.copy(reinterpret_cast<char*>(buffer), count, taken_);
    taken_ += count;
    if (taken_ == queued_.size()) {
      queued_.clear();
      taken_ = 0;
      verdictNext_ = verdictNext_ || terminated_;
      terminated_ = false;
    }
    return true;
  }
  bool Write(const std::uint8_t* data, std::uint32_t count) override {
    const std::string payload(reinterpret_cast<const char*>(data), count);
    if (payload == "at\r" || payload == "!!reset\r") {
      queued_ += "OK\r\n";
    } else {
      queued_ += '.';
      terminated_ = payload[0] == 'S' && payload[1] >= '7' && payload[1] <= '9';
    }
    return true;
  }
  bool WaitReceived(std::uint32_t) override { return true; }
  void Close() override {}

 private:
  std::string queued_;
  std::size_t taken_ = 0;
  bool terminated_ = false;
  bool verdictNext_ = false;
};

class NoPauses final : public Clock {
 public:
  void Sleep(std::uint32_t) override {}
  std::uint64_t NowMicros() const override { return SystemClock().NowMicros(); }
};

std::string Record(char type, std::uint32_t address, const std::string& data) {
  const std::size_t count = 4 + data.size() + 1;
  unsigned sum = static_cast<unsigned>(count);
  char text[8];
  std::string line = std::string("S") + type;
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(count));
  line += text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned byte = (address >> shift) & 0xFF;
    sum += byte;
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
  }
  for (const char c : data) {
    const unsigned byte = static_cast<unsigned char>(c);
    sum += byte;
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
  }
  std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
  return line + text + "\n";
}

// S3 records of `dataBytes` each and an S7 termination record.
void MakeImage(int dataBytes) {
  std::FILE* file = std::fopen(kImageName, "wb");
  std::uint32_t state = 0x2545F491u;
  std::string data(static_cast<std::size_t>(dataBytes), '\0');
  for (int line = 0; line < kImageLines; ++line) {
    for (char& c : data) {
      state = state * 1664525u + 1013904223u;
      c = static_cast<char>(state >> 24);
    }
    const std::string record =
        Record('3', kImageBase + static_cast<std::uint32_t>(line * dataBytes), data);
    std::fwrite(record.data(), 1, record.size(), file);
  }
  const std::string end = Record('7', kImageBase, "");
  std::fwrite(end.data(), 1, end.size(), file);
  std::fclose(file);
}

void BM_WholeTransfer(benchmark::State& state) {
  MakeImage(static_cast<int>(state.range(0)));
  UpdateContext& context = updateContext;
  NoPauses noPauses;
  context.clock = &noPauses;
  context.portHandle = std::make_unique<InstantDevice>();
  std::int64_t lines = 0;
  for (auto _ : state) {
    if (!context.PrepareFiles(FromUtf8(kImageName), 1) || !context.OpenPort(u"instant")) {
      state.SkipWithError("cannot prepare the update");
      break;
    }
    const TransferResult result = SendImage();
    context.logFile.Close();
    context.imageFile.Close();
    if (result != TR_SUCCESS) {
      state.SkipWithError("the transfer did not succeed");
      break;
    }
    lines += context.linesSent.load();
  }
  CFile::Remove(kLogFileName);
  std::remove(kImageName);
  state.SetItemsProcessed(lines);
  state.counters["s_per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// The argument is the number of data bytes a record.
BENCHMARK(BM_WholeTransfer)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
