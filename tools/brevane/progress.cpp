/*
 * Times the scope a Stage lives in: the constructor prints the name, the destructor the seconds.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

namespace {
bool quiet = false;
}

void QuietStages() { quiet = true; }

// Deciding here keeps both halves of a line together, even if QuietStages comes in between.
Stage::Stage(const std::string& name) : start_(std::chrono::steady_clock::now()), shown_(!quiet && isatty(2) == 1) {
    if (shown_) {
        std::fprintf(stderr, "%s ...", name.c_str());
        std::fflush(stderr);
    }
}

Stage::~Stage() {
    if (shown_) std::fprintf(stderr, " %.2f s\n", MillisecondsSince(start_) / 1000.0);
}
