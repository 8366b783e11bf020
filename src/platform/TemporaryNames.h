#pragma once
// A move to another volume copies to a name of our own beside the target, and a rename that
// only changes letter case goes through one. A journal hears of every such name before it is
// made, so that a run or an undo cut short leaves nothing it cannot find again.
#include "platform/Error.h"

#include <functional>
#include <string>

namespace platform {

// copy: temporary will hold a copy of from; otherwise from itself is renamed to temporary.
// An error refuses the step before the name is made.
using TemporaryNameNote = std::function<Error(const std::string& from, const std::string& temporary, bool copy)>;

// Every temporary name made by this thread while it lives goes to note first.
class NotingTemporaryNames {
public:
    explicit NotingTemporaryNames(TemporaryNameNote note);
    // The same with a note its caller keeps for longer than this lives, used uncopied: a
    // caller that notes around every file makes its note once.
    explicit NotingTemporaryNames(const TemporaryNameNote* kept);
    ~NotingTemporaryNames();
    NotingTemporaryNames(const NotingTemporaryNames&) = delete;
    NotingTemporaryNames& operator=(const NotingTemporaryNames&) = delete;

private:
    TemporaryNameNote own_;
    const TemporaryNameNote* previous_;
};

// Called by the platform right before it makes a temporary name.
Error noteTemporaryName(const std::string& from, const std::string& temporary, bool copy);

}  // namespace platform
