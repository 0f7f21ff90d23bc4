// Progress of a creation, reported to the host's callback, and its cancel.
// The creation calls ReportStage at the end of each stage and
// ReportCollapses after every collapse; only every kCollapsesPerReport-th
// collapse reaches the callback, so the cost per collapse is one compare.
// A null ProgressReport reports nothing and never cancels, which keeps the
// faithful export's loop as it was.
#pragma once

#include <cstdint>

// The host's callback behind a plain function pointer (src/api adapts the
// public one): non-zero asks the creation to stop.
struct ProgressReport {
    int (*report)(void* context, double fraction);
    void* context;
    double last;     // the last fraction handed out; fractions never fall
    bool cancelled;  // the callback asked to stop; every later report is false
};

// The creation's stages, in order; each ends at a fixed share of the whole.
enum class CreationStage { kStarted, kCleaned, kWedgesBuilt, kCostsStarted, kSimplified };

constexpr uint32_t kCollapsesPerReport = 4096;

// Reports the end of `stage`. False when the host cancels.
bool ReportStage(ProgressReport* progress, CreationStage stage);
// The callback for the collapses: out of line, since it is rare.
bool ReportSimplifying(ProgressReport& progress, uint32_t done, uint32_t total);
// Reports that `done` of at most `total` collapses are made, between the
// costs' start and the end of the simplification; reaches the callback only
// when done is a multiple of kCollapsesPerReport. False when the host cancels.
inline bool ReportCollapses(ProgressReport* progress, uint32_t done, uint32_t total) {
    if (progress == nullptr || done % kCollapsesPerReport != 0) return true;
    return ReportSimplifying(*progress, done, total);
}
