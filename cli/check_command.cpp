#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "image_check.h"
#include "stdio_file.h"
#include "text.h"

int RunCheck(const std::string& imagePath) {
  CStdioFile image;
  if (!image.Open(AbsoluteImagePath(imagePath), CStdioFile::OpenMode::kRead)) {
    std::fprintf(stderr, "lintor-cli: cannot read %s\n", imagePath.c_str());
    return kExitFilesNotPrepared;
  }
  // The same reader as an update, so line numbers and line ends agree with
  // what would be sent.
  ImageCheck check;
  std::u16string line;
  while (image.ReadString(line)) {
    std::string bytes(line.size(), '\0');
    for (std::size_t i = 0; i < line.size(); ++i) bytes[i] = static_cast<char>(line[i]);
    check.AddLine(bytes);
  }
  check.Finish(image.ReadFailed());

  for (const ImageProblem& problem : check.Problems()) {
    std::printf("%s:%d: %s\n", imagePath.c_str(), problem.lineNumber, problem.text.c_str());
  }
  if (check.Problems().empty()) {
    std::printf("%s: %d lines, %d data records, termination record S%c: a loader takes every line\n",
                imagePath.c_str(), check.Lines(), check.DataRecords(), check.TerminationType());
    return kExitSuccess;
  }
  std::printf("%s: %zu problem%s in %d lines\n", imagePath.c_str(), check.Problems().size(),
              check.Problems().size() == 1 ? "" : "s", check.Lines());
  return kExitCheckProblems;
}
