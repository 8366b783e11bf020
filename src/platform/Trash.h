#pragma once
// The desktop's trash, where a file taken away can be had back. On Linux and the like it is
// the freedesktop.org trash: the home trash for files on its volume, else the trash at the
// top of the file's own volume. A file is never copied to another volume for it: where its
// volume has no trash that can be written, there is none, and the caller deletes as it would
// without one.
#include "platform/Error.h"
#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// A name reserved in a trash for one file. Its description (where the file was, when it was
// taken away) is written first, and only then is the file moved in: the name is the file's
// alone, and a trash never holds a file it cannot tell the origin of.
struct TrashPlace {
    std::string file;  // where the file goes
    std::string info;  // its description, written already
    FileStatus status;  // of the file as it was found, what tells it again (POSIX)
    bool empty() const { return file.empty(); }
};

// One per run: it learns the trash of each volume once.
class Trash {
public:
    Trash();
    ~Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // Told each name before it is claimed, so that it can be noted where a stopped run finds
    // it; false stops the reservation.
    using Announce = std::function<bool(const TrashPlace&)>;
    // A place for the file or link at path in the trash of its volume. False, with why,
    // where there is no such trash or it cannot be written to, and for a read-only file, which
    // is not deleted either.
    bool reserve(const std::string& path, TrashPlace& place, std::string* why = nullptr, const Announce& announce = {});
    // Moves the file into its place; when that fails the place is given up.
    Error moveIn(const std::string& path, const TrashPlace& place);
    // Gives up a place no file was moved into.
    static void release(const TrashPlace& place);
    // The same for a place known by its file alone (a run stopped before the move): the
    // description goes only where it describes original (or is empty, not yet written) and no
    // file stands there.
    static void abandon(const std::string& trashedFile, const std::string& original);
    // Puts the file trashed at trashedFile back at to, never in place of anything there
    // (58), and removes its description. 53 when the trash no longer holds it as the file
    // that was at to.
    static Error restore(const std::string& trashedFile, const std::string& to);
    // The description of the file trashed at trashedFile, and whether it names original.
    static std::string infoOf(const std::string& trashedFile);
    static bool describes(const std::string& trashedFile, const std::string& original);

private:
    struct Bins;
    std::unique_ptr<Bins> bins_;
};

}  // namespace platform
