// A second handle on a COM port, beside the engine's: how a test sets up
// the line's settings beforehand and reads back what they became.
#pragma once

#include <windows.h>

#include <string>

class ComHandle {
 public:
  explicit ComHandle(const std::string& port);
  ~ComHandle();
  ComHandle(const ComHandle&) = delete;
  ComHandle& operator=(const ComHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The driver's settings block; all zero when it cannot be read.
  DCB State() const;
  bool SetState(DCB settings);

 private:
  HANDLE handle_;
};

// Every member of a settings block, by name, so that two blocks compare
// with a readable difference.
std::string Describe(const DCB& settings);
