#include "update_context.h"

#include "code_page.h"

UpdateContext updateContext;
std::atomic<TransferResult> transferResult{TR_TIMEOUT};
WorkerThread workerThread;

UpdateContext::UpdateContext() : portHandle(MakeSystemSerialPort()), clock(&SystemClock()) {}

bool UpdateContext::PrepareFiles(std::u16string path, std::uint8_t chosen) {
  totalLines.store(0, std::memory_order_relaxed);
  linesAcked = 0;
  if (chosen == 0) return false;
  if (!imageFile.Open(path, CStdioFile::OpenMode::kRead)) return false;

  std::int32_t lines = 0;
  while (imageFile.ReadString(currentLine)) ++lines;
  totalLines.store(lines, std::memory_order_relaxed);
  imageFile.SeekToBegin();

  if (!logFile.Open(kLogFileName, CStdioFile::OpenMode::kCreateWrite)) {
    imageFile.Close();
    return false;
  }
  Log(u"****[LOG START]****\n");
  return true;
}

bool UpdateContext::OpenPort(std::u16string name) {
  portSettings = kUpdateLine;
  return portHandle->Open(name, portSettings);
}

std::optional<std::uint32_t> UpdateContext::CountWaiting() {
  if (!portHandle->ClearErrors(commErrors, commStatus)) return std::nullopt;
  return commStatus.cbInQue;
}

bool UpdateContext::ReadWaiting(std::uint8_t* buffer, std::uint32_t count) {
  return portHandle->Read(buffer, count);
}

bool UpdateContext::WritePort(const std::uint8_t* data, std::uint32_t count) {
  return portHandle->Write(data, count);
}

void UpdateContext::ClosePort() { portHandle->Close(); }

void UpdateContext::LogBytes(const std::uint8_t* bytes, std::size_t limit) {
  Log(AnsiBytesToText(bytes, limit));
}

bool UpdateContext::Pause(std::uint32_t milliseconds) {
  clock->Sleep(milliseconds);
  return !CancelRequested();
}
