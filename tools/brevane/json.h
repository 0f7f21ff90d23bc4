// JSON for the tool: a small reader (the glTF files it reads back, and the
// tests that check its reports) and the helpers that write values into the
// reports and glTF files it produces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    bool Is(Type t) const { return type == t; }
    // The member `key` of an object, or null when absent (or not an object).
    const JsonValue& operator[](const std::string& key) const;
    // Element i of an array, or null when out of range.
    const JsonValue& operator[](size_t i) const;
    bool Has(const std::string& key) const { return type == Type::Object && object.count(key) != 0; }
    size_t Size() const { return type == Type::Array ? array.size() : type == Type::Object ? object.size() : 0; }
};

// Parses a whole document; throws ToolError "`what`: ..." with the offset of
// the fault.
JsonValue ParseJson(const std::string& text, const std::string& what);

// A quoted, escaped JSON string, always valid UTF-8: bytes that are not
// part of a UTF-8 sequence are taken as Latin-1 and converted.
std::string JsonString(const std::string& text);
// A value written back as JSON (numbers as JsonDouble).
std::string JsonText(const JsonValue& value);
// A number with enough digits to round-trip a float (%.9g) or a double
// (%.17g); non-finite values become 0, since JSON has no spelling for them.
std::string JsonFloat(double value);
std::string JsonDouble(double value);
// "[a,b,c]" of already-written items.
std::string JsonList(const std::vector<std::string>& items);
