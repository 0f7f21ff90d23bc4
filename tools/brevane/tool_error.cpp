/*
 * Prints warnings through a fixed format, so percent signs in a message stay literal.
 */
#include "tool_error.h"

#include <cstdio>

void Warn(const std::string& message) { std::fprintf(stderr, "brevane: warning: %s\n", message.c_str()); }
