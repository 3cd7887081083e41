// What lintor-cli's exit status tells the script that ran it: the codes, and
// the one table of them from which --help, the man page and the table in
// docs/command-line.md are made (a test holds the page to it).
#pragma once

#include <vector>

#include "transfer_result.h"
#include "update_sequence.h"

constexpr int kExitSuccess = 0;
constexpr int kExitCheckProblems = 1;     // check: the image has lines a loader rejects
constexpr int kExitFilesNotPrepared = 2;  // the image or the log could not be prepared
constexpr int kExitPortNotOpened = 3;
constexpr int kExitCommandRefused = 4;  // "at" or "!!download2cf" got no answer
constexpr int kExitSomeFailed = 5;      // batch, station: one device's update or more failed
constexpr int kExitTransferBase = 10;   // plus the transfer's result code
constexpr int kExitUnknownResult = 63;  // a result code without a message
constexpr int kExitUsage = 64;
constexpr int kExitInterrupted = 130;  // Ctrl-C, as shells report SIGINT

struct ExitStatusRow {
  int status;
  const char* meaning;
};

// Every status the program can end with, in ascending order.
const std::vector<ExitStatusRow>& ExitStatusTable();

// The status for a stop the operator asked for: 128 plus the signal.
int ExitCodeForStop();
// The status for a start that did not reach the transfer.
int ExitCodeForStart(StartOutcome outcome);
// The status for a transfer's result: 0 for success, 128 plus the signal
// when stopped by the operator (130 for Ctrl-C), 10 plus the code for every
// other result that has a message.
int ExitCodeForResult(TransferResult result);
