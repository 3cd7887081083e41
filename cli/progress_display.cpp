#include "progress_display.h"

#include <cmath>

#include "progress_figures.h"
#include "text.h"

namespace {

constexpr Milliseconds kRateWindow{5000};
constexpr Milliseconds kRateMinimumSpan{1000};
constexpr Milliseconds kPlainInterval{2000};  // between plain reports
constexpr int kBarWidth = 20;                 // characters; the line stays within 80
constexpr double kSecondsPerHour = 3600;

std::string MinutesSeconds(std::int64_t seconds) { return ToUtf8(FormatMinutesSeconds(seconds)); }

std::string TimeLeft(const ProgressFigures& figures) {
  if (figures.linesPerSecond <= 0) return "--:--";
  const double seconds = (figures.totalLines - figures.linesSent) / figures.linesPerSecond;
  if (seconds >= kSecondsPerHour) return ">1 h";
  return MinutesSeconds(static_cast<std::int64_t>(std::ceil(seconds)));
}

}  // namespace

void RateEstimator::Add(Milliseconds elapsed, std::int32_t linesSent) {
  samples_.push_back({elapsed, linesSent});
  while (samples_.size() > 2 && elapsed - samples_[1].elapsed >= kRateWindow) samples_.pop_front();
}

double RateEstimator::LinesPerSecond() const {
  if (samples_.size() < 2) return 0;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const Milliseconds span = last.elapsed - first.elapsed;
  if (span < kRateMinimumSpan) return 0;
  return (last.linesSent - first.linesSent) * 1000.0 / span.count();
}

std::string FormatProgress(const ProgressFigures& figures, bool withBar) {
  const std::int32_t percent = ProgressPercent(figures.linesSent, figures.totalLines);
  std::string text;
  if (withBar) {
    const int filled = percent <= 0 ? 0 : percent >= 100 ? kBarWidth : percent * kBarWidth / 100;
    text += '[' + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
  }
  text += std::to_string(percent) + "% " + std::to_string(figures.linesSent) + "/" +
          std::to_string(figures.totalLines) + " lines  " +
          MinutesSeconds(std::chrono::duration_cast<std::chrono::seconds>(figures.elapsed).count());
  if (figures.totalLines > 0 && figures.linesSent >= figures.totalLines) {
    // The verdict and the reset follow; a falling rate would only mislead.
    text += "  waiting for the device";
    return text;
  }
  char rate[32];
  // Slow rates keep a decimal, so a crawl does not read as a standstill.
  std::snprintf(rate, sizeof rate, figures.linesPerSecond < 10 ? "%.1f" : "%.0f",
                figures.linesPerSecond);
  text += "  " + std::string(figures.linesPerSecond > 0 ? rate : "--") + " lines/s  " +
          TimeLeft(figures) + " left";
  return text;
}

void ProgressDisplay::Show(const ProgressFigures& figures) {
  const std::string text = FormatProgress(figures, terminal_);
  // A log of plain reports gets no line twice.
  if (!terminal_ && text == lastShown_) return;
  lastShown_ = text;
  if (terminal_) {
    // Spaces wipe what a longer earlier report left on the line.
    const std::size_t pad = shownWidth_ > text.size() ? shownWidth_ - text.size() : 0;
    std::fprintf(out_, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
    shownWidth_ = text.size();
  } else {
    std::fprintf(out_, "%s\n", text.c_str());
  }
  std::fflush(out_);
}

void ProgressDisplay::Update(std::int32_t linesSent, std::int32_t totalLines, Milliseconds elapsed) {
  rate_.Add(elapsed, linesSent);
  if (!terminal_) {
    if (lastPlain_.count() >= 0 && elapsed - lastPlain_ < kPlainInterval) return;
    lastPlain_ = elapsed;
  }
  Show({linesSent, totalLines, elapsed, rate_.LinesPerSecond()});
}

void ProgressDisplay::Finish(std::int32_t linesSent, std::int32_t totalLines, Milliseconds elapsed) {
  rate_.Add(elapsed, linesSent);
  Show({linesSent, totalLines, elapsed, rate_.LinesPerSecond()});
  if (terminal_) std::fputs("\n", out_);
  std::fflush(out_);
}
