#include <signal.h>
#include <unistd.h>

#include "console.h"

namespace {

std::atomic<bool>* gCancelRequested = nullptr;

void OnInterrupt(int) {
  if (gCancelRequested != nullptr) gCancelRequested->store(true, std::memory_order_relaxed);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

// Terminals here take UTF-8 as they are.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

void InstallInterruptHandler(std::atomic<bool>& cancelRequested) {
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  gCancelRequested = &cancelRequested;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // The handler is used once; a second Ctrl-C takes the default way out.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}
