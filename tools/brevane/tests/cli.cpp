// End-to-end runs of the brevane program: every subcommand on the shared
// meshes and on generated files, its tables and files, and the error paths
// (one line on stderr naming the culprit, status 2, nothing written).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "gltf_file.h"
#include "json.h"
#include "mesh_io.h"
#include "test_meshes.h"

namespace {

// The status stays -1 unless the command exits by itself, so a run that could not be started
// matches neither the 0 nor the 2 that the tests expect.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives the same empty string as an empty file. A test that compares
// two files for equality therefore has to rule out the empty case separately if a missing file
// must not pass.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs brevane with `args` (already shell-quoted where needed).
Result RunTool(const std::string& args) {
    // The counter keeps two calls in one process apart, and the process id keeps test processes
    // running side by side apart, so no run reads another's captured output.
    static int serial = 0;
    const std::string base = "/tmp/brevane_cli_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    // The arguments go into a shell command as they stand, so a path with a space in it would
    // split in two. The streams go to separate files because the tests check each on its own:
    // reports on stdout, stages and errors on stderr.
    const std::string command = std::string(BREVANE_TOOL) + " " + args + " >" + base + ".out 2>" + base + ".err";
    Result r;
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked. A tool killed
    // by a signal shows up either as -1 or as the shell's 128 plus the signal number, and neither
    // can be taken for the 0 or 2 the tests look for.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(base + ".out");
    r.err = Slurp(base + ".err");
    // The captures are deleted once they are in memory, so many runs leave nothing behind in /tmp.
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

// Names come in the order the directory yields them, which is unspecified, so the tests compare
// just how many there are. Hidden files count too, which lets a leftover temporary with a leading
// dot be noticed. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

std::string MeshFile(const char* name) { return std::string(BREVANE_MESH_DIR) + "/" + name; }

// The rows of lod's table: asked, reached, vertices referenced.
struct Row {
    uint32_t asked, reached, vertices;
};
// Scans lod's plain text report: everything up to the line that starts with "level" is skipped,
// then rows are collected until the first blank line. Without that header the result is empty, so
// callers check the row count before they index into it.
std::vector<Row> TableRows(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream lines(out);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("level", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.empty()) {
            if (inTable) break;
            continue;
        }
        unsigned level;
        Row r;
        double ms;
        // All five conversions must succeed for a line to count as a row. The level number and the
        // time are parsed just to recognise the shape of the line and are then dropped; text after
        // the fifth column is ignored.
        if (std::sscanf(line.c_str(), "%u %u %u %u %lf", &level, &r.asked, &r.reached, &r.vertices, &ms) == 5)
            rows.push_back(r);
    }
    return rows;
}

// Without an input path lod works on its built-in torus of 2304 triangles. The first budget is
// thus full detail, and the last, 0, cannot be reached and asks for the coarsest level there is.
TEST(Cli, LodOnTheBuiltInMeshWritesEveryLevel) {
    const std::string folder = MakeTempFolder();
    Result r = RunTool("lod -o " + folder + "/torus.obj --triangles 2304,1000,300,0");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Row> rows = TableRows(r.out);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    EXPECT_EQ(rows[0].reached, 2304u);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        // The coarsest level with at least the budget (or the coarsest of all).
        if (k < 3) {
            EXPECT_GE(rows[k].reached, rows[k].asked);
        }
        if (k > 0) {
            // The budgets fall from row to row, so the counts reached must fall strictly as well.
            // Two equal counts would mean that two budgets gave the same level.
            EXPECT_LT(rows[k].reached, rows[k - 1].reached);
        }
        // Each level file holds exactly the reported triangles and vertices,
        // with the uv seam and both tags.
        Mesh level = ReadMesh(folder + "/torus_lod" + std::to_string(k) + ".obj");
        // Reading the file back ties the printed table to what is on disk. Vertices that a level
        // does not use must be absent from its file, or the vertex count would exceed the
        // referenced count in the table.
        EXPECT_EQ(level.TriangleCount(), rows[k].reached);
        EXPECT_EQ(level.VertexCount(), rows[k].vertices);
        EXPECT_FALSE(level.uv.empty());
        EXPECT_TRUE(level.hasTags);
    }
    // This count has to be taken before the glTF and the plain mesh below go into the same folder:
    // at this point the four level files are all it may hold.
    EXPECT_EQ(FolderEntries(folder).size(), 4u) << "no temporaries left";

    // One glTF with one mesh per level over the shared vertices: reading it
    // gives every level's triangles over one vertex set.
    r = RunTool("lod -o " + folder + "/torus.glb --triangles 2304,1000");
    ASSERT_EQ(r.status, 0) << r.err;
    rows = TableRows(r.out);
    ASSERT_EQ(rows.size(), 2u);
    // Reading it gives level 0, the default scene.
    Mesh all = ReadMesh(folder + "/torus.glb");
    EXPECT_EQ(all.TriangleCount(), rows[0].reached);
    EXPECT_EQ(all.VertexCount(), rows[0].vertices);

    // An untagged input stays untagged in OBJ levels: no groups.
    std::ofstream(folder + "/plain.off") << "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n3 1 3 2\n";
    r = RunTool("lod " + folder + "/plain.off -o " + folder + "/plain.obj --ratios 1");
    ASSERT_EQ(r.status, 0) << r.err;
    // With a single budget the output keeps the name it was given, without the _lod0 suffix that
    // several levels get. The search includes the newline before "g " so that it matches a group
    // statement at the start of a line, not a letter inside another one.
    EXPECT_EQ(Slurp(folder + "/plain.obj").find("\ng "), std::string::npos);
    EXPECT_FALSE(ReadMesh(folder + "/plain.obj").hasTags);
}

TEST(Cli, EveryCommandWorksOnTheSharedMeshes) {
    const std::string folder = MakeTempFolder();
    struct Case {
        const char* file;
        bool open; // has boundary edges
    };
    // bunny (75k triangles) runs once below with a single budget to keep the
    // sanitizer build quick.
    for (const Case& c : {Case{"cow.off", false}, Case{"fandisk.off", false}, Case{"holes.off", true}}) {
        SCOPED_TRACE(c.file);
        const std::string input = MeshFile(c.file);
        // The input is also read directly through the library, and its counts serve as the
        // reference for what each command prints or writes below.
        Mesh original = ReadMesh(input);

        Result info = RunTool("info " + input);
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("triangles: " + std::to_string(original.TriangleCount())), std::string::npos);
        // Both sides are booleans: the text for zero boundary edges must be missing exactly when
        // the mesh is open. One line thus covers the two closed meshes and holes.off.
        EXPECT_EQ(info.out.find("boundary edges: 0\n") == std::string::npos, c.open) << info.out;

        Result lod = RunTool("lod " + input + " -o " + folder + "/lod.ply --ratios 1,0.2");
        ASSERT_EQ(lod.status, 0) << lod.err;
        std::vector<Row> rows = TableRows(lod.out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].reached, original.TriangleCount()) << "these meshes lose nothing in cleanup";
        // With two budgets the files are lod_lod0.ply and lod_lod1.ply, the level number being
        // added to the stem "lod". The second must hold the count the table gives for ratio 0.2.
        EXPECT_EQ(ReadMesh(folder + "/lod_lod1.ply").TriangleCount(), rows[1].reached);

        Result clean = RunTool("clean " + input + " -o " + folder + "/clean.off");
        ASSERT_EQ(clean.status, 0) << clean.err;
        EXPECT_NE(clean.out.find("vertices: " + std::to_string(original.VertexCount()) + " before"), std::string::npos);
        EXPECT_NE(clean.out.find("vertices split:"), std::string::npos);
        // The cleaned file goes through info in a second process, so the promise that no
        // non-manifold edge is left is checked on what was written and not on clean's own report.
        Result cleanInfo = RunTool("info " + folder + "/clean.off");
        EXPECT_NE(cleanInfo.out.find("non-manifold edges: 0\n"), std::string::npos) << cleanInfo.out;

        // Fit into the cube of side 2: largest side 1, vertex mean at the origin.
        Result fit = RunTool("fit " + input + " -o " + folder + "/fit.glb --size 2");
        ASSERT_EQ(fit.status, 0) << fit.err;
        Mesh fitted = ReadMesh(folder + "/fit.glb");
        ASSERT_EQ(fitted.VertexCount(), original.VertexCount());
        // One pass per axis gathers both the extent and the mean. The mean is summed from shares
        // of 1/n in a double, and its tolerance of 1e-4 is wider than the 1e-5 for the extent
        // because rounding adds up over thousands of float coordinates.
        double mean[3] = {0, 0, 0}, largest = 0;
        for (int k = 0; k < 3; ++k) {
            // The range starts from the first vertex's own coordinate and not from zero, since a
            // mesh lying wholly on one side of the origin would otherwise get too large an extent.
            // This needs at least one vertex.
            float lo = fitted.positions[k], hi = lo;
            for (uint32_t v = 0; v < fitted.VertexCount(); ++v) {
                float p = fitted.positions[3 * v + k];
                lo = std::min(lo, p);
                hi = std::max(hi, p);
                mean[k] += p / fitted.VertexCount();
            }
            largest = std::max(largest, double(hi - lo));
            EXPECT_NEAR(mean[k], 0.0, 1e-4);
        }
        EXPECT_NEAR(largest, 1.0, 1e-5);
    }
    Result bunny = RunTool("lod " + MeshFile("bunny00.off") + " -o " + folder + "/bunny.glb --ratios 0.05");
    ASSERT_EQ(bunny.status, 0) << bunny.err;
    std::vector<Row> rows = TableRows(bunny.out);
    ASSERT_EQ(rows.size(), 1u);
    // 0.05 * 75408 is 3770.4, and the fraction is dropped, so the budget is 3770.
    EXPECT_EQ(rows[0].asked, 3770u); // 5% of 75408
    EXPECT_GE(rows[0].reached, rows[0].asked);
    // Collapsing an edge inside a surface removes two triangles, so the count can step over the
    // budget. The coarsest level that still has at least 3770 triangles then has 3770 or 3771:
    // from 3771 the next step would land on 3769, below the budget.
    EXPECT_LE(rows[0].reached, rows[0].asked + 1);
}

TEST(Cli, LiftCarriesLabelsToFullDetail) {
    // Label the triangles of a coarse cow by the side of x = 0 they lie on;
    // lifted to full detail, the labels must still follow that split.
    const std::string folder = MakeTempFolder();
    const std::string input = MeshFile("cow.off");
    // The same command and mode produce the level to be labelled and the full detail to compare
    // with, because labels are matched to triangles purely by their order in the file. Another
    // budget or mode here would put the labels on the wrong triangles.
    ASSERT_EQ(RunTool("lod " + input + " -o " + folder + "/coarse.ply --triangles 500").status, 0);
    ASSERT_EQ(RunTool("lod " + input + " -o " + folder + "/full.ply --ratios 1").status, 0);
    Mesh coarse = ReadMesh(folder + "/coarse.ply"), full = ReadMesh(folder + "/full.ply");
    // Sums the x of a triangle's three corners. The sum has the same sign as the centroid's x, so
    // dividing by three is not needed; a sum of exactly zero counts as side 0.
    auto side = [](const Mesh& m, uint32_t t) {
        float x = 0;
        for (int k = 0; k < 3; ++k) x += m.positions[3 * m.indices[3 * t + k]];
        return x > 0 ? 1 : 0;
    };
    {
        // The enclosing block closes the stream, and so flushes it, before the tool opens the
        // file. Without it the tool could see a shortened label list.
        std::ofstream labels(folder + "/labels.txt");
        for (uint32_t t = 0; t < coarse.TriangleCount(); ++t) labels << side(coarse, t) << "\n";
    }
    Result r = RunTool("lift " + input + " --triangles 500 --labels " + folder + "/labels.txt -o " + folder + "/lifted.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    // --level, the old name of --triangles, gives the same labels.
    Result alias = RunTool("lift " + input + " --level 500 --labels " + folder + "/labels.txt -o " + folder + "/alias.txt");
    ASSERT_EQ(alias.status, 0) << alias.err;
    EXPECT_EQ(Slurp(folder + "/alias.txt"), Slurp(folder + "/lifted.txt"));
    std::istringstream lifted(Slurp(folder + "/lifted.txt"));
    std::vector<int> labels;
    // Extraction stops at the first token that is not an integer as well as at the end of the
    // file, so stray text in the output leaves too few labels and fails the count check that
    // follows.
    for (int l; lifted >> l;) labels.push_back(l);
    ASSERT_EQ(labels.size(), full.TriangleCount());
    uint32_t agree = 0;
    for (uint32_t t = 0; t < full.TriangleCount(); ++t) {
        // A lifted label has to be one of the values handed in. Anything else stops the test at
        // once, as the agreement count would mean nothing.
        ASSERT_TRUE(labels[t] == 0 || labels[t] == 1) << labels[t];
        agree += labels[t] == side(full, t);
    }
    // Coarse triangles that straddle x = 0 carry one label onto detail on both sides, so full
    // agreement cannot be asked for. With the cow's 5804 triangles the bound is 5804 * 95 / 100 =
    // 5513 in integer arithmetic, which allows at most 290 triangles to disagree.
    EXPECT_GT(agree, full.TriangleCount() * 95 / 100);

    // A labels file that does not match the level is refused, naming it.
    {
        std::ofstream(folder + "/few.txt") << "1\n2\n";
    }
    r = RunTool("lift " + input + " --level 500 --labels " + folder + "/few.txt -o " + folder + "/never.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("few.txt"), std::string::npos) << r.err;
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // tool starts. The bad token stands on the second line, and the message must give that number
    // counted from one.
    std::ofstream(folder + "/bad.txt") << "1\nseven\n";
    r = RunTool("lift " + input + " --level 500 --labels " + folder + "/bad.txt -o " + folder + "/never.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    // Both refused runs name the same output, so one check after the second covers them both.
    EXPECT_FALSE(std::ifstream(folder + "/never.txt").good());
}

TEST(Cli, QualityModeForLodViewAndLift) {
    // The cow's faithful cleanup opens cracks that the quality mode keeps
    // closed, so its levels differ; --quality is the default.
    const std::string folder = MakeTempFolder();
    const std::string cow = MeshFile("cow.off");
    // The three runs differ in the mode flag and the output name and in nothing else, so any
    // difference between their files comes from the mode.
    Result quality = RunTool("lod " + cow + " -o " + folder + "/q.ply --triangles 500 --quality --json");
    ASSERT_EQ(quality.status, 0) << quality.err;
    Result faithful = RunTool("lod " + cow + " -o " + folder + "/f.ply --triangles 500 --faithful --json");
    ASSERT_EQ(faithful.status, 0) << faithful.err;
    Result plain = RunTool("lod " + cow + " -o " + folder + "/d.ply --triangles 500 --json");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ParseJson(quality.out, "lod --quality")["progressiveMesh"]["mode"].string, "quality");
    EXPECT_EQ(ParseJson(faithful.out, "lod --faithful")["progressiveMesh"]["mode"].string, "faithful");
    EXPECT_EQ(ParseJson(plain.out, "lod")["progressiveMesh"]["mode"].string, "quality");
    EXPECT_EQ(Slurp(folder + "/d.ply"), Slurp(folder + "/q.ply"));
    // The two modes must give different files here. If they agreed on this mesh, the equality
    // above would not show which of them the default is.
    EXPECT_NE(Slurp(folder + "/q.ply"), Slurp(folder + "/f.ply"));
    // Without --json the mode appears in the text report instead. The output goes to q.obj so that
    // q.ply, which the lift below takes its triangle order from, stays as the first run wrote it.
    Result table = RunTool("lod " + cow + " -o " + folder + "/q.obj --triangles 500 --quality");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("progressive mesh (quality mode):"), std::string::npos) << table.out;

    // lift --quality carries labels given in the quality level's order.
    Mesh coarse = ReadMesh(folder + "/q.ply");
    {
        std::ofstream labels(folder + "/labels.txt");
        // The values carry no meaning, since just the number of labels is checked afterwards: one
        // per triangle of the coarse level, or lift would refuse the file.
        for (uint32_t t = 0; t < coarse.TriangleCount(); ++t) labels << t % 3 << "\n";
    }
    Result lifted = RunTool("lift " + cow + " --triangles 500 --quality --labels " + folder + "/labels.txt -o " +
                            folder + "/lifted.txt");
    ASSERT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_NE(lifted.out.find("lifted " + std::to_string(coarse.TriangleCount()) + " labels"), std::string::npos)
        << lifted.out;

    // The two modes exclude each other; clean has no mode.
    for (const std::string& args : {"lod " + cow + " -o " + folder + "/x.obj --quality --faithful",
                                    "view " + cow + " --quality --faithful",
                                    "lift " + cow + " --triangles 5 --labels l.txt -o x --faithful --quality"}) {
        // The lift case names a labels file that this test does not create. The complaint about
        // the two flags must therefore come before the tool tries to open its files.
        Result r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("'--quality' and '--faithful' exclude each other"), std::string::npos) << r.err;
    }
    Result clean = RunTool("clean " + cow + " -o " + folder + "/c.obj --quality");
    EXPECT_EQ(clean.status, 2);
    EXPECT_NE(clean.err.find("--quality"), std::string::npos) << clean.err;
}

// lod stops the creation at its smallest budget: the levels it writes are
// byte for byte those of a run that also asks for the coarsest level (a
// budget of 0, which builds every level), in either mode and for counts or
// ratios; only the coarsest count it reports is where it stopped.
TEST(Cli, LodStopsAtItsSmallestBudgetWithTheSameLevels) {
    const std::string folder = MakeTempFolder();
    const std::string cow = MeshFile("cow.off");
    struct Case {
        const char* budgets;
        const char* withCoarsest;
        double stop; // the smallest budget, as a count or a ratio of full detail
    } cases[] = {{"--ratios 0.5,0.2", "--ratios 0.5,0.2,0", 0.2}, {"--triangles 3000,700", "--triangles 3000,700,0", 700}};
    for (const Case& c : cases)
        for (const char* mode : {"--quality", "--faithful"}) {
            SCOPED_TRACE(std::string(c.budgets) + " " + mode);
            // Both runs share the leading budgets and the mode, so levels 0 and 1 correspond. The
            // second run writes a third level, which has no counterpart and is left out of the
            // comparison.
            Result stopped = RunTool("lod " + cow + " -o " + folder + "/s.obj " + c.budgets + " " + mode + " --json --quiet");
            ASSERT_EQ(stopped.status, 0) << stopped.err;
            Result whole = RunTool("lod " + cow + " -o " + folder + "/w.obj " + c.withCoarsest + " " + mode + " --json --quiet");
            ASSERT_EQ(whole.status, 0) << whole.err;
            for (const char* k : {"0", "1"}) {
                const std::string s = Slurp(folder + "/s_lod" + k + ".obj");
                // Slurp gives an empty string for a missing file, so without this check two
                // missing files would count as equal.
                EXPECT_FALSE(s.empty()) << k;
                EXPECT_EQ(s, Slurp(folder + "/w_lod" + k + ".obj")) << k;
            }
            JsonValue s = ParseJson(stopped.out, "stopped lod"), w = ParseJson(whole.out, "whole lod");
            const double full = s["progressiveMesh"]["triangles"].number;
            // A stop below 1 is a ratio and is turned into a count; the counts are used as they
            // are. The ratio is narrowed to float before the product is taken in double, since
            // that rounding can move the floor when the product lies next to a whole number. For
            // 0.2 and 5804 triangles the product is about 1160.8, so the stop is 1160.
            const double stop = c.stop < 1 ? std::floor(double(float(c.stop)) * full) : c.stop;
            const double coarsest = s["progressiveMesh"]["coarsestTriangles"].number;
            EXPECT_LE(coarsest, stop);
            // One collapse takes away at most two triangles, so the creation can end a little
            // under the budget but not far. For a budget of 700 the reported count must lie
            // between 698 and 700.
            EXPECT_GE(coarsest + 2, stop);
            // The run with the extra budget of 0 has to go further down. Otherwise the shorter run
            // would not have stopped early and the equal files would prove nothing.
            EXPECT_LT(w["progressiveMesh"]["coarsestTriangles"].number, coarsest);
            EXPECT_FALSE(s["levels"][1]["belowCoarsest"].boolean);
        }
}

TEST(Cli, CleanKeepsAttributesAndTagsOfGeneratedFiles) {
    // A generated file per format that carries attributes, cleaned into the
    // same format: every corner keeps its values and every triangle its tag.
    const std::string folder = MakeTempFolder();
    const Mesh strip = MakeSeamStrip();
    for (const char* ext : {".obj", ".ply", ".gltf", ".glb", ".stl", ".off"}) {
        SCOPED_TRACE(ext);
        const std::string in = folder + "/in" + ext, out = folder + "/out" + ext;
        WriteMesh(strip, in, FormatOfPath(in));
        // The file is read back before cleaning because a format may not hold everything the strip
        // has. What survived the first write, and not the strip itself, is what the cleaned file
        // is held against.
        Mesh written = ReadMesh(in);
        Result r = RunTool("clean " + in + " -o " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("0 removed"), std::string::npos) << r.out;
        Mesh cleaned = ReadMesh(out);
        // The flags come from the file as read back, so each format is asked for just the
        // attributes it did carry. A format that drops the second uv set, for example, is not
        // failed for its absence.
        Carried carried = {!written.normals.empty(), !written.uv.empty(), !written.uv2.empty(),
                           !written.colors.empty(), true, written.hasTags};
        ExpectSameCorners(written, cleaned, carried, 0.0f);
    }
}

TEST(Cli, ErrorsAreOneLineWithStatusTwoAndWriteNothing) {
    const std::string folder = MakeTempFolder();
    const std::string cow = MeshFile("cow.off"), out = folder + "/out.obj";
    // Three fixtures fail for different reasons: a well-formed file without any geometry, content
    // that does not match its extension, and an extension that is no mesh format. They are also
    // the files that may remain in the folder at the end.
    std::ofstream(folder + "/empty.off") << "OFF\n0 0 0\n";
    std::ofstream(folder + "/noise.ply") << "not a ply\n";
    std::ofstream(folder + "/mesh.xyz") << "1 2 3\n";
    struct Case {
        std::string args, culprit;
    };
    // Each culprit is a piece of text that the message must contain: the option, file or folder at
    // fault. Cases about options use an input that reads well or the built-in mesh, so nothing but
    // the option can be the reason for the refusal. Nearly all of them share one output path, so a
    // file written by any of them shows up in the count after the loop.
    const Case cases[] = {
        {"info " + folder + "/missing.off", "missing.off"},
        {"clean " + folder + "/mesh.xyz -o " + out, "mesh.xyz"},
        {"clean " + cow + " -o " + folder + "/out.xyz", "out.xyz"},
        {"clean " + folder + "/empty.off -o " + out, "empty.off"},
        {"clean " + folder + "/noise.ply -o " + out, "noise.ply"},
        {"clean " + cow + " -o " + folder + "/nofolder/out.obj", "nofolder"},
        {"fit " + cow + " -o " + out + " --size abc", "--size"},
        {"fit " + cow + " -o " + out + " --size -1", "--size"},
        {"fit " + cow + " -o " + out + " --size 1 --offset 1,2", "--offset"},
        {"fit " + cow + " -o " + out + " --size 1 --offset 1,x,2", "--offset"},
        {"fit " + cow + " -o " + out, "--size"},
        {"lod -o " + out + " --ratios 0.5,2", "--ratios"},
        {"lod -o " + out + " --triangles 10,-4", "--triangles"},
        {"lod -o " + out + " --triangles 99999999999", "--triangles"},
        {"lod -o " + out + " --triangles 10 --ratios 0.5", "--ratios"},
        {"lod --frobnicate -o " + out, "--frobnicate"},
        {"lod -o", "-o"},
        {"lod", "-o"},
        {"lift " + cow + " --level x --labels l.txt -o " + out, "--level"},
        {"lift " + cow + " --triangles x --labels l.txt -o " + out, "--triangles"},
        {"lift " + cow + " --triangles 5 --level 5 --labels l.txt -o " + out, "--level"},
        {"clean " + cow + " -o " + folder + "/empty.off/out.obj", "'" + folder + "/empty.off' is not a folder"},
        {"clean " + cow + " -o " + folder + "/empty.off/deeper/out.obj", "'" + folder + "/empty.off' is not a folder"},
        {"clean " + cow + " -o /proc/out.obj", "cannot write '/proc/out.obj'"},
        {"clean " + cow + " -o " + out + " --ascii", "--ascii"},
        {"clean " + cow + " -o " + folder + "/out.glb --separate", "--separate"},
        {"clean " + cow + " -o " + out + " --compress", "--compress"},
        {"lod -o " + folder + "/out.ply --quantize", "--quantize"},
        {"fit " + cow + " -o " + folder + "/out.ply --size 1 --ascii --binary", "--binary"},
        {"lod -o " + out + " --levels 0", "--levels"},
        {"lod -o " + out + " --levels 5 --ratios 0.5", "--levels"},
        {"lod -o " + out + " --format obj", "--format"},
        {"lod " + cow + " " + folder + "/empty.off -o " + out, "folder"},
        {"lod " + cow + " " + folder + "/empty.off -o " + folder + "/ -j 0", "-j"},
        {"view --port 70000", "--port"},
        {"info " + cow + " --json=yes", "--json"},
        {"lift " + cow + " --level 10 --labels " + folder + "/nolabels.txt -o " + out, "nolabels.txt"},
        {"frobnicate", "frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        // One newline means one complete line: neither a bare fragment nor a usage text after the
        // message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.culprit), std::string::npos) << r.err;
        // Reports go to stdout, so a command that printed part of one before it failed would be
        // caught here.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << "names the user's path: " << r.err;
    }
    std::vector<std::string> left = FolderEntries(folder);
    // Taken once after every case: empty.off, noise.ply and mesh.xyz. An output, a made folder or
    // a temporary from any of the runs would raise the count.
    EXPECT_EQ(left.size(), 3u) << "only the three fixtures remain";
}

TEST(Cli, JsonReportsParseWithTheirFields) {
    const std::string folder = MakeTempFolder();
    const std::string cow = MeshFile("cow.off");
    // lod: one entry per level, and a budget below the coarsest level flagged
    // in the report and warned about on stderr with the coarsest count.
    Result r = RunTool("lod " + cow + " -o " + folder + "/cow.glb --triangles 5000,1000,3 --json --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue lod = ParseJson(r.out, "lod --json");
    EXPECT_EQ(lod["command"].string, "lod");
    EXPECT_EQ(lod["input"].string, cow);
    EXPECT_EQ(lod["inputTriangles"].number, 5804);
    const JsonValue& levels = lod["levels"];
    ASSERT_EQ(levels.Size(), 3u);
    const double coarsest = lod["progressiveMesh"]["coarsestTriangles"].number;
    // The last budget of the command is 3, so the coarsest level must have more than that. If it
    // did not, the expectations on the flag and on the warning would test nothing.
    EXPECT_GT(coarsest, 3);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const JsonValue& l = levels[k];
        EXPECT_EQ(l["level"].number, double(k));
        for (const char* key : {"trianglesAsked", "trianglesReached", "verticesReferenced", "timeMs", "errorPercent",
                                "errorToFullPercent", "errorFromFullPercent"})
            EXPECT_TRUE(l[key].Is(JsonValue::Type::Number)) << key;
        // The error is the larger direction.
        EXPECT_EQ(l["errorPercent"].number,
                  std::max(l["errorToFullPercent"].number, l["errorFromFullPercent"].number));
        // A budget is a lower bound as long as the mesh can get that coarse. For the budget of 3
        // the smaller value is 3 itself, and the exact count, the coarsest level's, is checked
        // after the loop.
        EXPECT_GE(l["trianglesReached"].number, std::min(l["trianglesAsked"].number, coarsest));
        EXPECT_GE(l["errorPercent"].number, 0);
        EXPECT_EQ(l["belowCoarsest"].boolean, k == 2);
    }
    EXPECT_LT(levels[0]["errorPercent"].number, levels[2]["errorPercent"].number) << "coarser is further off";
    EXPECT_EQ(levels[2]["trianglesReached"].number, coarsest);
    EXPECT_EQ(lod["outputs"][0].string, folder + "/cow.glb");
    // The count is converted to int because std::to_string on a double would append six decimals
    // and the text would not be found.
    EXPECT_NE(r.err.find("below the coarsest level, which has " + std::to_string(int(coarsest)) + " triangles"),
              std::string::npos) << r.err;
    // With --quiet the stage lines are gone, so the warning is the single line left on stderr.
    // Being quiet must not silence it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // info on that file: level 0's counts and every level's.
    r = RunTool("info " + folder + "/cow.glb --json");
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue info = ParseJson(r.out, "info --json");
    // The top-level counts describe level 0 alone, not the sum over the three levels stored in the
    // file.
    EXPECT_EQ(info["triangles"].number, levels[0]["trianglesReached"].number);
    ASSERT_EQ(info["levels"].Size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(info["levels"][k]["triangles"].number, levels[k]["trianglesReached"].number);
        EXPECT_EQ(info["levels"][k]["verticesReferenced"].number, levels[k]["verticesReferenced"].number);
    }
    for (const char* key : {"vertices", "distinctPositions", "degenerateTriangles", "boundaryEdges", "nonManifoldEdges",
                            "nonManifoldVertices", "components", "distinctTags"})
        EXPECT_TRUE(info[key].Is(JsonValue::Type::Number)) << key;
    EXPECT_EQ(info["boundingBox"]["max"].Size(), 3u);
    EXPECT_FALSE(info["attributes"]["tags"].boolean);

    r = RunTool("clean " + cow + " -o " + folder + "/clean.off --json");
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue clean = ParseJson(r.out, "clean --json");
    EXPECT_EQ(clean["triangles"]["before"].number, 5804);
    // The three counts must add up, whatever the cleanup decides to remove. The fixed 5804 ties
    // them to the input.
    EXPECT_EQ(clean["triangles"]["after"].number + clean["triangles"]["removed"].number, 5804);
    EXPECT_EQ(clean["vertices"]["before"].number, 2904);
    EXPECT_TRUE(clean["verticesSplit"].Is(JsonValue::Type::Number));
}

TEST(Cli, BatchRunsEveryFileAndReportsTheWorst) {
    const std::string folder = MakeTempFolder(), inputs = folder + "/in", out = folder + "/out";
    // The commands are joined with &&, so a failed mkdir or copy gives a non-zero status and stops
    // the test here, not later with a puzzling file count.
    ASSERT_EQ(std::system(("mkdir " + inputs + " " + out + " && cp " + MeshFile("cow.off") + " " + MeshFile("holes.off") +
                           " " + MeshFile("fandisk.off") + " " + inputs + "/").c_str()), 0);
    // The header promises three vertices and a triangle, but the body ends after one vertex, which
    // is the reason the batch has to report.
    std::ofstream(inputs + "/broken.off") << "OFF\n3 1 0\n0 0 0\n";
    // The folder holds five files but the summary below counts four: a file whose extension is no
    // mesh format is passed over, not reported as failed.
    std::ofstream(inputs + "/notes.txt") << "not a mesh\n";
    // Three jobs run at once, so files can finish in another order than they are listed in. The
    // checks below still expect the lines sorted by name.
    Result r = RunTool("lod " + inputs + " -o " + out + "/ -j 3 --ratios 1,0.25");
    EXPECT_EQ(r.status, 2) << "the worst of the files";
    // One line per file, in name order, and a closing count.
    std::vector<std::string> lines;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Four files and the summary. The broken one comes first because of its name, not because it
    // failed.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0].rfind("failed  " + inputs + "/broken.off: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("ends before"), std::string::npos) << lines[0];
    const char* names[] = {"cow", "fandisk", "holes"};
    for (int i = 0; i < 3; ++i) {
        // rfind with position 0 tests for a prefix without searching the rest of the line, so the
        // details after the level count may vary.
        EXPECT_EQ(lines[1 + i].rfind("ok      " + inputs + "/" + names[i] + ".off -> " + out + "/" + names[i] + ".glb: 2 levels", 0), 0u)
            << lines[1 + i];
        Mesh level0 = ReadMesh(out + "/" + names[i] + ".glb");
        EXPECT_EQ(level0.TriangleCount(), ReadMesh(inputs + "/" + names[i] + ".off").TriangleCount());
    }
    EXPECT_EQ(lines[4].rfind("4 files: 3 done, 1 failed, ", 0), 0u) << lines[4];
    // Has to come before the second run, which writes its OBJ files into the same folder.
    EXPECT_EQ(FolderEntries(out).size(), 3u) << "nothing for the broken file";

    // Named inputs, another format, JSON: one report per file.
    r = RunTool("lod " + inputs + "/cow.off " + inputs + "/holes.off -o " + out + " --format obj --ratios 0.5 --json -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    JsonValue batch = ParseJson(r.out, "batch --json");
    ASSERT_EQ(batch["files"].Size(), 2u);
    EXPECT_EQ(batch["files"][1]["input"].string, inputs + "/holes.off");
    EXPECT_EQ(batch["files"][1]["status"].number, 0);
    // One ratio gives one level, so the file is holes.obj without a level suffix.
    EXPECT_EQ(batch["files"][1]["outputs"][0].string, out + "/holes.obj");
    EXPECT_EQ(ReadMesh(out + "/holes.obj").TriangleCount(), batch["files"][1]["levels"][0]["trianglesReached"].number);
}

TEST(Cli, InfoCountsNonManifoldVerticesAndAgreesWithClean) {
    const std::string folder = MakeTempFolder();
    // Two triangles touching at one vertex (a bowtie), three on one edge,
    // and a needle (angle below 0.001 rad) that the cleanup removes.
    std::ofstream(folder + "/odd.off") << "OFF\n13 6 0\n"
                                          "0 0 0\n1 0 0\n0 1 0\n-1 0 0\n0 -1 0\n"
                                          "5 0 0\n6 0 0\n5 1 0\n5 -1 0\n5 0 1\n"
                                          "9 0 0\n10 0.0000001 0\n11 0 0\n"
                                          "3 0 1 2\n3 0 3 4\n3 5 6 7\n3 6 5 8\n3 5 6 9\n3 10 11 12\n";
    // Vertices 0 to 4 form the bowtie around vertex 0, 5 to 9 the three triangles on edge 5-6, and
    // 10 to 12 the needle. The needle's middle vertex lies 1e-7 off the line between the other
    // two, so its two sharp angles are about 1e-7 rad. The parts share no vertices, which keeps
    // their counts from mixing.
    Result info = RunTool("info " + folder + "/odd.off --json");
    ASSERT_EQ(info.status, 0) << info.err;
    JsonValue s = ParseJson(info.out, "info --json");
    EXPECT_EQ(s["nonManifoldEdges"].number, 1);
    // The bowtie's centre and both ends of the three-triangle edge.
    EXPECT_EQ(s["nonManifoldVertices"].number, 3);
    Result clean = RunTool("clean " + folder + "/odd.off -o " + folder + "/clean.off --json");
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(s["degenerateTriangles"].number, ParseJson(clean.out, "clean --json")["triangles"]["removed"].number);
    // Makes the equality above count for something: two zeros would agree as well.
    EXPECT_GE(s["degenerateTriangles"].number, 1);
    Result text = RunTool("info " + folder + "/odd.off");
    EXPECT_NE(text.out.find("non-manifold vertices: 3\n"), std::string::npos) << text.out;
}

// A GET over a fresh connection; the status line and body of the answer.
std::string HttpGet(uint16_t port, const std::string& target, const std::string& host) {
    // The request is written by hand over a socket because HTTP clients commonly tidy up a path
    // before sending it. The targets with ".." in them must reach the server exactly as spelled,
    // and the Host header must be free to differ from the address connected to.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        // This text starts with no status line, so a failed connection fails the caller's check
        // and is readable in its output.
        return "no connection";
    }
    // Connection: close makes the server end the connection after its answer. The loop below
    // relies on that, as it reads until the end of the stream and does not look at Content-Length.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; the default
    // SIGPIPE would end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    // Both an orderly close (0) and an error (negative) end the loop, and whatever arrived by then
    // is returned. The length is passed to append because the body may be binary and contain zero
    // bytes.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    close(fd);
    return answer;
}

TEST(Cli, ViewServesItsFolderOnly) {
    const std::string folder = MakeTempFolder();
    const std::string page = folder + "/page";
    // Lies one level above the served folder, where the paths with ".." below would lead if the
    // server followed them.
    std::ofstream(folder + "/secret.txt") << "outside\n";
    // Stops by itself after the six requests below.
    const std::string command = std::string(BREVANE_TOOL) + " view -o " + page + " --levels 4 --exit-after 6";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string line, url;
    char buffer[512];
    // Waits for the line with the address, which also tells that the server can be reached. If the
    // tool exits first, fgets returns null, the loop ends and the address stays empty.
    while (url.empty() && std::fgets(buffer, sizeof buffer, pipe)) {
        line = buffer;
        size_t at = line.find("http://127.0.0.1:");
        if (at != std::string::npos) url = line.substr(at, line.find('/', at + 17) - at);
    }
    ASSERT_FALSE(url.empty()) << line;
    // Cuts off the same 17 characters to leave the port. The check before it matters, since substr
    // throws on an empty string.
    const uint16_t port = uint16_t(std::stoi(url.substr(17)));
    const std::string host = "127.0.0.1:" + std::to_string(port);

    std::string index = HttpGet(port, "/", host);
    EXPECT_EQ(index.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << index.substr(0, 200);
    EXPECT_NE(index.find("viewer.js"), std::string::npos);
    std::string glb = HttpGet(port, "/lod.glb", host);
    // The body begins after the empty line, four characters past the start of "\r\n\r\n". It must
    // equal the file on disk byte for byte.
    EXPECT_EQ(glb.substr(glb.find("\r\n\r\n") + 4), Slurp(page + "/lod.glb"));
    for (const char* outside : {"/../secret.txt", "/%2e%2e/secret.txt", "/three/../../secret.txt"})
        EXPECT_EQ(HttpGet(port, outside, host).rfind("HTTP/1.1 404", 0), 0u) << outside;
    // The page exists and the connection is local, yet the answer is 403, because the Host header
    // names another machine.
    EXPECT_EQ(HttpGet(port, "/index.html", "attacker.example:" + std::to_string(port)).rfind("HTTP/1.1 403", 0), 0u);
    // pclose waits for the tool to end, and the tool ends after six answers. The requests above
    // are one for the page, one for the model, three outside paths and one with the other host;
    // refused ones count too. A request added or removed here needs the same change in
    // --exit-after, or this call may wait without end.
    EXPECT_EQ(pclose(pipe), 0) << "exits after the requests it was told to answer";

    JsonValue report = ParseJson(Slurp(page + "/levels.json"), "levels.json");
    ASSERT_EQ(report["levels"].Size(), 4u);
    EXPECT_EQ(report["levels"][0]["trianglesReached"].number, 2304) << "full detail first";
    EXPECT_EQ(ReadGltfLevels(page + "/lod.glb").size(), 4u);
}

TEST(Cli, SelftestHelpAndVersion) {
    Result r = RunTool("selftest");
    EXPECT_EQ(r.status, 0) << r.out;
    // Selftest prints a fixed number of lines, so a line added to its output has to be counted
    // here as well.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 18) << r.out;
    EXPECT_NE(r.out.find("Brevane_TestSlidingWindowSimplePatchGenerate"), std::string::npos);
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos);

    r = RunTool("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("brevane ", 0), 0u);
    r = RunTool("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* command : {"lod", "view", "clean", "lift", "fit", "info", "selftest"}) {
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
        // Each command is also asked for its own help, which must open with that command's usage
        // line and not the general one.
        Result help = RunTool(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: brevane " + std::string(command), 0), 0u) << help.out;
    }
}

TEST(Cli, StagesShowAsABarOnATerminalALineEachOtherwiseAndNoneWhenQuiet) {
    const std::string folder = MakeTempFolder();
    const std::string command = "lod " + MeshFile("cow.off") + " -o " + folder + "/cow.glb --ratios 0.5";
    // RunTool sends stderr to a file, so the tool finds no terminal there and takes the form with
    // one line per stage.
    Result lines = RunTool(command);
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::istringstream stages(lines.err);
    std::vector<std::string> names;
    for (std::string line; std::getline(stages, line);) {
        EXPECT_NE(line.find(" ... "), std::string::npos) << line;
        EXPECT_EQ(line.compare(line.size() - 2, 2, " s"), 0) << "ends with its time: " << line;
        // Just the first word is kept, so "measuring levels" becomes "measuring" in the list
        // below. That list fixes the order of the stages as well as their names.
        names.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"reading", "simplifying", "measuring", "writing"})) << lines.err;
    Result quiet = RunTool(command + " --quiet");
    ASSERT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;

    // script(1) gives the program a terminal; skip where it is missing.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    std::string logged = folder + "/tty.log";
    // -q drops script's own messages, -c runs the command, and -e passes its exit status on, which
    // the check below depends on. The single quotes keep the whole command as one argument, so it
    // must not contain one itself. The screen ends up in the log, and the copy on stdout is thrown
    // away.
    std::string full = "script -qec '" + std::string(BREVANE_TOOL) + " " + command + "' " + logged + " >/dev/null";
    ASSERT_EQ(std::system(full.c_str()), 0);
    std::string screen = Slurp(logged);
    // The log holds every redraw of the bar along with its control characters, so the checks look
    // for pieces of text and not for whole lines.
    for (const char* stage : {"reading", "simplifying", "measuring levels", "writing"})
        EXPECT_NE(screen.find(stage), std::string::npos) << stage << " in:\n" << screen;
    EXPECT_NE(screen.find("] "), std::string::npos) << "a bar";
    EXPECT_NE(screen.find("%"), std::string::npos) << "a percentage";
    // A terminal turns a newline into a carriage return and a newline, so either ending is
    // accepted.
    EXPECT_TRUE(screen.find(" s\n") != std::string::npos || screen.find(" s\r\n") != std::string::npos)
        << "elapsed time";
}

TEST(Cli, AnOutputThatIsAnInputIsRefused) {
    const std::string folder = MakeTempFolder();
    const std::string copy = folder + "/copy.off", labels = folder + "/labels.txt";
    ASSERT_EQ(std::system(("cp " + MeshFile("cow.off") + " " + copy).c_str()), 0);
    // One label is far too few for a level of about 100 triangles. The lift case below must still
    // be refused for its output path, so that check has to come before the labels are counted.
    std::ofstream(labels) << "0\n";
    ASSERT_EQ(symlink(copy.c_str(), (folder + "/link.off").c_str()), 0);
    // A hard link is a second name for the same file, with no link to follow. Resolving paths is
    // therefore not enough to recognise it; the files themselves have to be compared.
    ASSERT_EQ(link(copy.c_str(), (folder + "/hard.off").c_str()), 0);
    const std::string original = Slurp(copy);
    // The same file spelled in a roundabout way: for a folder /tmp/x this is
    // /tmp/x/../x/./copy.off. Comparing the two strings would miss it.
    const std::string other = folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/./copy.off";
    struct Case {
        std::string args, output;
    };
    // The second member is the output path expected in the message, spelled the way the user gave
    // it and not resolved. For view it is the model file inside the folder that was named.
    const Case cases[] = {
        {"lod " + copy + " -o " + copy + " --triangles 100", copy},
        {"lod " + copy + " -o " + other + " --triangles 100", other},
        {"lod " + copy + " -o " + folder + "/link.off --triangles 100", folder + "/link.off"},
        {"lod " + folder + "/link.off -o " + folder + "/hard.off --triangles 100", folder + "/hard.off"},
        {"lod " + copy + " -o " + folder + "/copy.off --ratios 0.5", folder + "/copy.off"},
        {"clean " + copy + " -o " + copy, copy},
        {"fit " + copy + " -o " + folder + "/link.off --size 1", folder + "/link.off"},
        {"lift " + copy + " --triangles 100 --labels " + labels + " -o " + labels, labels},
        {"view " + copy + " -o " + folder + " --exit-after 0", folder + "/lod.glb"},
    };
    // view's page would be lod.glb: make that the input too.
    ASSERT_EQ(symlink(copy.c_str(), (folder + "/lod.glb").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("output '" + c.output + "' is the input"), std::string::npos) << r.err;
        // Compared after each case, since copy.off, both links and lod.glb lead to the same data
        // and a write through any of them would change it. That also keeps one case from spoiling
        // the input of the next.
        EXPECT_EQ(Slurp(copy), original);
    }
    EXPECT_EQ(Slurp(labels), "0\n");
    // The five are copy.off, labels.txt, link.off, hard.off and lod.glb.
    EXPECT_EQ(FolderEntries(folder).size(), 5u) << "nothing but the five fixtures";
}

// brevane started with stderr into `err`; its process id.
pid_t StartTool(const std::vector<std::string>& args, const std::string& err) {
    // The tool is started by fork and exec without a shell in between, so the id returned is the
    // tool's own and a signal sent to it reaches the tool directly.
    pid_t pid = fork();
    if (pid == 0) {
        FILE* to = std::freopen(err.c_str(), "w", stderr);
        // _exit leaves the forked copy of the test program without running its exit handlers or
        // flushing buffers inherited from the parent, which could print test output twice.
        if (!to || !std::freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(BREVANE_TOOL)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer. The other entries point into the
        // caller's strings, which live on in the child until the new program replaces it.
        argv.push_back(nullptr);
        execv(BREVANE_TOOL, argv.data());
        _exit(127);
    }
    // This is -1 when fork failed. Callers must check for a positive id before they pass it to
    // kill, where -1 addresses every process the user may signal.
    return pid;
}

TEST(Cli, CtrlCCancelsTheCreationAndWritesNothing) {
    // A grid of 1.1 million triangles: its creation lasts seconds, long
    // after the Ctrl-C that comes once reading is done (waited for up to two
    // minutes: the sanitizer build on a loaded machine reads slowly).
    const std::string folder = MakeTempFolder();
    const std::string grid = folder + "/grid.off", err = folder + "/err.txt";
    {
        // 750 by 750 cells make 751 * 751 = 564001 vertices and 2 * 750 * 750 = 1125000 triangles.
        const int n = 750;
        std::ofstream off(grid);
        off << "OFF\n" << (n + 1) * (n + 1) << " " << 2 * n * n << " 0\n";
        // Vertices are written row by row, which puts vertex (x, y) at index y * (n + 1) + x; the
        // triangles below count on that order. The heights vary between 0 and 0.4, so the grid is
        // not flat.
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) off << x << " " << y << " " << ((x * 7 + y * 13) % 5) * 0.1 << "\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The corners of one cell, split along the diagonal a-d so that both triangles
                // wind the same way. The first cell has a = 0, b = 1, c = 751 and d = 752.
                const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                off << "3 " << a << " " << b << " " << d << "\n3 " << a << " " << d << " " << c << "\n";
            }
    }
    const pid_t pid = StartTool({"lod", grid, "-o", folder + "/grid.glb"}, err);
    ASSERT_GT(pid, 0);
    // Polls the log 2400 times at 50 ms, which makes the two minutes. The check after the loop
    // tells a stage that showed up from a wait that ran out.
    for (int i = 0; i < 2400 && Slurp(err).find("reading") == std::string::npos; ++i) usleep(50000);
    ASSERT_NE(Slurp(err).find("reading"), std::string::npos) << Slurp(err);
    // A short pause lets the tool move on from reading, so that the signal arrives while the mesh
    // is being simplified.
    usleep(200000);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the cancel";
    // 130 is 128 plus SIGINT's number 2, the status a shell reports for a program ended by Ctrl-C.
    // Here the tool returns it through a normal exit, after it has had the chance to clean up.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = Slurp(err);
    EXPECT_NE(said.find("brevane lod: cancelled"), std::string::npos) << said;
    EXPECT_EQ(said.find("simplifying ..."), std::string::npos) << "the creation did not finish: " << said;
    // They are grid.off and err.txt, so neither grid.glb nor a temporary for it may be there.
    EXPECT_EQ(FolderEntries(folder).size(), 2u) << "only the grid and the log";
}

} // namespace
