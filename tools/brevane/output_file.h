// Writing without half-written results: every output goes to a temporary
// name in the target folder and is renamed into place only once all outputs
// of the command are complete. Temporaries left by a failure are removed.
#pragma once

#include <string>
#include <vector>

class OutputFiles {
public:
    OutputFiles() = default;
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    ~OutputFiles(); // removes temporaries that were never committed

    // A temporary path beside `target` to write to; checks the folder exists.
    std::string Reserve(const std::string& target);
    // Renames every temporary onto its target.
    void Commit();

private:
    struct Entry {
        std::string temporary, target;
    };
    std::vector<Entry> entries_;
};

// The folder part of a path ("." when there is none) and the extension in
// lower case with its dot ("" when there is none).
std::string FolderOf(const std::string& path);
std::string ExtensionOf(const std::string& path);

// fopen for writing and fclose that turn failures (a full disk included)
// into a ToolError naming the path.
#include <cstdio>
FILE* OpenForWriting(const std::string& path);
void CloseWritten(FILE* file, const std::string& path);
