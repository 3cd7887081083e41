// What the operator asked for on the command line, parsed once for every
// command: the update's choices, the image to check, the port listing.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The choices of one update; a supervisor that runs many fills the same.
struct UpdateOptions {
  std::string port;
  std::string image;
  bool sendAsIs = false;               // an image no loader takes is sent all the same
  bool quiet = false;                  // no progress and no notes
  bool verbose = false;                // the exchange as it happens, on stderr
  bool keepLog = false;                // the log stays after a success too
  std::optional<std::string> logPath;  // a file, or a folder to hold Lintor_Log.txt
};

enum class Command { kUpdate, kCheck, kPorts, kHelp, kVersion, kUsageError };

struct CommandLine {
  Command command = Command::kUsageError;
  UpdateOptions update;
  std::string checkImage;
  bool portNamesOnly = false;  // ports --names
  std::string problem;         // what was wrong, for kUsageError
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The options as --help and the man page list them, in that order.
struct OptionHelp {
  const char* names;     // "-q, --quiet"
  const char* argument;  // "PATH", or empty
  const char* text;
};
const std::vector<OptionHelp>& OptionTable();
