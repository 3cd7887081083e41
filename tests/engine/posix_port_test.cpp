// The POSIX port against a real pseudo-terminal whose line starts cooked, as
// a real /dev/ttyUSB0 does: raw bytes both ways, 115200 8N1, inherited flow
// control, an exclusive line, and a peer that hangs up.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "text.h"

namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    cooked.c_cflag = CS7 | PARENB | CREAD | CRTSCTS;
    cfsetispeed(&cooked, B9600);
    cfsetospeed(&cooked, B9600);
    if (openpty(&master_, &slave_, name, &cooked, nullptr) == 0) path_ = name;
  }
  ~PseudoTerminal() {
    HangUp();
    if (slave_ >= 0) close(slave_);
  }
  bool Ok() const { return !path_.empty(); }
  std::u16string Path() const { return FromUtf8(path_); }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string Receive(std::size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // Closing our copy of the slave leaves the port's descriptor the only one.
  void DropSlave() {
    close(slave_);
    slave_ = -1;
  }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

class PosixPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(context.OpenPort(pty.Path()));
  }
  void TearDown() override { context.ClosePort(); }

  // Bytes reach the port asynchronously; wait until `count` are counted.
  std::optional<std::uint32_t> CountWhenQueued(std::uint32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::optional<std::uint32_t> queued;
    do {
      queued = context.CountWaiting();
    } while (queued && *queued < count && std::chrono::steady_clock::now() < deadline);
    return queued;
  }

  PseudoTerminal pty;
  UpdateContext& context = updateContext;
};

TEST_F(PosixPortTest, BytesPassUnchangedBothWays) {
  const std::string fromDevice("OK\r\n.\0\x11\x13\x7F\xFF\x03\x1A", 13);
  pty.Send(fromDevice);
  ASSERT_EQ(CountWhenQueued(13), std::optional<std::uint32_t>(13));
  std::uint8_t buffer[32] = {};
  ASSERT_TRUE(context.ReadWaiting(buffer, 13));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 13), fromDevice);
  EXPECT_EQ(context.CountWaiting(), std::optional<std::uint32_t>(0));

  const std::string toDevice("S1130000\r\n\x11\x13\0", 13);
  ASSERT_TRUE(context.WritePort(reinterpret_cast<const std::uint8_t*>(toDevice.data()), 13));
  EXPECT_EQ(pty.Receive(13), toDevice) << "no echo, no CR/NL translation, no XON/XOFF";
}

TEST_F(PosixPortTest, LineRunsAt115200EightNoneOneAndKeepsFlowControl) {
  const termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(cfgetispeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u) << "hardware flow control keeps its value";
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(context.portSettings.baudRate, 115200u);
}

TEST_F(PosixPortTest, LineOpenElsewhereCannotBeOpened) {
  auto second = MakeSystemSerialPort();
  LineSettings line = kUpdateLine;
  EXPECT_FALSE(second->Open(pty.Path(), line));
  EXPECT_EQ(second->OpenError(), PortError::kInUse);
  context.ClosePort();
  EXPECT_TRUE(second->Open(pty.Path(), line)) << "closing releases the line";
  second->Close();
}

TEST_F(PosixPortTest, HungUpPeerFailsOnlyAfterItsLastBytes) {
  pty.DropSlave();
  pty.Send("DOWNLOAD");
  ASSERT_EQ(CountWhenQueued(8), std::optional<std::uint32_t>(8));
  pty.HangUp();
  std::uint8_t buffer[16] = {};
  EXPECT_TRUE(context.ReadWaiting(buffer, 8));
  EXPECT_EQ(context.CountWaiting(), std::nullopt);
  EXPECT_FALSE(context.WritePort(buffer, 8));
}

TEST(PosixPortOpenTest, OnlyATerminalLineOpens) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.Path() / "not-a-port", "data");
  auto port = MakeSystemSerialPort();
  LineSettings line = kUpdateLine;
  EXPECT_FALSE(port->Open(u"/dev/ttyNONEXISTENT9", line));
  EXPECT_EQ(port->OpenError(), PortError::kNotFound);
  EXPECT_FALSE(port->Open(FromUtf8((scratch.Path() / "not-a-port").u8string()), line));
  EXPECT_EQ(port->OpenError(), PortError::kNotASerialPort);
  EXPECT_EQ(ReadFileBytes(scratch.Path() / "not-a-port"), "data");
  EXPECT_FALSE(port->Open(FromUtf8(scratch.Path().u8string()), line));
  EXPECT_EQ(port->OpenError(), PortError::kNotASerialPort) << "a folder";
}

}  // namespace
