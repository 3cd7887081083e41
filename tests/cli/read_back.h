// What a test's stand-in for a console stream (a temporary file) was given.
#pragma once

#include <cstdio>
#include <string>

inline std::string ReadBack(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}
