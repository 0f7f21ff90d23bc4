// Stage reports for long runs: when stderr is a terminal, each stage
// (reading, cleaning, simplifying, writing) prints its name and, when it
// ends, its elapsed time. Redirected stderr stays quiet.
#pragma once

#include <chrono>
#include <string>

class Stage {
public:
    explicit Stage(const std::string& name);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
    bool shown_;
};

// Milliseconds since `start`.
double MillisecondsSince(std::chrono::steady_clock::time_point start);

// Turns stage reports off for the rest of the run (several files processed
// at once would interleave them). Call before starting threads.
void QuietStages();
