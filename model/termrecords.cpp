/*
 * Turns terms into the bytes of their file records, each text as a length followed by its bytes.
 * AppendRecords encodes into a string, and WriteRecords feeds it run by run, so that the encoded
 * bytes of one run at a time are held in memory.
 */
#include "model/termrecords.h"

#include "model/binaryio.h"
#include "model/term.h"
#include "model/tuning.h"

#include <stdexcept>

namespace qm {

namespace {

void AppendText(std::string& out, std::string_view text) {
    // Checked before the cast, which would drop the high bits of a larger size.
    if (text.size() > 0x7FFFFFFF)
        throw std::length_error("テキストが長すぎて保存できません");
    const auto n = static_cast<uint32_t>(text.size());
    // Shifting gives the same bytes on any machine: a text of 300 bytes starts with 2C 01 00 00.
    const char length[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                            static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
    out.append(length, 4).append(text);
}

} // namespace

void AppendRecords(std::string& out, std::span<const TTerm* const> terms) {
    // Terms filed in random order lie scattered in memory: fetching the ones
    // a few places ahead hides most of their cache misses.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < terms.size(); ++i) {
        // The term itself is fetched 16 places ahead, so that its string pointers are likely at
        // hand when they are read 8 places ahead.
        if (i + 2 * kAhead < terms.size()) {
            const char* object = reinterpret_cast<const char*>(terms[i + 2 * kAhead]);
            for (size_t offset = 0; offset < sizeof(TTerm); offset += 64)
                __builtin_prefetch(object + offset);
        }
        if (i + kAhead < terms.size()) {
            __builtin_prefetch(terms[i + kAhead]->Explanation.data());
            __builtin_prefetch(terms[i + kAhead]->Related.data());
        }
        const TTerm& term = *terms[i];
        AppendText(out, term.Name);
        AppendText(out, term.Reading);
        AppendText(out, term.Spell);
        AppendText(out, term.Explanation);
        AppendText(out, term.Related);
    }
}

void WriteRecords(BinaryWriter& out, std::span<const TTerm* const> terms) {
    const size_t run = ThreadTuning{}.SaveRunRecords;
    std::string bytes;
    for (size_t from = 0; from < terms.size(); from += run) {
        bytes.clear();
        AppendRecords(bytes, terms.subspan(from, std::min(run, terms.size() - from)));
        out.WriteRaw(bytes);
    }
}

} // namespace qm
