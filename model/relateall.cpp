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
#include "model/hash.h"
#include "model/parallel.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qm {

namespace {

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

} // namespace

void TTermList::RelateAll(const ThreadTuning& tuning) {
    Modified = true;
    std::vector<TTerm*> walk;
    walk.reserve(static_cast<size_t>(Count()));
    std::vector<size_t> binStart;
    for (const auto& bin : bins_) {
        binStart.push_back(walk.size());
        for (TTerm* p = bin->Head(); p; p = p->Next())
            walk.push_back(p);
    }
    const size_t n = walk.size();
    if (n == 0)
        return;
    const size_t threads = ThreadsFor(n, tuning.RelateTermsPerThread, tuning.Threads);

    // Step 1.
    std::vector<LookedUp> parts(threads);
    RunShares(threads, [&](size_t k) {
        LookUp(*this, walk, n * k / threads, n * (k + 1) / threads, parts[k]);
    });
    std::vector<size_t> first;
    std::vector<TTerm*> targets;
    std::vector<TTerm*> lead; // per term: where its name leads when that is another term
    first.reserve(n + 1);
    lead.reserve(n);
    for (size_t k = 0; k < threads; ++k) {
        for (size_t f : parts[k].first)
            first.push_back(targets.size() + f);
        for (size_t i = 0; i < parts[k].self.size(); ++i) {
            TTerm* self = parts[k].self[i];
            lead.push_back(self == walk[first.size() - parts[k].self.size() + i] ? nullptr : self);
        }
        targets.insert(targets.end(), parts[k].targets.begin(), parts[k].targets.end());
        parts[k] = {};
    }
    first.push_back(targets.size());
    std::unordered_set<const TTerm*> leads(lead.begin(), lead.end());
    leads.erase(nullptr);

    auto position = [&](const TTerm* t) {
        return binStart[static_cast<size_t>(t->Bin()->Category())] +
               static_cast<size_t>(t->Bin()->IndexOf(t));
    };
    // A name given at step i to a term whose turn is still to come: at that
    // turn the term gives its own name to the giver's lead.
    struct Later {
        const TTerm* receiver;
        TTerm* lead;
    };

    // Step 2.
    auto share = [&](const TTerm* t) { return PointerShare(t, 6); };
    struct Share {
        std::vector<size_t> leadEvents; // indexes into targets, of names given to leads
        std::vector<Later> later;
    };
    std::vector<Share> shares(threads);
    RunShares(threads, [&](size_t k) {
        Share& mine = shares[k];
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < n; ++i) {
            const TTerm* giver = walk[i];
            for (size_t j = first[i]; j < first[i + 1]; ++j) {
                TTerm* q = targets[j];
                if (!q || share(q) % threads != k)
                    continue;
                // Fetch a list a few names ahead, of a term of this share only:
                // another share's lists may be growing on their own thread.
                if (j + kAhead < targets.size()) {
                    const TTerm* ahead = targets[j + kAhead];
                    if (ahead && share(ahead) % threads == k)
                        __builtin_prefetch(ahead->Related.data());
                }
                if (!leads.empty() && leads.count(q)) {
                    mine.leadEvents.push_back(j);
                    continue;
                }
                if (q->AddRelated(giver->Name) && lead[i] && position(q) > i)
                    mine.later.push_back({q, lead[i]});
            }
        }
    });

    // Step 3.
    if (leads.empty())
        return;
    std::unordered_map<const TTerm*, std::vector<TTerm*>> pending;
    std::vector<size_t> leadEvents;
    for (Share& s : shares) {
        for (const Later& l : s.later)
            pending[l.receiver].push_back(l.lead); // one share per receiver: in walk order
        leadEvents.insert(leadEvents.end(), s.leadEvents.begin(), s.leadEvents.end());
    }
    std::sort(leadEvents.begin(), leadEvents.end());
    auto give = [&](TTerm* q, size_t i) {
        if (q->AddRelated(walk[i]->Name) && lead[i] && position(q) > i)
            pending[q].push_back(lead[i]);
    };
    size_t e = 0;
    for (size_t i = 0; i < n; ++i) {
        for (; e < leadEvents.size() && leadEvents[e] < first[i + 1]; ++e)
            give(targets[leadEvents[e]], i);
        if (pending.empty())
            continue;
        auto it = pending.find(walk[i]);
        if (it == pending.end())
            continue;
        std::vector<TTerm*> received = std::move(it->second);
        pending.erase(it);
        for (TTerm* q : received)
            give(q, i);
    }
}

} // namespace qm
