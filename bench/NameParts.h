#pragma once
// The name parts the benchmark programs build their runs from, one setter per kind of part.
#include "engine/RenameOptions.h"

#include <string>

namespace bench {

inline void useText(engine::RenameOptions& o, int part, const std::string& text) {
    o.chkUse[part] = 1;
    o.txtText[part] = text;
}

// A running number from 1, step 1, ascending.
inline void useCounter(engine::RenameOptions& o, int part) {
    o.chkUse[part] = 1;
    o.optText[part] = false;
    o.optNumbers[part] = true;
    o.txtStart[part] = "1";
    o.lblIncr[part] = "1";
}

inline void useOldName(engine::RenameOptions& o, int part) {
    o.chkUse[part] = 1;
    o.optText[part] = false;
    o.optOld[part] = true;
}

inline void useArtist(engine::RenameOptions& o, int part) {
    o.chkUse[part] = 1;
    o.optText[part] = false;
    o.optID3[part] = true;
    o.optID3Title[part] = false;
    o.optID3Artist[part] = true;
}

}  // namespace bench
