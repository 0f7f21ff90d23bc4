// A user-facing failure: one line for stderr, naming the file or option at
// fault. main() prints it and exits with status 2.
#pragma once

#include <stdexcept>
#include <string>

struct ToolError : std::runtime_error {
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// A warning line on stderr ("brevane: warning: ..."); the command goes on.
void Warn(const std::string& message);
