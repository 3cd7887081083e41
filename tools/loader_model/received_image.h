// The records the simulated device took, written to a file as S-record text
// so that a test can hold them against the image that was sent.
#pragma once

#include <fstream>
#include <string>

class ReceivedImage {
 public:
  // An empty path keeps nothing.
  explicit ReceivedImage(std::string path) : path_(std::move(path)) {}

  // A new download begins: the file starts empty.
  bool Begin();
  // One record as it came, without its line end. Written at once, so the
  // file is whole whenever the device stops.
  void Add(const std::string& line);

 private:
  std::string path_;
  std::ofstream file_;
};
