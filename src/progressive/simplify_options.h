// The terms of the quality mode (Brevane_CreateProgressiveMeshWithOptions).
// Value-initialised records ({}) are the faithful simplification of
// Brevane_CreateProgressiveMesh, bit for bit.
#pragma once

struct ProgressReport;

// What the collapse cost adds to the faithful one.
struct SimplifyOptions {
    // Each face's attribute blocks are the interpolating coefficients
    // themselves (divided by the doubled area), so an exactly linear
    // attribute costs nothing; seam records carry no attribute terms.
    bool exactAttributes;
    // Seam records weigh kSoftSeamWeight (kSoftBoundaryWeight on a boundary)
    // per squared unit of length, and the face beside a seam half-edge counts
    // its plane as well.
    bool softSeams;
    // Above 0: every vertex keeps a quadric memory (quadric_memory.h), and the
    // cost adds this times its error (less the share U already holds,
    // kMemoryHeldShare). 0: no memory.
    double memoryWeight;
    // Above 0: the cost adds this times U's squared distance off the surface
    // at V, weighed by the level's mean face area (tip_distance.h). 0: no
    // such term.
    double tipWeight;
};

// Whether any quality term is on: the quality mode's own terms and loop, else
// the faithful ones.
inline bool UsesQualityTerms(const SimplifyOptions& o) {
    return o.exactAttributes || o.softSeams || o.memoryWeight > 0 || o.tipWeight > 0;
}

// Creation: the weld rule of the cleanup, then the simplification's terms.
struct CreationOptions {
    // Corners sharing an input vertex always weld (WeldVertices).
    bool keepHostConnectivity;
    // The cleanup removes only truly degenerate triangles (RemoveTrulyDegenerates).
    bool keepThinTriangles;
    // Host normals that differ split wedges and make seams (WedgeNormalRule::kHostCreases).
    bool hardEdges;
    SimplifyOptions simplify;
    // The simplification stops at or below the larger of stopTriangles and
    // floor(stopRatio times the cleaned triangle count); both 0: no stop.
    uint32_t stopTriangles;
    double stopRatio;
    // The host's progress callback (progress_report.h), or null.
    ProgressReport* progress;
};
