// The fuzz build's files. There the engine's RawFile works on files held in
// memory by name instead of the system's: a system call costs a few
// microseconds on a virtual machine, and a run that opened, read and wrote
// real files spent a quarter to a half of its time in them. Everything above
// RawFile (the line reader, the log's rules, the update's start) is the
// product's own.
#pragma once

#include <string>

namespace memory_files {

// Makes the file at `path` hold `bytes`, made anew when it is missing.
void Put(const std::u16string& path, const std::string& bytes);
// The bytes of the file at `path`; empty when there is none.
std::string Bytes(const std::u16string& path);

}  // namespace memory_files
