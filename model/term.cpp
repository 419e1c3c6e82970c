/*
 * Keeps a term's texts and the links between terms, which are names listed in Related, one per
 * line. Names are matched without regard to letter case, and a linked term is found through the
 * glossary by its name. Changing a term therefore takes two sides: its own fields, and the lists
 * of the terms it names. The overloads without a glossary argument work on the current one.
 */
#include "model/term.h"

#include "model/binaryio.h"
#include "model/currentglossary.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/termlist.h"
#include "model/termrecords.h"

namespace qm {

TTerm::TTerm(std::string name, std::string reading, std::string spell, std::string explanation,
             std::string related)
    : Name(std::move(name)), Reading(std::move(reading)), Spell(std::move(spell)),
      Explanation(std::move(explanation)), Related(std::move(related)) {}

TTerm::~TTerm() = default;

int TTerm::IndexCategory() const {
    // Worked out anew on each call, so it follows changes to Name and Reading.
    return ClassifyKey(CategoryKey(Name, Reading));
}

// Compares byte for byte, so a difference in case counts here, unlike in HasRelated.
bool TTerm::Equals(const TTerm* other) const {
    return other && other->Name == Name && other->Reading == Reading && other->Spell == Spell &&
           other->Explanation == Explanation && other->Related == Related;
}

bool TTerm::HasRelated(std::string_view name) const {
    bool found = false;
    ForEachLine(Related,
                [&](std::string_view line) { found = found || EqualsIgnoreCase(line, name); });
    return found;
}

// Returns false, with the list untouched, if the name is already there in any letter case.
bool TTerm::AddRelated(std::string_view name) {
    if (HasRelated(name))
        return false;
    if (IsWrittenForm(Related)) { // the usual case: append, without taking the list apart
        Related.append(name).append("\r\n");
        return true;
    }
    // A list with other line ends is rewritten whole: adding C to "A\nB" gives A, B and C, each
    // ended by CR LF.
    TStringList lines = ReadLines(Related);
    lines.emplace_back(name);
    Related = WriteLines(lines);
    return true;
}

void TTerm::RemoveRelated(std::string_view name) {
    TStringList lines = ReadLines(Related);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        // Only the first match goes. Without a match Related keeps its exact bytes, line ends
        // included.
        if (EqualsIgnoreCase(*it, name)) {
            lines.erase(it);
            Related = WriteLines(lines);
            return;
        }
    }
}

void TTerm::UpdateMutualLinks(std::string_view oldName, std::string_view oldRelated) {
    UpdateMutualLinks(RequireCurrentGlossary(), oldName, oldRelated);
}

// Call it once Name and Related hold their new values. If A, listing C, is renamed to B, C first
// loses A and then gains B.
void TTerm::UpdateMutualLinks(TTermList& glossary, std::string_view oldName,
                              std::string_view oldRelated) {
    // Copies: a listed term may be this one, whose texts change underneath.
    const std::string formerName(oldName);
    const std::string formerRelated(oldRelated);
    ForEachLine(formerRelated, [&](std::string_view name) {
        if (TTerm* other = glossary.FindByName(name))
            other->RemoveRelated(formerName);
    });
    // The own list can be walked in place: the look-up finds this term only
    // for its own name, which the list then holds, so AddRelated leaves it be.
    ForEachLine(Related, [&](std::string_view name) {
        if (TTerm* other = glossary.FindByName(name))
            other->AddRelated(Name);
    });
}

void TTerm::CollectReferrers() {
    CollectReferrers(RequireCurrentGlossary());
}

void TTerm::CollectReferrers(const TTermList& glossary) {
    TStringList referrers;
    glossary.NamesReferring(Name, referrers);
    TStringList lines = ReadLines(Related);
    for (auto& name : referrers) {
        bool held = false;
        // Names added in this loop are checked too, so a referrer given twice is added once.
        for (const auto& line : lines)
            held = held || EqualsIgnoreCase(line, name);
        if (!held)
            lines.push_back(std::move(name));
    }
    Related = WriteLines(lines);
}

void TTerm::UnlinkFromRelated() {
    UnlinkFromRelated(RequireCurrentGlossary());
}

void TTerm::UnlinkFromRelated(TTermList& glossary) {
    const std::string myName = Name;
    // ReadLines gives a separate list, so the loop is unaffected if a found term is this one and
    // its Related changes.
    for (const auto& name : ReadLines(Related))
        if (TTerm* other = glossary.FindByName(name))
            other->RemoveRelated(myName);
}

void TTerm::WriteTo(BinaryWriter& out) const {
    const TTerm* self = this;
    WriteRecords(out, {&self, 1});
}

void TTerm::ReadFrom(BinaryReader& in) {
    // The fields are read in sequence, so their order is part of the data format.
    Name = in.ReadText(kTermFieldLabels[0]);
    Reading = in.ReadText(kTermFieldLabels[1]);
    Spell = in.ReadText(kTermFieldLabels[2]);
    Explanation = in.ReadText(kTermFieldLabels[3]);
    Related = in.ReadText(kTermFieldLabels[4]);
}

} // namespace qm
