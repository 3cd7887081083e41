#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

void Say(const std::u16string& text) { std::printf("%s\n", ToUtf8(text).c_str()); }

void SayLogKept() { std::printf("log kept: %s\n", LogPathForDisplay().c_str()); }

// What the start's check found in the image, as FILE:LINE: text on stderr.
void ReportImageProblems(const std::string& imagePath, bool refusalsOnly) {
  for (const ImageProblem& problem : updateContext.imageCheck.Problems()) {
    if (refusalsOnly != problem.refuses) continue;
    std::fprintf(stderr, "%s:%d: %s%s\n", imagePath.c_str(), problem.lineNumber,
                 problem.refuses ? "" : "warning: ", problem.text.c_str());
  }
}

int ReportStartFailure(StartOutcome outcome, const std::string& imagePath) {
  if (outcome == StartOutcome::kCancelled) {
    Say(ResultMessage(TR_CANCELLED));
    SayLogKept();
    return ExitCodeForStop();
  }
  Say(StartFailureMessage(outcome));
  switch (outcome) {
    case StartOutcome::kImageUnreadable:
      std::printf("cannot read the image %s\n", imagePath.c_str());
      break;
    case StartOutcome::kImageRefused:
      ReportImageProblems(imagePath, true);
      std::printf("no byte was sent: the device cannot take this image (--send-as-is sends it all "
                  "the same)\n");
      SayLogKept();
      break;
    case StartOutcome::kLogNotCreated:
      std::printf("cannot create the log %s\n", LogPathForDisplay().c_str());
      break;
    default:
      SayLogKept();
      break;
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

int RunUpdate(const std::string& port, const std::string& imagePath, bool sendAsIs) {
  UpdateContext& context = updateContext;
  context.imagePath = AbsoluteImagePath(imagePath);
  context.imageChosen = 1;
  context.refuseBadImage = !sendAsIs;
  InstallStopHandler(context.cancelRequested, context.logFile);

  const StartOutcome start = StartUpdate([&](std::u16string& portName) {
    ReportImageProblems(imagePath, false);
    std::printf("%s: %d lines; opening %s\n", imagePath.c_str(), context.totalLines.load(),
                port.c_str());
    std::fflush(stdout);
    portName = FromUtf8(port);
    return true;
  });
  if (start != StartOutcome::kReady) return ReportStartFailure(start, imagePath);

  if (!BeginTransfer()) {
    AbandonTransfer([] { Say(kTransferNotStartedMessage); });
    SayLogKept();
    return ExitCodeForResult(TR_TIMEOUT);
  }

  ProgressDisplay display(stdout, StdoutIsTerminal());
  const auto began = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - began);
  };
  SuperviseTransfer(kTickPeriod, [&] {
    display.Update(context.linesSent.load(std::memory_order_relaxed), context.totalLines.load(),
                   elapsed());
  });
  display.Finish(context.linesSent.load(), context.totalLines.load(), elapsed());

  // As the windows do: the port is closed, then the result is shown, then
  // the log (deleted only after success) and the image are closed.
  const TransferEnd end = FinishTransfer([](TransferResult result) {
    if (const char16_t* message = ResultMessage(result)) {
      Say(message);
    } else {
      std::printf("the transfer ended with the unknown result %d\n", static_cast<int>(result));
    }
  });
  if (end.logDeletionFailed) {
    std::printf("the log could not be deleted: %s\n", LogPathForDisplay().c_str());
  } else if (end.logKept) {
    SayLogKept();
    // The update goes on when a log write fails; the operator learns it here.
    if (end.logIncomplete) std::printf("the log could not be written completely\n");
  }
  return ExitCodeForResult(end.result);
}
