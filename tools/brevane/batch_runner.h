// Commands run each in a process of its own, so that a crash, a hang or a
// runaway allocation in one fails that command only. Used by `lod` on a
// batch: every file is converted by a child `brevane lod` with a time and a
// memory limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildLimits {
    double seconds = 0;     // wall-clock limit; 0 for none
    uint64_t memory = 0;    // bytes of data memory (RLIMIT_DATA); 0 for none
};

struct ChildOutcome {
    enum class End { Exited, Signalled, TimedOut, NotStarted, Cancelled };
    End end = End::NotStarted;
    int code = 0;           // the exit status, or the signal
    double seconds = 0;     // wall-clock time taken
    std::string out, err;   // what it wrote to stdout and stderr
    long pid = 0;
};

// Runs every command (argv[0] is the program's path) with at most
// `parallel` at a time. `finished` is called for each as it ends, from the
// calling thread. When `stop` (checked between polls) says so, every running
// child is killed and reported as Cancelled, no other is started, and the
// result is false.
bool RunIsolated(const std::vector<std::vector<std::string>>& commands, unsigned parallel, const ChildLimits& limits,
                 const std::function<void(size_t, const ChildOutcome&)>& finished,
                 const std::function<bool()>& stop = nullptr);

// The path of the running program, for running it again.
std::string OwnExecutable();
