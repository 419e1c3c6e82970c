// Writes the seed corpus of glossary_fuzzer and publish_fuzzer: a few small
// glossary files that reach the reader's and the publisher's main paths. Run
// once per folder; the files are kept in the repository.
//   make_glossary_seeds fuzz/corpus/glossary_fuzzer
//   make_glossary_seeds fuzz/corpus/publish_fuzzer
#include "html/anchortable.h"
#include "model/binaryio.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qm::Sjis;

struct Record {
    std::string name, reading, spell, explanation, related;
};

// A file written field by field, for what a glossary would never save itself.
std::string RawFile(const std::vector<int32_t>& words, char boolByte,
                    const std::vector<Record>& records) {
    qm::StringSink sink;
    qm::BinaryWriter out(sink);
    for (int32_t w : words)
        out.WriteInt32(w);
    const char b[1] = {boolByte};
    out.WriteText(Sjis("生の用語集"));
    out.WriteText("site/index.html");
    out.WriteRaw({b, 1});
    out.WriteText(Sjis("編集者"));
    out.WriteText("editor@example.invalid");
    out.WriteText("");
    out.WriteRaw({b, 1});
    out.WriteText("");
    out.WriteText("");
    out.WriteInt32(static_cast<int32_t>(records.size()));
    for (const Record& r : records) {
        out.WriteText(r.name);
        out.WriteText(r.reading);
        out.WriteText(r.spell);
        out.WriteText(r.explanation);
        out.WriteText(r.related);
    }
    out.Flush();
    return std::move(sink.bytes);
}

std::string Saved(qm::TTermList& glossary) {
    qm::StringSink sink;
    qm::BinaryWriter out(sink);
    glossary.SaveToStream(out);
    return std::move(sink.bytes);
}

void Add(qm::TTermList& glossary, const Record& r) {
    auto term = std::make_unique<qm::TTerm>(r.name, r.reading, r.spell, r.explanation, r.related);
    if (!glossary.Add(term))
        throw std::runtime_error("a seed term has no category");
}

std::string SmallGlossary() {
    qm::TTermList g;
    g.Title = Sjis("小さな用語集");
    g.Summary = Sjis("一行目\r\n二行目");
    g.ShowEditor = false;
    const std::vector<Record> terms = {
        {"ABC", Sjis("えーびーしー"), "abc", Sjis("最初の\r\n用語"),
         "apple\r\n" + Sjis("用語") + "\r\n"},
        {"apple", Sjis("あっぷる"), "", "", "ABC\r\n"},
        {"APPLE", Sjis("あっぷる"), "", Sjis("大文字"), ""},
        {"3D", Sjis("すりーでぃー"), "three-d", "<b>3D</b>", "ABC\r\nNowhere\r\n"},
        {Sjis("用語"), Sjis("ようご"), "term", Sjis("説明です。"), "ABC\r\n"},
        {Sjis("カタカナ"), Sjis("カタカナ"), "", "", Sjis("ひらがな") + "\r\n"},
        {Sjis("ひらがな"), Sjis("ひらがな"), "", "", ""},
        {Sjis("楽器"), Sjis("ヴァイオリン"), "violin", "", ""},
        {Sjis("漢字"), "a", "", Sjis("読みが一文字の ASCII"), ""},
    };
    for (const Record& r : terms)
        Add(g, r);
    return Saved(g);
}

// 128 terms, 24 of whose names hash into one shard of the body page's link
// table, and related names no term bears that land there too: a table sized
// from the whole glossary, not from each shard's names, never finishes.
std::string CrowdedShard() {
    qm::TTermList g;
    std::vector<std::string> crowded;
    for (uint32_t k = 0; crowded.size() < 24 + 8; ++k) {
        std::string name = "s" + std::to_string(k);
        if (qm::AnchorTable::ShardOf(qm::AnchorTable::Hash(name)) == 5)
            crowded.push_back(std::move(name));
    }
    std::string missing;
    for (size_t i = 24; i < crowded.size(); ++i)
        missing += crowded[i] + "\r\n";
    for (size_t i = 0; i < 24; ++i)
        Add(g, {crowded[i], "", "", "", missing});
    for (int i = 0; g.Count() < 128; ++i)
        Add(g,
            {"o" + std::to_string(i), "", "", "", crowded[static_cast<size_t>(i) % 24] + "\r\n"});
    return Saved(g);
}

void Write(const std::filesystem::path& folder, const char* name, const std::string& bytes) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        qm::TTermList empty;
        Write(folder, "empty.qmd", Saved(empty));
        Write(folder, "small.qmd", SmallGlossary());
        // Records out of order, one that fits no category, and equal keys.
        Write(folder, "unsorted.qmd",
              RawFile({1, 1, 0}, 1,
                      {{"zeta", "", "", "", "alpha\r\n"},
                       {" space", "", "", "", ""},
                       {"Alpha", "", "", "", ""},
                       {"alpha", "", "", "", "zeta\r\n"},
                       {Sjis("ん"), Sjis("ん"), "", "", ""},
                       {Sjis("あ"), Sjis("ア"), "", "", ""}}));
        // Version words from another writer and a bool byte of 2.
        Write(folder, "odd-header.qmd", RawFile({2, 5, 7}, 2, {{"x", "", "", "", "x\rY\n\r\n"}}));
        Write(folder, "crowded-shard.qmd", CrowdedShard());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
