// The protocol's words (protocol.h) as the tests meet them: a log entry as
// the log file holds it, an answer as the device sends it, a command's
// bytes. The tests spell every word from here, never from a literal.
#pragma once

#include <string>

#include "protocol.h"

// An entry as written to the log: ASCII, each line end written CR LF.
inline std::string LogText(const char16_t* entry) {
  std::string text;
  for (; *entry != 0; ++entry) {
    if (*entry == u'\n') text += '\r';
    text += static_cast<char>(*entry);
  }
  return text;
}

// An answer token with the device's line end.
template <std::size_t N>
std::string AnswerText(const char (&token)[N]) {
  return AnswerLineOf(token).text;
}

inline std::string CommandText(const DeviceCommand& command) {
  return std::string(command.text, command.count);
}

inline const std::string kAckText(1, static_cast<char>(kAckByte));
