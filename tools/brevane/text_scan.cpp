/*
 * Cuts a file held in memory into lines and tokens and turns whole tokens into numbers. A reader
 * takes a line with NextLine, calls NextToken on that view until it returns false, and passes
 * tokens to the Parse functions. Lines and tokens are views into the caller's bytes, which must
 * outlive them. Failure is reported by returning false, leaving the error message to the caller.
 */
#include "text_scan.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// '\n' is left out because NextLine has already removed it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// strtof/strtod on a terminated copy, for what from_chars calls out of range
// (overflow to infinity, underflow to zero or a subnormal).
template <typename T>
bool ParseOutOfRange(std::string_view token, T& value) {
    // strtof and strtod need a terminator, which a view lacks. Tokens of 128 characters or more
    // are refused.
    char copy[128];
    if (token.size() >= sizeof copy) return false;
    std::memcpy(copy, token.data(), token.size());
    copy[token.size()] = '\0';
    char* end = nullptr;
    value = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(copy, &end)) : static_cast<T>(std::strtod(copy, &end));
    return end == copy + token.size();
}

template <typename T>
bool ParseReal(std::string_view token, T& value) {
    // from_chars takes no leading '+'; a file may write one.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, value);
    // from_chars leaves `value` unset here, so "1e39" as a float goes through strtof and becomes
    // infinity.
    if (result.ec == std::errc::result_out_of_range) return ParseOutOfRange(token, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

bool NextLine(TextCursor& cursor, std::string_view& line) {
    if (cursor.at >= cursor.end) return false;
    const char* start = cursor.at;
    const void* found = std::memchr(start, '\n', size_t(cursor.end - start));
    const char* stop = found ? static_cast<const char*>(found) : cursor.end;
    cursor.at = found ? stop + 1 : cursor.end;
    ++cursor.line;
    // The test against `start` keeps an empty line from reading the byte before it.
    if (stop > start && stop[-1] == '\r') --stop;
    line = std::string_view(start, size_t(stop - start));
    return true;
}

// "  v 1" gives "v" and leaves " 1"; on false, `token` keeps its old value.
bool NextToken(std::string_view& rest, std::string_view& token) {
    size_t i = 0;
    while (i < rest.size() && IsSpace(rest[i])) ++i;
    if (i == rest.size()) {
        rest = {};
        return false;
    }
    size_t start = i;
    while (i < rest.size() && !IsSpace(rest[i])) ++i;
    token = rest.substr(start, i - start);
    rest.remove_prefix(i);
    return true;
}

bool ParseFloat(std::string_view token, float& value) { return ParseReal(token, value); }
bool ParseDouble(std::string_view token, double& value) { return ParseReal(token, value); }

bool ParseUnsigned(std::string_view token, uint64_t& value) {
    // Refuses any sign, so "+1" and "-1" both fail.
    if (token.empty() || token[0] < '0' || token[0] > '9') return false;
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, value);
    // Overflow is a failure here, not rounded as for reals.
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseSigned(std::string_view token, int64_t& value) {
    if (token.size() > 1 && token[0] == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::string Shown(std::string_view token) {
    // Bytes outside printable ASCII become '?', so that a binary file's
    // garbage never reaches the terminal or a JSON report as invalid text.
    std::string shown;
    for (size_t i = 0; i < token.size() && i < 40; ++i) shown += token[i] >= 0x20 && token[i] < 0x7f ? token[i] : '?';
    // Longer tokens show their first 40 bytes and "...".
    return token.size() <= 40 ? shown : shown + "...";
}
