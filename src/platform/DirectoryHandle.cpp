#include "platform/DirectoryHandle.h"

#include <utility>

namespace platform {

// What both systems share; open, close and the calls on names are theirs.

DirectoryHandle::~DirectoryHandle() { close(); }

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), prefix_(std::move(other.prefix_)), identity_(other.identity_),
      ignoresCase_(other.ignoresCase_) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        prefix_ = std::move(other.prefix_);
        identity_ = other.identity_;
        ignoresCase_ = other.ignoresCase_;
    }
    return *this;
}

bool DirectoryHandle::ignoresCase() const {
    if (ignoresCase_ < 0) ignoresCase_ = platform::ignoresCase(prefix_) ? 1 : 0;
    return ignoresCase_ == 1;
}

}  // namespace platform
