// What a device's loader would reject in a whole image, line by line: each
// line judged as a record, the termination record that must end the image,
// and count records that must agree with the data before them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageProblem {
  std::int32_t lineNumber;  // from 1, as the image's lines are read
  std::string text;
};

class ImageCheck {
 public:
  // The next line of the image, as read, without its line end.
  void AddLine(const std::string& line);
  // The image has ended; `readFailed` when it ended on a read error.
  void Finish(bool readFailed);

  const std::vector<ImageProblem>& Problems() const { return problems_; }
  std::int32_t Lines() const { return lines_; }
  std::int32_t DataRecords() const { return dataRecords_; }
  // The type digit of the termination record, or 0 when there is none.
  char TerminationType() const { return terminationType_; }

 private:
  std::vector<ImageProblem> problems_;
  std::int32_t lines_ = 0;
  std::int32_t dataRecords_ = 0;
  std::int32_t terminationLine_ = 0;
  char terminationType_ = 0;
  bool reportedAfterTermination_ = false;
};
