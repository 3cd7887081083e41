// Windows: many devices from one command are not there yet. Each device can
// be updated by a lintor-cli of its own meanwhile; the commands say so
// rather than pretend.
#include <cstdio>

#include "commands.h"
#include "exit_codes.h"

namespace {

int NotHere(const char* command) {
  std::fprintf(stderr,
               "lintor-cli: %s is not available on Windows yet; update each device with a "
               "lintor-cli of its own (lintor-cli COMn IMAGE)\n",
               command);
  return kExitUsage;
}

}  // namespace

int RunBatch(const BatchOptions&) { return NotHere("batch"); }

int RunStation(const BatchOptions&) { return NotHere("station"); }

int RunSupervisedUpdate(const UpdateOptions&, long long) { return NotHere("--progress-fd"); }
