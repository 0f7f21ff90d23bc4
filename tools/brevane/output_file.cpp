/*
 * Puts outputs in place only once they are complete: Reserve picks a temporary name beside the
 * target, OpenForWriting and CloseWritten bracket the writing of that file, and Commit renames the
 * temporaries to their targets. The destructor deletes what was not committed. Inputs must go to
 * Protect before Reserve, which refuses a target that is one of them. Helpers for paths,
 * whole-file reading and URIs complete the set.
 */
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool_error.h"

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ExtensionOf(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "a.d/mesh" has no extension, while
    // "a.d/mesh.OBJ" gives ".obj".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

OutputFiles::~OutputFiles() {
    for (const Entry& e : entries_) std::remove(e.temporary.c_str());
}

namespace {

// Why `folder` cannot hold a new file, or "" when it can: it is missing, or
// it or one of the folders above it is a file.
std::string FolderProblem(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? "" : "'" + folder + "' is not a folder";
    if (errno == ENOTDIR) {
        // Find the first component that exists and is not a folder.
        for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
            // For "/a/b.obj/c" the prefixes are "/a", "/a/b.obj" and the whole path; if b.obj is a
            // file, the second is reported. Searching from 1 skips a leading slash.
            std::string prefix = folder.substr(0, slash);
            if (stat(prefix.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return "'" + prefix + "' is not a folder";
            if (slash == std::string::npos) break;
        }
        return "'" + folder + "' is not a folder";
    }
    return "folder '" + folder + "' does not exist";
}

} // namespace

void OutputFiles::Protect(const std::string& input) {
    struct stat info;
    // Device and inode identify the file itself, so Reserve recognises it through a link or
    // another spelling of its path.
    if (!input.empty() && stat(input.c_str(), &info) == 0) inputs_.push_back({input, info.st_dev, info.st_ino});
}

FileTarget OutputFiles::Reserve(const std::string& target) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
        for (const Protected& p : inputs_)
            if (info.st_dev == p.device && info.st_ino == p.inode)
                throw ToolError("output '" + target + "' is the input '" + p.path + "'; write elsewhere");
    std::string folder = FolderOf(target);
    std::string problem = FolderProblem(folder);
    if (!problem.empty()) throw ToolError("cannot write '" + target + "': " + problem);
    size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // For "out/a.ply", process 12 and no earlier entry this gives "out/.a.ply.tmp12_0". Sharing
    // the target's folder keeps the rename within one filesystem; the entry count keeps this
    // object's names distinct.
    std::string temporary = prefix + "." + name + ".tmp" + std::to_string(getpid()) + "_" +
                            std::to_string(entries_.size());
    entries_.push_back({temporary, target});
    return FileTarget{temporary, target};
}

void OutputFiles::Commit() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (std::rename(entries_[i].temporary.c_str(), entries_[i].target.c_str()) != 0)
            throw ToolError("cannot write '" + entries_[i].target + "': " + std::strerror(errno));
    }
    // Reached only when every rename worked; after a throw the list stays filled and the
    // destructor removes the remaining temporaries.
    entries_.clear();
}

FILE* OpenForWriting(const FileTarget& to) {
    FILE* file = std::fopen(to.path.c_str(), "wb");
    if (!file) throw ToolError("cannot write '" + to.shownAs + "': " + std::strerror(errno));
    return file;
}

void CloseWritten(FILE* file, const FileTarget& to) {
    bool failed = std::ferror(file) != 0;
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after ferror reports a failure, or the handle would leak.
    if (std::fclose(file) != 0) failed = true;
    if (failed) throw ToolError("cannot write '" + to.shownAs + "': " + std::strerror(errno));
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    // Room for the whole file at once (a regular file's size is known),
    // rather than growing the string chunk by chunk.
    struct stat info;
    // The size is only a hint: the loop reads until fread returns nothing, so a pipe works too.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(size_t(info.st_size));
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

std::string DecodeUri(const std::string& uri) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // "%20" becomes a space, while a '%' without two hex digits after it is copied as it
        // stands. Decoded text is not scanned again: "%2541" gives "%41".
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out.push_back(char(hex(uri[i + 1]) * 16 + hex(uri[i + 2])));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}
