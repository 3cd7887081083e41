// Every fault the device can show, at every phase of a whole update, run
// in-process through the shared update sequence (start, worker thread, end)
// over a fake line in virtual time. Each cell asserts the designed outcome,
// a time bound taken from the protocol's limits, no success the device did
// not confirm, nothing left open, and a kept log whose last entries are the
// traffic that ended the update.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"
#include "phase_device.h"
#include "reliability_support.h"
#include "text.h"
#include "wait_limits.h"
#include "whole_update.h"

namespace {

using P = Phase;
using F = Fault;
constexpr auto kReady = StartOutcome::kReady;
constexpr auto kRefused = StartOutcome::kCommandRefused;
constexpr auto kStopped = StartOutcome::kCancelled;

// Log tails.
constexpr char kSuccess[] = "";  // no log: it is deleted
constexpr char kIntervalOver[] = "[INTERVAL OVER]\r\n";
constexpr char kPortLost[] = "[PORT LOST]\r\n";
constexpr char kCancelled[] = "[CANCELLED]\r\n";
constexpr char kWaitCycle[] = "[WAIT 1SEC]\r\n";
constexpr char kDeviceSilent[] = "[DEVICE SILENT]\r\n";
constexpr char kErrorLine[] = "****[RECIEVE_DATA chkbuf]****\r\nERROR\r\r\n";
constexpr char kSumErrorLine[] = "****[RECIEVE_DATA chkbuf]****\r\nSUM ERROR\r\r\n";
constexpr char kEraseNotice[] = "[RCV Sect Erase]\r\n";
constexpr char kDownloadErrorLine[] = "****[RECIEVE_DATA chkbuf2]****\r\nDOWNLOAD ERROR\r";
constexpr char kResetUnanswered[] = "[INTERVAL OVER]\r\n[AT !!RESET SEND ERROR]\r\n";
constexpr char kResetLost[] = "[PORT LOST]\r\n[AT !!RESET SEND ERROR]\r\n";
constexpr char kPortNotWritable[] = "[PORT NOT WRITABLE]\r\n";

// Virtual seconds. A healthy update takes about 8 s; the protocol's waits
// add 60 s (attention handshake), 200 s (erase), 10 s (verdict), and each
// reply scan that the device leaves without an answer its silence limit.
constexpr double kHealthy = 10;
constexpr double kAttentionWait = 60;
constexpr double kVerdictWait = 10;
constexpr double kEraseWait = 200;
constexpr double kIdleScan = kSilenceLimitMicros / 1e6;
constexpr double kLastLineSend = kIdleScan + 0.41;  // with the short line's pause

struct Cell {
  Phase phase;
  Fault fault;
  StartOutcome start;
  TransferResult result;  // when the start was ready
  const char* logTail;
  double withinSeconds;
  double atLeastSeconds = 0;
  bool manyIdleScans = false;  // ten million polls and more
};

std::string CellName(const Cell& c) {
  return std::string(PhaseName(c.phase)) + "_" + FaultName(c.fault);
}
void PrintTo(const Cell& c, std::ostream* os) { *os << CellName(c); }

// Why a cell is what it is, where the rules make it less than obvious:
// - A zero byte ends the visible answer text: an answer behind it is never
//   recognised (only a "." counts whatever comes before it). An answer
//   behind any amount of other text is.
// - Any answer to "!!download2cf" but silence accepts download mode, and any
//   answer to "!!reset" is a reset done.
// - A refused write is an unanswered line, resent and given up; twenty such
//   sends in a row end the stream, one line's ten leave it without verdict.
// - A line whose "." is lost is sent again; for the termination record the
//   device is verifying by then, its verdict falls into that line's reply
//   scan and is lost, so the update fails although the device took it.
const Cell kCells[] = {
    {P::kAttention, F::kSilence, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kHangUp, kRefused, 0, kPortLost, 1},
    {P::kAttention, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kAttention, F::kZeroBytes, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kAttention, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kAttention, F::kMissing, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kError, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kSumError, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kWriteFailure, kRefused, 0, kIntervalOver, kAttentionWait + 1, kAttentionWait},
    {P::kAttention, F::kOperatorStop, kStopped, 0, kCancelled, 1},

    {P::kDownloadMode, F::kSilence, kRefused, 0, kIntervalOver, 1 + kIdleScan + 1, kIdleScan},
    {P::kDownloadMode, F::kHangUp, kRefused, 0, kPortLost, 2},
    {P::kDownloadMode, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kDownloadMode, F::kZeroBytes, kRefused, 0, kIntervalOver, 1 + kIdleScan + 1, kIdleScan},
    {P::kDownloadMode, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kDownloadMode, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kDownloadMode, F::kMissing, kRefused, 0, kIntervalOver, 1 + kIdleScan + 1, kIdleScan},
    {P::kDownloadMode, F::kError, kReady, TR_ERROR, kErrorLine, 2},
    {P::kDownloadMode, F::kSumError, kReady, TR_ERROR, kErrorLine, 2},
    {P::kDownloadMode, F::kWriteFailure, kReady, TR_TIMEOUT, kPortNotWritable, kHealthy},
    {P::kDownloadMode, F::kOperatorStop, kStopped, 0, kCancelled, 2},

    // A device silent from the first line on: two lines idle out ten sends
    // each, and twenty silent sends in a row end the stream.
    {P::kFirstLine, F::kSilence, kReady, TR_TIMEOUT, kDeviceSilent,
     kHealthy + 20 * kLastLineSend, 20 * kIdleScan, true},
    {P::kFirstLine, F::kHangUp, kReady, TR_PORT_LOST, kPortLost, 2},
    {P::kFirstLine, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kFirstLine, F::kZeroBytes, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kFirstLine, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kFirstLine, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kFirstLine, F::kMissing, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kFirstLine, F::kError, kReady, TR_ERROR, kErrorLine, 2},
    {P::kFirstLine, F::kSumError, kReady, TR_SUM_ERROR, kSumErrorLine, 2},
    {P::kFirstLine, F::kEraseForever, kReady, TR_ERASE_TIMEOUT, kEraseNotice, 2 + kEraseWait + 1,
     kEraseWait},
    // The error's line end finds "Sect Erase" still visible after "Sect
    // Write" ended the erase: erasing begins again and only the erase
    // time-out ends the update; the error itself is never seen.
    {P::kFirstLine, F::kErrorAfterErase, kReady, TR_ERASE_TIMEOUT, kEraseNotice,
     2 + kEraseWait + 3, kEraseWait},
    {P::kFirstLine, F::kWriteFailure, kReady, TR_TIMEOUT, kPortNotWritable, kHealthy},
    {P::kFirstLine, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, 2},

    {P::kMiddleLine, F::kSilence, kReady, TR_TIMEOUT, kDeviceSilent,
     kHealthy + 20 * kLastLineSend, 20 * kIdleScan, true},
    {P::kMiddleLine, F::kHangUp, kReady, TR_PORT_LOST, kPortLost, 5},
    {P::kMiddleLine, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kMiddleLine, F::kZeroBytes, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kMiddleLine, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kMiddleLine, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kMiddleLine, F::kMissing, kReady, TR_SUCCESS, kSuccess, kHealthy + kIdleScan, kIdleScan},
    {P::kMiddleLine, F::kError, kReady, TR_ERROR, kErrorLine, 5},
    {P::kMiddleLine, F::kSumError, kReady, TR_SUM_ERROR, kSumErrorLine, 5},
    {P::kMiddleLine, F::kWriteFailure, kReady, TR_TIMEOUT, kPortNotWritable, kHealthy},
    {P::kMiddleLine, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, 5},

    {P::kLastLine, F::kSilence, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle,
     kHealthy + 10 * kLastLineSend + kVerdictWait, 10 * kIdleScan + kVerdictWait, true},
    {P::kLastLine, F::kHangUp, kReady, TR_PORT_LOST, kPortLost, 6},
    {P::kLastLine, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kLastLine, F::kZeroBytes, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kLastLine, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kLastLine, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kLastLine, F::kMissing, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle,
     kHealthy + 10 * kLastLineSend + kVerdictWait, 10 * kIdleScan + kVerdictWait, true},
    {P::kLastLine, F::kError, kReady, TR_ERROR, kErrorLine, 6},
    {P::kLastLine, F::kSumError, kReady, TR_SUM_ERROR, kSumErrorLine, 6},
    {P::kLastLine, F::kWriteFailure, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle,
     kHealthy + 10 * kLastLineSend, kVerdictWait},
    {P::kLastLine, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, 6},

    {P::kVerdict, F::kSilence, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle, kHealthy + kVerdictWait,
     kVerdictWait},
    {P::kVerdict, F::kHangUp, kReady, TR_PORT_LOST, kPortLost, kHealthy},
    {P::kVerdict, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kVerdict, F::kZeroBytes, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle, kHealthy + kVerdictWait,
     kVerdictWait},
    {P::kVerdict, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kVerdict, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kVerdict, F::kMissing, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle, kHealthy + kVerdictWait,
     kVerdictWait},
    {P::kVerdict, F::kError, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle, kHealthy + kVerdictWait,
     kVerdictWait},
    {P::kVerdict, F::kSumError, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle, kHealthy + kVerdictWait,
     kVerdictWait},
    {P::kVerdict, F::kDownloadError, kReady, TR_DOWNLOAD_ERROR, kDownloadErrorLine, kHealthy},
    {P::kVerdict, F::kEarlyVerdict, kReady, TR_NO_SUCCESS_REPLY, kWaitCycle,
     kHealthy + kVerdictWait, kVerdictWait},
    {P::kVerdict, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, kHealthy},

    {P::kResetAttention, F::kSilence, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kHangUp, kReady, TR_RESET_FAILED, kResetLost, kHealthy},
    {P::kResetAttention, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kResetAttention, F::kZeroBytes, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kResetAttention, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kResetAttention, F::kMissing, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kError, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kSumError, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kWriteFailure, kReady, TR_RESET_FAILED, kResetUnanswered,
     kHealthy + kAttentionWait, kAttentionWait},
    {P::kResetAttention, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, kHealthy},

    {P::kReset, F::kSilence, kReady, TR_RESET_FAILED, kResetUnanswered, kHealthy + kIdleScan,
     kIdleScan},
    {P::kReset, F::kHangUp, kReady, TR_RESET_FAILED, kResetLost, kHealthy},
    {P::kReset, F::kNoise, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kZeroBytes, kReady, TR_RESET_FAILED, kResetUnanswered, kHealthy + kIdleScan,
     kIdleScan},
    {P::kReset, F::kBurst, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kDoubled, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kMissing, kReady, TR_RESET_FAILED, kResetUnanswered, kHealthy + kIdleScan,
     kIdleScan},
    {P::kReset, F::kError, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kSumError, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kWriteFailure, kReady, TR_SUCCESS, kSuccess, kHealthy},
    {P::kReset, F::kOperatorStop, kReady, TR_CANCELLED, kCancelled, kHealthy},
};

class FaultMatrixTest : public ::testing::TestWithParam<Cell> {
 protected:
  void SetUp() override {
    WriteFileBytes(scratch.Path() / "fw.mot", kMatrixImage);
    updateContext.imagePath = FromUtf8((scratch.Path() / "fw.mot").u8string());
    updateContext.imageChosen = 1;
    updateContext.clock = &clock;
    updateContext.cancelRequested = false;
  }
  void TearDown() override { ResetUpdateRecord(); }

  ScratchDirectory scratch;
  VirtualClock clock;
  ScriptedPort fake{clock};
};

TEST_P(FaultMatrixTest, EndsAsDesigned) {
  const Cell& c = GetParam();
  if (kSanitizedBuild && c.manyIdleScans) {
    GTEST_SKIP() << "ten million polls and more: in the plain build only";
  }
  PhaseDevice device(fake, clock, c.phase, c.fault);
  updateContext.portHandle = device.MakePort();
  const std::size_t descriptorsBefore = OpenDescriptors();

  const UpdateRun run = RunWholeUpdate(u"COM7");
  const StartOutcome start = run.start;
  const TransferResult result = run.result;
  const double seconds = static_cast<double>(clock.NowMicros()) / 1e6;

  EXPECT_EQ(start, c.start);
  if (c.start == kReady) {
    EXPECT_EQ(result, c.result);
  }
  EXPECT_LE(seconds, c.withinSeconds) << "virtual seconds";
  EXPECT_GE(seconds, c.atLeastSeconds) << "virtual seconds";
  if (run.Succeeded()) {
    EXPECT_TRUE(device.verdictSuccessSent) << "success without the device's verdict";
    EXPECT_EQ(device.ImageLinesTaken(), 3u) << "success without every line taken";
  }

  EXPECT_FALSE(fake.isOpen) << "the port stays open";
  EXPECT_FALSE(updateContext.imageFile.IsOpen());
  EXPECT_FALSE(updateContext.logFile.IsOpen());
  EXPECT_FALSE(static_cast<bool>(workerThread));
  EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << DescribeDescriptors();

  const auto log = scratch.Path() / "Lintor_Log.txt";
  const bool succeeded = run.Succeeded();
  EXPECT_EQ(std::filesystem::exists(log), !succeeded);
  if (!succeeded) {
    const std::string text = ReadFileBytes(log);
    EXPECT_TRUE(EndsWith(text, c.logTail))
        << "the log ends with:\n" << text.substr(text.size() > 300 ? text.size() - 300 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrixTest, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return CellName(info.param); });

}  // namespace
