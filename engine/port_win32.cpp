#include <windows.h>

#include "serial_port.h"

namespace {

class Win32SerialPort final : public SerialPort {
 public:
  ~Win32SerialPort() override { Close(); }

  bool Open(const std::u16string& name, LineSettings& line) override {
    Close();
    // The device namespace prefix serves every port number alike; COM10 and
    // above cannot be opened by their bare names.
    const std::u16string path = u"\\\\.\\" + name;
    handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      error_ = ErrorOf(GetLastError());
      return false;
    }
    error_ = PortError::kNone;
    // The settings block of an earlier open stays the base when the driver
    // cannot report its own.
    settings_.DCBlength = sizeof(DCB);
    GetCommState(handle_, &settings_);
    settings_.BaudRate = line.baudRate;
    settings_.ByteSize = line.byteSize;
    settings_.Parity = line.parity;
    settings_.StopBits = line.stopBits;
    SetCommState(handle_, &settings_);
    PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT);
    line = {settings_.BaudRate, settings_.ByteSize, settings_.Parity, settings_.StopBits};
    return true;
  }

  bool ClearErrors(std::uint32_t& errors, CommStatus& status) override {
    DWORD bits = 0;
    COMSTAT driverStatus{};
    if (!ClearCommError(handle_, &bits, &driverStatus)) return false;
    errors = bits;
    status.flags = 0;
    status.cbInQue = driverStatus.cbInQue;
    status.cbOutQue = driverStatus.cbOutQue;
    return true;
  }

  bool Read(std::uint8_t* buffer, std::uint32_t count) override {
    DWORD got = 0;
    return ReadFile(handle_, buffer, count, &got, nullptr) != 0;
  }

  bool WaitReceived(std::uint32_t /*milliseconds*/) override { return true; }

  bool Write(const std::uint8_t* data, std::uint32_t count) override {
    DWORD written = 0;
    return WriteFile(handle_, data, count, &written, nullptr) != 0;
  }

  PortError OpenError() const override { return error_; }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  static PortError ErrorOf(DWORD error) {
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_BAD_UNIT: return PortError::kNotFound;
      // A COM port that another program holds answers "access denied".
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION: return PortError::kInUse;
      case ERROR_INVALID_FUNCTION:
      case ERROR_NOT_SUPPORTED: return PortError::kNotASerialPort;
      default: return PortError::kOther;
    }
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  PortError error_ = PortError::kNone;
  DCB settings_{};
};

}  // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() { return std::make_unique<Win32SerialPort>(); }
