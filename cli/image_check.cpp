#include "image_check.h"

#include "srecord.h"

void ImageCheck::AddLine(const std::string& line) {
  ++lines_;
  if (terminationLine_ != 0 && !reportedAfterTermination_) {
    // The loader is verifying by then and takes no more lines.
    problems_.push_back({lines_, "line after the termination record of line " +
                                     std::to_string(terminationLine_)});
    reportedAfterTermination_ = true;
  }
  const RecordCheck check = CheckRecord(line);
  if (check.fault != RecordFault::kNone) {
    problems_.push_back({lines_, DescribeFault(check, line)});
    return;
  }
  switch (check.record.kind) {
    case RecordKind::kData:
      ++dataRecords_;
      break;
    case RecordKind::kCount:
      if (check.record.address != static_cast<std::uint32_t>(dataRecords_)) {
        problems_.push_back({lines_, "count record says " + std::to_string(check.record.address) +
                                         " data records, " + std::to_string(dataRecords_) +
                                         " came before it"});
      }
      break;
    case RecordKind::kTermination:
      if (terminationLine_ == 0) {
        terminationLine_ = lines_;
        terminationType_ = check.record.type;
      }
      break;
    case RecordKind::kHeader:
      break;
  }
}

void ImageCheck::Finish(bool readFailed) {
  if (readFailed) {
    problems_.push_back({lines_, "the image could not be read past this line"});
    return;
  }
  if (lines_ == 0) {
    problems_.push_back({0, "the image has no lines"});
  } else if (terminationLine_ == 0) {
    problems_.push_back({lines_, "the image ends without a termination record (S7, S8 or S9)"});
  }
}
