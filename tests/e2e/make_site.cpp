// Publishes the browser test's fixture glossary under the folder given as the
// argument: the framed site twice, default/glossary.html with the default
// options and spell/glossary.html with SpellNameLabel on; the modern site as
// html5/index.html; and, for the anchor test, a glossary whose さ row runs
// over two pages as stable/index.html, kept as stable-before/, then
// published again into stable/ after a term was added at the start of that
// row (which moves the first page's last term to the second page); and
// hostile/index.html, whose names, readings, spellings and related names
// are markup that would hide entries or run script were it not shown as text.
// The date is fixed.
#include "html/html5site.h"
#include "html/sitewriter.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using qm::Sjis;

void Add(qm::TTermList& g, const char* name, const char* reading, const char* spell,
         const char* explanation, const char* related) {
    auto term = std::make_unique<qm::TTerm>(Sjis(name), Sjis(reading), Sjis(spell),
                                            Sjis(explanation), Sjis(related));
    if (!g.Add(term))
        throw std::runtime_error(std::string("not filed: ") + name);
}

void Fill(qm::TTermList& g) {
    g.Title = Sjis("テスト用語集");
    g.Editor = Sjis("山田太郎");
    g.EMail = "yamada@example.jp";
    g.Summary = Sjis("Quillmereで作った\r\n試験用の用語集です。");
    g.ReturnLink = true;
    g.ReturnLabel = Sjis("ホームへ");
    g.ReturnURL = "https://example.jp/";

    Add(g, "用語集", "ようごしゅう", "Glossary", "言葉を集めて説明したもの。\r\n索引から引ける。",
        "索引\r\n辞書\r\n未登録の語\r\n");
    Add(g, "索引", "さくいん", "Index", "用語を探すための一覧。", "用語集\r\n");
    Add(g, "辞書", "じしょ", "", "言葉の意味を調べる本。", "用語集\r\n索引\r\n");
    Add(g, "アクセス", "あくせす", "Access", "接続して使うこと。", "");
    Add(g, "カタカナ", "かたかな", "", "片仮名のこと。", "ひらがな\r\n");
    Add(g, "Apple", "", "", "果物の一種。", "Banana\r\n");
    Add(g, "Banana", "", "", "黄色い果物。", "Apple\r\n");
    Add(g, "3D", "", "", "三次元。", "");
    // Enough entries after the others that every target can be scrolled to the top.
    for (int i = 1; i <= 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "話題%02d", i);
        Add(g, name, "わだい", "", "一行目\r\n二行目\r\n三行目\r\n四行目", "");
    }
}

// A row of the さ row's terms, enough for two pages.
void FillLongRow(qm::TTermList& g, int terms) {
    for (int i = 1; i <= terms; ++i) {
        char name[32], reading[32];
        std::snprintf(name, sizeof name, "項目%04d", i);
        std::snprintf(reading, sizeof reading, "さい%04d", i);
        Add(g, name, reading, "", "行の長い分類の用語。", i > 1 ? "項目0001\r\n" : "");
    }
}

// Each name is also another term's reading, spelling and related name.
constexpr const char* kHostile[] = {
    "<!--",
    "<plaintext>",
    "<script>window.pwned=1",
    "\"'><svg onload=window.pwned=2>",
    "</script>",
    "&amp;",
    "<BR>",
    "<TABLE>",
    "<img src=x onerror=window.pwned=3>",
};

void FillHostile(qm::TTermList& g) {
    const size_t n = std::size(kHostile);
    for (size_t i = 0; i < n; ++i)
        Add(g, kHostile[i], kHostile[(i + 1) % n], kHostile[(i + 2) % n], "<b>説明</b>",
            (std::string(kHostile[(i + 3) % n]) + "\r\n").c_str());
}

qm::PublishClock FixedClock() {
    qm::PublishClock clock;
    clock.Today = [] { return qm::PublishDate{2000, 1, 2, 0}; };
    clock.WeekdayName = [](int) { return Sjis("日"); };
    return clock;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        std::filesystem::create_directories(root / "default");
        std::filesystem::create_directories(root / "spell");
        qm::TTermList g;
        Fill(g);
        g.HtmlFile = Sjis((root / "default/glossary.html").string());
        qm::TEnvOpt opt;
        if (!qm::SaveAsHtml(g, opt, FixedClock()))
            throw std::runtime_error("no folder");
        opt.SpellNameLabel = true;
        if (!qm::SaveAsHtml(g, opt, root / "spell/glossary.html", FixedClock()))
            throw std::runtime_error("no folder");

        const qm::TEnvOpt defaults;
        std::filesystem::create_directories(root / "html5");
        // Bytes CP932 cannot decode, and an NEC-selected IBM extension character.
        auto broken = std::make_unique<qm::TTerm>(Sjis("文字化け"), Sjis("もじばけ"), "",
                                                  Sjis("壊れた") + "\xFF\x80" + Sjis("バイトと") +
                                                      "\xED\x40" + Sjis("（拡張の漢字）。"),
                                                  Sjis("索引\r\n"));
        if (!g.Add(broken))
            throw std::runtime_error("not filed");
        qm::SaveAsHtml5(g, defaults, root / "html5/index.html", FixedClock());

        qm::TTermList rows;
        Fill(rows);
        FillLongRow(rows, 2100);
        std::filesystem::create_directories(root / "stable");
        qm::SaveAsHtml5(rows, defaults, root / "stable/index.html", FixedClock());
        std::filesystem::copy(root / "stable", root / "stable-before");
        Add(rows, "最初の項目", "さあ", "", "後から足した用語。", "");
        qm::SaveAsHtml5(rows, defaults, root / "stable/index.html", FixedClock());

        qm::TTermList hostile;
        FillHostile(hostile);
        std::filesystem::create_directories(root / "hostile");
        qm::SaveAsHtml5(hostile, defaults, root / "hostile/index.html", FixedClock());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_site: %s\n", e.what());
        return 1;
    }
    return 0;
}
