// A device loader played on a ScriptedPort that misbehaves in one way at one
// phase of an update, for the fault matrix. Healthy, it answers as the
// simulated device does: "OK" to "at", "UPDATE READY" to download mode,
// "Sect Erase" to the first line and later "Sect Write" with its ".", a "."
// for every line, its verdict 800 ms after the termination record, and "OK"
// to the reset commands.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "scripted_port.h"
#include "serial_port.h"
#include "virtual_clock.h"

enum class Phase {
  kAttention,       // "at" before download mode
  kDownloadMode,    // "!!download2cf"
  kFirstLine,
  kMiddleLine,
  kLastLine,        // the termination record
  kVerdict,         // the wait for DOWNLOAD SUCCESS
  kResetAttention,  // "at" after the verdict
  kReset,           // "!!reset"
};

enum class Fault {
  kNone,
  kSilence,        // no answer from this phase on
  kHangUp,         // the line is lost (cable pulled)
  kNoise,          // binary noise before the answer
  kZeroBytes,      // zero bytes before the answer
  kBurst,          // more than 255 bytes of chatter before the answer
  kDoubled,        // the acknowledgement, or the answer, comes twice
  kMissing,        // the acknowledgement, or the answer, is lost once
  kError,          // "ERROR" instead of the answer
  kSumError,       // "SUM ERROR" instead of the answer
  kEraseForever,   // "Sect Erase" and never "Sect Write" (first line)
  kErrorAfterErase,  // "ERROR" right behind "Sect Write", in one read (first line)
  kDownloadError,  // the verdict is DOWNLOAD ERROR (verdict)
  kEarlyVerdict,   // the verdict before the host's pause after the last line ends
  kWriteFailure,   // the driver refuses every write from this phase on
  kOperatorStop,   // the operator stops the update (Ctrl-C)
};

const char* PhaseName(Phase phase);
const char* FaultName(Fault fault);

// The image the device expects: a header, one data record, the termination.
extern const char kMatrixImage[];

class PhaseDevice {
 public:
  PhaseDevice(ScriptedPort& port, VirtualClock& clock, Phase phase, Fault fault);

  // The port the engine is given: the fake line, with the writes refused and
  // the stop requested that the fault calls for.
  std::unique_ptr<SerialPort> MakePort();

  // What the device did.
  bool verdictSuccessSent = false;  // a "DOWNLOAD SUCCESS" line went out
  std::size_t ImageLinesTaken() const { return acknowledged_.size(); }

 private:
  class Line;
  struct Answer {
    Answer(std::string at = {}, std::string after = {}, std::uint64_t afterMicros = 0)
        : now(std::move(at)), later(std::move(after)), laterMicros(afterMicros) {}
    std::string now;
    std::string later;  // after `laterMicros`
    std::uint64_t laterMicros;
  };

  Phase Classify(const Bytes& written) const;
  void OnWrite(const Bytes& written);
  Answer Healthy(Phase phase, bool firstTime);
  // Delivers the answer, as the fault changes it; returns what went out.
  std::string Give(Phase phase, Answer answer, bool firstTime);
  bool FaultNow(Phase phase) const { return phase == phase_ && fault_ != Fault::kNone; }

  ScriptedPort& port_;
  VirtualClock& clock_;
  Line* line_ = nullptr;  // owned by whoever holds MakePort's result
  const Phase phase_;
  const Fault fault_;
  bool inDownloadMode_ = false;
  bool imageDone_ = false;
  bool silent_ = false;
  bool writesFail_ = false;
  Bytes lastLine_;
  int lineNumber_ = 0;
  std::set<Bytes> acknowledged_;  // image lines answered with a "."
};
