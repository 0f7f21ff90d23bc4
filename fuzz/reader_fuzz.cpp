// Fuzz target for the tool's mesh file readers, built once per format with
// READER_EXTENSION set (".obj", ".ply", ".stl", ".off"; ".gltf" also takes
// inputs that begin with "glTF" as .glb). Each input is written to a file of
// that extension and read with ReadMesh, as `brevane` reads a user's file.
// Reading may refuse the file (ToolError, which names the path), and must
// not crash, hang, leak or allocate out of proportion to the input; a mesh
// it returns must hold together: every index below the vertex count, one
// tag per triangle, each attribute sized for every vertex, finite positions.
//
// Real fuzzing (clang, libFuzzer, ASan, UBSan):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DBREVANE_LIBFUZZER=ON -DBREVANE_TESTS=OFF -DBREVANE_BENCH=OFF
//   cmake --build build/fuzz --target ply_reader_fuzz
//   mkdir -p /tmp/ply-corpus
//   build/fuzz/fuzz/ply_reader_fuzz -max_len=16384 -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256
//       -jobs=6 -workers=6 -max_total_time=300 /tmp/ply-corpus fuzz/corpus/ply_reader   (one command)
// Replay of the committed corpus (every build; registered with ctest):
//   build/<dir>/fuzz/ply_reader_replay fuzz/corpus/ply_reader [more files or folders]
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mesh_io.h"
#include "tool_error.h"

#ifndef READER_EXTENSION
#error "READER_EXTENSION must name the format's extension"
#endif

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "reader_fuzz: %s\n", what);
    std::abort();
}

// The file the input is written to: one per process, so that parallel
// workers do not share it.
std::string InputPath(const uint8_t* data, size_t size) {
    std::string extension = READER_EXTENSION;
    if (extension == ".gltf" && size >= 4 && std::string(reinterpret_cast<const char*>(data), 4) == "glTF")
        extension = ".glb";
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/reader_fuzz_" + std::to_string(getpid()) + extension;
}

void CheckMesh(const Mesh& m) {
    const size_t v = m.VertexCount(), t = m.TriangleCount();
    Check(m.positions.size() == 3 * v && m.indices.size() == 3 * t, "positions or indices not whole records");
    Check(t > 0, "a mesh without triangles was accepted");
    Check(m.tags.size() == t, "not one tag per triangle");
    Check(m.normals.empty() || m.normals.size() == 3 * v, "normals not one per vertex");
    Check(m.uv.empty() || m.uv.size() == 2 * v, "uv not one per vertex");
    Check(m.uv2.empty() || m.uv2.size() == 2 * v, "uv2 not one per vertex");
    Check(m.colors.empty() || m.colors.size() == 4 * v, "colours not one per vertex");
    for (uint32_t i : m.indices) Check(i < v, "an index beyond the vertices");
    for (float p : m.positions) Check(std::isfinite(p), "a position that is not finite");
    for (int32_t tag : m.tags)
        Check(m.materials.empty() || (tag >= 0 && size_t(tag) < m.materials.size()), "a tag that is no material");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = InputPath(data, size);
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "cannot write the input file");
    Check(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "cannot write the input file");
    try {
        CheckMesh(ReadMesh(path));
    } catch (const ToolError& e) {
        Check(std::string(e.what()).find(path) != std::string::npos, "an error that does not name the file");
    }
    std::remove(path.c_str());
    return 0;
}
