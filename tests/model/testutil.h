#pragma once

#include "model/parallel.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <memory>
#include <new>
#include <string>

namespace qm::test {

// CP932 bytes of a UTF-8 literal, so tests read as Japanese.
inline std::string S(std::string_view utf8) {
    return Sjis(utf8);
}

inline std::unique_ptr<TTerm> MakeTerm(std::string_view name, std::string_view reading = {},
                                       std::string_view spell = {},
                                       std::string_view explanation = {},
                                       std::string_view related = {}) {
    return std::make_unique<TTerm>(S(name), S(reading), S(spell), S(explanation), S(related));
}

// Adds a term and returns it, failing the test when the glossary refuses it.
inline TTerm* AddTerm(TTermList& list, std::string_view name, std::string_view reading = {},
                      std::string_view related = {}, std::string_view spell = {}) {
    auto term = MakeTerm(name, reading, spell, {}, related);
    TTerm* raw = term.get();
    if (!list.Add(term))
        return nullptr;
    return raw;
}

inline std::string Names(const TTermListBin& bin) {
    std::string out;
    for (TTerm* p = bin.Head(); p; p = p->Next()) {
        if (!out.empty())
            out += ",";
        out += Cp932ToUtf8(p->Name);
    }
    return out;
}

// While it lives, every worker thread of the core fails at its start as if
// its first allocation had failed.
class WorkerFaultScope {
public:
    WorkerFaultScope() {
        SetWorkerFaultForTesting([] { throw std::bad_alloc(); });
    }
    ~WorkerFaultScope() { SetWorkerFaultForTesting(nullptr); }
    WorkerFaultScope(const WorkerFaultScope&) = delete;
    WorkerFaultScope& operator=(const WorkerFaultScope&) = delete;
};

// Tuning that puts the threaded paths to work on a glossary of a few terms.
inline ThreadTuning TinyPieces(unsigned threads) {
    ThreadTuning t;
    t.Threads = threads;
    t.LoadBatchRecords = 3;
    t.LoadRecordsPerThread = 1;
    t.FileTermsPerThread = 1;
    t.SaveRunRecords = 2;
    t.SaveRecordsPerThread = 1;
    t.RelateTermsPerThread = 1;
    return t;
}

} // namespace qm::test
