// The command line's view of a running update. A snapshot of the update
// record is taken on each tick; its text tells the phase (waiting for "at",
// download mode, erasing, sending with the bar, resending, the verdict,
// the reset). On a terminal the status line is redrawn in place; elsewhere a
// plain line comes at every change of phase and every two seconds between.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "console_output.h"
#include "update_progress.h"

using Milliseconds = std::chrono::milliseconds;

// What a display needs to know of the update at one moment.
struct UpdateSnapshot {
  UpdatePhase phase = UpdatePhase::kIdle;
  std::int32_t step = 0;  // the poll, send or cycle of the phase
  std::int32_t line = 0;  // the line being resent
  std::int32_t linesSent = 0;
  std::int32_t totalLines = 0;
  Milliseconds elapsed{0};  // since the display began
  Milliseconds inPhase{0};  // since the phase began
};

// The update record as it is now; `elapsed` is the display's own time.
UpdateSnapshot TakeSnapshot(Milliseconds elapsed);

// Lines per second over the last few seconds of line time: only the time
// spent sending lines counts, not the erase, the start or the verdict, so
// the estimate of the time left holds from the first lines on.
class RateEstimator {
 public:
  // Called with every snapshot; the time since the previous one counts when
  // the update is sending lines at this one.
  void Add(const UpdateSnapshot& snapshot);
  // Zero until the window spans enough line time to say.
  double LinesPerSecond() const;

 private:
  struct Sample {
    Milliseconds lineTime;
    std::int32_t linesSent;
  };
  std::deque<Sample> samples_;
  Milliseconds lineTime_{0};
  bool started_ = false;
  Milliseconds lastElapsed_{0};
};

// A time as the displays show it: minutes within the hour and seconds, "MM:SS".
std::string MinutesSeconds(Milliseconds time);

// The text of one progress report, with or without the bar.
std::string FormatProgress(const UpdateSnapshot& snapshot, double linesPerSecond, bool withBar);

class ProgressDisplay {
 public:
  explicit ProgressDisplay(ConsoleOutput& console) : console_(console) {}

  // Called on every tick, from one thread at a time.
  void Update(const UpdateSnapshot& snapshot);
  // The last report, once the update has ended; the status line is ended.
  void Finish(const UpdateSnapshot& snapshot);

 private:
  void Show(const UpdateSnapshot& snapshot, bool force);

  ConsoleOutput& console_;
  RateEstimator rate_;
  Milliseconds lastPlain_{-1};
  UpdatePhase lastPhase_ = UpdatePhase::kIdle;
  std::int32_t lastLine_ = 0;
  std::string lastShown_;
};
