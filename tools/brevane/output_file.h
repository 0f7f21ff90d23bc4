// Writing without half-written results: every output goes to a temporary
// name in the target folder and is renamed into place only once all outputs
// of the command are complete. Temporaries left by a failure are removed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Where a writer writes (`path`, normally a temporary name) and the path the
// user gave, which its error messages name.
struct FileTarget {
    std::string path, shownAs;
    FileTarget(const std::string& to) : path(to), shownAs(to) {}
    FileTarget(const char* to) : path(to), shownAs(to) {}
    FileTarget(std::string temporary, std::string target) : path(std::move(temporary)), shownAs(std::move(target)) {}
};

class OutputFiles {
public:
    OutputFiles() = default;
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    ~OutputFiles(); // removes temporaries that were never committed

    // Marks a file the command reads: Reserve then refuses it as a target,
    // however it is spelt (the same file through another path, a symlink or
    // a hard link). A path that does not exist marks nothing.
    void Protect(const std::string& input);
    // A temporary path beside `target` to write to; checks that the folder
    // exists and is a folder, and that the target is not a protected input.
    FileTarget Reserve(const std::string& target);
    // Renames every temporary onto its target.
    void Commit();

private:
    struct Entry {
        std::string temporary, target;
    };
    std::vector<Entry> entries_;
    struct Protected {
        std::string path;
        unsigned long long device, inode;
    };
    std::vector<Protected> inputs_;
};

// The folder part of a path ("." when there is none) and the extension in
// lower case with its dot ("" when there is none).
std::string FolderOf(const std::string& path);
std::string ExtensionOf(const std::string& path);

// fopen for writing and fclose that turn failures (a full disk included)
// into a ToolError naming the user's path.
FILE* OpenForWriting(const FileTarget& to);
void CloseWritten(FILE* file, const FileTarget& to);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A relative uri with its %XX escapes decoded (glTF file references).
std::string DecodeUri(const std::string& uri);
