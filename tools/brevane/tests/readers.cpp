// The tool's own readers: PLY in its three encodings, OBJ's index forms,
// colours, groups and material libraries, ASCII and binary STL, exact
// decimals, and the structural refusals (counts beyond the file, malformed
// glTF containers and references) that keep a file from taking the tool down.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "mesh_io.h"
#include "test_meshes.h"
#include "tool_error.h"

namespace {

// Binary mode keeps bytes as given, so "\r\n" endings and zero bytes reach the file unchanged. The
// temporary stream closes at the end of the statement, so the file is complete before ReadMesh
// opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

template <typename T>
std::string Raw(T value, bool bigEndian = false) {
    // Copies the value's bytes in the host's order; reversing them gives big-endian only on a
    // little-endian host. uint16_t(1) is 01 00 there, and 00 01 reversed.
    std::string bytes(reinterpret_cast<const char*>(&value), sizeof value);
    if (bigEndian) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// One quad with double positions, 8-bit colours and a 16-bit alpha, a face
// list with 16-bit indices, and an edge element that is skipped.
std::string QuadPly(const std::string& encoding) {
    // The 0.1 has no exact binary form, so it shows whether a decimal "0.1" and an eight-byte
    // double both narrow to the same float.
    const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.1}, {0, 1, 0}};
    std::string text = "ply\nformat " + encoding + " 1.0\ncomment made by a test\nelement vertex 4\n"
                       "property double x\nproperty double y\nproperty double z\nproperty uchar red\n"
                       "property uchar green\nproperty uchar blue\nproperty ushort alpha\nelement face 1\n"
                       "property list uchar ushort vertex_indices\nelement edge 1\nproperty int a\nproperty int b\n"
                       "end_header\n";
    const bool ascii = encoding == "ascii", big = encoding == "binary_big_endian";
    for (int v = 0; v < 4; ++v) {
        // Green differs per vertex (0, 60, 120, 180), so colours given to the wrong vertex would
        // show.
        const uint8_t rgb[3] = {255, uint8_t(v * 60), 0};
        if (ascii) {
            char line[128];
            std::snprintf(line, sizeof line, "%g %g %g %u %u %u 65535\n", corners[v][0], corners[v][1], corners[v][2],
                          rgb[0], rgb[1], rgb[2]);
            text += line;
            continue;
        }
        // A binary vertex row has no padding: three 8-byte doubles, three colour bytes and a
        // 2-byte alpha, 29 bytes in the header's property order. Only the multi-byte values depend
        // on the encoding.
        for (double c : corners[v]) text += Raw(c, big);
        text += std::string(reinterpret_cast<const char*>(rgb), 3) + Raw(uint16_t(65535), big);
    }
    if (ascii) return text + "4 0 1 2 3\n0 1\n";
    text += Raw(uint8_t(4));
    // The loop variable's type sets the width Raw writes: uint16_t matches the header's ushort,
    // while int would write four bytes per index.
    for (uint16_t i : {0, 1, 2, 3}) text += Raw(i, big);
    return text + Raw(int32_t(0), big) + Raw(int32_t(1), big);
}

TEST(Readers, PlyEncodingsReadAlike) {
    const std::string folder = MakeTempFolder();
    // Each string serves as the header's format word and as the file name.
    for (const char* encoding : {"ascii", "binary_little_endian", "binary_big_endian"}) {
        SCOPED_TRACE(encoding);
        const std::string path = folder + "/" + encoding + ".ply";
        WriteBytes(path, QuadPly(encoding));
        Mesh m = ReadMesh(path);
        EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << "the quad fanned from its first corner";
        ASSERT_EQ(m.positions.size(), 12u);
        // Element 8 is z of vertex 2 (3 * 2 + 2), the one corner off the plane.
        EXPECT_EQ(m.positions[8], 0.1f);
        ASSERT_EQ(m.colors.size(), 16u);
        EXPECT_EQ(m.colors[0], 1.0f);
        // Element 9 is green of vertex 2 (4 * 2 + 1), written as 2 * 60 = 120.
        EXPECT_EQ(m.colors[9], 120 / 255.0f);
        EXPECT_EQ(m.colors[15], 1.0f) << "16-bit alpha scaled by 65535";
        EXPECT_FALSE(m.hasTags);
    }
}

TEST(Readers, ObjIndexFormsColoursAndExactDecimals) {
    const std::string folder = MakeTempFolder();
    // Values after x, y, z on a "v" line are its colour. With four positions read, -4, -3 and -2
    // mean the first, second and third. The three-digit exponent is deliberate input for the
    // number parser.
    WriteBytes(folder + "/forms.obj",
               "v 0.380304 0.262241 -2.64424e-005 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\n"
               "vn 0 0 1\nvt 0.5 0.25\n"
               "f -4//1 -3//1 -2//1\r\n"  // relative, position and normal; a CRLF ending
               "f 1/1/1 3/1/1 4/1/1 \n"); // absolute with uv
    Mesh m = ReadMesh(folder + "/forms.obj");
    // Exact equality, not a tolerance: the reader must give the very float strtof gives.
    EXPECT_EQ(m.positions[0], std::strtof("0.380304", nullptr));
    EXPECT_EQ(m.positions[2], std::strtof("-2.64424e-005", nullptr));
    ASSERT_EQ(m.TriangleCount(), 2u);
    // Positions 1 and 3 are used with and without uv: two vertices each.
    EXPECT_EQ(m.VertexCount(), 6u);
    // Four values per vertex although the file gives three; alpha is filled with 1.
    ASSERT_EQ(m.colors.size(), 4u * m.VertexCount());
    EXPECT_EQ(m.colors[1], 0.0f);
    EXPECT_EQ(m.colors[3], 1.0f) << "opaque";
    ASSERT_EQ(m.uv.size(), 2u * m.VertexCount());
    EXPECT_EQ(m.uv[0], 0.0f) << "a corner without uv gets zeros";
    // indices[3] is the first corner of the second face, written 1/1/1, so its u is the 0.5 of the
    // only "vt" line.
    EXPECT_EQ(m.uv[2 * m.indices[3]], 0.5f);
}

TEST(Readers, ObjMaterialLibrariesGiveTagsAndMaterials) {
    const std::string folder = MakeTempFolder();
    // The library lists red before blue and the faces use blue first, so the checks below go
    // through the tags and assume no material order.
    WriteBytes(folder + "/paint.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    WriteBytes(folder + "/painted.obj",
               "mtllib paint.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
               "usemtl blue\nf 1 2 3\nusemtl red\nf 1 3 4\nusemtl blue\nf 2 4 3\n");
    Mesh m = ReadMesh(folder + "/painted.obj");
    ASSERT_TRUE(m.hasTags);
    ASSERT_EQ(m.tags.size(), 3u);
    // Returning to "blue" after "red" must reuse its tag, not start a new one.
    EXPECT_EQ(m.tags[0], m.tags[2]);
    // The bounds are asserted before the tags index the materials; the size_t cast turns a
    // negative tag into a huge number, which fails here too.
    ASSERT_LT(size_t(m.tags[0]), m.materials.size());
    ASSERT_LT(size_t(m.tags[1]), m.materials.size());
    EXPECT_EQ(m.materials[m.tags[0]].name, "blue");
    EXPECT_EQ(m.materials[m.tags[0]].baseColor[2], 1.0f);
    EXPECT_EQ(m.materials[m.tags[1]].name, "red");
    EXPECT_EQ(m.materials[m.tags[1]].baseColor[0], 1.0f);
}

TEST(Readers, StlSolidsAndBinaryHeadersThatSaySolid) {
    const std::string folder = MakeTempFolder();
    auto facet = [](const char* a, const char* b, const char* c) {
        return std::string("facet normal 0 0 1\n outer loop\n  vertex ") + a + "\n  vertex " + b + "\n  vertex " + c +
               "\n endloop\nendfacet\n";
    };
    // Two facets have six corners but four distinct points, as (0,0,0) and (1,1,0) occur in both.
    // The second solid's name carries a number, which must become its tag.
    WriteBytes(folder + "/two.stl", "solid wheel\n" + facet("0 0 0", "1 0 0", "1 1 0") + "endsolid wheel\nsolid tag_5\n" +
                                        facet("0 0 0", "1 1 0", "0 1 0") + "endsolid tag_5\n");
    Mesh ascii = ReadMesh(folder + "/two.stl");
    EXPECT_EQ(ascii.VertexCount(), 4u) << "shared corners joined";
    ASSERT_TRUE(ascii.hasTags);
    EXPECT_EQ(ascii.tags[1], 5);
    EXPECT_NE(ascii.tags[0], 5);

    // The text is 17 characters, padded to the 80-byte header; the triangle count follows.
    // Starting with "solid" must not make the reader take the file for ASCII.
    std::string binary = std::string("solid, but binary").append(80 - 17, ' ') + Raw(uint32_t(1));
    // The normal (0,0,1) first, then the three corners: 12 floats, 48 bytes. The two bytes added
    // next complete the 50-byte record.
    for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) binary += Raw(f);
    binary += Raw(uint16_t(0));
    WriteBytes(folder + "/binary.stl", binary);
    Mesh b = ReadMesh(folder + "/binary.stl");
    EXPECT_EQ(b.TriangleCount(), 1u);
    EXPECT_EQ(b.positions[3], 1.0f);
}

// A glTF around one triangle with the given buffers and nodes after the first.
std::string TriangleGltf(const std::string& buffers, const std::string& rest = "") {
    // `buffers` is pasted in as a JSON array. `rest` lands inside the node array, so it must start
    // with a comma, and its nodes are numbered from 1.
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}" + rest +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],\"accessors\":[{\"bufferView\":0,"
           "\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"buffers\":" + buffers + "}";
}

// Must decode to 36 bytes: three VEC3 positions of 4-byte floats, the byteLength the template and
// the good buffer state.
const char* kTriangleData = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";

TEST(Readers, CountsAndReferencesBeyondTheFileAreRefused) {
    const std::string folder = MakeTempFolder();
    const std::string good = "[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64," + std::string(kTriangleData) + "\"}]";
    WriteBytes(folder + "/good.gltf", TriangleGltf(good));
    // Without this, a broken template could make the glTF cases below fail for a reason other than
    // their own.
    ASSERT_EQ(ReadMesh(folder + "/good.gltf").TriangleCount(), 1u) << "the template itself reads";
    struct Case {
        const char* name;
        std::string bytes, message;
    };
    // Each entry breaks one thing. The PLY announces 100000000 vertices of 12 bytes but holds one;
    // -4 with three positions points before the first; short.gltf claims 360 bytes and supplies
    // 36. In cycle.gltf nodes 1 and 2 are each other's child while the scene lists only node 0, so
    // the check must reach nodes outside the scene.
    const Case cases[] = {
        {"counts.off", "OFF\n4000000000 4000000000 0\n0 0 0\n", "ends before"},
        {"counts.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 100000000\nproperty float x\n"
                       "property float y\nproperty float z\nend_header\n" + std::string(12, '\0'),
         "more data than the file holds"},
        {"unended.ply", "ply\nformat ascii 1.0\nelement vertex 3\n", "no 'end_header'"},
        {"counts.stl", std::string(80, ' ') + Raw(uint32_t(100000000)) + std::string(50, '\0'), "announces 100000000"},
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4\n", "out of range"},
        {"base64.gltf", TriangleGltf("[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64,AAA*\"}]"),
         "malformed base64"},
        {"short.gltf", TriangleGltf("[{\"byteLength\":360,\"uri\":\"data:application/octet-stream;base64," +
                                    std::string(kTriangleData) + "\"}]"),
         "fewer bytes"},
        {"device.gltf", TriangleGltf("[{\"byteLength\":36,\"uri\":\"../../../../../../../../dev/zero\"}]"),
         "not a readable file"},
        {"cycle.gltf", TriangleGltf(good, ",{\"children\":[2]},{\"children\":[1]}"), "its own ancestor"},
        {"unbalanced.gltf", "{\"asset\":{\"version\":\"2.0\"]}", "unbalanced"},
        {"deep.glb", "glTF" + Raw(uint32_t(2)) + Raw(uint32_t(0)) + Raw(uint32_t(4000)) + Raw(uint32_t(0x4E4F534A)) +
                         std::string(4000, '['), "nested deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        WriteBytes(path, c.bytes);
        try {
            ReadMesh(path);
            // Not fatal, so the remaining cases still run. An exception other than ToolError is
            // not caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            const std::string message = e.what();
            // The message must name the file as well as the fault.
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

} // namespace
