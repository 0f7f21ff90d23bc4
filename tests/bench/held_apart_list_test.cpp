// The list of meshes held apart, as the quality bench reads it: lines that
// make a mesh, lines that must be refused rather than half read, and the
// list kept in the tree.
#include "held_apart_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// Writes `text` to a file of its own and reads it as a list, archived files
// resolved into /extracted.
bool ReadListText(const std::string& text, std::vector<HeldApartMesh>& meshes, std::string& error) {
    const std::string path = ::testing::TempDir() + "held_apart_list_test.tsv";
    std::ofstream(path) << text;
    const bool ok = ReadHeldApartList(path, "/extracted", meshes, error);
    std::remove(path.c_str());
    return ok;
}

TEST(HeldApartList, ReadsEachKindOfLine) {
    struct Case {
        const char* line;
        HeldApartReader reader;
        const char* path;
    } cases[] = {
        // A member of an archive is read from the extracted folder under its own file name.
        {"cow\toff\tlibcgal-demo\t/a/data.tar.gz\tdata/meshes/cow.off\tCC0-1.0\ta cow", HeldApartReader::Off,
         "/extracted/cow.off"},
        // Any other file is read where the package installs it.
        {"duck\tassimp\tassimp-testmodels\t-\t/usr/share/m/duck.dae\tBSD-3-clause\ta duck", HeldApartReader::Assimp,
         "/usr/share/m/duck.dae"},
        {"box\tassimp-positions\tp\t-\t/s/box.stl\tGPL-2+\ta box, in STL", HeldApartReader::AssimpPositions,
         "/s/box.stl"},
    };
    for (const Case& c : cases) {
        std::vector<HeldApartMesh> meshes;
        std::string error;
        ASSERT_TRUE(ReadListText(std::string("# a comment\n\n") + c.line + "\n", meshes, error)) << c.line << error;
        ASSERT_EQ(meshes.size(), 1u) << c.line;
        EXPECT_EQ(meshes[0].reader, c.reader) << c.line;
        EXPECT_EQ(meshes[0].path, c.path) << c.line;
    }
    std::vector<HeldApartMesh> meshes;
    std::string error;
    ASSERT_TRUE(ReadListText(std::string(cases[0].line) + "\n" + cases[1].line, meshes, error)) << error;
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "cow");
    EXPECT_EQ(meshes[0].package, "libcgal-demo");
    EXPECT_EQ(meshes[0].licence, "CC0-1.0");
    EXPECT_EQ(meshes[0].what, "a cow");
    EXPECT_EQ(meshes[1].name, "duck");
}

TEST(HeldApartList, RefusesLinesItCannotRead) {
    const char* lines[] = {
        "cow off libcgal-demo - /m/cow.off CC0-1.0 spaces, not tabs",
        "cow\toff\tlibcgal-demo\t-\t/m/cow.off\tCC0-1.0",                  // six fields
        "cow\toff\tlibcgal-demo\t-\t/m/cow.off\tCC0-1.0\ta cow\textra",    // eight
        "cow\tply\tlibcgal-demo\t-\t/m/cow.ply\tCC0-1.0\tan unknown reader",
        "\toff\tlibcgal-demo\t-\t/m/cow.off\tCC0-1.0\tno name",
        "cow\toff\tlibcgal-demo\t-\t\tCC0-1.0\tno file",
    };
    for (const char* line : lines) {
        std::vector<HeldApartMesh> meshes;
        std::string error;
        EXPECT_FALSE(ReadListText(std::string("# first line\n") + line + "\n", meshes, error)) << line;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error; // names the line
    }
    std::vector<HeldApartMesh> meshes;
    std::string error;
    EXPECT_FALSE(ReadHeldApartList(::testing::TempDir() + "no-such-list.tsv", "/x", meshes, error));
    EXPECT_FALSE(error.empty());
}

// The tree's list: every line reads, and no two meshes share a name or, as
// archived files land in one folder under their file names, a read path.
TEST(HeldApartList, TheTreesListReadsWithDistinctNamesAndPaths) {
    std::vector<HeldApartMesh> meshes;
    std::string error;
    ASSERT_TRUE(ReadHeldApartList(std::string(BREVANE_SOURCE_DIR) + "/bench/held_apart_meshes.tsv", "/extracted",
                                  meshes, error))
        << error;
    EXPECT_FALSE(meshes.empty());
    std::set<std::string> names, paths;
    for (const HeldApartMesh& m : meshes) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(paths.insert(m.path).second) << m.path;
        EXPECT_FALSE(m.package.empty()) << m.name;
        EXPECT_FALSE(m.licence.empty()) << m.name;
    }
}

} // namespace
