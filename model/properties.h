// The glossary's nine properties, in the order of the glossary file: their
// values (TGlossaryProperties, which a glossary is made of and undo keeps),
// and every fact about one (its member, its kind, its option and key on the
// command line, its caption) written once, in kGlossaryProperties, which
// `info`, `check --json`, `set`, `import`, the journal and the properties
// dialog walk. docs/design.md says what else a new property touches.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qm {

class TTermList;

// The nine values, byte for byte. TTermList is made of them, so that a
// glossary's properties are copied, compared and swapped as one.
struct TGlossaryProperties {
    std::string Title;
    std::string HtmlFile; // CP932, like every other text
    bool ShowEditor = true;
    std::string Editor;
    std::string EMail;
    std::string Summary;
    bool ReturnLink = true;
    std::string ReturnLabel;
    std::string ReturnURL;

    static TGlossaryProperties Of(const TTermList& glossary);
    void ApplyTo(TTermList& glossary) const;
    bool operator==(const TGlossaryProperties&) const = default;
};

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
    std::string_view value;   // what the help calls its value: "T", "yes|no"
    std::string_view caption; // what `set` calls it (UTF-8); the dialog has its own labels
    std::string TGlossaryProperties::*text = nullptr; // for every kind but Switch
    bool TGlossaryProperties::*flag = nullptr;        // for Switch

    // Its name in `info` and in `check --json`: the option without the dashes.
    constexpr std::string_view Key() const { return option.substr(2); }
};

inline constexpr std::array<GlossaryProperty, 9> kGlossaryProperties{{
    {"Title", "--title", GlossaryProperty::Kind::Line, "T", "タイトル",
     &TGlossaryProperties::Title},
    {"HtmlFile", "--html-file", GlossaryProperty::Kind::Path, "PATH",
     "HTML保存先（フレームセットのページ）", &TGlossaryProperties::HtmlFile},
    {"ShowEditor", "--show-editor", GlossaryProperty::Kind::Switch, "yes|no",
     "HTMLファイルに編集者情報を表示する", nullptr, &TGlossaryProperties::ShowEditor},
    {"Editor", "--editor", GlossaryProperty::Kind::Line, "NAME", "編集者",
     &TGlossaryProperties::Editor},
    {"EMail", "--email", GlossaryProperty::Kind::Line, "ADDR", "E-Mail",
     &TGlossaryProperties::EMail},
    {"Summary", "--summary", GlossaryProperty::Kind::Lines, "TEXT", "見出し文章",
     &TGlossaryProperties::Summary},
    {"ReturnLink", "--return-link", GlossaryProperty::Kind::Switch, "yes|no",
     "「←戻る」リンクを付ける", nullptr, &TGlossaryProperties::ReturnLink},
    {"ReturnLabel", "--return-label", GlossaryProperty::Kind::Line, "T", "「←戻る」リンクのラベル",
     &TGlossaryProperties::ReturnLabel},
    {"ReturnURL", "--return-url", GlossaryProperty::Kind::Line, "URL", "「←戻る」リンクの URL",
     &TGlossaryProperties::ReturnURL},
}};

static_assert(std::ranges::all_of(kGlossaryProperties, [](const GlossaryProperty& p) {
    const bool isSwitch = p.kind == GlossaryProperty::Kind::Switch;
    return p.option.starts_with("--") && isSwitch == (p.flag != nullptr) &&
           isSwitch == (p.text == nullptr);
}));

} // namespace qm
