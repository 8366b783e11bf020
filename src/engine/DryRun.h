#pragma once
// What GO would do with every file of the list: found by the very steps GO runs, over what
// the disk holds, with nothing written.
#include <string>
#include <vector>

namespace engine {

struct PlannedFile {
    std::string name;         // as listed
    std::string directory;    // as listed (stored form)
    std::string newName;      // name, dot and extension GO would give it; empty when none is made
    bool renamed = false;     // false: it keeps its name and place
    std::string note;         // empty when all is well; else what GO would do or refuse, as its report says
    std::string tags;         // the tags "Change ID3" would write: "ID3v1", "ID3v1 and ID3v2"; empty: none
};

struct DryRunResult {
    std::string refusal;                // GO would refuse the run with this message, touching nothing
    std::string destination;            // where the files go (stored form)
    std::vector<std::string> warnings;  // report lines about the run as a whole
    std::vector<PlannedFile> files;     // in list order
    int renamed = 0;
    bool cancelled = false;             // stopped early: files holds the ones looked at
};

}  // namespace engine
