// What the reliability tests measure about the process itself.
#pragma once

// Builds with AddressSanitizer or ThreadSanitizer: their allocator keeps
// freed memory in quarantine, so resident memory says nothing of leaks
// there. GCC names them with macros, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LINTOR_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LINTOR_SANITIZED_BUILD 1
#endif
#ifdef LINTOR_SANITIZED_BUILD
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

#include <cstddef>
#include <optional>
#include <string>

// Descriptors this process has open.
std::size_t OpenDescriptors();
// The targets of the open descriptors, one a line, to show what leaked.
std::string DescribeDescriptors();
// Resident memory, in KiB; none when the system does not tell it (no VmRSS
// line in /proc/self/status), so that a check of it cannot pass unchecked.
std::optional<std::size_t> ResidentKiB();
// Bytes the heap holds in use: the sanitizer's allocator's count where one
// is in use, the C library's elsewhere.
std::size_t HeapInUse();
