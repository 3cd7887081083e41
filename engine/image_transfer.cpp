#include "image_transfer.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "command_exchange.h"
#include "update_context.h"

namespace {

constexpr std::int32_t kSendsPerLine = 10;
// A device that has not said a thing through two whole lines' worth of
// sends has stopped: going on would wait out every remaining line ten times,
// hours for a real image. One line may go unanswered and the stream go on.
constexpr std::int32_t kSilentSendsLimit = 2 * kSendsPerLine;
constexpr std::uint32_t kResendPauseMs = 10;
constexpr std::uint32_t kVerdictCyclePauseMs = 1000;
constexpr std::int32_t kVerdictCycles = 10;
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

// Sends one line until the device has acknowledged it, at most ten times.
// `silentSends` counts the sends in a row that met only silence. Returns the
// result that ends the transfer, or TR_SUCCESS to go on.
TransferResult SendLine(UpdateContext& context, const std::vector<std::uint8_t>& buffer,
                        std::int32_t sent, std::int32_t& silentSends) {
  const auto count = static_cast<std::uint32_t>(buffer.size() - 2);
  for (std::int32_t sends = kSendsPerLine; sends > 0;) {
    const TransferResult result = context.SendCommand(buffer.data(), count);
    if (EndsStreaming(result)) return result;
    silentSends = result == TR_TIMEOUT ? silentSends + 1 : 0;
    if (silentSends == kSilentSendsLimit) {
      context.Log(u"[DEVICE SILENT]\n");
      return TR_TIMEOUT;
    }
    // Extra "." bytes do not count towards later lines.
    if (context.linesAcked > sent) context.linesAcked = sent;
    if (context.linesAcked == sent) break;
    --sends;
    if (!context.Pause(kResendPauseMs)) return Cancelled(context);
  }
  return TR_SUCCESS;
}

TransferResult StreamImage(UpdateContext& context) {
  context.Log(u"****MOT_DATA_SEND***\n");
  context.linesSent.store(0, std::memory_order_relaxed);
  std::vector<std::uint8_t> sendBuffer;
  std::int32_t sent = 0;
  std::int32_t silentSends = 0;
  while (context.imageFile.ReadString(context.currentLine)) {
    FillSendBuffer(context.currentLine, sendBuffer);
    context.linesSent.store(++sent, std::memory_order_relaxed);
    // Acknowledgements that ran ahead (a device that answered a line twice)
    // let this line pass unsent.
    if (context.linesAcked == sent) continue;
    const TransferResult result = SendLine(context, sendBuffer, sent, silentSends);
    if (result != TR_SUCCESS) return result;
  }
  context.Log(u"[END MOTDATA SEND]\n");
  return TR_SUCCESS;
}

// Waits for "DOWNLOAD SUCCESS" or "DOWNLOAD ERROR": ten one-second cycles,
// counted anew after every reply line that carries neither.
TransferResult AwaitVerdict(UpdateContext& context) {
  std::uint8_t rcvbuf2[kReplyBufferSize] = {};
  std::uint8_t chkbuf2[kReplyBufferSize] = {};
  std::size_t position = 0;
  bool success = false;
  std::int32_t cycles = 0;
  TransferResult verdict = TR_SUCCESS;

  auto logChkbuf2 = [&] {
    context.Log(u"****[RECIEVE_DATA chkbuf2]****\n");
    context.LogBytes(chkbuf2, kReplyBytesMax);
  };
  // Past 255 bytes the text is no longer kept.
  auto store = [&](std::uint8_t byte) {
    if (position < kReplyBytesMax) chkbuf2[position] = byte;
  };
  auto take = [&](std::uint8_t byte) {
    if (byte != '\n') {
      store(byte);
    } else if (ContainsToken(chkbuf2, "DOWNLOAD SUCCESS")) {
      success = true;
      logChkbuf2();
    } else if (ContainsToken(chkbuf2, "DOWNLOAD ERROR")) {
      logChkbuf2();
      verdict = TR_DOWNLOAD_ERROR;
      return false;
    } else {
      store(byte);
      cycles = 0;
    }
    ++position;
    return true;
  };

  for (;;) {
    ++cycles;
    if (success) return TR_SUCCESS;
    context.Log(u"[WAIT 1SEC]\n");
    if (!context.Pause(kVerdictCyclePauseMs)) return Cancelled(context);
    const auto waiting = context.CountWaiting();
    if (!waiting) return PortLost(context);
    if (*waiting > 0) {
      switch (ReadInPieces(context, *waiting, u"****[RECIEVE_DATA rcvbuf2]****\n", rcvbuf2, take)) {
        case ReadOutcome::kPortFailed: return PortLost(context);
        case ReadOutcome::kStopped: return verdict;
        case ReadOutcome::kAllTaken: break;
      }
    }
    if (cycles >= kVerdictCycles) return success ? TR_SUCCESS : TR_NO_SUCCESS_REPLY;
  }
}

// "at\r" then "!!reset\r"; only a refusal of either counts as a failed reset.
TransferResult ResetDevice(UpdateContext& context) {
  if (!context.Pause(kBeforeResetPauseMs)) return Cancelled(context);
  context.Log(u"[SEND_!!RESET]\n");
  static constexpr std::uint8_t kAttention[] = "at\r";
  static constexpr std::uint8_t kReset[] = "!!reset\r";
  for (const auto& [command, count] : {std::pair{kAttention, 3u}, std::pair{kReset, 8u}}) {
    const TransferResult result = context.SendCommand(command, count);
    if (result == TR_CANCELLED) return result;
    if (IsRefusal(result)) {
      context.Log(u"[AT !!RESET SEND ERROR]\n");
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
  transferResult.store(SendImage(), std::memory_order_relaxed);
  return 0;
}
