// The glossary file's header (version words, the nine properties, the term
// count) read without the records, and the records checked without making
// terms of them: for the commands that show or change the properties alone.
// Both only say whether a load would take the file; where it would not, the
// caller loads it to have the load's own message.
#pragma once

#include "model/binaryio.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

class TTermList;

struct GlossaryRecordsAt {
    uint64_t offset = 0; // of the first record
    int32_t count = 0;   // as the header gives it, within what the file can hold
};

// Reads the version words and the properties into `glossary` (its terms left
// alone) from a source of `size` bytes, the whole file. Nothing when a load
// would refuse the header: not a glossary, a text cut short or too long, a
// term count below 0 or more than the rest of the file can hold.
std::optional<GlossaryRecordsAt> ReadGlossaryHeader(ByteSource& source, uint64_t size,
                                                    TTermList& glossary);

// Whether `records` (the file from the first record to its end) is `count`
// records that a load takes whole, every term among them filed in a category
// (none that a load would drop). `threads` as in ThreadsFor (0: the machine's).
bool RecordsLoadWhole(std::string_view records, int32_t count, unsigned threads = 0);

} // namespace qm
