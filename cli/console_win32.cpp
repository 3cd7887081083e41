#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>

#include "console.h"
#include "text.h"

namespace {

std::atomic<bool>* gCancelRequested = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (gCancelRequested == nullptr) return FALSE;
  // A second press is left to the default handler, which ends the program.
  if (gCancelRequested->exchange(true)) return FALSE;
  return TRUE;
}

struct LocalFreeDeleter {
  void operator()(LPWSTR* p) const { LocalFree(p); }
};

}  // namespace

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  // The narrow arguments went through the ANSI code page and may have lost
  // characters; the wide command line has them all.
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) {
    arguments.push_back(ToUtf8(reinterpret_cast<const char16_t*>(wide.get()[i])));
  }
  return arguments;
}

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

Utf8Console::Utf8Console() : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
Utf8Console::~Utf8Console() {
  std::fflush(stdout);
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

void InstallInterruptHandler(std::atomic<bool>& cancelRequested) {
  gCancelRequested = &cancelRequested;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
