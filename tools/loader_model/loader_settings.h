// How the simulated loader behaves: its timings and the faults to inject.
// Image lines are numbered from 1 in the order the device first sees them; a
// line sent again is still the same line.
#pragma once

#include <chrono>
#include <cstdint>

enum class VerdictMode {
  kJudge,          // DOWNLOAD SUCCESS, or DOWNLOAD ERROR when the image is bad
  kDownloadError,  // DOWNLOAD ERROR whatever came
  kNone,           // no verdict at all
};

struct LoaderSettings {
  // From the first record to "Sect Write": erasing the flash.
  std::chrono::milliseconds eraseTime{1500};
  // From the termination record to the verdict: checking the written image.
  // A verdict within the host's 400 ms pause after a short line arrives in
  // the same read as the line's "."; a real loader usually answers later.
  std::chrono::milliseconds verifyTime{800};
  bool eraseForever = false;  // "Sect Erase" but never "Sect Write"
  VerdictMode verdict = VerdictMode::kJudge;

  // Commands the device stays silent to.
  bool ignoreAt = false;
  bool ignoreAtAfterDownload = false;
  bool ignoreDownload = false;
  bool ignoreReset = false;

  // Faults at one image line; 0 is off.
  std::int32_t dropAckLine = 0;   // the line is taken but its "." is lost ...
  std::int32_t dropAckTimes = 1;  // ... this many times it is sent
  std::int32_t doubleAckLine = 0;
  std::int32_t errorLine = 0;     // answered "ERROR" instead of taken
  std::int32_t sumErrorLine = 0;  // answered "SUM ERROR" whatever its checksum
  std::int32_t silentLine = 0;    // from this line on the device answers nothing
  std::int32_t hangupLine = 0;    // the line drops: the cable is pulled
  std::int32_t burstLine = 0;     // more than 255 bytes of chatter before the "."
  std::int32_t noiseLine = 0;     // zero bytes and binary noise before the "."
  // From this line on the device prints status text and answers nothing.
  std::int32_t babbleLine = 0;
  // The device reads nothing from this line on: the host's writes stall, as
  // behind a far end that holds its flow control off.
  std::int32_t stopReadingLine = 0;

  // Status text in place of the verdict, for ever.
  bool babbleInsteadOfVerdict = false;
  // Status lines printed at once before the verdict.
  std::int32_t statusLinesBeforeVerdict = 0;
  // How often a babbling device prints a status line.
  std::chrono::milliseconds babbleInterval{500};
};
