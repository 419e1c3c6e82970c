// The salvage reader: no whole record lost.
//
// The input is a recipe: a glossary built from it (texts from its bytes,
// control bytes included), saved, then damaged at places it chooses (bytes
// overwritten, inserted, or one byte of a length changed). Every record the
// damage did not touch must come back when salvage could have found it: when
// it lies in a run of untouched records that begins right after a whole
// header, or goes on to the end of the file, or holds five records besides
// its first, and is not the first record after damage (which a record
// misread from the damage may take in). A record read from the damage may come back as well
// (nothing is said about those).
//
// Every term lists a related name. Where the related lists (and spellings)
// are empty, the fields read three places off make records as good as the
// file's own, for as long as they go on so; after damage the two readings
// cannot be told apart, and salvage may resume in the wrong one. Nor can
// salvage go back once it has read records out of step from a damaged
// length: when it kept two or more records made of the damage, only the
// records before the first damage are owed.
//
// The texts never hold two zero bytes in a row, so that no text can hold a
// record of its own (its lengths, below 64 KiB, would): a glossary written
// inside an explanation would be as much a glossary as the one around it.
#include "model/binaryio.h"
#include "model/salvage.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input read from its start; zeros once it runs out.
class Recipe {
public:
    explicit Recipe(std::string_view input) : input_(input) {}
    bool Done() const { return at_ >= input_.size(); }
    uint8_t Byte() { return at_ < input_.size() ? static_cast<uint8_t>(input_[at_++]) : 0; }
    size_t Number(size_t below) { // below > 0
        const size_t value = size_t{Byte()} << 8 | Byte();
        return value % below;
    }
    // Up to `most` bytes, with no two zero bytes in a row.
    std::string Text(size_t most, bool lineBreaks) {
        std::string text;
        const size_t size = Byte() % (most + 1);
        for (size_t i = 0; i < size && !Done(); ++i) {
            char c = static_cast<char>(Byte());
            if (c == '\0' && !text.empty() && text.back() == '\0')
                c = '\x1B';
            if (!lineBreaks && (c == '\r' || c == '\n'))
                c = '\f';
            text += c;
        }
        return text;
    }

private:
    std::string_view input_;
    size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "salvage_fuzzer: %s\n", what);
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::abort();
}

std::string Save(qm::TTermList& glossary) {
    static qm::StringSink sink; // one writer for the run: each holds a 1 MiB buffer
    static qm::BinaryWriter writer(sink);
    sink.bytes.clear();
    glossary.SaveToStream(writer);
    return sink.bytes;
}

struct Damage {
    size_t at;         // in the saved file's offsets
    size_t overwrites; // bytes replaced from `at` on; 0 for an insertion before `at`
    std::string bytes; // what replaces them, or is inserted
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Recipe recipe(std::string_view(reinterpret_cast<const char*>(data), size));
    const size_t damageCount = 1 + recipe.Byte() % 3;
    qm::TTermList glossary;
    glossary.Summary = recipe.Text(12, true);
    const size_t terms = recipe.Byte() % 24;
    for (size_t i = 0; i < terms; ++i) {
        // A name the look-ups file under T, unique, maybe with a control byte.
        std::string name = "T" + std::to_string(i) + recipe.Text(1, false);
        std::string reading = "r" + recipe.Text(3, false);
        std::string spell = recipe.Text(3, false);
        // The explanation is the record's identity: unique.
        std::string explanation = "#" + std::to_string(i) + ":" + recipe.Text(40, true);
        std::string related;
        for (size_t r = 1 + recipe.Byte() % 3; r > 0; --r)
            related += "T" + std::to_string(recipe.Byte() % 30) + recipe.Text(1, false) + "\r\n";
        auto term = std::make_unique<qm::TTerm>(name, reading, spell, explanation, related);
        glossary.Add(term);
    }
    const std::string saved = Save(glossary);

    // Where each record lies, in file order.
    struct Record {
        size_t from, to;
        std::string identity;
    };
    std::vector<Record> records;
    size_t recordBytes = 0;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const qm::TTerm* p = glossary.Bin(c).Head(); p; p = p->Next())
            recordBytes += 20 + p->Name.size() + p->Reading.size() + p->Spell.size() +
                           p->Explanation.size() + p->Related.size();
    const size_t headerEnd = saved.size() - recordBytes;
    size_t at = headerEnd;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const qm::TTerm* p = glossary.Bin(c).Head(); p; p = p->Next()) {
            const size_t to = at + 20 + p->Name.size() + p->Reading.size() + p->Spell.size() +
                              p->Explanation.size() + p->Related.size();
            records.push_back({at, to, p->Explanation});
            at = to;
        }

    std::vector<Damage> damages;
    for (size_t d = 0; d < damageCount; ++d) {
        Damage damage;
        damage.at = recipe.Number(saved.size() + 1);
        const uint8_t kind = recipe.Byte() % 3;
        if (kind == 2 && damage.at < saved.size()) { // one byte changed, as in a length
            damage.overwrites = 1;
            damage.bytes = std::string(1, static_cast<char>(saved[damage.at] + 1 + recipe.Byte()));
        } else {
            damage.bytes = recipe.Text(8, true);
            if (damage.bytes.empty())
                damage.bytes = "\x7F";
            damage.overwrites =
                kind == 0 ? 0 : std::min(damage.bytes.size(), saved.size() - damage.at);
            damage.bytes.resize(kind == 0 ? damage.bytes.size() : damage.overwrites);
            if (damage.bytes.empty())
                continue;
        }
        damages.push_back(damage);
    }
    // Applied from the end, so that each lands where it was meant.
    std::sort(damages.begin(), damages.end(),
              [](const Damage& a, const Damage& b) { return a.at > b.at; });
    std::string damaged = saved;
    for (const Damage& d : damages)
        damaged.replace(d.at, d.overwrites, d.bytes);
    if (damaged == saved)
        return 0;

    // A span is touched by an overwrite it meets, or an insertion inside it.
    auto touched = [&](size_t from, size_t to) {
        for (const Damage& d : damages) {
            if (d.overwrites ? d.at < to && d.at + d.overwrites > from : d.at > from && d.at < to)
                return true;
        }
        return false;
    };
    const bool headerIntact = !touched(0, headerEnd) &&
                              std::none_of(damages.begin(), damages.end(), [&](const Damage& d) {
                                  return !d.overwrites && (d.at == 0 || d.at == headerEnd);
                              });
    // The damaged file ends where the saved one did, with nothing after it.
    const bool endIntact = std::none_of(damages.begin(), damages.end(), [&](const Damage& d) {
        return d.at + d.overwrites >= saved.size();
    });

    std::map<std::string, int> expected;
    for (size_t a = 0; a < records.size();) {
        if (touched(records[a].from, records[a].to)) {
            ++a;
            continue;
        }
        size_t b = a + 1;
        // A run ends where a record is touched or something is inserted
        // between two records.
        while (b < records.size() && !touched(records[b].from, records[b].to) &&
               std::none_of(damages.begin(), damages.end(), [&](const Damage& d) {
                   return !d.overwrites && d.at == records[b].from;
               }))
            ++b;
        // The first record after damage may be read as part of a record
        // misread from the damage; those after it are found when they are
        // enough to resume at.
        const bool fromTheHeader = a == 0 && headerIntact;
        const size_t first = fromTheHeader ? a : a + 1;
        const bool findable = fromTheHeader || b - first >= 5 || (b == records.size() && endIntact);
        for (size_t r = first; r < b && findable; ++r)
            ++expected[records[r].identity];
        a = b;
    }

    qm::TTermList salvaged;
    const qm::SalvageReport report = qm::SalvageGlossary(damaged, salvaged);
    std::map<std::string, int> got;
    size_t misread = 0; // records salvage made of bytes that were no record's
    for (int c = 0; c < salvaged.BinCount(); ++c)
        for (const qm::TTerm* p = salvaged.Bin(c).Head(); p; p = p->Next()) {
            ++got[p->Explanation];
            misread += std::none_of(records.begin(), records.end(),
                                    [&](const Record& r) { return r.identity == p->Explanation; });
        }
    // Two records or more made of the damage mean that salvage read on out of
    // step, and what it read so may reach into the next untouched records
    // (docs/manual.md, salvage); then only those before the first damage are owed.
    size_t firstDamage = saved.size();
    for (const Damage& d : damages)
        firstDamage = std::min(firstDamage, d.at);
    for (const auto& [identity, count] : expected) {
        if (got[identity] >= count)
            continue;
        const std::string& lost = identity;
        if (misread >= 2 && std::none_of(records.begin(), records.end(), [&](const Record& r) {
                return r.identity == lost && r.to <= firstDamage;
            }))
            continue;
        std::string detail = identity.substr(0, identity.find(':')) + "\n";
        for (const Damage& d : damages)
            detail += "damage at " + std::to_string(d.at) + " over " +
                      std::to_string(d.overwrites) + " by " + std::to_string(d.bytes.size()) + "\n";
        for (const Record& r : records)
            detail += "record " + std::to_string(r.from) + "-" + std::to_string(r.to) + "\n";
        for (const auto& range : report.skipped)
            detail +=
                "skipped " + std::to_string(range.from) + "-" + std::to_string(range.to) + "\n";
        detail += "header ends at " + std::to_string(headerEnd) + ", file " +
                  std::to_string(damaged.size()) + "\n";
        if (const char* dump = std::getenv("SALVAGE_FUZZER_DUMP")) { // the file, for a closer look
            if (FILE* out = std::fopen(dump, "wb")) {
                std::fwrite(damaged.data(), 1, damaged.size(), out);
                std::fclose(out);
            }
        }
        Fail("an untouched record was lost:", detail);
    }
    if (report.Kept() != static_cast<size_t>(salvaged.Count()))
        Fail("the report's count differs from the glossary's");
    // The skipped ranges are in order and inside the file.
    uint64_t last = 0;
    for (const auto& range : report.skipped) {
        if (range.from < last || range.to <= range.from || range.to > damaged.size())
            Fail("skipped ranges out of order or outside the file");
        last = range.to;
    }
    return 0;
}
