// JSON for the commands' machine-readable output (check --json, and JSON
// Lines for commands that print one record per line); strings are written by
// model/jsonstring.h, which says what is escaped.
#pragma once

#include "model/jsonstring.h"

#include <string>
#include <string_view>

namespace qm::cli {

using ::qm::JsonString;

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
