#include "exit_codes.h"

#include "messages.h"

int ExitCodeForStart(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::kReady: return kExitSuccess;
    case StartOutcome::kFilesNotPrepared: return kExitFilesNotPrepared;
    case StartOutcome::kPortNotOpened: return kExitPortNotOpened;
    case StartOutcome::kCommandRefused: return kExitCommandRefused;
  }
  return kExitCommandRefused;
}

int ExitCodeForResult(TransferResult result) {
  if (result == TR_SUCCESS) return kExitSuccess;
  if (result == TR_CANCELLED) return kExitInterrupted;
  if (ResultMessage(result) == nullptr) return kExitUnknownResult;
  return kExitTransferBase + result;
}
