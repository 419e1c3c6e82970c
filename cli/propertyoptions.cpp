/*
 * Lets the glossary's properties be set from the command line, driven by the table
 * kGlossaryProperties, so options, parsing and help follow one list. The work has two stages.
 * ReadPropertyOptions turns the given arguments into checked edits and throws on a bad value
 * before any glossary is touched; ApplyPropertyEdits then stores those edits and cannot reject
 * one. Text is converted from UTF-8 to CP932 in the first stage, so the second compares and stores
 * it in the glossary's own form.
 */
#include "cli/propertyoptions.h"

#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/termlist.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace qm::cli {

namespace {

using Kind = GlossaryProperty::Kind;

// Built at compile time from the table, so the span handed out by PropertyOptions refers to static
// storage and stays valid. The true marks an option that takes a value; switches do too, as yes or
// no.
constexpr std::array<Option, kGlossaryProperties.size()> kOptions = [] {
    std::array<Option, kGlossaryProperties.size()> options;
    std::transform(kGlossaryProperties.begin(), kGlossaryProperties.end(), options.begin(),
                   [](const GlossaryProperty& p) {
                       return Option{p.option, true};
                   });
    return options;
}();

// Every line break, CR LF, lone CR or lone LF, becomes CR LF, as the
// properties dialog stores its memo.
std::string CrLfLines(std::string_view text) {
    // "a\nb\r" becomes "a\r\nb\r\n"; a last line without a break gets none. The reserve is only a
    // guess at the growth.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    ForEachLineSpan(text, [&](const LineSpan& line) {
        out.append(text.substr(line.begin, line.end - line.begin));
        if (line.next > line.end)
            out += "\r\n";
    });
    return out;
}

bool ReadSwitch(const GlossaryProperty& property, std::string_view value) {
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    throw UsageError("オプション " + std::string(property.option) + " の値は yes か no です（「" +
                     std::string(value) + "」は使えません）");
}

std::string ReadText(const GlossaryProperty& property, std::string_view value) {
    std::string utf8(value);
    // A relative path would change its meaning with the folder a later command runs in. The empty
    // value is left alone, so it can clear the property.
    if (property.kind == Kind::Path && !utf8.empty())
        utf8 = std::filesystem::absolute(std::filesystem::path(utf8)).string();
    try {
        std::string text = Utf8ToCp932(utf8);
        return property.kind == Kind::Lines ? CrLfLines(text) : text;
    } catch (const ConversionError& e) {
        // Rethrown with the option's name in front, since the original message cannot tell which
        // of several options held the character.
        throw ConversionError(e.CodePoint(), std::string(property.option) + ": " + e.what());
    }
}

} // namespace

std::span<const Option> PropertyOptions() {
    return kOptions;
}

std::vector<PropertyEdit> ReadPropertyOptions(const Arguments& args) {
    std::vector<PropertyEdit> edits;
    for (const GlossaryProperty& property : kGlossaryProperties) {
        // Presence is tested apart from the value: an option given as '' is an edit that empties
        // the text, an absent one is no edit.
        if (!args.Has(property.option))
            continue;
        const std::string_view value = args.Value(property.option, "");
        PropertyEdit edit{&property, {}, false};
        if (property.kind == Kind::Switch)
            edit.flag = ReadSwitch(property, value);
        else
            edit.text = ReadText(property, value);
        edits.push_back(std::move(edit));
    }
    return edits;
}

bool ApplyPropertyEdits(const std::vector<PropertyEdit>& edits, TTermList& glossary) {
    bool changed = false;
    for (const PropertyEdit& edit : edits) {
        const GlossaryProperty& property = *edit.property;
        if (property.kind == Kind::Switch) {
            // The comparison must come before the assignment, or no difference would ever be seen.
            changed |= glossary.*property.flag != edit.flag;
            glossary.*property.flag = edit.flag;
        } else {
            changed |= glossary.*property.text != edit.text;
            glossary.*property.text = edit.text;
        }
    }
    // Modified is only ever raised here; a glossary already marked keeps its mark when the edits
    // change nothing.
    if (changed)
        glossary.Modified = true;
    return changed;
}

std::string PropertyOptionsHelp() {
    // The width is that of the longest "option value" pair, so the padding below cannot go
    // negative. If "--show-editor yes|no" (20) is the longest, "--title T" (9) gets 13 blanks and
    // captions start two columns after the longest pair.
    size_t width = 0;
    for (const GlossaryProperty& p : kGlossaryProperties)
        width = std::max(width, p.option.size() + 1 + p.value.size());
    std::string help;
    for (const GlossaryProperty& p : kGlossaryProperties) {
        const std::string left = std::string(p.option) + " " + std::string(p.value);
        help +=
            "  " + left + std::string(width + 2 - left.size(), ' ') + std::string(p.caption) + "\n";
    }
    return help;
}

} // namespace qm::cli
