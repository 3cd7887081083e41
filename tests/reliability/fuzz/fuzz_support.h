// What every engine fuzz target shares: reading its input as a device
// script, a fresh process-wide update record per run, and the log's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scripted_port.h"
#include "virtual_clock.h"

// Stops the run as a crash, with a reason libFuzzer prints. The scripted
// port's breaches end here too.
[[noreturn]] void FuzzFailure(const char* what);
#define FUZZ_CHECK(condition)                  \
  do {                                         \
    if (!(condition)) FuzzFailure(#condition); \
  } while (false)

// The fuzz input, read front to back; past its end every byte reads as 0.
class ScriptReader {
 public:
  ScriptReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  Bytes Take(std::size_t count);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// The rest of the input as a device script of records [gap][length][bytes].
// A gap below 0x80 is that many microseconds (a few polls of a tight loop);
// 0x80 to 0xFD is (gap - 0x7F) tenths of a second; 0xFE loses the line and
// 0xFF stops the update at that moment, neither followed by a length.
struct PlayedScript {
  bool unplugs = false;
  bool cancels = false;
  std::uint64_t endMicros = 0;  // when the last record lands
};
PlayedScript PlayScript(ScriptReader& reader, ScriptedPort& port, std::uint64_t startMicros);

// Holds the process in a scratch directory of its own while one input runs,
// so the log and the image land there; libFuzzer's own paths, given relative
// to where it was started, resolve as usual between inputs.
class ScratchScope {
 public:
  ScratchScope();
  ~ScratchScope();
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;

 private:
  int previous_;  // a descriptor of the directory to return to
};

// Puts the record back as a program starts with it (ResetUpdateRecord),
// with a fresh scripted port, open, that keeps every run short: it skips
// quiet polls and gives a closing "." once the script is spent.
ScriptedPort& FreshUpdateRecord(VirtualClock& clock);

// Closes the log and returns its bytes.
std::string CloseAndReadLog();
std::string ReadWholeFile(const char* path);
void WriteWholeFile(const char* path, const std::uint8_t* data, std::size_t size);

// Whether `text` holds `token` followed, anywhere later, by an LF: an answer
// line the device completed.
bool HoldsLineWith(const std::string& text, const std::string& token);
bool EndsWith(const std::string& text, const std::string& tail);
// Device bytes that look like one of the engine's own log entries make the
// log's tail ambiguous; runs with such bytes skip their tail checks.
bool MimicsEntries(const Bytes& bytes);
// Whether every entry made from `bytes` reaches the log whole: no byte that
// the code page turns into a character above U+00FF (which cuts an entry
// short by design) and nothing that mimics an entry.
bool LogsWhole(const Bytes& bytes);
