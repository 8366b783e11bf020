#include "platform/Files.h"

#include "platform/DirectoryHandle.h"

#include "platform/FaultHook.h"
#include "platform/TemporaryNames.h"
#include "platform/win32/Wide.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace platform {

using win32::lastError;
using win32::widePath;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 30;  // ReadFile and WriteFile take 32-bit sizes

// Closes its handle on every way out.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (*this) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_;
};

// Clears what a failed move left behind at its temporary name, unless the move got it into
// place. A copy keeps the source's read-only attribute, which DeleteFile refuses.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (path_.empty()) return;
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void keep() { path_.clear(); }

private:
    std::wstring path_;
};

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The directory part of a path including its separator ("C:" for "C:name", empty for a
// bare name).
std::wstring directoryPrefix(const std::wstring& path) {
    const auto it = std::find_if(path.rbegin(), path.rend(), isSeparator);
    if (it != path.rend()) return path.substr(0, static_cast<std::size_t>(path.rend() - it));
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return {};
}

// A name of our own beside the given path, short so that it fits wherever the path fits.
std::wstring temporaryBeside(const std::wstring& path) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[48];
    swprintf(name, 48, L".bmx-tmp-%lx-%x", GetCurrentProcessId(), counter++);
    return directoryPrefix(path) + name;
}

// Whether a name is one that temporaryBeside gives.
bool isTemporaryName(const std::wstring& name) {
    const std::wstring prefix = L".bmx-tmp-";
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// The path as Windows resolves it: absolute, "." and ".." taken out, "/" as "\", a
// trailing dot or blank of the name dropped.
std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return full;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

Error identityOf(HANDLE h, const std::string& path, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return lastError(path);
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return {};
}

Error identityOf(const std::wstring& wide, const std::string& path, FileId& id) {
    // Backup semantics: directories have an identity too.
    Handle h(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return lastError(path);
    return identityOf(h.get(), path, id);
}

// A rename that only changes letter case: the file system may take the new spelling as the
// name the file already has and leave it alone, so go through a name of our own. When the
// second step fails the file goes back; failing that, stranded says where it is.
Error renameLetterCase(const std::wstring& from, const std::wstring& to, const std::string& fromUtf8,
                       const std::string& toUtf8, std::string* stranded) {
    const std::wstring temporary = temporaryBeside(from);
    const std::string temporaryUtf8 = win32::toUtf8(temporary);
    if (Error e = noteTemporaryName(fromUtf8, temporaryUtf8, false)) return e;
    if (!MoveFileExW(from.c_str(), temporary.c_str(), 0)) return lastError(fromUtf8);
    Error e = injectedFault(Operation::Rename, temporaryUtf8);
    if (!e) {
        if (MoveFileExW(temporary.c_str(), to.c_str(), 0)) return {};
        e = lastError(toUtf8);
    }
    if (!injectedFault(Operation::Rename, temporaryUtf8) && MoveFileExW(temporary.c_str(), from.c_str(), 0)) return e;
    if (stranded) *stranded = temporaryUtf8;
    e.description += "; the file is left as " + temporaryUtf8;
    return e;
}

bool sameContentStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
    return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

// Flushes the copy and takes its identity. The copy may carry the read-only attribute,
// which refuses a handle for writing: it is lifted for the flush only.
Error flushCopy(const std::wstring& wide, const std::string& path, FileId& id) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError(path);
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return lastError(path);
    Error e;
    {
        Handle h(CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!h) e = lastError(path);
        else if (!FlushFileBuffers(h.get())) e = lastError(path);
        else e = identityOf(h.get(), path, id);
    }
    if (readOnly && !SetFileAttributesW(wide.c_str(), attributes) && !e) e = lastError(path);
    return e;
}

// Deletes the source of a move. A read-only file may be moved on one volume, so it may be
// moved to another one too: the attribute goes with the copy.
Error deleteSource(const std::wstring& wide, const std::string& path, DWORD attributes) {
    if (DeleteFileW(wide.c_str())) return {};
    const DWORD code = GetLastError();
    Error e = errorFromWin32(code, path);
    if (!(attributes & FILE_ATTRIBUTE_READONLY) || code != ERROR_ACCESS_DENIED) return e;
    const DWORD lifted = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(wide.c_str(), lifted ? lifted : FILE_ATTRIBUTE_NORMAL)) return e;
    if (DeleteFileW(wide.c_str())) return {};
    e = lastError(path);
    SetFileAttributesW(wide.c_str(), attributes);
    return e;
}

// MoveFileEx's own copy and delete reports success when the source cannot be deleted, and
// may leave part of a copy at the target. So: copy to a temporary name beside the target,
// flush, rename it into place without replacing (or, with replace, in place of the file
// there), and only then delete the source.
Error moveAcrossVolumes(const std::wstring& from, const std::wstring& to, const std::string& fromUtf8,
                        const std::string& toUtf8, bool replace) {
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &before)) return lastError(fromUtf8);
    // Windows does not move a directory to another drive either.
    if (before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return makeError(ErrPathFileAccess, fromUtf8);
    if (!replace && GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return makeError(ErrFileExists, toUtf8);
    if (Error e = injectedFault(Operation::Open, fromUtf8)) return e;

    const std::wstring temporary = temporaryBeside(to);
    const std::string temporaryUtf8 = win32::toUtf8(temporary);
    if (Error e = noteTemporaryName(fromUtf8, temporaryUtf8, true)) return e;
    if (Error e = injectedFault(Operation::Write, temporaryUtf8)) return e;
    TemporaryFile guard(temporary);
    if (!CopyFileExW(from.c_str(), temporary.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) guard.keep();  // not ours
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION
                   ? errorFromWin32(code, fromUtf8)
                   : errorFromWin32(code, toUtf8);
    }
    WIN32_FILE_ATTRIBUTE_DATA after;
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &after)) return lastError(fromUtf8);
    if (!sameContentStamp(before, after)) return makeError(ErrPathFileAccess, fromUtf8 + " changed while it was copied");

    if (Error e = injectedFault(Operation::Flush, temporaryUtf8)) return e;
    FileId placed;
    if (Error e = flushCopy(temporary, toUtf8, placed)) return e;
    if (Error e = injectedFault(Operation::Rename, temporaryUtf8)) return e;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary.c_str(), to.c_str(), flags)) return lastError(toUtf8);
    guard.keep();

    Error removed = injectedFault(Operation::Remove, fromUtf8);
    if (!removed) removed = deleteSource(from, fromUtf8, before.dwFileAttributes);
    if (removed && replace) {
        // The file it replaced is gone: the copy stays, so that nothing is lost.
        removed.description += " (copied, but the original could not be removed)";
        return removed;
    }
    if (removed) {
        // Two copies are not a move: take ours back so that the source stays the only one.
        FileId now;
        if (!identityOf(to, toUtf8, now) && now == placed) {
            SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(to.c_str());
        }
        return removed;
    }
    return {};
}

// A symbolic link or junction. Other reparse points (cloud placeholders, deduplicated files)
// are files of their own and are treated as such.
bool isLink(const std::wstring& path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Error seek(HANDLE h, std::uint64_t offset, DWORD from, const std::string& path) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(h, position, nullptr, from)) return lastError(path);
    return {};
}

Error writeAll(HANDLE h, const void* data, std::size_t size, const std::string& path) {
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, kChunk));
        DWORD written = 0;
        if (!WriteFile(h, in + done, chunk, &written, nullptr)) return lastError(path);
        if (written == 0) return makeError(ErrDiskFull, path);
        done += written;
    }
    return {};
}

}  // namespace

Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) {
    if (Error e = injectedFault(Operation::Rename, from)) return e;
    std::wstring wideFrom, wideTo;
    if (Error e = widePath(from, wideFrom)) return e;
    if (Error e = widePath(to, wideTo)) return e;
    // Spelled differently, one directory entry: nothing to do, or only its letter case.
    const std::wstring fullFrom = fullPath(wideFrom), fullTo = fullPath(wideTo);
    if (fullFrom == fullTo) {
        if (GetFileAttributesW(wideFrom.c_str()) == INVALID_FILE_ATTRIBUTES) return lastError(from);
        return {};
    }
    if (equalIgnoringCase(fullFrom, fullTo)) return renameLetterCase(fullFrom, fullTo, from, to, stranded);
    // A name that is there is taken, also when it is a second link to the source itself,
    // which a rename over POSIX (Wine) would report as done while leaving both names.
    if (GetFileAttributesW(wideTo.c_str()) != INVALID_FILE_ATTRIBUTES) return makeError(ErrFileExists, to);
    // Without MOVEFILE_REPLACE_EXISTING a target taken meanwhile fails with ERROR_ALREADY_EXISTS.
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_SAME_DEVICE) return moveAcrossVolumes(wideFrom, wideTo, from, to, false);
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return makeError(ErrFileExists, to);
    return errorFromWin32(code, from);
}

Error replaceFile(const std::string& from, const std::string& to) {
    if (Error e = injectedFault(Operation::Rename, from)) return e;
    std::wstring wideFrom, wideTo;
    if (Error e = widePath(from, wideFrom)) return e;
    if (Error e = widePath(to, wideTo)) return e;
    const DWORD existing = GetFileAttributesW(wideTo.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) return renameNoReplace(from, to);
    // As DeleteFile refuses them.
    if (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return makeError(ErrPathFileAccess, to);
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_SAME_DEVICE) return moveAcrossVolumes(wideFrom, wideTo, from, to, true);
    return errorFromWin32(code, from);
}

Error findMoveLeftovers(const std::string& to, std::vector<std::string>& paths) {
    paths.clear();
    std::wstring wide;
    if (Error e = widePath(to, wide)) return e;
    const std::wstring dir = directoryPrefix(wide);
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((dir + L".bmx-tmp-*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? Error{} : errorFromWin32(code, to);
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isTemporaryName(found.cFileName))
            paths.push_back(win32::toUtf8(dir + found.cFileName));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return {};
}

Error temporaryNameBeside(const std::string& path, std::string& temporary) {
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = temporaryBeside(wide);
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
            temporary = win32::toUtf8(name);
            return {};
        }
    }
    return makeError(ErrFileExists, path);
}

Error replaceHead(const std::string& path, std::uint64_t oldHeadSize, const void* head, std::size_t headSize,
                  const std::string& temporary, const HeadReplacement& checks) {
    std::wstring wide, wideTemporary;
    if (Error e = widePath(path, wide)) return e;
    if (Error e = widePath(temporary, wideTemporary)) return e;
    if (Error e = injectedFault(Operation::Open, path)) return e;
    if (checks.expected) {
        FileStatus now;
        if (Error e = fileStatus(path, now)) return e;
        if (now.id != *checks.expected) return makeError(ErrFileNotFound, path + " is no longer the file it was");
    }
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &before)) return lastError(path);
    if (before.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return makeError(ErrPathFileAccess, path);
    const std::uint64_t length = (static_cast<std::uint64_t>(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    if (length < oldHeadSize) return makeError(ErrPathFileAccess, path + " is shorter than the part to replace");
    if (checks.note)
        if (Error e = checks.note(nullptr)) return e;
    if (Error e = injectedFault(Operation::Open, temporary)) return e;
    TemporaryFile guard(wideTemporary);
    {
        Handle source(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!source) return lastError(path);
        Handle copy(CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!copy) {
            guard.keep();  // not ours
            return lastError(temporary);
        }
        if (checks.note) {
            FileStatus made;
            if (Error e = fileStatus(temporary, made)) return e;
            made.size = headSize + (length - oldHeadSize);
            if (Error e = checks.note(&made)) return e;
        }
        if (Error e = injectedFault(Operation::Write, temporary)) return e;
        if (Error e = writeAll(copy.get(), head, headSize, temporary)) return e;
        if (Error e = seek(source.get(), oldHeadSize, FILE_BEGIN, path)) return e;
        std::vector<char> buffer(1 << 20);
        for (;;) {
            if (Error e = injectedFault(Operation::Read, path)) return e;
            DWORD got = 0;
            if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                return lastError(path);
            if (got == 0) break;
            if (Error e = injectedFault(Operation::Write, temporary)) return e;
            if (Error e = writeAll(copy.get(), buffer.data(), got, temporary)) return e;
        }
        if (Error e = injectedFault(Operation::Flush, temporary)) return e;
        if (!FlushFileBuffers(copy.get())) return lastError(temporary);
        WIN32_FILE_ATTRIBUTE_DATA after;
        if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &after)) return lastError(path);
        if (!sameContentStamp(before, after)) return makeError(ErrPathFileAccess, path + " changed while it was copied");
    }
    if (before.dwFileAttributes != FILE_ATTRIBUTE_NORMAL &&
        !SetFileAttributesW(wideTemporary.c_str(), before.dwFileAttributes))
        return lastError(temporary);
    if (Error e = injectedFault(Operation::Rename, temporary)) return e;
    if (!MoveFileExW(wideTemporary.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError(path);
    guard.keep();
    return {};
}

Error removeFile(const std::string& path) {
    if (Error e = injectedFault(Operation::Remove, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    // A read-only file or a directory is refused with ERROR_ACCESS_DENIED (75).
    if (!DeleteFileW(wide.c_str())) return lastError(path);
    return {};
}

Error makeDirectory(const std::string& path) {
    if (Error e = injectedFault(Operation::MakeDirectory, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
        // An existing name is an access error, as MkDir reports it.
        if (GetLastError() == ERROR_ALREADY_EXISTS) return makeError(ErrPathFileAccess, path);
        return lastError(path);
    }
    return {};
}

Error fileLength(const std::string& path, std::uint64_t& length) {
    if (Error e = injectedFault(Operation::Length, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return lastError(path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return makeError(ErrPathFileAccess, path);
    length = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {};
}

bool fileExists(const std::string& path) {
    std::wstring wide;
    return !widePath(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error entryKind(const std::string& path, EntryKind& kind) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError(path);
    kind = isLink(wide, attributes)                ? EntryKind::SymbolicLink
           : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory
           : (attributes & FILE_ATTRIBUTE_DEVICE)    ? EntryKind::Other
                                                     : EntryKind::RegularFile;
    return {};
}

bool entryThere(const std::string& path, EntryKind& kind) {
    return !entryKind(path, kind);
}

Error fileIdentity(const std::string& path, FileId& id) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    return identityOf(wide, path, id);
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), identity_(other.identity_),
      attributes_(other.attributes_), writable_(other.writable_) {
    other.handle_ = -1;
    other.attributes_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        identity_ = other.identity_;
        attributes_ = other.attributes_;
        writable_ = other.writable_;
        other.handle_ = -1;
        other.attributes_ = -1;
    }
    return *this;
}

Error File::open(const std::string& path, Mode mode) { return openIn(-1, path, path, mode); }

// Windows has no open relative to a directory handle: by the joined path.
Error File::open(const DirectoryHandle& directory, const std::string& name, Mode mode) {
    return openIn(-1, name, directory.pathOf(name), mode);
}

Error File::open(const DirectoryHandle& directory, const std::string& name, Mode mode, const FileId& expected) {
    return openIn(-1, name, directory.pathOf(name), mode, &expected);
}

Error File::open(const std::string& path, Mode mode, const FileId& expected) {
    return openIn(-1, path, path, mode, &expected);
}

namespace {
Error notTheFileChecked(const std::string& path) {
    return makeError(ErrFileNotFound, path + " is no longer the file that was checked (replaced meanwhile)");
}
}  // namespace

Error File::reopenForWriting() {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (writable_) return {};
    if (Error e = injectedFault(Operation::Open, path_)) return e;
    // The same file through its handle; where the system cannot, by its path, and only when
    // that is still the same file.
    HANDLE h = ReOpenFile(handleOf(handle_), GENERIC_READ | GENERIC_WRITE, kShareAll, 0);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_ACCESS_DENIED) {
        std::wstring wide;
        if (Error e = widePath(path_, wide)) return e;
        h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) return lastError(path_);
    FileId id;
    if (identityOf(h, path_, id) || id != identity_) {
        CloseHandle(h);
        return notTheFileChecked(path_);
    }
    CloseHandle(handleOf(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(h);
    writable_ = true;
    return {};
}

Error File::openIn(std::intptr_t, const std::string&, std::string path, Mode mode, const FileId* expected) {
    close();
    if (Error e = injectedFault(Operation::Open, path)) return e;
    std::wstring wide;
    if (Error e = widePath(path, wide)) return e;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::Read: access = GENERIC_READ; break;
    case Mode::ReadWrite: break;
    case Mode::CreateOrEmpty: disposition = CREATE_ALWAYS; break;
    }
    // Nothing is ever written through a link.
    if (mode == Mode::ReadWrite && isLink(wide, GetFileAttributesW(wide.c_str()))) return makeError(ErrPathFileAccess, path);
    const HANDLE h = CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    // A device name (CON, NUL, COM1...) opens the device, not a file.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return makeError(ErrPathFileAccess, path);
    }
    // A link swapped in for the file leads to another one, which has another identity.
    FileId id;
    if (Error e = identityOf(h, path, id)) {
        CloseHandle(h);
        return e;
    }
    if (expected && id != *expected) {
        CloseHandle(h);
        return notTheFileChecked(path);
    }
    identity_ = id;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    writable_ = mode != Mode::Read;
    path_ = std::move(path);
    return {};
}

bool File::isOpen() const { return handle_ != -1; }

void File::close() {
    if (handle_ != -1) CloseHandle(handleOf(handle_));
    handle_ = -1;
    path_.clear();
    attributes_ = -1;
}

Error File::readAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Read, path_)) return e;
    const HANDLE h = handleOf(handle_);
    if (Error e = seek(h, offset, FILE_BEGIN, path_)) return e;
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, kChunk));
        DWORD got = 0;
        if (!ReadFile(h, out + done, chunk, &got, nullptr)) return lastError(path_);
        if (got == 0) return makeError(ErrInputPastEnd, path_);
        done += got;
    }
    return {};
}

Error File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Write, path_)) return e;
    const HANDLE h = handleOf(handle_);
    if (Error e = seek(h, offset, FILE_BEGIN, path_)) return e;
    return writeAll(h, data, size, path_);
}

Error File::append(const void* data, std::size_t size) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Append, path_)) return e;
    const HANDLE h = handleOf(handle_);
    if (Error e = seek(h, 0, FILE_END, path_)) return e;
    return writeAll(h, data, size, path_);
}

Error File::length(std::uint64_t& length) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Length, path_)) return e;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handleOf(handle_), &size)) return lastError(path_);
    length = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

Error File::truncate(std::uint64_t length) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Truncate, path_)) return e;
    const HANDLE h = handleOf(handle_);
    if (Error e = seek(h, length, FILE_BEGIN, path_)) return e;
    if (!SetEndOfFile(h)) return lastError(path_);
    return {};
}

Error File::flush() {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Flush, path_)) return e;
    if (!FlushFileBuffers(handleOf(handle_))) return lastError(path_);
    return {};
}

}  // namespace platform
