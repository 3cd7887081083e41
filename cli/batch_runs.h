// What a supervisor of many updates knows of each device's update, and how
// it tells them: one row per device, redrawn in place on a terminal (a
// line per phase change elsewhere), the summary table at the end, and the
// JSON record a factory keeps. The processes themselves are the platform's.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "late_answers.h"
#include "progress_display.h"
#include "terminal_width.h"

struct DeviceRun {
  std::string port;
  std::string folder;       // the update's working folder, where its log is made
  bool folderMade = false;  // made for this update, so removed once it is empty
  std::optional<std::string> adapterSerial;
  std::chrono::system_clock::time_point started, ended;
  std::chrono::steady_clock::time_point startedSteady, endedSteady;
  UpdateSnapshot snapshot;
  RateEstimator rate;
  bool finished = false;
  bool resultReported = false;  // its process sent a result line
  int status = -1;              // the update's exit status
  std::string resultText;
  std::optional<std::string> keptLog;
  std::vector<std::string> errors;  // the reasons it sent
  // The image as its update read, checked and sent it; nothing when the
  // update ended before it read the image.
  std::optional<std::string> imageSha256;
  std::optional<AnswerDelayFigures> answers;  // how late its answers came, once told
  int restarts = 0;  // station: times its port came back at once after this success

  bool Succeeded() const { return finished && status == 0; }
  Milliseconds Duration() const;
};

// A folder name for a port: /dev/ttyUSB0 -> ttyUSB0, COM3 -> COM3; anything
// a file name may not hold becomes _.
std::string FolderNameForPort(const std::string& port);

// Whether a port's name matches a station's pattern: * any characters, ?
// one, [0-9] or [!0-9] one of a set; ASCII letters alike in either case
// when `ignoreCase` (COM names).
bool MatchesPortPattern(const std::string& name, const std::string& pattern, bool ignoreCase);

// One device's row: the port padded to `portWidth`, then its progress (with
// the bar on a terminal) or its result.
std::string RowText(const DeviceRun& run, std::size_t portWidth, bool withBar);

// The table printed at the end: port, time and result, a kept log's path
// below its row; then the counts, and what late answers cost and what to
// change.
std::vector<std::string> SummaryLines(const std::vector<DeviceRun>& runs);

// The exit status of a batch or a station: 0 when every update succeeded,
// 128 plus the signal when the operator stopped updates under way, else
// the status of its own for "some failed".
int BatchExitStatus(const std::vector<DeviceRun>& runs, int stopSignal);

// The record of one device's update, a JSON object on one line.
std::string ReportLine(const DeviceRun& run, const std::string& imagePath);
// "2026-12-16T10:32:12.345Z"
std::string IsoUtc(std::chrono::system_clock::time_point time);
// A JSON string literal, quotes included; bytes that are not UTF-8 become
// U+FFFD.
std::string JsonString(const std::string& text);

// The rows on a terminal: drawn once, then each redraw goes back up and
// rewrites only the rows that changed, so nothing flickers. Rows are cut to
// the terminal's width so that none wraps and the count of lines holds.
// `columns` is the width now (0: not known), asked at each redraw since the
// terminal may have been resized.
class RowScreen {
 public:
  explicit RowScreen(std::FILE* out);
  void Show(const std::vector<std::string>& rows, int columns);
  // A line on `stream` (the same terminal) where the first row was; the
  // next Show draws the rows below it.
  void Above(std::FILE* stream, const std::string& text);

 private:
  std::FILE* out_;
  TerminalWidth width_;
  std::vector<std::string> shown_;
};
