// Reading what a damaged glossary file still holds.
//
// The loader refuses a damaged file whole, so that nothing is half-read. The
// salvage reader instead takes every whole record it can find: the
// properties as far as they read, then record after record; where a record
// cannot be read (cut short, or lengths that cannot be), it skips ahead to
// the next place where records begin again, and it goes on after the
// declared count while records follow.
//
// A file the loader reads is taken as the loader takes it. Otherwise a
// record is taken when its five texts fit in the file and it has a name. A
// text (a record's or a property's) that holds control bytes other than tabs
// and line breaks is checked for records inside it: the lengths of fields
// nearly always hold a zero byte, so a damaged length that swallows the
// records after it shows, and reading resumes where they begin, the
// swallowed bytes counted as skipped. Control bytes in a text that holds no
// records are the author's (import takes form feeds, ESC, NUL) and are kept.
// After a skip, a new start is believed only where records that look like
// the program's own (name, reading and spelling on one line, related names
// each ending in CR LF) follow one another: three holding no control bytes,
// five of any kind, or fewer up to the end of the file, so that stray bytes,
// or fields read a place off, are not taken for terms. Where two readings
// overlap (inside a record, or at a new start), the one that makes more
// records before the two come into step, or before the first stops, wins.
//
// Where related lists and spellings are empty, the fields read three places
// off make records as good as the file's own, and after damage the two
// cannot be told apart: there salvage may resume out of step, and names
// come back as spellings. A record read in step from the file's start keeps
// its own reading.
#pragma once

#include "model/progress.h"
#include "model/stringlist.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qm {

class TTermList;

struct SalvageReport {
    struct Range {
        uint64_t from = 0; // offset of the first byte skipped
        uint64_t to = 0;   // offset just after the last
    };

    // The version words, the nine properties and the term count read as
    // written; when not, the properties after the damage have their defaults.
    bool headerWhole = false;
    std::optional<int32_t> declared; // the term count, when it could be read
    size_t found = 0;                // whole records read
    size_t beyondDeclared = 0;       // of them, how many after the declared count
    TStringList dropped;             // names of whole records that fit no category
    std::vector<Range> skipped;      // bytes no whole record was read from, in order

    size_t Kept() const { return found - dropped.size(); }
    bool Damaged() const {
        return !headerWhole || !skipped.empty() ||
               (declared && found != static_cast<size_t>(*declared));
    }
};

// Fills glossary (which it first empties; its properties are replaced by
// what the file holds) with every whole record found in bytes, filed as a
// load would file them, and tells what was found and what was skipped.
// progress counts the bytes gone through.
SalvageReport SalvageGlossary(std::string_view bytes, TTermList& glossary,
                              const Progress& progress = {});

} // namespace qm
