#include "reading/analyser.h"

#include <atomic>
#include <cstdlib>
#include <mecab.h>

namespace qm::reading {

namespace {

// The reading among a morpheme's features: IPAdic and NAIST-jdic give it 8th
// (読み), UniDic 21st (kana, the form as written, not as pronounced). Unknown
// words have fewer features and so no reading. "*" means none. UniDic also
// gives the lemma's reading (7th), the form's changes at its start and end
// (15th, 17th) and the form before them (24th, formBase).
void ReadFeatures(const char* feature, TMorpheme& m) {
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
    auto field = [&](size_t at) {
        return at < fields.size() && fields[at] != "*" ? std::string(fields[at]) : std::string();
    };
    m.numeral = fields.size() > 1 && (fields[1] == "数詞" || fields[1] == "数");
    m.noun = !fields.empty() && fields[0] == "名詞";
    if (fields.size() >= 24) {
        m.reading = field(20);
        m.lemmaReading = field(6);
        m.plainReading = field(23);
        m.voicedStart = fields[14] == "\"濁音形\"" || fields[14] == "\"半濁音形\"" ||
                        fields[14] == "濁音形" || fields[14] == "半濁音形";
        m.doubledEnd = fields[16] == "\"促音形\"" || fields[16] == "促音形";
        // 濁 or 混合 (voiced, or ぱ as well as ば) among the marks of its start.
        m.voiceable = m.noun && fields[12] == "和" &&
                      (fields[13].find("濁") != std::string_view::npos ||
                       fields[13].find("混合") != std::string_view::npos) &&
                      (fields[14] == "\"基本形\"" || fields[14] == "基本形");
        m.verbStem = fields[0] == "動詞" && fields[5].starts_with("連用形");
    } else {
        m.reading = field(fields.size() >= 21 ? 20 : 7);
    }
}

// The user's mecabrc is not read (-r /dev/null); argv keeps a folder name
// with spaces one argument.
std::unique_ptr<MeCab::Model> OpenModel(const std::filesystem::path& dictionary) {
    std::string args[] = {"quillmere", "-r", "/dev/null", "-d", dictionary.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data()};
    return std::unique_ptr<MeCab::Model>(MeCab::createModel(5, argv));
}

} // namespace

// The calling thread's lattice for this analyser. Model and tagger are
// shared (MeCab makes them safe to share, and the dictionary is then mapped
// and paged in once); a lattice is not, so each thread keeps its own rather
// than borrowing one under a lock. A few analysers' lattices are kept per
// thread; one of an analyser gone since is only memory (a lattice refers to
// no model, only to the writer it never uses here).
MeCab::Lattice* TAnalyser::ThreadLattice() const {
    struct Kept {
        uint64_t owner;
        std::unique_ptr<MeCab::Lattice> lattice;
    };
    constexpr size_t kKept = 4;
    thread_local std::vector<Kept> kept;
    for (auto& k : kept)
        if (k.owner == id_)
            return k.lattice.get();
    std::unique_ptr<MeCab::Lattice> lattice(model_->createLattice());
    if (!lattice)
        return nullptr;
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back({id_, std::move(lattice)});
    return kept.back().lattice.get();
}

TAnalyser::TAnalyser(const std::filesystem::path& dictionary) {
    static std::atomic<uint64_t> lastId{0};
    id_ = ++lastId;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dictionary / "sys.dic", ec)) {
        error_ = "no dictionary: " + (dictionary / "sys.dic").string();
        return;
    }
    std::unique_ptr<MeCab::Model> model = OpenModel(dictionary);
    tagger_.reset(model ? model->createTagger() : nullptr);
    if (!tagger_) {
        error_ = MeCab::getLastError();
        return;
    }
    model_ = std::move(model);
}

TAnalyser::~TAnalyser() {
    tagger_.reset(); // before its model
}

std::vector<TMorpheme> TAnalyser::Analyse(std::string_view utf8) const {
    std::vector<TMorpheme> out;
    if (!Ok() || utf8.empty())
        return out;
    MeCab::Lattice* lattice = ThreadLattice();
    if (!lattice)
        return out;
    lattice->set_sentence(utf8.data(), utf8.size());
    if (!tagger_->parse(lattice))
        return out;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        TMorpheme m;
        m.surface.assign(node->surface, node->length);
        m.offset = static_cast<size_t>(node->surface - utf8.data());
        ReadFeatures(node->feature, m);
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace qm::reading
