// The header read alone and the records checked without terms (info, set)
// against a whole load, over random files, whole and damaged.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/glossaryheader.h"
#include "model/properties.h"
#include "model/termlist.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <random>

namespace qm {
namespace {

using test::S;

std::string Int(uint32_t u) {
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}
std::string Text(const std::string& s) {
    return Int(static_cast<uint32_t>(s.size())) + s;
}

// A file of `records` records of texts from a pool (some of them terms a load
// drops, having no category), in no particular order, with random properties.
std::string RandomFile(std::mt19937& random, size_t records) {
    static const std::string kTexts[] = {
        "",          "A",           "apple",          S("用語"),   S("ようご"), S("漢字"),
        S("かんじ"), S("カタカナ"), "line\r\nbreaks", "Zebra\r\n", "1",         S("ヴァイオリン"),
        "<B>b</B>",  "\x81\x40",    S("ゑ"),          "~tilde"};
    std::uniform_int_distribution<size_t> text(0, std::size(kTexts) - 1);
    auto pick = [&] { return kTexts[text(random)]; };
    std::string file = Int(1) + Int(random() % 2) + Int(random() % 3);
    for (int k = 0; k < 9; ++k)
        file += k == 2 || k == 6 ? std::string(1, static_cast<char>(random() % 3)) : Text(pick());
    file += Int(static_cast<uint32_t>(records));
    for (size_t r = 0; r < records; ++r)
        for (int f = 0; f < 5; ++f)
            file += Text(pick());
    return file;
}

// The file damaged one way or another, or left whole.
std::string Damaged(std::mt19937& random, std::string file) {
    std::uniform_int_distribution<size_t> at(0, file.size() - 1);
    switch (random() % 8) {
    case 0:
        return file.substr(0, at(random));
    case 1:
        file[at(random)] = static_cast<char>(random());
        return file;
    case 2:
        return file + std::string(1 + random() % 5, '\0');
    case 3: { // a length word made large
        const size_t i = at(random);
        file.replace(i, std::min<size_t>(4, file.size() - i), Int(0x7FFFFFF0 + random() % 32));
        return file;
    }
    default:
        return file;
    }
}

TEST(GlossaryHeader, SaysWhatALoadSaysOfRandomFiles) {
    std::mt19937 random(2027);
    size_t whole = 0, refused = 0, dropping = 0;
    for (size_t records : {0, 1, 2, 3, 5, 8, 13, 40, 100, 300}) {
        for (int round = 0; round < 60; ++round) {
            const std::string bytes = Damaged(random, RandomFile(random, records));
            SCOPED_TRACE(testing::PrintToString(bytes));
            TTermList loaded;
            TStringList dropped;
            bool loads = true;
            try {
                LoadGlossaryBytes(loaded, bytes, "x", &dropped);
            } catch (const std::runtime_error&) {
                loads = false;
            }
            TTermList header;
            MemorySource source(bytes);
            const auto at = ReadGlossaryHeader(source, bytes.size(), header);
            if (loads) {
                // A file a load takes has a header read alike.
                ASSERT_TRUE(at.has_value());
                EXPECT_EQ(header.HeaderWords, loaded.HeaderWords);
                for (const GlossaryProperty& p : kGlossaryProperties) {
                    if (p.kind == GlossaryProperty::Kind::Switch)
                        EXPECT_EQ(header.*p.flag, loaded.*p.flag);
                    else
                        EXPECT_EQ(header.*p.text, loaded.*p.text);
                }
            }
            if (!at) {
                EXPECT_FALSE(loads);
                ++refused;
                continue;
            }
            const std::string_view records_ =
                std::string_view(bytes).substr(static_cast<size_t>(at->offset));
            for (unsigned threads : {1u, 3u})
                EXPECT_EQ(RecordsLoadWhole(records_, at->count, threads), loads && dropped.empty());
            whole += loads && dropped.empty();
            dropping += loads && !dropped.empty();
        }
    }
    // Every kind of file was met.
    EXPECT_GT(whole, 20u);
    EXPECT_GT(refused, 20u);
    EXPECT_GT(dropping, 20u);
}

TEST(GlossaryHeader, RecordsAcrossManyTasksAreCheckedOnThreads) {
    // Past a task's 8,192 records, with one dropped term at the very end.
    std::string records;
    const size_t n = 20000;
    for (size_t r = 0; r < n; ++r)
        records += Text("A" + std::to_string(r)) + Text("") + Text("") + Text("x") + Text("");
    EXPECT_TRUE(RecordsLoadWhole(records, static_cast<int32_t>(n), 4));
    EXPECT_FALSE(RecordsLoadWhole(records, static_cast<int32_t>(n) - 1, 4));
    EXPECT_FALSE(RecordsLoadWhole(records + "x", static_cast<int32_t>(n), 4));
    const std::string dropped =
        records + Text(S("漢字")) + Text("") + Text("") + Text("") + Text("");
    EXPECT_FALSE(RecordsLoadWhole(dropped, static_cast<int32_t>(n) + 1, 4));
}

} // namespace
} // namespace qm
