// The link report joined or written out from what its passes found
// (model/linkmaker.h).
#include "model/linkreport.h"

#include "model/linkmaker.h"
#include "model/linkmessages.h"
#include "model/linktuning.h"
#include "model/parallel.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qm {

namespace {

using namespace linkdetail;

// The report written out: kind by kind, every task's findings appended by
// make(task, kind, text) on the threads and handed to write(text) in order,
// in one stream of pieces (model/linktuning.h), so that the threads go on to the
// next kind while the last pieces of one are written. A piece of the mentions
// or the markup waits for its tasks' explanations to be scanned. The pieces
// are made on half as many threads as the report has: the explanations'
// scan, meanwhile, is the longer work, and as many makers as scanners only
// took cores from it. The pieces' buffers go round again: fresh ones of
// megabytes each would cost their pages' faults and, let go, every thread's
// view of the memory.
template <typename Make, typename Write>
LinkReport WriteReport(ReportMaker& maker, Make&& make, Write&& write) {
    LinkReport report;
    std::mutex spareMutex;
    std::vector<std::string> spare;
    auto buffer = [&] {
        std::lock_guard lock(spareMutex);
        if (spare.empty())
            return std::string();
        std::string text = std::move(spare.back());
        spare.pop_back();
        text.clear();
        return text;
    };
    maker.Links();
    constexpr size_t kProperties = SIZE_MAX; // the markup of the title and the summary
    struct Piece {
        LinkFindingKind kind;
        size_t first, last; // tasks [first, last)
    };
    std::vector<Piece> pieces;
    const size_t tasks = maker.TaskCount();
    for (size_t k = 0; k < kLinkFindingKindCount && !maker.Stopped(); ++k) {
        const auto kind = static_cast<LinkFindingKind>(k);
        if (!maker.Wants(kind))
            continue;
        if (kind == LinkFindingKind::UnlinkedMention || kind == LinkFindingKind::Markup) {
            // Not yet counted: the explanations may still be being scanned.
            const size_t step = kind == LinkFindingKind::Markup ? kLinkMarkupTasksPerPiece : 1;
            if (kind == LinkFindingKind::Markup)
                pieces.push_back({kind, kProperties, kProperties});
            for (size_t t = 0; t < tasks; t += step)
                pieces.push_back({kind, t, std::min(tasks, t + step)});
            continue;
        }
        for (size_t first = 0, t = 0, count = 0; t < tasks;) {
            count += maker.Count(t++, kind);
            if (count >= kLinkFindingsPerPiece || (t == tasks && count)) {
                pieces.push_back({kind, first, t});
                first = t;
                count = 0;
            }
        }
    }
    struct Made {
        LinkFindingKind kind;
        size_t count;
        std::string text;
    };
    const unsigned makers = std::max(1u, maker.Threads() / 2);
    RunInOrder(
        pieces.size(), makers, makers + 2,
        [&](size_t i) {
            const Piece piece = pieces[i];
            Made made{piece.kind, 0, buffer()};
            if (piece.first == kProperties) {
                const std::vector<Found> properties = maker.PropertyMarkup();
                made.count = properties.size();
                made.text = make(properties);
                return made;
            }
            for (size_t t = piece.first; t < piece.last && !maker.Stopped(); ++t) {
                if (piece.kind == LinkFindingKind::UnlinkedMention ||
                    piece.kind == LinkFindingKind::Markup)
                    maker.WaitForScan(t);
                if (maker.Stopped())
                    break;
                made.count += maker.Count(t, piece.kind);
                make(t, piece.kind, made.text);
            }
            return made;
        },
        [&](Made&& made) {
            report.counts[static_cast<size_t>(made.kind)] += made.count;
            write(made.text);
            std::lock_guard lock(spareMutex);
            spare.push_back(std::move(made.text));
        });
    maker.WaitForTexts(); // a failure of its threads is the report's
    report.stopped = maker.Stopped();
    return report;
}

} // namespace

bool LinkReport::HasProblems() const {
    for (size_t k = 0; k < kLinkFindingKindCount; ++k)
        if (counts[k] && !IsLinkInformation(static_cast<LinkFindingKind>(k)))
            return true;
    return false;
}

LinkReport MakeLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                          std::stop_token stop) {
    auto stopped = [] {
        LinkReport none;
        none.stopped = true;
        return none;
    };
    ReportMaker maker(glossary, options, std::move(stop));
    maker.Links();
    maker.WaitForTexts();
    if (maker.Stopped())
        return stopped();
    // Each task's findings go where the counts put them, side by side.
    LinkReport report;
    const std::vector<Found> properties = maker.PropertyMarkup();
    const size_t tasks = maker.TaskCount();
    std::vector<size_t> at(kLinkFindingKindCount * tasks); // [kind][task]
    size_t total = 0, propertiesAt = 0;
    for (size_t k = 0; k < kLinkFindingKindCount; ++k) {
        const auto kind = static_cast<LinkFindingKind>(k);
        const size_t before = total;
        if (kind == LinkFindingKind::Markup) {
            propertiesAt = total;
            total += properties.size();
        }
        for (size_t t = 0; t < tasks; ++t) {
            at[k * tasks + t] = total;
            total += maker.Count(t, kind);
        }
        report.counts[k] = total - before;
    }
    // A window waits for a stopped report to let go of the glossary: room is
    // made a million findings at a time (all of it may be hundreds of
    // megabytes), and the tasks look at the flag between kinds.
    constexpr size_t kGrowth = size_t{1} << 20;
    report.findings.reserve(total);
    while (report.findings.size() < total) {
        if (maker.Stopped())
            return stopped();
        report.findings.resize(std::min(total, report.findings.size() + kGrowth));
    }
    for (size_t i = 0; i < properties.size(); ++i)
        report.findings[propertiesAt + i] = maker.ToFinding(properties[i], true);
    RunInParallel(tasks, maker.Threads(), [&](size_t t) {
        for (size_t k = 0; k < kLinkFindingKindCount && !maker.Stopped(); ++k) {
            LinkFinding* out = report.findings.data() + at[k * tasks + t];
            maker.GiveOut(t, static_cast<LinkFindingKind>(k),
                          [&](const LinkFinding& f) { *out++ = f; });
        }
    });
    if (maker.Stopped())
        return stopped();
    return report; // moved, not copied as a conditional's operand would be
}

LinkReport WriteLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                           const std::function<void(const LinkFinding&, std::string&)>& format,
                           const std::function<void(std::string_view)>& write,
                           std::stop_token stop) {
    ReportMaker maker(glossary, options, std::move(stop));
    // The terms named lie anywhere in memory: fetch them a few findings ahead.
    struct Make {
        ReportMaker& maker;
        const std::function<void(const LinkFinding&, std::string&)>& format;
        std::string operator()(const std::vector<Found>& properties) const {
            std::string text;
            for (const Found& f : properties)
                format(maker.ToFinding(f, true), text);
            return text;
        }
        void operator()(size_t t, LinkFindingKind kind, std::string& text) const {
            maker.GiveOut(t, kind, [&](const LinkFinding& f) { format(f, text); });
        }
    };
    return WriteReport(maker, Make{maker, format}, write);
}

LinkReport WriteLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                           LinkReportStyle style,
                           const std::function<void(std::string_view)>& write,
                           std::stop_token stop) {
    const bool json = style == LinkReportStyle::JsonLines;
    ReportMaker maker(glossary, options, std::move(stop), json ? Encoding::Json : Encoding::Utf8);
    struct Make {
        ReportMaker& maker;
        bool json;
        std::string operator()(const std::vector<Found>& properties) const {
            std::string text;
            if (json)
                maker.AppendLines<Encoding::Json>(properties, text);
            else
                maker.AppendLines<Encoding::Utf8>(properties, text);
            return text;
        }
        void operator()(size_t t, LinkFindingKind kind, std::string& text) const {
            if (json)
                maker.AppendLines<Encoding::Json>(t, kind, text);
            else
                maker.AppendLines<Encoding::Utf8>(t, kind, text);
        }
    };
    return WriteReport(maker, Make{maker, json}, write);
}

} // namespace qm
