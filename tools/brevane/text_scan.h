// Scanning of the text formats the tool reads itself (OBJ, OFF, PLY, STL):
// lines and whitespace-separated tokens over the bytes of a whole file, and
// strict number parsing. Numbers are rounded correctly (std::from_chars), so
// a decimal in a file always gives the float nearest to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A read position in the file's bytes and the number of the line it is on.
struct TextCursor {
    const char* at;
    const char* end;
    unsigned line = 0; // of the line last taken by NextLine

    explicit TextCursor(const std::string& bytes) : at(bytes.data()), end(bytes.data() + bytes.size()) {}
};

// The next line without its end ("\n" or "\r\n"); false at the end of the text.
bool NextLine(TextCursor& cursor, std::string_view& line);

// Takes the next whitespace-separated token from the front of `rest`; false
// when only whitespace is left.
bool NextToken(std::string_view& rest, std::string_view& token);

// A whole token as a number: false when it is not one (trailing characters,
// empty, out of range). ParseFloat accepts "nan" and "inf", which the readers
// refuse with their own message, and rounds values beyond the float range to
// infinity and below it to zero as strtof does.
bool ParseFloat(std::string_view token, float& value);
bool ParseDouble(std::string_view token, double& value);
bool ParseUnsigned(std::string_view token, uint64_t& value);
bool ParseSigned(std::string_view token, int64_t& value);

// The token for an error message, cut to a readable length.
std::string Shown(std::string_view token);
