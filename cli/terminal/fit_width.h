// Texts fitted to a terminal's columns. A line too long for the terminal
// loses its middle, not its end: the end of a status line or a row says
// what is going on ("... left", "Ctrl-C ends"), and the end of a path names
// the file.
#pragma once

#include <cstddef>
#include <string>

// The columns a UTF-8 text takes on a terminal: one per code point, two for
// the wide characters of East Asian scripts (kana, kanji, full-width forms).
std::size_t DisplayColumns(const std::string& utf8);

// The text as it is when it fits `columns`; else its start and its end with
// "..." between them, within `columns`. A character is never split.
std::string CutMiddle(const std::string& utf8, std::size_t columns);
