// Making every related list of the glossary mutual.
//
// The result is defined as visiting the terms bin by bin, in list order, and
// letting each give its name to every term its list names (UpdateMutualLinks
// with no former name). On a large glossary nearly all the time goes into
// random reads of memory: the name look-ups, and the lists that grow. Since
// RelateAll changes no name and files no term, every look-up has the same
// answer throughout, and a list changes only by what is given to its own
// term. So the work is done in three steps that give the same lists:
//
// 1. The names of every list as it stands are looked up, side by side on
//    several threads.
// 2. The names are given, each thread taking the terms of its share of the
//    receiving terms and going through the whole walk in order, so that each
//    list grows in the order the walk gives.
// 3. A list also grows during the walk, and its term later walks the names it
//    gained too. Such a name is the name of an earlier term E whose list named
//    this term exactly, so looking it up leads back to E, which already lists
//    this name: nothing happens. Only when E's own name leads to another term
//    (a name two terms share) is there something to do. Those terms, the
//    "leads", receive names out of the walk's order, so everything they
//    receive is given afterwards, on one thread, in the walk's order.
//
// Whether a list already holds a name is a scan of the list; on long lists
// (every term listing all the others) those scans made the whole cubic. A
// long list's lines are therefore hashed by their folded form once, and each
// name given is looked up there and checked against the line it finds.
#include "model/hash.h"
#include "model/parallel.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace qm {

namespace {

// Below this many bytes a list is scanned: hashing it would cost more.
constexpr size_t kHashedListBytes = 256;

uint64_t FoldedHash(std::string_view name) {
    return HashName(FoldCase(name));
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The lines of one list, by the hash of their folded form: each slot holds
// the top half of a line's hash and its offset in the list (plus one; zero is
// an empty slot). A hit is checked against the line itself, so a collision
// costs a comparison and never a wrong answer.
class HeldLines {
public:
    explicit HeldLines(std::string_view related) { Rebuild(related); }

    void Rebuild(std::string_view related) {
        written_ = IsWritten(related);
        count_ = 0;
        slots_.assign(kFirstSlots, 0);
        const char* base = related.data();
        ForEachLine(related, [&](std::string_view line) {
            Insert(FoldedHash(line), static_cast<size_t>(line.data() - base));
        });
    }
    // Whether related (the list this was built from, grown only by Append)
    // holds a line equal to name but for case.
    bool Holds(std::string_view related, std::string_view name, uint64_t hash) const {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = slots_.size() - 1;
        for (size_t s = Start(tag), probes = 0; slots_[s] != 0; s = (s + 1) & mask) {
            if (++probes > slots_.size())
                ProbeLimitExceeded("HeldLines", slots_.size());
            if (static_cast<uint32_t>(slots_[s] >> 32) != tag)
                continue;
            const size_t at = static_cast<uint32_t>(slots_[s]) - 1;
            const size_t end = std::min(related.find_first_of("\r\n", at), related.size());
            if (EqualsIgnoreCase(related.substr(at, end - at), name))
                return true;
        }
        return false;
    }
    // Whether a name can be appended in place (what AddRelated does when the
    // list is in its written form), so that every line already held keeps
    // its offset.
    bool AppendsInPlace(std::string_view related, std::string_view name) const {
        return written_ && !HasLineBreak(name) &&
               related.size() + name.size() + 2 < std::numeric_limits<uint32_t>::max();
    }
    void Append(std::string& related, std::string_view name, uint64_t hash) {
        const size_t at = related.size();
        related.append(name).append("\r\n");
        Insert(hash, at);
    }

private:
    static constexpr size_t kFirstSlots = 64;

    static bool IsWritten(std::string_view text) {
        return IsWrittenForm(text) && text.size() < std::numeric_limits<uint32_t>::max();
    }
    // A slot keeps only the top half of the hash, which gives its place
    // again when the table grows.
    size_t Start(uint32_t tag) const {
        return static_cast<size_t>((tag * kGoldenGamma) >> 32) & (slots_.size() - 1);
    }
    void Insert(uint64_t hash, size_t at) {
        if ((count_ + 1) * 10 > slots_.size() * 7) {
            std::vector<uint64_t> old(slots_.size() * 2, 0);
            old.swap(slots_);
            for (uint64_t slot : old)
                if (slot != 0)
                    Place(slot);
        }
        Place((hash >> 32 << 32) | (static_cast<uint64_t>(at) + 1));
        ++count_;
    }
    void Place(uint64_t slot) {
        const size_t mask = slots_.size() - 1;
        size_t s = Start(static_cast<uint32_t>(slot >> 32));
        while (slots_[s] != 0)
            s = (s + 1) & mask;
        slots_[s] = slot;
    }

    bool written_ = true;
    size_t count_ = 0;
    std::vector<uint64_t> slots_;
};

// Gives names to terms as AddRelated would, hashing the long lists. One
// giver serves the receivers of one thread.
class Giver {
public:
    // Returns whether the name was appended.
    bool Give(TTerm* receiver, std::string_view name, uint64_t& hash, bool& hashed) {
        std::string& related = receiver->Related;
        if (related.size() < kHashedListBytes) // lists only grow: never one hashed
            return receiver->AddRelated(name);
        auto it = held_.find(receiver);
        if (it == held_.end())
            it = held_.emplace(receiver, HeldLines(related)).first;
        if (!hashed) {
            hash = FoldedHash(name);
            hashed = true;
        }
        HeldLines& lines = it->second;
        if (lines.Holds(related, name, hash))
            return false;
        if (lines.AppendsInPlace(related, name)) {
            lines.Append(related, name, hash);
            return true;
        }
        // Rewritten whole, or with lines a name brings: the offsets are new.
        const bool added = receiver->AddRelated(name);
        lines.Rebuild(related);
        return added;
    }

private:
    std::unordered_map<const TTerm*, HeldLines> held_;
};

// The answers of the look-ups, for terms [from, to) of the walk.
struct LookedUp {
    std::vector<size_t> first;   // per term: where its targets begin
    std::vector<TTerm*> targets; // per listed name: the term it names, or none
    std::vector<TTerm*> self;    // per term: the term its own name leads to
};

void LookUp(const TTermList& glossary, const std::vector<TTerm*>& walk, size_t from, size_t to,
            LookedUp& out) {
    out.first.reserve(to - from);
    out.self.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        const TTerm* t = walk[i];
        out.first.push_back(out.targets.size());
        ForEachLine(t->Related, [&](std::string_view name) {
            out.targets.push_back(glossary.FindByName(name));
        });
        out.self.push_back(glossary.FindByName(t->Name));
    }
}

// The terms as RelateAll visits them: bin by bin, in list order.
struct Walk {
    std::vector<TTerm*> terms;
    std::vector<size_t> binStart; // per category: where its terms begin

    size_t Position(const TTerm* t) const {
        return binStart[static_cast<size_t>(t->Bin()->Category())] +
               static_cast<size_t>(t->Bin()->IndexOf(t));
    }
};

// The walk as defined, one term at a time: a name holding a line break,
// given to a list, adds lines that the look-ups of step 1 never saw.
void RelateInTurn(const TTermList& glossary, const Walk& walk, const Progress& progress) {
    const size_t n = walk.terms.size();
    Giver giving;
    for (size_t i = 0; i < n; ++i) {
        TTerm* giver = walk.terms[i];
        uint64_t hash = 0;
        bool hashed = false;
        // Walked in place: a name finds this term only when the list holds it.
        ForEachLine(giver->Related, [&](std::string_view name) {
            if (TTerm* q = glossary.FindByName(name))
                giving.Give(q, giver->Name, hash, hashed);
        });
        if (i % 4096 == 0)
            ReportProgress(progress, i, n);
    }
    ReportProgress(progress, n, n);
}

// Step 1: every look-up of the walk, made on the threads and joined.
struct Targets {
    std::vector<size_t> first;   // per term: where its targets begin; and the end
    std::vector<TTerm*> targets; // per listed name: the term it names, or none
    std::vector<TTerm*> lead;    // per term: where its name leads when that is another term
    std::unordered_set<const TTerm*> leads; // the terms some lead is
};

Targets LookUpAll(const TTermList& glossary, const Walk& walk, size_t threads) {
    const std::vector<TTerm*>& terms = walk.terms;
    const size_t n = terms.size();
    std::vector<LookedUp> parts(threads);
    RunShares(threads, [&](size_t k) {
        LookUp(glossary, terms, n * k / threads, n * (k + 1) / threads, parts[k]);
    });
    Targets out;
    out.first.reserve(n + 1);
    out.lead.reserve(n);
    for (size_t k = 0; k < threads; ++k) {
        for (size_t f : parts[k].first)
            out.first.push_back(out.targets.size() + f);
        for (size_t i = 0; i < parts[k].self.size(); ++i) {
            TTerm* self = parts[k].self[i];
            out.lead.push_back(self == terms[out.first.size() - parts[k].self.size() + i] ? nullptr
                                                                                          : self);
        }
        out.targets.insert(out.targets.end(), parts[k].targets.begin(), parts[k].targets.end());
        parts[k] = {};
    }
    out.first.push_back(out.targets.size());
    out.leads.insert(out.lead.begin(), out.lead.end());
    out.leads.erase(nullptr);
    return out;
}

// A name given at step i to a term whose turn is still to come: at that
// turn the term gives its own name to the giver's lead.
struct Later {
    const TTerm* receiver;
    TTerm* lead;
};

// What step 2 leaves to step 3, per share.
struct Share {
    std::vector<size_t> leadEvents; // indexes into targets, of names given to leads
    std::vector<Later> later;
};

size_t ShareOf(const TTerm* t) {
    return PointerShare(t, 6);
}

// Step 2 for share k of the receiving terms: the whole walk, in order.
void GiveShare(const Walk& walk, const Targets& looked, size_t threads, size_t k, Share& mine,
               const Progress& progress) {
    constexpr size_t kTermsPerReport = 4096;
    constexpr size_t kAhead = 8;
    const std::vector<TTerm*>& targets = looked.targets;
    const size_t n = walk.terms.size();
    Giver giving;
    for (size_t i = 0; i < n; ++i) {
        if (k == 0 && i != 0 && i % kTermsPerReport == 0) // share 0: the caller
            ReportProgress(progress, i, n);
        const TTerm* giver = walk.terms[i];
        uint64_t hash = 0;
        bool hashed = false;
        for (size_t j = looked.first[i]; j < looked.first[i + 1]; ++j) {
            TTerm* q = targets[j];
            if (!q || ShareOf(q) % threads != k)
                continue;
            // Fetch a list a few names ahead, of a term of this share only:
            // another share's lists may be growing on their own thread.
            if (j + kAhead < targets.size()) {
                const TTerm* ahead = targets[j + kAhead];
                if (ahead && ShareOf(ahead) % threads == k)
                    __builtin_prefetch(ahead->Related.data());
            }
            if (!looked.leads.empty() && looked.leads.count(q)) {
                mine.leadEvents.push_back(j);
                continue;
            }
            if (giving.Give(q, giver->Name, hash, hashed) && looked.lead[i] && walk.Position(q) > i)
                mine.later.push_back({q, looked.lead[i]});
        }
    }
}

// Step 3: what the leads receive, and what their receiving brings, on one
// thread in the walk's order.
void GiveToLeads(const Walk& walk, const Targets& looked, std::vector<Share>& shares) {
    std::unordered_map<const TTerm*, std::vector<TTerm*>> pending;
    std::vector<size_t> leadEvents;
    for (Share& s : shares) {
        for (const Later& l : s.later)
            pending[l.receiver].push_back(l.lead); // one share per receiver: in walk order
        leadEvents.insert(leadEvents.end(), s.leadEvents.begin(), s.leadEvents.end());
    }
    std::sort(leadEvents.begin(), leadEvents.end());
    Giver giving;
    auto give = [&](TTerm* q, size_t i) {
        uint64_t hash = 0;
        bool hashed = false;
        if (giving.Give(q, walk.terms[i]->Name, hash, hashed) && looked.lead[i] &&
            walk.Position(q) > i)
            pending[q].push_back(looked.lead[i]);
    };
    size_t e = 0;
    for (size_t i = 0; i < walk.terms.size(); ++i) {
        for (; e < leadEvents.size() && leadEvents[e] < looked.first[i + 1]; ++e)
            give(looked.targets[leadEvents[e]], i);
        if (pending.empty())
            continue;
        auto it = pending.find(walk.terms[i]);
        if (it == pending.end())
            continue;
        std::vector<TTerm*> received = std::move(it->second);
        pending.erase(it);
        for (TTerm* q : received)
            give(q, i);
    }
}

} // namespace

void TTermList::RelateAll(const ThreadTuning& tuning, const Progress& progress) {
    Modified = true;
    Walk walk;
    walk.terms.reserve(static_cast<size_t>(Count()));
    for (const auto& bin : bins_) {
        walk.binStart.push_back(walk.terms.size());
        for (TTerm* p = bin->Head(); p; p = p->Next())
            walk.terms.push_back(p);
    }
    const size_t n = walk.terms.size();
    ReportProgress(progress, 0, n);
    if (n == 0)
        return;
    // Names with line breaks come only from damaged or hand-made files.
    if (std::any_of(walk.terms.begin(), walk.terms.end(),
                    [](const TTerm* t) { return HasLineBreak(t->Name); })) {
        RelateInTurn(*this, walk, progress);
        return;
    }
    // The work is the names listed more than the terms: long lists deserve
    // threads of their own.
    size_t listed = 0;
    for (const TTerm* t : walk.terms)
        listed += static_cast<size_t>(std::count(t->Related.begin(), t->Related.end(), '\n'));
    const size_t threads =
        ThreadsFor(std::max(n, listed / 2), tuning.RelateTermsPerThread, tuning.Threads);

    const Targets looked = LookUpAll(*this, walk, threads);
    std::vector<Share> shares(threads);
    RunShares(threads, [&](size_t k) { GiveShare(walk, looked, threads, k, shares[k], progress); });
    if (!looked.leads.empty())
        GiveToLeads(walk, looked, shares);
    ReportProgress(progress, n, n);
}

} // namespace qm
