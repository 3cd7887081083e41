// Text inside the system is UTF-16; these convert at the edges (paths on
// POSIX, terminal output).
#pragma once

#include <string>

std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);
