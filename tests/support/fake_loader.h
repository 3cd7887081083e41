// A device loader played on a ScriptedPort: it answers the download-mode
// commands, acknowledges image lines and gives its verdict, with knobs for
// the ways a real loader deviates. Lines are counted from 1 in the order the
// host sends them (resends included).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "scripted_port.h"

struct FakeLoader {
  explicit FakeLoader(ScriptedPort& port);

  // Answers by send number; a missing entry answers ".".
  std::map<int, std::string> answerToSend;
  // What follows the termination record (an image line starting "S9", "S8"
  // or "S7"), and after how much virtual time.
  std::string verdict = "DOWNLOAD SUCCESS\r\n";
  std::uint64_t verdictAfterMicros = 600'000;
  // From this send on the loader says nothing more to image lines; 0: never.
  int silentFromSend = 0;
  bool answerAttention = true;  // "at\r" gets "OK\r\n"
  bool answerAttentionAfterImage = true;
  std::string resetAnswer = "OK\r\n";
  // Called once the termination record has been answered.
  std::function<void()> onImageDone;

  int sends = 0;  // image lines received so far
  bool imageDone = false;

 private:
  void OnWrite(const Bytes& written);
  ScriptedPort& port_;
};
