// TEnvOpt: the program's options (frame sizes, the colours of the three
// frames, behaviour and publishing switches) and their settings file.
//
// The file has seven sections and 34 keys, every value a decimal integer
// (switches 1 or 0, colours 0x00BBGGRR in decimal):
//   [Frame Format Config]    AllFrameSame HeaderHeight TermlistWidth
//   [Html Frame Color0..2]   Strong Text Link Vlink Bgcolor   (header, list, body frame)
//   [Action Config]          OpenBrowser VerifySave SaveWinPos AutoDualLink RelatedClickAdd
//   [Html Config]            EachIndex ShowLastModified ShowNullLabel AtoZ AtoN
//                            SpellNameLabel NotShowReading NotShowSpell TeleTypeIndex
//   [Window Position]        Top Left
// Each file operation reads the file, applies all its keys in this order and
// writes it back once, atomically: a failed write leaves the file as it was.
#pragma once

#include "settings/htmlbody.h"
#include "settings/settingspath.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qm {

class IniDocument;

// The main window's position in screen pixels, carried in and out of the file
// so that settings need nothing of the GUI.
struct TWindowPos {
    int Top = 0;
    int Left = 0;
    bool operator==(const TWindowPos&) const = default;
};

class TEnvOpt {
public:
    bool AllFrameSame;
    int32_t HeaderHeight;  // percent of the window's height
    int32_t TermlistWidth; // percent of the window's width
    // 0 the header frame, 1 the list frame, 2 the body frame.
    std::array<THtmlBody, 3> FrameColor;
    bool OpenBrowser;
    bool VerifySave;
    bool SaveWinPos;
    bool AutoDualLink;
    bool RelatedClickAdd;
    bool EachIndex; // kept and carried through the options dialog; nothing acts on it
    bool ShowLastModified;
    bool ShowNullLabel;
    bool AtoZ;
    bool AtoN;
    bool SpellNameLabel;
    bool NotShowReading;
    bool NotShowSpell;
    bool TeleTypeIndex;

    TEnvOpt();

    // AllFrameSame, the frame sizes and the three colour schemes.
    void SetFrameDefaults();
    // The fourteen switches from OpenBrowser to TeleTypeIndex.
    void SetOptionDefaults();

    // Reads every option (a missing file reads as all defaults). Returns the
    // saved window position, Top read before Left, only when SaveWinPos was read true.
    std::optional<TWindowPos> LoadFromIni(const std::filesystem::path& path = SettingsFileName());
    // Writes every option and the window's current position.
    void SaveToIni(TWindowPos current,
                   const std::filesystem::path& path = SettingsFileName()) const;
    // Writes only Top and Left, whatever SaveWinPos says.
    void SaveWindowPos(TWindowPos current,
                       const std::filesystem::path& path = SettingsFileName()) const;

    // The saved position, whatever SaveWinPos says (Top and Left default 0).
    static TWindowPos ReadWindowPos(const IniDocument& ini);

    // The same on a document in memory.
    std::optional<TWindowPos> LoadFrom(const IniDocument& ini);
    void SaveTo(IniDocument& ini, TWindowPos current) const;
    void SaveWindowPosTo(IniDocument& ini, TWindowPos current) const;

    bool operator==(const TEnvOpt&) const = default;
};

} // namespace qm
