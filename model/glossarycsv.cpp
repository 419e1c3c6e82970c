#include "model/glossarycsv.h"

#include "model/binaryio.h"
#include "model/bulkfiler.h"
#include "model/glossaryheader.h"
#include "model/indexcategory.h"
#include "model/parallel.h"
#include "model/showntext.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace qm {

namespace {

constexpr std::array<std::string_view, kCsvColumnCount> kColumnNames{"name", "reading", "spell",
                                                                     "explanation", "related"};
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Every so many terms, export tells how far it has come.
constexpr size_t kTermsPerReport = 16384;

std::string ColumnList(std::string_view separator) {
    std::string text;
    for (auto column : kColumnNames) {
        if (!text.empty())
            text += separator;
        text += column;
    }
    return text;
}

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// CR LF → LF; a lone CR or LF stays.
std::string LfBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// LF → CR LF; CR LF and a lone CR stay.
std::string CrLfBreaks(std::string text) {
    if (text.find('\n') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The related names in the glossary's written form, each followed by CR LF.
std::string WrittenNames(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    ForEachLine(text, [&](std::string_view name) {
        out += name;
        out += "\r\n";
    });
    return out;
}

// Spreadsheets show plane 15's escapes as boxes, so in a CSV the NEC and IBM
// duplicates go out as the characters they stand for; a TSV keeps its exact
// round trip.
std::string ToCsv(std::string_view cp932, CsvEncoding encoding, char separator) {
    if (encoding == CsvEncoding::Cp932)
        return std::string(cp932);
    return separator == ',' ? Cp932ToShownUtf8(cp932) : Cp932ToUtf8(cp932);
}

// One name per line, so that a spreadsheet's cell does not end in an empty
// line; only a last name that is empty needs the line break after it, to be
// read back as a name.
std::string RelatedField(std::string_view related) {
    std::string field;
    bool first = true;
    bool lastEmpty = false;
    ForEachLine(related, [&](std::string_view name) {
        if (!first)
            field += '\n';
        first = false;
        field += name;
        lastEmpty = name.empty();
    });
    if (lastEmpty)
        field += '\n';
    return field;
}

// One term's record (name, reading, spell, explanation, related), its five
// fields made in `fields`.
void AppendCsvTexts(std::string& out, std::vector<std::string>& fields,
                    std::span<const std::string_view, 5> texts, CsvEncoding encoding,
                    char separator = ',') {
    for (size_t f = 0; f < 4; ++f)
        fields[f] = ToCsv(LfBreaks(texts[f]), encoding, separator);
    fields[4] = ToCsv(RelatedField(texts[4]), encoding, separator);
    AppendCsvRecord(out, fields, separator);
}

void AppendCsvTerm(std::string& out, std::vector<std::string>& fields, const TTerm& t,
                   CsvEncoding encoding, char separator = ',') {
    const std::array<std::string_view, 5> texts{t.Name, t.Reading, t.Spell, t.Explanation,
                                                t.Related};
    AppendCsvTexts(out, fields, texts, encoding, separator);
}

void WriteCsvHeader(ByteSink& out) {
    std::string header;
    const std::vector<std::string> names(kColumnNames.begin(), kColumnNames.end());
    AppendCsvRecord(header, names);
    out.Write(header.data(), header.size());
}

uint32_t WordAt(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// Where a record lies in a glossary file's bytes that was not where a load
// would list it, met while the CSV was being written.
struct NotInListOrder {};

// A record's place in the order a load lists the terms in: its bin, then its
// sort key (equal keys keep the file's order).
struct ListPlace {
    int category = -1;
    std::string key;
    bool operator<=(const ListPlace& o) const {
        return category != o.category ? category < o.category : key <= o.key;
    }
};

ListPlace PlaceOf(std::string_view name, std::string_view reading) {
    ListPlace place;
    place.category = ClassifyKey(CategoryKey(name, reading));
    if (place.category != NoCategory)
        place.key =
            place.category >= FirstKanaCategory ? KatakanaToHiragana(reading) : FoldCase(name);
    return place;
}

bool AllEmpty(std::span<const std::string_view> fields) {
    return std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); });
}

std::string HexByte(unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {'0', 'x', kHex[b >> 4], kHex[b & 15]};
}

// What a refusal of characters CP932 cannot hold adds, the first time:
// what --char-refs does.
constexpr std::string_view kCharRefsHint =
    "（説明とスペルの欄のこうした文字は、--char-refs を付けると文字参照（&#333; の形）として"
    "入れられます。用語名・読み・関連の欄では使えません）";

// A field's text in CP932, or the reason it cannot be; unheld tells whether
// that reason is characters CP932 cannot hold.
bool FromCsv(std::string_view field, CsvEncoding encoding, CsvColumn column,
             const CsvTextOptions& text, std::string& out, std::string& problem, bool& unheld) {
    if (encoding == CsvEncoding::Utf8) {
        std::string folded;
        if (column == CsvColumn::Reading && field.find("\xE3\x82") != std::string_view::npos) {
            folded = KanaCp932Holds(std::string(field));
            field = folded;
        }
        try {
            out = Utf8ToCp932(field);
            return true;
        } catch (const ConversionError& e) {
            problem = e.what();
            if (e.CodePoint() > 0x10FFFF) {
                problem += "（Shift_JIS の CSV なら --encoding cp932 を指定してください）";
                return false;
            }
        }
        try {
            if (text.charRefs && (column == CsvColumn::Spell || column == CsvColumn::Explanation)) {
                out = Utf8ToCp932WithCharRefs(field);
                return true;
            }
            problem = NotInCp932Message(CharactersNotInCp932(field));
            unheld = true;
        } catch (const ConversionError& e) { // bytes that are no UTF-8 after the character
            problem = e.what();
            problem += "（Shift_JIS の CSV なら --encoding cp932 を指定してください）";
        }
        return false;
    }
    const size_t bad = FindInvalidCp932(field);
    if (bad == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    const auto b = static_cast<unsigned char>(field[bad]);
    problem = "Shift_JIS (CP932) として正しくないバイト ";
    problem += HexByte(b);
    if (IsLeadByte(b) && bad + 1 < field.size()) {
        problem += ' ';
        problem += HexByte(static_cast<unsigned char>(field[bad + 1]));
    }
    problem += " があります（" + std::to_string(bad + 1) + " バイト目）";
    return false;
}

std::string WhyNoCategory(const TTerm& term) {
    if (term.Name.empty())
        return "用語名が空です";
    const std::string quoted = "用語「" + Cp932ToUtf8(term.Name) + "」は";
    const std::string tail = "、索引のどの分類にも入りません";
    if (!IsLeadByte(term.Name[0]))
        return quoted + "先頭の文字が英数字・記号でも全角の文字でもないため" + tail;
    if (term.Reading.empty())
        return quoted + "読みが空のため" + tail;
    return quoted + "読み「" + Cp932ToUtf8(term.Reading) +
           "」の先頭の文字では分類が決まらないため" + tail;
}

// A record with problems: where it starts, on which line, and after how many
// rows of its chunk. Its messages are made when it is reported, so a CSV of
// a million bad rows costs no million messages held at once.
struct Refused {
    size_t at = 0;
    int line = 0;
    int rowsBefore = 0;
};

// A stretch of the CSV whose records are read on one thread into terms. Its
// start is where a record is taken to begin; the chunk before proves it by
// ending there.
struct Chunk {
    size_t start = 0;
    int line = 1;
    size_t limit = std::string_view::npos; // records starting before this one are ours
    size_t end = 0;                        // where reading stopped, its line, and the rows read
    int endLine = 1;
    int rows = 0;
    bool unclosed = false;
    std::vector<std::pair<std::unique_ptr<TTerm>, int>> terms; // with their categories
    std::vector<Refused> refused;
};

// Where a record's problems go: reported in full, or only noted.
class RecordProblems {
public:
    explicit RecordProblems(const std::function<void(CsvProblem)>* report, int row = 0)
        : report_(report), row_(row) {}
    template <typename Message> void Add(int line, Message&& message) {
        any_ = true;
        if (report_)
            (*report_)({line, message(), row_});
    }
    bool Any() const { return any_; }

private:
    const std::function<void(CsvProblem)>* report_;
    int row_;
    bool any_ = false;
};

// Cuts text from `start` (a record's start, on `line`) into chunks of about
// `bytes` each. A cut goes after an LF preceded by an even number of quotes
// since the start: outside every quoted field, in a well-formed CSV. Where a
// malformed one misleads it, the chunk before does not end at the cut, and
// the chunk is read again from where that one did end.
//
// The text is counted in blocks of `bytes` side by side (quotes and LFs),
// then each block looks for its cut from its first byte on, knowing from the
// counts before it whether it begins inside quotes; a block without a cut
// joins the chunk before it.
std::vector<Chunk> CutIntoChunks(std::string_view text, size_t start, int line, size_t bytes,
                                 unsigned threads, int& lastLine) {
    struct Block {
        size_t quotes = 0;
        size_t lines = 0;
        size_t cut = std::string_view::npos;
        size_t linesBeforeCut = 0;
    };
    const size_t n = text.size();
    const size_t count = n > start ? (n - start + bytes - 1) / bytes : 1;
    auto from = [&](size_t k) { return std::min(n, start + k * bytes); };
    std::vector<Block> blocks(count);
    RunInParallel(count, threads, [&](size_t k) {
        size_t quotes = 0, lines = 0;
        for (size_t i = from(k), end = from(k + 1); i < end; ++i) {
            quotes += text[i] == '"';
            lines += text[i] == '\n';
        }
        blocks[k].quotes = quotes;
        blocks[k].lines = lines;
    });
    std::vector<bool> inQuotesAt(count);
    for (size_t k = 1; k < count; ++k)
        inQuotesAt[k] = inQuotesAt[k - 1] != ((blocks[k - 1].quotes & 1) != 0);
    RunInParallel(count, threads, [&](size_t k) {
        bool inQuotes = inQuotesAt[k];
        size_t lines = 0;
        for (size_t p = from(k), end = from(k + 1); k > 0 && p < end; ++p) {
            if (!inQuotes && text[p - 1] == '\n') {
                blocks[k].cut = p;
                blocks[k].linesBeforeCut = lines;
                return;
            }
            inQuotes = inQuotes != (text[p] == '"');
            lines += text[p] == '\n';
        }
    });
    std::vector<Chunk> chunks(1);
    chunks[0].start = start;
    chunks[0].line = line;
    for (size_t k = 0; k < count; ++k) {
        if (blocks[k].cut != std::string_view::npos) {
            chunks.back().limit = blocks[k].cut;
            Chunk& next = chunks.emplace_back();
            next.start = blocks[k].cut;
            next.line = line + static_cast<int>(blocks[k].linesBeforeCut);
        }
        line += static_cast<int>(blocks[k].lines);
    }
    lastLine = line;
    return chunks;
}

class Importer {
public:
    Importer(CsvEncoding encoding, TTermList& into, const CsvProblemSink& onProblem,
             const CompleteTerm& complete, const CsvImportTuning& tuning, const Progress& progress,
             const CsvTextOptions& text)
        : encoding_(encoding), into_(into), onProblem_(onProblem), complete_(complete),
          tuning_(tuning), progress_(progress), text_(text) {}

    size_t Run(std::string text) {
        std::string_view csv = text;
        if (encoding_ == CsvEncoding::Utf8 && csv.starts_with(kBom))
            csv.remove_prefix(kBom.size());
        CsvReader header(csv, 0, 1, text_.separator);
        TTermList fresh;
        if (ReadHeader(header))
            ReadTerms(csv, header, fresh, text);
        if (problems_ == 0)
            into_.Swap(fresh);
        return problems_;
    }

private:
    void Problem(const CsvProblem& problem) {
        ++problems_;
        failing_ = true;
        onProblem_(problem);
    }

    // The first record whose fields are not all empty must be the header.
    // False when its problems leave the records unreadable.
    bool ReadHeader(CsvReader& reader) {
        bool any = false;
        while ((any = reader.Next()) && reader.Problem().empty() && AllEmpty(reader.Fields())) {
        }
        if (!any) {
            Problem({1, "見出し行 " + ColumnList(",") + " がありません", 1});
            return false;
        }
        const int row = reader.RowsBefore() + 1;
        if (!reader.Problem().empty()) {
            Problem({reader.Line(), "見出し行: " + reader.Problem(), row});
            return false;
        }
        const auto problems = ReadCsvHeader(reader.Fields(), encoding_, columns_);
        for (const auto& message : problems)
            Problem({reader.Line(), message, row});
        columnOf_.assign(columns_.fields, kCsvColumnCount);
        for (size_t c = 0; c < kCsvColumnCount; ++c)
            if (columns_.field[c] != CsvColumns::kAbsent)
                columnOf_[columns_.field[c]] = c;
        return problems.empty();
    }

    // The chunks are read a few per thread at a time, so that what waits to
    // be filed or reported stays small. Each must begin where the one before
    // it ended; the few that do not are read again from there. After an
    // unclosed quote, which takes the rest of the text, nothing counts.
    // text is what csv views, freed before the terms are filed.
    void ReadTerms(std::string_view csv, const CsvReader& header, TTermList& fresh,
                   std::string& text) {
        const size_t bytes = std::max<size_t>(tuning_.chunkBytes, 1);
        const unsigned threads = ThreadsFor(csv.size() / bytes + 1, 1, tuning_.threads);
        int lastLine = 1;
        std::vector<Chunk> chunks = CutIntoChunks(csv, header.Position(), header.LineAtPosition(),
                                                  bytes, threads, lastLine);
        // The lines of the text; a last one without a line end counts.
        const auto lines =
            static_cast<uint64_t>(lastLine - 1) + (!csv.empty() && csv.back() != '\n');
        ReportProgress(progress_, 0, lines);
        int rows = header.RowsAtPosition(); // before the chunk in hand
        const size_t wave = size_t{threads} * 2;
        // Rows in any order are filed as fast as in bin order.
        ThreadTuning filing;
        filing.Threads = tuning_.threads;
        TBulkFiler filer(fresh, filing);
        bool ended = false;
        for (size_t first = 0; first < chunks.size() && !ended; first += wave) {
            const size_t count = std::min(wave, chunks.size() - first);
            RunInParallel(count, threads, [&](size_t i) { ReadChunk(csv, chunks[first + i]); });
            for (size_t k = first; k < first + count && !ended; ++k) {
                if (k > 0 && chunks[k - 1].unclosed) {
                    ended = true;
                    break;
                }
                Chunk& chunk = chunks[k];
                if (k > 0 && chunks[k - 1].end != chunk.start) {
                    chunk.start = chunks[k - 1].end;
                    chunk.line = chunks[k - 1].endLine;
                    chunk.terms.clear();
                    chunk.refused.clear();
                    ReadChunk(csv, chunk);
                }
                ReportRefused(csv, chunk, rows);
                rows += chunk.rows;
                if (!failing_)
                    for (auto& [term, category] : chunk.terms)
                        filer.AddKeyed(std::move(term), category);
                decltype(chunk.terms)().swap(chunk.terms);
                std::vector<Refused>().swap(chunk.refused);
                if (progress_)
                    progress_(std::min<uint64_t>(static_cast<uint64_t>(chunk.endLine - 1), lines),
                              lines);
            }
        }
        if (failing_)
            return;
        std::string().swap(text);
        filer.Finish();
        ReportProgress(progress_, lines, lines);
    }

    void ReadChunk(std::string_view csv, Chunk& chunk) const {
        CsvReader reader(csv, chunk.start, chunk.line, text_.separator);
        size_t at = reader.Position();
        int line = reader.LineAtPosition();
        int rows = 0;
        while (reader.Next(chunk.limit)) {
            RecordProblems problems(nullptr);
            TakeRecord(reader, problems, &chunk.terms);
            if (problems.Any())
                chunk.refused.push_back({at, line, rows});
            at = reader.Position();
            line = reader.LineAtPosition();
            rows = reader.RowsAtPosition();
        }
        chunk.end = reader.Position();
        chunk.endLine = reader.LineAtPosition();
        chunk.rows = reader.RowsAtPosition();
        chunk.unclosed = reader.Unclosed();
    }

    // Reads each refused record again, to tell its problems; rowsBefore is
    // the rows of the text before the chunk.
    void ReportRefused(std::string_view csv, const Chunk& chunk, int rowsBefore) {
        const std::function<void(CsvProblem)> report = [this](const CsvProblem& p) { Problem(p); };
        for (const Refused& refused : chunk.refused) {
            CsvReader reader(csv, refused.at, refused.line, text_.separator);
            reader.Next();
            RecordProblems problems(&report,
                                    rowsBefore + refused.rowsBefore + reader.RowsBefore() + 1);
            TakeRecord(reader, problems, nullptr);
        }
    }

    // A record read: a term for terms (unless the import is failing already)
    // or its problems.
    void TakeRecord(const CsvReader& reader, RecordProblems& problems,
                    decltype(Chunk::terms)* terms) const {
        const int line = reader.Line();
        if (!reader.Problem().empty()) {
            problems.Add(line, [&] { return reader.Problem(); });
            return;
        }
        const auto fields = reader.Fields();
        if (AllEmpty(fields))
            return; // a blank row
        if (fields.size() != columns_.fields) {
            problems.Add(line, [&] {
                return "欄の数が " + std::to_string(fields.size()) + " です（" +
                       std::to_string(columns_.fields) + " つ必要です）";
            });
            return;
        }
        std::array<std::string, kCsvColumnCount> texts;
        std::string problem;
        for (size_t i = 0; i < fields.size(); ++i) {
            const size_t c = columnOf_[i];
            bool unheld = false;
            if (!FromCsv(fields[i], encoding_, static_cast<CsvColumn>(c), text_, texts[c], problem,
                         unheld)) {
                // Made only when reported, on the calling thread and in line
                // order: the first such refusal tells of --char-refs.
                problems.Add(line, [&] {
                    std::string message = std::string(kColumnNames[c]) + " 欄: " + problem;
                    if (unheld && !charRefsTold_) {
                        charRefsTold_ = true;
                        message += kCharRefsHint;
                    }
                    return message;
                });
            }
        }
        if (problems.Any())
            return;
        auto term = std::make_unique<TTerm>(
            CrLfBreaks(std::move(texts[0])), CrLfBreaks(std::move(texts[1])),
            CrLfBreaks(std::move(texts[2])), CrLfBreaks(std::move(texts[3])),
            WrittenNames(texts[4]));
        if (complete_)
            complete_(line, *term);
        const int category = term->IndexCategory();
        if (category == NoCategory) {
            problems.Add(line, [&] { return WhyNoCategory(*term); });
        } else if (terms && !failing_) { // a glossary that will not be made needs no more terms
            TTermListBin::SetKeyFor(*term, category);
            terms->emplace_back(std::move(term), category);
        }
    }

    CsvEncoding encoding_;
    TTermList& into_;
    const CsvProblemSink& onProblem_;
    const CompleteTerm& complete_;
    CsvImportTuning tuning_;
    const Progress& progress_;
    CsvTextOptions text_;
    mutable bool charRefsTold_ = false; // only the reporting thread sets it
    CsvColumns columns_;
    std::vector<size_t> columnOf_; // by field: its column
    size_t problems_ = 0;
    std::atomic<bool> failing_{false};
};

} // namespace

std::optional<CsvEncoding> EncodingNamed(std::string_view name) {
    if (EqualsAsciiIgnoreCase(name, "utf-8"))
        return CsvEncoding::Utf8;
    if (EqualsAsciiIgnoreCase(name, "cp932"))
        return CsvEncoding::Cp932;
    return std::nullopt;
}

std::string ExportCsv(const TTermList& glossary, CsvEncoding encoding, const Progress& progress,
                      char separator) {
    std::string out;
    std::vector<std::string> fields(kColumnNames.begin(), kColumnNames.end());
    AppendCsvRecord(out, fields, separator);
    const auto total = static_cast<uint64_t>(glossary.Count());
    uint64_t done = 0;
    ReportProgress(progress, 0, total);
    for (int c = 0; c < glossary.BinCount(); ++c) {
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next()) {
            AppendCsvTerm(out, fields, *t, encoding, separator);
            if (++done % kTermsPerReport == 0)
                ReportProgress(progress, done, total);
        }
    }
    ReportProgress(progress, total, total);
    return out;
}

void WriteCsv(const TTermList& glossary, CsvEncoding encoding, ByteSink& out,
              const Progress& progress, const CsvExportTuning& tuning) {
    WriteCsvHeader(out);
    // Runs of terms, each bin's cut by position, so that no thread walks the
    // whole list to find its first term.
    struct Run {
        const TTerm* first;
        int count;
    };
    const int perRun = static_cast<int>(std::clamp<size_t>(tuning.runTerms, 1, 1 << 30));
    std::vector<Run> runs;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const TTermListBin& bin = glossary.Bin(c);
        for (int start = 0; start < bin.Count(); start += perRun)
            runs.push_back(Run{bin.At(start), std::min(perRun, bin.Count() - start)});
    }
    const auto total = static_cast<uint64_t>(glossary.Count());
    uint64_t done = 0;
    ReportProgress(progress, 0, total);
    auto make = [&](size_t i) {
        std::string bytes;
        std::vector<std::string> fields(kCsvColumnCount);
        const TTerm* t = runs[i].first;
        for (int k = 0; k < runs[i].count; ++k, t = t->Next())
            AppendCsvTerm(bytes, fields, *t, encoding);
        return std::pair(std::move(bytes), runs[i].count);
    };
    auto write = [&](std::pair<std::string, int>&& run) {
        out.Write(run.first.data(), run.first.size());
        done += static_cast<uint64_t>(run.second);
        ReportProgress(progress, done, total);
    };
    const unsigned threads =
        ThreadsFor(static_cast<size_t>(total), 2 * static_cast<size_t>(perRun), tuning.threads);
    if (threads <= 1) {
        for (size_t i = 0; i < runs.size(); ++i)
            write(make(i));
    } else {
        RunInOrder(runs.size(), threads, 2 * size_t{threads}, make, write);
    }
    ReportProgress(progress, total, total);
}

bool WriteCsvFromFile(std::string_view file, CsvEncoding encoding, ByteSink& out,
                      const Progress& progress, const CsvExportTuning& tuning) {
    TTermList header;
    MemorySource source(file);
    const std::optional<GlossaryRecordsAt> at = ReadGlossaryHeader(source, file.size(), header);
    if (!at)
        return false;
    const std::string_view records = file.substr(static_cast<size_t>(at->offset));
    const auto count = static_cast<size_t>(at->count);
    // The lengths walked first, as a load reads them, every run's start noted;
    // nothing is written for a file a load would refuse.
    const size_t perRun = std::clamp<size_t>(tuning.runTerms, 1, 1 << 30);
    std::vector<size_t> runStart;
    runStart.reserve(count / perRun + 1);
    size_t pos = 0;
    for (size_t r = 0; r < count; ++r) {
        if (r % perRun == 0)
            runStart.push_back(pos);
        for (size_t f = 0; f < 5; ++f) {
            if (records.size() - pos < 4)
                return false;
            const uint32_t length = WordAt(records.data() + pos);
            pos += 4;
            if (length > 0x7FFFFFFF || length > records.size() - pos)
                return false;
            pos += length;
        }
    }
    if (pos != records.size())
        return false;
    struct Run {
        std::string bytes;
        size_t terms = 0;
        ListPlace first, last;
        bool inOrder = true;
    };
    auto make = [&](size_t i) {
        Run run;
        std::vector<std::string> fields(kCsvColumnCount);
        size_t p = runStart[i];
        const size_t end = std::min(count, (i + 1) * perRun);
        for (size_t r = i * perRun; r < end && run.inOrder; ++r) {
            std::array<std::string_view, 5> texts;
            for (std::string_view& text : texts) {
                const uint32_t length = WordAt(records.data() + p);
                text = records.substr(p + 4, length);
                p += 4 + size_t{length};
            }
            ListPlace place = PlaceOf(texts[0], texts[1]);
            if (place.category == NoCategory || (run.terms > 0 && !(run.last <= place)))
                run.inOrder = false; // a load drops the term, or lists it elsewhere
            AppendCsvTexts(run.bytes, fields, texts, encoding);
            if (run.terms++ == 0)
                run.first = place;
            run.last = std::move(place);
        }
        return run;
    };
    ListPlace last;
    uint64_t done = 0;
    auto write = [&](Run&& run) {
        if (!run.inOrder || (done > 0 && !(last <= run.first)))
            throw NotInListOrder();
        out.Write(run.bytes.data(), run.bytes.size());
        done += run.terms;
        last = std::move(run.last);
        ReportProgress(progress, done, count);
    };
    ReportProgress(progress, 0, count);
    WriteCsvHeader(out);
    try {
        const unsigned threads = ThreadsFor(count, 2 * perRun, tuning.threads);
        if (threads <= 1) {
            for (size_t i = 0; i < runStart.size(); ++i)
                write(make(i));
        } else {
            RunInOrder(runStart.size(), threads, 2 * size_t{threads}, make, write);
        }
    } catch (const NotInListOrder&) {
        return false;
    }
    ReportProgress(progress, count, count);
    return true;
}

std::vector<std::string> ReadCsvHeader(std::span<const std::string_view> names,
                                       CsvEncoding encoding, CsvColumns& columns) {
    columns = CsvColumns();
    columns.fields = names.size();
    std::vector<std::string> problems;
    const std::string known = "（使える欄名は " + ColumnList("、") + "）";
    if (encoding == CsvEncoding::Cp932 && !names.empty() && names[0].starts_with(kBom)) {
        problems.push_back("見出し行が UTF-8 の BOM で始まっています（UTF-8 の CSV なら "
                           "--encoding cp932 を付けずに読んでください）");
        return problems;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const auto it =
            std::find_if(kColumnNames.begin(), kColumnNames.end(),
                         [&](std::string_view c) { return EqualsAsciiIgnoreCase(names[i], c); });
        const std::string position = std::to_string(i + 1) + " 番目の欄";
        if (it == kColumnNames.end()) {
            const std::string shown =
                encoding == CsvEncoding::Cp932 ? Cp932ToUtf8(names[i]) : ShownBytes(names[i]);
            problems.push_back(names[i].empty()
                                   ? "見出し行の" + position + "に欄名がありません" + known
                                   : "見出し行の欄名「" + shown + "」（" + position +
                                         "）は使えません" + known);
            continue;
        }
        const auto c = static_cast<size_t>(it - kColumnNames.begin());
        if (columns.field[c] != CsvColumns::kAbsent) {
            problems.push_back("見出し行に欄名 " + std::string(*it) + " が 2 度あります（" +
                               std::to_string(columns.field[c] + 1) + " 番目と " +
                               std::to_string(i + 1) + " 番目の欄）");
            continue;
        }
        columns.field[c] = i;
    }
    const bool none = std::all_of(columns.field.begin(), columns.field.end(),
                                  [](size_t f) { return f == CsvColumns::kAbsent; });
    if (none) // not a header at all: the first row holds a term, say
        return {"見出し行がありません。最初の行には欄名 " + ColumnList(",") +
                " を書いてください（spell、explanation、related は省けます。順序は問いません）"};
    for (CsvColumn required : {CsvColumn::Name, CsvColumn::Reading})
        if (columns[required] == CsvColumns::kAbsent)
            problems.push_back("見出し行に欄名 " +
                               std::string(kColumnNames[static_cast<size_t>(required)]) +
                               " がありません（name と reading の欄は省けません）");
    return problems;
}

size_t ImportCsv(std::string csv, CsvEncoding encoding, TTermList& glossary,
                 const CsvProblemSink& onProblem, const CompleteTerm& complete,
                 const CsvImportTuning& tuning, const Progress& progress,
                 const CsvTextOptions& text) {
    return Importer(encoding, glossary, onProblem, complete, tuning, progress, text)
        .Run(std::move(csv));
}

std::unique_ptr<TTerm> TermFromUtf8Fields(const std::array<std::string, kCsvColumnCount>& fields,
                                          const CsvTextOptions& text,
                                          std::vector<std::string>& problems) {
    std::array<std::string, kCsvColumnCount> texts;
    const size_t before = problems.size();
    bool hintTold = false;
    for (size_t c = 0; c < kCsvColumnCount; ++c) {
        std::string problem;
        bool unheld = false;
        if (!FromCsv(fields[c], CsvEncoding::Utf8, static_cast<CsvColumn>(c), text, texts[c],
                     problem, unheld)) {
            std::string message = std::string(kColumnNames[c]) + " 欄: " + problem;
            if (unheld && !text.charRefs && !hintTold) {
                hintTold = true;
                message += kCharRefsHint;
            }
            problems.push_back(std::move(message));
        }
    }
    if (problems.size() > before)
        return nullptr;
    auto term = std::make_unique<TTerm>(
        CrLfBreaks(std::move(texts[0])), CrLfBreaks(std::move(texts[1])),
        CrLfBreaks(std::move(texts[2])), CrLfBreaks(std::move(texts[3])), WrittenNames(texts[4]));
    const int category = term->IndexCategory();
    if (category == NoCategory) {
        problems.push_back(WhyNoCategory(*term));
        return nullptr;
    }
    TTermListBin::SetKeyFor(*term, category);
    return term;
}

std::string Utf8Field(std::string_view cp932) {
    return Cp932ToUtf8(LfBreaks(cp932));
}

TStringList RelatedNames(const TTerm& term) {
    TStringList names;
    ForEachLine(term.Related, [&](std::string_view name) { names.push_back(Cp932ToUtf8(name)); });
    return names;
}

std::vector<CsvProblem> ImportCsv(std::string csv, CsvEncoding encoding, TTermList& glossary,
                                  const CompleteTerm& complete, const CsvImportTuning& tuning,
                                  const CsvTextOptions& text) {
    std::vector<CsvProblem> problems;
    ImportCsv(
        std::move(csv), encoding, glossary, [&](const CsvProblem& p) { problems.push_back(p); },
        complete, tuning, {}, text);
    return problems;
}

} // namespace qm
