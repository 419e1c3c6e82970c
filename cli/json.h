// JSON for the commands' machine-readable output (check --json, and JSON
// Lines for commands that print one record per line). Input text is UTF-8 as
// Cp932ToUtf8 gives it; the output is UTF-8.
//
// Escaped: the quote, the backslash, control characters (U+0000–U+001F and
// U+007F), U+2028 and U+2029 (which break JavaScript string literals), and
// the code points U+F0000 and above that stand for bytes CP932 cannot decode,
// written as surrogate pairs so that such a byte stays visible as "\udb80\udc80"
// instead of showing as an unprintable character. Bytes that are not UTF-8
// become \ufffd, so the output is always valid JSON.
#pragma once

#include <string>
#include <string_view>

namespace qm::cli {

// "text" with its quotes, escaped as above.
std::string JsonString(std::string_view utf8);

// One JSON object, its members in the order they are added, on one line.
class JsonObject {
public:
    JsonObject& String(std::string_view key, std::string_view utf8);
    JsonObject& Number(std::string_view key, long long number);
    JsonObject& Bool(std::string_view key, bool flag);
    // A value already in JSON: a nested object (JsonObject::Text()) or an array.
    JsonObject& Json(std::string_view key, std::string_view json);

    std::string Text() const { return text_ + "}"; }

private:
    void Key(std::string_view key);
    std::string text_ = "{";
};

// ["a","b"] of UTF-8 texts.
template <typename Range> std::string JsonArray(const Range& utf8Texts) {
    std::string out = "[";
    for (const auto& text : utf8Texts) {
        if (out.size() > 1)
            out += ',';
        out += JsonString(text);
    }
    return out + "]";
}

} // namespace qm::cli
