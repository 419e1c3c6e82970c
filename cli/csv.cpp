/*
 * Turns CSV text into records plus a list of faults, and turns fields back into CSV text. Reading
 * is a single pass over one shared position: Run takes a record at a time, ReadRecord splits it
 * into fields, and ReadQuoted handles the part inside quotes. A badly quoted record costs only
 * itself, but an unclosed quote ends the reading.
 */
#include "cli/csv.h"

namespace qm::cli {

namespace {

class CsvParser {
public:
    explicit CsvParser(std::string_view text) : text_(text) {}

    CsvTable Run() {
        CsvTable table;
        while (pos_ < text_.size()) {
            if (SkipLineEnd())
                continue; // an empty line
            CsvRecord record;
            record.line = line_;
            // A problem belongs to one record; left over from the last one, it would reject this
            // one too.
            problem_.clear();
            if (!ReadRecord(record)) {
                table.problems.push_back({record.line, "引用符 (\") が閉じられていません"});
                break;
            }
            if (problem_.empty()) {
                table.records.push_back(std::move(record));
            } else {
                table.problems.push_back({record.line, problem_});
            }
        }
        return table;
    }

private:
    // Reads text_[pos_] unchecked, so callers first make sure pos_ is inside the text. A CR with
    // no LF after it is ordinary data.
    bool AtLineEnd() const {
        return text_[pos_] == '\n' ||
               (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
    }

    bool SkipLineEnd() {
        if (!AtLineEnd())
            return false;
        pos_ += text_[pos_] == '\r' ? 2 : 1;
        ++line_;
        return true;
    }

    bool AtFieldEnd() const { return pos_ >= text_.size() || text_[pos_] == ',' || AtLineEnd(); }

    // False when a quoted field runs to the end of the text.
    bool ReadRecord(CsvRecord& record) {
        for (;;) {
            std::string field;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                if (!ReadQuoted(field))
                    return false;
                // "ab"c,d is still split to its end, into abc and d, so that the next record
                // starts in the right place; Run then files it under problems.
                if (!AtFieldEnd() && problem_.empty())
                    problem_ =
                        "閉じた引用符 (\") の後に、区切りのコンマも改行もなく文字が続いています";
            }
            const size_t start = pos_;
            while (!AtFieldEnd())
                ++pos_;
            field.append(text_.substr(start, pos_ - start));
            record.fields.push_back(std::move(field));
            if (pos_ < text_.size() && text_[pos_] == ',') {
                // Going round again even at the end of the text gives "a," its second, empty
                // field.
                ++pos_;
                continue;
            }
            if (pos_ < text_.size())
                SkipLineEnd();
            return true;
        }
    }

    bool ReadQuoted(std::string& field) {
        ++pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                    continue;
                }
                return true;
            }
            if (c == '\n')
                ++line_;
            field += c;
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string problem_;
};

bool NeedsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

} // namespace

CsvTable ParseCsv(std::string_view text) {
    return CsvParser(text).Run();
}

void AppendCsvRecord(std::string& out, std::span<const std::string> fields) {
    // A lone empty field would be an empty line, which the reader skips.
    if (fields.size() == 1 && fields[0].empty()) {
        out += "\"\"\r\n";
        return;
    }
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += ',';
        first = false;
        if (!NeedsQuotes(field)) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

} // namespace qm::cli
