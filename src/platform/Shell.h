#pragma once
// The desktop's "open" for a document, where the system has one of its own.
#include "platform/Error.h"

#include <string>

namespace platform {

// Windows: hands path to the shell's "open" verb, with the system drive's root as working
// directory and a normal window, and does not wait. What the shell then finds (no such file,
// no program for it) is not looked at: error stays empty. error is set only when the call
// cannot be made at all (the shell library or its entry point missing). True there.
// Elsewhere the system has no shell of its own: false, nothing is done, and the caller uses
// the desktop's opener.
bool shellOpen(const std::string& path, Error& error);

}  // namespace platform
