/*
 * Turns a glossary into CSV text and CSV text back into a glossary. Export walks the bins and
 * rewrites each field's line breaks and encoding. Import parses the text, checks the header and
 * makes each record a term in a list of its own, while problems collect beside it. The caller's
 * glossary is swapped with that list only when no problem was recorded, so a failed import leaves
 * it as it was.
 */
#include "cli/glossarycsv.h"

#include "model/bulkfiler.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qm::cli {

namespace {

// The position here is the field index used below, in AddRecord's texts as in ExportCsv's fields:
// 0 is the name, 4 the related names. A reordering has to be made in all three places.
constexpr std::array<std::string_view, 5> kHeader{"name", "reading", "spell", "explanation",
                                                  "related"};
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string HeaderText() {
    std::string text;
    for (auto column : kHeader) {
        if (!text.empty())
            text += ',';
        text += column;
    }
    return text;
}

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    // This form of equal compares the lengths too, so "utf8" does not match "utf-8".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// CR LF → LF; a lone CR or LF stays.
std::string LfBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes can be tested one at a time: in CP932 the second byte of a character is 0x40 or above
    // and cannot be mistaken for CR or LF.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// LF → CR LF; CR LF and a lone CR stay.
std::string CrLfBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\nb" gains a CR before its LF; in "a\r\nb" the LF already has one and is copied as it
        // is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string ToCsv(std::string_view cp932, CsvEncoding encoding) {
    return encoding == CsvEncoding::Utf8 ? Cp932ToUtf8(cp932) : std::string(cp932);
}

std::string FromCsv(std::string_view field, CsvEncoding encoding) {
    return encoding == CsvEncoding::Utf8 ? Utf8ToCp932(field) : std::string(field);
}

std::string RelatedField(std::string_view related) {
    std::string field;
    ForEachLine(related, [&](std::string_view name) {
        field += name;
        field += '\n';
    });
    return field;
}

// Good for one Run, which either moves problems_ out or swaps fresh_ away. The target list and the
// callback are held by reference and must outlive the object.
class Importer {
public:
    Importer(CsvEncoding encoding, TTermList& into, const CompleteTerm& complete)
        : encoding_(encoding), into_(into), complete_(complete) {}

    std::vector<CsvProblem> Run(std::string_view csv) {
        // The header is compared exactly, so a mark left in front of "name" would make it differ.
        if (encoding_ == CsvEncoding::Utf8 && csv.starts_with(kBom))
            csv.remove_prefix(kBom.size());
        CsvTable table = ParseCsv(csv);
        const size_t first = CheckHeader(table);
        problems_.insert(problems_.end(), table.problems.begin(), table.problems.end());
        // Records are examined even when problems exist already, so that one run reports them all.
        for (size_t i = first; i < table.records.size(); ++i)
            AddRecord(table.records[i]);
        if (!problems_.empty()) {
            // Header and parser problems were gathered before those of the records. Being stable,
            // the sort keeps several problems of one record in column order.
            std::stable_sort(
                problems_.begin(), problems_.end(),
                [](const CsvProblem& a, const CsvProblem& b) { return a.line < b.line; });
            return std::move(problems_);
        }
        // The filer works on fresh_, so it has to finish before that list changes hands.
        filer_.Finish();
        into_.Swap(fresh_);
        return {};
    }

private:
    void Problem(int line, std::string message) { problems_.push_back({line, std::move(message)}); }

    // The first record of the text must be the header; returns where the terms begin.
    size_t CheckHeader(const CsvTable& table) {
        const auto& records = table.records;
        const auto& problems = table.problems;
        if (records.empty() && problems.empty()) {
            Problem(1, "見出し行 " + HeaderText() + " がありません");
            return 0;
        }
        // A malformed first record has been reported already.
        if (records.empty() || (!problems.empty() && problems.front().line < records.front().line))
            return 0;
        const auto& fields = records.front().fields;
        if (!std::equal(fields.begin(), fields.end(), kHeader.begin(), kHeader.end()))
            Problem(records.front().line, "見出し行が " + HeaderText() + " ではありません");
        return 1;
    }

    void AddRecord(const CsvRecord& record) {
        if (record.fields.size() != kHeader.size()) {
            Problem(record.line, "欄の数が " + std::to_string(record.fields.size()) + " です（" +
                                     std::to_string(kHeader.size()) + " つ必要です）");
            return;
        }
        std::array<std::string, 5> texts;
        // A failed field does not end the loop, so a record with two bad fields gives two problems
        // before it is dropped.
        bool converted = true;
        for (size_t i = 0; i < kHeader.size(); ++i) {
            try {
                texts[i] = FromCsv(record.fields[i], encoding_);
            } catch (const ConversionError& e) {
                std::string message = std::string(kHeader[i]) + " 欄: " + e.what();
                // 0x10FFFF is the last Unicode code point; a larger value stands for no character,
                // which suggests that the text is not UTF-8 at all.
                if (e.CodePoint() > 0x10FFFF)
                    message += "（Shift_JIS の CSV なら --encoding cp932 を指定してください）";
                Problem(record.line, std::move(message));
                converted = false;
            }
        }
        if (!converted)
            return;
        auto term = std::make_unique<TTerm>(CrLfBreaks(texts[0]), CrLfBreaks(texts[1]),
                                            CrLfBreaks(texts[2]), CrLfBreaks(texts[3]),
                                            WriteLines(ReadLines(texts[4])));
        // Runs before filing because a reading filled in here can decide the category.
        if (complete_)
            complete_(record.line, *term);
        // The message reads the term after a refusal, so this relies on Add leaving it in place
        // when it returns false.
        if (!filer_.Add(term))
            Problem(record.line, WhyNoCategory(*term));
    }

    // Only explains a refusal by the filer. The tests go from the name to the reading, and the
    // last message is what remains when neither is empty and the name starts with a lead byte.
    static std::string WhyNoCategory(const TTerm& term) {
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

    CsvEncoding encoding_;
    TTermList& into_;
    const CompleteTerm& complete_;
    // Has to stay declared before filer_, which is initialised with it: members are initialised in
    // order of declaration.
    TTermList fresh_;
    TBulkFiler filer_{fresh_}; // rows in any order are filed as fast as in bin order
    std::vector<CsvProblem> problems_;
};

} // namespace

std::optional<CsvEncoding> EncodingNamed(std::string_view name) {
    if (EqualsAsciiIgnoreCase(name, "utf-8"))
        return CsvEncoding::Utf8;
    if (EqualsAsciiIgnoreCase(name, "cp932"))
        return CsvEncoding::Cp932;
    return std::nullopt;
}

std::string ExportCsv(const TTermList& glossary, CsvEncoding encoding) {
    std::string out;
    std::vector<std::string> fields(kHeader.begin(), kHeader.end());
    AppendCsvRecord(out, fields);
    for (int c = 0; c < glossary.BinCount(); ++c) {
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next()) {
            // All five fields are overwritten for each term, so nothing is left from the header
            // row or the term before.
            fields[0] = ToCsv(LfBreaks(t->Name), encoding);
            fields[1] = ToCsv(LfBreaks(t->Reading), encoding);
            fields[2] = ToCsv(LfBreaks(t->Spell), encoding);
            fields[3] = ToCsv(LfBreaks(t->Explanation), encoding);
            fields[4] = ToCsv(RelatedField(t->Related), encoding);
            AppendCsvRecord(out, fields);
        }
    }
    return out;
}

std::vector<CsvProblem> ImportCsv(std::string_view csv, CsvEncoding encoding, TTermList& glossary,
                                  const CompleteTerm& complete) {
    return Importer(encoding, glossary, complete).Run(csv);
}

} // namespace qm::cli
