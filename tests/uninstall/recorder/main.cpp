// Writes how it was started into $BRINDLEMOXEL_RECORD_DIR/<own name>.txt: the show state it
// was given (-1: none), then one line per argument. The file appears complete or not at all.
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* dir = std::getenv("BRINDLEMOXEL_RECORD_DIR");
    if (!dir || !*dir) return 2;
    const std::string base = std::string(dir) + "/" + platform::programName();
    {
        std::ofstream out(base + ".tmp", std::ios::binary);
        out << "show " << platform::startupShowState() << "\n";
        for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
        if (!out.flush()) return 3;
    }
    return std::rename((base + ".tmp").c_str(), (base + ".txt").c_str()) == 0 ? 0 : 4;
}
