// The command line's view of a running transfer: on a terminal one line
// redrawn in place (bar, percentage, elapsed time, lines per second and an
// estimate of the time left); elsewhere a plain line now and then, for logs.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

using Milliseconds = std::chrono::milliseconds;

// Lines per second over the last few seconds, so the long pause while the
// device erases does not drag the estimate for the rest of the transfer.
class RateEstimator {
 public:
  void Add(Milliseconds elapsed, std::int32_t linesSent);
  // Zero until the window spans enough time to say.
  double LinesPerSecond() const;

 private:
  struct Sample {
    Milliseconds elapsed;
    std::int32_t linesSent;
  };
  std::deque<Sample> samples_;
};

struct ProgressFigures {
  std::int32_t linesSent = 0;
  std::int32_t totalLines = 0;
  Milliseconds elapsed{0};
  double linesPerSecond = 0;  // 0: not known yet
};

// The text of one progress report, with or without the bar.
std::string FormatProgress(const ProgressFigures& figures, bool withBar);

class ProgressDisplay {
 public:
  ProgressDisplay(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // Called on every tick of the supervising loop.
  void Update(std::int32_t linesSent, std::int32_t totalLines, Milliseconds elapsed);
  // The last report, once the transfer has ended; the terminal line is ended.
  void Finish(std::int32_t linesSent, std::int32_t totalLines, Milliseconds elapsed);

 private:
  void Show(const ProgressFigures& figures);

  std::FILE* out_;
  bool terminal_;
  RateEstimator rate_;
  Milliseconds lastPlain_{-1};
  std::size_t shownWidth_ = 0;
  std::string lastShown_;
};
