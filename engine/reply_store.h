// What the device has said during one exchange, kept as zero-terminated text
// for the answer tokens to be searched in. It holds the newest text: when it
// is full the oldest whole lines make room, so an answer behind any amount
// of status text is still found.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

class UpdateContext;

class ReplyStore {
 public:
  // Bytes of text; one zero byte behind them always ends the text.
  static constexpr std::size_t kCapacity = 255;

  // Keeps `byte` at the next position. A stored LF ends a line.
  void Append(std::uint8_t byte);
  // Moves past the next position without keeping anything: a line end the
  // reply rules do not store. The zero left there ends the visible text.
  void SkipLineEnd();

  // True when the text, up to its first zero byte, holds `token`.
  bool Holds(const char* token) const;
  // Writes `header`, then the text up to its first zero byte.
  void Log(UpdateContext& context, const char16_t* header) const;
  const std::uint8_t* Text() const { return bytes_; }
  // The line being received: the bytes since the last line end, kept or
  // skipped, also where a skipped line end hides them from Holds.
  std::string CurrentLine() const;

 private:
  // Frees one position: drops the oldest line, or the oldest byte when the
  // whole store is a single line. A zero byte in what is dropped no longer
  // hides what follows it.
  void MakeRoom();

  std::uint8_t bytes_[kCapacity + 1] = {};
  std::bitset<kCapacity> lineEnds_;  // positions that ended a line
  std::size_t used_ = 0;
};
