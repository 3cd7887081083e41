#include "update_start.h"

#include "progress_window.h"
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
  progress.DoModal();
}
