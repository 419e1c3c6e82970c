// The settings file's INI reader and writer on arbitrary bytes.
//
// Reading every option must not fail on any input. Writing the options back
// must own only their own lines: every other line (comments, foreign keys,
// blank lines, stray bytes) comes out unchanged and in order, the options
// read back exactly as written, and a written document parses and writes
// again to the same bytes.
#include "settings/envopt.h"
#include "settings/inifile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ini_fuzzer: %s\n", what);
    std::abort();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

constexpr std::string_view kSections[] = {
    "Frame Format Config", "Html Frame Color0", "Html Frame Color1", "Html Frame Color2",
    "Action Config",       "Html Config",       "Window Position"};
constexpr std::string_view kKeys[] = {"AllFrameSame",
                                      "HeaderHeight",
                                      "TermlistWidth",
                                      "Strong",
                                      "Text",
                                      "Link",
                                      "Vlink",
                                      "Bgcolor",
                                      "OpenBrowser",
                                      "VerifySave",
                                      "SaveWinPos",
                                      "AutoDualLink",
                                      "RelatedClickAdd",
                                      "EachIndex",
                                      "ShowLastModified",
                                      "ShowNullLabel",
                                      "AtoZ",
                                      "AtoN",
                                      "SpellNameLabel",
                                      "NotShowReading",
                                      "NotShowSpell",
                                      "TeleTypeIndex",
                                      "Top",
                                      "Left"};

// A line the options could have written or replaced: a header of one of
// their sections, or a line of one of their keys.
bool MayBeOwned(std::string_view line) {
    std::string_view s = Trim(line);
    if (!s.empty() && s.front() == '[') {
        size_t close = s.rfind(']');
        if (close != std::string_view::npos) {
            std::string_view name = Trim(s.substr(1, close - 1));
            for (auto section : kSections)
                if (SameName(name, section))
                    return true;
            return false;
        }
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    std::string_view key = Trim(line.substr(0, eq));
    for (auto k : kKeys)
        if (SameName(key, k))
            return true;
    return false;
}

std::vector<std::string> Unowned(const qm::IniDocument& doc) {
    std::vector<std::string> out;
    for (const auto& line : doc.Lines())
        if (!MayBeOwned(line))
            out.push_back(line);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qm::IniDocument input(bytes);

    qm::TEnvOpt opt;
    const auto position = opt.LoadFrom(input);
    if (position && !opt.SaveWinPos)
        Fail("a position came back without SaveWinPos");

    // Change a few options from the input, then write them all into it.
    if (size > 0) {
        opt.HeaderHeight = static_cast<int32_t>(data[0]) - 100;
        opt.AtoZ = (data[size - 1] & 1) != 0;
        opt.FrameColor[1].Strong = static_cast<int32_t>(size * 2654435761u);
    }
    const qm::TWindowPos now{static_cast<int>(size), -static_cast<int>(size)};
    qm::IniDocument written = input;
    opt.SaveTo(written, now);
    const std::string out = written.Serialize();

    const qm::IniDocument reparsed(out);
    if (reparsed.Serialize() != out)
        Fail("a written document does not parse back to itself");
    if (Unowned(reparsed) != Unowned(input))
        Fail("a line the options do not own changed");

    qm::TEnvOpt back;
    auto backPosition = back.LoadFrom(reparsed);
    if (!(back == opt))
        Fail("the options do not read back as written");
    if (opt.SaveWinPos != backPosition.has_value() || (backPosition && !(*backPosition == now)))
        Fail("the window position does not read back as written");

    // Writing only the position leaves the rest of the written file alone.
    qm::IniDocument moved = reparsed;
    opt.SaveWindowPosTo(moved, {1, 2});
    if (Unowned(moved) != Unowned(input))
        Fail("writing the position changed a foreign line");
    if (moved.Lines().size() != reparsed.Lines().size())
        Fail("writing the position added lines");
    return 0;
}
