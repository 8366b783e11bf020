#pragma once
// A directory of more files than a list holds, for the tests of that limit: big/ holds the
// empty files f00000.mp3 to f32767.mp3, small/ beside it s1.mp3 and s2.mp3. The test runner
// makes it before the test programs start and names it in BRINDLEMOXEL_MANY_FILES: under Wine
// every file made costs a look through its whole directory for a name that differs in letter
// case only, and 32768 files took minutes. Without the variable it is made here, once. The
// tests only list it.
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace testsupport {

inline const std::filesystem::path& manyFiles() {
    static std::unique_ptr<TempDir> made;
    static const std::filesystem::path dir = [] {
        if (const char* given = std::getenv("BRINDLEMOXEL_MANY_FILES"); given && *given)
            return std::filesystem::path(given);
        made = std::make_unique<TempDir>();
        made->mkdir("big");
        for (int i = 0; i < 32768; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.mp3", i);
            std::ofstream(made->path() / "big" / name);
        }
        made->write("small/s1.mp3", "x");
        made->write("small/s2.mp3", "x");
        return made->path();
    }();
    return dir;
}

}  // namespace testsupport
