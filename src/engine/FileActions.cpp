#include "engine/FileActions.h"

namespace engine {

using platform::Error;

Error DiskActions::getAttributes(const std::string& path, std::uint16_t& attributes) {
    return platform::getAttributes(path, attributes);
}
Error DiskActions::setAttributes(const std::string& path, std::uint16_t attributes) {
    return platform::setAttributes(path, attributes);
}
Error DiskActions::fileIdentity(const std::string& path, platform::FileId& id) {
    return platform::fileIdentity(path, id);
}
Error DiskActions::entryKind(const std::string& path, platform::EntryKind& kind) {
    return platform::entryKind(path, kind);
}
Error DiskActions::renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) {
    return platform::renameNoReplace(from, to, stranded);
}
Error DiskActions::replaceFile(const std::string& from, const std::string& to) {
    return platform::replaceFile(from, to);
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
