// The device's side of the conversation spelled out by hand, byte for byte,
// as a loader on a real device has them: the commands it acts on and the
// answers it gives. The loader model answers in these words and the tests
// expect them. The host spells the same words in its own header; one test
// holds the two spellings together, so a byte changed on either side fails
// the suite until both agree again.
#pragma once

#include <string>

namespace words {

// Commands the host sends, each ended by a CR alone.
inline constexpr char kAttentionText[] = "at\r";
inline constexpr char kDownloadModeText[] = "!!download2cf\r";
inline constexpr char kResetText[] = "!!reset\r";

// Answer tokens and verdicts, each sent on a line of its own.
inline constexpr char kOkToken[] = "OK";
inline constexpr char kUpdateReadyToken[] = "UPDATE READY";
inline constexpr char kSectEraseToken[] = "Sect Erase";
inline constexpr char kSectWriteToken[] = "Sect Write";
inline constexpr char kSumErrorToken[] = "SUM ERROR";
inline constexpr char kErrorToken[] = "ERROR";
inline constexpr char kDownloadSuccessToken[] = "DOWNLOAD SUCCESS";
inline constexpr char kDownloadErrorToken[] = "DOWNLOAD ERROR";
// How the device ends each answer line.
inline constexpr char kDeviceLineEnd[] = "\r\n";
// One image line taken: a byte of its own, no line end.
inline constexpr char kAckByte = '.';

// An answer as it crosses the wire: the token and the line end.
inline std::string AnswerLine(const char* token) { return std::string(token) + kDeviceLineEnd; }

}  // namespace words
