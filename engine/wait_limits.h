// The protocol's waits, each told once: the engine waits by these, the
// progress displays count by them and the operator's texts state them. Then
// the limits that end the waits of an update whatever the device does:
// silence, text that never completes an answer, a port that takes nothing.
// Together they bound every wait to a few minutes past the protocol's own
// longest silence (200 s of erasing).
#pragma once

#include <cstdint>

// The attention handshake: "at" polled slowly until the device answers OK,
// 120 polls half a second apart, a minute in all.
constexpr std::uint32_t kAttentionPollPauseMs = 500;
constexpr std::uint32_t kAttentionPolls = 120;
constexpr std::uint32_t kAttentionWaitMs = kAttentionPolls * kAttentionPollPauseMs;

// Erasing: the device may stay silent for 1000 polls of 200 ms, 200 s in all,
// after it said "Sect Erase".
constexpr std::uint32_t kErasingPollPauseMs = 200;
constexpr std::int32_t kErasingIdlePolls = 1000;
constexpr std::uint32_t kErasingSilenceMs =
    static_cast<std::uint32_t>(kErasingIdlePolls) * kErasingPollPauseMs;

// The verdict wait after the last line: ten cycles of a second each.
constexpr std::uint32_t kVerdictCyclePauseMs = 1000;
constexpr std::int32_t kVerdictCycles = 10;

// Silence that ends a wait for an answer. The wait used to be a million
// polls back to back, 1.37 s natively and 2.85 s under Wine; one time for
// both, a little over the native figure, gives a slow loader the same
// patience on either.
constexpr std::uint64_t kSilenceLimitMicros = 2'000'000;

// Text that keeps coming without completing an answer ends the wait as
// silence would: a loader's answer to a command or a line comes within
// milliseconds, and even a page of status text before it takes some 20 ms
// on the wire. Twice the silence limit leaves room for a slow one while a
// device that chatters at every line still ends an update in well under two
// minutes (twenty such sends end the stream).
constexpr std::uint64_t kChatterLimitMicros = 2 * kSilenceLimitMicros;

// A loader that reports progress while it erases is given twice the
// erase's silence in all.
constexpr std::uint64_t kErasingLimitMicros = 2 * std::uint64_t{kErasingSilenceMs} * 1000;

// The longest an empty poll waits on the port for bytes before it looks
// again, so that the operator's stop and a pulled line are seen promptly.
constexpr std::uint32_t kWaitSliceMs = 100;

// Status lines start the verdict wait's ten one-second cycles anew; a
// loader that reports while it verifies gets a minute in all, six times the
// silence it is allowed.
constexpr std::int32_t kVerdictCyclesMax = 60;

// Sends of a line: a line never acknowledged goes out this often.
constexpr std::int32_t kSendsPerLine = 10;
// A device that has not said a thing through two whole lines' worth of
// sends has stopped: going on would wait out every remaining line ten
// times, hours for a real image. One line may go unanswered and the stream
// go on. A send the port did not take counts the same: a line whose far end
// stopped reading would otherwise stall every send of every line.
constexpr std::int32_t kSilentSendsLimit = 2 * kSendsPerLine;
