#include "platform/TemporaryNames.h"

#include <utility>

namespace platform {
namespace {
thread_local TemporaryNameNote current;
}  // namespace

NotingTemporaryNames::NotingTemporaryNames(TemporaryNameNote note) : previous_(std::move(current)) {
    current = std::move(note);
}

NotingTemporaryNames::~NotingTemporaryNames() { current = std::move(previous_); }

Error noteTemporaryName(const std::string& from, const std::string& temporary, bool copy) {
    return current ? current(from, temporary, copy) : Error{};
}

}  // namespace platform
