#pragma once
// Internal to platform: every operation asks the test hook first, so a test can make any
// step fail the way a full disk or a vanished file would.
#include "platform/Files.h"

#include <string>

namespace platform {

// No error when no hook is set (one branch); otherwise what the hook decides.
Error injectedFault(Operation operation, const std::string& path);
// Whether a hook is set: callers that would join a path only for the hook ask first.
bool faultHookSet();

}  // namespace platform
