/*
 * Runs a list of commands as child processes, a bounded number at once, and passes each result to
 * a callback. RunIsolated keeps the live children in a vector; each pass of its loop asks whether
 * to stop, fills free places through Start, then polls the children without blocking. Start sends
 * a child's output to two temporary files, so there is no pipe to drain while it runs, and Take
 * reads and deletes them after the child has been waited for. A child over its time limit is
 * killed in one pass and reaped in a later one.
 */
#include "batch_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "output_file.h"
#include "tool_error.h"

namespace {

using Clock = std::chrono::steady_clock;

// A child that was started and not yet waited for. index is the command's place in the caller's
// list, needed because children end in any order.
struct Running {
    size_t index;
    pid_t pid;
    Clock::time_point start;
    std::string outPath, errPath;
    // Set once the time limit has struck. It prevents a second kill and makes the resulting
    // SIGKILL death count as TimedOut, not Signalled.
    bool killed = false;
};

// A new empty file in the temporary folder, for a child's output.
std::string TemporaryFile(int& fd) {
    const char* folder = std::getenv("TMPDIR");
    // mkstemp replaces the six X in place, so the pattern must be writable and holds the real path
    // afterwards. An empty TMPDIR counts as unset.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/brevane-batch-XXXXXX";
    fd = mkstemp(&pattern[0]);
    if (fd < 0) throw ToolError("cannot create a temporary file in '" + FolderOf(pattern) + "'");
    return pattern;
}

// Starts one child: its own process group (so that a kill reaches all of
// it), the limits, stdin from /dev/null, stdout and stderr into files. Only
// async-signal-safe calls between fork and exec.
Running Start(size_t index, const std::vector<std::string>& command, const ChildLimits& limits) {
    Running r{index, -1, Clock::now(), "", "", false};
    int outFd = -1, errFd = -1;
    r.outPath = TemporaryFile(outFd);
    r.errPath = TemporaryFile(errFd);
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which outlive the fork. The array is built
    // before the fork because push_back may allocate.
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int nullFd = open("/dev/null", O_RDONLY);
    r.pid = fork();
    if (r.pid == 0) {
        setpgid(0, 0);
        if (limits.memory > 0) {
            struct rlimit limit = {rlim_t(limits.memory), rlim_t(limits.memory)};
            setrlimit(RLIMIT_DATA, &limit);
        }
        if (nullFd >= 0) dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise be flushed twice.
        _exit(127);
    }
    if (nullFd >= 0) close(nullFd);
    close(outFd);
    close(errFd);
    if (r.pid < 0) {
        std::remove(r.outPath.c_str());
        std::remove(r.errPath.c_str());
        throw ToolError("cannot start a process for '" + command.back() + "'");
    }
    return r;
}

std::string Take(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    std::remove(path.c_str());
    return bytes;
}

} // namespace

bool RunIsolated(const std::vector<std::vector<std::string>>& commands, unsigned parallel, const ChildLimits& limits,
                 const std::function<void(size_t, const ChildOutcome&)>& finished,
                 const std::function<bool()>& stop) {
    std::vector<Running> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        if (stop && stop()) {
            for (Running& r : running) {
                // A negative pid addresses the whole group. The second kill covers a child that
                // has not reached setpgid yet, when the group does not exist.
                kill(-r.pid, SIGKILL);
                kill(r.pid, SIGKILL);
                int status = 0;
                waitpid(r.pid, &status, 0);
                ChildOutcome outcome;
                outcome.pid = r.pid;
                outcome.end = ChildOutcome::End::Cancelled;
                // Called only to delete the files; a cancelled child's output is dropped.
                Take(r.outPath);
                Take(r.errPath);
                finished(r.index, outcome);
            }
            return false;
        }
        // A parallel of 0 counts as 1, since otherwise nothing would start and the loop would not
        // end.
        while (next < commands.size() && running.size() < std::max(1u, parallel)) {
            running.push_back(Start(next, commands[next], limits));
            ++next;
        }
        bool reaped = false;
        for (size_t k = 0; k < running.size(); ++k) {
            Running& r = running[k];
            const double seconds = std::chrono::duration<double>(Clock::now() - r.start).count();
            int status = 0;
            const pid_t got = waitpid(r.pid, &status, WNOHANG);
            if (got == 0) {
                if (limits.seconds > 0 && seconds > limits.seconds && !r.killed) {
                    kill(-r.pid, SIGKILL);
                    kill(r.pid, SIGKILL);
                    r.killed = true;
                }
                continue;
            }
            ChildOutcome outcome;
            outcome.pid = r.pid;
            outcome.seconds = seconds;
            // killed is tested first, because a timed-out child also looks like one ended by a
            // signal.
            if (r.killed) {
                outcome.end = ChildOutcome::End::TimedOut;
            } else if (got < 0) {
                outcome.end = ChildOutcome::End::NotStarted;
            } else if (WIFSIGNALED(status)) {
                outcome.end = ChildOutcome::End::Signalled;
                outcome.code = WTERMSIG(status);
            } else {
                outcome.end = WEXITSTATUS(status) == 127 ? ChildOutcome::End::NotStarted : ChildOutcome::End::Exited;
                outcome.code = WEXITSTATUS(status);
            }
            // Anything the child left running in its group goes with it.
            kill(-r.pid, SIGKILL);
            outcome.out = Take(r.outPath);
            outcome.err = Take(r.errPath);
            // Copied out because erase makes the reference r invalid.
            const size_t index = r.index;
            running.erase(running.begin() + long(k));
            // The next child has moved into place k, so k steps back to poll it in this pass. At k
            // = 0 the unsigned value wraps and the loop's ++k brings it back to 0.
            --k;
            reaped = true;
            finished(index, outcome);
        }
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string OwnExecutable() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw ToolError("cannot find the brevane program to run each file of the batch");
    return std::string(path, size_t(n));
}
