#include "platform/TemporaryNames.h"

#include <utility>

namespace platform {
namespace {
thread_local const TemporaryNameNote* current = nullptr;
}  // namespace

NotingTemporaryNames::NotingTemporaryNames(TemporaryNameNote note) : own_(std::move(note)), previous_(current) {
    current = &own_;
}

NotingTemporaryNames::NotingTemporaryNames(const TemporaryNameNote* kept) : previous_(current) { current = kept; }

NotingTemporaryNames::~NotingTemporaryNames() { current = previous_; }

Error noteTemporaryName(const std::string& from, const std::string& temporary, bool copy) {
    return current && *current ? (*current)(from, temporary, copy) : Error{};
}

}  // namespace platform
