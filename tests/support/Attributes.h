#pragma once
// Attribute values as a test reads them back. Windows file systems set the archive
// attribute themselves: on every file that is created or written, and under Wine on every
// file whatever was set.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <cstdint>

namespace testsupport {

// What a file that was just created or written carries without anybody setting it.
#ifdef _WIN32
inline constexpr std::uint16_t kArchivedByWrite = platform::AttrArchive;
#else
inline constexpr std::uint16_t kArchivedByWrite = platform::AttrNormal;
#endif

// True where the file system of the temporary directory cannot clear the archive attribute
// (Wine reports it on every regular file). False on Windows and on POSIX.
inline bool archiveAlwaysReported() {
    static const bool always = [] {
        TempDir dir;
        dir.write("probe", "");
        std::uint16_t a = 0;
        return !platform::setAttributes(dir.file("probe"), platform::AttrNormal) &&
               !platform::getAttributes(dir.file("probe"), a) && (a & platform::AttrArchive) != 0;
    }();
    return always;
}

// The attributes a file reads back after it was given these.
inline std::uint16_t readBack(std::uint16_t set) {
    return archiveAlwaysReported() ? static_cast<std::uint16_t>(set | platform::AttrArchive) : set;
}

}  // namespace testsupport
