#include "stdio_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;   // bytes
constexpr std::size_t kWriteChunk = 4 * 1024;   // bytes held before they go to disk
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

}  // namespace

bool CStdioFile::Open(const std::u16string& path, OpenMode mode) {
  Close();
  buffer_.clear();
  position_ = 0;
  atEnd_ = false;
  readFailed_ = false;
  writeFailed_ = false;
  writing_ = mode == OpenMode::kCreateWrite;
  return file_.Open(path, mode == OpenMode::kRead ? RawFile::Mode::kReadShared
                                                  : RawFile::Mode::kCreateExclusive);
}

// Keeps the unread bytes and appends the next chunk of the file after them.
bool CStdioFile::Refill() {
  if (atEnd_ || !file_.IsOpen()) return false;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kReadChunk);
  const std::ptrdiff_t got = file_.Read(buffer_.data() + kept, kReadChunk);
  buffer_.resize(kept + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
  if (got <= 0) {
    readFailed_ = readFailed_ || got < 0;
    atEnd_ = true;
    return false;
  }
  return true;
}

bool CStdioFile::ReadString(std::u16string& line) {
  line.clear();
  for (;;) {
    if (position_ == buffer_.size() && !Refill()) return !line.empty();
    // Take the plain bytes of the line in one go.
    const std::uint8_t* const begin = buffer_.data() + position_;
    const std::uint8_t* const end = buffer_.data() + buffer_.size();
    const std::uint8_t* stop = begin;
    while (stop != end && *stop != kLF && *stop != kCR && *stop != kCtrlZ) ++stop;
    line.append(begin, stop);
    position_ += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;

    switch (*stop) {
      case kLF:
        ++position_;
        return true;
      case kCtrlZ:
        // Nothing after a Ctrl-Z is ever read.
        atEnd_ = true;
        buffer_.resize(position_);
        return !line.empty();
      default:  // CR: a line end only when LF follows
        if (position_ + 1 == buffer_.size()) Refill();
        if (position_ + 1 < buffer_.size() && buffer_[position_ + 1] == kLF) {
          position_ += 2;
          return true;
        }
        line += static_cast<char16_t>(kCR);
        ++position_;
    }
  }
}

bool CStdioFile::SeekToBegin() {
  buffer_.clear();
  position_ = 0;
  atEnd_ = false;
  return file_.SeekToBegin();
}

void CStdioFile::WriteString(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c > 0xFF) break;
    if (c == u'\n') buffer_.push_back(kCR);
    buffer_.push_back(static_cast<std::uint8_t>(c));
  }
  if (buffer_.size() >= kWriteChunk) Flush();
}

void CStdioFile::Flush() {
  if (!buffer_.empty() && file_.IsOpen() && !file_.Write(buffer_.data(), buffer_.size())) {
    writeFailed_ = true;
  }
  buffer_.clear();
}

void CStdioFile::Close() {
  if (!file_.IsOpen()) return;
  if (writing_) Flush();
  buffer_.clear();
  position_ = 0;
  file_.Close();
}
