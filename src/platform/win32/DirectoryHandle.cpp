#include "platform/DirectoryHandle.h"

#include "platform/FaultHook.h"
#include "platform/win32/FileStatus.h"
#include "platform/win32/Wide.h"

#include <windows.h>


namespace platform {

// Win32 names files by path only, so the calls on a name join it to the stored prefix. The
// handle held open keeps the directory's identity and keeps it from being removed meanwhile.

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

Error DirectoryHandle::open(const std::string& directory) {
    close();
    prefix_ = directory.empty() ? std::string(".\\") : directory;
    if (!isSeparator(prefix_.back()) && prefix_.back() != ':') prefix_ += '\\';
    if (Error e = injectedFault(Operation::Open, prefix_)) return e;
    // The directory's own name, without the separator that would make CreateFile refuse a file
    // there as an invalid name rather than as no directory.
    std::string own = prefix_;
    if (own.size() > 1 && own[own.size() - 2] != ':') own.pop_back();
    std::wstring wide;
    if (Error e = win32::widePath(own, wide)) return e;
    // Backup semantics: the only way CreateFile opens a directory.
    const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? makeError(ErrPathNotFound, prefix_) : errorFromWin32(code, prefix_);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return makeError(ErrPathNotFound, prefix_);
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    identity_.device = info.dwVolumeSerialNumber;
    identity_.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return {};
}

void DirectoryHandle::close() {
    if (handle_ != -1) CloseHandle(handleOf(handle_));
    handle_ = -1;
    ignoresCase_ = -1;
}

Error DirectoryHandle::entry(const std::string& name, EntryStatus& entry) const {
    const std::string path = pathOf(name);
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return win32::lastError(path);
    entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::SymbolicLink
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Directory
                 : (attributes & FILE_ATTRIBUTE_DEVICE)      ? EntryKind::Other
                                                             : EntryKind::RegularFile;
    entry.status = {};
    // A device (CON, NUL) is not opened; a link is taken as itself.
    if (entry.kind == EntryKind::Other) return {};
    return win32::statusOf(wide, path, entry.status);
}

bool DirectoryHandle::lookUp(const std::string& name, EntryStatus& entry) const { return !this->entry(name, entry); }

Error DirectoryHandle::getAttributes(const std::string& name, const EntryStatus&, std::uint16_t& attributes,
                                     bool* stored, const std::string* path) const {
    if (path) return platform::getAttributes(*path, attributes, stored);
    return platform::getAttributes(pathOf(name), attributes, stored);
}

// Names here compare without letter case, which a listing kept by exact names cannot answer:
// the callers ask name by name instead.
Error DirectoryHandle::list(const std::function<void(const ListedEntry&)>&, bool& identities) const {
    identities = false;
    return makeError(ErrPathFileAccess, prefix_ + " is asked name by name");
}

bool DirectoryHandle::holds(const std::string& name) const { return platform::fileExists(pathOf(name)); }

Error DirectoryHandle::fileIdentity(const std::string& name, FileId& id) const {
    return platform::fileIdentity(pathOf(name), id);
}

Error DirectoryHandle::renameNoReplace(const std::string& name, const DirectoryHandle& to, const std::string& newName,
                                       std::string* stranded) const {
    return platform::renameNoReplace(pathOf(name), to.pathOf(newName), stranded);
}

Error DirectoryHandle::replaceFile(const std::string& name, const DirectoryHandle& to,
                                   const std::string& newName) const {
    return platform::replaceFile(pathOf(name), to.pathOf(newName));
}

Error DirectoryHandle::removeFile(const std::string& name) const { return platform::removeFile(pathOf(name)); }

}  // namespace platform
