// A second reader of the transfer log, for a front end that shows the
// exchange as it happens (lintor-cli -v). Without one, logging costs one
// pointer load more than before.
#pragma once

#include <string>

class LogTap {
 public:
  virtual ~LogTap() = default;
  // Each entry as the log takes it, on whichever thread writes it: the
  // start's thread or the worker. Must be safe to call from both.
  virtual void Entry(const std::u16string& entry) = 0;
};
