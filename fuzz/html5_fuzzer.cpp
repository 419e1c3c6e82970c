// Publishing random glossaries as the modern site, read back by an HTML5
// parser (gumbo, the parsing algorithm browsers follow).
//
// The input is a glossary written plainly: the first byte picks options,
// the rest is terms split by NUL, each one's fields split by 0x01: name,
// reading, spelling, explanation and related names (split by 0x02). The
// explanation is the author's markup, so its '<' are taken out; whatever the
// other fields hold, every term has to come out as exactly one
// <article class="term"> whose heading shows its name, no page may carry a
// script element or an event attribute of its own making, and every page
// has to end with its footer. A difference aborts.
#include "html/html5pages.h"
#include "html/html5site.h"
#include "html/webtext.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gumbo.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "html5_fuzzer: %s\n", what.c_str());
    std::abort();
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    for (size_t cut = text.find(sep);; cut = text.find(sep)) {
        out.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos)
            return out;
        text.remove_prefix(cut + 1);
    }
}

// The folder every run publishes into, removed at exit.
class Folder {
public:
    Folder() {
        // In memory where there is such a folder: every run writes the whole site.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "qm-html5-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            Fail("mkdtemp");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HasClass(const GumboElement& e, std::string_view cls) {
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, "class");
    return a && std::string_view(a->value) == cls;
}

void AppendText(std::string& out, const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboElement& e = node->v.element;
    if (e.tag == GUMBO_TAG_RT || e.tag == GUMBO_TAG_RP || HasClass(e, "spell"))
        return;
    for (unsigned i = 0; i < e.children.length; ++i)
        AppendText(out, static_cast<const GumboNode*>(e.children.data[i]));
}

struct PageFacts {
    std::vector<std::string> headings; // each article's heading without reading and spelling
    int scripts = 0;
    int footers = 0;
    std::string eventAttribute;
};

void Walk(const GumboNode* node, PageFacts& facts) {
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboElement& e = node->v.element;
    if (e.tag == GUMBO_TAG_SCRIPT)
        ++facts.scripts;
    if (e.tag == GUMBO_TAG_FOOTER)
        ++facts.footers;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (std::string_view(a->name).starts_with("on"))
            facts.eventAttribute = a->name;
    }
    if (e.tag == GUMBO_TAG_ARTICLE && HasClass(e, "term")) {
        std::string heading;
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_H2) {
                AppendText(heading, child);
                break;
            }
        }
        facts.headings.push_back(std::move(heading));
    }
    for (unsigned i = 0; i < e.children.length; ++i)
        Walk(static_cast<const GumboNode*>(e.children.data[i]), facts);
}

PageFacts Parse(const std::string& page) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    PageFacts facts;
    Walk(out->root, facts);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return facts;
}

// The heading's name as a browser shows it, for a name whose text a parser
// keeps as it is: no reference (a browser knows more than ShownText), no
// control character (line ends and NUL are changed), no blank at either end.
bool Comparable(std::string_view shown) {
    if (shown.empty() || shown.front() == ' ' || shown.back() == ' ')
        return false;
    for (char c : shown)
        if (c == '&' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 8192)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    qm::TEnvOpt opt;
    const auto flags = static_cast<unsigned char>(input[0]);
    opt.NotShowReading = flags & 1;
    opt.NotShowSpell = flags & 2;
    opt.SpellNameLabel = flags & 4;
    qm::TTermList glossary;
    std::multiset<std::string> expected; // the shown names that can be compared
    int terms = 0;
    for (std::string_view record : Split(input.substr(1), '\0')) {
        auto fields = Split(record, '\x01');
        fields.resize(5);
        std::string explanation(fields[3]);
        for (char& c : explanation)
            if (c == '<')
                c = '?';
        std::string related;
        if (!fields[4].empty())
            for (std::string_view name : Split(fields[4], '\x02'))
                related.append(name).append("\r\n");
        auto term = std::make_unique<qm::TTerm>(std::string(fields[0]), std::string(fields[1]),
                                                std::string(fields[2]), explanation, related);
        if (!glossary.Add(term))
            continue;
        ++terms;
    }
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const qm::TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            if (std::string shown = qm::WebText(t->Name); Comparable(shown))
                expected.insert(std::move(shown));

    static const Folder site;
    const fs::path& folder = site.path();
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
    std::vector<fs::path> written;
    try {
        written = qm::SaveAsHtml5(glossary, opt, folder / "index.html", {}, qm::Html5Tuning{1, 3});
    } catch (const std::exception& e) {
        Fail(std::string("publishing failed: ") + e.what());
    }
    // The category pages hold every term once, and so does the one page of
    // the whole glossary (all.html), whose headings are counted apart.
    int articles = 0;
    int onOnePage = -1;
    for (const fs::path& path : written) {
        if (path.extension() != ".html")
            continue;
        const PageFacts facts = Parse(ReadFile(path));
        const std::string name = path.filename().string();
        if (facts.scripts != 1)
            Fail(name + ": " + std::to_string(facts.scripts) + " script elements");
        if (facts.footers != 1)
            Fail(name + ": the page does not end with its footer");
        if (!facts.eventAttribute.empty())
            Fail(name + ": an attribute " + facts.eventAttribute);
        if (name == "all.html") {
            onOnePage = static_cast<int>(facts.headings.size());
            continue;
        }
        articles += static_cast<int>(facts.headings.size());
        for (const std::string& heading : facts.headings) {
            auto it = expected.find(Trimmed(heading));
            if (it != expected.end())
                expected.erase(it);
        }
    }
    if (articles != terms)
        Fail(std::to_string(terms) + " terms in " + std::to_string(articles) + " articles");
    if (onOnePage != -1 && onOnePage != terms)
        Fail(std::to_string(terms) + " terms in " + std::to_string(onOnePage) +
             " articles of all.html");
    if (!expected.empty())
        Fail("no heading shows the name \"" + *expected.begin() + "\"");
    return 0;
}
