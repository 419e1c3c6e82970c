// The glossary's nine properties, in the order of the glossary file. Every
// fact about one (its member, its kind, its option and key on the command
// line, its caption) is written here once, and read by `info`, `check
// --json`, `set`, `import` and whatever else lists the nine.
#pragma once

#include "model/termlist.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qm {

struct GlossaryProperty {
    enum class Kind {
        Line,  // one line of text
        Lines, // text whose line breaks are CR LF in the glossary (Summary)
        Path,  // a file name, made absolute when given on the command line
        Switch // yes or no
    };
    std::string_view name;   // the member of TTermList: "Title"
    std::string_view option; // on the command line: "--title"
    Kind kind;
    std::string_view value;                 // what the help calls its value: "T", "yes|no"
    std::string_view caption;               // what the properties dialog calls it (UTF-8)
    std::string TTermList::*text = nullptr; // for every kind but Switch
    bool TTermList::*flag = nullptr;        // for Switch

    // Its name in `info` and in `check --json`: the option without the dashes.
    constexpr std::string_view Key() const { return option.substr(2); }
};

inline constexpr std::array<GlossaryProperty, 9> kGlossaryProperties{{
    {"Title", "--title", GlossaryProperty::Kind::Line, "T", "タイトル", &TTermList::Title},
    {"HtmlFile", "--html-file", GlossaryProperty::Kind::Path, "PATH",
     "HTML保存先（フレームセットのページ）", &TTermList::HtmlFile},
    {"ShowEditor", "--show-editor", GlossaryProperty::Kind::Switch, "yes|no",
     "HTMLファイルに編集者情報を表示する", nullptr, &TTermList::ShowEditor},
    {"Editor", "--editor", GlossaryProperty::Kind::Line, "NAME", "編集者", &TTermList::Editor},
    {"EMail", "--email", GlossaryProperty::Kind::Line, "ADDR", "E-Mail", &TTermList::EMail},
    {"Summary", "--summary", GlossaryProperty::Kind::Lines, "TEXT", "見出し文章",
     &TTermList::Summary},
    {"ReturnLink", "--return-link", GlossaryProperty::Kind::Switch, "yes|no",
     "「←戻る」リンクを付ける", nullptr, &TTermList::ReturnLink},
    {"ReturnLabel", "--return-label", GlossaryProperty::Kind::Line, "T", "「←戻る」リンクのラベル",
     &TTermList::ReturnLabel},
    {"ReturnURL", "--return-url", GlossaryProperty::Kind::Line, "URL", "「←戻る」リンクの URL",
     &TTermList::ReturnURL},
}};

static_assert(std::ranges::all_of(kGlossaryProperties, [](const GlossaryProperty& p) {
    const bool isSwitch = p.kind == GlossaryProperty::Kind::Switch;
    return p.option.starts_with("--") && isSwitch == (p.flag != nullptr) &&
           isSwitch == (p.text == nullptr);
}));

} // namespace qm
