#include "update_report.h"

#include "commands.h"
#include "exit_codes.h"
#include "failure_reasons.h"
#include "serial_ports.h"
#include "text.h"
#include "update_context.h"

void UpdateReport::Error(const std::string& text) {
  if (lines_ != nullptr) lines_->Error(text);
  console_.Line(console_.Err(), "lintor-cli: " + text);
}

void UpdateReport::Note(const std::string& text) {
  if (!options_.quiet) console_.Line(console_.Out(), text);
}

void UpdateReport::ResultLine(Outcome outcome, long number) {
  englishResult_ = EnglishResult(outcome, number);
  console_.Line(console_.Out(), ::ResultLine(outcome, number, japaneseFirst_));
}

void UpdateReport::LogKept() {
  if (lines_ != nullptr) lines_->LogKept(ToUtf8(updateContext.logPath));
  console_.Line(console_.Out(), "log kept: " + ToUtf8(updateContext.logPath));
}

void UpdateReport::ImageProblems(bool refusals) {
  for (const ImageProblem& problem : updateContext.imageCheck.Problems()) {
    if (refusals != problem.refuses) continue;
    console_.Line(console_.Err(), ImageProblemLine(options_.image, problem));
  }
}

void UpdateReport::ImageWarnings() { ImageProblems(false); }

int UpdateReport::StartFailed(StartOutcome outcome) {
  const UpdateContext& context = updateContext;
  const ImageProblem* refusal = context.imageCheck.Refusal();
  long number = 0;
  switch (outcome) {
    case StartOutcome::kNoImageChosen:
    case StartOutcome::kImageUnreadable:
      Error("cannot read the image " + options_.image + ": " +
            ImageProblemText(context.imageFile.OpenError()));
      break;
    case StartOutcome::kImageRefused:
      ImageProblems(true);
      number = refusal != nullptr ? refusal->lineNumber : 0;
      Error("no byte was sent: no loader takes this image (--send-as-is sends it all the same)");
      break;
    case StartOutcome::kLogNotCreated:
      Error("cannot create the log " + ToUtf8(context.logPath) + ": " +
            LogProblemText(context.logFile.OpenError()));
      break;
    case StartOutcome::kPortNotChosen:
    case StartOutcome::kPortNotOpened: {
      const PortError error = context.portHandle->OpenError();
      Error("cannot open " + options_.port + ": " + PortProblemText(error));
      const SystemRoots roots = SystemRoots::FromEnvironment();
      for (const std::string& line : PortOpenAdvice(options_.port, error, roots)) Error(line);
      // The list's entries are indented under its heading, without the name.
      for (const std::string& line : ExistingPortsText(ListSerialPorts(roots))) {
        if (line.rfind("  ", 0) == 0) {
          console_.Line(console_.Err(), line);
        } else {
          Error(line);
        }
      }
      break;
    }
    case StartOutcome::kCommandRefused:
    case StartOutcome::kCancelled:
    case StartOutcome::kReady: break;
  }
  ResultLine(OutcomeOfStart(outcome, number), number);
  // The log exists from the moment the image was found good.
  const bool logMade = outcome != StartOutcome::kNoImageChosen &&
                       outcome != StartOutcome::kImageUnreadable &&
                       outcome != StartOutcome::kLogNotCreated;
  if (logMade) LogKept();
  return ExitCodeForStart(outcome);
}

void UpdateReport::TransferNotStarted() {
  ResultLine(Outcome::kTransferNotStarted, 0);
  LogKept();
}

void UpdateReport::Result(TransferResult result) { ResultLine(OutcomeOfResult(result), result); }

void UpdateReport::LogFate(const TransferEnd& end) {
  if (end.logDeletionFailed) {
    Error("the log could not be deleted: " + ToUtf8(updateContext.logPath));
    if (lines_ != nullptr) lines_->LogKept(ToUtf8(updateContext.logPath));
  } else if (end.logKept) {
    LogKept();
  }
  // The update goes on when a log write fails; the operator learns it here.
  if (end.logIncomplete) Error("warning: the log could not be written completely");
}
