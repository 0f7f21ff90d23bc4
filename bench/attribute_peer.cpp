// Runs the attribute-aware peer through files: the mesh and budgets go to a
// temporary file, node runs the script, and the levels come back the same way.
#include "attribute_peer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef BREVANE_ATTRIBUTE_PEER_DIR
// A relative path, resolved against the working directory of the bench, when the build defines no
// folder.
#define BREVANE_ATTRIBUTE_PEER_DIR "bench/attribute_peer"
#endif

namespace {

const std::string kDir = BREVANE_ATTRIBUTE_PEER_DIR;

template <typename T>
void Put(std::vector<unsigned char>& out, const T* values, size_t count) {
    // Raw object bytes in the host's order and width, with no padding or length between arrays.
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    out.insert(out.end(), bytes, bytes + sizeof(T) * count);
}

void PutU32(std::vector<unsigned char>& out, uint32_t value) { Put(out, &value, 1); }

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
    return std::fclose(f) == 0;
}

// The levels as the script writes them, each index checked against the
// vertex count.
bool ParseLevels(const std::vector<unsigned char>& bytes, size_t budgets, uint32_t vertices,
                 std::vector<AttributePeerLevel>& levels) {
    // One record per budget: an 8-byte double of milliseconds, a 4-byte index count, then the
    // indices. A level of 2 triangles takes 8 + 4 + 6 * 4 = 36 bytes.
    levels.assign(budgets, AttributePeerLevel());
    size_t at = 0;
    for (AttributePeerLevel& level : levels) {
        uint32_t count = 0;
        if (bytes.size() - at < sizeof(double) + sizeof count) return false;
        std::memcpy(&level.ms, &bytes[at], sizeof(double));
        std::memcpy(&count, &bytes[at + sizeof(double)], sizeof count);
        at += sizeof(double) + sizeof count;
        // Dividing what remains, rather than multiplying count, cannot overflow where size_t is 32
        // bits; testing before the resize keeps a corrupt count from asking for gigabytes.
        if (count % 3 != 0 || (bytes.size() - at) / sizeof(uint32_t) < count) return false;
        level.indices.resize(count);
        if (count) std::memcpy(level.indices.data(), &bytes[at], sizeof(uint32_t) * count);
        at += sizeof(uint32_t) * count;
        for (uint32_t i : level.indices)
            if (i >= vertices) return false;
    }
    // Leftover bytes mean the script and this parser disagree on the levels, so they fail too.
    return at == bytes.size();
}

} // namespace

bool AttributePeerAvailable(std::string& why) {
    if (std::system("node --version >/dev/null 2>&1") != 0) {
        why = "node is not installed";
        return false;
    }
    const std::string package = kDir + "/node_modules/meshoptimizer/package.json";
    if (access(package.c_str(), R_OK) != 0) {
        why = package + " is missing (run scripts/setup)";
        return false;
    }
    return true;
}

bool RunAttributePeer(const AttributePeerInput& input, const std::vector<uint32_t>& budgets, int repeat,
                      std::vector<AttributePeerLevel>& levels, std::string& why) {
    const uint32_t vertices = uint32_t(input.positions.size() / 3);
    std::vector<unsigned char> bytes;
    // Six 32-bit numbers, 24 bytes, open the file; the arrays follow without lengths of their own,
    // so the order here and in the Put calls is the format.
    for (uint32_t header : {vertices, uint32_t(input.indices.size()), input.width, uint32_t(input.weights.size()),
                            uint32_t(budgets.size()), uint32_t(repeat)})
        PutU32(bytes, header);
    Put(bytes, input.positions.data(), input.positions.size());
    Put(bytes, input.attributes.data(), input.attributes.size());
    Put(bytes, input.weights.data(), input.weights.size());
    Put(bytes, input.indices.data(), input.indices.size());
    Put(bytes, budgets.data(), budgets.size());

    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/brevane-attribute-peer-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "no temporary folder";
        return false;
    }
    const std::string in = std::string(folder) + "/mesh.bin", out = std::string(folder) + "/levels.bin";
    bool ok = WriteFile(in, bytes);
    if (!ok) why = "cannot write " + in;
    if (ok) {
        const std::string command =
            "node '" + kDir + "/simplify_with_attributes.mjs' '" + in + "' '" + out + "'";
        ok = std::system(command.c_str()) == 0;
        if (!ok) why = "the script failed: " + command;
    }
    std::vector<unsigned char> result;
    if (ok) {
        // Parsing runs only when the whole file was read; on failure levels may hold a partial
        // result.
        ok = ReadFile(out, result) && ParseLevels(result, budgets.size(), vertices, levels);
        if (!ok) why = "the script's output does not parse";
    }
    // Reached on success and failure alike; the files go first because rmdir removes only an empty
    // folder.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    return ok;
}
