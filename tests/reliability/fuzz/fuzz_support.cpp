#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "text.h"
#include "update_context.h"
#include "update_record.h"

// A run frees a few KiB at most, so a quarantine of 16 MiB still holds what
// thousands of runs freed and every use after free within one run is caught;
// the default 256 MiB made each allocation land on cold memory, and its page
// faults were a fifth of a reply_scan run.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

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
  // The run's log and image stay there to be read.
  std::fprintf(stderr, "fuzz check failed: %s (files of the run in %s)\n", what,
               scratch.empty() ? "?" : scratch.c_str());
  std::abort();
}

std::string ScratchPath(const char* name) { return (Scratch() / name).string(); }

std::u16string ScratchPath16(const char* name) { return FromUtf8(ScratchPath(name)); }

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

MemoryFile::MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
  if (fd_ < 0) FuzzFailure("no memory file");
  path_ = FromUtf8("/proc/self/fd/" + std::to_string(fd_));
}

void MemoryFile::Fill(const std::uint8_t* data, std::size_t size) const {
  if (ftruncate(fd_, 0) != 0 ||
      (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
    FuzzFailure("memory file not written");
  }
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

RecordReset::~RecordReset() { ResetUpdateRecord(); }

// Plain reads and writes: a stream's own buffer of 8 KiB, made and freed
// for each file, cost more than the file's bytes.
std::string ReadWholeFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info;
  std::string bytes;
  // One more than the size: the read that finds the end needs room too.
  if (fstat(fd, &info) == 0) bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(got + 4096);
    const ssize_t read = ::read(fd, &bytes[got], bytes.size() - got);
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

void WriteWholeFile(const char* path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  while (written && size > 0) {
    const ssize_t put = write(fd, data, size);
    written = put > 0;
    if (written) {
      data += put;
      size -= static_cast<std::size_t>(put);
    }
  }
  if (fd >= 0 && close(fd) != 0) written = false;
  if (!written) FuzzFailure("scratch file not written");
}

std::string CloseAndReadLog() {
  updateContext.logFile.Close();
  static const std::string log = ScratchPath(kLogName);
  return ReadWholeFile(log.c_str());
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
    if (b == 0 || (b >= 0x80 && b <= 0x9F)) return false;
  }
  return !MimicsEntries(bytes);
}
