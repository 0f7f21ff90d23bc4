// Each file of a batch in a process of its own: how the runner tells the
// ways a child ends apart (a memory limit included), and `brevane lod` over
// a folder that holds broken files, a file that never finishes reading, and
// inputs whose names collide, and a Ctrl-C in the middle of a batch.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "batch_runner.h"
#include "json.h"
#include "mesh_io.h"
#include "test_meshes.h"

namespace {


std::string MeshFile(const std::string& name) { return std::string(BREVANE_MESH_DIR) + "/" + name; }

std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Runs the tool once in a child of its own (a hang fails the test instead
// of stopping it).
ChildOutcome RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> command = {BREVANE_TOOL};
    command.insert(command.end(), args.begin(), args.end());
    ChildOutcome result;
    ChildLimits limits;
    limits.seconds = 120;
    RunIsolated({command}, 1, limits, [&](size_t, const ChildOutcome& o) { result = o; });
    return result;
}

TEST(Batch, RunnerTellsHowEachChildEnded) {
    ChildLimits limits;
    limits.seconds = 10; // far beyond what the quick commands need on a busy machine
    limits.memory = 256u << 20;
    const std::vector<std::vector<std::string>> commands = {
        Shell("echo out; echo err >&2; exit 3"),
        Shell("kill -SEGV $$"),
        Shell("sleep 60"),
        {"/nonexistent/program"},
        // A gigabyte is beyond the memory limit: the allocation fails.
        {"/usr/bin/python3", "-c", "bytearray(1 << 30)"},
        Shell("exit 0"),
    };
    std::map<size_t, ChildOutcome> seen;
    RunIsolated(commands, 2, limits, [&](size_t i, const ChildOutcome& o) {
        EXPECT_TRUE(seen.emplace(i, o).second) << "command " << i << " reported twice";
    });
    ASSERT_EQ(seen.size(), commands.size());
    EXPECT_EQ(seen[0].end, ChildOutcome::End::Exited);
    EXPECT_EQ(seen[0].code, 3);
    EXPECT_EQ(seen[0].out, "out\n");
    EXPECT_EQ(seen[0].err, "err\n");
    EXPECT_EQ(seen[1].end, ChildOutcome::End::Signalled);
    EXPECT_EQ(seen[1].code, SIGSEGV);
    EXPECT_EQ(seen[2].end, ChildOutcome::End::TimedOut);
    EXPECT_LT(seen[2].seconds, 50.0) << "the sleeper was stopped, not waited for";
    EXPECT_EQ(seen[3].end, ChildOutcome::End::NotStarted);
    EXPECT_EQ(seen[4].end, ChildOutcome::End::Exited);
    EXPECT_NE(seen[4].code, 0);
    EXPECT_NE(seen[4].err.find("MemoryError"), std::string::npos) << seen[4].err;
    EXPECT_EQ(seen[5].end, ChildOutcome::End::Exited);
    EXPECT_EQ(seen[5].code, 0);
}

// The folder of bad and good files every batch test below starts from.
struct BatchFolder {
    std::string in, out;
    std::vector<std::string> bad, good;
};

BatchFolder MakeBatchFolder() {
    BatchFolder f;
    const std::string root = MakeTempFolder();
    f.in = root + "/in";
    f.out = root + "/made/out"; // missing: the batch makes it
    mkdir(f.in.c_str(), 0755);
    const std::string repro = BREVANE_REPRO_DIR;
    for (const char* name : {"abort_triangulate.ply", "hang_truncated_header.ply", "mem_ply_header.ply", "segv_bin.ply",
                             "segv_bin2.ply"}) {
        std::ifstream from(repro + "/" + name, std::ios::binary);
        std::ofstream(f.in + "/" + name, std::ios::binary) << from.rdbuf();
        f.bad.push_back(f.in + "/" + name);
    }
    std::ofstream(f.in + "/degenerate.off") << "OFF\n3 1 0\n0 0 0\n0 0 0\n0 0 0\n3 0 1 2\n";
    f.bad.push_back(f.in + "/degenerate.off");
    // pig.off and pig.stl write pig.off.glb and pig.stl.glb.
    Mesh strip = MakeSeamStrip();
    WriteMesh(strip, f.in + "/pig.off", MeshFormat::Off);
    WriteMesh(strip, f.in + "/pig.stl", MeshFormat::Stl);
    std::ifstream cow(MeshFile("cow.off"));
    std::ofstream(f.in + "/cow.off") << cow.rdbuf();
    f.good = {f.in + "/cow.off", f.in + "/pig.off", f.in + "/pig.stl"};
    return f;
}

TEST(Batch, GoodFilesAreConvertedAndEveryBadOneIsReported) {
    const BatchFolder f = MakeBatchFolder();
    ChildOutcome r = RunTool({"lod", f.in, "-o", f.out, "--ratios", "1,0.5", "--json", "-j", "3"});
    ASSERT_EQ(r.end, ChildOutcome::End::Exited);
    EXPECT_EQ(r.code, 2) << "some files failed";
    JsonValue batch = ParseJson(r.out, "batch --json");
    const JsonValue& files = batch["files"];
    ASSERT_EQ(files.Size(), f.bad.size() + f.good.size()) << r.out;
    std::map<std::string, const JsonValue*> byInput;
    for (size_t i = 0; i < files.Size(); ++i) byInput[files[i]["input"].string] = &files[i];
    for (const std::string& bad : f.bad) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(byInput.count(bad));
        EXPECT_EQ((*byInput[bad])["status"].number, 2);
        EXPECT_NE((*byInput[bad])["error"].string.find(bad), std::string::npos) << (*byInput[bad])["error"].string;
    }
    const std::map<std::string, std::string> outputs = {{f.in + "/cow.off", f.out + "/cow.glb"},
                                                        {f.in + "/pig.off", f.out + "/pig.off.glb"},
                                                        {f.in + "/pig.stl", f.out + "/pig.stl.glb"}};
    for (const auto& [input, output] : outputs) {
        SCOPED_TRACE(input);
        ASSERT_TRUE(byInput.count(input));
        const JsonValue& file = *byInput[input];
        EXPECT_EQ(file["status"].number, 0);
        EXPECT_EQ(file["outputs"][0].string, output);
        EXPECT_EQ(ReadMesh(output).TriangleCount(), file["levels"][0]["trianglesReached"].number);
    }
    const JsonValue& summary = batch["summary"];
    EXPECT_EQ(summary["files"].number, files.Size());
    EXPECT_EQ(summary["done"].number, f.good.size());
    EXPECT_EQ(summary["failed"].number, f.bad.size());
    EXPECT_GT(summary["seconds"].number, 0);
}

// (The memory limit is shown on the runner above: the tool's own need under
// a limit depends on the machine's core count, since the level error runs a
// thread per core.)
TEST(Batch, AHangFailsOneFile) {
    const std::string in = MakeTempFolder(), out = MakeTempFolder();
    // Reading a pipe that nobody writes never ends.
    ASSERT_EQ(mkfifo((in + "/pipe.off").c_str(), 0644), 0);
    WriteMesh(MakeSeamStrip(), in + "/strip.off", MeshFormat::Off);
    // The limit leaves the strip ample time even in a slow sanitizer build
    // on a busy machine.
    ChildOutcome r = RunTool({"lod", in, "-o", out, "--timeout", "20"});
    ASSERT_EQ(r.end, ChildOutcome::End::Exited);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("failed  " + in + "/pipe.off: timed out after 20 s\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ok      " + in + "/strip.off -> " + out + "/strip.glb"), std::string::npos) << r.out;
    EXPECT_EQ(ReadMesh(out + "/strip.glb").TriangleCount(), MakeSeamStrip().TriangleCount());
}

TEST(Batch, CtrlCStopsEveryChild) {
    const std::string in = MakeTempFolder(), out = MakeTempFolder(), err = in + "/err.txt";
    // The child reading the pipe waits until the Ctrl-C.
    const std::string pipe = in + "/pipe.off";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(err.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(127);
        execl(BREVANE_TOOL, BREVANE_TOOL, "lod", in.c_str(), "-o", out.c_str(), "--timeout", "600", (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // A writer can open the pipe without waiting once its reader, the child,
    // has it open; held open, it keeps the child waiting for data.
    int writer = -1;
    for (int i = 0; i < 1200 && writer < 0; ++i) {
        writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) usleep(50000);
    }
    ASSERT_GE(writer, 0) << "the child never opened the pipe";
    kill(pid, SIGINT);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1200 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(50000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(writer);
        FAIL() << "the batch did not stop on Ctrl-C";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // No reader is left on the pipe: the child is gone too.
    errno = 0;
    EXPECT_LT(open(pipe.c_str(), O_WRONLY | O_NONBLOCK), 0);
    EXPECT_EQ(errno, ENXIO);
    close(writer);
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

} // namespace
