#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "update_context.h"
#include "update_record.h"

namespace {

constexpr std::uint8_t kGapUnplug = 0xFE;
constexpr std::uint8_t kGapCancel = 0xFF;
constexpr std::uint8_t kGapSlowFrom = 0x80;
constexpr std::uint64_t kSlowGapStepMicros = 100'000;

std::filesystem::path scratch;

void PortBreach(const std::string& what) { FuzzFailure(what.c_str()); }

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

const std::filesystem::path& Scratch() {
  if (scratch.empty()) {
    // Memory-backed where there is one: a disk file system flushes the log
    // that every run truncates and rewrites, which would dominate the run.
    char inMemory[] = "/dev/shm/lintor-fuzz-XXXXXX";
    char onDisk[] = "/tmp/lintor-fuzz-XXXXXX";
    char* pattern = mkdtemp(inMemory) != nullptr ? inMemory : mkdtemp(onDisk);
    if (pattern == nullptr) FuzzFailure("no scratch directory");
    scratch = pattern;
    std::atexit(RemoveScratch);
  }
  return scratch;
}

}  // namespace

void FuzzFailure(const char* what) {
  char directory[4096] = "?";
  if (getcwd(directory, sizeof directory) == nullptr) directory[0] = 0;
  // The run's log and image stay there to be read.
  std::fprintf(stderr, "fuzz check failed: %s (files of the run in %s)\n", what, directory);
  std::abort();
}

Bytes ScriptReader::Take(std::size_t count) {
  const std::size_t left = Empty() ? 0 : size_ - position_;
  if (count > left) count = left;
  Bytes taken(reinterpret_cast<const char*>(data_ + position_), count);
  position_ += count;
  return taken;
}

PlayedScript PlayScript(ScriptReader& reader, ScriptedPort& port, std::uint64_t startMicros) {
  PlayedScript played;
  std::uint64_t at = startMicros;
  while (!reader.Empty()) {
    const std::uint8_t gap = reader.Byte();
    if (gap == kGapUnplug) {
      if (!played.unplugs) port.UnplugAt(at);
      played.unplugs = true;
      continue;
    }
    if (gap == kGapCancel) {
      if (!played.cancels) port.CancelAt(at, updateContext.cancelRequested);
      played.cancels = true;
      continue;
    }
    at += gap < kGapSlowFrom ? gap : (gap - kGapSlowFrom + 1) * kSlowGapStepMicros;
    port.DeliverAt(reader.Take(reader.Byte()), at);
  }
  played.endMicros = at;
  return played;
}

ScratchScope::ScratchScope() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(Scratch().c_str()) != 0) FuzzFailure("scratch directory not entered");
}

ScratchScope::~ScratchScope() {
  if (fchdir(previous_) != 0) FuzzFailure("starting directory not regained");
  close(previous_);
}

ScriptedPort& FreshUpdateRecord(VirtualClock& clock) {
  SetPortBreachHandler(&PortBreach);
  ScriptedPort& port = ResetUpdateRecord(clock);
  port.skipQuietPolls = true;
  port.closingAck = true;
  LineSettings line;
  port.Open(u"FUZZ", line);
  return port;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) FuzzFailure("scratch file not written");
}

std::string CloseAndReadLog() {
  updateContext.logFile.Close();
  return ReadWholeFile("Lintor_Log.txt");
}

bool HoldsLineWith(const std::string& text, const std::string& token) {
  const auto at = text.find(token);
  return at != std::string::npos && text.find('\n', at + token.size()) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool MimicsEntries(const Bytes& bytes) {
  static const char* const kEntries[] = {
      "****[", "[PORT LOST]", "[CANCELLED]", "[INTERVAL OVER]",   "[AT !!RESET SEND ERROR]",
      "[WAIT", "[SEND_",      "[RCV",        "[END MOTDATA SEND]"};
  for (const char* entry : kEntries) {
    if (bytes.find(entry) != Bytes::npos) return true;
  }
  return false;
}

bool LogsWhole(const Bytes& bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80 && b <= 0x9F) return false;
  }
  return !MimicsEntries(bytes);
}
