// Writes lintor-cli's documents made from its one description: the man page.
#include <cstdio>
#include <cstring>

#include "help_text.h"
#include "lintor_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "man") == 0) {
    std::fputs(HelpAsManPage(LintorCliHelp(), LINTOR_VERSION_STRING).c_str(), stdout);
    return 0;
  }
  std::fputs("usage: lintor-cli-docs man\n", stderr);
  return 64;
}
