// A single update takes PORT then IMAGE, a batch IMAGE then its ports: an
// operator who mixes them up is told the right order before anything is
// opened.
#pragma once

#include <optional>
#include <string>

// A Windows port name as the system lists it: COM1 .. COM256, any case,
// also written \\.\COM12.
bool IsComPortName(const std::string& name);

// The one-line hint when `port` is a readable file and `image` a serial
// line (a character device, or a COM name on Windows); nothing otherwise.
std::optional<std::string> SwappedOperandsHint(const std::string& port, const std::string& image);
