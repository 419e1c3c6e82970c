/*
 * Builds a JSON object as text: each adder has Key write the comma and the name, appends its value
 * and returns the object, so that calls can be chained.
 */
#include "cli/json.h"

namespace qm::cli {

void JsonObject::Key(std::string_view key) {
    // The text starts as "{", so a length above 1 means that a member is already there.
    if (text_.size() > 1)
        text_ += ',';
    text_ += JsonString(key);
    text_ += ':';
}

JsonObject& JsonObject::String(std::string_view key, std::string_view utf8) {
    Key(key);
    text_ += JsonString(utf8);
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, long long number) {
    Key(key);
    text_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool flag) {
    Key(key);
    text_ += flag ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Json(std::string_view key, std::string_view json) {
    Key(key);
    // Goes in as it is, without escaping.
    text_ += json;
    return *this;
}

} // namespace qm::cli
