// The self-check exports: each runs its procedure (src/selfcheck, one file
// per component) and returns 1 when every check holds, 0 otherwise.
#include "brevane.h"
#include "selfcheck/self_checks.h"

// Each export takes no arguments, forwards to the procedure of the same name without the Brevane_
// prefix, and hands back only the verdict, so a caller learns that a check failed but not which
// one. The wrappers hold no state of their own and none calls another.
extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestMathBasic(void) {
    // The conditional fixes the value that crosses the C boundary at exactly 1 or 0.
    return TestMathBasic() ? 1 : 0;
}

// For a name listed in BREVANE_SELF_CHECKS, the static_assert in export_list.cpp stops the build
// if the return type, calling convention or empty parameter list changes.
extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTrigonometry(void) {
    return TestTrigonometry() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestLog(void) {
    return TestLog() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestArray(void) {
    return TestArray() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestBlobArray(void) {
    return TestBlobArray() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestHashTab(void) {
    return TestHashTab() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestPriorityQueue(void) {
    return TestPriorityQueue() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestMatrix4Invert(void) {
    return TestMatrix4Invert() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSparseMatrix(void) {
    return TestSparseMatrix() ? 1 : 0;
}

// C linkage leaves no room for overloads, so every self-check needs a distinct exported name.
extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestDegenerateRemoval(void) {
    return TestDegenerateRemoval() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestNonManifoldFixer(void) {
    return TestNonManifoldFixer() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSplitConnected(void) {
    return TestSplitConnected() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTriMapBasic(void) {
    return TestTriMapBasic() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTriMapVertexIndex(void) {
    return TestTriMapVertexIndex() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestCollapseEdgeBasic(void) {
    return TestCollapseEdgeBasic() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestProgressiveMeshInternalCollapseEdge(void) {
    // The unprefixed name matters: with the prefix, this call would recurse into the export
    // itself.
    return TestProgressiveMeshInternalCollapseEdge() ? 1 : 0;
}

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSlidingWindowSimplePatchGenerate(void) {
    return TestSlidingWindowSimplePatchGenerate() ? 1 : 0;
}
