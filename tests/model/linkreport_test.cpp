// The link report: a glossary with one case of every kind, its report whole;
// the fast report against a plain one on random glossaries.
#include "model/indexcategory.h"
#include "model/jsonstring.h"
#include "model/linkreport.h"
#include "model/markupcheck.h"
#include "model/parallel.h"
#include "model/searchfold.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/wordclass.h"
#include "testutil.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <stop_token>
#include <tuple>

namespace qm {
namespace {

using test::S;

// Tests the link report, and the markup scanner and word classes beside it, on cases made by hand
// and then on random glossaries. RandomGlossary makes a glossary from a seed, Plain works out its
// findings by direct search, and the tests compare them with those of MakeLinkReport and
// WriteLinkReport under varied thread counts, task sizes and text pieces. The order of findings is
// part of what is compared: by kind first, then in glossary order. Findings hold pointers to
// terms, so both reports must come from the same living glossary. The last tests make workers fail
// or ask the report to stop.
TTerm* Add(TTermList& g, std::string_view name, std::string_view reading,
           std::string_view explanation, std::string_view related) {
    auto term = std::make_unique<TTerm>(S(name), S(reading), "", S(explanation), S(related));
    // Read before Add takes the term over; from then on the glossary owns it, and the pointer
    // serves to compare with findings.
    TTerm* raw = term.get();
    EXPECT_TRUE(g.Add(term)) << name;
    return raw;
}

// kind, term, name and message, one finding a line, in UTF-8.
std::string Render(const LinkReport& report) {
    std::string out;
    for (const LinkFinding& f : report.findings) {
        out += LinkFindingKindName(f.kind);
        // A finding about the title has no term, and some kinds have no name to tell. Both show as
        // a dash, so that a missing value can't be taken for an empty one.
        out += "\t" + (f.term ? Cp932ToUtf8(f.term->Name) : std::string("-"));
        const auto name = FindingName(f);
        out += "\t" + (name ? Cp932ToUtf8(*name) : std::string("-"));
        out += "\t" + Cp932ToUtf8(FindingMessage(f)) + "\n";
    }
    return out;
}

TEST(LinkReport, EveryKindOnce) {
    TTermList g;
    g.Title = S("用語集<!-- 下書き");
    Add(g, "ブラウザ", "ぶらうざ", "ウェブページを表示するソフト。サーバーから受け取る。",
        "サーバー\r\n索引\r\n");
    Add(g, "サーバー", "さーばー", "ブラウザに応える。", "ブラウザ\r\nﾌﾟﾛﾄｺﾙ\r\n");
    Add(g, "プロトコル", "ぷろとこる", "通信の約束ごと。HTMLを運ぶ。", "サーバー\r\n");
    // HTML lists itself, which gives the self finding but doesn't count as being listed, so HTML
    // is the orphan as well. Its list also holds a name no term has, and a link that プロトコル doesn't
    // return.
    Add(g, "HTML", "えいちてぃーえむえる", "<table><tr><td>表</td></tr>",
        "プロトコル\r\nHTML\r\nCSS3\r\n");
    TTerm* index = Add(g, "索引", "さくいん", "", "ブラウザ\r\n");
    // The name leads to the first 索引, so this second one is the duplicate. A duplicate that its
    // name doesn't reach is not reported as an orphan too.
    Add(g, "索引", "さくいん", "二つ目", "");
    const LinkReport report = MakeLinkReport(g);
    EXPECT_EQ(
        Render(report),
        "dangling\tHTML\tCSS3\t「CSS3」という用語はありません\n"
        "near-miss\tサーバー\tプロトコル\t「ﾌﾟﾛﾄｺﾙ」という用語はありません。「プロトコル」の"
        "ことでしょうか\n"
        "one-way\tHTML\tプロトコル\t「プロトコル」はこの用語を関連用語に挙げていません\n"
        "self\tHTML\tHTML\t自分自身「HTML」を関連用語に挙げています\n"
        "duplicate\t索引\t索引\t同じ名前の用語がほかにもあり、リンクはそちら（［さ］の 2 "
        "番目、読み「さくいん」）に届きます\n"
        "unlinked-mention\tプロトコル\tHTML\t説明に「HTML」とありますが、関連用語にありません\n"
        "markup\t-\t-\tタイトルの「<!--」が「-->」で閉じていません（後ろがすべて表示されなく"
        "なります）\n"
        "markup\tHTML\t-\t説明の <TABLE> が </TABLE> で閉じていません（後ろの用語にまで及び"
        "ます）\n"
        "orphan\tHTML\t-\tどの用語の関連用語にも挙げられていません\n");
    // One finding each of dangling, near-miss, one-way and self comes first, which puts the
    // duplicate at index 4. Its target is the term the name does reach.
    EXPECT_EQ(report.findings[4].target, index);
    EXPECT_EQ(report.counts, (std::array<size_t, kLinkFindingKindCount>{1, 1, 1, 1, 1, 1, 2, 1}));
    EXPECT_TRUE(report.HasProblems());

    // One-way links, unlinked mentions and orphans are information only: the report holds one of
    // each and still has no problems.
    LinkReportOptions informationOnly;
    informationOnly.kinds = LinkKindBit(LinkFindingKind::OneWay) |
                            LinkKindBit(LinkFindingKind::UnlinkedMention) |
                            LinkKindBit(LinkFindingKind::Orphan);
    const LinkReport some = MakeLinkReport(g, informationOnly);
    EXPECT_EQ(some.findings.size(), 3u);
    EXPECT_FALSE(some.HasProblems());
}

TEST(LinkReport, KindNames) {
    for (size_t k = 0; k < kLinkFindingKindCount; ++k) {
        const auto kind = static_cast<LinkFindingKind>(k);
        EXPECT_EQ(LinkFindingKindFromName(LinkFindingKindName(kind)), kind);
    }
    EXPECT_FALSE(LinkFindingKindFromName("typo"));
}

TEST(LinkReport, HowRelatedNamesAreTold) {
    TTermList g;
    // Empty lines count as entries, so the three lines are entries 0, 1 and 2. The first and last
    // fold to the term's own name and are self findings, not near misses.
    Add(g, "Apple", "", "", "apple\r\n\r\nＡＰＰＬＥ\r\n");
    // A term may be found in another case, yet a related name not written exactly as the term's is
    // still told as a near miss.
    Add(g, "Banana", "", "", "APPLE\r\n");
    // A double-byte name with a reading FindByName does not look under.
    Add(g, "漢字", "a", "", "Apple\r\n");
    Add(g, "Cherry", "", "", "漢字\r\n");
    const LinkReport report = MakeLinkReport(g);
    std::string lines;
    for (const LinkFinding& f : report.findings)
        if (f.kind != LinkFindingKind::Orphan)
            lines += std::string(LinkFindingKindName(f.kind)) + " " + Cp932ToUtf8(f.term->Name) +
                     " " + std::to_string(f.entry) + " " + Cp932ToUtf8(FindingMessage(f)) + "\n";
    EXPECT_EQ(lines,
              "dangling Apple 1 関連用語に空の行があります\n"
              "dangling Cherry 0 「漢字」という用語はありますが、名前が全角で始まるのに読みが全角"
              "のかなで始まらないため、名前からは見つからず、リンクになりません\n"
              "near-miss Banana 0 「APPLE」という用語はありません。「Apple」のことでしょうか\n"
              "one-way 漢字 0 「Apple」はこの用語を関連用語に挙げていません\n"
              "self Apple 0 自分自身「apple」を関連用語に挙げています\n"
              "self Apple 2 自分自身「ＡＰＰＬＥ」を関連用語に挙げています\n");
}

// Two steps are at work. Names equal but for blanks and marks come first, then names one letter
// away. Databse is one letter from both Database and Datable, but equals Datab.se without its
// mark, so that one is meant. Databsae equals none and is one slip from both Database and
// Datab.se, so it stays dangling.
TEST(LinkReport, SlipsAreNearMisses) {
    struct Case {
        const char* related;
        const char* meant; // "" for dangling, "self" for the lister's own name
    } cases[] = {
        {"TCP/ IP", "TCP/IP"},
        {"TCP IP", "TCP/IP"},
        {"ＴＣＰ・ＩＰ", "TCP/IP"},
        {"Javscript", "JavaScript"},   // left out
        {"JavaaScript", "JavaScript"}, // added
        {"JavaSxript", "JavaScript"},  // changed
        {"JaavScript", "JavaScript"},  // swapped
        {"JvaaScrpt", ""},             // two slips
        {"Scrpit", "Script"},
        {"Pelr", ""},            // a slip of names of five or more only
        {"Databsae", ""},        // a slip of two names
        {"Databse", "Datab.se"}, // the same but for marks comes first
        {"Data-base", "Database"},
        {"Listr", ""},       // a term lists another, not itself misspelt
        {"Lis-ter", "self"}, // but blanks and marks aside, it does
        {"JavaScrip4", ""},  // digits and kanji make other words
        {"TCP/IP6", ""},
        {"漢Script", ""},
        {"Scrupt", "Script"},
    };
    for (const Case& c : cases) {
        TTermList g;
        Add(g, "TCP/IP", "", "", "");
        Add(g, "JavaScript", "", "", "");
        Add(g, "Script", "", "", "");
        Add(g, "Perl", "", "", "");
        Add(g, "Database", "", "", "");
        Add(g, "Datable", "", "", "");
        Add(g, "Datab.se", "", "", "");
        TTerm* lister = Add(g, "Lister", "", "", std::string(c.related) + "\r\n");
        const LinkReport report = MakeLinkReport(g);
        std::string got;
        // Nothing lists Lister, so its orphan finding is left out. The rest are joined without a
        // separator, so a second finding for the same line makes the comparison fail.
        for (const LinkFinding& f : report.findings)
            if (f.term == lister && f.kind != LinkFindingKind::Orphan)
                got += std::string(LinkFindingKindName(f.kind)) +
                       (f.target ? " " + Cp932ToUtf8(f.target->Name) : "");
        const std::string want = std::string(c.meant).empty() ? "dangling"
                                 : std::string(c.meant) == "self"
                                     ? "self"
                                     : "near-miss " + std::string(c.meant);
        EXPECT_EQ(got, want) << c.related;
    }
}

TEST(LinkReport, OneWayAsTheMutualLinksSeeIt) {
    TTermList g;
    TTerm* a = Add(g, "Alpha", "", "", "Beta\r\nGamma\r\nDelta\r\n");
    Add(g, "Beta", "", "", "alpha\r\n");       // differs in case only: HasRelated takes it
    Add(g, "Gamma", "", "", "ＡＬＰＨＡ\r\n"); // a near miss of Alpha's name counts too
    Add(g, "Delta", "", "", "");
    // With this kind alone, the inexact names in the lists of Beta and Gamma aren't reported
    // themselves; they only show whether a link is returned.
    LinkReportOptions oneWay;
    oneWay.kinds = LinkKindBit(LinkFindingKind::OneWay);
    const LinkReport report = MakeLinkReport(g, oneWay);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].term, a);
    EXPECT_EQ(Cp932ToUtf8(report.findings[0].target->Name), "Delta");
    EXPECT_EQ(report.findings[0].entry, 2u);
}

TEST(LinkReport, MentionsAreWholeWordsOfWhatAReaderSees) {
    struct Case {
        const char* explanation;
        bool found;
    } cases[] = {
        {"サーバーを立てる", true},
        {"サーバを立てる", true},
        {"ｻｰﾊﾞｰを立てる", true},
        {"さーばーを立てる", false}, // を continues the word
        {"ウェブサーバーを立てる", false},
        {"サーバーズ", false},
        {"<a href=\"サーバー\">鯖</a>", false},
        {"<b>サーバー</b>", true},
        {"<!-- サーバー -->", false},
        {"<script>サーバー</script>", false},
        {"XML", false},
        {"IP", true},
        {"ZIP", false},
        {"IPv6", false},
        {"ＩＰアドレス", true},
        {"TCP/IP", true},
        {"IP2", false},
        {"鯖", false},
        // A name of capitals is mentioned in capitals only, of either width.
        {"ip", false},
        {"Ip", false},
        {"iP", false},
        {"ｉｐアドレス", false},
        {"ＩＰ", true},
        {"ＩP", true},
    };
    // The name サーバー is also found where the text says サーバ, so the closing ー need not be there. The
    // terms IP and ML are there to be met inside ZIP and XML, where a letter before them makes
    // them part of a longer word. In TCP/IP the slash ends a word, so IP is found.
    for (const Case& c : cases) {
        TTermList g;
        Add(g, "サーバー", "さーばー", "", "");
        Add(g, "IP", "", "", "");
        Add(g, "ML", "", "", "");
        TTerm* t = Add(g, "用語", "ようご", c.explanation, "");
        LinkReportOptions o;
        o.kinds = LinkKindBit(LinkFindingKind::UnlinkedMention);
        const LinkReport report = MakeLinkReport(g, o);
        const bool found = std::any_of(report.findings.begin(), report.findings.end(),
                                       [&](const LinkFinding& f) { return f.term == t; });
        EXPECT_EQ(found, c.found) << c.explanation;
    }
}

TEST(LinkReport, CapitalsMentionedByCapitalsAndTheRestByTheRest) {
    TTermList g;
    Add(g, "ＡＮＤ", "あんど", "", "");
    Add(g, "ａｎｄ", "あんど", "", "");
    Add(g, "ＩＮ", "いん", "", "");
    // The small and goes to ａｎｄ and the capital AND to ＡＮＤ, in the order they appear in the text.
    // The word in gives nothing, as ＩＮ is all capitals and no term has that name in small letters.
    Add(g, "A1", "", "cats and dogs, AND gates, in and out", "");
    LinkReportOptions o;
    o.kinds = LinkKindBit(LinkFindingKind::UnlinkedMention);
    EXPECT_EQ(Render(MakeLinkReport(g, o)),
              "unlinked-mention\tA1\tａｎｄ\t説明に「ａｎｄ」とありますが、関連用語にありません\n"
              "unlinked-mention\tA1\tＡＮＤ\t説明に「ＡＮＤ」とありますが、関連用語にありません\n");
}

TEST(LinkReport, MentionNotReportedWhenListedOrOwnOrShort) {
    TTermList g;
    Add(g, "サーバー", "さーばー", "", "");
    Add(g, "木", "き", "", "");     // one character: never looked for
    Add(g, "キー", "きー", "", ""); // folds to one character too
    // The list has the half-width form without ー, which folds to the same name as サーバー, so the
    // mention counts as linked.
    TTerm* listed = Add(g, "A1", "", "サーバと木とキー", "ｻｰﾊﾞ\r\n");
    // The text has サーバー, which folds to this term's own name, so it is no mention of another term.
    TTerm* own = Add(g, "サーバ", "さーば", "サーバーのこと", "");
    LinkReportOptions o;
    o.kinds = LinkKindBit(LinkFindingKind::UnlinkedMention);
    const LinkReport report = MakeLinkReport(g, o);
    for (const LinkFinding& f : report.findings)
        EXPECT_TRUE(f.term != listed && f.term != own) << Cp932ToUtf8(f.term->Name);
}

// --- markup ---

TEST(MarkupCheck, WhatBreaksThePages) {
    using P = MarkupProblem;
    using E = HtmlElement;
    // Offsets are bytes of the CP932 text, so an issue after the two characters 本文 is at 4. When
    // breaks is false, line ends inside tags and scripts are no issue, as the two pairs of equal
    // texts show.
    struct Case {
        const char* text;
        bool breaks;
        std::vector<MarkupIssue> issues;
    } cases[] = {
        {"<a href=\"http://example.com/\" target=\"_blank\">リンク</a>", true, {}},
        {"一行目<br>二行目<BR>", true, {}},
        {"<B>太字</B><font color=red>赤</font><img src=\"a.png\" alt=\"<図>\">", true, {}},
        {"<!-- メモ -->本文<!---->", true, {}},
        {"<table border=1><tr><td>1</td></tr></table>", true, {}},
        {"<A NAME=\"x\"></A><p>段落<hr>", true, {}},
        {"<script>document.write(\"<b>\")</script>", true, {}},
        {"a < b and c > d", true, {}},
        {"本文<!-- 閉じない", true, {{P::UnclosedComment, E::None, 4}}},
        {"x<y の時", true, {{P::UnclosedTag, E::None, 1}}},
        {"<a href=\"x>リンク</a>", true, {{P::UnclosedTag, E::None, 0}}},
        {"<a href=x>リンク", true, {{P::Unclosed, E::A, 0}}},
        {"<A HREF=1>x<a href=2>y</a></A>", true, {{P::Nested, E::A, 11}}},
        {"本文</a>", true, {{P::Stray, E::A, 4}}},
        {"<TABLE><tr><td>表", true, {{P::Unclosed, E::Table, 0}}},
        {"</table>", true, {{P::Stray, E::Table, 0}}},
        {"<title>題", true, {{P::Unclosed, E::Title, 0}}},
        {"<TITLE>題</TITLE>", true, {{P::Misplaced, E::Title, 0}}},
        {"<style>b{}", true, {{P::Unclosed, E::Style, 0}}},
        {"<body bgcolor=black>", true, {{P::Misplaced, E::Body, 0}}},
        {"</HTML>", true, {{P::Misplaced, E::Html, 0}}},
        {"<frameset><frame src=a>",
         true,
         {{P::Misplaced, E::Frameset, 0}, {P::Misplaced, E::Frame, 10}}},
        {"<noframes>x</noframes>", true, {{P::Misplaced, E::Noframes, 0}}},
        {"<head>", true, {{P::Misplaced, E::Head, 0}}},
        {"<textarea>x", true, {{P::Unclosed, E::Textarea, 0}}},
        {"<textarea>x</textarea>", true, {}},
        {"<plaintext>", true, {{P::Unclosed, E::Plaintext, 0}}},
        {"</script>", true, {{P::Stray, E::Script, 0}}},
        {"<a\r\nhref=x>y</a>", true, {{P::LineBreakInTag, E::None, 0}}},
        {"<a\r\nhref=x>y</a>", false, {}},
        {"<script>\r\nx()\r\n</script>", true, {{P::LineBreakInScript, E::Script, 0}}},
        {"<script>\r\nx()\r\n</script>", false, {}},
        {"<a href=x>1<!-- </a>", true, {{P::UnclosedComment, E::None, 11}}},
    };
    for (const Case& c : cases) {
        std::vector<MarkupIssue> issues;
        // The last row shows that an open comment swallows the rest: the closing tag inside it
        // isn't seen, and yet the comment is the only issue told, not the link left open before
        // it.
        ScanMarkup(S(c.text), c.breaks, &issues, nullptr);
        // Both lists become text of the form problem/element@offset, so the order counts and a
        // failure prints in readable form.
        std::string got, want;
        for (const MarkupIssue& i : issues)
            got += std::to_string(static_cast<int>(i.problem)) + "/" +
                   std::string(HtmlElementName(i.element)) + "@" + std::to_string(i.offset) + " ";
        for (const MarkupIssue& i : c.issues)
            want += std::to_string(static_cast<int>(i.problem)) + "/" +
                    std::string(HtmlElementName(i.element)) + "@" + std::to_string(i.offset) + " ";
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST(MarkupCheck, VisibleParts) {
    const std::string text = S("前<b>太字</b>後<!-- x --><script>s</script>末");
    std::vector<TextSpan> spans;
    ScanMarkup(text, true, nullptr, &spans);
    std::string seen;
    // Spans are byte ranges with the end excluded. In this text 前 is 0 to 2 and 太字 is 5 to 9,
    // after the three bytes of the tag. Each tag ends a span, and the text of comments and scripts
    // is in none.
    for (const TextSpan& s : spans)
        seen += Cp932ToUtf8(text.substr(s.begin, s.end - s.begin)) + "|";
    EXPECT_EQ(seen, "前|太字|後|末|");
}

TEST(MarkupCheck, FirstMarkupOfAOneLineText) {
    struct Case {
        const char* text;
        int64_t at;
        const char* tag;
    } cases[] = {
        {"TCP/IP", -1, ""},
        {"a < b", -1, ""},
        {"<3", -1, ""},
        {"x<", -1, ""},
        {"<TABLE>", 0, "<TABLE>"},
        {"太字<b>", 4, "<b>"},
        {"a<b", 1, "<b"},
        {"<!-- c -->名", 0, "<!-- c -->"},
        {"</a>", 0, "</a>"},
        {"<a href=\"x>y\">", 0, "<a href=\"x>"},
        {"x<font color=red size=7 face=\"漢字漢字漢字漢字漢字\">", 1,
         "<font color=red size=7 face=\"漢字漢字漢"},
    };
    // A less-than sign followed by a blank, a digit or the end of the text is plain text and gives
    // -1.
    for (const Case& c : cases) {
        const std::string text = S(c.text);
        EXPECT_EQ(FirstMarkup(text), c.at) << c.text;
        if (c.at >= 0) {
            // Here the tag ends at the first greater-than sign even inside quotes, unlike in
            // ScanMarkup. A long tag is cut between characters: in the last case five kanji end at
            // byte 39, and a sixth would have ended at 41.
            EXPECT_EQ(Cp932ToUtf8(MarkupAt(text, static_cast<size_t>(c.at))), c.tag) << c.text;
        }
    }
}

TEST(LinkReport, TagsInNamesReadingsSpellingsAndRelatedNames) {
    TTermList g;
    // Made directly, since the Add helper leaves the spelling empty. Each of the four fields holds
    // one tag, and only the second related name has one, so its message must quote that entry.
    auto term =
        std::make_unique<TTerm>(S("<TABLE>"), S("てーぶる<b>"), "<i>x", "", S("a\r\n<b>b</b>\r\n"));
    ASSERT_TRUE(g.Add(term));
    LinkReportOptions o;
    o.kinds = LinkKindBit(LinkFindingKind::Markup);
    EXPECT_EQ(Render(MakeLinkReport(g, o)),
              "markup\t<TABLE>\t-\t用語にタグ「<TABLE>」があります（そのまま書き出されるため、"
              "公開するページが崩れます）\n"
              "markup\t<TABLE>\t-\t読みにタグ「<b>」があります（そのまま書き出されるため、"
              "公開するページが崩れます）\n"
              "markup\t<TABLE>\t-\tスペルにタグ「<i>」があります（そのまま書き出されるため、"
              "公開するページが崩れます）\n"
              "markup\t<TABLE>\t-\t関連用語「<b>b</b>」にタグ「<b>」があります（そのまま書き出"
              "されるため、公開するページが崩れます）\n");
}

TEST(WordClass, Edges) {
    struct Case {
        const char* text;
        size_t first, end; // characters
        bool whole;
    } cases[] = {
        {"サーバーを", 0, 3, true}, // サーバ, then ー and を
        {"ウェブサーバー", 3, 6, false}, {"サーバーズ", 0, 3, false},
        {"サーバ。", 0, 3, true},        {"ZIP", 1, 3, false},
        {"TCP/IP", 4, 6, true},          {"ＩＰ網", 0, 2, true},
        {"漢字漢字", 2, 4, true},        {"ひらがなの", 0, 4, false},
        {"コーヒーサーバ", 4, 7, false},
    };
    for (const Case& c : cases) {
        const std::string text = S(c.text);
        std::vector<WordClass> classes;
        // One class for each character, not each byte, because first and end count characters.
        // Only the first byte of a two-byte character may be asked about, so the step follows the
        // lead byte.
        for (size_t i = 0; i < text.size(); i += IsLeadByte(text[i]) ? 2 : 1)
            classes.push_back(WordClassAt(text, i));
        // After サーバ a ー still belongs to the word. What follows it decides: を ends the word, ズ
        // goes on with it.
        EXPECT_EQ(IsWholeWord(classes, c.first, c.end), c.whole) << c.text;
    }
}

// --- the fast report against a plain one ---

// Two or more capitals, ASCII or full width, and nothing else.
bool CapitalsOnly(std::string_view name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size(); ++count) {
        // A name may mix both widths, and each letter counts as one character whether it takes one
        // byte or two.
        if (name[i] >= 'A' && name[i] <= 'Z') {
            ++i;
        } else if (name.substr(i, 2) >= S("Ａ") && name.substr(i, 2) <= S("Ｚ") &&
                   i + 1 < name.size()) {
            i += 2;
        } else {
            return false;
        }
    }
    // A single capital doesn't count, nor does an empty name. A name such as A1 has already been
    // turned down at its digit.
    return count >= 2;
}

// The slow reference answer, which walks the terms anew for each question instead of keeping an
// index. It holds the glossary by reference and takes the order of terms once, so no term may be
// added or removed while it is in use. The findings it returns point at the glossary's terms, not
// at this object, so a temporary Plain is enough.
struct Plain {
    std::vector<TTerm*> order; // glossary order
    const TTermList& g;

    explicit Plain(const TTermList& glossary) : g(glossary) {
        // Categories by number, then each category's list from its head. Wherever the code below
        // speaks of the first term, it is the first in this order.
        for (int c = 0; c < CategoryCount; ++c)
            for (TTerm* p = g.Bin(c).Head(); p; p = p->Next())
                order.push_back(p);
    }
    // Compares exact bytes. Case, width and kana forms are the business of FirstFolding.
    bool Bears(std::string_view name) const {
        return std::any_of(order.begin(), order.end(), [&](TTerm* t) { return t->Name == name; });
    }
    // Gives one representative for all names that fold alike, or null if there is none. Two names
    // belong together when their representatives are the same term, which is how the code below
    // compares them.
    TTerm* FirstFolding(std::string_view name) const {
        const std::string f = SearchFold(name);
        for (TTerm* t : order)
            if (SearchFold(t->Name) == f)
                return t;
        return nullptr;
    }
    bool Lists(const TTerm* q, const TTerm* t) const {
        bool lists = false;
        ForEachLine(q->Related, [&](std::string_view f) {
            // Counts q's list as naming t if a line equals the name but for case, or if a line
            // that no term bears leads to t by folding or by a slip. The test of Bears matters:
            // with a term ＡＬＰＨＡ in the glossary, that line is its link and not Alpha's. A slip
            // that finds nothing gives null, which never equals t's representative, since t itself
            // is in order.
            lists = lists || EqualsIgnoreCase(f, t->Name) ||
                    (!f.empty() && !Bears(f) && SearchFold(f) == SearchFold(t->Name)) ||
                    (!f.empty() && !Bears(f) && !FirstFolding(f) &&
                     Slip(f, q) == FirstFolding(t->Name));
        });
        return lists;
    }

    // The folded name's characters but blanks and punctuation.
    static std::vector<std::string> Skeleton(std::string_view name) {
        const std::string folded = SearchFold(name);
        std::vector<std::string> out;
        for (size_t i = 0; i < folded.size();) {
            // A lead byte at the very end of the text has no second byte and is taken as one
            // character.
            const size_t n = IsLeadByte(folded[i]) && i + 1 < folded.size() ? 2 : 1;
            const std::string c = folded.substr(i, n);
            i += n;
            // The character functions of the C library take only values of unsigned char; a
            // negative char would be undefined behaviour.
            const auto b = static_cast<unsigned char>(c[0]);
            // Strings compare byte by byte as unsigned values, so the two-byte ranges work as
            // written. The long mark ー lies in the gap between them and is kept, since SlipLetter
            // treats it as a letter.
            const bool punct = n == 1 ? (b < 0x80 && !std::isalnum(b)) || (b >= 0xA1 && b <= 0xA5)
                                      : (c >= "\x81\x40" && c <= "\x81\x51") ||
                                            (c >= "\x81\x5C" && c <= "\x81\xAC");
            if (!punct)
                out.push_back(c);
        }
        return out;
    }
    // Edit distance with swaps of neighbours, plainly.
    static size_t Distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        // Entry i, j is the cost of turning the first i characters of a into the first j of b.
        // Against an empty side that is simply the length of the other.
        std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i)
            for (size_t j = 0; j <= b.size(); ++j) {
                if (i == 0 || j == 0) {
                    d[i][j] = i + j;
                    continue;
                }
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // A swap reaches back two characters on both sides. For er and re the steps above
                // give 2, while the swap gives d[0][0] + 1, which is 1.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    }
    // A Latin letter or kana.
    static bool SlipLetter(const std::string& c) {
        const auto b = static_cast<unsigned char>(c[0]);
        // Digits, kanji and marks are no slip letters, so JavaScrip4 isn't taken for JavaScript
        // though only one character differs.
        if (c.size() == 1)
            return std::isalpha(b) || (b >= 0xA6 && b <= 0xDF);
        return (c >= "\x82\x60" && c <= "\x82\x79") || (c >= "\x82\x81" && c <= "\x82\x9A") ||
               (c >= "\x82\x9F" && c <= "\x82\xF1") || (c >= "\x83\x40" && c <= "\x83\x96") ||
               c == "\x81\x5B";
    }
    // Whether b is a, one letter left out, added, changed or swapped: every
    // such mending of a tried.
    static bool OneSlip(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        // The distance rules out equal names, which have 0, as well as distant ones. It doesn't
        // look at what kind of character changed, so the mendings below still have to be tried.
        if (Distance(a, b) != 1)
            return false;
        // Goes one past the last character, so that a letter can also be added at the end;
        // changing and removing check that i is within a.
        for (size_t i = 0; i <= a.size(); ++i) {
            // Only characters of b are worth trying, as any other would leave x different from b.
            for (const std::string& c : b) { // added, or changed
                if (!SlipLetter(c))
                    continue;
                auto x = a;
                x.insert(x.begin() + static_cast<std::ptrdiff_t>(i), c);
                if (x == b)
                    return true;
                // Both the old and the new character must be slip letters. A digit turned into a
                // letter is another word, not a slip.
                if (i < a.size() && SlipLetter(a[i])) {
                    x = a;
                    x[i] = c;
                    if (x == b)
                        return true;
                }
            }
            if (i < a.size() && SlipLetter(a[i])) { // left out, or swapped
                auto x = a;
                x.erase(x.begin() + static_cast<std::ptrdiff_t>(i));
                if (x == b)
                    return true;
                if (i + 1 < a.size() && SlipLetter(a[i + 1])) {
                    x = a;
                    std::swap(x[i], x[i + 1]);
                    if (x == b)
                        return true;
                }
            }
        }
        return false;
    }
    // The term a related name of lister's that leads nowhere slips from, if
    // one only.
    TTerm* Slip(std::string_view line, const TTerm* lister) const {
        const auto mine = Skeleton(line);
        // A line of marks alone has nothing left to compare, and would otherwise equal each name
        // that also consists of marks alone.
        if (mine.empty())
            return nullptr;
        std::set<TTerm*> same, near;
        for (TTerm* u : order) {
            // Only the representative of names that fold alike is taken, so that two spellings of
            // one name don't count as two candidates.
            if (FirstFolding(u->Name) != u)
                continue;
            const auto theirs = Skeleton(u->Name);
            if (theirs == mine)
                same.insert(u);
            else if (theirs.size() >= 5 && u != FirstFolding(lister->Name) && OneSlip(mine, theirs))
                near.insert(u);
        }
        // Equal names shut out the near ones even when there are several. More than one candidate
        // in the deciding set gives null, since the line doesn't tell which is meant.
        if (!same.empty())
            return same.size() == 1 ? *same.begin() : nullptr;
        return near.size() == 1 ? *near.begin() : nullptr;
    }
    size_t Bearers(std::string_view name) const {
        return static_cast<size_t>(
            std::count_if(order.begin(), order.end(), [&](TTerm* t) { return t->Name == name; }));
    }

    // The findings as they are made, by kind.
    struct Found {
        // One list for each kind, so that findings can be added term by term and still be put
        // together by kind at the end.
        std::array<std::vector<LinkFinding>, kLinkFindingKindCount> byKind;

        // The pointer returned is good only until the next finding of the same kind, which may
        // move the vector. Callers fill in the remaining fields at once.
        LinkFinding* Add(LinkFindingKind kind, TTerm* term, uint32_t entry = LinkFinding::kNoEntry,
                         TTerm* target = nullptr) {
            LinkFinding f;
            f.kind = kind;
            f.term = term;
            f.entry = entry;
            f.target = target;
            byKind[static_cast<size_t>(kind)].push_back(f);
            return &byKind[static_cast<size_t>(kind)].back();
        }
        void Markup(TTerm* term, MarkupField field, std::string_view text) {
            std::vector<MarkupIssue> issues;
            // The title is scanned without regard to line breaks, the other fields with it, so the
            // same text can give other issues in another field.
            ScanMarkup(text, field != MarkupField::Title, &issues, nullptr);
            for (const MarkupIssue& i : issues) {
                LinkFinding* f = Add(LinkFindingKind::Markup, term);
                f->field = field;
                f->problem = i.problem;
                f->element = i.element;
                f->offset = i.offset;
            }
        }
        void Tag(TTerm* t, MarkupField field, std::string_view text, uint32_t entry) {
            // Reports the first markup of the text only. The offset counts from the start of the
            // text passed in, which for a related name is its own line and not the whole list.
            if (const int64_t at = FirstMarkup(text); at >= 0) {
                LinkFinding* f = Add(LinkFindingKind::Markup, t, entry);
                f->field = field;
                f->problem = MarkupProblem::TagInField;
                f->offset = static_cast<uint32_t>(at);
            }
        }
    };
    using Listed = std::map<const TTerm*, bool>;

    // What entry e of t's related list finds; the terms it reaches into listed.
    void Entry(TTerm* t, std::string_view e, uint32_t entry, Found& found, Listed& listed) const {
        // The order of the tests decides the kind. The exact own name comes before Bears, since t
        // bears it too, and exact names come before folded ones, folded ones before slips.
        if (e.empty()) {
            found.Add(LinkFindingKind::Dangling, t, entry)->reason = DanglingReason::EmptyLine;
        } else if (e == t->Name) {
            found.Add(LinkFindingKind::Self, t, entry);
        } else if (Bears(e)) {
            // A term may bear the name and still not be found by it, as with 漢字 under the reading
            // a. Such a line is dangling, but the term it names counts as listed all the same, so
            // it won't be an orphan.
            if (TTerm* q = g.FindByName(e)) {
                listed[q] = true;
                // A name with a line break can't stand in a related list, where it would be two
                // entries, so no link back is asked for.
                if (!Lists(q, t) && t->Name.find_first_of("\r\n") == std::string::npos)
                    found.Add(LinkFindingKind::OneWay, t, entry, q);
            } else {
                listed[g.FindAnywhere(e)] = true;
                found.Add(LinkFindingKind::Dangling, t, entry)->reason = DanglingReason::Unfindable;
            }
        } else if (TTerm* rep = FirstFolding(e)) {
            // Compares representatives, so a line that folds to t's own name is a self finding
            // even when t is not the first term of that name.
            if (rep == FirstFolding(t->Name)) {
                found.Add(LinkFindingKind::Self, t, entry);
            } else {
                listed[rep] = true;
                found.Add(LinkFindingKind::NearMiss, t, entry, rep);
            }
        } else if (TTerm* meant = Slip(e, t)) {
            // Slip gives the lister itself only when the names are equal but for marks and blanks.
            if (meant == FirstFolding(t->Name)) {
                found.Add(LinkFindingKind::Self, t, entry);
            } else {
                listed[meant] = true;
                found.Add(LinkFindingKind::NearMiss, t, entry, meant);
            }
        } else {
            found.Add(LinkFindingKind::Dangling, t, entry);
        }
    }
    // Every finding of term t but its being an orphan.
    void TermFindings(TTerm* t, Found& found, Listed& listed) const {
        // Counts empty lines as well, so that the number points at the same line as in the list
        // itself.
        uint32_t k = 0;
        ForEachLine(t->Related, [&](std::string_view e) { Entry(t, e, k++, found, listed); });
        // Sharing a name isn't enough: the term that FindByName gives is the one links reach, and
        // only the others are duplicates.
        if (Bearers(t->Name) > 1 && g.FindByName(t->Name) != t)
            found.Add(LinkFindingKind::Duplicate, t, LinkFinding::kNoEntry, g.FindByName(t->Name));
        found.Tag(t, MarkupField::Name, t->Name, LinkFinding::kNoEntry);
        found.Tag(t, MarkupField::Reading, t->Reading, LinkFinding::kNoEntry);
        found.Tag(t, MarkupField::Spell, t->Spell, LinkFinding::kNoEntry);
        // Counted afresh, as this pass goes over the same lines to look for tags.
        uint32_t line = 0;
        ForEachLine(t->Related,
                    [&](std::string_view e) { found.Tag(t, MarkupField::Related, e, line++); });
        found.Markup(t, MarkupField::Explanation, t->Explanation);
        Mentions(t, [&](TTerm* u) {
            found.Add(LinkFindingKind::UnlinkedMention, t, LinkFinding::kNoEntry, u);
        });
    }

    LinkReport Make() const {
        Found found;
        // Title and summary go first, so their findings stand ahead of those of the terms within
        // the markup kind.
        found.Markup(nullptr, MarkupField::Title, g.Title);
        found.Markup(nullptr, MarkupField::Summary, g.Summary);
        Listed listed;
        for (TTerm* t : order)
            TermFindings(t, found, listed);
        // Needs a pass of its own, since a term may be listed by one that comes after it; listed
        // is complete only when each term's entries have been read.
        for (TTerm* t : order)
            if (!listed[t] && !(Bearers(t->Name) > 1 && g.FindByName(t->Name) != t))
                found.Add(LinkFindingKind::Orphan, t);
        LinkReport report;
        // Joins the lists in the order of the kinds. Within a kind the findings keep the order in
        // which they were added.
        for (size_t k = 0; k < kLinkFindingKindCount; ++k) {
            report.findings.insert(report.findings.end(), found.byKind[k].begin(),
                                   found.byKind[k].end());
            report.counts[k] = found.byKind[k].size();
        }
        return report;
    }

    // A name an explanation is searched for: order[u]'s, folded.
    struct Sought {
        size_t u = 0;
        std::string folded;
        size_t chars = 0;
        bool capitals = false;
        std::optional<size_t> lowerTerm; // the first term of the name not in capitals
    };
    // Order[u]'s name, if t's explanation is searched for it.
    std::optional<Sought> SoughtIn(const TTerm* t, size_t u) const {
        const TTerm* name = order[u];
        Sought s;
        s.u = u;
        s.folded = SearchFold(name->Name);
        // Counts characters after folding, which is why キー has one and is not searched for.
        for (size_t i = 0; i < s.folded.size(); ++s.chars)
            i += IsLeadByte(s.folded[i]) && i + 1 < s.folded.size() ? 2 : 1;
        // Leaves out names of one character, names with a line break, names that another term
        // stands for, and t's own name in any form that folds alike.
        if (s.chars < 2 || name->Name.find_first_of("\r\n") != std::string::npos ||
            FirstFolding(name->Name) != name || FirstFolding(t->Name) == name)
            return std::nullopt;
        // Listed in any form that folds alike is enough here, even if the line itself is reported
        // as a near miss.
        bool held = false;
        ForEachLine(t->Related,
                    [&](std::string_view f) { held = held || SearchFold(f) == s.folded; });
        if (held)
            return std::nullopt;
        // A name of capitals is mentioned in capitals only; elsewhere the
        // first term of the same folded name not so named is, if any.
        s.capitals = CapitalsOnly(name->Name);
        // With ＡＮＤ and ａｎｄ in the glossary, the search goes by the first of them. If that one is
        // in capitals, this finds the other, to be credited where the text has small letters.
        for (size_t v = 0; v < order.size() && !s.lowerTerm; ++v)
            if (SearchFold(order[v]->Name) == s.folded && !CapitalsOnly(order[v]->Name))
                s.lowerTerm = v;
        return s;
    }
    // Whether the chars characters from character c of the folded part hold
    // a small letter in the part itself.
    static bool HoldsLower(std::string_view part, const FoldedText& ft,
                           const std::vector<size_t>& charAt, size_t c, size_t chars) {
        bool lower = false;
        for (size_t j = c; j < c + chars; ++j) {
            // Folded text no longer shows case, so origin leads back from the folded character to
            // the byte of the part it came from. One small letter is enough, so Ip is not a
            // mention of IP.
            const char b = part[ft.origin[charAt[j]]];
            const std::string_view ch = part.substr(ft.origin[charAt[j]], 2);
            lower = lower || (b >= 'a' && b <= 'z') ||
                    (ch >= S("ａ") && ch <= S("ｚ") && ch.size() == 2);
        }
        return lower;
    }
    // The mentions of s in one part of an explanation, its folded text
    // beginning at base: each term's first offset into first. Returns the
    // folded part's size.
    static size_t PartMentions(std::string_view part, const Sought& s, size_t base,
                               std::map<size_t, size_t>& first) {
        const FoldedText ft = SearchFoldWithOrigins(part);
        std::vector<WordClass> classes;
        std::vector<size_t> charAt;
        for (size_t i = 0; i < ft.text.size();
             i += IsLeadByte(ft.text[i]) && i + 1 < ft.text.size() ? 2 : 1) {
            // The two vectors run in step: the place of each folded character, and its class as
            // read from the part as written.
            charAt.push_back(i);
            classes.push_back(WordClassAt(part, ft.origin[i]));
        }
        for (size_t at = FindFolded(ft.text, s.folded); at != std::string::npos;) {
            const size_t c =
                static_cast<size_t>(std::find(charAt.begin(), charAt.end(), at) - charAt.begin());
            const bool lower = s.capitals && HoldsLower(part, ft, charAt, c, s.chars);
            // Empty when the text has small letters and no term bears the name that way; the place
            // then counts for nobody.
            const std::optional<size_t> whose = lower ? s.lowerTerm : std::optional(s.u);
            if (IsWholeWord(classes, c, c + s.chars) && whose)
                first.emplace(*whose, base + at); // kept when there already
            // Goes on from the next character and not past the match. In ZIP IP the first match is
            // inside a word and is turned down, and the second is then found.
            if (c + 1 < charAt.size())
                at = FindFolded(ft.text, s.folded, charAt[c + 1]);
            else
                break;
        }
        // The caller adds this to base, so that offsets keep growing from one part to the next.
        return ft.text.size();
    }

    template <typename Fn> void Mentions(TTerm* t, Fn&& add) const {
        std::vector<TextSpan> spans;
        ScanMarkup(t->Explanation, true, nullptr, &spans);
        std::vector<std::pair<size_t, size_t>> hits; // first offset, position in order
        for (size_t u = 0; u < order.size(); ++u) {
            const std::optional<Sought> s = SoughtIn(t, u);
            if (!s)
                continue;
            size_t base = 0;
            std::map<size_t, size_t> first; // term's position in order → first offset
            // The call gets the old value of base, which only then grows by the part's size. After
            // a part of folded size 6, places in the next one count from 6.
            for (const TextSpan& span : spans)
                base += PartMentions(
                    std::string_view(t->Explanation).substr(span.begin, span.end - span.begin), *s,
                    base, first);
            for (const auto& [v, at] : first)
                hits.push_back({at, v});
        }
        // Mentions come in the order of their first place in the text. Names starting at the same
        // place, as TCP and TCP/IP can, go by their order in the glossary.
        std::sort(hits.begin(), hits.end());
        for (const auto& [at, u] : hits)
            add(order[u]);
    }
};

auto Key(const LinkFinding& f) {
    // The reason is compared for dangling findings only; for the other kinds a default takes its
    // place. Terms compare by address, which works because both reports are of the same glossary.
    return std::make_tuple(f.kind, f.term, f.target, f.entry, f.field, f.problem, f.element,
                           f.offset,
                           f.kind == LinkFindingKind::Dangling ? f.reason : DanglingReason{});
}

// The command line's lines as made from a finding's own parts, one at a time.
std::string PlainLine(const LinkFinding& f, LinkReportStyle style) {
    std::string message;
    AppendFindingMessageUtf8(f, message);
    const std::string term = f.term ? Cp932ToUtf8(f.term->Name) : std::string();
    const auto name = FindingName(f);
    // Without a term, the lines style leaves the column empty, where JSON has null. The name is
    // written in JSON only, and there too null stands for none.
    if (style == LinkReportStyle::Lines)
        return std::string(LinkFindingKindName(f.kind)) + "\t" + term + "\t" + message + "\n";
    return "{\"kind\":\"" + std::string(LinkFindingKindName(f.kind)) +
           "\",\"term\":" + (f.term ? JsonString(term) : "null") +
           ",\"name\":" + (name ? JsonString(Cp932ToUtf8(*name)) : "null") +
           ",\"message\":" + JsonString(message) + "}\n";
}

// Random glossaries over a few characters in their forms that fold alike.
class RandomGlossary {
public:
    // With longLists, related lists long enough to be looked up by their table.
    explicit RandomGlossary(uint32_t seed, bool longLists = false)
        : rng_(seed), longLists_(longLists) {}

    std::unique_ptr<TTermList> Make(size_t terms) {
        auto g = std::make_unique<TTermList>();
        std::vector<std::string> names;
        // Only names the glossary accepted are counted, so the result has exactly the number asked
        // for. A refused term is followed by another try.
        while (names.size() < terms) {
            // Now and then a name is used again, which gives duplicates.
            std::string name = Chance(15) && !names.empty() ? Pick(names) : NewName();
            // The reading a under a name that begins with a two-byte character makes a term its
            // name doesn't find.
            std::string reading = Chance(5) ? "a" : S("か") + Word(kKana, 1 + Below(2));
            if (Chance(3))
                reading += Pick(kMarkup);
            auto term = std::make_unique<TTerm>(name, reading, Chance(5) ? Pick(kMarkup) : "");
            if (g->Add(term))
                names.push_back(name);
        }
        // Lists and texts are written once all names are known, so that they can point at terms
        // anywhere in the glossary, later ones included.
        for (int c = 0; c < CategoryCount; ++c) {
            for (TTerm* p = g->Bin(c).Head(); p; p = p->Next()) {
                p->Related = Related(names);
                p->Explanation = Explanation(names);
            }
        }
        if (Chance(30))
            g->Title = Pick(kMarkup);
        if (Chance(30))
            g->Summary = Pick(kMarkup) + "\r\n" + Pick(kMarkup);
        return g;
    }

private:
    bool Chance(unsigned percent) { return rng_() % 100 < percent; }
    // Gives 0 to n - 1, and n must not be 0. Pick therefore needs a filled vector: Make looks at
    // names before picking from it, and with no terms there is no list or text to write.
    size_t Below(size_t n) { return rng_() % n; }
    std::string Pick(const std::vector<std::string>& v) { return v[Below(v.size())]; }
    std::string Word(const std::vector<std::string>& chars, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += Pick(chars);
        return s;
    }
    std::string NewName() {
        // Names of four to seven characters, as only names of five or more besides marks can be
        // the target of a slip.
        if (Chance(25))
            return Word(kLatin, 4 + Below(3)) + Word(kKanaForms, Below(2));
        if (Chance(4))
            return Word(kLatin, 1) + Pick(kMarkup) + Word(kLatin, Below(2));
        switch (Below(4)) {
        case 0:
            return Word(kLatin, 1 + Below(3));
        case 1:
            return Word(kKanaForms, 1 + Below(4));
        case 2:
            return Pick(kKanji) + Word(kKanaForms, Below(3));
        default:
            return Word(kLatin, 1) + Word(kKanji, 1 + Below(2));
        }
    }
    // A name as a list or a text may give it: as is, in another case or
    // width, katakana as hiragana, half-width, with ー.
    std::string Variant(const std::vector<std::string>& names) {
        std::string name = Pick(names);
        // Three of the eight values fall to the default, so an exact name comes more often than
        // any single variant.
        switch (Below(8)) {
        case 0:
            return SearchFold(name);
        case 1:
            return name + S("ー");
        case 2:
            return Word(kLatin, 1) + name;
        case 3:
            return Slip(name);
        case 4:
            // Two slips in a row mostly lead nowhere, though the second may undo the first.
            return Slip(Slip(name));
        default:
            return name;
        }
    }
    // A letter left out, added, changed or swapped, or a blank or a mark put in.
    std::string Slip(const std::string& name) {
        // Split into characters first, so that no change cuts a two-byte character in half.
        std::vector<std::string> c;
        for (size_t i = 0; i < name.size();) {
            const size_t n = IsLeadByte(name[i]) && i + 1 < name.size() ? 2 : 1;
            c.push_back(name.substr(i, n));
            i += n;
        }
        // May be one past the last character, where only an insertion has something to do; the
        // other cases check the range and may leave the name as it was.
        const size_t at = Below(c.size() + 1);
        switch (Below(5)) {
        case 0:
            if (at < c.size())
                c.erase(c.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:
            c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), Pick(kLatin));
            break;
        case 2:
            if (at < c.size())
                c[at] = Pick(kKanaForms);
            break;
        case 3:
            if (at + 1 < c.size())
                std::swap(c[at], c[at + 1]);
            break;
        default:
            c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), Pick(kMarks));
        }
        std::string out;
        for (const std::string& x : c)
            out += x;
        return out;
    }
    std::string Related(const std::vector<std::string>& names) {
        std::string s;
        // Long lists have 10 to 39 entries, short ones 0 to 4.
        const size_t n = longLists_ ? 10 + Below(30) : Below(5);
        for (size_t i = 0; i < n; ++i) {
            s += Chance(10) ? std::string() : Chance(20) ? NewName() : Variant(names);
            // The last entry goes without a line end one time in ten. Of the ends written, eight
            // in ten are CR LF and the rest are split evenly between LF and CR.
            if (i + 1 < n || !Chance(10))
                s += Chance(80) ? "\r\n" : Chance(50) ? "\n" : "\r";
        }
        return s;
    }
    std::string Explanation(const std::vector<std::string>& names) {
        std::string s;
        const size_t n = longLists_ ? 10 + Below(40) : Below(8);
        for (size_t i = 0; i < n; ++i) {
            // Three picks in five are names or variants, the others markup and loose kana. Without
            // glue they run together, which gives names inside longer words.
            switch (Below(5)) {
            case 0:
                s += Pick(kMarkup);
                break;
            case 1:
                s += Word(kKanaForms, 1 + Below(3));
                break;
            default:
                s += Variant(names);
            }
            if (Chance(30))
                s += Pick(kGlue);
        }
        return s;
    }

    std::mt19937 rng_;
    bool longLists_;
    // With what JSON escapes.
    const std::vector<std::string> kLatin = {"A", "b", "B",     S("ａ"), "1",  "I",
                                             "i", "P", S("Ｐ"), "\"",    "\\", "\t"};
    const std::vector<std::string> kKana = {S("あ"), S("い"), S("か")};
    // The same few sounds in several forms, so that different spellings often fold to one name.
    const std::vector<std::string> kKanaForms = {S("ア"),    S("あ"), "\xB1",  S("カ"), S("が"),
                                                 "\xB6\xDE", S("ー"), S("ぃ"), S("イ")};
    const std::vector<std::string> kKanji = {S("漢"), S("字"), S("表")};
    const std::vector<std::string> kMarks = {" ", "/", "-", S("・"), S("　"), ".", "\xA5"};
    const std::vector<std::string> kGlue = {" ", S("。"), "\r\n", S("の"), "-", "x"};
    // Opening and closing tags are separate entries, so picks give unclosed, stray and nested
    // elements. The last entry puts a line break into names as well, the case Plain leaves out of
    // one-way links and mentions.
    const std::vector<std::string> kMarkup = {
        "<b>",     "</b>",     "<a href=\"x\">", "</a>",    "<!-- ",    " -->",
        "<table>", "</table>", "<br>",           "<title>", "</title>", "<",
        ">",       "<script>", "</script>",      "<body>",  "<a\r\nb>"};
};

TEST(LinkReport, SameAsPlainOnRandomGlossaries) {
    for (size_t terms : {0u, 1u, 2u, 3u, 5u, 8u, 13u, 30u, 60u, 120u}) {
        // Fewer seeds for large glossaries, since Plain goes over all terms again for nearly each
        // question.
        for (uint32_t seed = 1; seed <= (terms < 50 ? 16u : 6u); ++seed) {
            // Term counts stay below 1000, so each pair of count and seed gives its own number,
            // such as 3005 for seed 3 and 5 terms.
            RandomGlossary random(seed * 1000 + static_cast<uint32_t>(terms));
            const auto g = random.Make(terms);
            const LinkReport plain = Plain(*g).Make();
            LinkReportOptions options;
            // Seeds 1 to 4 use 2, 3, 4 and 1 threads, and the task size runs from 1 to 7 terms.
            // None of this may change the findings or their order.
            options.threads = 1 + seed % 4;
            options.termsPerTask = 1 + seed % 7;
            // Explanations of more than 16 pieces scanned by pieces, of 1 to 3 bytes.
            options.textPiece = seed % 2 ? 1 + seed % 3 : 0;
            const LinkReport fast = MakeLinkReport(*g, options);
            // Checked first and fatally, so that the loop below doesn't index past the end of a
            // shorter report.
            ASSERT_EQ(fast.counts, plain.counts) << terms << " terms, seed " << seed;
            for (size_t i = 0; i < plain.findings.size(); ++i)
                ASSERT_EQ(Key(fast.findings[i]), Key(plain.findings[i]))
                    << terms << " terms, seed " << seed << ", finding " << i << ": "
                    << LinkFindingKindName(plain.findings[i].kind);

            // Written out, the same findings in the same order.
            std::vector<const LinkFinding*> seen;
            std::string written;
            // The first callback turns a finding into text, the second receives the text in
            // pieces. Joining the pieces as they arrive shows that they are handed over in report
            // order.
            const LinkReport streamed = WriteLinkReport(
                *g, options,
                [&](const LinkFinding& f, std::string& out) {
                    out += std::string(LinkFindingKindName(f.kind)) + " " +
                           Cp932ToUtf8(FindingMessage(f)) + "\n";
                },
                [&](std::string_view text) { written += text; });
            std::string expected;
            for (const LinkFinding& f : plain.findings) {
                expected += std::string(LinkFindingKindName(f.kind)) + " " +
                            Cp932ToUtf8(FindingMessage(f)) + "\n";
                std::string utf8;
                AppendFindingMessageUtf8(f, utf8);
                // The UTF-8 message is made by a function of its own, so it is held against the
                // converted CP932 message for each finding.
                ASSERT_EQ(utf8, Cp932ToUtf8(FindingMessage(f)));
            }
            ASSERT_EQ(written, expected) << terms << " terms, seed " << seed;
            ASSERT_EQ(streamed.counts, plain.counts);

            // As the command line writes it, from names converted beforehand.
            for (const LinkReportStyle style :
                 {LinkReportStyle::Lines, LinkReportStyle::JsonLines}) {
                std::string lines, expectedLines;
                const LinkReport report = WriteLinkReport(
                    *g, options, style, [&](std::string_view text) { lines += text; });
                for (const LinkFinding& f : plain.findings) {
                    const std::string line = PlainLine(f, style);
                    // One line comes about in three ways: from PlainLine, from the function for a
                    // single finding and within the whole written report. All three must agree
                    // byte for byte.
                    std::string one;
                    if (style == LinkReportStyle::Lines)
                        AppendFindingLine(f, one);
                    else
                        AppendFindingJsonLine(f, one);
                    ASSERT_EQ(one, line);
                    expectedLines += line;
                }
                ASSERT_EQ(lines, expectedLines) << terms << " terms, seed " << seed;
                ASSERT_EQ(report.counts, plain.counts);
            }
        }
    }
}

// Long related lists (looked up by their tables) and long explanations
// (scanned by pieces).
TEST(LinkReport, SameAsPlainWithLongListsAndTexts) {
    for (size_t terms : {1u, 5u, 20u, 45u}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            RandomGlossary random(seed * 77 + static_cast<uint32_t>(terms), true);
            const auto g = random.Make(terms);
            LinkReportOptions options;
            // Only the kinds that depend on related lists and explanations, which are the long
            // parts here.
            options.kinds = LinkKindBit(LinkFindingKind::OneWay) |
                            LinkKindBit(LinkFindingKind::NearMiss) |
                            LinkKindBit(LinkFindingKind::Dangling) |
                            LinkKindBit(LinkFindingKind::UnlinkedMention);
            options.threads = 1 + seed % 3;
            options.termsPerTask = 1 + seed % 5;
            // Even seeds set a piece size here, where the test above does so for odd ones: 3 bytes
            // for seed 2 and 5 for seed 4.
            options.textPiece = seed % 2 ? 0 : 1 + seed % 7;
            LinkReport plain = Plain(*g).Make();
            // Plain finds all kinds, so the ones not asked for are taken out. Its counts still
            // include them, which is why the sizes are compared below and not the counts.
            std::erase_if(plain.findings, [&](const LinkFinding& f) {
                return !(options.kinds & LinkKindBit(f.kind));
            });
            const LinkReport fast = MakeLinkReport(*g, options);
            ASSERT_EQ(fast.findings.size(), plain.findings.size()) << terms << ", " << seed;
            for (size_t i = 0; i < plain.findings.size(); ++i)
                ASSERT_EQ(Key(fast.findings[i]), Key(plain.findings[i]))
                    << terms << " terms, seed " << seed << ", finding " << i;
        }
    }
}

TEST(LinkReport, AFailureOnAWorkerReachesTheCaller) {
    RandomGlossary random(9);
    const auto g = random.Make(60);
    LinkReportOptions options;
    options.threads = 3;
    options.termsPerTask = 4;
    {
        // The fault ends with this block, so the call after it shows that a failed report leaves
        // nothing behind that spoils the next.
        test::WorkerFaultScope fault;
        EXPECT_THROW(MakeLinkReport(*g, options), std::bad_alloc);
        EXPECT_THROW(
            WriteLinkReport(
                *g, options, [](const LinkFinding&, std::string&) {}, [](std::string_view) {}),
            std::bad_alloc);
        EXPECT_THROW(WriteLinkReport(*g, options, LinkReportStyle::Lines, [](std::string_view) {}),
                     std::bad_alloc);
    }
    EXPECT_NO_THROW(MakeLinkReport(*g, options));
}

// The k-th worker thread started fails, alone: the pieces written while the
// explanations are scanned must not wait for a scan that failed.
std::atomic<int> workerStarts{0}, failingWorker{-1};
void CountOrFail() {
    // fetch_add gives the value before the addition, so the first worker is number 0, and -1 lets
    // all of them run. Both variables are atomic because workers may start at the same time.
    if (workerStarts.fetch_add(1) == failingWorker.load())
        throw std::bad_alloc();
}

TEST(LinkReport, AFailureOnAnyOneWorkerReachesTheCaller) {
    RandomGlossary random(9);
    const auto g = random.Make(60);
    LinkReportOptions options;
    options.threads = 3;
    options.termsPerTask = 4;
    const std::vector<std::function<void()>> calls = {
        [&] { MakeLinkReport(*g, options); },
        [&] {
            WriteLinkReport(
                *g, options, [](const LinkFinding&, std::string&) {}, [](std::string_view) {});
        },
        [&] { WriteLinkReport(*g, options, LinkReportStyle::JsonLines, [](std::string_view) {}); },
    };
    SetWorkerFaultForTesting(CountOrFail);
    for (size_t c = 0; c < calls.size(); ++c) {
        // A first run without failure counts the workers this call starts. The loop then runs the
        // call once for each of them, with just that one failing.
        failingWorker = -1;
        workerStarts = 0;
        calls[c]();
        const int started = workerStarts;
        // Guards against a loop that passes because hardly any worker was started.
        ASSERT_GT(started, 4);
        for (int k = 0; k < started; ++k) {
            // Back to 0 before each run, as the number of a worker is its place in the count since
            // the last reset.
            workerStarts = 0;
            failingWorker = k;
            EXPECT_THROW(calls[c](), std::bad_alloc) << "call " << c << ", worker " << k;
        }
    }
    // The hook outlives the test unless cleared, and would go on being called in the tests that
    // follow.
    SetWorkerFaultForTesting(nullptr);
}

TEST(LinkReport, StopsWhenAsked) {
    RandomGlossary random(5);
    const auto g = random.Make(50);
    std::atomic<bool> stop{true};
    LinkReportOptions options;
    // Options hold only a pointer, so the flag must live until the call returns. It is set
    // beforehand, and the report comes back marked as stopped and empty.
    options.stop = &stop;
    const LinkReport report = MakeLinkReport(*g, options);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(report.findings.empty());
}

TEST(LinkReport, StopsWhenItsTokenAsks) {
    RandomGlossary random(5);
    const auto g = random.Make(50);
    std::stop_source source;
    // Asked before either call begins, so the written report must not have handed out a single
    // piece of text.
    source.request_stop();
    const LinkReport made = MakeLinkReport(*g, {}, source.get_token());
    EXPECT_TRUE(made.stopped);
    EXPECT_TRUE(made.findings.empty());
    std::string text;
    const LinkReport written = WriteLinkReport(
        *g, {}, LinkReportStyle::Lines, [&](std::string_view s) { text += s; }, source.get_token());
    EXPECT_TRUE(written.stopped);
    EXPECT_EQ(text, "");
    // A token never asked changes nothing.
    EXPECT_FALSE(MakeLinkReport(*g, {}, std::stop_source().get_token()).stopped);
}

} // namespace
} // namespace qm
