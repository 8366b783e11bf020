#pragma once
// Internal to platform: every operation asks the test hook first, so a test can make any
// step fail the way a full disk or a vanished file would.
#include "platform/Files.h"

#include <string>

namespace platform {

namespace detail {
extern bool faultHookOn;  // set by setFaultHook alone
Error hookedFault(Operation operation, const std::string& path);
}  // namespace detail

// Whether a hook is set: callers that would join a path only for the hook ask first. Asked
// by every operation of a run, so it is a load and a branch, with no call.
inline bool faultHookSet() { return detail::faultHookOn; }
// No error when no hook is set; otherwise what the hook decides.
inline Error injectedFault(Operation operation, const std::string& path) {
    if (!faultHookSet()) return {};
    return detail::hookedFault(operation, path);
}

}  // namespace platform
