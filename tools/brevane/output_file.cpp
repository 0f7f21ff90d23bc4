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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

OutputFiles::~OutputFiles() {
    for (const Entry& e : entries_) std::remove(e.temporary.c_str());
}

std::string OutputFiles::Reserve(const std::string& target) {
    std::string folder = FolderOf(target);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw ToolError("cannot write '" + target + "': folder '" + folder + "' does not exist");
    size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string temporary = prefix + "." + name + ".tmp" + std::to_string(getpid()) + "_" +
                            std::to_string(entries_.size());
    entries_.push_back({temporary, target});
    return temporary;
}

void OutputFiles::Commit() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (std::rename(entries_[i].temporary.c_str(), entries_[i].target.c_str()) != 0)
            throw ToolError("cannot write '" + entries_[i].target + "': " + std::strerror(errno));
    }
    entries_.clear();
}

FILE* OpenForWriting(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
    return file;
}

void CloseWritten(FILE* file, const std::string& path) {
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0) failed = true;
    if (failed) throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
}
