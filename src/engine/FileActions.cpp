#include "engine/FileActions.h"

#include <algorithm>
#include <tuple>

namespace engine {

using platform::Error;

namespace {
// Open directories at a time: a list may span any number of them, descriptors are fewer.
constexpr std::size_t kOpenDirectories = 64;
}  // namespace

const platform::DirectoryHandle* OpenDirectories::of(const std::string& path, std::string& name) {
    // A run goes from one source directory to one destination: a path in one of the last two
    // found needs no search backwards for its last separator.
    for (const platform::DirectoryHandle* recent : recent_) {
        if (!recent) continue;
        const std::string& prefix = recent->prefix();
        // Directories side by side differ mostly in their last name: its last letter tells
        // them apart before the whole prefix is compared.
        const std::size_t n = prefix.size();
        if (path.size() < n || (n >= 2 && path[n - 2] != prefix[n - 2])) continue;
        if (path.compare(0, n, prefix) == 0 && path.find(platform::kSeparator, n) == std::string::npos) {
            name.assign(path, prefix.size());
            return name.empty() ? nullptr : recent;
        }
    }
    const std::size_t cut = path.find_last_of(platform::kSeparator);
    if (cut == std::string::npos) return nullptr;
    name.assign(path, cut + 1);
    const platform::DirectoryHandle* directory = open(path.substr(0, cut + 1));
    return name.empty() ? nullptr : directory;
}

const platform::DirectoryHandle* OpenDirectories::open(const std::string& prefix) {
    // The last two found need no lookup; as in of, the last letter tells most others apart.
    const std::size_t n = prefix.size();
    for (const platform::DirectoryHandle* recent : recent_)
        if (recent && recent->prefix().size() == n && (n < 2 || recent->prefix()[n - 2] == prefix[n - 2]) &&
            recent->prefix() == prefix)
            return recent;
    auto it = directories_.find(prefix);
    if (it == directories_.end()) {
        // Beyond the limit the path calls answer; a handle once open stays for the run.
        if (directories_.size() >= kOpenDirectories) return nullptr;
        it = directories_.emplace(prefix, platform::DirectoryHandle()).first;
        it->second.open(prefix);  // stays closed when it fails: the path calls report why
    }
    if (!it->second.isOpen()) return nullptr;
    recent_[1] = recent_[0];
    recent_[0] = &it->second;
    return recent_[0];
}

bool DiskActions::listDirectory(const std::string& directory) { return listings_.read(open(directory)); }

const platform::DirectoryHandle* DiskActions::directoryOf(const Place& file) {
    if (file.name.empty()) return nullptr;  // as OpenDirectories::of
    if (file.opened && *file.opened) return *file.opened;
    const platform::DirectoryHandle* directory = directories_.of(file);
    if (file.opened) *file.opened = directory;
    return directory;
}

void DiskActions::moved(const platform::DirectoryHandle& from, const std::string& fromName,
                        const platform::DirectoryHandle& to, const std::string& toName,
                        const platform::EntryStatus* seen) {
    if (listings_.empty()) return;
    Listed entry;
    if (seen) entry = {seen->status.id, true, seen->kind};
    if (Listing* source = listings_.of(&from)) {
        if (const Listed* was = listings_.find(*source, fromName)) {
            if (!seen) entry = *was;
            listings_.put(*source, fromName, nullptr);
        }
    }
    Listing* target = listings_.of(&to);
    if (!target) return;
    // A move to another volume leaves a copy there, a file of its own.
    if (from.identity().device != to.identity().device) entry.id.inode = 0;
    listings_.put(*target, toName, &entry);
}

Error DiskActions::entryKind(const std::string& path, platform::EntryKind& kind) {
    std::string& name = name_;
    return entryKindIn(directoryOf(path, name), name, path, kind);
}

Error DiskActions::entryKind(const Place& file, platform::EntryKind& kind) {
    return entryKindIn(directoryOf(file), file.name, file.path, kind);
}

Error DiskActions::entryKindIn(const platform::DirectoryHandle* directory, const std::string& name,
                               const std::string& path, platform::EntryKind& kind) {
    seenPath_.clear();
    seenIn_ = directory;
    if (!directory) {
        if (Error e = platform::entryKind(path, kind)) return e;
        seen_ = {};
        seen_.kind = kind;
        // Without the mode: getAttributes then goes by path.
        if (!platform::fileStatus(path, seen_.status)) seenPath_ = path;
        return {};
    }
    if (Error e = directory->entry(name, seen_)) return e;
    seenPath_ = path;  // name is its end, as a place's is
    seenNameLength_ = name.size();
    kind = seen_.kind;
    return {};
}

// The entry just seen answers; else the file is asked (by path or by place).
template <typename File>
Error DiskActions::statusOf(const File& file, const std::string& path, platform::FileStatus& status) {
    if (path != seenPath_) {
        platform::EntryKind kind;
        if (Error e = entryKind(file, kind)) return e;
        if (path != seenPath_) return platform::fileStatus(path, status);
    }
    status = seen_.status;
    return {};
}

Error DiskActions::fileStatus(const std::string& path, platform::FileStatus& status) {
    return statusOf(path, path, status);
}

Error DiskActions::fileStatus(const Place& file, platform::FileStatus& status) {
    return statusOf(file, file.path, status);
}

bool DiskActions::taken(const Place& from, const Place& to) {
    const platform::DirectoryHandle* source = directoryOf(from);
    const platform::DirectoryHandle* target = source ? directoryOf(to) : nullptr;
    if (!target) return false;
    if (source->identity() == target->identity() && platform::foldCase(from.name) == platform::foldCase(to.name))
        return false;
    if (Listing* listing = listings_.of(target)) return listings_.find(*listing, to.name) != nullptr;
    return target->holds(to.name);
}

Error DiskActions::openFile(const std::string& path, platform::File::Mode mode, platform::File& file,
                             const platform::FileId* expected) {
    const bool seen = seenAt(path);
    std::string& name = seen ? seenName() : name_;
    const platform::DirectoryHandle* directory = seen ? seenIn_ : directoryOf(path, name);
    if (expected) return directory ? file.open(*directory, name, mode, *expected) : file.open(path, mode, *expected);
    return directory ? file.open(*directory, name, mode) : file.open(path, mode);
}

Error DiskActions::getAttributes(const std::string& path, std::uint16_t& attributes, bool* stored) {
    if (!seenAt(path)) return platform::getAttributes(path, attributes, stored);
    return seenIn_->getAttributes(seenName(), seen_, attributes, stored, &path);
}

Error DiskActions::setAttributes(const std::string& path, std::uint16_t attributes, bool unstored) {
    seenPath_.clear();
    return platform::setAttributes(path, attributes, unstored);
}

Error DiskActions::fileIdentity(const std::string& path, platform::FileId& id) {
    std::string& name = name_;
    const platform::DirectoryHandle* directory = directoryOf(path, name);
    if (!directory) return platform::fileIdentity(path, id);
    // A regular file's identity is the listing's; a link's is what it leads to, asked.
    if (Listing* listing = listings_.of(directory)) {
        const Listed* there = listings_.find(*listing, name);
        if (!there) return platform::makeError(platform::ErrFileNotFound, path);
        if (const platform::FileId* listed = DirectoryListings::identityOf(there)) {
            id = *listed;
            return {};
        }
    }
    return directory->fileIdentity(name, id);
}

Error DiskActions::renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) {
    // The source is mostly the entry just seen: where it is is known.
    const bool seen = seenAt(from);
    std::string& fromName = seen ? seenName() : name_;
    const platform::DirectoryHandle* source = seen ? seenIn_ : directoryOf(from, fromName);
    std::string& toName = otherName_;
    const platform::DirectoryHandle* target = source ? directoryOf(to, toName) : nullptr;
    return renameIn(seen, source, fromName, from, target, toName, to, stranded);
}

Error DiskActions::renameNoReplace(const Place& from, const Place& to, std::string* stranded) {
    const bool seen = seenAt(from.path);
    const platform::DirectoryHandle* source = seen ? seenIn_ : directoryOf(from);
    const platform::DirectoryHandle* target = source ? directoryOf(to) : nullptr;
    return renameIn(seen, source, from.name, from.path, target, to.name, to.path, stranded);
}

// source and target: the directories of the two names; either nullptr: by path. seen: the
// source is the entry seen last.
Error DiskActions::renameIn(bool seen, const platform::DirectoryHandle* source, const std::string& fromName,
                            const std::string& from, const platform::DirectoryHandle* target,
                            const std::string& toName, const std::string& to, std::string* stranded) {
    seenPath_.clear();
    if (!target) return platform::renameNoReplace(from, to, stranded);
    if (Error e = source->renameNoReplace(fromName, *target, toName, stranded)) return e;
    moved(*source, fromName, *target, toName, seen ? &seen_ : nullptr);
    return {};
}

Error DiskActions::replaceFile(const std::string& from, const std::string& to) {
    seenPath_.clear();
    std::string& fromName = name_;
    std::string& toName = otherName_;
    const platform::DirectoryHandle* source = directoryOf(from, fromName);
    const platform::DirectoryHandle* target = source ? directoryOf(to, toName) : nullptr;
    if (!target) return platform::replaceFile(from, to);
    if (Error e = source->replaceFile(fromName, *target, toName)) return e;
    moved(*source, fromName, *target, toName, nullptr);
    return {};
}

PretendedActions::PretendedActions(std::size_t files) {
    // Each file: its own name and its new one.
    names_.reserve(2 * files);
}

const std::string& PretendedActions::key(const std::string& path, std::string& folded) {
    const std::string_view directory(path.data(), path.rfind(platform::kSeparator) + 1);
    auto it = std::find_if(directories_.begin(), directories_.end(),
                           [&](const Directory& d) { return d.path == directory; });
    if (it == directories_.end()) {
        // A list from many directories keeps the last few at hand.
        if (directories_.size() >= 8) directories_.erase(directories_.begin());
        directories_.push_back({std::string(directory), platform::ignoresCase(std::string(directory))});
        it = directories_.end() - 1;
    }
    if (!it->ignoresCase) return path;
    folded = platform::foldCase(path);
    return folded;
}

PretendedActions::Name& PretendedActions::name(const std::string& path) {
    // A file's steps ask for its name and its new one, in turn, several times over.
    for (Recent& r : recent_)
        if (r.name && path == r.path) return *r.name;
    Recent& older = recent_[recentNext_];
    recentNext_ ^= 1;
    older.path = path;
    older.name = &lookUp(path);
    return *older.name;
}

PretendedActions::Name& PretendedActions::lookUp(const std::string& path) {
    std::string folded;
    const std::string& k = key(path, folded);
    auto it = names_.find(std::string_view(k));
    if (it == names_.end())
        it = names_.emplace(std::piecewise_construct, std::forward_as_tuple(std::string_view(k)), std::forward_as_tuple())
                 .first;
    return it->second;
}

const std::string* PretendedActions::resolve(const std::string& path, platform::EntryKind* kind) {
    return resolve(name(path), path, kind);
}

const std::string* PretendedActions::resolve(Name& n, const std::string& path, platform::EntryKind* kind) {
    const Name* there = &n;
    if (n.changed) {
        there = n.holds;
    } else if (!n.looked) {
        platform::EntryKind k;
        if (onDisk(path, k)) n.disk = k;
        n.looked = true;
    }
    if (!there || !there->disk) return nullptr;
    if (kind) *kind = *there->disk;
    return there == &n && !n.changed ? &path : &there->spelled;
}

bool PretendedActions::listDirectory(const std::string& directory) { return listings_.read(open_.open(directory)); }

bool PretendedActions::onDisk(const std::string& path, platform::EntryKind& kind) {
    const platform::DirectoryHandle* directory = open_.of(path, inDirectory_);
    if (!directory) return platform::entryThere(path, kind);
    if (DirectoryListings::Listing* listing = listings_.of(directory)) {
        const DirectoryListings::Listed* there = listings_.find(*listing, inDirectory_);
        if (!there) return false;
        if (there->kindKnown) {
            kind = there->kind;
            return true;
        }
    }
    platform::EntryStatus entry;
    if (!directory->lookUp(inDirectory_, entry)) return false;
    kind = entry.kind;
    seenPath_ = path;
    seen_ = entry.status;
    return true;
}

void PretendedActions::move(const std::string& real, Name& f, Name& t) {
    Name* origin = f.changed ? f.holds : &f;
    if (origin == &f) f.spelled = real;
    f.changed = true;
    f.holds = nullptr;
    t.changed = true;
    t.holds = origin;
}

Error PretendedActions::getAttributes(const std::string& path, std::uint16_t& attributes, bool* stored) {
    if (!resolve(path)) return platform::makeError(platform::ErrFileNotFound, path);
    attributes = platform::AttrNormal;
    if (stored) *stored = true;
    return {};
}

Error PretendedActions::setAttributes(const std::string& path, std::uint16_t, bool) {
    if (!resolve(path)) return platform::makeError(platform::ErrFileNotFound, path);
    return {};
}

Error PretendedActions::fileIdentity(const std::string& path, platform::FileId& id) {
    const std::string* real = resolve(path);
    if (!real) return platform::makeError(platform::ErrFileNotFound, path);
    const platform::DirectoryHandle* directory = open_.of(*real, inDirectory_);
    if (!directory) return platform::fileIdentity(*real, id);
    if (DirectoryListings::Listing* listing = listings_.of(directory)) {
        if (const platform::FileId* listed = DirectoryListings::identityOf(listings_.find(*listing, inDirectory_))) {
            id = *listed;
            return {};
        }
    }
    return directory->fileIdentity(inDirectory_, id);
}

Error PretendedActions::entryKind(const std::string& path, platform::EntryKind& kind) {
    if (!resolve(path, &kind)) return platform::makeError(platform::ErrFileNotFound, path);
    return {};
}

Error PretendedActions::fileStatus(const std::string& path, platform::FileStatus& status) {
    const std::string* real = resolve(path);
    if (!real) return platform::makeError(platform::ErrFileNotFound, path);
    // Mostly the file just looked at: the disk told its status already.
    if (*real == seenPath_) {
        status = seen_;
        return {};
    }
    const platform::DirectoryHandle* directory = open_.of(*real, inDirectory_);
    if (!directory) return platform::fileStatus(*real, status);
    platform::EntryStatus entry;
    if (Error e = directory->entry(inDirectory_, entry)) return e;
    status = entry.status;
    return {};
}

bool PretendedActions::taken(const Place& from, const Place& to) {
    Name& f = name(from.path);
    Name& t = name(to.path);
    return &f != &t && resolve(t, to.path, nullptr) != nullptr;
}

Error PretendedActions::openFile(const std::string& path, platform::File::Mode, platform::File&,
                                  const platform::FileId*) {
    return platform::makeError(platform::ErrPathFileAccess, path);
}

Error PretendedActions::renameNoReplace(const std::string& from, const std::string& to, std::string*) {
    Name& f = name(from);
    Name& t = name(to);
    const std::string* real = resolve(f, from, nullptr);
    if (!real) return platform::makeError(platform::ErrFileNotFound, from);
    // Another spelling of the same name, where names ignore case, is the file itself.
    if (&f != &t && resolve(t, to, nullptr)) return platform::makeError(platform::ErrFileExists, to);
    move(*real, f, t);
    return {};
}

Error PretendedActions::replaceFile(const std::string& from, const std::string& to) {
    Name& f = name(from);
    Name& t = name(to);
    const std::string* real = resolve(f, from, nullptr);
    if (!real) return platform::makeError(platform::ErrFileNotFound, from);
    // Refused as the disk would refuse it: a directory, or a read-only file.
    platform::EntryKind kind = platform::EntryKind::RegularFile;
    if (const std::string* there = resolve(t, to, &kind)) {
        std::uint16_t attributes = 0;
        if (kind == platform::EntryKind::Directory) return platform::makeError(platform::ErrPathFileAccess, to);
        if (!platform::getAttributes(*there, attributes) && (attributes & platform::AttrReadOnly) != 0)
            return platform::makeError(platform::ErrPathFileAccess, to);
    }
    move(*real, f, t);
    return {};
}

}  // namespace engine
