#pragma once
// Everything a run reads from the window, one field per control under the control's name.
// Index 0..4 of the per-part arrays = First, Second, Middle, Fourth, Last part.
#include "id3/modCode.h"
#include "platform/Files.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {

inline constexpr int kPartCount = 5;

template <typename T>
using PerPart = std::array<T, kPartCount>;

struct RenameOptions : id3::TagChangeOptions {
    PerPart<int> chkUse{0, 0, 0, 0, 0};
    PerPart<bool> optText{true, true, true, true, true};
    PerPart<bool> optNumbers{};
    PerPart<bool> optID3{};
    PerPart<bool> optOld{};
    PerPart<std::string> txtText{};
    PerPart<std::string> txtStart{};
    PerPart<std::string> lblIncr{"1", "1", "1", "1", "1"};
    PerPart<bool> optAscending{true, true, true, true, true};
    PerPart<bool> optDescending{};
    PerPart<bool> optID3Title{true, true, true, true, true};
    PerPart<bool> optID3Artist{};
    PerPart<bool> optID3Album{};
    PerPart<bool> optID3Comment{};
    PerPart<bool> optID3Genre{};
    PerPart<bool> optID3Track{};
    PerPart<bool> optID3Year{};

    std::string txtID3Separator;
    int chkID3SafeNames = 1;  // tag text is made fit for file names (FitForFileName)
    bool optExtOld = true;
    bool optExtNew = false;
    std::string txtNewExt;
    int chkReplace = 0;
    std::string txtReplaceSource;
    std::string txtReplaceWith;
    bool optExistingLeave = true;
    bool optExistingKill = false;
    bool optExistingRename = false;
    std::string cboExt = ".old";
    bool optAtribKeep = true;
    bool optAtribChange = false;
    int chkAtribReadOnly = 0;
    int chkAtribHidden = 0;
    int chkAtribSystem = 0;
    int chkAtribArchive = 0;
    bool optID3Keep = true;
    bool optID3Change = false;
    // "Change ID3" writes the ID3v1 tag alone, or also the ID3v2 tag the file has.
    bool optID3WriteV1 = false;
    bool optID3WriteV2 = true;
    // Path of the destination browser: no trailing separator except at a root.
    std::string dirDest;

    const id3::TagChangeOptions& tagChanges() const { return *this; }
};

// The attributes "Change To" gives a file.
inline std::uint16_t ChosenAttributes(const RenameOptions& o) {
    std::uint16_t chosen = 0;
    if (o.chkAtribArchive == 1) chosen += platform::AttrArchive;
    if (o.chkAtribSystem == 1) chosen += platform::AttrSystem;
    if (o.chkAtribHidden == 1) chosen += platform::AttrHidden;
    if (o.chkAtribReadOnly == 1) chosen += platform::AttrReadOnly;
    return chosen;
}

}  // namespace engine
