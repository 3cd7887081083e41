#include "update_sequence.h"

#include <cstdint>

#include "messages.h"
#include "update_context.h"

namespace {

constexpr std::uint8_t kAttention[] = "at\r";
constexpr std::uint8_t kDownloadMode[] = "!!download2cf\r";

}  // namespace

const char16_t* StartFailureMessage(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::kFilesNotPrepared: return kNoImageChosenMessage;
    case StartOutcome::kPortNotOpened: return kPortNotOpenedMessage;
    case StartOutcome::kCommandRefused: return kCommandSendErrorMessage;
    case StartOutcome::kReady: break;
  }
  return nullptr;
}

StartOutcome StartUpdate(const std::function<bool(std::u16string& portName)>& choosePort) {
  UpdateContext& context = updateContext;
  if (!context.PrepareFiles(context.imagePath, context.imageChosen)) {
    return StartOutcome::kFilesNotPrepared;
  }
  if (!choosePort(context.portName) || !context.OpenPort(context.portName)) {
    context.logFile.Close();
    context.imageFile.Close();
    return StartOutcome::kPortNotOpened;
  }
  for (const auto& [command, count] :
       {std::pair{kAttention, sizeof kAttention - 1}, std::pair{kDownloadMode, sizeof kDownloadMode - 1}}) {
    if (IsRefusal(context.SendCommand(command, static_cast<std::uint32_t>(count)))) {
      context.imageFile.Close();
      context.ClosePort();
      context.logFile.Close();
      return StartOutcome::kCommandRefused;
    }
  }
  return StartOutcome::kReady;
}

bool BeginTransfer() {
  transferResult.store(TR_TIMEOUT, std::memory_order_relaxed);
  if (workerThread.Start()) return true;
  updateContext.Log(u"[TRANSFER THREAD NOT STARTED]\n");
  return false;
}

bool TransferHasEnded() {
  if (!workerThread || !workerThread.HasEnded()) return false;
  workerThread.Close();
  updateContext.ClosePort();
  return true;
}

bool CloseUpdateFiles(TransferResult result) {
  UpdateContext& context = updateContext;
  context.logFile.Close();
  const bool removed = result != TR_SUCCESS || CFile::Remove(kLogFileName);
  context.imageFile.Close();
  return removed;
}
