#include "update_start.h"

#include "messages.h"
#include "progress_window.h"
#include "update_context.h"
#include "update_sequence.h"
#include "win_app.h"

void RunUpdateStart(CWnd& window, CComboBox& portList) {
  const StartOutcome outcome = StartUpdate([&](std::u16string& portName) {
    window.UpdateData(TRUE);
    const int selected = portList.GetCurSel();
    if (selected == CB_ERR) return false;
    portList.GetLBText(selected, portName);
    return true;
  });
  if (outcome != StartOutcome::kReady) {
    AfxMessageBox(StartFailureMessage(outcome), MB_OK, 0);
    return;
  }
  PROGRES progress;
  if (progress.DoModal() == -1 && !workerThread) {
    // The window could not even be made, so no worker ran and nobody else
    // will close what the start opened.
    updateContext.ClosePort();
    AfxMessageBox(kTransferNotStartedMessage, MB_OK, 0);
    CloseUpdateFiles(TR_TIMEOUT);
  }
}
