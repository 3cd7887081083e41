// The order of one whole update, written once for every front end: what is
// opened and closed when, around the transfer that runs on the worker thread.
#pragma once

#include <functional>
#include <string>

#include "transfer_result.h"

enum class StartOutcome {
  kReady,             // files, port and download mode ready; nothing was closed
  kFilesNotPrepared,  // no image chosen, image unreadable, or the log not creatable
  kPortNotOpened,     // no port chosen, or it cannot be opened; files closed again
  kCommandRefused,    // a download-mode command was refused; all closed again
};

// The message for a failed start; null for kReady.
const char16_t* StartFailureMessage(StartOutcome outcome);

// Prepares the image and the log, opens the port and puts the device into
// download mode, on the calling thread. `choosePort` is asked for the port
// once the files are ready and returns false when none is chosen. Every
// failure closes what this opened before it returns.
StartOutcome StartUpdate(const std::function<bool(std::u16string& portName)>& choosePort);

// Starts the worker on a prepared update. False when no thread could be made:
// the caller then closes the port, tells the operator and calls CloseUpdateFiles.
bool BeginTransfer();

// Polls the worker without waiting. Once it has ended: releases its handle and
// closes the port, and returns true; transferResult is then final.
bool TransferHasEnded();

// The last step, after the operator has seen the result: closes the log,
// deletes it after a success, and closes the image. False when a log that
// should go could not be deleted; the image is closed all the same.
bool CloseUpdateFiles(TransferResult result);
