#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "failure_reasons.h"
#include "image_check.h"
#include "stdio_file.h"
#include "text.h"

bool CheckImageFile(const std::string& imagePath, ImageCheck& check) {
  CStdioFile image;
  if (!image.Open(AbsoluteImagePath(imagePath), CStdioFile::OpenMode::kRead)) {
    std::fprintf(stderr, "lintor-cli: cannot read the image %s: %s\n", imagePath.c_str(),
                 ImageProblemText(image.OpenError()).c_str());
    return false;
  }
  // The same reader as an update, so line numbers and line ends agree with
  // what would be sent.
  std::u16string line;
  while (image.ReadString(line)) check.AddLine(line);
  check.Finish(image.ReadFailed());
  return true;
}

std::string ImageProblemLine(const std::string& imagePath, const ImageProblem& problem) {
  return imagePath + ":" + std::to_string(problem.lineNumber) + ": " +
         (problem.refuses ? "" : "warning: ") + problem.text;
}

int RunCheck(const std::string& imagePath) {
  ImageCheck check;
  if (!CheckImageFile(imagePath, check)) return kExitFilesNotPrepared;

  for (const ImageProblem& problem : check.Problems()) {
    std::printf("%s\n", ImageProblemLine(imagePath, problem).c_str());
  }
  if (check.ProblemCount() > check.Problems().size()) {
    std::printf("%s: %zu more problems not shown\n", imagePath.c_str(),
                check.ProblemCount() - check.Problems().size());
  }
  if (check.Problems().empty()) {
    std::printf(
        "%s: %d lines, %d data records, termination record S%c: a loader takes every line\n",
        imagePath.c_str(), check.Lines(), check.DataRecords(), check.TerminationType());
    return kExitSuccess;
  }
  std::printf(
      "%s: %zu problem%s in %d lines; %s\n", imagePath.c_str(), check.ProblemCount(),
      check.ProblemCount() == 1 ? "" : "s", check.Lines(),
      check.Refusal() != nullptr ? "an update refuses this image" : "a loader might still take it");
  return kExitCheckProblems;
}
