// The link report's messages and lines, in each encoding, for any source of
// the names they tell (the findings' terms, or names converted beforehand).
#pragma once

#include "model/indexcategory.h"
#include "model/jsonstring.h"
#include "model/linkreport_internal.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"

#include <array>
#include <string>
#include <string_view>

namespace qm::linkdetail {

// Builds a finding's message, or its whole report line, by appending fixed pieces and names to a
// string, with the encoding chosen at compile time. AppendLine writes the kind, the term and, in
// JSON, the name, then calls AppendMessage, which hands markup findings on to AppendMarkupMessage.
// The fixed pieces come from Texts already encoded, and most names through the Names parameter, so
// the same code serves PlainNames and the report's own writer. The kind names are indexed by the
// value of LinkFindingKind, so their order must follow the enum.
constexpr std::array<std::string_view, kLinkFindingKindCount> kKindNames{
    "dangling", "near-miss", "one-way", "self", "duplicate", "unlinked-mention", "markup", "orphan",
};

// The pieces of the messages, in one of the encodings (so that the command
// line does not convert them for every line).
struct MessageTexts {
    // encode is given each piece as UTF-8 and must return it ready to append, since nothing
    // converts or escapes a piece later.
    explicit MessageTexts(std::string (*encode)(std::string_view utf8))
        : open(encode("「")), noSuchTerm(encode("」という用語はありません")),
          emptyLine(encode("関連用語に空の行があります")),
          unfindable(encode("」という用語はありますが、名前が全角で始まるのに読みが全角のかなで"
                            "始まらないため、名前からは見つからず、リンクになりません")),
          nearMiss(encode("」という用語はありません。「")),
          nearMissEnd(encode("」のことでしょうか")),
          oneWay(encode("」はこの用語を関連用語に挙げていません")), selfExact(encode("自分自身「")),
          selfEnd(encode("」を関連用語に挙げています")),
          duplicate(encode("同じ名前の用語がほかにもあり、リンクはそちら（［")),
          duplicateAt(encode("］の ")), duplicateReading(encode(" 番目、読み「")),
          duplicateEnd(encode("」）に届きます")),
          duplicateNone(encode("同じ名前の用語がほかにもあり、どれにもリンクは届きません")),
          mention(encode("説明に「")), mentionEnd(encode("」とありますが、関連用語にありません")),
          orphan(encode("どの用語の関連用語にも挙げられていません")),
          field{encode("説明"), encode("タイトル"), encode("見出し文章"), encode("用語"),
                encode("読み"), encode("スペル"),   encode("関連用語")},
          close(encode("」")), tagIn(encode("にタグ「")),
          tagInEnd(encode("」があります（そのまま書き出されるため、公開するページが崩れます）")),
          no(encode("の")), ni(encode("に")), ga(encode(" が")),
          unclosedComment(encode("「<!--」が「-->」で閉じていません（後ろがすべて表示されなく"
                                 "なります）")),
          unclosedTag(encode("「<」で始まるタグが「>」で閉じていません（「<」を文字として表すには "
                             "&lt; と書きます）")),
          lineBreakInTag(encode("タグの途中で改行しています（公開すると改行の前に <BR> が入り、"
                                "タグが壊れます）")),
          unclosedRunsOn(encode(" で閉じていません（後ろの用語にまで及びます）")),
          unclosedHides(encode(" で閉じていません（後ろがすべて表示されなくなります）")),
          plaintext(encode(" <PLAINTEXT> から後ろは、ページの終わりまでタグも文字のまま表示され"
                           "ます")),
          strayMiddle(encode(" に対応する <")), strayEnd(encode("> がありません")),
          nested(encode(" <A> が、閉じていない <A> の中にあります")),
          misplacedEnd(encode(" のタグは書けません（公開するページの枠組みのタグです）")),
          lineBreakInScript(encode(" の中で改行しています（公開すると改行の前に <BR> が入り、"
                                   "動かなくなります）")) {}

    // Pieces that follow a name mostly begin with the bracket that closes open: open, the name TCP
    // and noSuchTerm join to 「TCP」という用語はありません. Changing one piece can therefore unbalance several
    // messages.
    std::string open, noSuchTerm, emptyLine, unfindable, nearMiss, nearMissEnd, oneWay, selfExact,
        selfEnd, duplicate, duplicateAt, duplicateReading, duplicateEnd, duplicateNone, mention,
        mentionEnd, orphan;
    // Indexed by the value of MarkupField, so the constructor must list the seven names in the
    // enum's order.
    std::array<std::string, 7> field;
    std::string close, tagIn, tagInEnd;
    std::string no, ni, ga, unclosedComment, unclosedTag, lineBreakInTag, unclosedRunsOn,
        unclosedHides, plaintext, strayMiddle, strayEnd, nested, misplacedEnd, lineBreakInScript;
};

inline std::string AsUtf8(std::string_view utf8) {
    return std::string(utf8);
}

inline std::string AsJson(std::string_view utf8) {
    // Yields only the inside of a JSON string; AppendLine writes the quotes around it.
    std::string out;
    AppendJsonStringContent(out, utf8);
    return out;
}

template <Encoding kEnc> const MessageTexts& Texts() {
    // Each encoding has its own instance, built on the first call. The language makes that
    // initialisation happen once even when threads race for it, and the pieces are const
    // afterwards, so threads can share the reference.
    static const MessageTexts texts(kEnc == Encoding::Cp932  ? Sjis
                                    : kEnc == Encoding::Utf8 ? AsUtf8
                                                             : AsJson);
    return texts;
}

// Appends a CP932 text of the glossary in the message's encoding.
template <Encoding kEnc> void AppendText(std::string& out, std::string_view cp932) {
    if constexpr (kEnc == Encoding::Cp932) {
        out += cp932;
    } else if constexpr (kEnc == Encoding::Utf8) {
        AppendCp932AsUtf8(out, cp932);
    } else {
        // Escaping works on UTF-8, so the text is converted first. The buffer keeps its capacity
        // between calls, is separate for each thread, and must be cleared because the conversion
        // appends.
        thread_local std::string utf8;
        utf8.clear();
        AppendCp932AsUtf8(utf8, cp932);
        AppendJsonStringContent(out, utf8);
    }
}

// Declared ahead of its definition because FieldText needs it.
inline std::string_view RelatedNameIn(const LinkFinding& finding);

// The one-line text of the term that holds markup (MarkupField::Name …).
inline std::string_view FieldText(const LinkFinding& f) {
    // The result is a view into the term's own string, so it must be used before the term changes.
    // Title, summary and explanation are not one-line term fields and give an empty view.
    if (!f.term)
        return {};
    switch (f.field) {
    case MarkupField::Name:
        return f.term->Name;
    case MarkupField::Reading:
        return f.term->Reading;
    case MarkupField::Spell:
        return f.term->Spell;
    case MarkupField::Related:
        return RelatedNameIn(f);
    default:
        return {};
    }
}

template <Encoding kEnc> void AppendMarkupMessage(const LinkFinding& f, std::string& out) {
    const MessageTexts& t = Texts<kEnc>();
    out += t.field[static_cast<size_t>(f.field)];
    // Handled before the switch because this problem quotes the field's own text and has no
    // element to name.
    if (f.problem == MarkupProblem::TagInField) {
        const std::string_view text = FieldText(f);
        // A term can have many related names, so the message must tell which one holds the tag;
        // the other fields need no such quote.
        if (f.field == MarkupField::Related) {
            out += t.open;
            AppendText<kEnc>(out, text);
            out += t.close;
        }
        out += t.tagIn;
        // The offset was found by FirstMarkup in the CP932 text, so the tag is cut out there
        // before conversion. In converted text the same offset could fall elsewhere, as a two-byte
        // kana takes three bytes in UTF-8.
        AppendText<kEnc>(out, MarkupAt(text, f.offset));
        out += t.tagInEnd;
        return;
    }
    const std::string_view element = HtmlElementName(f.element);
    switch (f.problem) {
    case MarkupProblem::UnclosedComment:
        out.append(t.no).append(t.unclosedComment);
        return;
    case MarkupProblem::UnclosedTag:
        out.append(t.no).append(t.unclosedTag);
        return;
    case MarkupProblem::LineBreakInTag:
        out.append(t.no).append(t.lineBreakInTag);
        return;
    case MarkupProblem::Unclosed:
        // Has a sentence of its own, which asks for no closing tag, unlike the one below.
        if (f.element == HtmlElement::Plaintext) {
            out.append(t.no).append(t.plaintext);
            return;
        }
        out.append(t.no).append(" <").append(element).append(">").append(t.ga);
        out.append(" </").append(element).append(">");
        // The conditional takes the whole || test as its condition: A and TABLE get the text about
        // running on into later terms, the remaining elements the one about hiding what follows.
        out += f.element == HtmlElement::A || f.element == HtmlElement::Table ? t.unclosedRunsOn
                                                                              : t.unclosedHides;
        return;
    case MarkupProblem::Stray:
        out.append(t.no).append(" </").append(element).append(">").append(t.strayMiddle);
        out.append(element).append(t.strayEnd);
        return;
    case MarkupProblem::Nested:
        out.append(t.no).append(t.nested);
        return;
    case MarkupProblem::Misplaced:
        out.append(t.ni).append(" ").append(element).append(t.misplacedEnd);
        return;
    case MarkupProblem::LineBreakInScript:
        out.append(t.no).append(" <").append(element).append(">").append(t.lineBreakInScript);
        return;
    case MarkupProblem::TagInField:
        return; // told above
    }
}

// The related name of the finding, in its term's list.
inline std::string_view RelatedNameIn(const LinkFinding& finding) {
    // An empty view also results when entry lies past the end of the list, since no line then
    // matches.
    if (!finding.term || finding.entry == LinkFinding::kNoEntry)
        return {};
    std::string_view name;
    uint32_t k = 0;
    ForEachLine(finding.term->Related, [&](std::string_view line) {
        // Entries are numbered from 0 with empty lines counted, as pass 1 numbers them: for the
        // lines A, an empty one and B, B is entry 2. The walk goes on to the end of the list after
        // a match, so a call costs the length of the list.
        if (k++ == finding.entry)
            name = line;
    });
    return name;
}

// The names a message tells, read from the finding's terms. (The report's own
// writer has them converted beforehand; see CachedNames.)
template <Encoding kEnc> struct PlainNames {
    void Term(const LinkFinding& f, std::string& out) const {
        // Without a term nothing is appended, and the caller's tabs or brackets stay in place
        // around the gap.
        if (f.term)
            AppendText<kEnc>(out, f.term->Name);
    }
    void Target(const LinkFinding& f, std::string& out) const {
        if (f.target)
            AppendText<kEnc>(out, f.target->Name);
    }
    void Related(const LinkFinding& f, std::string& out) const {
        AppendText<kEnc>(out, RelatedNameIn(f));
    }
};

// Names must append in kEnc. Its Target and Related may also append nothing and note out.size()
// instead, as LineTemplate does to fill in the names later, so nothing here may depend on what a
// name call appended.
template <Encoding kEnc, typename Names>
void AppendMessage(const LinkFinding& f, const Names& names, std::string& out) {
    const MessageTexts& t = Texts<kEnc>();
    switch (f.kind) {
    case LinkFindingKind::Dangling:
        if (f.reason == DanglingReason::EmptyLine) {
            out += t.emptyLine;
            return;
        }
        out += t.open;
        names.Related(f, out);
        // Unfindable means that a term bears this name but cannot be reached by it, so saying that
        // no such term exists would mislead.
        out += f.reason == DanglingReason::Unfindable ? t.unfindable : t.noSuchTerm;
        return;
    case LinkFindingKind::NearMiss:
        out += t.open;
        names.Related(f, out);
        out += t.nearMiss;
        names.Target(f, out);
        out += t.nearMissEnd;
        return;
    case LinkFindingKind::OneWay:
        out += t.open;
        names.Related(f, out);
        out += t.oneWay;
        return;
    case LinkFindingKind::Self:
        out += t.selfExact;
        names.Related(f, out);
        out += t.selfEnd;
        return;
    case LinkFindingKind::Duplicate: {
        const TTerm* reached = f.target;
        // No target means that none of the terms bearing the name can be found by it; a target
        // outside any bin has no category or position to tell.
        if (!reached || !reached->Bin()) {
            out += t.duplicateNone;
            return;
        }
        const TTermListBin& bin = *reached->Bin();
        out += t.duplicate;
        AppendText<kEnc>(out, CategoryLabel(bin.Category(), LabelKind::Caption));
        // IndexOf counts from 0 and the message from 1, so the first term of a bin is told as
        // number 1.
        out.append(t.duplicateAt).append(std::to_string(bin.IndexOf(reached) + 1));
        out += t.duplicateReading;
        // The target is read directly, not through names, so a duplicate's finding must carry it
        // even when the names were converted beforehand; AppendLines asks ToFinding for it for
        // this kind.
        AppendText<kEnc>(out, reached->Reading);
        out += t.duplicateEnd;
        return;
    }
    case LinkFindingKind::UnlinkedMention:
        out += t.mention;
        names.Target(f, out);
        out += t.mentionEnd;
        return;
    case LinkFindingKind::Markup:
        AppendMarkupMessage<kEnc>(f, out);
        return;
    case LinkFindingKind::Orphan:
        out += t.orphan;
        return;
    }
}

// A line of the command line's report: kind, term and message between tabs,
// or a JSON object with the kind, the term, the name and the message.
template <Encoding kEnc, typename Names>
void AppendLine(const LinkFinding& f, const Names& names, std::string& out) {
    const std::string_view kind = kKindNames[static_cast<size_t>(f.kind)];
    if constexpr (kEnc == Encoding::Json) {
        out += "{\"kind\":\"";
        // Kind names are plain ASCII without quotes or backslashes, so they need neither
        // conversion nor escaping.
        out += kind;
        out += "\",\"term\":";
        // Findings in the title or the summary have no term. JSON tells them by null, the tabbed
        // line by an empty second column.
        if (f.term) {
            out += '"';
            names.Term(f, out);
            out += '"';
        } else {
            out += "null";
        }
        out += ",\"name\":";
        switch (f.kind) { // as FindingName has it
        case LinkFindingKind::Dangling:
        case LinkFindingKind::OneWay:
        case LinkFindingKind::Self:
            out += '"';
            names.Related(f, out);
            out += '"';
            break;
        case LinkFindingKind::NearMiss:
        case LinkFindingKind::UnlinkedMention:
            out += '"';
            names.Target(f, out);
            out += '"';
            break;
        case LinkFindingKind::Duplicate:
            out += '"';
            names.Term(f, out);
            out += '"';
            break;
        case LinkFindingKind::Markup:
        case LinkFindingKind::Orphan:
            out += "null";
            break;
        }
        out += ",\"message\":\"";
        // Pieces and names arrive already escaped for JSON; escaping the finished message again
        // would double every backslash.
        AppendMessage<kEnc>(f, names, out);
        out += "\"}\n";
    } else {
        out += kind;
        out += '\t';
        names.Term(f, out);
        out += '\t';
        AppendMessage<kEnc>(f, names, out);
        out += '\n';
    }
}

} // namespace qm::linkdetail
