// The glossary file's term records: five texts each (Name, Reading, Spell,
// Explanation, Related), a text being its byte length (32-bit, little-endian)
// and its bytes. The one encoder of records, for every way of saving.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qm {

class TTerm;
class BinaryWriter;

// Every record holds at least its five text lengths.
inline constexpr uint64_t kMinRecordSize = uint64_t{5} * 4;

// Appends the records of the terms, in order.
void AppendRecords(std::string& out, std::span<const TTerm* const> terms);

// Writes the records of the terms, in order, a run of them at a time.
void WriteRecords(BinaryWriter& out, std::span<const TTerm* const> terms);

} // namespace qm
