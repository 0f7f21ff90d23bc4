// The shares of the creation's stages and the calls to the host.
#include "progressive/progress_report.h"

namespace {

// Where each stage ends, as a share of the whole creation: about the share of
// its time on a 500,000-triangle grid (cleaned at 8% in the quality mode and
// 12% in the faithful one, wedges at 11% and 16%, costs at 15% and 20%); the
// loop is the rest.
double StageEnd(CreationStage stage) {
    switch (stage) {
    case CreationStage::kStarted: return 0.0;
    case CreationStage::kCleaned: return 0.10;
    case CreationStage::kWedgesBuilt: return 0.14;
    case CreationStage::kCostsStarted: return 0.17;
    case CreationStage::kSimplified: return 1.0;
    }
    return 1.0;
}

bool Report(ProgressReport& progress, double fraction) {
    if (progress.cancelled) return false;
    if (fraction < progress.last) fraction = progress.last;
    progress.last = fraction;
    progress.cancelled = progress.report(progress.context, fraction) != 0;
    return !progress.cancelled;
}

}  // namespace

bool ReportStage(ProgressReport* progress, CreationStage stage) {
    return progress == nullptr || Report(*progress, StageEnd(stage));
}

bool ReportSimplifying(ProgressReport& progress, uint32_t done, uint32_t total) {
    const double start = StageEnd(CreationStage::kCostsStarted), end = StageEnd(CreationStage::kSimplified);
    // The loop stops before `total` (a vertex per collapse) on most meshes;
    // the stage's end brings the fraction to its share then.
    const double share = total > 0 && done < total ? double(done) / double(total) : 1.0;
    // Short of the stage's end, so that 1 comes only once the run is done.
    return Report(progress, start + (end - start) * 0.99 * share);
}
