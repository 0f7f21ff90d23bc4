/*
 * Turns JSON text into a JsonValue tree and writes values back out as JSON. ParseJson runs a
 * recursive-descent Parser whose methods share one read position, `at`, and each leaves it just
 * past what it consumed. The first fault throws ToolError, so a caller never receives a partial
 * tree. Writing goes through JsonText, which recurses over a tree and hands strings, numbers and
 * arrays to the same helpers that callers can use directly. JsonString repairs bytes that are not
 * UTF-8, whereas the parser copies them unchanged.
 */
#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tool_error.h"

namespace {

// Both operator[] overloads return a reference to this one value on a miss, so chained lookups
// such as v["a"][3]["b"] end in null instead of failing.
const JsonValue kNull;

// Holds references to the text and its label, so both must outlive the parser. After Fail has
// thrown, `at` and `depth` are left as they were, and the parser is not meant to be resumed.
struct Parser {
    const std::string& text;
    const std::string& what;
    size_t at = 0;
    int depth = 0;

    [[noreturn]] void Fail(const std::string& why) const {
        throw ToolError(what + ": malformed JSON at byte " + std::to_string(at) + ": " + why);
    }
    void Space() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    // Skips whitespace even when the character does not match, so a failed Take may still move
    // `at`. That is harmless between tokens but would be wrong inside a string or number.
    bool Take(char c) {
        Space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }
    // Matches letters only and does not check what follows: "nullx" passes here and fails when the
    // caller meets the x.
    void Word(const char* word, JsonValue& out, JsonValue::Type type, bool value) {
        for (const char* p = word; *p; ++p, ++at)
            if (at >= text.size() || text[at] != *p) Fail("unknown word");
        out.type = type;
        out.boolean = value;
    }

    // Each branch puts the high bits in the lead byte and six bits in each later byte. For
    // example, 0xE9 takes the second branch and becomes 0xC3 0xA9.
    static void AppendUtf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    uint32_t Hex4() {
        if (at + 4 > text.size()) Fail("short \\u escape");
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[at++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') code |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= uint32_t(c - 'A' + 10);
            else Fail("bad \\u escape");
        }
        return code;
    }

    std::string String() {
        Expect('"');
        std::string out;
        while (true) {
            if (at >= text.size()) Fail("unterminated string");
            char c = text[at++];
            if (c == '"') return out;
            // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
            // negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at >= text.size()) Fail("unterminated string");
            char e = text[at++];
            switch (e) {
            case '"': case '\\': case '/': out.push_back(e); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                uint32_t code = Hex4();
                // Code points above U+FFFF arrive as two escapes, a high surrogate and then a low
                // one. The bounds test comes first so that both lookahead bytes exist.
                if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u') {
                    at += 2;
                    uint32_t low = Hex4();
                    if (low < 0xDC00 || low >= 0xE000) Fail("bad surrogate pair");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(code, out);
                break;
            }
            default: Fail("bad escape");
            }
        }
    }

    // Expects `at` to be on a '-' or a digit, as Value has checked. The scan only finds where the
    // number ends; strtod then converts exactly that slice.
    void Number(JsonValue& out) {
        size_t start = at;
        if (text[at] == '-') ++at;
        auto digits = [&] {
            size_t from = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            return at > from;
        };
        if (!digits()) Fail("bad number");
        // The comma operator steps over the point before digits() runs, so "1." fails for want of
        // a digit after it.
        if (at < text.size() && text[at] == '.' && (++at, !digits())) Fail("bad number");
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (!digits()) Fail("bad number");
        }
        out.type = JsonValue::Type::Number;
        out.number = std::strtod(text.substr(start, at - start).c_str(), nullptr);
    }

    void Value(JsonValue& out) {
        // Bounds the recursion so that deeply nested input ends in an error rather than a stack
        // overflow. Scalars count as a level too: 255 arrays around a number pass, 256 do not.
        if (++depth > 256) Fail("nested too deeply");
        Space();
        if (at >= text.size()) Fail("unexpected end");
        char c = text[at];
        if (c == '{') {
            ++at;
            out.type = JsonValue::Type::Object;
            if (!Take('}')) {
                do {
                    Space();
                    std::string key = String();
                    Expect(':');
                    // The value is parsed in place inside the map, which avoids copying whole
                    // subtrees.
                    Value(out.object[key]);
                } while (Take(','));
                // A trailing comma never gets this far: after "," the loop demands another key, so
                // {"a":1,} fails on the brace.
                Expect('}');
            }
        } else if (c == '[') {
            ++at;
            out.type = JsonValue::Type::Array;
            if (!Take(']')) {
                do {
                    out.array.emplace_back();
                    // The reference from back() stays valid during the recursion, because this
                    // array grows again only after the element is finished.
                    Value(out.array.back());
                } while (Take(','));
                Expect(']');
            }
        } else if (c == '"') {
            out.type = JsonValue::Type::String;
            out.string = String();
        } else if (c == 't') {
            Word("true", out, JsonValue::Type::Bool, true);
        } else if (c == 'f') {
            Word("false", out, JsonValue::Type::Bool, false);
        } else if (c == 'n') {
            Word("null", out, JsonValue::Type::Null, false);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            Number(out);
        } else {
            Fail("unexpected character");
        }
        --depth;
    }
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    if (type != Type::Object) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : it->second;
}

const JsonValue& JsonValue::operator[](size_t i) const {
    return type == Type::Array && i < array.size() ? array[i] : kNull;
}

JsonValue ParseJson(const std::string& text, const std::string& what) {
    Parser parser{text, what};
    JsonValue root;
    parser.Value(root);
    parser.Space();
    // One value must fill the whole text apart from surrounding whitespace, so "1 2" is refused.
    // Empty text has already failed in Value.
    if (parser.at != text.size()) parser.Fail("text after the document");
    return root;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (shortest form,
// no surrogates, at most U+10FFFF), or 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    // Leads 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms
    // of ASCII.
    if (lead < 0xC2 || lead > 0xF4) return 0;
    // These four leads narrow the second byte: 0xE0 0x80 would be overlong, 0xED 0xA0 would begin
    // a surrogate, 0xF0 0x80 would be overlong, and 0xF4 0x90 would exceed U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[at + k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

} // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else if (u < 0x80) {
            out.push_back(c);
        } else if (size_t length = Utf8SequenceLength(text, at)) {
            out.append(text, at, length);
            // The loop's own ++at supplies the last step past the sequence.
            at += length - 1;
        } else {
            // Not UTF-8: names from older files are mostly Latin-1, whose
            // bytes are the first 256 code points.
            out.push_back(char(0xC0 | (u >> 6)));
            // Only this one byte is consumed, and the next is judged afresh. A lone 0xE9 comes out
            // as 0xC3 0xA9.
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out + "\"";
}

std::string JsonText(const JsonValue& value) {
    switch (value.type) {
    case JsonValue::Type::Null: return "null";
    case JsonValue::Type::Bool: return value.boolean ? "true" : "false";
    case JsonValue::Type::Number: return JsonDouble(value.number);
    case JsonValue::Type::String: return JsonString(value.string);
    case JsonValue::Type::Array: {
        std::vector<std::string> items;
        for (const JsonValue& item : value.array) items.push_back(JsonText(item));
        return JsonList(items);
    }
    case JsonValue::Type::Object: {
        std::string out = "{";
        // Members come out in the map's key order, not the order of the parsed text. The size test
        // adds a comma once something follows the opening brace.
        for (const auto& member : value.object)
            out += (out.size() > 1 ? "," : "") + JsonString(member.first) + ":" + JsonText(member.second);
        return out + "}";
    }
    }
    return "null";
}

std::string JsonFloat(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(value) ? value : 0.0);
    return text;
}

std::string JsonDouble(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", std::isfinite(value) ? value : 0.0);
    return text;
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}
