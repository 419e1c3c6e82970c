#include "html/anchortable.h"
#include "html/htmltext.h"
#include "htmltest.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <unordered_map>

namespace qm {
namespace {

using test::S;

uint32_t NextRandom(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A name of one of the kinds the look-up treats differently: Latin (some
// differing only in case), kana, and kanji, the number making it unique or
// nearly so.
std::string NameOfKind(uint32_t kind, uint32_t number) {
    switch (kind % 4) {
    case 0:
        return "n" + std::to_string(number);
    case 1:
        return "N" + std::to_string(number);
    case 2:
        return S("か") + std::to_string(number);
    default:
        return S("語") + std::to_string(number);
    }
}

// Mostly distinct names, as real glossaries have, a few shared; now and then
// a kanji name read as a letter, which FindByName does not look for there.
void FillRandom(TTermList& g, uint32_t seed, int count) {
    uint32_t x = seed * 2654435761u + 7;
    for (uint32_t i = 0; g.Count() < count; ++i) {
        const uint32_t k = NextRandom(x);
        const uint32_t number = k % 32 == 0 && i > 0 ? k / 32 % i : i;
        const std::string name = NameOfKind(k / 7, number);
        std::string reading = k % 29 == 0 ? "z" : S(k % 2 ? "さ" : "ハ") + std::to_string(k % 13);
        std::string spell = k % 3 == 0 ? "spell " + std::to_string(k % 5) : "";
        auto term = std::make_unique<TTerm>(name, reading, spell);
        g.Add(term);
    }
}

std::string Describe(const std::optional<AnchorTable::Anchor>& a) {
    if (!a)
        return "none";
    return std::to_string(a->category) + "/" + std::to_string(a->number) + "/" +
           std::string(a->spellAnchor);
}

// What FindByName and the numbering of the body page give, worked out the slow way.
class Reference {
public:
    Reference(const TTermList& g, bool spellNameLabel) : g_(g) {
        for (int c = 0; c < g.BinCount(); ++c) {
            int counter = 0;
            for (const TTerm* p = g.Bin(c).Head(); p; p = p->Next())
                numbers_[p] = spellNameLabel && !p->Spell.empty() ? -1 : counter++;
        }
    }
    std::string Find(std::string_view name) const {
        const TTerm* t = g_.FindByName(name);
        if (!t)
            return "none";
        const int number = numbers_.at(t);
        return std::to_string(t->IndexCategory()) + "/" + std::to_string(number) + "/" +
               (number == -1 ? MakeAnchorName(t->Spell) : "");
    }

private:
    const TTermList& g_;
    std::unordered_map<const TTerm*, int> numbers_;
};

// Every name of the glossary, and names it does not hold, against FindByName;
// the table built on one thread and, when `threaded`, on three.
void ExpectAllLookUpsAgree(const TTermList& g, uint32_t seed, bool threaded = true) {
    std::vector<std::string> names;
    for (int c = 0; c < g.BinCount(); ++c)
        for (const TTerm* p = g.Bin(c).Head(); p; p = p->Next())
            names.push_back(p->Name);
    uint32_t x = seed + 99;
    for (uint32_t i = 0; i < 50; ++i) // names no term bears
        names.push_back(NameOfKind(NextRandom(x), static_cast<uint32_t>(g.Count()) + 1 + i));
    for (bool spellNameLabel : {false, true}) {
        TEnvOpt opt;
        opt.SpellNameLabel = spellNameLabel;
        const Reference reference(g, spellNameLabel);
        const PageTuning three{3, 5};
        const AnchorTable plain(g, opt);
        std::optional<AnchorTable> side;
        if (threaded)
            side.emplace(g, opt, CutIntoRuns(g, three.RunTerms, spellNameLabel, three), three);
        for (const std::string& name : names) {
            const std::string expected = reference.Find(name);
            ASSERT_EQ(Describe(plain.Find(name)), expected) << Cp932ToUtf8(name);
            if (side) {
                ASSERT_EQ(Describe(side->Find(name)), expected) << Cp932ToUtf8(name);
            }
        }
    }
}

TEST(AnchorTable, EverySizeFindsWhatFindByNameFinds) {
    struct Case {
        int terms;
        uint32_t seed;
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 600; ++n)
        cases.push_back({n, 1});
    for (int bits = 10; bits <= 15; ++bits)
        for (int d : {-1, 0, 1})
            cases.push_back({(1 << bits) + d, 1});
    // Just below a power of two a shard is likeliest to fill up: more seeds there.
    for (int top : {128, 256, 512})
        for (int n = top - 24; n <= top; n += 4)
            for (uint32_t seed = 2; seed <= 9; ++seed)
                cases.push_back({n, seed});
    for (const Case& c : cases) {
        SCOPED_TRACE("terms " + std::to_string(c.terms) + ", seed " + std::to_string(c.seed));
        TTermList g;
        const auto seed = static_cast<uint32_t>(c.terms) * 31 + c.seed;
        FillRandom(g, seed, c.terms);
        ExpectAllLookUpsAgree(g, seed, c.terms % 16 == 0 || c.terms > 600);
        if (HasFailure())
            return;
    }
}

// Latin names whose hashes fall into `shard`.
std::vector<std::string> NamesInShard(size_t shard, size_t count, uint32_t& k) {
    std::vector<std::string> names;
    while (names.size() < count) {
        std::string name = "s" + std::to_string(k++);
        if (AnchorTable::ShardOf(AnchorTable::Hash(name)) == shard)
            names.push_back(std::move(name));
    }
    return names;
}

TEST(AnchorTable, OneShardWithFarMoreThanItsShareOfNames) {
    // Twice the average, and then every name, in shard 5; a few spread over the rest.
    for (size_t inShard : {size_t{250}, size_t{2000}}) {
        SCOPED_TRACE(std::to_string(inShard) + " names in one shard");
        TTermList g;
        uint32_t k = 0;
        for (const std::string& name : NamesInShard(5, inShard, k)) {
            auto term = std::make_unique<TTerm>(name, "");
            g.Add(term);
        }
        for (size_t i = 0; inShard == 250 && i < 1750; ++i) {
            auto term = std::make_unique<TTerm>("o" + std::to_string(i), "");
            g.Add(term);
        }
        const AnchorTable table(g, TEnvOpt());
        EXPECT_GE(table.ShardSlots(5), 2 * inShard);
        ExpectAllLookUpsAgree(g, 1);
        // Names no term bears, all probing the crowded shard.
        for (const std::string& name : NamesInShard(5, 500, k))
            EXPECT_FALSE(table.Find(name).has_value());
    }
}

TEST(AnchorTable, AnEmptyGlossaryFindsNothing) {
    TTermList g;
    const AnchorTable table(g, TEnvOpt());
    EXPECT_FALSE(table.Find("A").has_value());
    EXPECT_FALSE(table.Find("").has_value());
}

} // namespace
} // namespace qm
