// Result codes of one exchange with the device and of a whole transfer.
#pragma once

#include <cstdint>

// Signed 32-bit, because the codes travel as plain words between threads and
// out of the program as exit statuses.
using TransferResult = std::int32_t;

constexpr TransferResult TR_TIMEOUT = 0;
constexpr TransferResult TR_SUCCESS = 1;
constexpr TransferResult TR_RESET_FAILED = 2;
constexpr TransferResult TR_SUM_ERROR = 3;
constexpr TransferResult TR_ERROR = 4;
constexpr TransferResult TR_DOWNLOAD_ERROR = 5;
constexpr TransferResult TR_NO_SUCCESS_REPLY = 6;
constexpr TransferResult TR_ERASE_TIMEOUT = 7;
// The line to the device itself failed (adapter pulled, cable cut): the
// device's loader never answered, so nothing it said can be trusted. 8 stays
// unassigned, so that an unknown code still reads as unknown.
constexpr TransferResult TR_PORT_LOST = 9;
// The operator stopped the update (the command line's Ctrl-C).
constexpr TransferResult TR_CANCELLED = 10;
// The image could not be read to its end while it was being sent; no line
// was sent cut short.
constexpr TransferResult TR_IMAGE_UNREADABLE = 11;
// The image's file no longer held the bytes the start counted and checked:
// the transfer stopped before the image's end reached the device.
constexpr TransferResult TR_IMAGE_CHANGED = 12;

// A download-mode or reset command counts as refused only on these; every
// answer the device gave, even an error line, counts as accepted.
constexpr bool IsRefusal(TransferResult result) {
  return result == TR_TIMEOUT || result == TR_PORT_LOST || result == TR_CANCELLED;
}

// State of one reply scan.
enum ReplyState : std::uint8_t { RS_WAITING = 0, RS_DONE = 1, RS_ERASING = 2 };
