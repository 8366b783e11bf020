#pragma once
// Everything the engine and the tag code do to files. Paths are byte strings: the file
// system's own bytes on POSIX, UTF-8 on Windows (converted to UTF-16 at the API).
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class DirectoryHandle;

// Directory separator of joined paths; a directory in stored form ends with it.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// File attribute values, combined by addition.
enum Attribute : std::uint16_t {
    AttrNormal = 0,
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrArchive = 32,
};

// Rename or move without ever replacing an existing target (58 when the target is taken).
// A move to another file system copies to a temporary name beside the target, flushes,
// renames it into place and only then removes the source.
// A rename that changes only the letter case of a name on a volume that ignores case goes
// through a temporary name beside it. Should it then neither reach the new name nor get its
// old one back, the error comes with `stranded` set to the path the file now has.
Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded = nullptr);
// Moves from to the name of an existing file, which is gone only once from is in place
// there: one rename on one volume; to another volume the copy is complete and flushed
// first. A read-only or directory target is refused (75), as removeFile refuses it.
Error replaceFile(const std::string& from, const std::string& to);
// The temporary copies that a move toward `to` killed midway may have left beside it: names
// of that pattern only, never another file's.
Error findMoveLeftovers(const std::string& to, std::vector<std::string>& paths);
// A name beside path, free when asked, for a file that is to take path's place: of the kind
// findMoveLeftovers finds, so that the caller can note it before the file is made.
Error temporaryNameBeside(const std::string& path, std::string& temporary);
Error removeFile(const std::string& path);
// stored and unstored as for File::getAttributes and File::setAttributes.
Error getAttributes(const std::string& path, std::uint16_t& attributes, bool* stored = nullptr);
Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored = false);
Error makeDirectory(const std::string& path);
Error fileLength(const std::string& path, std::uint64_t& length);
bool fileExists(const std::string& path);  // a regular file or directory is there

// What stands at a path, the path itself and not what a link leads to.
enum class EntryKind { RegularFile, SymbolicLink, Directory, Other };
Error entryKind(const std::string& path, EntryKind& kind);
// The same for lookups that expect many names to be free: false when nothing is there, with
// no error made for it.
bool entryThere(const std::string& path, EntryKind& kind);

// Whether a directory's volume takes names that differ only in letter case for one name
// (FAT, exFAT, Windows). Over FUSE such a volume hands out an identity per spelling, so
// files there are told apart by their case-folded names (foldCase), not by identity.
bool ignoresCase(const std::string& directory);
// The name with every letter in one case, as such volumes compare names.
std::string foldCase(const std::string& name);

// Identity of a file, stable across renames on one file system.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<std::uint64_t>()(id.inode * 1000003u ^ id.device);
    }
};
Error fileIdentity(const std::string& path, FileId& id);

// What tells a file again later: its identity, and where a file system does not keep that
// across renames (FAT on Windows numbers a file by the place of its entry), its length and
// time of last write.
struct FileStatus {
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds, on the system's own epoch
    // Time of creation, 0 where the file system keeps none: it tells a file apart from a
    // later one that was given the number of a deleted one.
    std::int64_t created = 0;
    // Time of the last change to the file or its status (POSIX ctime, NTFS change time), which
    // no program can set back; 0 where the file system keeps none.
    std::int64_t changed = 0;
    bool operator==(const FileStatus&) const = default;
};
// The clock of those times, now.
std::int64_t fileTimeNow();
// A link is taken as itself, not as what it leads to.
Error fileStatus(const std::string& path, FileStatus& status);
// False where the file system at path may give a file another identity later: FAT and exFAT
// number files afresh at every mount (and on Windows by the place of their entry).
bool keepsFileIdentity(const std::string& path);

// Gives the regular file at path a new head: head, then the file's bytes from oldHeadSize on,
// are written once into temporary (a name from temporaryNameBeside, created here and never
// over an existing file), flushed, and put in path's place by one rename. The permissions,
// attributes and extended attributes go with it. Until that rename the file is untouched; a
// failure before it removes the temporary file. A read-only file is refused (75), as
// replaceFile refuses it, and so is one shorter than oldHeadSize. No handle on path may be
// open: Windows does not replace an open file.
struct HeadReplacement {
    // What path must still be: another file there is not touched (53).
    const FileId* expected = nullptr;
    // Told before the temporary is made (made null), and once it exists, still empty, with
    // what will tell the new file (its identity, and the length it will have), so that a
    // journal knows both before they are needed. An error stops there.
    std::function<Error(const FileStatus* made)> note;
};
Error replaceHead(const std::string& path, std::uint64_t oldHeadSize, const void* head, std::size_t headSize,
                  const std::string& temporary, const HeadReplacement& checks = {});

// Byte access at offsets. Open never creates, except CreateOrEmpty.
class File {
public:
    enum class Mode { Read, ReadWrite, CreateOrEmpty };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    Error open(const std::string& path, Mode mode);
    // A name of an open directory, opened relative to it.
    Error open(const DirectoryHandle& directory, const std::string& name, Mode mode);
    // The file a look at its entry has just shown, and no other: where the name meanwhile
    // leads to another file or is a link, nothing is opened and the error is "file not found"
    // (53), as the file checked is no longer there. Whatever is changed through the handle
    // then reaches the file that was checked, whatever happens to its name.
    Error open(const DirectoryHandle& directory, const std::string& name, Mode mode, const FileId& expected);
    Error open(const std::string& path, Mode mode, const FileId& expected);
    // A handle opened for reading becomes one for reading and writing on the same file,
    // never by its name again.
    Error reopenForWriting();
    // Of the file open, taken when it was opened.
    const FileId& identity() const { return identity_; }
    bool isOpen() const;
    void close();

    // A read that cannot fill the whole buffer fails with 62.
    Error readAt(std::uint64_t offset, void* buffer, std::size_t size);
    Error writeAt(std::uint64_t offset, const void* data, std::size_t size);
    Error append(const void* data, std::size_t size);
    Error length(std::uint64_t& length);
    Error truncate(std::uint64_t length);
    Error flush();
    // The file's attributes through this handle, as getAttributes and setAttributes take
    // them. Setting the value this handle last read or set asks and writes nothing.
    // stored, where given: whether the volume keeps a value of them beyond the read-only bit
    // (POSIX: a user.DOSATTRIB value or a FAT entry), so that a file without one can be given
    // none again (unstored).
    Error getAttributes(std::uint16_t& attributes, bool* stored = nullptr);
    Error setAttributes(std::uint16_t attributes, bool unstored = false);
    // They were changed by other means: the next set asks again.
    void forgetAttributes() { attributes_ = -1; }
    bool writable() const { return isOpen() && writable_; }
    const std::string& path() const { return path_; }

private:
    Error openIn(std::intptr_t directory, const std::string& name, std::string path, Mode mode,
                 const FileId* expected = nullptr);

    std::intptr_t handle_ = -1;
    std::string path_;
    FileId identity_;
    std::int32_t attributes_ = -1;  // as last read or set through this handle; -1 unknown
    std::uint32_t mode_ = 0;        // permission bits seen when opening, kept up to date (POSIX)
    bool writable_ = false;
    // The length seen when opening, until this handle writes: spares asking again (POSIX).
    std::int64_t lengthAtOpen_ = -1;
};

// Fault injection for tests: a hook that may fail any operation before it runs.
enum class Operation {
    Rename, Remove, GetAttributes, SetAttributes, MakeDirectory, Length, Identity,
    Open, Read, Write, Append, Truncate, Flush, Lock,
};
using FaultHook = std::function<Error(Operation, const std::string& path)>;
void setFaultHook(FaultHook hook);  // an empty hook switches injection off

}  // namespace platform
