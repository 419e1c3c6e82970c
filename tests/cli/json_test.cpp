#include "cli/json.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm::cli {
namespace {

TEST(Json, StringsEscapeWhatJsonAndReadersNeed) {
    using namespace std::string_literals;
    struct Case {
        std::string utf8, json;
    } cases[] = {
        {"", R"("")"},
        {"用語 ABC 😀 \xEF\xBF\xBD", "\"用語 ABC 😀 \xEF\xBF\xBD\""},
        {"\" \\ / \b \f \n \r \t", R"("\" \\ / \b \f \n \r \t")"},
        {"\0\x01\x1F\x7F"s, R"("\u0000\u0001\u001f\u007f")"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         R"("a\u2028b\u2029")"},
        // Bytes CP932 cannot decode, as Cp932ToUtf8 gives them: surrogate pairs.
        {"\xF3\xB0\x82\x80", R"("\udb80\udc80")"}, // U+F0080, the byte 0x80
        {"\xF3\xB8\x9E\x90", R"("\udba1\udf90")"}, // U+F8790, the NEC code 0x8790
        {"\xF4\x8F\xBF\xBF", R"("\udbff\udfff")"}, // U+10FFFF
        // Not UTF-8: each byte that begins no well-formed sequence.
        {"\xFF", R"("\ufffd")"},
        {"a\xE3\x81", R"("a\ufffd\ufffd")"},                   // cut short
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                     // overlong '/'
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},           // a surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonString(c.utf8), c.json);
    }
}

TEST(Json, ObjectsKeepTheOrderOfTheirMembers) {
    const std::vector<std::string> names{"a", "\"b\""};
    EXPECT_EQ(JsonObject()
                  .String("名前", "x")
                  .Number("n", -3)
                  .Bool("yes", true)
                  .Bool("no", false)
                  .Json("list", JsonArray(names))
                  .Json("empty", JsonObject().Text())
                  .Text(),
              R"({"名前":"x","n":-3,"yes":true,"no":false,"list":["a","\"b\""],"empty":{}})");
    EXPECT_EQ(JsonArray(std::vector<std::string>{}), "[]");
}

} // namespace
} // namespace qm::cli
