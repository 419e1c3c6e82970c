// Glossary text (CP932) made into the UTF-8 of the modern site: as the author
// wrote it for the page itself, as plain text for ids, titles and the search
// index, and escaped for attributes, addresses and script strings.
#pragma once

#include "model/jsonstring.h"

#include <string>
#include <string_view>

namespace qm {

// The author's text in UTF-8, markup left as markup (ShownUtf8 of model/sjis.h:
// bytes CP932 cannot decode show as U+FFFD).
std::string WebText(std::string_view sjis);
void AppendWebText(std::string& out, std::string_view sjis);

// WebText with each CR LF as "<br>" and a line break of the source.
void AppendWebLines(std::string& out, std::string_view sjis);

// What a reader sees of a piece of markup (UTF-8): tags and comments left out,
// the usual character references decoded; blanks kept as they are.
std::string PlainText(std::string_view html);

// The CP932 text with each of the usual character references whose character
// CP932 holds made that character, for folding what a reader sees; others as
// written.
std::string DecodeReferencesCp932(std::string_view sjis);

// What a reader sees of a text written by AppendWebTextEscaped (UTF-8): the
// usual character references decoded, the rest as it stands.
std::string ShownText(std::string_view utf8);

// Text for an element's content (& < >) or a double-quoted attribute (also ").
void AppendEscaped(std::string& out, std::string_view utf8);

// A field of the author's that is text, not markup (CP932 in, UTF-8 out):
// every < > " escaped, and every & but one that begins a character reference
// ("&amp;", "&#333;", "&#x14D;", "&eacute;"), which keeps its meaning.
void AppendWebTextEscaped(std::string& out, std::string_view sjis);
void AppendAttribute(std::string& out, std::string_view utf8);

// An id for plain text: every blank (ASCII white space and U+3000) as "_".
std::string IdFromText(std::string_view plainUtf8);

// An id as the fragment of an address inside a double-quoted href: the bytes
// an address cannot carry as they are (controls, blank, " # % & < > `, and
// the rest of the fragment set) percent-encoded, UTF-8 left as it is.
void AppendFragment(std::string& out, std::string_view id);

// A double-quoted script string of UTF-8 text: the JSON string's script form
// (model/jsonstring.h; JSON's escapes, and U+2028, U+2029 and "</" too).
inline void AppendScriptString(std::string& out, std::string_view utf8) {
    AppendJsonString(out, utf8, JsonForm::Script);
}

} // namespace qm
