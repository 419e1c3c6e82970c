/*
 * Fills the program's options with defaults and moves them between the fields and an INI document.
 * One table of switches drives defaulting, loading and saving, and the frame constants serve both
 * as defaults and as fallbacks, so a missing key loads as the value a new object has. The methods
 * that take a path wrap those that take a document: saving first reads the file, changes its own
 * keys in that document and writes the whole back, which keeps lines that belong to others.
 */
#include "settings/envopt.h"

#include "settings/inifile.h"

#include <string>

namespace qm {

namespace {

constexpr const char* kFrameSection = "Frame Format Config";
constexpr const char* kActionSection = "Action Config";
constexpr const char* kHtmlSection = "Html Config";
constexpr const char* kWindowSection = "Window Position";

// A switch of the file: its section, key, field and built-in default, in file order.
struct Switch {
    const char* section;
    const char* key;
    bool TEnvOpt::*field;
    bool fallback;
};

// A row here is enough for a switch to be defaulted, loaded and saved; a switch without a row
// would stay uninitialised after construction. Row order decides the order in which missing keys
// are appended to a section.
constexpr Switch kSwitches[] = {
    {kActionSection, "OpenBrowser", &TEnvOpt::OpenBrowser, true},
    {kActionSection, "VerifySave", &TEnvOpt::VerifySave, false},
    {kActionSection, "SaveWinPos", &TEnvOpt::SaveWinPos, false},
    {kActionSection, "AutoDualLink", &TEnvOpt::AutoDualLink, true},
    {kActionSection, "RelatedClickAdd", &TEnvOpt::RelatedClickAdd, true},
    {kHtmlSection, "EachIndex", &TEnvOpt::EachIndex, false},
    {kHtmlSection, "ShowLastModified", &TEnvOpt::ShowLastModified, true},
    {kHtmlSection, "ShowNullLabel", &TEnvOpt::ShowNullLabel, true},
    {kHtmlSection, "AtoZ", &TEnvOpt::AtoZ, false},
    {kHtmlSection, "AtoN", &TEnvOpt::AtoN, false},
    {kHtmlSection, "SpellNameLabel", &TEnvOpt::SpellNameLabel, false},
    {kHtmlSection, "NotShowReading", &TEnvOpt::NotShowReading, false},
    {kHtmlSection, "NotShowSpell", &TEnvOpt::NotShowSpell, false},
    {kHtmlSection, "TeleTypeIndex", &TEnvOpt::TeleTypeIndex, false},
};

constexpr bool kAllFrameSame = true;
constexpr int32_t kHeaderHeight = 20;
constexpr int32_t kTermlistWidth = 20;

// Indexed like FrameColor, so both must keep the same length and order.
const char* const kFrameSuffixes[3] = {"0", "1", "2"};

} // namespace

TEnvOpt::TEnvOpt() {
    SetFrameDefaults();
    SetOptionDefaults();
}

void TEnvOpt::SetFrameDefaults() {
    AllFrameSame = kAllFrameSame;
    HeaderHeight = kHeaderHeight;
    TermlistWidth = kTermlistWidth;
    for (auto& frame : FrameColor)
        frame.SetDefaults();
}

void TEnvOpt::SetOptionDefaults() {
    for (const auto& s : kSwitches)
        this->*s.field = s.fallback;
}

// The fallbacks passed here are built-in defaults, not the fields' present values, so a key
// missing from the file resets its option.
std::optional<TWindowPos> TEnvOpt::LoadFrom(const IniDocument& ini) {
    AllFrameSame = ini.ReadBool(kFrameSection, "AllFrameSame", kAllFrameSame);
    HeaderHeight = ini.ReadInteger(kFrameSection, "HeaderHeight", kHeaderHeight);
    TermlistWidth = ini.ReadInteger(kFrameSection, "TermlistWidth", kTermlistWidth);
    for (size_t i = 0; i < FrameColor.size(); ++i)
        FrameColor[i].LoadFromIni(ini, kFrameSuffixes[i]);
    for (const auto& s : kSwitches)
        this->*s.field = ini.ReadBool(s.section, s.key, s.fallback);
    // Has to follow the loop above, which sets SaveWinPos from the file.
    if (!SaveWinPos)
        return std::nullopt;
    return ReadWindowPos(ini);
}

TWindowPos TEnvOpt::ReadWindowPos(const IniDocument& ini) {
    TWindowPos pos;
    pos.Top = ini.ReadInteger(kWindowSection, "Top", 0);
    pos.Left = ini.ReadInteger(kWindowSection, "Left", 0);
    return pos;
}

void TEnvOpt::SaveTo(IniDocument& ini, TWindowPos current) const {
    ini.WriteBool(kFrameSection, "AllFrameSame", AllFrameSame);
    ini.WriteInteger(kFrameSection, "HeaderHeight", HeaderHeight);
    ini.WriteInteger(kFrameSection, "TermlistWidth", TermlistWidth);
    for (size_t i = 0; i < FrameColor.size(); ++i)
        FrameColor[i].SaveToIni(ini, kFrameSuffixes[i]);
    for (const auto& s : kSwitches)
        ini.WriteBool(s.section, s.key, this->*s.field);
    // Written even when SaveWinPos is false; LoadFrom then ignores it, while ReadWindowPos still
    // returns it.
    SaveWindowPosTo(ini, current);
}

void TEnvOpt::SaveWindowPosTo(IniDocument& ini, TWindowPos current) const {
    ini.WriteInteger(kWindowSection, "Top", current.Top);
    ini.WriteInteger(kWindowSection, "Left", current.Left);
}

std::optional<TWindowPos> TEnvOpt::LoadFromIni(const std::filesystem::path& path) {
    return LoadFrom(ReadIniFile(path));
}

void TEnvOpt::SaveToIni(TWindowPos current, const std::filesystem::path& path) const {
    IniDocument ini = ReadIniFile(path);
    SaveTo(ini, current);
    WriteIniFile(ini, path);
}

void TEnvOpt::SaveWindowPos(TWindowPos current, const std::filesystem::path& path) const {
    // Starts from the file as it is now, so options changed in this object but not yet saved are
    // not written along with the position.
    IniDocument ini = ReadIniFile(path);
    SaveWindowPosTo(ini, current);
    WriteIniFile(ini, path);
}

} // namespace qm
