/*
 * Checks how CP932 text becomes UTF-8 for HTML pages, and how term ids are made and kept apart.
 * Most tests walk a table of inputs and expected results and print the failing input. Two use
 * random data: one checks properties of what WebText returns, the other compares UniqueIds with a
 * slow, simple version written here. Their generators have fixed seeds, so a failing run can be
 * repeated.
 */
#include "html/html5ids.h"
#include "html/webtext.h"
#include "htmltest.h"

#include <random>
#include <unordered_set>

namespace qm {
namespace {

using test::S;

TEST(WebText, ShowsWhatABrowserShows) {
    // Some literals are split because a hex escape takes in every hex digit after it: \xFF
    // followed directly by b would be read as one longer number.
    const struct {
        std::string sjis;
        std::string utf8;
    } cases[] = {
        {S("用語 <b>A&amp;B</b>"), "用語 <b>A&amp;B</b>"}, // markup stays the author's
        {"a\xFF"
         "b\x80"
         "c\xA0",
         "a\uFFFDb\uFFFDc\uFFFD"}, // undecodable bytes
        {"\x82", "\uFFFD"},        // a lead byte at the end
        {"\x82<b>", "\uFFFD<b>"},  // a lead byte before markup
        {"\x85\x40"
         "x",
         "\uFFFD@x"},       // no character: the ASCII byte stays
        {"\xED\x40", "纊"}, // an NEC-selected IBM extension
        {"\xFA\x5C", "纊"}, // its IBM duplicate
        {"\x87\x90", "≒"},  // an NEC duplicate
        {"\xB1\xB2", "ｱｲ"}, // half-width katakana
        {"\r\n\t", "\r\n\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebText(c.sjis), c.utf8) << Cp932ToUtf8(c.sjis);

    std::string lines;
    // Each CR LF pair becomes one line-break tag and a newline, the last pair included, so two
    // lines give two tags.
    AppendWebLines(lines, S("一行目\r\n二行目\r\n"));
    EXPECT_EQ(lines, "一行目<br>\n二行目<br>\n");
}

// The lead byte gives the length of a character, and each byte after it must have the form
// 10xxxxxx. An empty string passes.
bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t n = b < 0x80             ? 1
                         : (b & 0xE0) == 0xC0 ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 0;
        // Zero marks a byte that cannot start a character, such as a stray 0x80. The length test
        // also keeps the loop below inside the string: E3 81 alone asks for 3 bytes where 2 are
        // left, and is refused.
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

TEST(WebText, NeverLosesTheValidTextAroundBadBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 39, so the empty string and lead bytes cut off at the end come up
        // too.
        const int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(random() % 256);
        const std::string shown = WebText(bytes);
        // Valid UTF-8 whatever the bytes, and every ASCII byte that is not a
        // second byte of a character comes through.
        EXPECT_TRUE(IsUtf8(shown));
        // The second byte of a CP932 character is 0x40 or higher, so a byte below 0x40 stands for
        // itself wherever it occurs. Characters outside ASCII, U+FFFD among them, have only bytes
        // from 0x80 up in UTF-8 and add nothing to the count. Equal counts therefore mean that
        // none was swallowed or added.
        size_t ascii = 0;
        for (char c : bytes)
            ascii += static_cast<unsigned char>(c) < 0x40;
        size_t shownAscii = 0;
        for (char c : shown)
            shownAscii += static_cast<unsigned char>(c) < 0x40;
        EXPECT_EQ(shownAscii, ascii);
    }
}

TEST(WebText, PlainTextIsWhatAReaderSees) {
    // A less-than sign before a space is text, a greater-than sign inside a quoted attribute does
    // not end the tag, and a tag left open is dropped to the end. Unknown references stay as
    // written, while numbers that name no usable character (0, a surrogate, one beyond Unicode)
    // become U+FFFD.
    const struct {
        const char* html;
        const char* plain;
    } cases[] = {
        {"<b>太字</b>の語", "太字の語"},
        {"A&amp;B &lt;x&gt; &quot;q&quot; &#65;&#x42;", "A&B <x> \"q\" AB"},
        {"&copy; &unknown; & alone", "© &unknown; & alone"},
        {"a < b > c", "a < b > c"},
        {"<a title=\"x>y\">リンク</a>", "リンク"},
        {"前<!-- 注 -->後", "前後"},
        {"終わらない<b", "終わらない"},
        {"&#0; &#xD800; &#99999999;", "\uFFFD \uFFFD \uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainText(c.html), c.plain) << c.html;
}

// A field that is text: no markup gets through, but a reference the author
// wrote still shows its character; the index shows what the page shows.
TEST(WebText, TextFieldsEscapeMarkupButKeepReferences) {
    // An ampersand is kept only where it begins a complete reference, ending in a semicolon; &#12
    // without one is escaped and so shows as typed.
    const struct {
        const char* text;
        const char* html;
        const char* shown;
    } cases[] = {
        {"<BR>", "&lt;BR&gt;", "<BR>"},
        {"<!--", "&lt;!--", "<!--"},
        {"<script>x", "&lt;script&gt;x", "<script>x"},
        {"\"'><svg onload=alert(1)>", "&quot;'&gt;&lt;svg onload=alert(1)&gt;",
         "\"'><svg onload=alert(1)>"},
        {"</script>", "&lt;/script&gt;", "</script>"},
        {"&amp; &lt;b&gt; &#333; &#x14D; &copy;", "&amp; &lt;b&gt; &#333; &#x14D; &copy;",
         "& <b> \u014D \u014D \u00A9"},
        {"Q&A & &; &#; &#x; &#12 &x y;", "Q&amp;A &amp; &amp;; &amp;#; &amp;#x; &amp;#12 &amp;x y;",
         "Q&A & &; &#; &#x; &#12 &x y;"},
        {"&eacute;&a1;", "&eacute;&a1;", "&eacute;&a1;"}, // left for the browser to read
        {"&", "&amp;", "&"},
        {"", "", ""},
        {"用語", "用語", "用語"},
    };
    for (const auto& c : cases) {
        std::string html;
        AppendWebTextEscaped(html, S(c.text));
        EXPECT_EQ(html, c.html) << c.text;
        // ShownText reads the escaped result, not the input, so this closes the circle from field
        // to page to index.
        EXPECT_EQ(ShownText(html), c.shown) << c.text;
    }
}

TEST(WebText, IdsAndAddresses) {
    EXPECT_EQ(IdFromText("Q&A Guide"), "Q&A_Guide");
    EXPECT_EQ(IdFromText("全角　空白\tと\n改行"), "全角_空白_と_改行");
    // Characters with a meaning in an address or in markup are percent-encoded, the percent sign
    // too; otherwise 100% could not be told from the start of an escape. Japanese text stays
    // readable.
    const struct {
        const char* id;
        const char* fragment;
    } cases[] = {
        {"用語集", "用語集"}, {"Q&A_Guide", "Q%26A_Guide"},
        {"100%", "100%25"},   {"a\"b<c>#d`e", "a%22b%3Cc%3E%23d%60e"},
        {"x-2", "x-2"},       {"a b", "a%20b"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendFragment(out, c.id);
        EXPECT_EQ(out, c.fragment) << c.id;
    }
    // Attribute values need the quote escaped but not the angle brackets; for element text it is
    // the other way round. The ampersand is escaped in both.
    std::string attr;
    AppendAttribute(attr, "a&\"<b>");
    EXPECT_EQ(attr, "a&amp;&quot;<b>");
    std::string text;
    AppendEscaped(text, "a&\"<b>");
    EXPECT_EQ(text, "a&amp;\"&lt;b&gt;");
    // The slash of a closing script tag gets a backslash, since the HTML parser would otherwise
    // end the script element inside the string. JavaScript reads both spellings alike.
    std::string js;
    AppendScriptString(js, "a\"\\\n\x01</script>\u2028");
    EXPECT_EQ(js, "\"a\\\"\\\\\\n\\u0001<\\/script>\\u2028\"");
}

TEST(TermIds, MadeFromTheNameOrTheSpelling) {
    TEnvOpt opt;
    // The spelling wins only if the option is on and it has plain text left: an italic tag pair
    // with nothing inside falls back to the name.
    const struct {
        const char* name;
        const char* spell;
        bool spellNameLabel;
        const char* id;
    } cases[] = {
        {"用語集", "Glossary", false, "用語集"},
        {"用語集", "Glossary", true, "Glossary"},
        {"用語", "", true, "用語"},
        {"Q&amp;A ガイド", "", false, "Q&A_ガイド"},
        {"<b>強調</b>", "", false, "強調"},
        {"<img src=x>", "", false, "<img_src=x>"}, // no plain text: the markup
        {"名前", "<i></i>", true, "名前"},
    };
    for (const auto& c : cases) {
        opt.SpellNameLabel = c.spellNameLabel;
        TTerm term(S(c.name), S("よみ"), S(c.spell));
        EXPECT_EQ(TermIdBase(term, opt), c.id) << c.name;
    }
}

// The plain reading of UniqueIds, for comparison.
std::vector<std::string> UniqueIdsByHand(const std::vector<std::string>& ids,
                                         const std::vector<std::string>& reserved = {}) {
    // Holds the ids of the whole list, later ones included, so that no made-up suffix takes an id
    // that another term has as its own.
    std::unordered_set<std::string> all(ids.begin(), ids.end()),
        seen(reserved.begin(), reserved.end()), given(reserved.begin(), reserved.end());
    std::vector<std::string> out;
    for (const auto& id : ids) {
        // Fails for a repeated id and for a reserved one, so even the first term with a reserved
        // id gets a suffix.
        if (seen.insert(id).second) {
            out.push_back(id);
            continue;
        }
        for (int k = 2;; ++k) {
            std::string candidate = id + "-" + std::to_string(k);
            if (!all.contains(candidate) && !given.contains(candidate)) {
                given.insert(candidate);
                out.push_back(candidate);
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> Unique(const std::vector<std::string>& ids, unsigned threads,
                                const std::vector<std::string>& reserved = {}) {
    // The views point into the caller's strings, which must stay alive and unchanged during the
    // call.
    std::vector<std::string_view> views(ids.begin(), ids.end());
    std::vector<std::string_view> taken(reserved.begin(), reserved.end());
    auto changed = UniqueIds(views, threads, taken);
    std::vector<std::string> out(ids);
    // UniqueIds reports only the ids it changed, each with its index; the rest stay as copied.
    for (auto& [i, id] : changed)
        out[i] = id;
    return out;
}

TEST(TermIds, LaterEqualIdsGetTheFirstFreeSuffix) {
    const std::vector<std::string> ids = {"A", "B", "A", "A-2", "A", "A-3-2", "A-3", "B"};
    // The second A cannot become A-2 or A-3, which are both in the list, one of them further on,
    // so it gets A-4 and the third gets A-5.
    const std::vector<std::string> expected = {"A",   "B",     "A-4", "A-2",
                                               "A-5", "A-3-2", "A-3", "B-2"};
    EXPECT_EQ(Unique(ids, 1), expected);
    EXPECT_EQ(UniqueIdsByHand(ids), expected);

    // The page's own ids are taken before any term's.
    const std::vector<std::string> own = {"qm-main", "B-2"};
    // B-2 is reserved, so the second B moves on to B-3.
    EXPECT_EQ(Unique({"qm-main", "B", "B", "qm-main"}, 1, own),
              (std::vector<std::string>{"qm-main-2", "B", "B-3", "qm-main-3"}));
}

TEST(TermIds, AgreeWithThePlainReadingOnRandomLists) {
    std::mt19937 random(11);
    for (size_t size : {0, 1, 2, 3, 10, 100, 1000, 5000}) {
        for (int round = 0; round < 5; ++round) {
            std::vector<std::string> ids;
            const unsigned alphabet = 1 + static_cast<unsigned>(random() % 20);
            for (size_t i = 0; i < size; ++i) {
                std::string id = "x" + std::to_string(random() % alphabet);
                // About a quarter of the ids already end in -2, -3 or -4 and so collide with the
                // suffixes being handed out.
                if (random() % 4 == 0)
                    id += "-" + std::to_string(2 + random() % 3);
                ids.push_back(id);
            }
            const auto expected = UniqueIdsByHand(ids);
            EXPECT_EQ(Unique(ids, 1), expected) << size;
            EXPECT_EQ(Unique(ids, 4), expected) << size;
            const std::vector<std::string> own = {"x0", "x1-2"};
            EXPECT_EQ(Unique(ids, 4, own), UniqueIdsByHand(ids, own)) << size;
            // Tests the simple version itself: agreement would prove little if both gave the same
            // id twice.
            const std::unordered_set<std::string> distinct(expected.begin(), expected.end());
            EXPECT_EQ(distinct.size(), expected.size());
        }
    }
}

} // namespace
} // namespace qm
