// The time the loader model and the wire count in: the points of a steady
// clock. The model never reads a clock itself; its caller says what time it
// is, real time in devsim and virtual time in the tests.
#pragma once

#include <chrono>

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Nanoseconds = std::chrono::nanoseconds;
