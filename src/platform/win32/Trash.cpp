#include "platform/Trash.h"

namespace platform {

// No trash here. The shell moves a file into the Recycle Bin under a name of its own choosing,
// told only afterwards, so the place cannot be noted for Undo before the move; and putting an
// item back is reached only through its menu, whose result says nothing of whether the file
// came back (under Wine it reports success with the old name taken, or with the item left
// where it was). The caller deletes as it would without a trash.
struct Trash::Bins {};

Trash::Trash() = default;
Trash::~Trash() = default;

bool Trash::reserve(const std::string& path, TrashPlace& place, std::string* why, const Announce&) {
    place = {};
    if (why) *why = "no trash is used on Windows for " + path;
    return false;
}

Error Trash::moveIn(const std::string& path, const TrashPlace&) { return makeError(ErrPathFileAccess, path); }

void Trash::release(const TrashPlace&) {}

void Trash::abandon(const std::string&, const std::string&) {}

Error Trash::restore(const std::string& trashedFile, const std::string&) {
    return makeError(ErrFileNotFound, trashedFile);
}

std::string Trash::infoOf(const std::string&) { return {}; }

bool Trash::describes(const std::string&, const std::string&) { return false; }

}  // namespace platform
