// Shared pieces of the device conversation: SendCommand itself is a member of
// UpdateContext; the verdict wait of the image transfer reads its answers the
// same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update_context.h"

// A reply buffer holds this many bytes and is read as zero-terminated text;
// its last byte always stays zero, so it carries at most 255 received bytes.
constexpr std::size_t kReplyBufferSize = 256;
constexpr std::uint32_t kReplyBytesMax = kReplyBufferSize - 1;

// True when the zero-terminated `text` holds `token` (case-sensitive).
bool ContainsToken(const std::uint8_t* text, const char* token);

enum class ReadOutcome { kAllTaken, kStopped, kPortFailed };

// Reads the `waiting` bytes that CountWaiting reported, in pieces that fit
// `rcvbuf` (zeroed before each read), and logs each piece under `header`.
// `take` sees every byte in order and returns false to stop early; bytes not
// yet read then stay queued.
template <typename TakeByte>
ReadOutcome ReadInPieces(UpdateContext& context, std::uint32_t waiting, const char16_t* header,
                         std::uint8_t (&rcvbuf)[kReplyBufferSize], TakeByte&& take) {
  while (waiting > 0) {
    const std::uint32_t size = waiting < kReplyBytesMax ? waiting : kReplyBytesMax;
    waiting -= size;
    for (auto& byte : rcvbuf) byte = 0;
    if (!context.ReadWaiting(rcvbuf, size)) return ReadOutcome::kPortFailed;
    context.Log(header);
    context.LogBytes(rcvbuf, size);
    for (std::uint32_t i = 0; i < size; ++i) {
      if (!take(rcvbuf[i])) return ReadOutcome::kStopped;
    }
  }
  return ReadOutcome::kAllTaken;
}

// End an exchange whose port has failed, or that the operator stopped, with
// a log entry that says so.
TransferResult PortLost(UpdateContext& context);
TransferResult Cancelled(UpdateContext& context);
