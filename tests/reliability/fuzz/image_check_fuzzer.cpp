// The command line's image check (lintor-cli check) on arbitrary files, read
// with the update's own line reader as the command does. Every line a loader
// would refuse must be reported under its number, problems come in line
// order, and a clean report means every line is a good record with the
// termination record last.
#include <string>

#include "fuzz_support.h"
#include "image_check.h"
#include "srecord.h"
#include "stdio_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchScope scope;
  WriteWholeFile("image.mot", data, size);
  CStdioFile image;
  if (!image.Open(u"image.mot", CStdioFile::OpenMode::kRead)) FuzzFailure("image not opened");

  ImageCheck check;
  std::int32_t lines = 0;
  std::int32_t dataRecords = 0;
  std::int32_t terminationLine = 0;
  std::int32_t lastBadLine = 0;
  std::u16string text;
  while (image.ReadString(text)) {
    std::string line(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) line[i] = static_cast<char>(text[i]);
    check.AddLine(line);
    ++lines;
    const RecordCheck record = CheckRecord(line);
    if (record.fault != RecordFault::kNone) {
      lastBadLine = lines;
      // Reported, under this line's number, by now.
      bool reported = false;
      for (const ImageProblem& problem : check.Problems()) reported |= problem.lineNumber == lines;
      FUZZ_CHECK(reported);
    } else if (record.record.kind == RecordKind::kData) {
      ++dataRecords;
    } else if (record.record.kind == RecordKind::kTermination && terminationLine == 0) {
      terminationLine = lines;
    }
  }
  check.Finish(image.ReadFailed());

  FUZZ_CHECK(check.Lines() == lines);
  FUZZ_CHECK(check.DataRecords() == dataRecords);
  std::int32_t previous = 0;
  for (const ImageProblem& problem : check.Problems()) {
    FUZZ_CHECK(problem.lineNumber >= previous && problem.lineNumber <= lines);
    FUZZ_CHECK(!problem.text.empty());
    previous = problem.lineNumber;
  }
  if (check.Problems().empty()) {
    FUZZ_CHECK(lines > 0);
    FUZZ_CHECK(lastBadLine == 0);
    FUZZ_CHECK(terminationLine == lines);
    FUZZ_CHECK(check.TerminationType() != 0);
  }
  return 0;
}
