// What the reliability tests measure about the process itself.
#pragma once

// Builds with AddressSanitizer or ThreadSanitizer run every poll many times
// slower; cases that idle out millions of polls only repeat there what the
// plain build shows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

#include <cstddef>
#include <string>

// Descriptors this process has open.
std::size_t OpenDescriptors();
// The targets of the open descriptors, one a line, to show what leaked.
std::string DescribeDescriptors();
// Resident memory, in KiB.
std::size_t ResidentKiB();
// Bytes the C++ heap holds in use.
std::size_t HeapInUse();
