// Elapsed real time for the measurements, in the units they print.
#pragma once

#include <chrono>
#include <cstdio>

using BenchClock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

inline double Seconds(Nanoseconds span) { return std::chrono::duration<double>(span).count(); }
inline double Microseconds(Nanoseconds span) {
  return std::chrono::duration<double, std::micro>(span).count();
}

// One figure for the driver: "name: value".
inline void Figure(const char* name, double value) { std::printf("%s: %.9g\n", name, value); }
