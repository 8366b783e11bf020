#pragma once
// What the drive selectors offer: on Windows the drive letters ("c: [System]"), elsewhere the
// mounted real file systems, each named by its mount point and label ("/ [label]").
#include <map>
#include <string>
#include <vector>

namespace platform {

struct Volume {
    std::string mountPoint;  // no trailing separator except at a root ("/", "C:\")
    std::string label;       // the file system's label, else its type (Windows: else empty)
    bool operator==(const Volume&) const = default;
};

// The mounted volumes, the root first, the rest sorted by mount point; on Windows the drives
// by letter.
std::vector<Volume> mountedVolumes();

// The volumes that mountinfo text (the format of /proc/self/mountinfo) describes, without
// pseudo file systems (POSIX only). labels maps "major:minor" or a device path to a label.
std::vector<Volume> volumesFromMountInfo(const std::string& mountInfo,
                                         const std::map<std::string, std::string>& labels);

// The text a drive selector shows and the settings keep: "/media/usb [MUSIC]".
std::string volumeText(const Volume& volume);
// The volume a shown or saved text names, matched by its mount point or drive letter; -1 when
// none does.
int findVolume(const std::vector<Volume>& volumes, const std::string& text);
// The volume holding a path (the longest mount point that contains it); -1 when none does.
int volumeOf(const std::vector<Volume>& volumes, const std::string& path);

}  // namespace platform
