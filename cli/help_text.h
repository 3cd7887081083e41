// The one description of lintor-cli, from which both --help and the man page
// are made: its synopsis, what it does, its options and its exit statuses
// (from the tables in command_line and exit_codes) and examples.
#pragma once

#include <string>
#include <vector>

struct HelpEntry {
  std::string term;
  std::string text;
};

struct HelpSection {
  std::string title;
  std::vector<std::string> paragraphs;
  std::vector<HelpEntry> entries;  // after the paragraphs
  bool literal = false;            // entries' terms are shown as written, one a line
};

struct HelpDocument {
  std::string name;
  std::string summary;
  std::vector<std::string> synopsis;
  std::vector<HelpSection> sections;
};

const HelpDocument& LintorCliHelp();

// --help: plain text within 80 columns.
std::string HelpAsText(const HelpDocument& help);
// The man page (section 1) in roff, for the given version.
std::string HelpAsManPage(const HelpDocument& help, const std::string& version);
