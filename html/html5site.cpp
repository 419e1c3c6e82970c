/*
 * Writes a glossary as linked pages, scripts and a search index into the folder of the index page.
 * SaveAsHtml5 checks the destination, then builds one SiteTerms, which fixes the page split, the
 * page names and the unique id of each term. The page writers and the search index take names and
 * ids from that object, which is why links, addresses and search results agree. Category pages are
 * made on threads that share SiteTerms and the site data read-only and fill separate slots, so
 * they need no lock here. Files are written through AtomicFile and take effect at Commit.
 */
#include "html/html5site.h"

#include "html/anchortable.h"
#include "html/html5assets.h"
#include "html/html5ids.h"
#include "html/html5index.h"
#include "html/html5pages.h"
#include "html/pageruns.h"
#include "html/pagewriter.h"
#include "html/webtext.h"
#include "model/atomicfile.h"
#include "model/searchindex.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace qm {

namespace {

namespace fs = std::filesystem;

// More numbered pages than any category has ever had: where looking for an
// earlier publish's leftover pages stops at the latest.
constexpr int kMaxLeftoverPages = 1 << 20;

bool EndsWithHtml(std::string name) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // a Japanese name can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.ends_with(".html") || name.ends_with(".htm");
}

// Whether a file name (any case) is one the site writes besides its index.
bool IsSitePageName(std::string name) {
    // Folding the case also catches KA.html, which on a file system that ignores case is the same
    // file as ka.html.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == kHtml5Stylesheet || name == kHtml5SearchScript || name == kHtml5SearchIndex ||
        name == kHtml5AllPage || name == kHtml5Favicon)
        return true;
    if (!name.ends_with(".html"))
        return false;
    std::string stem = name.substr(0, name.size() - 5);
    // Only a non-empty run of digits after the last dash is cut: ka-2 becomes ka, while ka- and
    // ka-x keep their whole stem.
    if (const size_t dash = stem.rfind('-'); dash != std::string::npos) {
        const std::string number = stem.substr(dash + 1);
        if (!number.empty() &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            stem.resize(dash);
    }
    for (int c = 0; c < CategoryCount; ++c)
        if (Html5PageName(c) == stem + ".html")
            return true;
    return false;
}

// Whether an earlier publish of ours wrote the file.
bool IsOurPage(const fs::path& path) {
    // A file shorter than the buffer makes read fail, yet gcount still tells how many bytes
    // arrived. A file that cannot be opened gives zero bytes and so does not count as ours. The
    // mark has to lie within the first 1024 bytes of a page.
    std::ifstream in(path, std::ios::binary);
    char head[1024];
    in.read(head, sizeof head);
    return std::string_view(head, static_cast<size_t>(in.gcount())).find(kHtml5GeneratorMark) !=
           std::string_view::npos;
}

// A page built a piece at a time into Text() and handed on through the page
// writer, which writes its file in large pieces.
class PageFile {
public:
    explicit PageFile(const fs::path& path) : file_(path), writer_(file_) {}
    std::string& Text() { return text_; }
    // Called after each entry or part, this keeps the buffer from growing to the size of the page.
    void Spill() {
        writer_.append(text_);
        text_.clear();
    }
    // The order follows the data: pending text to the writer, the writer's buffer to the file,
    // then the replacement of the target. Flushing after the commit would lose the tail of the
    // page.
    void Commit() {
        Spill();
        writer_.Flush();
        file_.Commit();
    }

private:
    // Must stay declared before writer_, which is constructed from it; members are initialised in
    // declaration order.
    AtomicFile file_;
    PageWriter writer_;
    std::string text_;
};

// For texts that are already complete in memory.
void WriteWhole(const fs::path& path, std::string_view text) {
    AtomicFile file(path);
    file.Write(text.data(), text.size());
    file.Commit();
}

// The site's terms, page by page, with their ids.
class SiteTerms {
public:
    SiteTerms(const TTermList& glossary, const TEnvOpt& opt, const Html5Tuning& tuning)
        : tuning_(tuning) {
        // A page size of 0 is treated as 1. Resolve applies the same minimum, so that its division
        // matches the runs cut here.
        const PageTuning pageTuning{tuning.Threads, std::max<size_t>(1, tuning.PageTerms)};
        // The related links are found by name as the framed site finds them,
        // by category and position (so with anchors numbered by position).
        numbered_ = opt;
        numbered_.SpellNameLabel = false;
        runs_ = CutIntoRuns(glossary, pageTuning.RunTerms, false, pageTuning);
        // From here on a run's index is its page's index. Dropping empty runs means a category
        // without terms gets no page, and its firstRun_ stays -1.
        std::erase_if(runs_, [](const TermRun& r) { return r.count == 0; });
        firstRun_.fill(-1);
        size_t total = 0;
        // Numbers the pages within their category and adds up the terms before them. With 2000
        // terms a page, a category of 4500 terms starting at run 3 fills runs 3, 4 and 5, numbered
        // 1, 2 and 3, and their starts lie 2000 apart. This relies on the runs of one category
        // being consecutive.
        for (size_t r = 0; r < runs_.size(); ++r) {
            const int c = runs_[r].bin->Category();
            if (firstRun_[static_cast<size_t>(c)] < 0)
                firstRun_[static_cast<size_t>(c)] = static_cast<int>(r);
            number_.push_back(static_cast<int>(r) - firstRun_[static_cast<size_t>(c)] + 1);
            start_.push_back(total);
            total += static_cast<size_t>(runs_[r].count);
        }
        // One entry more than there are pages, holding the total; Starts() leaves it off.
        start_.push_back(total);
        for (size_t r = 0; r < runs_.size(); ++r)
            pageNames_.push_back(Html5PageName(runs_[r].bin->Category(), number_[r]));

        // The ids asked for, made on the threads page by page, then made unique.
        struct RunIds {
            // The ids of one page joined without separators, with ends marking where each stops:
            // ab and c give the arena abc and the ends 2 and 3.
            std::string arena;
            std::vector<uint32_t> ends;
        };
        std::vector<RunIds> asked(runs_.size());
        // Each call writes only to its own element of asked, which was sized beforehand.
        ParallelFor(runs_.size(), tuning.Threads, [&](size_t r) {
            RunIds& ids = asked[r];
            ForEachNumberedInRun(runs_[r], false, [&](const TTerm& term, int) {
                ids.arena += TermIdBase(term, opt);
                ids.ends.push_back(static_cast<uint32_t>(ids.arena.size()));
            });
        });
        // This reserve is needed for correctness, not just speed. ids_ holds views into these
        // strings, and a short string may keep its characters inside the string object, so a
        // reallocation of arenas_ would move them and leave the views dangling.
        arenas_.reserve(runs_.size());
        ids_.reserve(total);
        // Back on one thread and in page order, so that ids_[i] belongs to the i-th term of the
        // whole site.
        for (RunIds& ids : asked) {
            arenas_.push_back(std::move(ids.arena));
            const std::string& arena = arenas_.back();
            uint32_t from = 0;
            for (uint32_t end : ids.ends) {
                ids_.emplace_back(arena.data() + from, end - from);
                from = end;
            }
        }
        // Holds just the replacement ids, keyed by the term's position in the site. It runs over
        // all pages at once, because the page of the whole glossary puts all terms into one
        // document.
        changed_ = UniqueIds(ids_, tuning.Threads, kHtml5OwnIds);
        // Built after the empty runs are gone, so it sees the same runs as Resolve. It gets the
        // members numbered_ and runs_, which are declared before it and therefore outlive it.
        anchors_ = std::make_unique<AnchorTable>(glossary, numbered_, runs_, pageTuning);
    }

    size_t Pages() const { return runs_.size(); }
    const TermRun& Run(size_t page) const { return runs_[page]; }
    int Number(size_t page) const { return number_[page]; }
    const std::string& PageName(size_t page) const { return pageNames_[page]; }
    size_t Start(size_t page) const { return start_[page]; }
    const std::vector<std::string>& PageNames() const { return pageNames_; }
    std::vector<size_t> Starts() const { return {start_.begin(), start_.end() - 1}; }

    // Takes the position in the whole site, not on the page. A replacement id wins over the one
    // asked for, and the empty test spares the lookup when nothing had to change.
    std::string_view Id(size_t term) const {
        if (!changed_.empty())
            if (auto it = changed_.find(term); it != changed_.end())
                return it->second;
        return ids_[term];
    }

    // Turns a related name into a page and an id; an unknown name gives an empty target. The
    // anchor's number counts from 0 within its category: with 2000 terms a page and a first run of
    // 3, number 4100 lands on page 5, at start_[5] + 100.
    Html5Target Resolve(std::string_view name) const {
        const std::optional<AnchorTable::Anchor> found = anchors_->Find(name);
        if (!found)
            return {};
        const int first = firstRun_[static_cast<size_t>(found->category)];
        const size_t per = std::max<size_t>(1, tuning_.PageTerms);
        const size_t page = static_cast<size_t>(first) + static_cast<size_t>(found->number) / per;
        const size_t term = start_[page] + static_cast<size_t>(found->number) % per;
        return {pageNames_[page], Id(term)};
    }

private:
    Html5Tuning tuning_;
    TEnvOpt numbered_;
    TermRuns runs_;
    // The index of each category's first page, or -1 for a category without terms.
    std::array<int, CategoryCount> firstRun_{};
    std::vector<int> number_;
    std::vector<size_t> start_;
    std::vector<std::string> pageNames_;
    // Owns the characters that ids_ points into, so its strings must not change once ids_ is
    // filled.
    std::vector<std::string> arenas_;
    std::vector<std::string_view> ids_;
    std::unordered_map<size_t, std::string> changed_;
    std::unique_ptr<AnchorTable> anchors_;
};

// Writes one category page, and that page's part of the search index.
void WritePage(const fs::path& folder, const Html5Site& site, const SiteTerms& terms, size_t page,
               const std::vector<uint32_t>& relatedBy, Html5IndexPart& indexPart) {
    const TermRun& run = terms.Run(page);
    const int category = run.bin->Category();
    const std::string& name = terms.PageName(page);
    // Gathered first because the start of the page already needs access to all its terms by index.
    // The addresses are used after the callback has returned, so the terms must stay where they
    // are while the page is written.
    std::vector<const TTerm*> list;
    list.reserve(static_cast<size_t>(run.count));
    ForEachNumberedInRun(run, false, [&](const TTerm& t, int) { list.push_back(&t); });
    const size_t start = terms.Start(page);

    PageFile file(folder / name);
    std::string& out = file.Text();
    const Html5PageTerms pageTerms{
        [&] { return list.size(); },
        [&](size_t i) -> const TTerm& { return *list[i]; },
        [&](size_t i) { return terms.Id(start + i); },
    };
    AppendHtml5CategoryStart(out, site, category, terms.Number(page), pageTerms);
    // Links may lead to any page, including ones not written yet, since SiteTerms settled all
    // names and ids beforehand.
    const Html5Resolve resolve = [&](std::string_view related) { return terms.Resolve(related); };
    for (size_t i = 0; i < list.size(); ++i) {
        AppendHtml5Entry(out, site, *list[i], terms.Id(start + i), name, resolve);
        AppendHtml5IndexEntry(indexPart, *list[i], start + i, terms.Id(start + i),
                              relatedBy[start + i]); // the site's order is the glossary's
        file.Spill();
    }
    AppendHtml5CategoryEnd(out, site, category, terms.Number(page));
    file.Commit();
}

// The page of the whole glossary, its parts made page by page on the threads
// in waves, so that what waits to be written stays small.
void WriteAllPage(const fs::path& folder, const Html5Site& site, const SiteTerms& terms,
                  const Html5Tuning& tuning) {
    PageFile file(folder / kHtml5AllPage);
    AppendHtml5AllStart(file.Text(), site);
    file.Spill();
    // Four pages per thread: 8 threads would give waves of 32 pages, and no more than that many
    // finished parts are held in memory.
    const size_t wave = 4 * size_t{PageThreads(PageTuning{tuning.Threads, 1}, terms.Pages())};
    std::vector<std::string> parts(std::min(wave, terms.Pages()));
    // Sends links to the same id on this page instead of the category page. A name that was not
    // found keeps its empty target.
    const Html5Resolve resolve = [&](std::string_view related) {
        const Html5Target target = terms.Resolve(related);
        return target.page.empty() ? target : Html5Target{kHtml5AllPage, target.id};
    };
    for (size_t first = 0; first < terms.Pages(); first += wave) {
        const size_t count = std::min(wave, terms.Pages() - first);
        ParallelFor(count, tuning.Threads, [&](size_t i) {
            const size_t page = first + i;
            std::string& out = parts[i];
            out.clear();
            // The first page of a category brings the heading, so a category split over several
            // pages gets it once.
            if (terms.Number(page) == 1)
                AppendHtml5AllCategory(out, terms.Run(page).bin->Category());
            const size_t start = terms.Start(page);
            size_t k = 0;
            ForEachNumberedInRun(terms.Run(page), false, [&](const TTerm& t, int) {
                AppendHtml5Entry(out, site, t, terms.Id(start + k), kHtml5AllPage, resolve, 3);
                ++k;
            });
        });
        // Parts are appended after the whole wave is done and by index, so the order of terms does
        // not depend on which thread finished first.
        for (size_t i = 0; i < count; ++i) {
            file.Text() += parts[i];
            file.Spill();
        }
    }
    AppendHtml5AllEnd(file.Text(), site);
    file.Commit();
}

} // namespace

void CheckHtml5Destination(const fs::path& indexPath) {
    const std::string shown = indexPath.string();
    if (indexPath.empty() || !indexPath.has_filename())
        throw Html5DestinationError("出力先 " + shown +
                                    " にファイル名がありません。index.html のように、"
                                    "索引のページにする HTML ファイルの名前まで指定してください。");
    const std::string name = indexPath.filename().string();
    if (!EndsWithHtml(name))
        throw Html5DestinationError("出力先 " + shown +
                                    " は HTML ファイルの名前ではありません。"
                                    "拡張子を .html か .htm にしてください。");
    // With such a name, the index page and another file of the site would overwrite each other.
    if (IsSitePageName(name))
        throw Html5DestinationError("出力先のファイル名 " + name +
                                    " は、サイトの分類のページと同じ名前です。"
                                    "index.html など別の名前にしてください。");
    std::error_code ec;
    const fs::path folder = indexPath.has_parent_path() ? indexPath.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        throw Html5DestinationError("HTML保存先ディレクトリ " + folder.string() +
                                    " がありません。");
    // status follows links, so a link to a folder is refused as well. A path that does not exist
    // yet passes.
    const fs::file_status st = fs::status(indexPath, ec);
    if (fs::exists(st) && !fs::is_regular_file(st))
        throw Html5DestinationError("出力先 " + shown +
                                    " は通常のファイルではないため、索引のページにできません。");
}

std::vector<fs::path> SaveAsHtml5(const TTermList& glossary, const TEnvOpt& opt,
                                  const fs::path& indexPath, const PublishClock& clock,
                                  const Html5Tuning& tuning, const Progress& progress) {
    CheckHtml5Destination(indexPath);
    const fs::path folder = indexPath.has_parent_path() ? indexPath.parent_path() : fs::path(".");
    const SiteTerms terms(glossary, opt, tuning);
    Html5Site site = MakeHtml5Site(glossary, opt, indexPath.filename().string(), clock);
    // Sums up the terms and finds the highest page number per category: pages of 2000, 2000 and
    // 500 terms add 4500 and give 3 pages. It has to happen before the threads start, as they read
    // site without a lock. The page counts also decide below where leftover pages begin.
    for (size_t p = 0; p < terms.Pages(); ++p) {
        const auto c = static_cast<size_t>(terms.Run(p).bin->Category());
        site.terms[c] += terms.Run(p).count;
        site.pages[c] = std::max(site.pages[c], terms.Number(p));
    }

    // Written into as they are, such files would stop the site halfway (a
    // folder) or keep it waiting (a FIFO): refused while nothing is written.
    std::vector<fs::path> files{folder / kHtml5Stylesheet, folder / kHtml5SearchScript,
                                folder / kHtml5SearchIndex, folder / kHtml5AllPage,
                                folder / kHtml5Favicon};
    for (size_t p = 0; p < terms.Pages(); ++p)
        files.push_back(folder / terms.PageName(p));
    for (const fs::path& file : files) {
        std::error_code ec;
        const fs::file_status st = fs::status(file, ec);
        if (fs::exists(st) && !fs::is_regular_file(st))
            throw Html5DestinationError("出力先のページ " + file.string() +
                                        " は通常のファイルではありません（フォルダーや FIFO "
                                        "など）。取り除くか、別のフォルダーに出力してください。");
    }

    std::vector<fs::path> written;
    // One slot per page, sized up front, so threads can fill the slots without moving each
    // other's.
    std::vector<Html5IndexPart> indexParts(terms.Pages());
    const std::vector<uint32_t> relatedBy = RelatedCounts(glossary, tuning.Threads);
    // Followed, the pages go in waves, so that the calling thread can tell
    // how far they have come between them.
    const size_t wave = std::max<size_t>(
        1, progress ? 4 * size_t{PageThreads(PageTuning{tuning.Threads, 1}, terms.Pages())}
                    : terms.Pages());
    const auto total = static_cast<uint64_t>(glossary.Count());
    ReportProgress(progress, 0, total);
    // Without a progress receiver the wave covers all pages and the loop runs once, with no
    // waiting in between.
    for (size_t first = 0; first < terms.Pages(); first += wave) {
        const size_t count = std::min(wave, terms.Pages() - first);
        ParallelFor(count, tuning.Threads, [&](size_t i) {
            WritePage(folder, site, terms, first + i, relatedBy, indexParts[first + i]);
        });
        // Pages before this wave are done, so the terms finished are those before its last page
        // plus that page's own.
        const size_t last = first + count - 1;
        ReportProgress(progress, terms.Start(last) + static_cast<size_t>(terms.Run(last).count),
                       total);
    }
    // Brings the progress to its end even for a glossary without pages, where the loop reports
    // nothing.
    ReportProgress(progress, total, total);
    // Listed after the waves, in page order, so the result is the same however the threads ran.
    for (size_t p = 0; p < terms.Pages(); ++p)
        written.push_back(folder / terms.PageName(p));

    WriteWhole(folder / kHtml5Stylesheet, Html5Stylesheet(opt));
    written.push_back(folder / kHtml5Stylesheet);
    WriteWhole(folder / kHtml5SearchScript, Html5SearchScript());
    written.push_back(folder / kHtml5SearchScript);
    WriteWhole(folder / kHtml5Favicon, kAssetFavicon);
    written.push_back(folder / kHtml5Favicon);
    {
        // Needs the index parts of all pages, hence its place after the waves. Names, captions,
        // starts and parts are parallel lists with one element per page, so a category with three
        // pages repeats its caption three times.
        AtomicFile file(folder / kHtml5SearchIndex);
        std::vector<std::string> captions;
        for (size_t p = 0; p < terms.Pages(); ++p)
            captions.push_back(Html5CategoryTitle(terms.Run(p).bin->Category()));
        WriteHtml5Index(file, terms.PageNames(), captions, terms.Starts(), indexParts);
        file.Commit();
        written.push_back(folder / kHtml5SearchIndex);
    }

    WriteAllPage(folder, site, terms, tuning);
    written.push_back(folder / kHtml5AllPage);

    // Pages an earlier publish wrote beyond this one's: forwarded, not left stale.
    for (int c = 0; c < CategoryCount; ++c) {
        // Starts just past this publish's last page and stops at the first name that is missing or
        // not ours. If five ka pages existed and three are written now, ka-4.html and ka-5.html
        // are replaced and the search ends at ka-6.html.
        for (int n = site.pages[static_cast<size_t>(c)] + 1; n <= kMaxLeftoverPages; ++n) {
            const fs::path old = folder / Html5PageName(c, n);
            std::error_code ec;
            if (!fs::is_regular_file(old, ec) || !IsOurPage(old))
                break;
            std::string text;
            AppendHtml5MovedPage(text, site, c, n);
            WriteWhole(old, text);
            written.push_back(old);
        }
    }

    // By now the pages the index links to are in place, so a reader who opens the new index does
    // not meet a missing page.
    std::string index;
    AppendHtml5IndexPage(index, site);
    WriteWhole(indexPath, index);
    written.push_back(indexPath);
    return written;
}

} // namespace qm
