#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "messages.h"
#include "progress_display.h"
#include "text.h"
#include "update_context.h"
#include "update_sequence.h"

namespace {

// How often the transfer is looked at, as the progress window's timer does.
constexpr std::chrono::milliseconds kTickPeriod{100};

void Say(const char16_t* text) { std::printf("%s\n", ToUtf8(text).c_str()); }

void SayLogKept() { std::printf("log kept: %s\n", LogPathForDisplay().c_str()); }

// Why the image or the log could not be prepared; the message the windows
// show names only the image.
void ExplainFilesNotPrepared(const std::string& imagePath) {
  CStdioFile image;
  if (!image.Open(updateContext.imagePath, CStdioFile::OpenMode::kRead)) {
    std::printf("cannot read the image %s\n", imagePath.c_str());
  } else {
    std::printf("cannot create the log %s\n", LogPathForDisplay().c_str());
  }
}

int ReportStartFailure(StartOutcome outcome, const std::string& imagePath) {
  if (updateContext.CancelRequested()) {
    Say(ResultMessage(TR_CANCELLED));
    if (outcome != StartOutcome::kFilesNotPrepared) SayLogKept();
    return kExitInterrupted;
  }
  Say(StartFailureMessage(outcome));
  if (outcome == StartOutcome::kFilesNotPrepared) {
    ExplainFilesNotPrepared(imagePath);
  } else {
    SayLogKept();
  }
  return ExitCodeForStart(outcome);
}

}  // namespace

std::u16string AbsoluteImagePath(const std::string& utf8Path) {
  namespace fs = std::filesystem;
  const fs::path given = fs::u8path(utf8Path);
  std::error_code error;
  const fs::path absolute = fs::absolute(given, error);
  return (error ? given : absolute).u16string();
}

std::string LogPathForDisplay() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  const fs::path log = fs::path(kLogFileName);
  return (error ? log : here / log).u8string();
}

int RunUpdate(const std::string& port, const std::string& imagePath) {
  UpdateContext& context = updateContext;
  context.imagePath = AbsoluteImagePath(imagePath);
  context.imageChosen = 1;
  InstallInterruptHandler(context.cancelRequested);

  const StartOutcome start = StartUpdate([&](std::u16string& portName) {
    std::printf("%s: %d lines; opening %s\n", imagePath.c_str(), context.totalLines.load(),
                port.c_str());
    std::fflush(stdout);
    portName = FromUtf8(port);
    return true;
  });
  if (start != StartOutcome::kReady) return ReportStartFailure(start, imagePath);

  if (!BeginTransfer()) {
    context.ClosePort();
    Say(kTransferNotStartedMessage);
    CloseUpdateFiles(TR_TIMEOUT);
    SayLogKept();
    return ExitCodeForResult(TR_TIMEOUT);
  }

  ProgressDisplay display(stdout, StdoutIsTerminal());
  const auto began = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - began);
  };
  auto nextTick = began + kTickPeriod;
  while (!TransferHasEnded()) {
    std::this_thread::sleep_until(nextTick);
    // A loop that fell behind (the machine slept) starts its ticks afresh.
    nextTick = std::max(nextTick + kTickPeriod, std::chrono::steady_clock::now());
    display.Update(context.linesSent.load(std::memory_order_relaxed), context.totalLines.load(),
                   elapsed());
  }
  display.Finish(context.linesSent.load(), context.totalLines.load(), elapsed());

  // As the windows do: the port is closed, then the result is shown, then
  // the log (deleted only after success) and the image are closed.
  const TransferResult result = transferResult.load();
  if (const char16_t* message = ResultMessage(result)) {
    Say(message);
  } else {
    std::printf("the transfer ended with the unknown result %d\n", static_cast<int>(result));
  }
  const bool logRemoved = CloseUpdateFiles(result);
  if (result != TR_SUCCESS) {
    SayLogKept();
    // The update goes on when a log write fails; the operator learns it here.
    if (context.logFile.WriteFailed()) std::printf("the log could not be written completely\n");
  } else if (!logRemoved) {
    std::printf("the log could not be deleted: %s\n", LogPathForDisplay().c_str());
  }
  return ExitCodeForResult(result);
}
