// Stage reports for long runs, and Ctrl-C. On a terminal each stage
// (reading, simplifying, measuring, writing...) draws a bar on stderr with its
// percentage and the time left, and leaves one line with its elapsed time.
// When stderr is not a terminal, the commands that build levels (lod, view,
// lift) print that one line per stage (the others nothing); --quiet turns
// every report off. Several files processed at once report nothing.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "tool_error.h"

class Stage {
public:
    explicit Stage(const std::string& name);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The share of the stage done, 0 to 1. Redraws the bar at most ten times
    // a second; never throws, so that the library's callback can call it.
    void Show(double fraction);
    // Show, then throws Interrupted when Ctrl-C was pressed.
    void Update(double fraction);

private:
    std::string name_;
    std::chrono::steady_clock::time_point start_, drawn_;
    double fraction_ = 0;
    bool bar_ = false, line_ = false;
};

// Milliseconds since `start`.
double MillisecondsSince(std::chrono::steady_clock::time_point start);

// The reports of lod, view and lift: none with --quiet, else the bar on a
// terminal and one line per stage otherwise.
void ShowStages(bool quiet);
// Turns stage reports off for the rest of the run (several files processed
// at once would interleave them). Call before starting threads.
void QuietStages();

// Ctrl-C while an InterruptScope lives asks the run to stop at its next
// report (the library's creation included, through its progress callback);
// a second Ctrl-C ends the program at once. Outside the scope Ctrl-C ends
// the program as usual.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};
bool InterruptRequested();
// Throws Interrupted when Ctrl-C was pressed.
void StopIfInterrupted();

// The run was stopped by Ctrl-C: main() prints "cancelled" and exits 130.
struct Interrupted : ToolError {
    Interrupted() : ToolError("cancelled") {}
};
