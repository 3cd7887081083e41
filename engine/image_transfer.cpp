#include "image_transfer.h"

#include <initializer_list>
#include <vector>

#include "command_exchange.h"
#include "protocol.h"
#include "reply_store.h"
#include "update_context.h"
#include "wait_limits.h"

namespace {

constexpr std::uint32_t kResendPauseMs = 10;
constexpr std::uint32_t kBeforeResetPauseMs = 1000;

constexpr bool EndsStreaming(TransferResult result) {
  return result == TR_SUM_ERROR || result == TR_ERROR || result == TR_ERASE_TIMEOUT ||
         result == TR_PORT_LOST || result == TR_CANCELLED;
}

// The line's bytes as stored in the file, then CR, LF and a zero byte. Only
// the line and the CR go to the device; the text with CR LF is what the log
// shows. Sized to the line, so a line of any length goes out whole.
void FillSendBuffer(const std::u16string& line, std::vector<std::uint8_t>& buffer) {
  buffer.resize(line.size() + 3);
  for (std::size_t i = 0; i < line.size(); ++i) buffer[i] = static_cast<std::uint8_t>(line[i]);
  buffer[line.size()] = '\r';
  buffer[line.size() + 1] = '\n';
  buffer[line.size() + 2] = 0;
}

// Sends in a row that reached no answer: silence, chatter that completed
// nothing, or a port that did not take the line.
class SilentSends {
 public:
  // False once the limit is reached; the log then says why.
  bool Count(UpdateContext& context, const ExchangeOutcome& outcome) {
    if (outcome.result != TR_TIMEOUT && outcome.written) {
      count_ = 0;
      unwritten_ = 0;
      return true;
    }
    ++count_;
    unwritten_ = outcome.written ? 0 : unwritten_ + 1;
    if (count_ < kSilentSendsLimit) return true;
    context.Log(unwritten_ == count_ ? kPortNotWritableEntry : kDeviceSilentEntry);
    context.FlushLog();
    return false;
  }

 private:
  std::int32_t count_ = 0;
  std::int32_t unwritten_ = 0;  // the last sends that the port did not take
};

// Sends one line until the device has acknowledged it, at most ten times.
// Returns the result that ends the transfer, or TR_SUCCESS to go on.
TransferResult SendLine(UpdateContext& context, const std::vector<std::uint8_t>& buffer,
                        std::int32_t sent, SilentSends& silent) {
  const auto count = static_cast<std::uint32_t>(buffer.size() - 2);
  for (std::int32_t sends = kSendsPerLine; sends > 0;) {
    if (sends < kSendsPerLine) {
      const std::int32_t send = kSendsPerLine - sends + 1;
      if (context.progress.Phase() != UpdatePhase::kResending) {
        context.EnterPhase(UpdatePhase::kResending, send, sent);
      } else {
        context.progress.SetStep(send);
      }
    }
    const ExchangeOutcome outcome = Exchange(context, buffer.data(), count);
    if (EndsStreaming(outcome.result)) return outcome.result;
    if (!silent.Count(context, outcome)) return TR_TIMEOUT;
    // Extra "." bytes do not count towards later lines.
    if (context.linesAcked > sent) context.linesAcked = sent;
    if (context.linesAcked == sent) break;
    --sends;
    if (!context.Pause(kResendPauseMs)) return Cancelled(context);
  }
  if (context.progress.Phase() == UpdatePhase::kResending)
    context.EnterPhase(UpdatePhase::kSending);
  return TR_SUCCESS;
}

TransferResult StreamImage(UpdateContext& context) {
  context.EnterPhase(UpdatePhase::kSending);
  context.Log(kImageSendEntry);
  context.linesSent.store(0, std::memory_order_relaxed);
  std::vector<std::uint8_t> sendBuffer;
  std::int32_t sent = 0;
  SilentSends silent;
  while (context.imageFile.ReadString(context.currentLine)) {
    FillSendBuffer(context.currentLine, sendBuffer);
    context.linesSent.store(++sent, std::memory_order_relaxed);
    // Acknowledgements that ran ahead (a device that answered a line twice)
    // let this line pass unsent.
    if (context.linesAcked == sent) continue;
    const TransferResult result = SendLine(context, sendBuffer, sent, silent);
    if (result != TR_SUCCESS) return result;
  }
  if (context.imageFile.ReadFailed()) {
    // The rest of the image cannot be had: the device must not take what it
    // got so far for the whole image.
    context.Log(kImageReadErrorEntry);
    context.FlushLog();
    return TR_IMAGE_UNREADABLE;
  }
  context.Log(kImageSentEntry);
  return TR_SUCCESS;
}

// Waits for "DOWNLOAD SUCCESS" or "DOWNLOAD ERROR": ten one-second cycles,
// counted anew after every reply line that carries neither, up to a bound.
TransferResult AwaitVerdict(UpdateContext& context) {
  ReadBuffer rcvbuf2 = {};
  ReplyStore chkbuf2;
  bool success = false;
  std::int32_t cycles = 0;
  std::int32_t allCycles = 0;
  TransferResult verdict = TR_SUCCESS;

  auto take = [&](std::uint8_t byte) {
    if (byte != kLineEndByte) {
      chkbuf2.Append(byte);
    } else if (chkbuf2.Holds(kDownloadSuccessToken)) {
      chkbuf2.SkipLineEnd();
      success = true;
      chkbuf2.Log(context, kChkbuf2Entry);
    } else if (chkbuf2.Holds(kDownloadErrorToken)) {
      chkbuf2.Log(context, kChkbuf2Entry);
      verdict = TR_DOWNLOAD_ERROR;
      return false;
    } else {
      chkbuf2.Append(byte);
      cycles = 0;
    }
    return true;
  };

  context.EnterPhase(UpdatePhase::kVerdict, 1);
  for (;;) {
    ++cycles;
    ++allCycles;
    if (success) return TR_SUCCESS;
    context.progress.SetStep(cycles);
    context.Log(kVerdictCycleEntry);
    if (!context.Pause(kVerdictCyclePauseMs)) return Cancelled(context);
    const auto waiting = context.CountWaiting();
    if (!waiting) return PortLost(context);
    if (*waiting > 0) {
      const ReadOutcome read = ReadInPieces(context, *waiting, kRcvbuf2Entry, rcvbuf2, take);
      context.FlushLog();
      switch (read) {
        case ReadOutcome::kPortFailed: return PortLost(context);
        case ReadOutcome::kStopped: return verdict;
        case ReadOutcome::kAllTaken: break;
      }
    }
    if (cycles >= kVerdictCycles) return success ? TR_SUCCESS : TR_NO_SUCCESS_REPLY;
    if (allCycles >= kVerdictCyclesMax && !success) {
      context.Log(kVerdictWaitLimitEntry);
      return TR_NO_SUCCESS_REPLY;
    }
  }
}

// "at\r" then "!!reset\r"; only a refusal of either counts as a failed reset.
TransferResult ResetDevice(UpdateContext& context) {
  context.EnterPhase(UpdatePhase::kResetting);
  if (!context.Pause(kBeforeResetPauseMs)) return Cancelled(context);
  context.Log(kResetEntry);
  for (const DeviceCommand& command : {kAttentionCommand, kResetCommand}) {
    const TransferResult result = context.SendCommand(command.Bytes(), command.count);
    if (result == TR_CANCELLED) return result;
    if (IsRefusal(result)) {
      context.Log(kResetFailedEntry);
      return TR_RESET_FAILED;
    }
  }
  return TR_SUCCESS;
}

}  // namespace

TransferResult SendImage() {
  UpdateContext& context = updateContext;
  TransferResult result = StreamImage(context);
  if (result != TR_SUCCESS) return result;
  result = AwaitVerdict(context);
  if (result != TR_SUCCESS) return result;
  return ResetDevice(context);
}

unsigned long TransferThreadProc(void* /*unused*/) {
  const TransferResult result = SendImage();
  updateContext.EnterPhase(UpdatePhase::kEnded);
  transferResult.store(result, std::memory_order_relaxed);
  return 0;
}
