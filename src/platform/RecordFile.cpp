#include "platform/RecordFile.h"

namespace platform {

Error RecordFile::open(const std::string& path, std::size_t recordLength, bool empty) {
    close();
    if (recordLength == 0) return makeError(ErrBadFileName, path);
    recordLength_ = recordLength;
    if (empty) return file_.open(path, File::Mode::CreateOrEmpty);
    Error e = file_.open(path, File::Mode::ReadWrite);
    if (e.number == ErrFileNotFound) return file_.open(path, File::Mode::CreateOrEmpty);
    // A log that may not be written can still be read back.
    if (e.number == ErrPathFileAccess && !file_.open(path, File::Mode::Read)) return {};
    return e;
}

Error RecordFile::openForWriting(const std::string& path, std::size_t recordLength) {
    close();
    if (recordLength == 0) return makeError(ErrBadFileName, path);
    recordLength_ = recordLength;
    Error e = file_.open(path, File::Mode::ReadWrite);
    if (e.number == ErrFileNotFound) return file_.open(path, File::Mode::CreateOrEmpty);
    return e;
}

Error RecordFile::write(std::uint32_t number, const void* records, std::uint32_t count) {
    if (number == 0) return makeError(ErrBadFileName, "record number 0");
    return file_.writeAt(static_cast<std::uint64_t>(number - 1) * recordLength_, records, recordLength_ * count);
}

Error RecordFile::read(std::uint32_t number, void* records, std::uint32_t count) {
    if (number == 0) return makeError(ErrBadFileName, "record number 0");
    return file_.readAt(static_cast<std::uint64_t>(number - 1) * recordLength_, records, recordLength_ * count);
}

Error RecordFile::count(std::uint32_t& records) {
    std::uint64_t length = 0;
    if (Error e = file_.length(length)) return e;
    records = static_cast<std::uint32_t>(length / recordLength_);
    return {};
}

Error RecordFile::truncate(std::uint32_t records) {
    return file_.truncate(static_cast<std::uint64_t>(records) * recordLength_);
}

}  // namespace platform
