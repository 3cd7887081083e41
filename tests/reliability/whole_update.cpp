#include "whole_update.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "update_context.h"

namespace {

constexpr auto kHangDeadline = std::chrono::minutes(4);
constexpr auto kTimerPeriod = std::chrono::milliseconds(1);

}  // namespace

UpdateRun RunWholeUpdate(const std::u16string& portName, const std::function<void()>& meanwhile) {
  UpdateRun run;
  run.start = StartUpdate([&](std::u16string& name) {
    name = portName;
    return true;
  });
  if (run.start != StartOutcome::kReady) return run;
  if (meanwhile) meanwhile();
  if (!BeginTransfer()) {
    updateContext.ClosePort();
    CloseUpdateFiles(TR_TIMEOUT);
    run.start = StartOutcome::kFilesNotPrepared;
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
  while (!TransferHasEnded()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "the transfer hangs\n");
      std::abort();
    }
    std::this_thread::sleep_for(kTimerPeriod);
  }
  run.result = transferResult.load();
  CloseUpdateFiles(run.result);
  return run;
}
