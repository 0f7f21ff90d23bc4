// A small HTTP server for `view`: GET and HEAD of the files inside one
// folder, on 127.0.0.1 only. Request paths are decoded and resolved, and
// anything that would leave the folder (.., symbolic links pointing out,
// absolute paths) is answered 404; requests naming another host are refused,
// so that a web page cannot reach the server through a rebound DNS name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ServeOptions {
    uint16_t port = 0;          // 0: any free port
    uint32_t exitAfter = 0;     // stop after this many answered requests (0: never)
};

// Binds, calls `ready` with the URL, then serves until exitAfter requests were
// answered. Throws ToolError when the port cannot be had.
void ServeFolder(const std::string& folder, const ServeOptions& options,
                 const std::function<void(const std::string& url)>& ready);

// The file a request target names inside `root` (a resolved folder path), or
// "" when it names none or lies outside. "/" is index.html.
std::string ResolveRequestPath(const std::string& root, const std::string& target);
