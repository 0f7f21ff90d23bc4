/*
 * Checks the conversion between a host's float mesh descriptor and the library's double working
 * copy, in both directions, along with the exports that allocate and free the blocks involved.
 * Most tests build a descriptor, widen it into a zeroed MeshData, look at the result or narrow it
 * into a second descriptor, then release both sides. Ownership is the recurring concern:
 * descriptors made of heap blocks go through DestroyDesc, those that borrow a vector's storage
 * must not, and each working copy needs its own ReleaseMeshData.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "api/host_records_copy.h"
#include "host_records/mesh_data.h"

namespace {

// The arrays freed by the export that hosts use.
void DestroyDesc(HostMeshDesc& d) {
    // The release works on a local copy, so the caller's record keeps its old pointers. They
    // dangle afterwards, and destroying the same record twice would free the blocks twice.
    MeshDesc desc;
    CopyToMeshDesc(d, desc);
    Brevane_DestroyMeshDesc(&desc);
}

template <typename T>
T* HeapCopy(const std::vector<T>& v) {
    // An empty vector still gets room for one element, because malloc(0) may return null and a
    // null array means "absent" to the conversions.
    T* block = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!v.empty()) std::memcpy(block, v.data(), sizeof(T) * v.size());
    return block;
}

// Steps of 0.25 give every slot its own value, so a shifted or swapped index shows up in a
// comparison. From -1, slot 3 holds -0.25 and slot 11 holds 1.75.
std::vector<float> Sequence(size_t n, float start) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = start + 0.25f * static_cast<float>(i);
    return v;
}

// Two triangles over four vertices with every attribute present, in
// library-heap blocks as Brevane_CleanupGeometry expects them.
HostMeshDesc FullDesc() {
    HostMeshDesc d;
    d.vertexCount = 4;
    d.positions = HeapCopy(Sequence(12, -1.0f));
    d.triangleCount = 2;
    d.indices = HeapCopy(std::vector<uint32_t>{0, 1, 2, 2, 1, 3});
    d.triangleTags = HeapCopy(std::vector<int32_t>{-7, 42});
    // Attributes are stored per triangle corner, not per vertex: 2 triangles times 3 corners is 6,
    // giving 18 normal values, 12 for each uv set and 24 for colors.
    d.normals = HeapCopy(Sequence(18, 1.0f));
    d.uv = HeapCopy(Sequence(12, 2.0f));
    d.uv2 = HeapCopy(Sequence(12, 3.0f));
    d.colors = HeapCopy(Sequence(24, 4.0f));
    return d;
}

TEST(MeshDescToMeshData, WidensEveryArray) {
    HostMeshDesc desc = FullDesc();
    // Zeroed first because the conversion replaces blocks the working copy already holds, so
    // indeterminate pointers here would be taken for real ones.
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    ASSERT_EQ(data.vertexCount, 4u);
    ASSERT_EQ(data.triangleCount, 2u);
    EXPECT_EQ(data.positions[1].x, static_cast<double>(desc.positions[3]));
    // The last component of the last vertex: 3 * 3 + 2 = 11. The attribute checks below likewise
    // read final slots, which a copy that stopped short would miss.
    EXPECT_EQ(data.positions[3].z, static_cast<double>(desc.positions[11]));
    EXPECT_EQ(0, std::memcmp(data.indices, desc.indices, 6 * sizeof(uint32_t)));
    EXPECT_EQ(data.triangleTags[0], -7);
    EXPECT_EQ(data.triangleTags[1], 42);
    EXPECT_EQ(data.normals[17], static_cast<double>(desc.normals[17]));
    EXPECT_EQ(data.uv[11], static_cast<double>(desc.uv[11]));
    EXPECT_EQ(data.uv2[0], static_cast<double>(desc.uv2[0]));
    EXPECT_EQ(data.colors[23], static_cast<double>(desc.colors[23]));
    ReleaseMeshData(data);
    DestroyDesc(desc);
}

TEST(MeshDescToMeshData, NullTagsBecomeZerosAndNullAttributesStayNull) {
    std::vector<float> positions = Sequence(9, 0.0f);
    std::vector<uint32_t> indices = {0, 1, 2};
    // The positions and indices belong to the vectors above, so this descriptor is never passed to
    // DestroyDesc.
    HostMeshDesc desc = {3, positions.data(), 1, indices.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    ASSERT_NE(data.triangleTags, nullptr);
    EXPECT_EQ(data.triangleTags[0], 0);
    EXPECT_EQ(data.normals, nullptr);
    EXPECT_EQ(data.uv, nullptr);
    EXPECT_EQ(data.uv2, nullptr);
    EXPECT_EQ(data.colors, nullptr);

    // Back into a descriptor that held attributes: they are freed and nulled.
    HostMeshDesc back = FullDesc();
    // Saved before the conversion, which puts a new tag block in the record without freeing the
    // old one. Without this pointer the old block could no longer be reached.
    int32_t* hostTags = back.triangleTags;
    MeshDataToMeshDesc(back, data);
    EXPECT_EQ(back.normals, nullptr);
    EXPECT_EQ(back.uv, nullptr);
    EXPECT_EQ(back.uv2, nullptr);
    EXPECT_EQ(back.colors, nullptr);
    // The old block is still allocated at this point, so the new one cannot share its address and
    // the comparison is reliable.
    EXPECT_NE(back.triangleTags, hostTags);
    EXPECT_EQ(back.triangleTags[0], 0);
    std::free(hostTags);  // still the host's: freeing it must not be a double free
    ReleaseMeshData(data);
    DestroyDesc(back);
}

TEST(MeshDescToMeshData, RoundTripIsBitExactForEveryFloat) {
    // Includes values that ordinary equality handles badly: NaN differs from itself, and -0.0
    // equals 0.0. Comparing bytes with memcmp catches a lost sign or an altered NaN.
    const float specials[] = {0.0f, -0.0f, 1e-45f, -3.4028235e38f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 0.1f, -123.456f, 1.17549435e-38f};
    std::vector<float> positions(specials, specials + 9);
    std::vector<uint32_t> indices = {0, 1, 2};
    std::vector<float> uv = Sequence(6, 0.1f);
    HostMeshDesc desc = {3, positions.data(), 1, indices.data(), nullptr, nullptr, uv.data(), nullptr, nullptr};
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    // Null pointers throughout, so the conversion back finds no earlier attribute blocks to free.
    HostMeshDesc back = {};
    MeshDataToMeshDesc(back, data);
    EXPECT_EQ(0, std::memcmp(back.positions, positions.data(), sizeof(float) * 9));
    EXPECT_EQ(0, std::memcmp(back.uv, uv.data(), sizeof(float) * 6));
    ReleaseMeshData(data);
    DestroyDesc(back);
}

TEST(MeshDescToMeshData, EmptyMeshReadsNothingFromNullArrays) {
    HostMeshDesc desc = {0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    EXPECT_EQ(data.vertexCount, 0u);
    EXPECT_EQ(data.triangleCount, 0u);
    HostMeshDesc back = {};
    MeshDataToMeshDesc(back, data);
    EXPECT_EQ(back.vertexCount, 0u);
    EXPECT_EQ(back.triangleCount, 0u);
    ReleaseMeshData(data);
    DestroyDesc(back);
}

// A descriptor whose positions or indices are missing though its counts are
// not is taken as an empty mesh by every export that converts it.
TEST(MeshDescToMeshData, MissingPositionsOrIndicesGiveAnEmptyMesh) {
    std::vector<float> positions = Sequence(9, 0.0f);
    std::vector<uint32_t> indices = {0, 1, 2};
    std::vector<float> uv = Sequence(6, 0.5f);
    const HostMeshDesc noPositions = {3, nullptr, 1, indices.data(), nullptr, nullptr, uv.data(), nullptr, nullptr};
    const HostMeshDesc noIndices = {3, positions.data(), 1, nullptr, nullptr, nullptr, uv.data(), nullptr, nullptr};
    for (const HostMeshDesc& desc : {noPositions, noIndices}) {
        MeshData data = {};
        MeshDescToMeshData(data, desc);
        // One missing array is enough to bring both counts to zero, even though the other array
        // and the uv are supplied.
        EXPECT_EQ(data.vertexCount, 0u);
        EXPECT_EQ(data.triangleCount, 0u);
        EXPECT_NE(data.triangleTags, nullptr);
        EXPECT_NE(data.uv, nullptr);  // present, with no values
        ReleaseMeshData(data);
    }
}

// A second conversion into the same working copy replaces every block; the
// leak checker of the sanitizer build catches any block left behind.
TEST(MeshDescToMeshData, ReconvertingReplacesEveryBlock) {
    HostMeshDesc desc = FullDesc();
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    // Changes a tag from 42 to 5 between the conversions, so a stale block from the first one
    // would be noticed.
    desc.triangleTags[1] = 5;
    MeshDescToMeshData(data, desc);
    EXPECT_EQ(data.triangleTags[1], 5);
    ReleaseMeshData(data);
    DestroyDesc(desc);
}

// With fewer triangles than the attribute arrays were made for, only the
// first k·T values of each attribute go back to the host.
TEST(MeshDataToMeshDesc, CarriesBackOnlyTheNewTriangleCount) {
    HostMeshDesc desc = FullDesc();
    MeshData data = {};
    MeshDescToMeshData(data, desc);
    // Shrinks the counts by hand while the blocks keep their size for 2 triangles and 4 vertices.
    data.triangleCount = 1;
    data.vertexCount = 3;
    HostMeshDesc back = {};
    MeshDataToMeshDesc(back, data);
    EXPECT_EQ(back.triangleCount, 1u);
    EXPECT_EQ(back.vertexCount, 3u);
    EXPECT_EQ(back.triangleTags[0], -7);
    // The last value carried for one triangle: 3 corners times 3 components ends at slot 8. For
    // colors, 3 times 4 ends at slot 11.
    EXPECT_EQ(back.normals[8], desc.normals[8]);
    EXPECT_EQ(back.colors[11], desc.colors[11]);
    EXPECT_EQ(back.positions[8], desc.positions[8]);
    // Restores the counts the blocks were made for before they are released.
    data.triangleCount = 2;
    data.vertexCount = 4;
    ReleaseMeshData(data);
    DestroyDesc(back);
    DestroyDesc(desc);
}

TEST(MemoryExports, BlocksCrossTheBoundaryAndTheRecordIsLeftAlone) {
    MeshDesc desc = {};
    Brevane_DestroyMeshDesc(&desc);  // all null: nothing to free
    desc.vertexCount = 2;
    // Two vertices of three 4-byte floats make 24 bytes; the index block below is 3 triangles
    // times 3 indices times 4 bytes, or 36.
    desc.positions = static_cast<float*>(Brevane_Allocate(24));
    desc.triangleCount = 3;
    desc.indices = static_cast<uint32_t*>(std::malloc(36));  // the same heap as Brevane_Allocate
    desc.colors = static_cast<float*>(Brevane_Allocate(4));
    MeshDesc before = desc;
    Brevane_DestroyMeshDesc(&desc);
    // Compares the record itself, not the freed arrays: counts and pointers stay as they were, so
    // the pointers now dangle and must not be followed.
    EXPECT_EQ(0, std::memcmp(&before, &desc, sizeof desc));

    // Crosses the heap both ways: a block from the export is freed with free, and one from malloc
    // goes to the export. Null is accepted too.
    void* block = Brevane_Allocate(16);
    ASSERT_NE(block, nullptr);
    std::free(block);
    Brevane_Deallocate(std::malloc(8));
    Brevane_Deallocate(nullptr);
}

}  // namespace
