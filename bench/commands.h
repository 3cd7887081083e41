// The measurements lintor-bench can make. Each prints its figures as
// "name: value" lines for bench/run.py and returns the exit status.
#pragma once

#include <string>

// The update's own first pass over the image (PrepareFiles), in MB/s.
int RunCountPass(const std::string& imagePath);

// 1,000,000 bare empty polls of an open port, and the reply scan's wait on
// it until it gives up, on a line whose device stays silent.
int RunPollLimit(const std::string& port);

// "at" round trips against the device: how long after the wire time of the
// command and its answer the answer is seen, polling back to back and
// waiting on the port as the reply scan does, in turns.
int RunAnswerDelay(const std::string& port, int rounds);

// One whole update through the engine, its time split into the protocol's
// pauses, waiting for the device, and our own work.
int RunLineOverhead(const std::string& port, const std::string& imagePath);
