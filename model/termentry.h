// What the term editor asks of a term before it lets it go, so that the
// glossary never has to refuse it afterwards: a name, and for a name that
// starts double-byte a reading that does too, and a category it files into.
#pragma once

#include <string_view>

namespace qm {

class TTerm;

enum class TermEntryProblem { None, NoName, NoReading, ReadingNotDoubleByte, NoCategory };

TermEntryProblem CheckTermEntry(const TTerm& term);

// The editor's message for a problem (UTF-8; its line break is CR LF).
std::string_view TermEntryMessage(TermEntryProblem problem);

} // namespace qm
