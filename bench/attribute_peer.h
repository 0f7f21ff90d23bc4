// The attribute-aware peer of bench_quality_comparison: meshoptimizer's
// simplifyWithAttributes from its npm package (JS/WASM), run by node on
// bench/attribute_peer/simplify_with_attributes.mjs, since Debian's C
// library has no such call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An indexed mesh as meshoptimizer takes it: positions 3 per vertex, the
// attributes `width` per vertex, one weight per attribute float.
struct AttributePeerInput {
    std::vector<float> positions, attributes, weights;
    uint32_t width = 0;
    std::vector<uint32_t> indices;
};

struct AttributePeerLevel {
    std::vector<uint32_t> indices;
    double ms = 0; // the median of the script's repeated calls
};

// Whether node and the script's installed package are there (scripts/setup
// installs it); `why` says what is missing when not.
bool AttributePeerAvailable(std::string& why);
// Each budget (triangles) from the full mesh, `repeat` calls each. False,
// with `why` set, when the script fails or its output does not parse.
bool RunAttributePeer(const AttributePeerInput& input, const std::vector<uint32_t>& budgets, int repeat,
                      std::vector<AttributePeerLevel>& levels, std::string& why);
