#include "engine/FileActions.h"

namespace engine {

using platform::Error;

namespace {
// Open directories at a time: a list may span any number of them, descriptors are fewer.
constexpr std::size_t kOpenDirectories = 64;
}  // namespace

const platform::DirectoryHandle* DiskActions::directoryOf(const std::string& path, std::string& name) {
    const std::size_t cut = path.find_last_of(platform::kSeparator);
    if (cut == std::string::npos) return nullptr;
    name = path.substr(cut + 1);
    const std::string prefix = path.substr(0, cut + 1);
    auto it = directories_.find(prefix);
    if (it == directories_.end()) {
        // Beyond the limit the path calls answer; a handle once open stays for the run.
        if (directories_.size() >= kOpenDirectories) return nullptr;
        it = directories_.emplace(prefix, platform::DirectoryHandle()).first;
        it->second.open(prefix);  // stays closed when it fails: the path calls report why
    }
    return it->second.isOpen() && !name.empty() ? &it->second : nullptr;
}

Error DiskActions::entryKind(const std::string& path, platform::EntryKind& kind) {
    seenPath_.clear();
    std::string name;
    const platform::DirectoryHandle* directory = directoryOf(path, name);
    if (!directory) {
        if (Error e = platform::entryKind(path, kind)) return e;
        seen_ = {};
        seen_.kind = kind;
        // Without the mode: getAttributes then goes by path.
        if (!platform::fileStatus(path, seen_.status)) seenPath_ = path;
        return {};
    }
    if (Error e = directory->entry(name, seen_)) return e;
    seenPath_ = path;
    kind = seen_.kind;
    return {};
}

Error DiskActions::fileStatus(const std::string& path, platform::FileStatus& status) {
    if (path != seenPath_) {
        platform::EntryKind kind;
        if (Error e = entryKind(path, kind)) return e;
        if (path != seenPath_) return platform::fileStatus(path, status);
    }
    status = seen_.status;
    return {};
}

Error DiskActions::openFile(const std::string& path, platform::File::Mode mode, platform::File& file) {
    std::string name;
    const platform::DirectoryHandle* directory = directoryOf(path, name);
    return directory ? file.open(*directory, name, mode) : file.open(path, mode);
}

Error DiskActions::getAttributes(const std::string& path, std::uint16_t& attributes) {
    std::string name;
    const platform::DirectoryHandle* directory = path == seenPath_ ? directoryOf(path, name) : nullptr;
    if (!directory) return platform::getAttributes(path, attributes);
    return directory->getAttributes(name, seen_, attributes);
}

Error DiskActions::setAttributes(const std::string& path, std::uint16_t attributes) {
    seenPath_.clear();
    return platform::setAttributes(path, attributes);
}

Error DiskActions::fileIdentity(const std::string& path, platform::FileId& id) {
    std::string name;
    const platform::DirectoryHandle* directory = directoryOf(path, name);
    return directory ? directory->fileIdentity(name, id) : platform::fileIdentity(path, id);
}

Error DiskActions::renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) {
    seenPath_.clear();
    std::string fromName, toName;
    const platform::DirectoryHandle* source = directoryOf(from, fromName);
    const platform::DirectoryHandle* target = source ? directoryOf(to, toName) : nullptr;
    if (!target) return platform::renameNoReplace(from, to, stranded);
    return source->renameNoReplace(fromName, *target, toName, stranded);
}

Error DiskActions::replaceFile(const std::string& from, const std::string& to) {
    seenPath_.clear();
    std::string fromName, toName;
    const platform::DirectoryHandle* source = directoryOf(from, fromName);
    const platform::DirectoryHandle* target = source ? directoryOf(to, toName) : nullptr;
    if (!target) return platform::replaceFile(from, to);
    return source->replaceFile(fromName, *target, toName);
}

std::string PretendedActions::key(const std::string& path) {
    const std::string directory = path.substr(0, path.find_last_of(platform::kSeparator) + 1);
    const auto [it, added] = ignoresCase_.try_emplace(directory, false);
    if (added) it->second = platform::ignoresCase(directory);
    return it->second ? platform::foldCase(path) : path;
}

std::optional<platform::EntryKind> PretendedActions::onDisk(const std::string& path) {
    const auto [it, added] = onDisk_.try_emplace(path);
    if (added) {
        platform::EntryKind kind;
        if (!platform::entryKind(path, kind)) it->second = kind;
    }
    return it->second;
}

std::optional<std::string> PretendedActions::resolve(const std::string& path) {
    const auto it = changed_.find(key(path));
    const std::optional<std::string> real = it == changed_.end() ? std::optional<std::string>(path) : it->second;
    if (!real || !onDisk(*real)) return std::nullopt;
    return real;
}

Error PretendedActions::getAttributes(const std::string& path, std::uint16_t& attributes) {
    if (!resolve(path)) return platform::makeError(platform::ErrFileNotFound, path);
    attributes = platform::AttrNormal;
    return {};
}

Error PretendedActions::setAttributes(const std::string& path, std::uint16_t) {
    if (!resolve(path)) return platform::makeError(platform::ErrFileNotFound, path);
    return {};
}

Error PretendedActions::fileIdentity(const std::string& path, platform::FileId& id) {
    const std::optional<std::string> real = resolve(path);
    if (!real) return platform::makeError(platform::ErrFileNotFound, path);
    return platform::fileIdentity(*real, id);
}

Error PretendedActions::entryKind(const std::string& path, platform::EntryKind& kind) {
    const std::optional<std::string> real = resolve(path);
    if (!real) return platform::makeError(platform::ErrFileNotFound, path);
    kind = *onDisk(*real);
    return {};
}

Error PretendedActions::fileStatus(const std::string& path, platform::FileStatus& status) {
    const std::optional<std::string> real = resolve(path);
    if (!real) return platform::makeError(platform::ErrFileNotFound, path);
    return platform::fileStatus(*real, status);
}

Error PretendedActions::openFile(const std::string& path, platform::File::Mode, platform::File&) {
    return platform::makeError(platform::ErrPathFileAccess, path);
}

Error PretendedActions::renameNoReplace(const std::string& from, const std::string& to, std::string*) {
    const std::optional<std::string> real = resolve(from);
    if (!real) return platform::makeError(platform::ErrFileNotFound, from);
    const std::string fromKey = key(from), toKey = key(to);
    // Another spelling of the same name, where names ignore case, is the file itself.
    if (fromKey != toKey && resolve(to)) return platform::makeError(platform::ErrFileExists, to);
    changed_[fromKey] = std::nullopt;
    changed_[toKey] = *real;
    return {};
}

Error PretendedActions::replaceFile(const std::string& from, const std::string& to) {
    const std::optional<std::string> real = resolve(from);
    if (!real) return platform::makeError(platform::ErrFileNotFound, from);
    // Refused as the disk would refuse it: a directory, or a read-only file.
    if (const std::optional<std::string> there = resolve(to)) {
        std::uint16_t attributes = 0;
        if (onDisk(*there) == platform::EntryKind::Directory) return platform::makeError(platform::ErrPathFileAccess, to);
        if (!platform::getAttributes(*there, attributes) && (attributes & platform::AttrReadOnly) != 0)
            return platform::makeError(platform::ErrPathFileAccess, to);
    }
    changed_[key(from)] = std::nullopt;
    changed_[key(to)] = *real;
    return {};
}

}  // namespace engine
