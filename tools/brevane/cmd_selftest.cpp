#include <cstdio>

#include "brevane.h"
#include "commands.h"
#include "options.h"
#include "tool_error.h"

int RunSelftest(const Args& args) {
    ParsedArgs parsed = ParseArgs("selftest", args, {});
    if (!parsed.positional.empty()) throw ToolError("'selftest' takes no arguments");
    struct Check {
        const char* name;
        BrevaneBool (*run)(void);
    };
    const Check checks[] = {
        {"Brevane_TestMathBasic", Brevane_TestMathBasic},
        {"Brevane_TestTrigonometry", Brevane_TestTrigonometry},
        {"Brevane_TestLog", Brevane_TestLog},
        {"Brevane_TestArray", Brevane_TestArray},
        {"Brevane_TestBlobArray", Brevane_TestBlobArray},
        {"Brevane_TestHashTab", Brevane_TestHashTab},
        {"Brevane_TestPriorityQueue", Brevane_TestPriorityQueue},
        {"Brevane_TestMatrix4Invert", Brevane_TestMatrix4Invert},
        {"Brevane_TestSparseMatrix", Brevane_TestSparseMatrix},
        {"Brevane_TestDegenerateRemoval", Brevane_TestDegenerateRemoval},
        {"Brevane_TestNonManifoldFixer", Brevane_TestNonManifoldFixer},
        {"Brevane_TestSplitConnected", Brevane_TestSplitConnected},
        {"Brevane_TestTriMapBasic", Brevane_TestTriMapBasic},
        {"Brevane_TestTriMapVertexIndex", Brevane_TestTriMapVertexIndex},
        {"Brevane_TestCollapseEdgeBasic", Brevane_TestCollapseEdgeBasic},
        {"Brevane_TestProgressiveMeshInternalCollapseEdge", Brevane_TestProgressiveMeshInternalCollapseEdge},
        {"Brevane_TestSlidingWindowSimplePatchGenerate", Brevane_TestSlidingWindowSimplePatchGenerate},
    };
    int failed = 0;
    for (const Check& check : checks) {
        bool ok = check.run() == 1;
        std::printf("%-48s %s\n", check.name, ok ? "ok" : "FAILED");
        failed += !ok;
    }
    std::printf("%d self-checks, %d failed\n", int(sizeof checks / sizeof checks[0]), failed);
    return failed ? 1 : 0;
}
