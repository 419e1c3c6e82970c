// Markup typed by the author that breaks the published pages, and the parts
// of a text a reader sees.
//
// Texts reach the pages as typed, so a tag is the author's to write; only what
// spoils the pages around it counts: a comment, tag or raw-text element
// (<SCRIPT>, <STYLE>, <TITLE>, <TEXTAREA> …) left open swallows the rest of the
// page; an <A> or <TABLE> left open runs on over the entries that follow; the
// tags of the page's frame (<HTML>, <HEAD>, <BODY>, <FRAMESET>, <FRAME>,
// <NOFRAMES>, <TITLE>) belong to no text inside it; and where the page turns a
// line break into "<BR>" (explanations and the header's text), a break inside
// a tag or a script cuts it. Everything else, <BR>, <B>, <FONT>, a closed <A
// HREF=…> or <TABLE>, is fine. Tags are read as a browser reads them: names
// in any letter case, attribute values in quotes may hold ">".
//
// The scan works on CP932 bytes: "<", ">", quotes, "-" and "!" are never the
// second byte of a double-byte character.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

enum class HtmlElement : uint8_t {
    None, // a comment or a tag as such
    A,
    Table,
    Script,
    Style,
    Title,
    Html,
    Head,
    Body,
    Frameset,
    Frame,
    Noframes,
    Textarea,
    Xmp,
    Iframe,
    Noembed,
    Noscript,
    Plaintext,
};

// The element's name in capitals, as messages show it ("TABLE"); empty for None.
std::string_view HtmlElementName(HtmlElement element);

enum class MarkupProblem : uint8_t {
    UnclosedComment,   // "<!--" without "-->": the rest of the page is hidden
    UnclosedTag,       // "<" that begins a tag without its ">"
    LineBreakInTag,    // CR LF inside a tag, where the page puts "<BR>"
    Unclosed,          // an element left open (A, TABLE, a raw-text element)
    Stray,             // an end tag with no element open (A, TABLE, SCRIPT, STYLE)
    Nested,            // <A> inside an open <A>
    Misplaced,         // a tag of the page's frame (HTML, HEAD, BODY, TITLE …)
    LineBreakInScript, // CR LF inside SCRIPT or STYLE, where the page puts "<BR>"
    TagInField,        // a tag or comment in a name, reading, spelling or related name
};

struct MarkupIssue {
    MarkupProblem problem;
    HtmlElement element;
    uint32_t offset; // where the tag or comment begins in the text
};

// A part of the text outside tags, comments and raw-text elements.
struct TextSpan {
    uint32_t begin;
    uint32_t end;
};

// Scans text; appends its issues (in the order of their offsets) to *issues
// and the parts a reader sees to *visible (either may be null). With
// breaksBecomeBr the text is one whose CR LF become "<BR>" CR LF when
// published. Offsets are 32-bit: a glossary text is under 2 GiB.
void ScanMarkup(std::string_view text, bool breaksBecomeBr, std::vector<MarkupIssue>* issues,
                std::vector<TextSpan>* visible);

// Where the first tag or comment of a one-line text (a name, a reading, a
// spelling, a related name) begins, or -1 for none. The framed site prints
// such texts as they stand, in its lists, headings and links, where any tag
// (<B> too) spoils the page; "<" before a space, a digit or the end is text.
int64_t FirstMarkup(std::string_view text);

// The tag or comment that begins at `offset`, as far as its ">" (at most 40
// bytes, not cutting a double-byte character).
std::string_view MarkupAt(std::string_view text, size_t offset);

} // namespace qm
