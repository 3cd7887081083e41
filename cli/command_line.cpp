#include "command_line.h"

namespace {

CommandLine Problem(const std::string& text) {
  CommandLine line;
  line.command = Command::kUsageError;
  line.problem = text;
  return line;
}

}  // namespace

const std::vector<OptionHelp>& OptionTable() {
  static const std::vector<OptionHelp> table = {
      {"-q, --quiet", "", "no progress and no notes: only warnings, errors and the result"},
      {"-v, --verbose", "",
       "show the exchange with the device as it happens, on standard error, in the log's words"},
      {"--log", "PATH",
       "make the transfer log at PATH (a file, or a folder to hold Lintor_Log.txt) instead of "
       "Lintor_Log.txt in the current folder"},
      {"--keep-log", "", "keep the log after a successful update too"},
      {"--send-as-is", "", "send an image that no loader takes all the same"},
      {"--names", "", "ports: print only the ports' names, one a line"},
      {"--version", "", "print the version and end"},
      {"-h, --help", "", "show this text and end"},
  };
  return table;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  UpdateOptions& update = line.update;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!option) {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      line.command = Command::kHelp;
      return line;
    } else if (argument == "--version") {
      line.command = Command::kVersion;
      return line;
    } else if (argument == "--send-as-is") {
      update.sendAsIs = true;
    } else if (argument == "--quiet") {
      update.quiet = true;
    } else if (argument == "--verbose") {
      update.verbose = true;
    } else if (argument == "--keep-log") {
      update.keepLog = true;
    } else if (argument == "--names") {
      line.portNamesOnly = true;
    } else if (argument == "--log" || argument.rfind("--log=", 0) == 0) {
      if (argument == "--log") {
        if (i + 1 >= arguments.size()) return Problem("--log needs a PATH");
        update.logPath = arguments[++i];
      } else {
        update.logPath = argument.substr(6);
      }
      if (update.logPath->empty()) return Problem("--log needs a PATH");
    } else if (argument[1] != '-') {
      // Single-letter flags, alone or together: -q, -v, -qv.
      for (std::size_t k = 1; k < argument.size(); ++k) {
        if (argument[k] == 'q') {
          update.quiet = true;
        } else if (argument[k] == 'v') {
          update.verbose = true;
        } else if (argument[k] == 'h') {
          line.command = Command::kHelp;
          return line;
        } else {
          return Problem(std::string("unknown option -") + argument[k]);
        }
      }
    } else {
      return Problem("unknown option " + argument);
    }
  }

  const std::string first = operands.empty() ? std::string() : operands[0];
  if (first == "check") {
    if (operands.size() != 2) return Problem("check takes one IMAGE");
    line.command = Command::kCheck;
    line.checkImage = operands[1];
  } else if (first == "ports") {
    if (operands.size() != 1) return Problem("ports takes no operand");
    line.command = Command::kPorts;
  } else {
    if (operands.size() != 2) return Problem("PORT and IMAGE are needed");
    line.command = Command::kUpdate;
    update.port = operands[0];
    update.image = operands[1];
  }
  if (line.portNamesOnly && line.command != Command::kPorts) {
    return Problem("--names goes with ports");
  }
  return line;
}
