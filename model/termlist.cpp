#include "model/termlist.h"

#include "model/binaryio.h"
#include "model/sjis.h"
#include "model/term.h"

#include <algorithm>
#include <thread>

namespace qm {

namespace {

// Every record holds at least its five text lengths.
constexpr uint64_t kMinRecordSize = 5 * 4;

// Records are read in batches: their texts are checked and copied out of the
// file here, made into terms on several threads, then filed in file order.
// Most of loading a large file is the memory of the new terms being touched
// for the first time, and threads do that side by side.
constexpr size_t kBatchRecords = 16384;
constexpr size_t kRecordsPerThread = 2048;
constexpr unsigned kMaxThreads = 8;

// Saving: records made into bytes per run of terms, on threads only for a
// glossary large enough to gain from them; the bytes of at most two runs per
// thread are held at a time.
constexpr size_t kRecordsPerRun = 2048;
constexpr size_t kRecordsPerSaveThread = 65536;

void AppendText(std::string& out, std::string_view text) {
    if (text.size() > 0x7FFFFFFF)
        throw std::length_error("テキストが長すぎて保存できません");
    const auto n = static_cast<uint32_t>(text.size());
    const char length[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                            static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
    out.append(length, 4).append(text);
}

// The same bytes as TTerm::WriteTo.
void AppendRecord(std::string& out, const TTerm& term) {
    AppendText(out, term.Name);
    AppendText(out, term.Reading);
    AppendText(out, term.Spell);
    AppendText(out, term.Explanation);
    AppendText(out, term.Related);
}

struct RecordBatch {
    std::string bytes;        // the texts of the batch, one after another
    std::vector<size_t> ends; // where each text ends in bytes, five per record
};

void ReadBatch(BinaryReader& in, int32_t first, size_t n, RecordBatch& batch) {
    batch.bytes.clear();
    batch.ends.clear();
    for (size_t r = 0; r < n; ++r) {
        try {
            for (const char* label : kTermFieldLabels) {
                in.AppendText(batch.bytes, label);
                batch.ends.push_back(batch.bytes.size());
            }
        } catch (const FormatError& e) {
            throw FormatError(std::to_string(first + static_cast<int64_t>(r) + 1) +
                              " 件目の用語の" + e.what());
        }
    }
}

// The terms of records [from, to) of a batch, each with its category and,
// when it has one, its sort key.
void MakeTermsInto(const RecordBatch& batch, size_t from, size_t to,
                   std::vector<std::unique_ptr<TTerm>>& terms, std::vector<int>& categories) {
    for (size_t r = from; r < to; ++r) {
        std::string_view text[5];
        for (size_t f = 0; f < 5; ++f) {
            size_t i = r * 5 + f;
            size_t begin = i == 0 ? 0 : batch.ends[i - 1];
            text[f] = std::string_view(batch.bytes).substr(begin, batch.ends[i] - begin);
        }
        auto term = std::make_unique<TTerm>(std::string(text[0]), std::string(text[1]),
                                            std::string(text[2]), std::string(text[3]),
                                            std::string(text[4]));
        categories[r] = term->IndexCategory();
        if (categories[r] != NoCategory)
            TTermListBin::SetKeyFor(*term, categories[r]);
        terms[r] = std::move(term);
    }
}

// Terms being made from one batch on worker threads, while the caller goes on.
class TermMaking {
public:
    TermMaking(const RecordBatch& batch, size_t n) : terms_(n), categories_(n) {
        const size_t threads =
            std::min<size_t>({n / kRecordsPerThread + 1, kMaxThreads,
                              std::max(1u, std::thread::hardware_concurrency())});
        for (size_t k = 0; k < threads; ++k)
            workers_.emplace_back([this, &batch, n, k, threads] {
                MakeTermsInto(batch, n * k / threads, n * (k + 1) / threads, terms_, categories_);
            });
    }
    // Waits for the terms.
    void Finish() { workers_.clear(); }
    std::vector<std::unique_ptr<TTerm>>& Terms() { return terms_; }
    int Category(size_t r) const { return categories_[r]; }

private:
    std::vector<std::unique_ptr<TTerm>> terms_;
    std::vector<int> categories_;
    std::vector<std::jthread> workers_; // last: joined before the results go
};

} // namespace

const std::string& TTermList::DefaultTitle() {
    static const std::string title = Sjis("(無題)");
    return title;
}

const std::string& TTermList::DefaultSummary() {
    static const std::string summary =
        Sjis("（Quillmereの[ファイル(F) | "
             "プロパティ(P)]で用語集のタイトルや紹介文、編集者情報の設定が行えます。）");
    return summary;
}

TTermList::TTermList() : Title(DefaultTitle()), Summary(DefaultSummary()) {
    bins_.reserve(CategoryCount);
    for (int c = 0; c < CategoryCount; ++c) {
        bins_.push_back(std::make_unique<TTermListBin>(c));
        bins_.back()->glossary_ = this;
    }
}

TTermList::~TTermList() = default;

int TTermList::Count() const {
    int count = 0;
    for (const auto& bin : bins_)
        count += bin->Count();
    return count;
}

bool TTermList::Add(std::unique_ptr<TTerm>& term) {
    if (!term || bins_.empty())
        return false;
    int category = term->IndexCategory();
    if (category == NoCategory)
        return false;
    bins_[static_cast<size_t>(category)]->Insert(std::move(term));
    Modified = true;
    return true;
}

bool TTermList::Holds(const TTerm* term) const {
    return term && term->Bin() && term->Bin()->glossary_ == this;
}

bool TTermList::Remove(TTerm* term) {
    Modified = true;
    if (!Holds(term))
        return false;
    return bins_[static_cast<size_t>(term->Bin()->Category())]->Remove(term);
}

void TTermList::Clear() {
    names_.Clear();
    for (auto& bin : bins_) {
        bin->glossary_ = nullptr; // the index is already empty
        bin->Clear();
        bin->glossary_ = this;
    }
}

void TTermList::FreeBins() {
    Clear();
    bins_.clear();
}

template <typename Pred> TTerm* TTermList::FirstNamed(std::string_view name, Pred inBin) const {
    TTerm* best = nullptr;
    int bestCategory = CategoryCount;
    names_.ForEach(name, [&](TTerm* t) {
        int c = t->Bin()->Category();
        if (!inBin(c))
            return;
        if (!best || c < bestCategory || (c == bestCategory && t->Bin()->Precedes(t, best))) {
            best = t;
            bestCategory = c;
        }
    });
    return best;
}

TTerm* TTermList::FindByName(std::string_view name) const {
    int category = ClassifyKey(NameKey(name));
    if (category < FirstKanaCategory)
        return FirstNamed(name, [&](int c) { return c == category; });
    return FirstNamed(name, [](int c) { return c >= FirstKanaCategory; });
}

TTerm* TTermList::FindAnywhere(std::string_view name) const {
    return FirstNamed(name, [](int) { return true; });
}

void TTermList::GetAllNames(TStringList& names) const {
    names.clear();
    names.reserve(static_cast<size_t>(Count()));
    for (const auto& bin : bins_)
        for (TTerm* p = bin->Head(); p; p = p->Next())
            names.push_back(p->Name);
}

void TTermList::NamesReferring(std::string_view name, TStringList& names) const {
    for (const auto& bin : bins_)
        bin->NamesReferring(name, names);
}

void TTermList::SaveToStream(BinaryWriter& out) {
    HeaderWords = {1, 1, 0};
    for (int32_t word : HeaderWords)
        out.WriteInt32(word);
    out.WriteText(Title);
    out.WriteText(HtmlFile);
    out.WriteBool(ShowEditor);
    out.WriteText(Editor);
    out.WriteText(EMail);
    out.WriteText(Summary);
    out.WriteBool(ReturnLink);
    out.WriteText(ReturnLabel);
    out.WriteText(ReturnURL);
    out.WriteInt32(Count());
    WriteRecords(out);
    out.Flush();
    Modified = false;
}

void TTermList::WriteRecords(BinaryWriter& out) const {
    const auto count = static_cast<size_t>(Count());
    const size_t threads = std::min<size_t>({count / kRecordsPerSaveThread + 1, kMaxThreads,
                                             std::max(1u, std::thread::hardware_concurrency())});
    if (threads == 1) {
        for (const auto& bin : bins_)
            bin->WriteTo(out);
        return;
    }
    // A large glossary, its terms perhaps scattered in memory (filed in random
    // order): runs of records are made into bytes on several threads, a wave
    // at a time, and written in order.
    std::vector<const TTerm*> terms;
    terms.reserve(count);
    for (const auto& bin : bins_)
        for (const auto& block : bin->blocks_)
            terms.insert(terms.end(), block->items.begin(), block->items.end());
    const size_t runs = (terms.size() + kRecordsPerRun - 1) / kRecordsPerRun;
    const size_t wave = threads * 2;
    std::vector<std::string> bytes(wave);
    for (size_t firstRun = 0; firstRun < runs; firstRun += wave) {
        const size_t inWave = std::min(wave, runs - firstRun);
        {
            std::vector<std::jthread> workers;
            auto work = [&](size_t k) {
                for (size_t r = k; r < inWave; r += threads) {
                    std::string& buffer = bytes[r];
                    buffer.clear();
                    const size_t from = (firstRun + r) * kRecordsPerRun;
                    for (size_t i = from; i < std::min(from + kRecordsPerRun, terms.size()); ++i)
                        AppendRecord(buffer, *terms[i]);
                }
            };
            for (size_t k = 1; k < threads; ++k)
                workers.emplace_back(work, k);
            work(0);
        }
        for (size_t r = 0; r < inWave; ++r)
            out.WriteRaw(bytes[r]);
    }
}

void TTermList::ReadContent(BinaryReader& in, TStringList* dropped) {
    for (int32_t& word : HeaderWords)
        word = in.ReadInt32("バージョン番号");
    Title = in.ReadText("タイトル");
    HtmlFile = in.ReadText("HTML保存先");
    ShowEditor = in.ReadBool("編集者情報の表示");
    Editor = in.ReadText("編集者");
    EMail = in.ReadText("E-Mail");
    Summary = in.ReadText("見出し文章");
    ReturnLink = in.ReadBool("戻るリンクの有無");
    ReturnLabel = in.ReadText("戻るリンクのラベル");
    ReturnURL = in.ReadText("戻るリンクのURL");
    int32_t count = in.ReadInt32("用語数");
    if (count < 0)
        throw FormatError("用語数が負の値 (" + std::to_string(count) + ") です");
    if (static_cast<uint64_t>(count) > in.Remaining() / kMinRecordSize)
        throw FormatError("用語数 (" + std::to_string(count) + ") がファイルの残り (" +
                          std::to_string(in.Remaining()) + " バイト) に収まりません");
    // The name index is built at the end in one go; nothing looks names up before.
    std::vector<TTerm*> filed;
    filed.reserve(static_cast<size_t>(count)); // bounded by the file's size, checked above
    unindexed_ = &filed;
    struct Deferral {
        std::vector<TTerm*>*& pending;
        ~Deferral() { pending = nullptr; }
    } deferral{unindexed_};
    // While the terms of one batch are being made, the next batch is read.
    RecordBatch batches[2];
    int32_t first = 0;
    auto batchSize = [&](int32_t at) {
        return static_cast<size_t>(std::min<int64_t>(kBatchRecords, int64_t{count} - at));
    };
    if (count > 0)
        ReadBatch(in, 0, batchSize(0), batches[0]);
    for (size_t k = 0; first < count; ++k) {
        const size_t n = batchSize(first);
        TermMaking making(batches[k % 2], n);
        const int32_t next = first + static_cast<int32_t>(n);
        if (next < count)
            ReadBatch(in, next, batchSize(next), batches[(k + 1) % 2]);
        making.Finish();
        for (size_t r = 0; r < n; ++r) {
            std::unique_ptr<TTerm>& term = making.Terms()[r];
            if (making.Category(r) == NoCategory) {
                if (dropped)
                    dropped->push_back(term->Name);
                continue;
            }
            bins_[static_cast<size_t>(making.Category(r))]->InsertKeyed(term.release());
        }
        first = next;
    }
    unindexed_ = nullptr;
    names_.InsertAll(filed);
    Modified = false;
}

void TTermList::LoadFromStream(BinaryReader& in, TStringList* dropped) {
    TTermList fresh;
    TStringList droppedHere;
    fresh.ReadContent(in, dropped ? &droppedHere : nullptr);
    Swap(fresh);
    if (dropped)
        *dropped = std::move(droppedHere);
}

void TTermList::Swap(TTermList& other) noexcept {
    std::swap(Modified, other.Modified);
    std::swap(HeaderWords, other.HeaderWords);
    std::swap(Title, other.Title);
    std::swap(HtmlFile, other.HtmlFile);
    std::swap(ShowEditor, other.ShowEditor);
    std::swap(Editor, other.Editor);
    std::swap(EMail, other.EMail);
    std::swap(Summary, other.Summary);
    std::swap(ReturnLink, other.ReturnLink);
    std::swap(ReturnLabel, other.ReturnLabel);
    std::swap(ReturnURL, other.ReturnURL);
    std::swap(bins_, other.bins_);
    std::swap(names_, other.names_);
    for (auto& bin : bins_)
        bin->glossary_ = this;
    for (auto& bin : other.bins_)
        bin->glossary_ = &other;
}

} // namespace qm
