#pragma once
// What the steps of a run do to files and ask of them. GO acts on the disk; the dry run only
// pretends, over what the disk holds, so that it meets a taken name, a file of the run in the
// way or a vanished file exactly where GO would.
#include "engine/DirectoryListings.h"
#include "platform/DirectoryHandle.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace engine {

class FileActions {
public:
    // A file by its directory (stored form) and its plain name there, with the two joined:
    // the run has all three at hand, so the disk's calls need not split the path again.
    struct Place {
        const std::string& directory;
        const std::string& name;
        const std::string& path;
        // Where the caller keeps the directory's open handle for a run of files there (null
        // until the disk's first call on one of them fills it in): the calls after that take
        // it from here instead of looking the directory up by its path. nullptr: not kept.
        const platform::DirectoryHandle** opened = nullptr;
    };

    virtual ~FileActions() = default;
    // True: nothing is changed on disk (the dry run).
    virtual bool pretends() const = 0;
    // stored and unstored as platform::File takes them.
    virtual platform::Error getAttributes(const std::string& path, std::uint16_t& attributes,
                                          bool* stored = nullptr) = 0;
    virtual platform::Error setAttributes(const std::string& path, std::uint16_t attributes,
                                          bool unstored = false) = 0;
    virtual platform::Error fileIdentity(const std::string& path, platform::FileId& id) = 0;
    virtual platform::Error entryKind(const std::string& path, platform::EntryKind& kind) = 0;
    virtual platform::Error fileStatus(const std::string& path, platform::FileStatus& status) = 0;
    // The same by place; by its path where nothing is gained.
    virtual platform::Error entryKind(const Place& file, platform::EntryKind& kind) {
        return entryKind(file.path, kind);
    }
    virtual platform::Error fileStatus(const Place& file, platform::FileStatus& status) {
        return fileStatus(file.path, status);
    }
    // Whether another entry than from's holds the name to. False where that cannot be told
    // without trying: two spellings of one name in one directory may be one entry.
    virtual bool taken(const Place& from, const Place& to) = 0;
    // Opens the file for its tag; the dry run opens nothing and reads by path. With expected,
    // only the file of that identity, never through a link (see platform::File::open).
    virtual platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file,
                                     const platform::FileId* expected = nullptr) = 0;
    virtual platform::Error renameNoReplace(const std::string& from, const std::string& to,
                                            std::string* stranded = nullptr) = 0;
    virtual platform::Error renameNoReplace(const Place& from, const Place& to, std::string* stranded = nullptr) {
        return renameNoReplace(from.path, to.path, stranded);
    }
    virtual platform::Error replaceFile(const std::string& from, const std::string& to) = 0;
    // Reads a directory (stored form) once, so that whether its names are taken, and the
    // identity of the files listed in it, are answered from memory from then on, with the
    // run's own renames kept in. False where it is not: the questions go to the disk.
    virtual bool listDirectory(const std::string& directory) = 0;
};

// Every directory a run meets, opened once, so that the calls on its files go by name
// relative to it and none walks the whole path again.
class OpenDirectories {
public:
    // The open directory of a path and the name in it; nullptr where the directory does not
    // open, and the path calls answer instead.
    const platform::DirectoryHandle* of(const std::string& path, std::string& name);
    // The open directory of a prefix (stored form); nullptr where it does not open.
    const platform::DirectoryHandle* open(const std::string& prefix);
    // The open directory of a place; nullptr as for of.
    const platform::DirectoryHandle* of(const FileActions::Place& file) {
        return file.name.empty() ? nullptr : open(file.directory);
    }

private:
    std::unordered_map<std::string, platform::DirectoryHandle> directories_;
    const platform::DirectoryHandle* recent_[2] = {};  // the two found last
};

// The entry a file was last seen as answers the steps that follow on it (its status, its
// attributes) until something changes it.
class DiskActions final : public FileActions {
public:
    bool pretends() const override { return false; }
    platform::Error getAttributes(const std::string& path, std::uint16_t& attributes,
                                  bool* stored = nullptr) override;
    platform::Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored = false) override;
    platform::Error fileIdentity(const std::string& path, platform::FileId& id) override;
    platform::Error entryKind(const std::string& path, platform::EntryKind& kind) override;
    platform::Error entryKind(const Place& file, platform::EntryKind& kind) override;
    platform::Error fileStatus(const std::string& path, platform::FileStatus& status) override;
    platform::Error fileStatus(const Place& file, platform::FileStatus& status) override;
    bool taken(const Place& from, const Place& to) override;
    platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file,
                             const platform::FileId* expected = nullptr) override;
    platform::Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) override;
    platform::Error renameNoReplace(const Place& from, const Place& to, std::string* stranded) override;
    platform::Error replaceFile(const std::string& from, const std::string& to) override;
    bool listDirectory(const std::string& directory) override;

private:
    // The calls above once the directory of each name is known (nullptr: by path).
    platform::Error entryKindIn(const platform::DirectoryHandle* directory, const std::string& name,
                                const std::string& path, platform::EntryKind& kind);
    template <typename File>
    platform::Error statusOf(const File& file, const std::string& path, platform::FileStatus& status);
    platform::Error renameIn(bool seen, const platform::DirectoryHandle* source, const std::string& fromName,
                             const std::string& from, const platform::DirectoryHandle* target,
                             const std::string& toName, const std::string& to, std::string* stranded);
    using Listed = DirectoryListings::Listed;
    using Listing = DirectoryListings::Listing;

    const platform::DirectoryHandle* directoryOf(const std::string& path, std::string& name) {
        return directories_.of(path, name);
    }
    const platform::DirectoryHandle* open(const std::string& prefix) { return directories_.open(prefix); }
    // The open directory of a place: the one its caller keeps, else found and kept.
    const platform::DirectoryHandle* directoryOf(const Place& file);
    // A rename from one name to another went through: the listings follow it. seen: what the
    // source was last seen as, where it was.
    void moved(const platform::DirectoryHandle& from, const std::string& fromName, const platform::DirectoryHandle& to,
               const std::string& toName, const platform::EntryStatus* seen);
    // Whether path is the entry seen last through its open directory: seenIn_ and seenName()
    // then say where it is, with no lookup.
    bool seenAt(const std::string& path) const { return seenIn_ && path == seenPath_; }
    // The seen entry's name in its directory: the end of its path, taken from there only
    // when a call by path needs it (most runs ask by place, with the name at hand).
    std::string& seenName() {
        seenName_.assign(seenPath_, seenPath_.size() - seenNameLength_);
        return seenName_;
    }

    OpenDirectories directories_;
    DirectoryListings listings_;
    std::string name_, otherName_;  // names in them, kept to spare an allocation a call
    std::string seenPath_;  // empty: nothing seen, or changed since
    platform::EntryStatus seen_;
    const platform::DirectoryHandle* seenIn_ = nullptr;  // nullptr: seen by path
    std::size_t seenNameLength_ = 0;
    std::string seenName_;  // see seenName()
};

// Reads the disk, writes nothing: renames and replacements are kept in memory and answer every
// later question about the names they touched.
class PretendedActions final : public FileActions {
public:
    // files: how many files the run has, so that the tables are made large enough at once.
    explicit PretendedActions(std::size_t files);
    bool pretends() const override { return true; }
    // Only whether the file is there: the dry run shows no attributes.
    platform::Error getAttributes(const std::string& path, std::uint16_t& attributes,
                                  bool* stored = nullptr) override;
    platform::Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored = false) override;
    platform::Error fileIdentity(const std::string& path, platform::FileId& id) override;
    using FileActions::entryKind;
    using FileActions::fileStatus;
    using FileActions::renameNoReplace;
    platform::Error entryKind(const std::string& path, platform::EntryKind& kind) override;
    platform::Error fileStatus(const std::string& path, platform::FileStatus& status) override;
    bool taken(const Place& from, const Place& to) override;
    platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file,
                             const platform::FileId* expected = nullptr) override;
    platform::Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) override;
    platform::Error replaceFile(const std::string& from, const std::string& to) override;
    // What the disk has there is read at once and answers for the dry run.
    bool listDirectory(const std::string& directory) override;

private:
    // What the dry run knows of one name.
    struct Name {
        bool looked = false;                      // the disk was asked what stands here
        std::optional<platform::EntryKind> disk;  // and that is what it has
        bool changed = false;                     // a pretended step put something else here:
        Name* holds = nullptr;                    // the name where that really is, or nothing
        std::string spelled;                      // the path as the disk knows it, once moved
    };
    // A name as its directory compares names: case-folded where the volume ignores case.
    // Refers to path itself, or to folded.
    const std::string& key(const std::string& path, std::string& folded);
    Name& name(const std::string& path);
    Name& lookUp(const std::string& path);
    // The path of what the pretended world has at path (path itself, or where the file it
    // moved there really is); nullptr when nothing is there. kind: what stands there.
    const std::string* resolve(const std::string& path, platform::EntryKind* kind = nullptr);
    const std::string* resolve(Name& name, const std::string& path, platform::EntryKind* kind);
    // What stood at real (under from) now stands under to, and from is free.
    void move(const std::string& real, Name& from, Name& to);
    // What the disk has at path, asked through its open directory; the status is kept as the
    // last one seen.
    bool onDisk(const std::string& path, platform::EntryKind& kind);

    // Two names a file, all let go together at the end: one arena holds them.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<std::pmr::string, Name, NameHash, std::equal_to<>> names_{&arena_};
    struct Recent {
        std::string path;
        Name* name = nullptr;
    };
    Recent recent_[2];
    unsigned recentNext_ = 0;  // the slot to take next: the one found longer ago
    // The directories last asked whether they ignore letter case: a run has few of them.
    struct Directory {
        std::string path;
        bool ignoresCase = false;
    };
    std::vector<Directory> directories_;
    OpenDirectories open_;
    DirectoryListings listings_;
    std::string inDirectory_;  // a name in its directory, kept to spare an allocation a call
    std::string seenPath_;     // the path the disk was asked about last, and what it had
    platform::FileStatus seen_;
};

}  // namespace engine
