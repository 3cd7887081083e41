#include "exit_codes.h"

#include "console.h"
#include "messages.h"

int ExitCodeForStop() {
  const int signal = StopSignal();
  return signal > 0 ? kExitSignalBase + signal : kExitInterrupted;
}

int ExitCodeForStart(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::kReady: return kExitSuccess;
    case StartOutcome::kNoImageChosen:
    case StartOutcome::kImageUnreadable:
    case StartOutcome::kImageRefused:
    case StartOutcome::kLogNotCreated: return kExitFilesNotPrepared;
    case StartOutcome::kPortNotChosen:
    case StartOutcome::kPortNotOpened: return kExitPortNotOpened;
    case StartOutcome::kCommandRefused: return kExitCommandRefused;
    case StartOutcome::kCancelled: return ExitCodeForStop();
  }
  return kExitCommandRefused;
}

int ExitCodeForResult(TransferResult result) {
  if (result == TR_SUCCESS) return kExitSuccess;
  if (result == TR_CANCELLED) return ExitCodeForStop();
  if (ResultMessage(result) == nullptr) return kExitUnknownResult;
  return kExitTransferBase + result;
}
