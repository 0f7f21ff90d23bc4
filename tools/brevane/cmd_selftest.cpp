/*
 * Runs the checks listed by BREVANE_SELF_CHECKS, prints a line for each and a closing tally, and
 * turns any failure into exit status 1.
 */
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
// Stringizes the same token it takes the address of, so a printed name cannot drift from its
// function.
#define SELF_CHECK(name) {#name, name},
    const Check checks[] = {BREVANE_SELF_CHECKS(SELF_CHECK)};
#undef SELF_CHECK
    int failed = 0;
    for (const Check& check : checks) {
        bool ok = check.run() == 1;
        std::printf("%-48s %s\n", check.name, ok ? "ok" : "FAILED");
        failed += !ok;
    }
    std::printf("%d self-checks, %d failed\n", int(sizeof checks / sizeof checks[0]), failed);
    return failed ? 1 : 0;
}
