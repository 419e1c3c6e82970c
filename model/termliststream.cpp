// TTermList's glossary file: saving and loading, on several threads when the
// glossary is large.
#include "model/binaryio.h"
#include "model/bulkfiler.h"
#include "model/parallel.h"
#include "model/properties.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termrecords.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qm {

namespace {

// Every file written carries version 1.1.0, whatever the file loaded held.
constexpr std::array<int32_t, 3> kSavedHeaderWords{1, 1, 0};

// Records are read in batches: their texts are checked and copied out of the
// file here, made into terms on several threads, then collected in file
// order. Most of loading a large file is the memory of the new terms being
// touched for the first time, and threads do that side by side.
struct RecordBatch {
    std::string bytes;        // the texts of the batch, one after another
    std::vector<size_t> ends; // where each text ends in bytes, five per record
};

void ReadBatch(BinaryReader& in, int32_t first, size_t n, RecordBatch& batch) {
    // The labels measured once, not at every text.
    static const std::array<std::string_view, 5> kLabels = {
        kTermFieldLabels[0], kTermFieldLabels[1], kTermFieldLabels[2], kTermFieldLabels[3],
        kTermFieldLabels[4]};
    batch.bytes.clear();
    batch.ends.clear();
    batch.ends.reserve(n * kLabels.size());
    for (size_t r = 0; r < n; ++r) {
        try {
            for (const std::string_view label : kLabels) {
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
    TermMaking(const RecordBatch& batch, size_t n, const ThreadTuning& tuning)
        : terms_(n), categories_(n) {
        const size_t threads = ThreadsFor(n, tuning.LoadRecordsPerThread, tuning.Threads);
        auto share = [this, &batch, n, threads](size_t k) {
            MakeTermsInto(batch, n * k / threads, n * (k + 1) / threads, terms_, categories_);
        };
        for (size_t k = workers_.Start(0, threads, share); k < threads; ++k)
            share(k); // no thread to be had: made here
    }
    // Waits for the terms; what a worker threw is thrown here.
    void Finish() { workers_.Wait(); }
    std::vector<std::unique_ptr<TTerm>>& Terms() { return terms_; }
    int Category(size_t r) const { return categories_[r]; }

private:
    std::vector<std::unique_ptr<TTerm>> terms_;
    std::vector<int> categories_;
    WorkerThreads workers_; // last: joined before the results go
};

} // namespace

void TTermList::SaveToStream(BinaryWriter& out, const ThreadTuning& tuning,
                             const Progress& progress) {
    WriteTo(out, tuning, progress);
    NoteSaved();
}

void TTermList::NoteSaved() {
    HeaderWords = kSavedHeaderWords;
    Modified = false;
}

void TTermList::WriteTo(BinaryWriter& out, const ThreadTuning& tuning,
                        const Progress& progress) const {
    for (int32_t word : kSavedHeaderWords)
        out.WriteInt32(word);
    // The file's nine, written out: see ReadContent.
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
    WriteRecords(out, tuning, progress);
    out.Flush();
}

void TTermList::WriteRecords(BinaryWriter& out, const ThreadTuning& tuning,
                             const Progress& progress) const {
    // Runs of records are made into bytes, on several threads for a large
    // glossary (its terms perhaps scattered in memory, filed in random
    // order), a wave of two runs per thread at a time, and written in order.
    std::vector<const TTerm*> terms;
    terms.reserve(static_cast<size_t>(Count()));
    for (const auto& bin : bins_)
        for (const auto& block : bin->blocks_)
            terms.insert(terms.end(), block->items.begin(), block->items.end());
    const size_t threads = ThreadsFor(terms.size(), tuning.SaveRecordsPerThread, tuning.Threads);
    const size_t perRun = std::max<size_t>(tuning.SaveRunRecords, 1);
    const size_t runs = (terms.size() + perRun - 1) / perRun;
    const size_t wave = threads * 2;
    std::vector<std::string> bytes(std::min(wave, runs));
    ReportProgress(progress, 0, terms.size());
    for (size_t firstRun = 0; firstRun < runs; firstRun += wave) {
        const size_t inWave = std::min(wave, runs - firstRun);
        RunShares(std::min(threads, inWave), [&](size_t k) {
            for (size_t r = k; r < inWave; r += threads) {
                const size_t from = (firstRun + r) * perRun;
                bytes[r].clear();
                AppendRecords(bytes[r], std::span(terms).subspan(
                                            from, std::min(perRun, terms.size() - from)));
            }
        });
        for (size_t r = 0; r < inWave; ++r)
            out.WriteRaw(bytes[r]);
        ReportProgress(progress, std::min(terms.size(), (firstRun + inWave) * perRun),
                       terms.size());
    }
}

void TTermList::ReadContent(BinaryReader& in, TStringList* dropped, const ThreadTuning& tuning,
                            const Progress& progress) {
    for (int32_t& word : HeaderWords)
        word = in.ReadInt32("バージョン番号");
    // The nine of the Windows program's file, in its order, each with the name
    // a message about a damaged file gives it. They are the format's, not
    // kGlossaryProperties': a property added there has no place here.
    static_assert(kGlossaryProperties.size() == 9, "a new property is not in the glossary file");
    Title = in.ReadText("タイトル");
    HtmlFile = in.ReadText("HTML保存先");
    ShowEditor = in.ReadBool("編集者情報の表示");
    Editor = in.ReadText("編集者");
    EMail = in.ReadText("E-Mail");
    Summary = in.ReadText("見出し文章");
    ReturnLink = in.ReadBool("戻るリンクの有無");
    ReturnLabel = in.ReadText("戻るリンクのラベル");
    ReturnURL = in.ReadText("戻るリンクのURL");
    const int32_t count = in.ReadInt32("用語数");
    if (count < 0)
        throw FormatError("用語数が負の値 (" + std::to_string(count) + ") です");
    if (static_cast<uint64_t>(count) > in.Remaining() / kMinRecordSize)
        throw FormatError("用語数 (" + std::to_string(count) + ") がファイルの残り (" +
                          std::to_string(in.Remaining()) + " バイト) に収まりません");
    const LargeHeapSteps heapSteps;
    TBulkFiler filer(*this, tuning);
    filer.Reserve(static_cast<size_t>(count)); // bounded by the file's size, checked above
    // While the terms of one batch are being made, the next batch is read.
    RecordBatch batches[2];
    const size_t perBatch = std::max<size_t>(tuning.LoadBatchRecords, 1);
    auto batchSize = [&](int32_t at) {
        return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(perBatch), count - at));
    };
    const auto total = static_cast<uint64_t>(count);
    ReportProgress(progress, 0, total);
    if (count > 0)
        ReadBatch(in, 0, batchSize(0), batches[0]);
    int32_t first = 0;
    for (size_t k = 0; first < count; ++k) {
        const size_t n = batchSize(first);
        TermMaking making(batches[k % 2], n, tuning);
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
            filer.AddKeyed(std::move(term), making.Category(r));
        }
        first = next;
        if (first < count)
            ReportProgress(progress, static_cast<uint64_t>(first), total);
    }
    if (in.Remaining() > 0)
        throw FormatError("用語数 (" + std::to_string(count) + ") の用語の後に、まだ " +
                          std::to_string(in.Remaining()) + " バイトあります（" +
                          std::to_string(in.Offset()) + " バイト目から）");
    filer.Finish();
    Modified = false;
    ReportProgress(progress, total, total);
}

void TTermList::LoadFromStream(BinaryReader& in, TStringList* dropped, const ThreadTuning& tuning,
                               const Progress& progress) {
    TTermList fresh;
    TStringList droppedHere;
    fresh.ReadContent(in, dropped ? &droppedHere : nullptr, tuning, progress);
    Swap(fresh);
    if (dropped)
        *dropped = std::move(droppedHere);
}

} // namespace qm
