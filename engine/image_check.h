// What a device's loader would make of a whole image, line by line, as the
// update's reader gives the lines: each line judged as S-records (a loader
// ends a record at every CR, so a lone CR inside a line splits it), the
// termination record that must end the image, and count records that must
// agree with the data before them. Some problems no loader takes, and the
// update refuses the image before any byte reaches the device; the others a
// loader might still take, and are warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImageProblem {
  std::int32_t lineNumber;  // from 1, as the image's lines are read; 0: the image as a whole
  std::string text;
  bool refuses;  // no loader takes an image with this
};

class ImageCheck {
 public:
  // The next line of the image, its bytes as read, without the line end.
  void AddLine(std::string_view line);
  // The same, as the update's reader gives it: each character one byte;
  // `cut` when the reader kept only the start of a longer line.
  void AddLine(const std::u16string& line, bool cut = false);
  // The image has ended; `readFailed` when it ended on a read error.
  void Finish(bool readFailed);
  // Forgets every line, for the next image.
  void Reset() { *this = ImageCheck(); }

  // Problems in line order; beyond kProblemsKept only counted.
  static constexpr std::size_t kProblemsKept = 1000;
  const std::vector<ImageProblem>& Problems() const { return problems_; }
  std::size_t ProblemCount() const { return problems_.size() + omitted_; }
  // The first problem that refuses the image, or null when a loader might
  // take it.
  const ImageProblem* Refusal() const;

  std::int32_t Lines() const { return lines_; }
  std::int32_t DataRecords() const { return dataRecords_; }
  // The type digit of the termination record, or 0 when there is none.
  char TerminationType() const { return terminationType_; }

 private:
  void Record(std::string_view record);
  void Report(std::int32_t line, std::string text, bool refuses);

  std::vector<ImageProblem> problems_;
  std::size_t omitted_ = 0;
  std::optional<ImageProblem> firstRefusal_;
  std::int32_t lines_ = 0;
  std::int32_t records_ = 0;  // good S-records of any kind
  std::int32_t dataRecords_ = 0;
  std::int32_t terminationLine_ = 0;
  char terminationType_ = 0;
  bool reportedAfterTermination_ = false;
  bool binary_ = false;
  std::string bytes_;  // the line being judged
};
