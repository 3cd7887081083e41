// lintor-cli: the command-line face of the firmware uploader. The update it
// runs is the windows' update, through the same engine and sequence.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "exit_codes.h"

namespace {

constexpr char kHelp[] = R"(Usage: lintor-cli [options] PORT IMAGE
       lintor-cli check IMAGE

Loads the firmware IMAGE (Motorola S-records, .mot) into the device on PORT:
puts the device into download mode, sends the image line by line with an
acknowledgement for each, waits for the device's verdict, resets it and
reports the outcome with the same texts as the Windows program.

PORT is a device path on Linux (/dev/ttyUSB0) and a COM name on Windows
(COM3). The line runs at 115200 baud, 8N1.

While the update runs, a terminal shows a progress line (bar, percentage,
elapsed time, lines per second, time left); other output gets a plain
progress line every two seconds. Ctrl-C stops the update: the current
exchange with the device ends, the port and files are closed and the log is
kept. A second Ctrl-C ends the program at once.

The transfer log Lintor_Log.txt is made in the current directory. It is
deleted after a successful update and kept after any failure; its full path
is printed then.

lintor-cli check IMAGE reads the image as an update would and reports, by line
number, what a device's loader would reject: a line that is not a good
S-record, a wrong checksum, a line longer than 253 characters, a missing
termination record (S7, S8 or S9). No port is opened.

Options:
  -h, --help   show this text

Exit status:
  0    the update succeeded (check: the image is clean)
  1    check: the image has problems
  2    the image could not be read, or the log could not be created
  3    the port could not be opened
  4    the device did not answer "at" or "!!download2cf"
  10   the device went silent during the transfer, or the transfer could not start
  12   "!!reset" or the "at" before it got no answer
  13   the device answered a line with SUM ERROR
  14   the device answered a line with ERROR
  15   the device's verdict was DOWNLOAD ERROR
  16   no DOWNLOAD SUCCESS came
  17   the device did not finish erasing (Sect Erase time-out)
  19   the port was lost during the update (cable pulled, adapter gone)
  63   the transfer ended with a result this program does not know
  64   usage error
  130  stopped by Ctrl-C

Examples:
  lintor-cli /dev/ttyUSB0 firmware.mot
  lintor-cli COM3 C:\firmware\firmware.mot
  lintor-cli check firmware.mot
)";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "lintor-cli: %s\nUsage: lintor-cli [options] PORT IMAGE\n"
                       "       lintor-cli check IMAGE\nTry lintor-cli --help.\n",
               problem.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const Utf8Console console;
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<std::string> operands;
  bool optionsEnded = false;
  bool sendAsIs = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && (argument == "-h" || argument == "--help")) {
      std::fputs(kHelp, stdout);
      return kExitSuccess;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--send-as-is") {
      sendAsIs = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option " + argument);
    } else {
      operands.push_back(argument);
    }
  }
  if (!operands.empty() && operands[0] == "check") {
    if (operands.size() != 2) return UsageError("check takes one IMAGE");
    return RunCheck(operands[1]);
  }
  if (operands.size() != 2) return UsageError("PORT and IMAGE are needed");
  return RunUpdate(operands[0], operands[1], sendAsIs);
}
