#include "console_output.h"

namespace {

// Without its width a terminal is taken as the classic 80 columns.
constexpr std::size_t kDefaultColumns = 80;

}  // namespace

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err, bool statusInPlace, int columns)
    : out_(out),
      err_(err),
      inPlace_(statusInPlace),
      columns_(columns > 0 ? static_cast<std::size_t>(columns) : kDefaultColumns) {}

void ConsoleOutput::ClearStatus() {
  if (shownWidth_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(shownWidth_, ' ').c_str());
  std::fflush(out_);
  shownWidth_ = 0;
}

void ConsoleOutput::DrawStatus() {
  if (status_.empty()) return;
  // One column short of the width, so the terminal never wraps the line.
  std::string shown = status_.substr(0, columns_ - 1);
  const std::size_t pad = shownWidth_ > shown.size() ? shownWidth_ - shown.size() : 0;
  std::fprintf(out_, "\r%s%s", shown.c_str(), std::string(pad, ' ').c_str());
  if (pad > 0) std::fprintf(out_, "\r%s", shown.c_str());
  std::fflush(out_);
  shownWidth_ = shown.size();
}

void ConsoleOutput::ShowStatus(const std::string& text) {
  if (!inPlace_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  status_ = text;
  DrawStatus();
}

void ConsoleOutput::Line(std::FILE* stream, const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ClearStatus();
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
  DrawStatus();
}

void ConsoleOutput::EndStatus() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (shownWidth_ > 0) {
    std::fputs("\n", out_);
    std::fflush(out_);
  }
  shownWidth_ = 0;
  status_.clear();
}
