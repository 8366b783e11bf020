#pragma once
// Fixed-length records by number (1-based), headerless, on top of File.
#include "platform/Files.h"

#include <cstdint>
#include <string>

namespace platform {

class RecordFile {
public:
    Error open(const std::string& path, std::size_t recordLength, bool empty);  // creates when missing
    // For writing only, created when missing, never emptied: a log that cannot be written is
    // found out before anything of it is lost.
    Error openForWriting(const std::string& path, std::size_t recordLength);
    Error empty() { return file_.truncate(0); }
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    // `count` records from `number` on, side by side in one buffer, in one call.
    Error write(std::uint32_t number, const void* records, std::uint32_t count = 1);
    Error read(std::uint32_t number, void* records, std::uint32_t count = 1);
    // Whole records only; a trailing partial record does not count.
    Error count(std::uint32_t& records);
    // Keeps the first records and drops the rest.
    Error truncate(std::uint32_t records);

private:
    File file_;
    std::size_t recordLength_ = 0;
};

}  // namespace platform
