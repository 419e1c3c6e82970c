#include "reading/analyser.h"

#include <mecab.h>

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

} // namespace

class TAnalyser::LatticeLoan {
public:
    explicit LatticeLoan(const TAnalyser& owner) : owner_(owner) {
        {
            std::lock_guard lock(owner_.poolMutex_);
            if (!owner_.pool_.empty()) {
                lattice_ = std::move(owner_.pool_.back());
                owner_.pool_.pop_back();
            }
        }
        if (!lattice_)
            lattice_.reset(owner_.model_->createLattice());
    }
    ~LatticeLoan() {
        lattice_->clear();
        std::lock_guard lock(owner_.poolMutex_);
        owner_.pool_.push_back(std::move(lattice_));
    }
    LatticeLoan(const LatticeLoan&) = delete;
    LatticeLoan& operator=(const LatticeLoan&) = delete;
    MeCab::Lattice* operator->() const { return lattice_.get(); }
    MeCab::Lattice* get() const { return lattice_.get(); }

private:
    const TAnalyser& owner_;
    std::unique_ptr<MeCab::Lattice> lattice_;
};

TAnalyser::TAnalyser(const std::filesystem::path& dictionary) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dictionary / "sys.dic", ec)) {
        error_ = "no dictionary: " + (dictionary / "sys.dic").string();
        return;
    }
    // As argv, so that a folder name with spaces stays one argument.
    std::string args[] = {"quillmere", "-r", "/dev/null", "-d", dictionary.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data()};
    std::unique_ptr<MeCab::Model> model(MeCab::createModel(5, argv));
    if (!model) {
        error_ = MeCab::getLastError();
        return;
    }
    tagger_.reset(model->createTagger());
    if (!tagger_) {
        error_ = MeCab::getLastError();
        return;
    }
    model_ = std::move(model);
}

TAnalyser::~TAnalyser() {
    pool_.clear();
    tagger_.reset();
}

std::vector<TMorpheme> TAnalyser::Analyse(std::string_view utf8) const {
    std::vector<TMorpheme> out;
    if (!Ok() || utf8.empty())
        return out;
    LatticeLoan lattice(*this);
    lattice->set_sentence(utf8.data(), utf8.size());
    if (!tagger_->parse(lattice.get()))
        return out;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        out.push_back({std::string(node->surface, node->length), ReadingOf(node->feature)});
    }
    return out;
}

} // namespace qm::reading
