/*
 * Reports the progress of stages on stderr and turns Ctrl-C into an exception. A Stage takes its
 * style from the shared display setting when it is constructed, so ShowStages or QuietStages must
 * run before it to affect it. The signal handler counts the first press and returns; running code
 * notices it by polling, through Stage::Update, StopIfInterrupted or InterruptRequested.
 */
#include "progress.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

namespace {

enum class Display { Unset, Bar, Lines, None };
Display display = Display::Unset;

// Without ShowStages (clean, fit, info): the bar on a terminal, else nothing.
Display CurrentDisplay() {
    if (display == Display::Unset) display = isatty(2) == 1 ? Display::Bar : Display::None;
    return display;
}

const int kBarWidth = 30;

std::string Seconds(double ms) {
    char text[32];
    // 9990 ms gives "9.99 s", 12345 ms gives "12 s".
    std::snprintf(text, sizeof text, ms < 10000 ? "%.2f s" : "%.0f s", ms / 1000.0);
    return text;
}

// Written by the signal handler while ordinary code reads it, hence this type.
volatile std::sig_atomic_t interrupts = 0;

extern "C" void OnInterrupt(int) {
    // The second Ctrl-C does not wait for the run to notice the first.
    if (interrupts++ > 0) {
        // With OnInterrupt still installed, the raise would only call it again.
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

} // namespace

void ShowStages(bool quiet) { display = quiet ? Display::None : isatty(2) == 1 ? Display::Bar : Display::Lines; }

void QuietStages() { display = Display::None; }

Stage::Stage(const std::string& name) : name_(name), start_(std::chrono::steady_clock::now()), drawn_(start_) {
    bar_ = CurrentDisplay() == Display::Bar;
    line_ = CurrentDisplay() == Display::Lines;
    Show(0);
}

void Stage::Show(double fraction) {
    if (!bar_) return;
    // The bar never moves back: 0.3 reported after 0.5 counts as 0.5.
    if (fraction < fraction_) fraction = fraction_;
    fraction_ = fraction > 1 ? 1 : fraction;
    const auto now = std::chrono::steady_clock::now();
    // Zero is exempt because the constructor has just set drawn_, and its first bar would
    // otherwise be skipped.
    if (fraction_ > 0 && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const int filled = int(fraction_ * kBarWidth);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kBarWidth - filled), '-');
    const double elapsed = MillisecondsSince(start_);
    // The time left only once the stage has run long enough to guess it.
    std::string left;
    // A quarter done after 2000 ms gives 2000 * 0.75 / 0.25 = 6000 ms, "6.00 s left". The lower
    // bound also prevents a division by zero.
    if (fraction_ >= 0.02 && elapsed > 500) left = "  " + Seconds(elapsed * (1 - fraction_) / fraction_) + " left";
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%%s", name_.c_str(), bar.c_str(), int(fraction_ * 100), left.c_str());
    std::fflush(stderr);
}

void Stage::Update(double fraction) {
    Show(fraction);
    StopIfInterrupted();
}

Stage::~Stage() {
    const std::string elapsed = Seconds(MillisecondsSince(start_));
    if (bar_) {
        // A stage cut short by an error or Ctrl-C leaves its bar where it stopped.
        if (std::uncaught_exceptions() > 0) std::fprintf(stderr, "\n");
        else std::fprintf(stderr, "\r\033[K%s ... %s\n", name_.c_str(), elapsed.c_str());
    } else if (line_ && std::uncaught_exceptions() == 0) {
        std::fprintf(stderr, "%s ... %s\n", name_.c_str(), elapsed.c_str());
    }
}

InterruptScope::InterruptScope() {
    // A press counted in an earlier scope must not cancel this run.
    interrupts = 0;
    std::signal(SIGINT, OnInterrupt);
}

// The count stays, so InterruptRequested still reports a press afterwards.
InterruptScope::~InterruptScope() { std::signal(SIGINT, SIG_DFL); }

bool InterruptRequested() { return interrupts > 0; }

void StopIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}
