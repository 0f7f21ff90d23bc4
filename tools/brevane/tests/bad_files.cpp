// Files that once crashed, hung or exhausted the tool's readers (kept in
// tests/repro), a glTF whose JSON nests 200,000 levels deep, and a mesh the
// cleanup empties (which once handed memcpy a null pointer): every
// command that reads them ends with status 2 and one line on stderr naming
// the file, and writes nothing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "batch_runner.h"
#include "test_meshes.h"

namespace {

struct BadFile {
    const char* name;
    bool infoFails; // `info` only reads; a file that reads fine may still fail in `clean`
};

const BadFile kBadFiles[] = {
    {"hang_truncated_header.ply", true},  // header cut before end_header
    {"mem_ply_header.ply", true},         // an element count far beyond the file
    {"segv_bin.ply", true},               // binary bodies that crashed the old reader
    {"segv_bin2.ply", true},
    {"abort_triangulate.ply", true},      // nan and hex tokens
    {"degenerate.off", false},            // written below: the cleanup removes every triangle
    {"deep.gltf", true},                  // written below
};

// "extras" nested `depth` objects deep in front of a valid one-triangle glTF.
void WriteDeepGltf(const std::string& path, int depth) {
    std::ofstream out(path);
    out << "{\"extras\":";
    for (int i = 0; i < depth; ++i) out << "{\"a\":";
    out << "0";
    for (int i = 0; i < depth; ++i) out << "}";
    out << ",\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],\"accessors\":[{\"bufferView\":0,"
           "\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64,"
           "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA\"}]}";
}

TEST(BadFiles, EveryCommandRefusesThemInOneLineAndWritesNothing) {
    const std::string in = MakeTempFolder(), out = MakeTempFolder();
    WriteDeepGltf(in + "/deep.gltf", 200000);
    std::ofstream(in + "/degenerate.off") << "OFF\n4 2 0\n0 0 0\n0 0 0\n0 0 0\n1 1 1\n3 0 1 2\n3 1 2 0\n";
    for (const BadFile& bad : kBadFiles) {
        const std::string name = bad.name;
        const bool made = name == "deep.gltf" || name == "degenerate.off";
        const std::string path = (made ? in : std::string(BREVANE_REPRO_DIR)) + "/" + name;
        std::vector<std::vector<std::string>> commands = {
            {BREVANE_TOOL, "clean", path, "-o", out + "/cleaned.obj"},
            // Without --quiet, lod reports each stage it starts on stderr.
            {BREVANE_TOOL, "lod", path, "-o", out + "/levels.glb", "--quiet"},
        };
        if (bad.infoFails) commands.push_back({BREVANE_TOOL, "info", path});
        ChildLimits limits;
        limits.seconds = 60; // a hang fails the test instead of stopping it
        RunIsolated(commands, 3, limits, [&](size_t i, const ChildOutcome& r) {
            SCOPED_TRACE(commands[i][1] + " " + path);
            ASSERT_EQ(r.end, ChildOutcome::End::Exited) << "code " << r.code;
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.find("brevane " + commands[i][1] + ": "), 0u) << r.err;
            EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            std::printf("%-30s %-6s %.3f s\n", bad.name, commands[i][1].c_str(), r.seconds);
        });
    }
    // Not even a temporary is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(out)) ADD_FAILURE() << "written: " << entry.path();
}

} // namespace
