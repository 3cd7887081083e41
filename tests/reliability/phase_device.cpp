#include "phase_device.h"

#include <atomic>

#include "update_context.h"

namespace {

constexpr std::uint64_t kEraseMicros = 1'500'000;
constexpr std::uint64_t kVerifyMicros = 800'000;
// Well inside the host's 400 ms pause after the short termination record.
constexpr std::uint64_t kEarlyVerifyMicros = 100'000;
// After the last line: the host is in its verdict wait by then.
constexpr std::uint64_t kDuringVerdictWaitMicros = 2'500'000;

constexpr char kOk[] = "OK\r\n";
constexpr char kAck[] = ".";
constexpr char kVerdictSuccess[] = "DOWNLOAD SUCCESS\r\n";

// Bytes of every kind but the acknowledgement, line ends and zero, and no
// answer token: what a disturbed line delivers.
std::string Noise() {
  std::string noise;
  std::uint32_t state = 0x1234567u;
  while (noise.size() < 64) {
    state = state * 1664525u + 1013904223u;
    const auto byte = static_cast<char>(state >> 24);
    if (byte != '.' && byte != '\n' && byte != '\0' && byte != 'O' && byte != 'E') noise += byte;
  }
  return noise;
}

// A chatty loader's page reports: over 255 bytes, no token, no ".".
std::string Burst() {
  std::string burst;
  for (int page = 0; page < 8; ++page) {
    burst += "flash page " + std::to_string(page) + " programmed, verify pass\r\n";
  }
  return burst;
}

bool IsLine(Phase phase) {
  return phase == Phase::kFirstLine || phase == Phase::kMiddleLine || phase == Phase::kLastLine;
}

}  // namespace

const char kMatrixImage[] =
    "S00F000068656C6C6F202020202000003C\r\n"
    "S1130000285F245F2212226A000424290008237C2A\r\n"
    "S9030000FC\r\n";

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kAttention: return "Attention";
    case Phase::kDownloadMode: return "DownloadMode";
    case Phase::kFirstLine: return "FirstLine";
    case Phase::kMiddleLine: return "MiddleLine";
    case Phase::kLastLine: return "LastLine";
    case Phase::kVerdict: return "Verdict";
    case Phase::kResetAttention: return "ResetAttention";
    case Phase::kReset: return "Reset";
  }
  return "?";
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone: return "None";
    case Fault::kSilence: return "Silence";
    case Fault::kHangUp: return "HangUp";
    case Fault::kNoise: return "Noise";
    case Fault::kZeroBytes: return "ZeroBytes";
    case Fault::kBurst: return "Burst";
    case Fault::kDoubled: return "Doubled";
    case Fault::kMissing: return "Missing";
    case Fault::kError: return "Error";
    case Fault::kSumError: return "SumError";
    case Fault::kEraseForever: return "EraseForever";
    case Fault::kErrorAfterErase: return "ErrorAfterErase";
    case Fault::kDownloadError: return "DownloadError";
    case Fault::kEarlyVerdict: return "EarlyVerdict";
    case Fault::kWriteFailure: return "WriteFailure";
    case Fault::kOperatorStop: return "OperatorStop";
  }
  return "?";
}

// The line between host and device: the fake port, with the writes the
// device never gets and the operator's stop at the right virtual moment.
class PhaseDevice::Line final : public SerialPort {
 public:
  explicit Line(PhaseDevice& device) : device_(device) {}

  bool Open(const std::u16string& name, LineSettings& line) override {
    return device_.port_.Open(name, line);
  }
  bool ClearErrors(std::uint32_t& errors, CommStatus& status) override {
    if (device_.clock_.NowMicros() >= stopAt) updateContext.cancelRequested = true;
    return device_.port_.ClearErrors(errors, status);
  }
  bool Read(std::uint8_t* buffer, std::uint32_t count) override {
    return device_.port_.Read(buffer, count);
  }
  bool WaitReceived(std::uint32_t milliseconds) override {
    if (device_.clock_.NowMicros() >= stopAt) updateContext.cancelRequested = true;
    return device_.port_.WaitReceived(milliseconds);
  }
  bool Write(const std::uint8_t* data, std::uint32_t count) override {
    const Bytes written(reinterpret_cast<const char*>(data), count);
    if (device_.FaultNow(device_.Classify(written)) && device_.fault_ == Fault::kWriteFailure) {
      device_.writesFail_ = true;
    }
    if (device_.writesFail_) return false;
    return device_.port_.Write(data, count);
  }
  void Close() override { device_.port_.Close(); }

  std::uint64_t stopAt = UINT64_MAX;

 private:
  PhaseDevice& device_;
};

PhaseDevice::PhaseDevice(ScriptedPort& port, VirtualClock& clock, Phase phase, Fault fault)
    : port_(port), clock_(clock), phase_(phase), fault_(fault) {
  port_.onWrite = [this](const Bytes& written) { OnWrite(written); };
}

std::unique_ptr<SerialPort> PhaseDevice::MakePort() {
  auto line = std::make_unique<Line>(*this);
  line_ = line.get();
  return line;
}

Phase PhaseDevice::Classify(const Bytes& written) const {
  if (written == "at\r") return imageDone_ ? Phase::kResetAttention : Phase::kAttention;
  if (written == "!!download2cf\r") return Phase::kDownloadMode;
  if (written == "!!reset\r") return Phase::kReset;
  if (written.rfind("S9", 0) == 0) return Phase::kLastLine;
  const bool same = written == lastLine_;
  return (lineNumber_ == 0 || (lineNumber_ == 1 && same)) ? Phase::kFirstLine : Phase::kMiddleLine;
}

PhaseDevice::Answer PhaseDevice::Healthy(Phase phase, bool firstTime) {
  switch (phase) {
    case Phase::kAttention:
    case Phase::kResetAttention:
    case Phase::kReset:
      return {kOk};
    case Phase::kDownloadMode:
      return {"UPDATE READY\r\n"};
    case Phase::kFirstLine:
      if (firstTime) return {"Sect Erase\r\n", std::string("Sect Write\r\n") + kAck, kEraseMicros};
      return {kAck};
    case Phase::kMiddleLine:
    case Phase::kLastLine:
      return {kAck};
    case Phase::kVerdict:
      return {"", kVerdictSuccess, kVerifyMicros};
  }
  return {};
}

void PhaseDevice::OnWrite(const Bytes& written) {
  const Phase phase = Classify(written);
  if (silent_) return;
  if (IsLine(phase)) {
    if (!inDownloadMode_) {
      port_.Deliver("ERROR\r\n");
      return;
    }
    // A loader that is verifying takes no more lines.
    if (imageDone_) return;
    const bool firstTime = written != lastLine_;
    if (firstTime) {
      ++lineNumber_;
      lastLine_ = written;
    }
    if (Give(phase, Healthy(phase, firstTime), firstTime).find('.') != std::string::npos) {
      acknowledged_.insert(written);
    }
    if (phase == Phase::kLastLine && firstTime && !silent_) {
      imageDone_ = true;
      Give(Phase::kVerdict, Healthy(Phase::kVerdict, true), true);
    }
    return;
  }
  // A loader that refused download mode goes on refusing image lines.
  if (phase == Phase::kDownloadMode) {
    inDownloadMode_ = !(FaultNow(phase) && (fault_ == Fault::kError || fault_ == Fault::kSumError));
  }
  Give(phase, Healthy(phase, true), true);
}

std::string PhaseDevice::Give(Phase phase, Answer answer, bool firstTime) {
  // The part that carries the answer: the later one when there is one.
  std::string& carrier = answer.later.empty() ? answer.now : answer.later;
  if (FaultNow(phase) && (firstTime || fault_ == Fault::kSilence)) {
    const std::uint64_t at = phase == Phase::kVerdict ? kDuringVerdictWaitMicros : 0;
    switch (fault_) {
      case Fault::kSilence:
        silent_ = true;
        return {};
      case Fault::kHangUp:
        port_.Unplug(at);
        return {};
      case Fault::kOperatorStop:
        line_->stopAt = clock_.NowMicros() + at;
        if (at == 0) updateContext.cancelRequested = true;
        break;
      case Fault::kNoise:
        carrier.insert(0, Noise());
        break;
      case Fault::kZeroBytes:
        carrier.insert(0, std::string(2, '\0'));
        break;
      case Fault::kBurst:
        carrier.insert(0, Burst());
        break;
      case Fault::kDoubled:
        if (IsLine(phase)) {
          carrier += kAck;
        } else {
          carrier += carrier;
        }
        break;
      case Fault::kMissing:
        if (IsLine(phase)) {
          carrier.pop_back();  // the "." that ends every line's answer
        } else {
          carrier.clear();
        }
        break;
      case Fault::kError:
        answer = {"ERROR\r\n"};
        if (phase == Phase::kVerdict) answer = {"", "ERROR\r\n", kVerifyMicros};
        break;
      case Fault::kSumError:
        answer = {"SUM ERROR\r\n"};
        if (phase == Phase::kVerdict) answer = {"", "SUM ERROR\r\n", kVerifyMicros};
        break;
      case Fault::kEraseForever:
        answer.later.clear();
        break;
      case Fault::kErrorAfterErase:
        answer.later = "Sect Write\r\nERROR\r\n";
        break;
      case Fault::kDownloadError:
        answer.later = "DOWNLOAD ERROR\r\n";
        break;
      case Fault::kEarlyVerdict:
        answer.laterMicros = kEarlyVerifyMicros;
        break;
      case Fault::kWriteFailure:
      case Fault::kNone:
        break;
    }
  }
  if (phase == Phase::kVerdict && answer.later.find(kVerdictSuccess) != std::string::npos) {
    verdictSuccessSent = true;
  }
  if (!answer.now.empty()) port_.Deliver(answer.now);
  if (!answer.later.empty()) port_.Deliver(answer.later, answer.laterMicros);
  return answer.now + answer.later;
}
