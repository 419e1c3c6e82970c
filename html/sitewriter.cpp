#include "html/sitewriter.h"

#include "html/bodypage.h"
#include "html/headerpage.h"
#include "html/htmltext.h"
#include "html/listpage.h"
#include "html/pageruns.h"
#include "model/atomicfile.h"
#include "model/parallel.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace qm {

namespace {

// A page written to its temporary file, ready to replace the target.
template <typename Fill>
std::unique_ptr<AtomicFile> WritePage(const std::filesystem::path& path, Fill&& fill) {
    auto file = std::make_unique<AtomicFile>(path);
    PageWriter out(*file);
    fill(out);
    // The writer does not flush itself. An exception before this point leaves without a Commit, so
    // the caller never gets a half-written page to put in place.
    out.Flush();
    return file;
}

// nativeFrameset is where the files go; framesetName is the frameset's file
// name in CP932, from which the pages' names inside the site are made.
bool Publish(const TTermList& glossary, const TEnvOpt& opt,
             const std::filesystem::path& nativeFrameset, std::string_view framesetName,
             const PublishClock& clock, const Progress& progress) {
    const std::string native = nativeFrameset.string();
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(native.substr(0, slash + 1), ec))
        return false;
    // A device or FIFO would be written to, and its folder given the pages
    // named after it (/dev/null_header.html).
    if (const auto kind = ResolveOutput(nativeFrameset).kind;
        kind != OutputTarget::Kind::Missing && kind != OutputTarget::Kind::Regular)
        throw std::runtime_error("出力先 " + native +
                                 " は通常のファイルではないため、フレームセットのページに"
                                 "できません");

    const SiteFiles files = SitePaths(nativeFrameset);
    // A FIFO among the other pages would keep the publishing waiting, with
    // the pages before it written: refused, like a device, while nothing is.
    // (A folder there fails when its page is written.)
    for (const auto& page : {files.Header, files.List, files.Body}) {
        const std::filesystem::file_status st = std::filesystem::status(page, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
            !std::filesystem::is_directory(st))
            throw std::runtime_error("出力先のページ " + page.string() +
                                     " は通常のファイルではないため、書き出せません");
    }
    const std::string head = HtmlHead(glossary);
    const std::string listPage = HtmlPageFileName(framesetName, PageKind::List);
    const std::string bodyPage = HtmlPageFileName(framesetName, PageKind::Body);

    // The list and body pages are written side by side, and the body page's
    // link targets worked out meanwhile; each file still replaces its target
    // strictly in the order header, list, body, frameset, and a page that
    // fails stops the ones after it.
    const PageTuning tuning;
    const TermRuns runs = CutIntoRuns(glossary, tuning.RunTerms, opt.SpellNameLabel, tuning);
    BackgroundWork<std::unique_ptr<AnchorTable>> anchors(
        [&] { return std::make_unique<AnchorTable>(glossary, opt, runs, tuning); });
    WritePage(files.Header, [&](PageWriter& out) {
        WriteHeaderPage(out, glossary, opt, head, listPage, clock);
    })->Commit();
    BackgroundWork<void> listDone([&] {
        WritePage(files.List, [&](PageWriter& out) {
            WriteListPage(out, glossary, opt, head, bodyPage, runs, tuning);
        })->Commit();
    });
    std::unique_ptr<AtomicFile> body;
    try {
        const auto table = anchors.Get();
        body = WritePage(files.Body, [&](PageWriter& out) {
            WriteBodyPage(out, glossary, opt, head, *table, runs, tuning, progress);
        });
    } catch (...) {
        listDone.Get(); // the list page's failure, if it had one, comes first
        throw;
    }
    listDone.Get();
    body->Commit();
    WritePage(files.Frameset, [&](PageWriter& out) {
        WriteFramesetPage(out, glossary, opt, head, framesetName);
    })->Commit();
    return true;
}

} // namespace

// Puts the suffix before the extension: "a/site.html" with kind 1 gives "a/site_list.html". A kind
// outside 0 to 2 returns the path unchanged. Searching by byte also works for CP932, where the
// second byte of a character is never '/' or '.'.
std::string HtmlPageFileName(std::string_view framesetPath, int kind) {
    static constexpr std::string_view kSuffixes[] = {"_header", "_list", "_body"};
    if (kind < 0 || kind > 2)
        return std::string(framesetPath);
    const size_t slash = framesetPath.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = framesetPath.rfind('.');
    // A dot in a directory name is no extension: "a.b/site" becomes "a.b/site_list".
    const size_t extStart =
        (dot != std::string_view::npos && dot >= nameStart) ? dot : framesetPath.size();
    std::string out(framesetPath.substr(0, extStart));
    out += kSuffixes[kind];
    out += framesetPath.substr(extStart);
    return out;
}

// A path without a slash is returned whole, and one ending in a slash gives an empty name. The
// result points into path, so path must outlive it.
std::string_view FileNamePart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string HtmlHead(const TTermList& glossary) {
    const auto& v = glossary.HeaderWords;
    return "<HEAD>\r\n"
           "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">\r\n"
           "  <META NAME=\"GENERATOR\" CONTENT=\"Quillmere - Version" +
           VersionToStr(v[0], v[1], v[2]) +
           "\">\r\n"
           "  <META NAME=\"Author\" CONTENT=\"" +
           glossary.EMail +
           "\">\r\n"
           "  <TITLE>" +
           glossary.Title +
           "</TITLE>\r\n"
           "</HEAD>\r\n";
}

void WriteFramesetPage(PageWriter& out, const TTermList&, const TEnvOpt& opt, std::string_view head,
                       std::string_view framesetPath) {
    auto frame = [&](std::string_view indent, std::string_view name, PageKind kind) {
        // Only the file name goes into SRC, so the links are relative and the site can be moved as
        // a whole.
        out.Item(std::string(indent) + "<FRAME NAME=\"" + std::string(name) + "\" SRC=\"" +
                 std::string(FileNamePart(HtmlPageFileName(framesetPath, kind))) + "\">");
    };
    out.Item("<HTML>");
    // The head already ends in CR LF, so Item leaves an empty line after it.
    out.Item(head);
    // The header frame takes a percentage and the rest goes to the inner frameset: a HeaderHeight
    // of 10 gives ROWS="10%,*".
    out.Item("<FRAMESET ROWS=\"" + std::to_string(opt.HeaderHeight) + "%,*\">");
    frame("  ", "_header", PageKind::Header);
    out.Item("  <FRAMESET COLS=\"" + std::to_string(opt.TermlistWidth) + "%,*\">");
    frame("    ", "_list", PageKind::List);
    frame("    ", "_body", PageKind::Body);
    out.Item("  </FRAMESET>");
    out.Item("</FRAMESET>");
    out.Item("</HTML>");
}

std::optional<std::uintmax_t> LargeBodyPageSize(const std::filesystem::path& framesetPath) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(SitePaths(framesetPath).Body, ec);
    if (ec || bytes <= kLargeBodyPageBytes)
        return std::nullopt;
    return bytes;
}

std::string LargeBodyPageWarning(std::uintmax_t bytes, std::string_view modernSite) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(bytes) / 1e6);
    char limit[32];
    std::snprintf(limit, sizeof limit, "%ju", kLargeBodyPageBytes / 1'000'000);
    return std::string("本文のページが ") + size + " MB になりました。" + limit +
           " MB を超えるページは、ブラウザーで開くのに時間がかかります（ページは出力しました）。"
           "大きな用語集には、分類ごとの軽いページに分かれる HTML5 形式のサイト（" +
           std::string(modernSite) + "）をおすすめします。";
}

SiteFiles SitePaths(const std::filesystem::path& frameset) {
    const std::string path = frameset.string();
    return {HtmlPageFileName(path, PageKind::Header), HtmlPageFileName(path, PageKind::List),
            HtmlPageFileName(path, PageKind::Body), frameset};
}

bool SaveAsHtml(const TTermList& glossary, const TEnvOpt& opt, const PublishClock& clock,
                const Progress& progress) {
    // HtmlFile is CP932, so it is converted for the file system and passed unchanged for the names
    // in the links.
    return Publish(glossary, opt, Cp932ToUtf8(glossary.HtmlFile), glossary.HtmlFile, clock,
                   progress);
}

bool SaveAsHtml(const TTermList& glossary, const TEnvOpt& opt,
                const std::filesystem::path& framesetPath, const PublishClock& clock,
                const Progress& progress) {
    // The other way round: the path is native, and its file name is converted to CP932 for the
    // links. This happens before Publish, so a name that cannot be converted stops the work before
    // any file is written.
    const std::string name = Utf8ToCp932(FileNamePart(framesetPath.string()));
    return Publish(glossary, opt, framesetPath, name, clock, progress);
}

} // namespace qm
