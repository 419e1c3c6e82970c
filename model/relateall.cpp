// Making every related list of the glossary mutual.
//
// The result is defined as visiting the terms bin by bin, in list order, and
// letting each give its name to every term its list names (UpdateMutualLinks
// with no former name). On a large glossary nearly all the time goes into the
// name look-ups, each a few random reads of memory. Since RelateAll changes
// no name and files no term, every look-up has the same answer throughout:
// the look-ups of the lists as they stand are made first, side by side on
// several threads, and the additions then follow in the original order, so
// each list grows exactly as it would term by term.
//
// A list also grows during the walk, and its term later walks the names it
// gained too. Such a name is the name of an earlier term E whose list named
// this term exactly, so looking it up leads back to E, which already lists
// this name: nothing happens. Only when E's own name leads to another term
// (a name two terms share) is there something to do; those few cases are
// kept in `pending` until the later term's turn.
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace qm {

namespace {

// The answers for one stretch of the walk.
struct LookedUp {
    std::vector<size_t> first;   // per term: where its targets begin in `targets`
    std::vector<TTerm*> targets; // per listed name: the term it names, or none
    std::vector<TTerm*> self;    // per term: the term its own name leads to
};

constexpr size_t kTermsPerThread = 50000;
constexpr unsigned kMaxThreads = 8;

void LookUp(const TTermList& glossary, const std::vector<TTerm*>& order, size_t from, size_t to,
            LookedUp& out) {
    out.first.reserve(to - from + 1);
    out.self.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        const TTerm* t = order[i];
        out.first.push_back(out.targets.size());
        ForEachLine(t->Related, [&](std::string_view name) {
            out.targets.push_back(glossary.FindByName(name));
        });
        out.self.push_back(glossary.FindByName(t->Name));
    }
    out.first.push_back(out.targets.size());
}

} // namespace

void TTermList::RelateAll() {
    Modified = true;
    std::vector<TTerm*> order;
    order.reserve(static_cast<size_t>(Count()));
    std::vector<size_t> binStart;
    for (const auto& bin : bins_) {
        binStart.push_back(order.size());
        for (TTerm* p = bin->Head(); p; p = p->Next())
            order.push_back(p);
        bin->UpdateFirsts(); // so that look-ups on several threads only read
    }
    if (order.empty())
        return;

    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t stretches =
        std::clamp<size_t>(order.size() / kTermsPerThread, 1, std::min(hardware, kMaxThreads));
    std::vector<LookedUp> parts(stretches);
    auto bounds = [&](size_t k) { return order.size() * k / stretches; };
    {
        std::vector<std::jthread> workers;
        for (size_t k = 1; k < stretches; ++k)
            workers.emplace_back(
                [&, k] { LookUp(*this, order, bounds(k), bounds(k + 1), parts[k]); });
        LookUp(*this, order, bounds(0), bounds(1), parts[0]);
    }

    auto position = [&](const TTerm* t) {
        return binStart[static_cast<size_t>(t->Bin()->Category())] +
               static_cast<size_t>(t->Bin()->IndexOf(t));
    };
    std::unordered_map<const TTerm*, std::vector<TTerm*>> pending;
    // t gave its name to q: if q's turn is still to come and t's name leads
    // elsewhere, q's turn will give q's name to that term.
    auto gave = [&](const TTerm* q, TTerm* lead, size_t now, const TTerm* t) {
        if (lead && lead != t && position(q) > now)
            pending[q].push_back(lead);
    };

    constexpr size_t kAhead = 16;
    size_t i = 0;
    for (const LookedUp& part : parts) {
        const auto& targets = part.targets;
        for (size_t local = 0; local + 1 < part.first.size(); ++local, ++i) {
            TTerm* t = order[i];
            TTerm* lead = part.self[local];
            for (size_t j = part.first[local]; j < part.first[local + 1]; ++j) {
                // The targets are known ahead: fetch their records and lists early.
                if (j + kAhead < targets.size() && targets[j + kAhead])
                    __builtin_prefetch(targets[j + kAhead]);
                if (j + kAhead / 2 < targets.size() && targets[j + kAhead / 2])
                    __builtin_prefetch(targets[j + kAhead / 2]->Related.data());
                TTerm* q = targets[j];
                if (q && q->AddRelated(t->Name))
                    gave(q, lead, i, t);
            }
            if (pending.empty())
                continue;
            auto it = pending.find(t);
            if (it == pending.end())
                continue;
            std::vector<TTerm*> leads = std::move(it->second);
            pending.erase(it);
            for (TTerm* q : leads)
                if (q->AddRelated(t->Name))
                    gave(q, lead, i, t);
        }
    }
}

} // namespace qm
