/*
 * Reads a text as a browser would, splitting it at tags, comments and raw-text elements, to report
 * markup that would damage a page and to give back the parts a reader sees. Scanner goes from one
 * "<" to the next: Construct classifies what begins there and returns where it ends, and the
 * stretch before it becomes a visible span. The open A and the open tables are carried from tag to
 * tag, so a Scanner serves a single text, and what is still open is reported only after the last
 * tag. FirstMarkup gets its answer from the same scan, as the first gap between visible spans.
 */
#include "model/markupcheck.h"

#include "model/sjis.h"

#include <algorithm>
#include <array>
#include <string>

namespace qm {

namespace {

constexpr size_t kNpos = std::string_view::npos;

struct ElementName {
    std::string_view lower;
    std::string_view upper;
    HtmlElement element;
};

// The rows stand in the order of HtmlElement without None, since RawText and HtmlElementName index
// them by the element's value less one: Table is 2, so row 1. A new element needs its row at the
// same place, or both would use another element's name.
constexpr std::array<ElementName, 17> kElements{{
    {"a", "A", HtmlElement::A},
    {"table", "TABLE", HtmlElement::Table},
    {"script", "SCRIPT", HtmlElement::Script},
    {"style", "STYLE", HtmlElement::Style},
    {"title", "TITLE", HtmlElement::Title},
    {"html", "HTML", HtmlElement::Html},
    {"head", "HEAD", HtmlElement::Head},
    {"body", "BODY", HtmlElement::Body},
    {"frameset", "FRAMESET", HtmlElement::Frameset},
    {"frame", "FRAME", HtmlElement::Frame},
    {"noframes", "NOFRAMES", HtmlElement::Noframes},
    {"textarea", "TEXTAREA", HtmlElement::Textarea},
    {"xmp", "XMP", HtmlElement::Xmp},
    {"iframe", "IFRAME", HtmlElement::Iframe},
    {"noembed", "NOEMBED", HtmlElement::Noembed},
    {"noscript", "NOSCRIPT", HtmlElement::Noscript},
    {"plaintext", "PLAINTEXT", HtmlElement::Plaintext},
}};

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Only text is folded, so lower must already be in small letters.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lower[i])
            return false;
    return true;
}

// The whole name must match: "table" is found, "tables" gives None and is then treated as a
// harmless unknown tag.
HtmlElement ElementOf(std::string_view name) {
    for (const ElementName& e : kElements)
        if (EqualsLower(name, e.lower))
            return e.element;
    return HtmlElement::None;
}

// Where a tag whose name ends at i ends: just after its ">", or npos. Values
// in quotes may hold ">"; a quote anywhere else is an ordinary character.
size_t TagEnd(std::string_view s, size_t i) {
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '>')
            return i + 1;
        if (IsSpace(c) || c == '/') {
            ++i;
            continue;
        }
        // An attribute name (a "=" first belongs to it), then maybe a value.
        ++i;
        // The name stops at ">" even after a quote, so in "<b "x>y">" the tag ends right after x.
        // Only a quote that follows "=" protects a ">".
        while (i < n && !IsSpace(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=')
            ++i;
        while (i < n && IsSpace(s[i]))
            ++i;
        // Without "=" the attribute has no value, and i already stands on the next attribute, a
        // "/" or the ">", which the outer loop handles.
        if (i >= n || s[i] != '=')
            continue;
        ++i;
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const size_t close = s.find(s[i], i + 1);
            if (close == kNpos)
                return kNpos;
            i = close + 1;
        } else {
            // A "/" belongs to an unquoted value, unlike in a name, so the slashes of an unquoted
            // path do not split it.
            while (i < n && !IsSpace(s[i]) && s[i] != '>')
                ++i;
        }
    }
    return kNpos;
}

// The end of the comment that begins at lt ("<!--"), just after it, or npos.
size_t CommentEnd(std::string_view s, size_t lt) {
    const size_t body = lt + 4;
    if (s.substr(body, 1) == ">")
        return body + 1; // <!-->
    if (s.substr(body, 2) == "->")
        return body + 2; // <!--->
    // The search resumes one byte on, not two, because dashes may overlap: in "<!--a--->" the pair
    // at 5 is followed by "-", the pair at 6 by ">", and the comment ends at 9.
    for (size_t p = s.find("--", body); p != kNpos; p = s.find("--", p + 1)) {
        if (s.substr(p + 2, 1) == ">")
            return p + 3;
        if (s.substr(p + 2, 2) == "!>")
            return p + 4;
    }
    return kNpos;
}

// Where the end tag of a raw-text element begins ("</name" then a space, "/"
// or ">"), searching from `from`; npos when there is none.
size_t RawTextEnd(std::string_view s, size_t from, std::string_view lowerName) {
    for (size_t p = s.find("</", from); p != kNpos; p = s.find("</", p + 1)) {
        const size_t after = p + 2 + lowerName.size();
        // The length is tested first, so that s[after] is read only within the text. A name that
        // ends the text also counts as an end tag; RawText then finds no ">" for it and reports an
        // unclosed tag.
        if (after <= s.size() && EqualsLower(s.substr(p + 2, lowerName.size()), lowerName) &&
            (after == s.size() || IsSpace(s[after]) || s[after] == '/' || s[after] == '>'))
            return p;
    }
    return kNpos;
}

// Looks no further than `to`: a text without line breaks is not searched to
// its end at every tag.
bool HasCrLf(std::string_view s, size_t from, size_t to) {
    return s.substr(from, to - from).find("\r\n") != kNpos;
}

class Scanner {
public:
    Scanner(std::string_view text, bool breaksBecomeBr, std::vector<MarkupIssue>* issues,
            std::vector<TextSpan>* visible)
        : s_(text), breaks_(breaksBecomeBr), issues_(issues), visible_(visible) {}

    void Run() {
        // The caller's vector may already hold issues; only those added from here on are sorted.
        const size_t first = issues_ ? issues_->size() : 0;
        size_t i = 0;
        bool swallowed = false;
        while (!swallowed) {
            const size_t lt = s_.find('<', i);
            if (lt == kNpos)
                break;
            const size_t end = Construct(lt, swallowed);
            // textStart_ stays where it was, so a plain "<" remains inside the visible span around
            // it: "x < y" is one span, 0 to 5.
            if (end == lt) { // a "<" that is only a character
                i = lt + 1;
                continue;
            }
            See(lt);
            textStart_ = i = end;
        }
        // After a swallow, end tags in the rest of the text were not read, so whether an A or a
        // table is closed is unknown and neither is reported.
        if (!swallowed) {
            See(s_.size());
            if (aOpen_ != kNpos)
                Issue(MarkupProblem::Unclosed, HtmlElement::A, aOpen_);
            for (size_t t : tables_)
                Issue(MarkupProblem::Unclosed, HtmlElement::Table, t);
        }
        // Unclosed elements are added last but carry the offset of their start tag, hence the
        // sort. It is stable so that two problems of one tag, such as a line break in it and its
        // nesting, keep the order in which they were found.
        if (issues_)
            std::stable_sort(
                issues_->begin() + static_cast<std::ptrdiff_t>(first), issues_->end(),
                [](const MarkupIssue& a, const MarkupIssue& b) { return a.offset < b.offset; });
    }

private:
    void Issue(MarkupProblem problem, HtmlElement element, size_t offset) {
        if (issues_)
            issues_->push_back({problem, element, static_cast<uint32_t>(offset)});
    }

    // Empty stretches are dropped: "<b><i>x" gives the single span 6 to 7. Run moves textStart_ on
    // only after this call, as the span begins there.
    void See(size_t end) {
        if (visible_ && end > textStart_)
            visible_->push_back({static_cast<uint32_t>(textStart_), static_cast<uint32_t>(end)});
    }

    // The markup that begins at lt: returns where it ends, lt itself when the
    // "<" is plain text; sets swallowed when it runs to the end of the text.
    size_t Construct(size_t lt, bool& swallowed) {
        const std::string_view rest = s_.substr(lt);
        // This test must precede the one for "<!" below, which would end a comment at its first
        // ">" instead of at its closing dashes.
        if (rest.starts_with("<!--")) {
            const size_t end = CommentEnd(s_, lt);
            if (end == kNpos)
                return Swallow(MarkupProblem::UnclosedComment, HtmlElement::None, lt, swallowed);
            return end;
        }
        const bool endTag = rest.starts_with("</");
        if (endTag && rest.size() > 2 && rest[2] == '>')
            return lt + 3; // "</>" is dropped by a browser
        // A declaration, a processing instruction or "</" before a non-letter runs to the very
        // next ">", with no regard for quotes, so TagEnd is not used. A "</" that ends the text is
        // not caught here and turns out to be plain text below.
        const bool bogus = rest.starts_with("<!") || rest.starts_with("<?") ||
                           (endTag && rest.size() > 2 && !IsAsciiLetter(rest[2]));
        if (bogus) {
            const size_t close = s_.find('>', lt);
            if (close == kNpos)
                return Swallow(MarkupProblem::UnclosedTag, HtmlElement::None, lt, swallowed);
            return close + 1;
        }
        const size_t nameAt = lt + (endTag ? 2 : 1);
        if (nameAt >= s_.size() || !IsAsciiLetter(s_[nameAt]))
            return lt;
        size_t nameEnd = nameAt;
        // Any other byte belongs to the name, so "<a=b>" has the name "a=b" and is not an A.
        while (nameEnd < s_.size() && !IsSpace(s_[nameEnd]) && s_[nameEnd] != '/' &&
               s_[nameEnd] != '>')
            ++nameEnd;
        const size_t end = TagEnd(s_, nameEnd);
        if (end == kNpos)
            return Swallow(MarkupProblem::UnclosedTag, HtmlElement::None, lt, swallowed);
        if (breaks_ && HasCrLf(s_, lt, end))
            Issue(MarkupProblem::LineBreakInTag, HtmlElement::None, lt);
        const HtmlElement element = ElementOf(s_.substr(nameAt, nameEnd - nameAt));
        return endTag ? EndTag(element, lt, end) : StartTag(element, lt, end, swallowed);
    }

    // Returning the text's end puts textStart_ there, so nothing from lt on becomes visible, and
    // the flag ends Run's loop.
    size_t Swallow(MarkupProblem problem, HtmlElement element, size_t lt, bool& swallowed) {
        Issue(problem, element, lt);
        swallowed = true;
        return s_.size();
    }

    size_t StartTag(HtmlElement element, size_t lt, size_t end, bool& swallowed) {
        switch (element) {
        case HtmlElement::A:
            if (aOpen_ != kNpos) { // the browser ends the first <A> here
                Issue(MarkupProblem::Nested, element, lt);
                // In "<a>x<a>y</a></a>" the second start tag is reported as nested and counted
                // here; the first end tag closes it, the second uses up the count and so is not
                // called stray.
                ++extraCloses_;
            }
            aOpen_ = lt;
            return end;
        case HtmlElement::Table:
            tables_.push_back(lt);
            return end;
        case HtmlElement::Html:
        case HtmlElement::Head:
        case HtmlElement::Body:
        case HtmlElement::Frameset:
        case HtmlElement::Frame:
            Issue(MarkupProblem::Misplaced, element, lt);
            return end;
        // Nothing can end this element, not even an end tag of its own, so it takes the rest of
        // the text at once.
        case HtmlElement::Plaintext:
            return Swallow(MarkupProblem::Unclosed, element, lt, swallowed);
        case HtmlElement::None:
            return end;
        // Whatever has no case above is scanned as raw text, so a new element whose content is
        // ordinary markup needs a case of its own.
        default:
            return RawText(element, lt, end, swallowed);
        }
    }

    // An element whose content is text up to its own end tag.
    size_t RawText(HtmlElement element, size_t lt, size_t end, bool& swallowed) {
        const std::string_view lower = kElements[static_cast<size_t>(element) - 1].lower;
        const size_t close = RawTextEnd(s_, end, lower);
        if (close == kNpos)
            return Swallow(MarkupProblem::Unclosed, element, lt, swallowed);
        if (element == HtmlElement::Title || element == HtmlElement::Noframes)
            Issue(MarkupProblem::Misplaced, element, lt); // its text is never shown
        else if (breaks_ && (element == HtmlElement::Script || element == HtmlElement::Style) &&
                 HasCrLf(s_, end, close))
            Issue(MarkupProblem::LineBreakInScript, element, lt);
        const size_t closeEnd = TagEnd(s_, close + 2 + lower.size());
        // The issue points at the end tag, not the start tag, since the element itself was closed
        // and only its end tag lacks the ">".
        if (closeEnd == kNpos)
            return Swallow(MarkupProblem::UnclosedTag, HtmlElement::None, close, swallowed);
        if (breaks_ && HasCrLf(s_, close, closeEnd))
            Issue(MarkupProblem::LineBreakInTag, HtmlElement::None, close);
        return closeEnd;
    }

    size_t EndTag(HtmlElement element, size_t lt, size_t end) {
        switch (element) {
        case HtmlElement::A:
            if (aOpen_ != kNpos)
                aOpen_ = kNpos;
            else if (extraCloses_ > 0)
                --extraCloses_; // the end of an <A> the browser already ended
            else
                Issue(MarkupProblem::Stray, element, lt);
            break;
        case HtmlElement::Table:
            if (tables_.empty())
                Issue(MarkupProblem::Stray, element, lt);
            else
                tables_.pop_back();
            break;
        // RawText consumes the end tag that belongs to a script or style, so one that arrives here
        // has no start.
        case HtmlElement::Script:
        case HtmlElement::Style:
            Issue(MarkupProblem::Stray, element, lt);
            break;
        case HtmlElement::Title:
        case HtmlElement::Html:
        case HtmlElement::Head:
        case HtmlElement::Body:
        case HtmlElement::Frameset:
        case HtmlElement::Frame:
        case HtmlElement::Noframes:
            Issue(MarkupProblem::Misplaced, element, lt);
            break;
        default:
            break;
        }
        return end;
    }

    std::string_view s_;
    bool breaks_;
    std::vector<MarkupIssue>* issues_;
    std::vector<TextSpan>* visible_;
    size_t textStart_ = 0;
    // Offset of the A now open, or kNpos. One value is enough, because a second A replaces the
    // first.
    size_t aOpen_ = kNpos;
    int extraCloses_ = 0;
    // Start offsets of the open tables, innermost last. An end tag takes the last one, so
    // "<table><table></table>" reports the table at 0.
    std::vector<size_t> tables_;
};

} // namespace

std::string_view HtmlElementName(HtmlElement element) {
    if (element == HtmlElement::None)
        return {};
    return kElements[static_cast<size_t>(element) - 1].upper;
}

void ScanMarkup(std::string_view text, bool breaksBecomeBr, std::vector<MarkupIssue>* issues,
                std::vector<TextSpan>* visible) {
    Scanner(text, breaksBecomeBr, issues, visible).Run();
}

int64_t FirstMarkup(std::string_view text) {
    if (text.find('<') == kNpos)
        return -1;
    std::vector<MarkupIssue> issues;
    std::vector<TextSpan> spans;
    // Without breaks becoming "<BR>", a line break inside a tag raises no issue here.
    ScanMarkup(text, false, &issues, &spans);
    // What a reader does not see is a tag or a comment; so is an issue's place.
    int64_t first = -1;
    size_t seen = 0;
    for (const TextSpan& span : spans) {
        // In "ab<b>c" the spans are 0 to 2 and 5 to 6; the second begins past 2, so the markup is
        // at 2.
        if (span.begin > seen) {
            first = static_cast<int64_t>(seen);
            break;
        }
        seen = span.end;
    }
    // Markup at the end has no span after it to reveal the gap; neither has a text that is all
    // markup and yields no spans.
    if (first < 0 && seen < text.size())
        first = static_cast<int64_t>(seen);
    if (!issues.empty() && (first < 0 || issues.front().offset < first))
        first = issues.front().offset;
    return first;
}

std::string_view MarkupAt(std::string_view text, size_t offset) {
    constexpr size_t kLongest = 40;
    if (offset >= text.size())
        return {};
    const size_t gt = text.find('>', offset);
    const size_t end = gt == kNpos ? text.size() : gt + 1;
    if (end - offset <= kLongest)
        return text.substr(offset, end - offset);
    // The walk goes by whole characters, so offset must be the first byte of one. With 39 bytes
    // taken, a double-byte character would make 41 and is left out.
    size_t cut = offset;
    while (cut < text.size()) {
        const size_t next = cut + (IsLeadByte(text[cut]) ? 2 : 1);
        if (next - offset > kLongest)
            break;
        cut = next;
    }
    return text.substr(offset, cut - offset);
}

} // namespace qm
