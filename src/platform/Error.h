#pragma once
// Failures of platform calls carry the runtime error number the whole program decides by.
#include <cstdint>
#include <string>

namespace platform {

enum ErrorNumber : int {
    ErrNone = 0,
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrFileAlreadyOpen = 55,
    ErrDeviceIO = 57,
    ErrFileExists = 58,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
    ErrDllEntryPoint = 453,
};

struct Error {
    int number = ErrNone;
    std::string description;

    explicit operator bool() const { return number != ErrNone; }
};

// The standard description of a number ("File not found").
std::string describe(int number);
Error makeError(int number);
Error makeError(int number, std::string detail);

// The one table from operating-system codes to our numbering.
int numberFromErrno(int code);
int numberFromWin32(std::uint32_t code);
Error errorFromErrno(int code, const std::string& path = {});
Error errorFromWin32(std::uint32_t code, const std::string& path = {});

}  // namespace platform
