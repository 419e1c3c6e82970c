/*
 * Tests a term in a fixed order and names the first problem found, which a second function turns
 * into the editor's text.
 */
#include "model/termentry.h"

#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"

namespace qm {

TermEntryProblem CheckTermEntry(const TTerm& term) {
    if (term.Name.empty())
        return TermEntryProblem::NoName;
    // front() needs a non-empty string, so the empty tests come first.
    if (IsLeadByte(term.Name.front())) {
        if (term.Reading.empty())
            return TermEntryProblem::NoReading;
        if (!IsLeadByte(term.Reading.front()))
            return TermEntryProblem::ReadingNotDoubleByte;
    }
    // A lead byte alone does not settle the category, so the classification that TTermList::Add
    // files by is asked as well.
    if (term.IndexCategory() == NoCategory)
        return TermEntryProblem::NoCategory;
    return TermEntryProblem::None;
}

std::string_view TermEntryMessage(TermEntryProblem problem) {
    switch (problem) {
    case TermEntryProblem::None:
        break;
    case TermEntryProblem::NoName:
        return "用語を入力してください。";
    case TermEntryProblem::NoReading:
        return "読みを入力してください。";
    case TermEntryProblem::ReadingNotDoubleByte:
        return "読みは全角ひらがなor全角カタカナで入力してください。";
    case TermEntryProblem::NoCategory:
        return "用語追加エラー！\r\n"
               "「読み」の先頭文字が全角の平仮名またはカタカナでない可能性があります。";
    }
    // Reached for None, which has no message.
    return {};
}

} // namespace qm
