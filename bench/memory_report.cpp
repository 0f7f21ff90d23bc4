// Heap use of progressive mesh creation: for each mesh, the peak live heap
// bytes during Brevane_CreateProgressiveMesh and the bytes the finished object
// keeps until Brevane_DestroyProgressiveMesh, both per input triangle, counted
// by the bench programs' counting heap (bench/support/heap_counter.h), which
// also says how it works on Linux and on 32-bit Windows.
//
// Usage: bench_memory_report [mesh folder]
#include <cstdint>
#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <malloc.h>
#endif

#include "brevane.h"
#include "support/heap_counter.h"
#include "support/meshes.h"

namespace {

struct Row {
    std::string name;
    uint32_t triangles = 0;
    long long peak = 0, resident = 0, residentBlocks = 0, leftAfterDestroy = 0;
};

Row Measure(const std::string& name, TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    Row row;
    row.name = name;
    row.triangles = mesh.TriangleCount();
    BeginHeapCount();
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    const HeapCounts created = ReadHeapCount();
    row.peak = created.peak;
    row.resident = created.current;
    row.residentBlocks = created.blocks;
    Brevane_DestroyProgressiveMesh(pm);
    EndHeapCount();
    row.leftAfterDestroy = ReadHeapCount().current; // anything here is a block the object failed to free
    return row;
}

double PerTriangle(long long bytes, uint32_t triangles) {
    return static_cast<double>(bytes) / (triangles > 0 ? triangles : 1);
}

// A torus of about `triangles` triangles, rings : segments = 2 : 1.
TestMesh Torus(uint32_t triangles, bool seamsAndTags) {
    uint32_t segments = 1;
    while (4 * segments * segments < triangles) ++segments;
    TorusOptions options;
    options.uv = options.tags = seamsAndTags;
    return MakeTorus(triangles / (2 * segments), segments, options);
}

#if !defined(_WIN32)
// Cross-checks the counted resident bytes against glibc's own view: the
// change in bytes held by live chunks (arena and mmap) across one creation.
// That change also holds each block's 16-byte header and glibc's chunk
// overhead (8 to 24 bytes a block), less any small block served from glibc's
// thread cache: cached chunks already count as in use before the call.
void CrossCheckWithMallinfo(const std::string& name, TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    struct mallinfo2 before = mallinfo2();
    BeginHeapCount();
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    EndHeapCount();
    struct mallinfo2 after = mallinfo2();
    const long long held = static_cast<long long>(after.uordblks + after.hblkhd) -
                           static_cast<long long>(before.uordblks + before.hblkhd);
    const HeapCounts created = ReadHeapCount();
    const long long counted = created.current, liveBlocks = created.blocks;
    Brevane_DestroyProgressiveMesh(pm);
    const double t = mesh.TriangleCount() > 0 ? mesh.TriangleCount() : 1;
    std::printf("\nmallinfo2 cross-check on %s (%u triangles):\n", name.c_str(), mesh.TriangleCount());
    std::printf("  counted resident          %12lld B  %8.1f B/tri  in %lld blocks\n", counted, counted / t, liveBlocks);
    std::printf("  uordblks+hblkhd change    %12lld B  %8.1f B/tri\n", held, held / t);
    std::printf("  change - count - headers  %12lld B  (%.1f B per block: chunk overhead less thread-cache reuse)\n",
                held - counted - 16 * liveBlocks,
                liveBlocks > 0 ? static_cast<double>(held - counted - 16 * liveBlocks) / liveBlocks : 0.0);
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (!HeapCounterWorks()) {
        std::printf("memory_report: built with AddressSanitizer, which owns the allocator; nothing is counted.\n");
        return 0;
    }
    const std::string meshDir = argc > 1 ? argv[1] : BREVANE_MESH_DIR;
    std::printf("%-22s %10s %14s %14s %10s\n", "mesh", "triangles", "peak B/tri", "resident B/tri", "blocks");
    bool ok = true;
    auto print = [&ok](const Row& r) {
        std::printf("%-22s %10u %14.1f %14.1f %10lld\n", r.name.c_str(), r.triangles, PerTriangle(r.peak, r.triangles),
                    PerTriangle(r.resident, r.triangles), r.residentBlocks);
        if (r.leftAfterDestroy != 0) {
            std::printf("  ** %lld bytes still live after Brevane_DestroyProgressiveMesh\n", r.leftAfterDestroy);
            ok = false;
        }
        std::fflush(stdout);
    };
    for (const char* name : {"cow", "fandisk", "holes", "bunny00"}) {
        TestMesh mesh;
        if (!ReadOff(meshDir + "/" + name + ".off", mesh)) {
            std::printf("%-22s cannot read %s/%s.off\n", name, meshDir.c_str(), name);
            ok = false;
            continue;
        }
        print(Measure(name, mesh));
    }
    for (uint32_t triangles : {10000u, 100000u, 1000000u}) {
        for (bool seams : {false, true}) {
            TestMesh mesh = Torus(triangles, seams);
            std::string name = "torus " + std::to_string(triangles / 1000) + "k" + (seams ? " uv+tags" : "");
            print(Measure(name, mesh));
        }
    }
#if !defined(_WIN32)
    TestMesh mesh = Torus(100000, true);
    CrossCheckWithMallinfo("torus 100k uv+tags", mesh);
#endif
    return ok ? 0 : 1;
}

