#include "reading/analyser.h"

#include <mecab.h>

#include <atomic>

namespace qm::reading {

namespace {

// The reading among a morpheme's features: IPAdic and NAIST-jdic give it 8th
// (読み), UniDic 21st (kana, the form as written, not as pronounced). Unknown
// words have fewer features and so no reading. "*" means none.
std::string ReadingOf(const char* feature) {
    std::vector<std::string_view> fields;
    std::string_view f(feature);
    size_t i = 0;
    while (i <= f.size()) {
        size_t end = i;
        if (end < f.size() && f[end] == '"') { // UniDic quotes fields that hold commas
            end = f.find('"', end + 1);
            end = end == std::string_view::npos ? f.size() : end + 1;
        }
        end = f.find(',', end);
        if (end == std::string_view::npos)
            end = f.size();
        fields.push_back(f.substr(i, end - i));
        i = end + 1;
    }
    const size_t at = fields.size() >= 21 ? 20 : fields.size() >= 8 ? 7 : fields.size();
    if (at >= fields.size() || fields[at] == "*")
        return {};
    return std::string(fields[at]);
}

// The user's mecabrc is not read (-r /dev/null); argv keeps a folder name
// with spaces one argument.
std::unique_ptr<MeCab::Model> OpenModel(const std::filesystem::path& dictionary) {
    std::string args[] = {"quillmere", "-r", "/dev/null", "-d", dictionary.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data()};
    return std::unique_ptr<MeCab::Model>(MeCab::createModel(5, argv));
}

} // namespace

// The calling thread's MeCab for this analyser: its own model, tagger and
// lattice. MeCab allows one model to be shared, but sixteen threads sharing
// one waited on each other's locks more than they parsed; a model of its own
// costs a thread a fraction of a millisecond and maps the same dictionary
// files, so the pages are shared. A few analysers' are kept per thread; one
// of an analyser gone since is only some memory until the thread ends.
struct TAnalyser::ThreadMecab {
    uint64_t owner = 0;
    std::unique_ptr<MeCab::Model> model;
    std::unique_ptr<MeCab::Tagger> tagger;
    std::unique_ptr<MeCab::Lattice> lattice;
};

TAnalyser::ThreadMecab* TAnalyser::ForThisThread() const {
    constexpr size_t kKept = 4;
    thread_local std::vector<std::unique_ptr<ThreadMecab>> kept;
    for (auto& k : kept)
        if (k->owner == id_)
            return k.get();
    auto mecab = std::make_unique<ThreadMecab>();
    mecab->owner = id_;
    mecab->model = OpenModel(dictionary_);
    if (!mecab->model)
        return nullptr;
    mecab->tagger.reset(mecab->model->createTagger());
    mecab->lattice.reset(mecab->model->createLattice());
    if (!mecab->tagger || !mecab->lattice)
        return nullptr;
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back(std::move(mecab));
    return kept.back().get();
}

TAnalyser::TAnalyser(const std::filesystem::path& dictionary) {
    static std::atomic<uint64_t> lastId{0};
    id_ = ++lastId;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dictionary / "sys.dic", ec)) {
        error_ = "no dictionary: " + (dictionary / "sys.dic").string();
        return;
    }
    dictionary_ = dictionary;
    std::unique_ptr<MeCab::Model> model = OpenModel(dictionary);
    std::unique_ptr<MeCab::Tagger> tagger(model ? model->createTagger() : nullptr);
    if (!tagger) {
        error_ = MeCab::getLastError();
        return;
    }
    ok_ = true;
}

TAnalyser::~TAnalyser() = default;


std::vector<TMorpheme> TAnalyser::Analyse(std::string_view utf8) const {
    std::vector<TMorpheme> out;
    if (!Ok() || utf8.empty())
        return out;
    ThreadMecab* mecab = ForThisThread();
    if (!mecab)
        return out;
    MeCab::Lattice& lattice = *mecab->lattice;
    lattice.set_sentence(utf8.data(), utf8.size());
    if (!mecab->tagger->parse(&lattice))
        return out;
    for (const MeCab::Node* node = lattice.bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        out.push_back({std::string(node->surface, node->length), ReadingOf(node->feature)});
    }
    return out;
}

} // namespace qm::reading
