#include "platform/Error.h"

#include <cerrno>

namespace platform {

std::string describe(int number) {
    switch (number) {
    case ErrNone: return {};
    case ErrBadFileName: return "Bad file name or number";
    case ErrFileNotFound: return "File not found";
    case ErrFileAlreadyOpen: return "File already open";
    case ErrDeviceIO: return "Device I/O error";
    case ErrFileExists: return "File already exists";
    case ErrDiskFull: return "Disk full";
    case ErrInputPastEnd: return "Input past end of file";
    case ErrPathFileAccess: return "Path/File access error";
    case ErrPathNotFound: return "Path not found";
    case ErrDllEntryPoint: return "Specified DLL function not found";
    default: return "Application-defined or object-defined error";
    }
}

Error makeError(int number) { return Error{number, describe(number)}; }

Error makeError(int number, std::string detail) {
    Error e = makeError(number);
    if (!detail.empty()) e.description += ": " + detail;
    return e;
}

int numberFromErrno(int code) {
    switch (code) {
    case 0: return ErrNone;
    case ENOENT: return ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EEXIST:
    case ENOTEMPTY: return ErrFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EISDIR:
    case EXDEV: return ErrPathFileAccess;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return ErrDiskFull;
    case ENAMETOOLONG:
    case EBADF:
    case EINVAL:
    case EILSEQ: return ErrBadFileName;
    case EMFILE:
    case ENFILE: return ErrFileAlreadyOpen;
    default: return ErrDeviceIO;
    }
}

int numberFromWin32(std::uint32_t code) {
    switch (code) {
    case 0: return ErrNone;
    case 2: return ErrFileNotFound;      // ERROR_FILE_NOT_FOUND
    case 3: return ErrPathNotFound;      // ERROR_PATH_NOT_FOUND
    case 5:                              // ERROR_ACCESS_DENIED
    case 32: return ErrPathFileAccess;   // ERROR_SHARING_VIOLATION
    case 80:                             // ERROR_FILE_EXISTS
    case 183: return ErrFileExists;      // ERROR_ALREADY_EXISTS
    case 112: return ErrDiskFull;        // ERROR_DISK_FULL
    case 123: return ErrBadFileName;     // ERROR_INVALID_NAME
    case 206: return ErrBadFileName;     // ERROR_FILENAME_EXCED_RANGE
    case 4: return ErrFileAlreadyOpen;   // ERROR_TOO_MANY_OPEN_FILES
    case 17: return ErrPathFileAccess;   // ERROR_NOT_SAME_DEVICE
    case 38: return ErrInputPastEnd;     // ERROR_HANDLE_EOF
    default: return ErrDeviceIO;
    }
}

Error errorFromErrno(int code, const std::string& path) { return makeError(numberFromErrno(code), path); }

Error errorFromWin32(std::uint32_t code, const std::string& path) {
    return makeError(numberFromWin32(code), path);
}

}  // namespace platform
