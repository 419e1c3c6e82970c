// The link report's public texts: kind names, the names and messages of a
// finding, its lines.
#include "model/linkmessages.h"

#include "model/linkreport.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm {

using namespace linkdetail;

// Fixes the encoding of the templates in linkmessages.h and hands them PlainNames, so each call
// reads the names afresh from the finding's terms, which must still be alive. The Append functions
// add to out without clearing it.
std::string_view LinkFindingKindName(LinkFindingKind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<LinkFindingKind> LinkFindingKindFromName(std::string_view name) {
    // The position in kKindNames is the enum value, so "near-miss" at index 1 becomes the kind
    // numbered 1. The match is exact, letter case included.
    for (size_t k = 0; k < kKindNames.size(); ++k)
        if (kKindNames[k] == name)
            return static_cast<LinkFindingKind>(k);
    return std::nullopt;
}

std::string FindingRelatedName(const LinkFinding& finding) {
    return std::string(RelatedNameIn(finding));
}

// nullopt means that the kind tells no name; an empty string means that it tells one but the
// finding lacks the term or entry. The JSON branch of AppendLine makes the same choice by kind, so
// change both together.
std::optional<std::string> FindingName(const LinkFinding& finding) {
    switch (finding.kind) {
    case LinkFindingKind::Dangling:
    case LinkFindingKind::OneWay:
    case LinkFindingKind::Self:
        return FindingRelatedName(finding);
    case LinkFindingKind::NearMiss:
    case LinkFindingKind::UnlinkedMention:
        return finding.target ? finding.target->Name : std::string();
    case LinkFindingKind::Duplicate:
        return finding.term ? finding.term->Name : std::string();
    case LinkFindingKind::Markup:
    case LinkFindingKind::Orphan:
        break;
    }
    return std::nullopt;
}

void AppendFindingMessage(const LinkFinding& f, std::string& out) {
    AppendMessage<Encoding::Cp932>(f, PlainNames<Encoding::Cp932>{}, out);
}

void AppendFindingMessageUtf8(const LinkFinding& f, std::string& out) {
    AppendMessage<Encoding::Utf8>(f, PlainNames<Encoding::Utf8>{}, out);
}

std::string FindingMessage(const LinkFinding& f) {
    std::string out;
    AppendFindingMessage(f, out);
    return out;
}

void AppendFindingLine(const LinkFinding& f, std::string& out) {
    AppendLine<Encoding::Utf8>(f, PlainNames<Encoding::Utf8>{}, out);
}

void AppendFindingJsonLine(const LinkFinding& f, std::string& out) {
    AppendLine<Encoding::Json>(f, PlainNames<Encoding::Json>{}, out);
}

} // namespace qm
