// The test's line to the native peer (com_peer.py) that holds the far end of
// each COM port: the device side of the line, driven from the test.
#pragma once

#include <cstdint>
#include <string>

using Bytes = std::string;  // raw bytes, zero bytes included

class PeerLink {
 public:
  // The one connection of this test program, made on first use.
  static PeerLink& Get();

  // A fresh line behind `port` (e.g. "COM3") in the kernel's default
  // settings: echo, line editing, CR/NL translation and XON/XOFF on.
  void NewLine(const std::string& port);
  // The device sends `bytes` to the program.
  void Send(const std::string& port, const Bytes& bytes);
  // The next `count` bytes the device received; fewer only when nothing
  // more arrived within the peer's (generous) deadline.
  Bytes Expect(const std::string& port, std::size_t count);
  // The line's settings as the kernel holds them, e.g.
  // "baud=115200 bits=8 parity=none stop=1".
  std::string Settings(const std::string& port);
  // The line's flow control as the kernel holds it, e.g.
  // "crtscts=0 ixon=0 ixoff=0".
  std::string FlowControl(const std::string& port);
  // No line behind `port` but a plain file holding `bytes`; FileBytes reads
  // what the file holds now.
  void PlainFile(const std::string& port, const Bytes& bytes);
  Bytes FileBytes(const std::string& port);
  // Whether a process has the port open now.
  bool Held(const std::string& port);
  // True once no process has the port open (waits up to the deadline).
  bool Released(const std::string& port);
  // The device goes away: the far end of the line closes.
  void HangUp(const std::string& port);
  // The same two, `milliseconds` from now, while the program waits.
  void SendLater(const std::string& port, std::uint32_t milliseconds, const Bytes& bytes);
  void HangUpLater(const std::string& port, std::uint32_t milliseconds);
  // No port behind the name, not even one Wine mapped to a serial device of
  // this machine.
  void Remove(const std::string& port);

  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

 private:
  PeerLink();
  ~PeerLink();
  // One request line, one answer line; a failed exchange fails the test.
  std::string Ask(const std::string& request);

  std::uintptr_t socket_;
};
