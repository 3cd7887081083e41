#include "command_exchange.h"

#include <cstring>

namespace {

constexpr char kAttention[] = "at\r";

constexpr std::uint32_t kAttentionPollPauseMs = 500;
constexpr std::uint32_t kAttentionPolls = 120;
constexpr std::uint32_t kShortPayloadPauseMs = 400;  // for payloads of 4 to 15 bytes
constexpr std::uint32_t kShortPayloadMin = 4;        // bytes
constexpr std::uint32_t kShortPayloadMax = 15;       // bytes
constexpr std::uint32_t kUpdateReadyPauseMs = 200;
constexpr std::uint32_t kSectWritePauseMs = 2000;
constexpr std::uint32_t kErasingPollPauseMs = 200;
constexpr std::int32_t kErasingIdlePolls = 1000;
// A count of polls, not a time: the scan polls back to back while waiting.
constexpr std::int32_t kIdlePolls = 1000000;

constexpr char16_t kChkbufHeader[] = u"****[RECIEVE_DATA chkbuf]****\n";
constexpr char16_t kRcvbufHeader[] = u"****[RECIEVE_DATA rcvbuf]****\n";
constexpr char16_t kIntervalOver[] = u"[INTERVAL OVER]\n";

void LogChkbuf(UpdateContext& context, const std::uint8_t* chkbuf) {
  context.Log(kChkbufHeader);
  context.LogBytes(chkbuf, kReplyBytesMax);
}

// "at\r": a slow poll until the answer so far holds "OK\r\n".
TransferResult AttentionHandshake(UpdateContext& context, const std::uint8_t* payload) {
  std::uint8_t chkbuf[kReplyBufferSize] = {};
  std::uint8_t rcvbuf[kReplyBufferSize] = {};
  std::uint32_t length = 0;
  context.LogBytes(payload, SIZE_MAX);
  for (std::uint32_t attempt = 1;; ++attempt) {
    if (!context.Pause(kAttentionPollPauseMs)) return Cancelled(context);
    const auto waiting = context.CountWaiting();
    if (!waiting) return PortLost(context);
    if (*waiting > 0) {
      const ReadOutcome read = ReadInPieces(context, *waiting, kRcvbufHeader, rcvbuf,
                                            [&](std::uint8_t byte) {
                                              // Past 255 bytes the answer is no longer kept.
                                              if (length < kReplyBytesMax) chkbuf[length++] = byte;
                                              return true;
                                            });
      if (read == ReadOutcome::kPortFailed) return PortLost(context);
      if (ContainsToken(chkbuf, "OK\r\n")) {
        LogChkbuf(context, chkbuf);
        return TR_SUCCESS;
      }
    }
    if (attempt >= kAttentionPolls) break;
  }
  context.Log(kIntervalOver);
  return TR_TIMEOUT;
}

// Every other payload: a tight poll that feeds each received byte through the
// reply rules until an answer completes or fails, or the device stays silent.
class ReplyScan {
 public:
  explicit ReplyScan(UpdateContext& context) : context_(context) {}

  TransferResult Run(const std::uint8_t* payload, std::uint32_t count, bool written) {
    if (count >= kShortPayloadMin && count <= kShortPayloadMax &&
        !context_.Pause(kShortPayloadPauseMs)) {
      return Cancelled(context_);
    }
    if (!written) {
      // A write can fail on a line that still works; only a port that has
      // failed outright ends the exchange as lost.
      return context_.CountWaiting() ? TR_SUCCESS : PortLost(context_);
    }
    context_.LogBytes(payload, SIZE_MAX);

    std::int32_t idlePolls = 0;
    for (;;) {
      ++idlePolls;
      if (state_ == RS_DONE) return TR_SUCCESS;
      if (context_.CancelRequested()) return Cancelled(context_);
      const auto waiting = context_.CountWaiting();
      if (!waiting) return PortLost(context_);
      if (*waiting > 0) {
        idlePolls = 0;
        const ReadOutcome read = ReadInPieces(context_, *waiting, kRcvbufHeader, rcvbuf_,
                                              [this](std::uint8_t byte) { return Take(byte); });
        if (read == ReadOutcome::kPortFailed) return PortLost(context_);
        if (read == ReadOutcome::kStopped) return result_;
      }
      if (state_ == RS_ERASING) {
        if (!context_.Pause(kErasingPollPauseMs)) return Cancelled(context_);
        if (idlePolls == kErasingIdlePolls) return TR_ERASE_TIMEOUT;
      }
      if (idlePolls >= kIdlePolls) break;
    }
    context_.Log(kIntervalOver);
    context_.LogBytes(rcvbuf_, kReplyBytesMax);
    return TR_TIMEOUT;
  }

 private:
  // The reply rules for one received byte; false once the call has a result.
  bool Take(std::uint8_t byte) {
    if (byte == '.') {
      Store(byte);
      ++context_.linesAcked;
      state_ = RS_DONE;
    } else if (byte == '\n') {
      if (!LineEnd()) return false;
    } else {
      Store(byte);
    }
    ++position_;
    return true;
  }

  bool LineEnd() {
    if (Holds("OK")) {
      state_ = RS_DONE;
      LogChkbuf(context_, chkbuf_);
    } else if (Holds("UPDATE READY")) {
      context_.clock->Sleep(kUpdateReadyPauseMs);
      state_ = RS_DONE;
      LogChkbuf(context_, chkbuf_);
    } else if (Holds("Sect Erase") && state_ != RS_ERASING) {
      Store('\n');
      state_ = RS_ERASING;
      LogChkbuf(context_, chkbuf_);
      context_.Log(u"[RCV Sect Erase]\n");
    } else if (Holds("Sect Write") && state_ == RS_ERASING) {
      context_.clock->Sleep(kSectWritePauseMs);
      LogChkbuf(context_, chkbuf_);
      context_.Log(u"[WAIT 2SEC]\n");
      state_ = RS_DONE;
    } else {
      Store('\n');
    }
    // "SUM ERROR" holds "ERROR", so it is asked first.
    if (Holds("SUM ERROR")) {
      LogChkbuf(context_, chkbuf_);
      result_ = TR_SUM_ERROR;
      return false;
    }
    if (Holds("ERROR")) {
      LogChkbuf(context_, chkbuf_);
      result_ = TR_ERROR;
      return false;
    }
    return true;
  }

  // A byte goes to its position; past 255 bytes the answer is no longer kept.
  void Store(std::uint8_t byte) {
    if (position_ < kReplyBytesMax) chkbuf_[position_] = byte;
  }
  bool Holds(const char* token) const { return ContainsToken(chkbuf_, token); }

  UpdateContext& context_;
  std::uint8_t rcvbuf_[kReplyBufferSize] = {};
  std::uint8_t chkbuf_[kReplyBufferSize] = {};
  std::size_t position_ = 0;
  ReplyState state_ = RS_WAITING;
  TransferResult result_ = TR_SUCCESS;
};

}  // namespace

bool ContainsToken(const std::uint8_t* text, const char* token) {
  return std::strstr(reinterpret_cast<const char*>(text), token) != nullptr;
}

TransferResult PortLost(UpdateContext& context) {
  context.Log(u"[PORT LOST]\n");
  return TR_PORT_LOST;
}

TransferResult Cancelled(UpdateContext& context) {
  context.Log(u"[CANCELLED]\n");
  return TR_CANCELLED;
}

TransferResult UpdateContext::SendCommand(const std::uint8_t* payload, std::uint32_t count) {
  Log(u"****[SEND_DATA]****\n");
  const bool written = WritePort(payload, count);
  if (std::strcmp(reinterpret_cast<const char*>(payload), kAttention) == 0) {
    return AttentionHandshake(*this, payload);
  }
  return ReplyScan(*this).Run(payload, count, written);
}
