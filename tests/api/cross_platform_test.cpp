// The host's progressive scenario run in-process against the linked library:
// it passes its own checks, and two runs give byte-identical text even with
// the heap laid out differently in between, so nothing it writes depends on
// addresses or on leftover memory. The comparison with the 32-bit DLL under
// wine is the host test's job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/linked_api.h"

extern "C" {
#include "host/scenario_progressive.c"
}

namespace {

std::string RunScenario(const BrevaneApi& api, int& result) {
    FILE* out = std::tmpfile();
    result = RunProgressiveScenario(&api, out);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

}  // namespace

TEST(CrossPlatformScenario, PassesAndRepeatsExactly) {
    const BrevaneApi api = LinkedApi();
    int first = -1, second = -1;
    const std::string a = RunScenario(api, first);
    // Shift the heap: blocks of odd sizes filled with junk stay allocated
    // while the second run reuses and moves around the freed ones.
    std::vector<void*> junk;
    for (size_t i = 1; i < 200; ++i) {
        junk.push_back(std::malloc(i * 37));
        std::memset(junk.back(), static_cast<int>(0xA5 ^ i), i * 37);
    }
    const std::string b = RunScenario(api, second);
    for (void* p : junk) std::free(p);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_NE(a.find("progressive scenario ok"), std::string::npos);
    EXPECT_EQ(a, b);
}
