#include "fake_loader.h"

FakeLoader::FakeLoader(ScriptedPort& port) : port_(port) {
  port_.onWrite = [this](const Bytes& written) { OnWrite(written); };
}

void FakeLoader::OnWrite(const Bytes& written) {
  if (written == "at\r") {
    if (answerAttention && (!imageDone || answerAttentionAfterImage)) port_.Deliver("OK\r\n");
    return;
  }
  if (written == "!!download2cf\r") {
    port_.Deliver("UPDATE READY\r\n");
    return;
  }
  if (written == "!!reset\r") {
    port_.Deliver(resetAnswer);
    return;
  }
  ++sends;
  if (silentFromSend > 0 && sends >= silentFromSend) return;
  const auto answer = answerToSend.find(sends);
  port_.Deliver(answer == answerToSend.end() ? "." : answer->second);
  if (written.size() >= 2 && written[0] == 'S' && (written[1] >= '7' && written[1] <= '9')) {
    imageDone = true;
    if (!verdict.empty()) port_.Deliver(verdict, verdictAfterMicros);
    if (onImageDone) onImageDone();
  }
}
